// Any bytes as a reply's "Content-Type", and a strictly written one built
// from the same bytes. The encoding read is one the platform knows, or the
// fallback where the value names none (the same name whatever the
// fallback); for the strictly written value it is the encoding of the
// first parameter named exactly "charset" (in any case; not "xcharset"),
// its value bare or quoted, as a plain reading of the parameters finds it:
// text inside another parameter's quotes is no parameter, and a value
// holding a NUL names no encoding. Reading twice gives the same.
#include "net/NKHTTPRequest.h"
#include "platform/net/StringEncoding.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr zd::StringEncoding NoEncoding = 0;

zd::StringEncoding read(const std::optional<std::string>& contentType, zd::StringEncoding fallback) {
    return zd::NKHTTPRequest::stringEncodingFromContentType(contentType, fallback);
}

// The encoding read names itself: one the platform knows, or none.
bool knownOrNone(zd::StringEncoding encoding) {
    if (encoding == NoEncoding) return true;
    const std::string name = zd::ianaCharsetNameOfEncoding(encoding);
    return !name.empty() && zd::encodingForIANACharsetName(name) == encoding;
}

// Choices taken one byte at a time; zeros once the bytes run out.
struct Choices {
    std::string_view bytes;
    unsigned next() {
        if (bytes.empty()) return 0;
        const auto byte = static_cast<unsigned char>(bytes.front());
        bytes.remove_prefix(1);
        return byte;
    }
    template <size_t N> const char* pick(const char* const (&table)[N]) { return table[next() % N]; }
};

const char* const kTypes[] = {"text/html", "text/plain", "application/json", "application/xml", "text/css"};
const char* const kNames[] = {"charset", "Charset", "CHARSET", "boundary", "format", "q", "level", "xcharset", "x-Charset"};
const char* const kValues[] = {"utf-8",   "UTF-8",    "iso-8859-1", "ISO-8859-1", "latin1",     "windows-1251",
                               "Windows-1252", "shift_jis", "EUC-JP", "us-ascii", "utf8",       "UTF-16",
                               "koi8-r",  "big5",     "x-unknown",  "flowed",     "1",          "cp1251"};

struct Parameter {
    std::string name, value;
};

bool isCharset(std::string_view name) {
    return name.size() == 7 && std::equal(name.begin(), name.end(), "charset", [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const zd::StringEncoding plain = read(raw, zd::ISOLatin1StringEncoding);
    const zd::StringEncoding bare = read(raw, NoEncoding);
    if (!knownOrNone(bare) || (bare == NoEncoding ? plain != zd::ISOLatin1StringEncoding : plain != bare)) std::abort();
    if (read(raw, zd::ISOLatin1StringEncoding) != plain) std::abort();
    if (read(std::nullopt, zd::UTF8StringEncoding) != zd::UTF8StringEncoding) std::abort();

    // type/subtype, then parameters as tokens or quoted text without escapes.
    Choices choices{std::string_view(raw)};
    std::string written = choices.pick(kTypes);
    std::vector<Parameter> parameters(choices.next() % 4);
    for (Parameter& parameter : parameters) {
        const unsigned form = choices.next();
        parameter.name = choices.pick(kNames);
        if (form & 1) {
            parameter.value = choices.pick(kValues);
        } else {
            for (unsigned length = choices.next() % 12; length > 0; --length) {
                static const char kToken[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.";
                parameter.value += kToken[choices.next() % (sizeof kToken - 1)];
            }
        }
        // A NUL inside the value, or (quoted) what reads like another parameter.
        if (form & 8) parameter.value += std::string(1, '\0') + choices.pick(kValues);
        if ((form & 4) && (form & 16)) parameter.value += std::string("; charset=") + choices.pick(kValues);
        written += (form & 2) ? "; " : ";";
        written += parameter.name + "=" + ((form & 4) ? "\"" + parameter.value + "\"" : parameter.value);
    }
    zd::StringEncoding expected = NoEncoding;
    for (const Parameter& parameter : parameters) {
        if (!isCharset(parameter.name)) continue;
        if (parameter.value.find('\0') == std::string::npos)
            expected = zd::encodingForIANACharsetName(parameter.value).value_or(NoEncoding);
        break;
    }
    if (read(written, NoEncoding) != expected) std::abort();
    if (read(written, NoEncoding) != expected) std::abort();
    return 0;
}
