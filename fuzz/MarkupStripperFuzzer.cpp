// Any bytes as a post body made plain (previews, notifications, mail). The
// plain text, escaped and made plain again, is itself: nothing in the text
// a reader is shown can turn into markup or vanish on a second pass.
#include "lattice/core/LTMarkupStripper.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        // The reader reads a line end written out as "\n", as HTML does, so
        // a carriage return the text holds goes back as the reference it was.
        else if (c == '\r') out += "&#13;";
        else out += c;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zd::LTMarkupStripper stripper;
    const std::string plain = stripper.parse(text);
    if (stripper.parse(escaped(plain)) != plain) std::abort();
    return 0;
}
