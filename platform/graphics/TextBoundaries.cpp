#include "platform/graphics/TextBoundaries.h"

#include <pango/pango.h>

namespace zd {

std::vector<size_t> graphemeBoundaries(std::string_view text) {
    std::vector<size_t> at{0};
    if (text.empty()) return at;
    if (!g_utf8_validate(text.data(), gssize(text.size()), nullptr)) {
        for (size_t i = 1; i <= text.size(); ++i) at.push_back(i);
        return at;
    }
    const glong characters = g_utf8_strlen(text.data(), gssize(text.size()));
    std::vector<PangoLogAttr> attributes(size_t(characters) + 1);
    pango_get_log_attrs(text.data(), int(text.size()), -1, pango_language_get_default(), attributes.data(),
                        int(attributes.size()));
    const char* p = text.data();
    for (glong i = 1; i <= characters; ++i) {
        p = g_utf8_next_char(p);
        if (attributes[size_t(i)].is_cursor_position || i == characters) at.push_back(size_t(p - text.data()));
    }
    return at;
}

} // namespace zd
