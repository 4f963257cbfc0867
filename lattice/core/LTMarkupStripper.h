// LTMarkupStripper: the plain text of a piece of HTML-like markup, such as a
// post body: tags vanish, the text between them is joined, and character
// entities become their characters ("&eacute;" is "é", "&nbsp;" a space).
//
// Post markup is HTML written by people, not XML, so it is first made into
// a well-formed document (detail/XMLReadyMarkup.h): tags keep only their
// names and are nested properly, a bare "&" or "<" and an unknown entity
// stay as text, and named entities are looked up in LTEntityTables. The XML
// reader then never meets an error that would cost the text after it. It
// loads no DTD, no external entity and nothing from the network.
#pragma once

#include "platform/foundation/Object.h"

#include <string>
#include <string_view>

namespace zd {

class LTMarkupStripper : public Object {
public:
    // The plain text of the markup. One stripper may serve several texts in
    // turn.
    std::string parse(std::string_view text);
};

} // namespace zd
