// The addresses the profile screens take from a forum's replies.
#pragma once

#include <string>
#include <string_view>

namespace zd {

// The address when it is an http or https one (markup removed), else "":
// a photo or cover from a reply never loads from anywhere else.
std::string webAddressOrEmpty(std::string_view address);
// The text made safe to stand as one segment of a "zd://" path.
std::string pathSegment(std::string_view text);

} // namespace zd
