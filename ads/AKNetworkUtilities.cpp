/*
 * Reads and writes URL query strings, keeps the one user agent text shared by the whole process,
 * and picks addresses out of response headers. Both append functions go through appendParameter,
 * which grows a text and carries a flag telling whether a "?" is already there. Reading into a
 * dictionary first escapes stray bytes and then leaves splitting and decoding to
 * queryDictionaryUsingEncoding. parameterValueForKey takes neither path: it compares keys exactly
 * and decodes nothing, so its result can differ from the dictionary's.
 */
#include "ads/AKNetworkUtilities.h"

#include "core/codecs/detail/UTF8.h"
#include "lattice/core/LTStringAdditions.h"
#include "platform/net/HTTPHeaders.h"
#include "platform/net/StringEncoding.h"

#include <algorithm>
#include <cctype>

namespace zd {

namespace {

// Made on first use, so code that runs during static initialization finds it ready.
std::string& userAgent() {
    static std::string text;
    return text;
}

void appendParameter(std::string& text, bool& hasQuery, std::string_view key, std::string_view value) {
    text += hasQuery ? '&' : '?';
    hasQuery = true;
    text += key;
    std::string encoded = AKNetworkUtilities::encodeURL(value);
    if (!encoded.empty()) {
        text += '=';
        text += encoded;
    }
}

// The query with each byte that is no UTF-8 written as its escape, so a
// piece that holds one, raw or escaped, fails to decode and is skipped
// alike. Taken raw, it would go on to the page's JSON as a U+FFFD that the
// page never sent.
std::string escapingBytesThatAreNoUTF8(std::string_view query) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(query.size());
    const auto* p = reinterpret_cast<const unsigned char*>(query.data());
    const auto* end = p + query.size();
    while (p < end) {
        // A length of 0 means no valid sequence starts here; just one byte is escaped and the scan
        // resumes at the next, so valid text after a bad byte survives: byte FF between "a" and
        // "b" gives "a%FFb".
        if (size_t length = detail::validSequenceLength(p, end)) {
            out.append(reinterpret_cast<const char*>(p), length);
            p += length;
            continue;
        }
        out += '%';
        out += hex[*p >> 4];
        out += hex[*p & 0xF];
        ++p;
    }
    return out;
}

} // namespace

const std::string& AKNetworkUtilities::userAgentString() { return userAgent(); }

void AKNetworkUtilities::setUserAgentString(std::string_view text) {
    if (!text.empty() && text != userAgent()) userAgent() = std::string(text);
}

Dictionary AKNetworkUtilities::dictionaryFromQueryString(std::optional<std::string_view> query) {
    Dictionary result;
    if (!query) return result;
    for (auto& [key, value] : queryDictionaryUsingEncoding(escapingBytesThatAreNoUTF8(*query), UTF8StringEncoding)) {
        std::string lower{key};
        // Taken as unsigned char because tolower is undefined for negative values, which bytes
        // from 0x80 up would be as plain char.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        result.set(std::move(lower), std::move(value));
    }
    return result;
}

std::optional<std::string> AKNetworkUtilities::parameterValueForKey(std::string_view key, const URL& url) {
    std::string_view query = url.query();
    while (!query.empty()) {
        const size_t amp = query.find('&');
        std::string_view part = query.substr(0, amp);
        // Without the npos case, amp + 1 would wrap to 0 and the last part would be read forever.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const size_t equals = part.find('=');
        // Splits at the first "=", so "u=a=b" yields "a=b" for "u"; a part without "=" is passed
        // over even when it equals the key.
        if (equals != std::string_view::npos && part.substr(0, equals) == key) return std::string(part.substr(equals + 1));
    }
    return std::nullopt;
}

std::string AKNetworkUtilities::appendQueryParameters(const Dictionary& parameters, const URL& url) {
    std::string text = url.absoluteString();
    bool hasQuery = url.hasQuery();
    for (const auto& [key, value] : parameters) appendParameter(text, hasQuery, key, value.stringValue());
    return text;
}

std::string AKNetworkUtilities::appendQueryKey(std::string_view key, std::optional<std::string_view> value,
                                               const URL& url) {
    std::string text = url.absoluteString();
    bool hasQuery = url.hasQuery();
    appendParameter(text, hasQuery, key, value.value_or(std::string_view()));
    return text;
}

std::string AKNetworkUtilities::encodeURL(std::string_view text) { return percentEscapeBytes(text, "-._~"); }

std::vector<URL> AKNetworkUtilities::urlsInHeader(const HTTPHeaders& headers, std::string_view name) {
    std::vector<URL> urls;
    for (const std::string& value : headers.values(name)) {
        // The "<=" lets an empty value through once, as an empty piece that is skipped; the loop
        // ends because start becomes size + 1 after the last piece. Two spaces in a row also make
        // an empty piece.
        for (size_t start = 0; start <= value.size();) {
            size_t end = value.find(' ', start);
            if (end == std::string::npos) end = value.size();
            const std::string piece = trimmedASCIIWhitespace(value.substr(start, end - start));
            start = end + 1;
            if (piece.empty()) continue;
            std::optional<URL> url = URL::parse(piece);
            if (url && !url->absoluteString().empty() && !url->scheme().empty()) urls.push_back(*url);
        }
    }
    return urls;
}

} // namespace zd
