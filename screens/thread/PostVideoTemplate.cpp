#include "screens/thread/PostVideoTemplate.h"

#include "core/state/DataManager.h"

#include <charconv>
#include <vector>

namespace zd {

namespace {

// Fixed-point text of a number, as "%.<precision>f" would write it.
// The forum picks the precision, so the text is given room for it: the
// largest double has 309 digits before the point.
std::string fixed(double value, int precision) {
    std::string text(size_t(precision) + 320, '\0');
    auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, precision);
    if (error != std::errc()) return {};
    text.resize(size_t(end - text.data()));
    return text;
}

} // namespace

std::string PostVideoTemplate::qualityHost() {
    const Value& options = DataManager::sharedDataManager()->options();
    const Value& host = options[kQualityHostOption];
    return host.isString() ? std::string(host.string()) : std::string();
}

std::optional<std::string> PostVideoTemplate::fill(std::string_view videoTemplate, std::string_view qualityHost,
                                                   std::string_view quality, double width, int height) {
    const bool withQuality = !qualityHost.empty() && videoTemplate.find(qualityHost) != std::string_view::npos;
    // What each placeholder in turn must be.
    const std::vector<char> expected = withQuality ? std::vector<char>{'@', 'f', 'd'} : std::vector<char>{'f', 'd', 'f', 'd'};
    std::string out;
    out.reserve(videoTemplate.size() + 32);
    size_t next = 0;
    for (size_t i = 0; i < videoTemplate.size(); ++i) {
        const char c = videoTemplate[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (++i >= videoTemplate.size()) return std::nullopt;
        char kind = videoTemplate[i];
        if (kind == '%') {
            out += '%';
            continue;
        }
        int precision = 6;
        if (kind == '.') {
            // Two digits at most: a precision is a handful of places.
            size_t start = ++i;
            while (i < videoTemplate.size() && i - start < 3 && videoTemplate[i] >= '0' && videoTemplate[i] <= '9') ++i;
            if (i == start || i - start > 2 || i >= videoTemplate.size() || videoTemplate[i] != 'f') return std::nullopt;
            std::from_chars(videoTemplate.data() + start, videoTemplate.data() + i, precision);
            kind = 'f';
        }
        if (kind == 'i') kind = 'd';
        if (next >= expected.size() || expected[next] != kind) return std::nullopt;
        ++next;
        switch (kind) {
        case '@': out += quality; break;
        case 'f': out += fixed(width, precision); break;
        case 'd': out += std::to_string(height); break;
        default: return std::nullopt;
        }
    }
    if (next != expected.size()) return std::nullopt;
    return out;
}

std::string PostVideoTemplate::page(std::string_view snippet) {
    // The snippet is the forum's: only the page's own script, named by its
    // digest, may run here, so the forum's scripts around its player cannot
    // call out. A refresh in the snippet would still move the page: the
    // cell's web view keeps its page against it. The player's frame keeps
    // its scripts.
    std::string html =
        "<html><head><meta http-equiv=\"Content-Security-Policy\" "
        "content=\"script-src 'sha256-0hb1GguEdcwNIhdTeh/SZiTkJUvtdLGSff+rejbkpMg='\">"
        "<style>body{background-color:transparent;color:white;margin:0;}</style>"
        "<script>document.addEventListener('DOMContentLoaded',function(){"
        "document.addEventListener('touchmove',function(e){e.preventDefault();},false);},false);</script>"
        "</head><body>";
    html += snippet;
    html += "</body></html>";
    return html;
}

} // namespace zd
