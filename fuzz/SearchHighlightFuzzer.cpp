// Any bytes as a post's markup (after the first line, the search typed).
// Highlighting only wraps text in markup of its own: the post made plain
// reads as before, apart from the case of the words found, which show as
// typed.
#include "lattice/core/LTMarkupStripper.h"
#include "screens/thread/ThreadPostMarkup.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    if (newline == std::string_view::npos) return 0;
    const std::string_view search = input.substr(0, newline);
    const std::string_view markup = input.substr(newline + 1);
    const std::string highlighted = zd::highlightSearch(markup, search);
    zd::LTMarkupStripper stripper;
    if (lowered(stripper.parse(highlighted)) != lowered(stripper.parse(markup))) std::abort();
    return 0;
}
