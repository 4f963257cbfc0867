#include "platform/ui/detail/Utf8.h"

#include <pango/pango.h> // the UTF-8 checks of the layout library that draws the text

namespace zd::detail {

std::string editableText(std::string_view text) {
    // Valid UTF-8 without NUL, the common case, is taken as it is.
    if (g_utf8_validate(text.data(), gssize(text.size()), nullptr)) return std::string(text);
    gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
    std::string made(valid);
    g_free(valid);
    return made;
}

} // namespace zd::detail
