/*
 * Turns points, sizes and rectangles into brace text and back. A rectangle is written by nesting
 * the point and size forms, while the readers share one scanner that ignores punctuation and then
 * insist on the exact count of numbers, falling back to zero values otherwise.
 */
#include "platform/ui/UIGeometry.h"

#include "platform/foundation/Log.h"

#include <cstdlib>
#include <vector>

namespace zd {

namespace {

// Six significant digits are kept, so 1234.567 is written as 1234.57 and does not read back
// exactly.
std::string number(CGFloat value) { return format("%g", value); }

// The numbers of the text in order, whatever braces and commas surround them.
std::vector<CGFloat> numbers(std::string_view text) {
    std::vector<CGFloat> out;
    // strtod needs a terminated string, which a string_view does not promise.
    std::string buffer(text);
    const char* p = buffer.c_str();
    while (*p) {
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.') {
            char* end = nullptr;
            double value = std::strtod(p, &end);
            // A lone sign or dot converts nothing; without this step the loop would stay on it
            // forever.
            if (end == p) {
                ++p;
                continue;
            }
            out.push_back(value);
            p = end;
        } else {
            ++p;
        }
    }
    return out;
}

} // namespace

std::string NSStringFromCGPoint(CGPoint point) { return "{" + number(point.x) + ", " + number(point.y) + "}"; }

std::string NSStringFromCGSize(CGSize size) { return "{" + number(size.width) + ", " + number(size.height) + "}"; }

std::string NSStringFromCGRect(CGRect rect) {
    return "{" + NSStringFromCGPoint(rect.origin) + ", " + NSStringFromCGSize(rect.size) + "}";
}

CGPoint CGPointFromString(std::string_view text) {
    auto n = numbers(text);
    return n.size() == 2 ? CGPointMake(n[0], n[1]) : CGPointZero;
}

CGSize CGSizeFromString(std::string_view text) {
    auto n = numbers(text);
    return n.size() == 2 ? CGSizeMake(n[0], n[1]) : CGSizeZero;
}

CGRect CGRectFromString(std::string_view text) {
    auto n = numbers(text);
    return n.size() == 4 ? CGRectMake(n[0], n[1], n[2], n[3]) : CGRectZero;
}

} // namespace zd
