// HTTPHeadReader: the head of a reply, put together from the lines the
// transfer hands over one at a time.
//
// A status line starts a head afresh (a redirect or an interim reply may
// come first); folded lines continue the field before them; the blank line
// ends the head. Interim replies (1xx other than 101) are dropped, since the
// real one follows on the same exchange.
#pragma once

#include "platform/net/HTTPHeaders.h"
#include "platform/net/HTTPMessage.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

class HTTPHeadReader {
public:
    // Takes one line, with or without its line break; answers the head when
    // the line is the blank one that ends a final reply's head.
    std::optional<HTTPMessage> takeLine(std::string_view line);

private:
    std::string statusLine_;
    std::vector<HTTPHeaders::Field> fields_;
};

} // namespace zd
