// Turns HTML-like markup into a well-formed XML document with the same
// text, for the markup stripper's XML reader.
//
// The document is the markup wrapped in one element. Tags keep their names
// only (attributes carry no text) unless the caller keeps attributes, and
// are nested properly: an end tag closes
// the elements opened after its start tag, a stray one is dropped, those
// left open close at the end, and HTML's empty elements ("<br>") close
// themselves. Elements nest at most kMaxOpenElements deep; deeper start tags
// are dropped. Named entities are looked up in the entity table; a bare "&"
// or "<", an unknown entity and a reference to a character XML cannot hold
// stay as text. Comments, declarations and processing instructions are
// dropped, a CDATA section becomes text, and bytes that are not UTF-8 or not
// allowed in XML become U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zd {

class LTEntityTables;

namespace detail {

inline constexpr size_t kMaxOpenElements = 200;

struct XMLReadyOptions {
    // Keep each tag's attributes: names in lower case (the first of a
    // repeated name wins, names XML cannot hold are dropped), values quoted
    // and with their entities resolved as text's are; a bare name gets "".
    bool keepAttributes = false;
};

std::string xmlReadyMarkup(std::string_view markup, const LTEntityTables& entities, XMLReadyOptions options = {});

} // namespace detail
} // namespace zd
