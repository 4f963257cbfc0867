// Small text routines: a Base64 decoder, an XML entity decoder, a URL
// escaper for image addresses, and an HTML escaper and unescaper.
//
// The thread and message views escape post text with
// zd_stringByEscapingForHTML and make image addresses loadable with
// encodeURL; the JSON codec decodes "|B64|" strings with Base64DecodeData.
// All text is UTF-8; the escapers work character by character, never inside
// a multi-byte sequence.
#pragma once

#include "core/codecs/HTMLEntityTables.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zd {

// ---- Base64

// Room that Base64DecodeData needs for an input of the given length:
// ceil(length / 4) * 3 bytes.
size_t EstimateBas64DecodedDataSize(size_t length);

// Decodes standard Base64 (RFC 4648) up to the end of the input or the first
// "="; white space and characters outside the alphabet are skipped. The
// output buffer must hold at least EstimateBas64DecodedDataSize(inputLength)
// bytes, *outputLength gives its size; on return it holds the number of
// bytes decoded. The whole buffer is filled with '.' first, so the bytes
// past the decoded ones, and a buffer found too small (the answer is then
// false), hold dots.
bool Base64DecodeData(const void* input, size_t inputLength, void* output, size_t* outputLength);

// ---- String additions

// Decodes &amp; &apos; &quot; &lt; &gt; and numeric references (&#65; &#x42;).
// Other references are kept as they are and logged.
std::string stringByDecodingXMLEntities(std::string_view text);

// Percent-escapes a string that contains a blank (the characters URLs do
// not allow become "%XX" of their UTF-8 bytes; reserved characters stay);
// any other string is answered unchanged.
std::string encodeURL(std::string_view text);
// The same escaping whether or not the text holds a blank: an address
// from outside made safe to load (non-ASCII, blanks, quotes, brackets).
std::string percentEscapeURL(std::string_view text);

// ---- HTML escaping

// Escapes the markup characters and the typographic marks that have a name;
// other characters stay as they are.
std::string zd_stringByEscapingForHTML(std::string_view text);
// Escapes every character that has an HTML 4 name, and every other
// character above 127 as "&#<decimal>;", so the result is plain ASCII.
std::string zd_stringByEscapingForAsciiHTML(std::string_view text);
// The worker of both: each character found in the table becomes its entity;
// with escapingUnicode, any other character above 127 becomes a numeric one.
std::string zd_stringByEscapingHTMLUsingTable(std::string_view text, std::span<const HTMLEscapeMap> table,
                                              bool escapingUnicode);
// Replaces the named references of HTML 4 and numeric references from 1 to
// 65534 by their characters; anything else is left as it is.
std::string zd_stringByUnescapingFromHTML(std::string_view text);

} // namespace zd
