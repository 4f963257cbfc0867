/*
 * Builds, compares, hashes and archives chart colours, each wrapping an optional platform colour.
 * Components given as numbers go through colorWithComponentRed, which puts them in the shared RGB
 * space; greys and the named colours end up there too. colorWithCGColor instead keeps the colour
 * it is given, in whatever space that has. Encoding writes a component count and then the
 * components, and initWithCoder uses the count to decide between a null colour, a grey one and an
 * RGB one.
 */
#include "charts/CHColor.h"

#include "charts/CHCoderExtensions.h"
#include "charts/CHColorSpace.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/UIColor.h"

#include <cmath>
#include <limits>

namespace zd {

namespace {

// The comma expression runs the registration during static initialisation and then yields true, so
// the constant exists only for that side effect.
const bool registered = (NSCoder::registerClass("CHColor", [](NSCoder& coder) -> Ref<Object> {
                             return CHColor::initWithCoder(coder);
                         }),
                         true);

// Named colours keep single-precision components, as chart colours have.
Ref<CHColor> named(float red, float green, float blue, float alpha) {
    (void)registered;
    // The float arguments widen to CGFloat without loss, so a value such as 1.0f / 3 survives the
    // 32-bit archive format unchanged.
    return CHColor::colorWithComponentRed(red, green, blue, alpha);
}

std::string componentKey(size_t index) { return format("CHColor.component[%zu]", index); }

} // namespace

Ref<CHColor> CHColor::colorWithCGColor(std::optional<CGColor> color) { return make<CHColor>(std::move(color)); }

Ref<CHColor> CHColor::colorWithComponentRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    return make<CHColor>(CGColor(CHColorSpace::genericRGBSpace()->cgColorSpace(), {red, green, blue, alpha}));
}

Ref<CHColor> CHColor::colorWithGenericGray(CGFloat gray) { return colorWithComponentRed(gray, gray, gray, 1.0); }

// Each function-local static is built once, on the first call, so a named colour can also be asked
// for while other statics are still being initialised.
const Ref<CHColor>& CHColor::clearColor() { static const Ref<CHColor> c = named(0, 0, 0, 0); return c; }
const Ref<CHColor>& CHColor::whiteColor() { static const Ref<CHColor> c = named(1, 1, 1, 1); return c; }
const Ref<CHColor>& CHColor::lightGrayColor() { static const Ref<CHColor> c = named(2.0f / 3, 2.0f / 3, 2.0f / 3, 1); return c; }
const Ref<CHColor>& CHColor::grayColor() { static const Ref<CHColor> c = named(0.5f, 0.5f, 0.5f, 1); return c; }
const Ref<CHColor>& CHColor::darkGrayColor() { static const Ref<CHColor> c = named(1.0f / 3, 1.0f / 3, 1.0f / 3, 1); return c; }
const Ref<CHColor>& CHColor::blackColor() { static const Ref<CHColor> c = named(0, 0, 0, 1); return c; }
const Ref<CHColor>& CHColor::redColor() { static const Ref<CHColor> c = named(1, 0, 0, 1); return c; }
const Ref<CHColor>& CHColor::greenColor() { static const Ref<CHColor> c = named(0, 1, 0, 1); return c; }
const Ref<CHColor>& CHColor::blueColor() { static const Ref<CHColor> c = named(0, 0, 1, 1); return c; }
const Ref<CHColor>& CHColor::cyanColor() { static const Ref<CHColor> c = named(0, 1, 1, 1); return c; }
const Ref<CHColor>& CHColor::yellowColor() { static const Ref<CHColor> c = named(1, 1, 0, 1); return c; }
const Ref<CHColor>& CHColor::magentaColor() { static const Ref<CHColor> c = named(1, 0, 1, 1); return c; }
const Ref<CHColor>& CHColor::orangeColor() { static const Ref<CHColor> c = named(1, 0.5f, 0, 1); return c; }
const Ref<CHColor>& CHColor::purpleColor() { static const Ref<CHColor> c = named(0.5f, 0, 0.5f, 1); return c; }
const Ref<CHColor>& CHColor::brownColor() { static const Ref<CHColor> c = named(0.6f, 0.4f, 0.2f, 1); return c; }

