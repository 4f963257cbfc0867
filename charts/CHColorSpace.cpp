/*
 * Supplies the one RGB space that chart colours are made in, and lets a colour space object pass
 * through a coder, although the space itself is not stored.
 */
#include "charts/CHColorSpace.h"

#include "charts/CHCoderExtensions.h"

namespace zd {

namespace {
const bool registered = (NSCoder::registerClass("CHColorSpace", [](NSCoder& coder) -> Ref<Object> {
                             return CHColorSpace::initWithCoder(coder);
                         }),
                         true);
} // namespace

const Ref<CHColorSpace>& CHColorSpace::genericRGBSpace() {
    (void)registered;
    // Built on the first call and then shared, so colours made from it carry the same space and
    // can compare equal.
    static const Ref<CHColorSpace> space = make<CHColorSpace>(CGColorSpace::createDeviceRGB());
    return space;
}

Ref<CHColorSpace> CHColorSpace::initWithCoder(NSCoder& coder) {
    return make<CHColorSpace>(newCGColorSpaceDecodeForKey(coder, "CHColorSpace.cgColorSpace"));
}

void CHColorSpace::encodeWithCoder(NSCoder& coder) const {
    encodeCGColorSpace(coder, space_, "CHColorSpace.cgColorSpace");
}

} // namespace zd
