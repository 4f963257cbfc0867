#include "platform/ui/detail/WindowCut.h"

#include "platform/ui/detail/Utf8.h"

#include <pango/pango.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zd::detail {

namespace {

// What is read on either side of the span to find its breaks: words
// enough that the dictionary sees every word near the span whole.
constexpr size_t kContext = 96;

size_t codePointStart(std::string_view text, size_t at) {
    while (at > 0 && at < text.size() && isUtf8Continuation(static_cast<unsigned char>(text[at]))) --at;
    return at;
}

} // namespace

size_t windowCut(std::string_view text, size_t from, size_t earliest, size_t end) {
    const size_t sliceFrom = codePointStart(text, earliest > from + kContext ? earliest - kContext : from);
    const size_t sliceTo = codePointStart(text, std::min(text.size(), end + kContext));
    const std::string_view slice = text.substr(sliceFrom, sliceTo - sliceFrom);
    std::vector<size_t> starts; // of the slice's characters, and its end
    for (size_t at = 0; at < slice.size(); ++at)
        if (!isUtf8Continuation(static_cast<unsigned char>(slice[at]))) starts.push_back(sliceFrom + at);
    starts.push_back(sliceTo);
    std::vector<PangoLogAttr> attributes(starts.size());
    pango_get_log_attrs(slice.data(), int(slice.size()), -1, pango_language_get_default(), attributes.data(),
                        int(attributes.size()));
    size_t character = std::string_view::npos;
    for (size_t i = starts.size(); i-- > 0;) {
        const size_t at = starts[i];
        if (at > end) continue;
        if (at < earliest || at <= from) break;
        if (attributes[i].is_line_break) return at;
        if (character == std::string_view::npos && attributes[i].is_cursor_position) character = at;
    }
    return character != std::string_view::npos ? character : codePointStart(text, end);
}

} // namespace zd::detail
