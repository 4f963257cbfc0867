// Any bytes as the header fields of an ad page, one "Name: value" a line.
// The tracking and click addresses come from their own "X-Adk-" headers
// only, whatever else the page sends (names match without regard to case);
// they are the pieces of each such field in turn, split on spaces, that
// parse, in order (fields are not joined, so no "," clings to an address);
// each has a scheme and reads back from its text as the same address.
// Reading twice gives the same addresses.
#include "ads/AKNetworkUtilities.h"
#include "platform/net/HTTPHeaders.h"
#include "platform/net/URL.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::vector<std::string> texts(const std::vector<zd::URL>& urls) {
    std::vector<std::string> result;
    for (const zd::URL& url : urls) result.push_back(url.absoluteString());
    return result;
}

// The addresses the value lists, as a plain reading finds them: each piece
// between single spaces, without its edge blanks, that parses.
std::vector<std::string> listed(std::string_view value) {
    std::vector<std::string> result;
    for (size_t start = 0; start <= value.size();) {
        const size_t end = std::min(value.find(' ', start), value.size());
        std::string_view piece = value.substr(start, end - start);
        start = end + 1;
        const size_t first = piece.find_first_not_of(" \t\r\n\v\f");
        if (first == std::string_view::npos) continue;
        piece = piece.substr(first, piece.find_last_not_of(" \t\r\n\v\f") - first + 1);
        if (std::optional<zd::URL> url = zd::URL::parse(piece)) result.push_back(url->absoluteString());
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    zd::HTTPHeaders headers;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view value = line.substr(colon + 1);
        if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        headers.add(std::string(line.substr(0, colon)), std::string(value));
    }

    for (const char* name : {"X-Adk-Tracking-Urls", "X-Adk-Click-Tracking-Urls"}) {
        const std::vector<zd::URL> urls = zd::AKNetworkUtilities::urlsInHeader(headers, name);
        zd::HTTPHeaders own;
        for (const auto& [field, value] : headers.fields())
            if (sameName(field, name)) own.add(field, value);
        if (texts(zd::AKNetworkUtilities::urlsInHeader(own, name)) != texts(urls)) std::abort();
        std::vector<std::string> expected;
        for (const std::string& value : headers.values(name)) {
            const std::vector<std::string> found = listed(value);
            expected.insert(expected.end(), found.begin(), found.end());
        }
        if (texts(urls) != expected) std::abort();
        for (const zd::URL& url : urls) {
            const std::string& written = url.absoluteString();
            if (written.empty() || url.scheme().empty() || written.find(' ') != std::string::npos) std::abort();
            std::optional<zd::URL> again = zd::URL::parse(written);
            if (!again || again->absoluteString() != written || again->scheme() != url.scheme()) std::abort();
        }
        if (texts(zd::AKNetworkUtilities::urlsInHeader(headers, name)) != texts(urls)) std::abort();
    }
    return 0;
}