// Returns a new object and leaves this one alone, which matters because the named colours are
// shared by all their callers.
Ref<CHColor> CHColor::colorWithAlphaComponent(CGFloat alpha) const {
    if (!color_) return make<CHColor>(std::nullopt);
    return make<CHColor>(color_->copyWithAlpha(alpha));
}

bool CHColor::isEqual(const CHColor* other) const {
    if (other == this) return true;
    if (!other) return false;
    // Settles every case with a null side, so the dereferences below always have a value.
    if (!color_ || !other->color_) return !color_ && !other->color_;
    return *color_ == *other->color_;
}

// For an RGBA colour red weighs 256 and alpha 256^4, so alpha dominates: black at alpha 0.5 gives
// 0.5 × 4294967296 = 2147483648. Equal colours hash alike, but not the reverse: a null colour and
// the clear colour both give 0.
std::uint32_t CHColor::hash() const {
    if (!color_) return 0;
    float factor = 256.0f, sum = 0.0f;
    for (size_t i = 0; i < color_->numberOfComponents(); ++i) {
        sum = sum + factor * static_cast<float>(color_->components()[i]);
        factor = factor * 256.0f;
    }
    // Written as a negated test so that a NaN sum gives 0 as well; converting NaN or a negative
    // float to an unsigned integer is undefined.
    if (!(sum > 0)) return 0;
    // The limit is 2^32, the first float too large for the conversion below.
    if (sum >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(sum);
}

Ref<UIColor> CHColor::uiColor() const {
    // Callers get nullptr for a null colour, not an empty UIColor.
    if (!color_) return nullptr;
    return UIColor::colorWithCGColor(*color_);
}

void CHColor::encodeWithCoder(NSCoder& coder) const {
    // The call needs a space even for a null colour, so device RGB is passed; nothing of it
    // reaches the archive.
    encodeCGColorSpace(coder, color_ ? color_->colorSpace() : CGColorSpace::createDeviceRGB(), "CHColor.colorSpace");
    size_t count = color_ ? color_->numberOfComponents() : 0;
    coder.encodeInteger(static_cast<std::int64_t>(count), "CHColor.numberOfComponents");
    for (size_t i = 0; i < count; ++i) encodeCGFloat(coder, color_->components()[i], componentKey(i));
}

Ref<CHColor> CHColor::initWithCoder(NSCoder& coder) {
    CGColorSpace space = newCGColorSpaceDecodeForKey(coder, "CHColor.colorSpace");
    std::int64_t count = coder.decodeInteger("CHColor.numberOfComponents");
    // A count of 0 is how encodeWithCoder marks a null colour, so it must be handled before the
    // count check, which would refuse it.
    if (count == 0) return make<CHColor>(std::nullopt);
    // Decoded colours are RGB; a grey colour (grey and alpha) is spread over
    // red, green and blue. Any other count would be read past.
    if (count != 2 && count != static_cast<std::int64_t>(space.numberOfComponents() + 1))
        coder.failDecoding("colour component count does not match its colour space");
    // Four slots are enough, as the check above admits only 2 or the three RGB components plus
    // alpha.
    std::array<CGFloat, 4> components{};
    for (std::int64_t i = 0; i < count; ++i) {
        if (!coder.containsValueForKey(componentKey(static_cast<size_t>(i))))
            coder.failDecoding("colour component missing");
        components[static_cast<size_t>(i)] = decodeCGFloatForKey(coder, componentKey(static_cast<size_t>(i)));
    }
    // Grey 0.5 with alpha 1 arrives as {0.5, 1} and becomes {0.5, 0.5, 0.5, 1}. The right-hand
    // side is built in full before the assignment overwrites the slots it reads.
    if (count == 2) components = {components[0], components[0], components[0], components[1]};
    return make<CHColor>(CGColor(space, components));
}

bool CHColorsEqual(const Ref<CHColor>& a, const Ref<CHColor>& b) {
    if (!a || !b) return !a && !b;
    return a->isEqual(b.get());
}

} // namespace zd
