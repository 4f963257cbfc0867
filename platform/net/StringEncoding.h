// String encodings by the platform's numbers, as the HTTP client keeps them
// (a reply's text encoding, a form's encoding), with their IANA names and
// conversion of bytes to UTF-8 text.
#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace zd {

using StringEncoding = unsigned;

inline constexpr StringEncoding ASCIIStringEncoding = 1;
inline constexpr StringEncoding UTF8StringEncoding = 4;
inline constexpr StringEncoding ISOLatin1StringEncoding = 5;
inline constexpr StringEncoding WindowsCP1251StringEncoding = 11;
inline constexpr StringEncoding WindowsCP1252StringEncoding = 12;
inline constexpr StringEncoding ISOLatin2StringEncoding = 9;
inline constexpr StringEncoding UTF16StringEncoding = 10;
inline constexpr StringEncoding ShiftJISStringEncoding = 8;
inline constexpr StringEncoding JapaneseEUCStringEncoding = 3;

// The encoding an IANA character-set name stands for ("utf-8", "ISO-8859-1",
// "windows-1251", ...); nullopt for a name the platform does not know.
std::optional<StringEncoding> encodingForIANACharsetName(std::string_view name);
// The IANA name of an encoding ("utf-8"); empty when unknown.
std::string ianaCharsetNameOfEncoding(StringEncoding encoding);
// The bytes as UTF-8 text; nullopt when they are not valid in the encoding.
std::optional<std::string> decodeString(const std::uint8_t* bytes, size_t length, StringEncoding encoding);
// UTF-8 text as bytes in the encoding; nullopt when the encoding cannot hold
// it (or the text is not valid UTF-8).
std::optional<std::string> encodeString(std::string_view text, StringEncoding encoding);
// Every byte as %XX (upper-case hex) but ASCII letters, digits and the
// characters of `unreserved`, which stay as they are.
std::string percentEscapeBytes(std::string_view bytes, std::string_view unreserved);
// Every "%" and two hex digits as the byte they stand for; any other "%"
// stays as written.
std::string percentUnescapeBytes(std::string_view text);

} // namespace zd
