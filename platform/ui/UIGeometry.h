// Text forms of points, sizes and rectangles, as the platform writes them
// ("{{0, 0}, {320, 216}}"). Notification user info and saved state carry
// geometry in this form, since Value has no geometry kind of its own.
#pragma once

#include "platform/graphics/Geometry.h"

#include <string>
#include <string_view>

namespace zd {

std::string NSStringFromCGPoint(CGPoint point);
std::string NSStringFromCGSize(CGSize size);
std::string NSStringFromCGRect(CGRect rect);
// Zero values for text that does not parse.
CGPoint CGPointFromString(std::string_view text);
CGSize CGSizeFromString(std::string_view text);
CGRect CGRectFromString(std::string_view text);

} // namespace zd
