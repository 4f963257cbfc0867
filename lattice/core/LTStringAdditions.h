// Additions to strings (and byte blocks): white-space tests and trimming, plain text from
// markup, query strings, version comparison, MD5 and percent-encoding.
//
// Query strings go both ways: queryDictionaryUsingEncoding() reads
// "a=1&b=2;c=3" into a dictionary, stringByAddingQueryDictionary() appends a
// dictionary to a URL with every key and value percent-encoded, so a value
// holding "&", "=", "#", "+" or a space reads back as itself and never starts
// a parameter of its own.
#pragma once

#include "platform/foundation/Value.h"
#include "platform/net/StringEncoding.h"

#include <optional>
#include <string>
#include <string_view>

namespace zd {

// Every character is white space or a line break (so "" answers true).
bool isWhitespaceAndNewlines(std::string_view text);
// Nothing but spaces and tabs (line breaks count as text), or empty.
bool isEmptyOrWhitespace(std::string_view text);
// The text without the ASCII white space and line breaks at its ends.
std::string trimmedASCIIWhitespace(std::string_view text);

// The text with its tags dropped and its entities replaced (LTMarkupStripper).
std::string stringByRemovingHTMLTags(std::string_view text);

// The pairs of a query string, split at "&" and ";", with percent escapes
// removed in the encoding. Pieces without exactly one "=" are skipped, and
// so are pairs whose escapes do not decode in the encoding; a later pair
// with the same key wins.
Dictionary queryDictionaryUsingEncoding(std::string_view text, StringEncoding encoding);

// The text with %XX escapes turned into bytes of the encoding and read as
// UTF-8 text; nullopt for a broken escape or bytes the encoding rejects.
std::optional<std::string> removingPercentEscapes(std::string_view text, StringEncoding encoding);

// The URL with the dictionary's pairs appended as a query ("?" or "&" as the
// URL needs), in the dictionary's order, keys and values percent-encoded in
// UTF-8.
std::string stringByAddingQueryDictionary(std::string_view url, const Dictionary& query);

// Orders versions such as "1.2" and "1.2a3": the part before "a" compares as
// plain text ("1.10" is before "1.9"); with equal parts, a version without an
// alpha number is the later one, else the alpha numbers compare as integers.
// Answers -1, 0 or 1.
int versionStringCompare(std::string_view version, std::string_view other);

// The MD5 digest as 32 lower-case hexadecimal digits.
std::string md5Hash(std::string_view text);
std::string md5Hash(const Data& bytes);

// Percent-encodes the text in the encoding: every byte but letters, digits
// and "-", ".", "_", "~" becomes %XX. nullopt when the encoding cannot hold
// the text.
std::optional<std::string> urlEncodeUsingEncoding(std::string_view text, StringEncoding encoding);

} // namespace zd
