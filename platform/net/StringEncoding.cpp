/*
 * Turns IANA character-set names into encoding numbers and back, converts bytes to and from UTF-8
 * text, and writes or reads percent escapes. Two constant tables drive the name lookups, and the
 * first also supplies the name iconv needs for a conversion. UTF-8 is the common form: decoding
 * produces it, and encoding checks its input for it before anything else. The functions keep no
 * state between calls, and a failed lookup or conversion comes back as an empty optional or an
 * empty string.
 */
#include "platform/net/StringEncoding.h"

#include "platform/foundation/HexDigit.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iconv.h>

namespace zd {

namespace {

// iana is the name callers see and compare, while iconvName goes only to iconv_open. An encoding
// without a row has no name and, apart from pure ASCII text in encodeString, no conversion.
struct Known {
    StringEncoding encoding;
    const char* iana;
    const char* iconvName;
};

// The encodings the platform names, with their IANA names first.
constexpr Known known[] = {
    {UTF8StringEncoding, "utf-8", "UTF-8"},
    {ISOLatin1StringEncoding, "iso-8859-1", "ISO-8859-1"},
    {ASCIIStringEncoding, "us-ascii", "ASCII"},
    {WindowsCP1252StringEncoding, "windows-1252", "CP1252"},
    {WindowsCP1251StringEncoding, "windows-1251", "CP1251"},
    {ISOLatin2StringEncoding, "iso-8859-2", "ISO-8859-2"},
    {UTF16StringEncoding, "utf-16", "UTF-16"},
    {ShiftJISStringEncoding, "shift_jis", "SHIFT_JIS"},
    {JapaneseEUCStringEncoding, "euc-jp", "EUC-JP"},
};

// Other names of the same character sets.
struct Alias {
    const char* name;
    StringEncoding encoding;
};
// Read only after no IANA name has matched, and never used for writing: "latin1" is understood,
// but goes back out as "iso-8859-1".
constexpr Alias aliases[] = {
    {"utf8", UTF8StringEncoding},         {"latin1", ISOLatin1StringEncoding},
    {"iso_8859-1", ISOLatin1StringEncoding}, {"iso8859-1", ISOLatin1StringEncoding},
    {"ascii", ASCIIStringEncoding},       {"cp1252", WindowsCP1252StringEncoding},
    {"cp1251", WindowsCP1251StringEncoding}, {"sjis", ShiftJISStringEncoding},
};

// Walks the bytes one sequence at a time: the lead byte gives the length and the first bits, and
// each continuation byte adds six more. E2 82 AC yields 2, then 130, then 8364 (U+20AC). Empty
// input is valid.
bool isValidUTF8(const std::uint8_t* s, size_t n) {
    for (size_t i = 0; i < n;) {
        std::uint8_t c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        std::uint32_t codePoint;
        // The lowest code point that needs this many bytes; a smaller result means an overlong
        // form, such as C0 80 for zero.
        std::uint32_t smallest;
        if ((c & 0xE0) == 0xC0) {
            extra = 1, codePoint = c & 0x1F, smallest = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, codePoint = c & 0x0F, smallest = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, codePoint = c & 0x07, smallest = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the input fails here, before the loop below could read
        // past it.
        if (n - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            codePoint = (codePoint << 6) | (s[i + k] & 0x3F);
        }
        // Besides overlong forms this refuses values past the Unicode range and the surrogates,
        // which UTF-8 may not carry.
        if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

} // namespace

// Spaces and double quotes are stripped from both ends first, so a quoted parameter value matches
// as well. Letter case is ignored.
std::optional<StringEncoding> encodingForIANACharsetName(std::string_view name) {
    while (!name.empty() && (name.front() == ' ' || name.front() == '"')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '"')) name.remove_suffix(1);
    // The whole name must match: a NUL inside it ends no comparison early.
    auto named = [&](std::string_view known) {
        return std::ranges::equal(known, name, [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    };
    for (const Known& k : known)
        if (named(k.iana)) return k.encoding;
    for (const Alias& a : aliases)
        if (named(a.name)) return a.encoding;
    return std::nullopt;
}

std::string ianaCharsetNameOfEncoding(StringEncoding encoding) {
    for (const Known& k : known)
        if (k.encoding == encoding) return k.iana;
    return {};
}

std::optional<std::string> decodeString(const std::uint8_t* bytes, size_t length, StringEncoding encoding) {
    if (encoding == UTF8StringEncoding) {
        // UTF-8 needs no conversion, only the check, so callers can rely on valid text whichever
        // branch made it.
        if (!isValidUTF8(bytes, length)) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(bytes), length);
    }
    if (encoding == ISOLatin1StringEncoding) {
        std::string out;
        out.reserve(length + length / 4);
        for (size_t i = 0; i < length; ++i) {
            std::uint8_t c = bytes[i];
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
            } else {
                // Latin-1 bytes equal their code points, so two UTF-8 bytes suffice for the upper
                // half: E9 becomes C3 (C0 | 3) and A9 (80 | 29).
                out.push_back(static_cast<char>(0xC0 | (c >> 6)));
                out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
        return out;
    }
    const char* from = nullptr;
    for (const Known& k : known)
        if (k.encoding == encoding) from = k.iconvName;
    if (!from) return std::nullopt;
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // Sized for the whole result in one iconv call: the euro sign is one byte in windows-1252 and
    // three in UTF-8, within the four allowed per byte.
    std::string out(length * 4 + 16, '\0');
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
    size_t inLeft = length;
    char* outPtr = out.data();
    size_t outLeft = out.size();
    size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    // Closed before the result is examined, so the failure path releases the descriptor too.
    iconv_close(cd);
    if (result == static_cast<size_t>(-1)) return std::nullopt;
    // iconv lowers outLeft by what it wrote; the difference is the real length, and the zero
    // padding goes.
    out.resize(out.size() - outLeft);
    return out;
}

std::optional<std::string> encodeString(std::string_view text, StringEncoding encoding) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (!isValidUTF8(bytes, text.size())) return std::nullopt;
    if (encoding == UTF8StringEncoding) return std::string(text);
    bool ascii = std::all_of(bytes, bytes + text.size(), [](std::uint8_t c) { return c < 0x80; });
    // ASCII text is returned as it stands, before any table lookup. UTF-16 is left out because it
    // spends two bytes on each of these characters.
    if (ascii && encoding != UTF16StringEncoding) return std::string(text);
    const char* to = nullptr;
    for (const Known& k : known)
        if (k.encoding == encoding) to = k.iconvName;
    if (!to) return std::nullopt;
    iconv_t cd = iconv_open(to, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // The extra 16 bytes leave room for a byte order mark, which matters most for very short text.
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // Input left unread counts as failure as well, so a partial conversion is never returned.
    if (result == static_cast<size_t>(-1) || inLeft != 0) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

// Works on bytes, not characters: a two-byte UTF-8 letter such as C3 A9 becomes "%C3%A9".
std::string percentEscapeBytes(std::string_view bytes, std::string_view unreserved) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        // The ranges are spelled out so that the locale has no say. A NUL is escaped even if
        // `unreserved` contains one.
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     (c != 0 && unreserved.find(ch) != std::string_view::npos);
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

// Makes a single pass and does not look again at what it produced: "%2541" gives "%41", not "A". A
// plus sign stays a plus sign.
std::string percentUnescapeBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text; for "%4" at the very end the values stay -1 and
        // the percent sign is copied.
        const int high = i + 2 < text.size() ? hexDigitValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexDigitValue(text[i + 2]) : -1;
        if (text[i] == '%' && high >= 0 && low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace zd
