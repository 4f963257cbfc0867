/*
 * Keeps unused component slots at zero and converts grey to RGBA by repeating the grey value, so
 * colours compare slot by slot.
 */
#include "platform/graphics/CGColor.h"

namespace zd {

CGColor::CGColor(CGColorSpace space, std::array<CGFloat, 4> components) : space_(space), components_(components) {
    // Without this, two greys that differ only in leftover slots would compare unequal.
    for (size_t i = numberOfComponents(); i < 4; ++i) components_[i] = 0;
}

CGColor CGColor::copyWithAlpha(CGFloat alpha) const {
    CGColor copy = *this;
    copy.components_[numberOfComponents() - 1] = alpha;
    return copy;
}

std::array<CGFloat, 4> CGColor::rgba() const {
    if (space_.model() == CGColorSpaceModel::Monochrome)
        return {components_[0], components_[0], components_[0], components_[1]};
    return components_;
}

bool operator==(const CGColor& a, const CGColor& b) {
    return a.space_ == b.space_ && a.components_ == b.components_;
}

} // namespace zd
