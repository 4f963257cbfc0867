/*
 * Carries a shadow's offset, blur and colour into a drawing context, and copies, compares and
 * archives them. Both copy methods go through copyInto, so a field added to the class has to be
 * added there, to isEqual and to the coding pair. Decoding fills a mutable shadow through its
 * setters and hands back an immutable copy.
 */
#include "charts/CHShadow.h"

#include "charts/CHCoderExtensions.h"
#include "charts/CHColor.h"
#include "charts/CHExceptions.h"
#include "platform/graphics/CGContext.h"

namespace zd {

namespace {
const bool registered = [] {
    NSCoder::registerClass("CHShadow", [](NSCoder& coder) -> Ref<Object> { return CHShadow::initWithCoder(coder); });
    // The mutable class archives under its own name, so it needs its own entry; the shared decoder
    // returns an immutable shadow, hence the extra mutableCopy.
    NSCoder::registerClass("CHMutableShadow", [](NSCoder& coder) -> Ref<Object> {
        return CHShadow::initWithCoder(coder)->mutableCopy();
    });
    return true;
}();
} // namespace

void CHShadow::setShadowInContext(CGContext& context) const {
    (void)registered;
    std::optional<CGColor> color;
    if (shadowColor_) color = shadowColor_->cgColor();
    context.setShadowWithColor(shadowOffset_, shadowBlurRadius_, color);
}

void CHShadow::copyInto(CHShadow& target) const {
    target.shadowOffset_ = shadowOffset_;
    target.shadowBlurRadius_ = shadowBlurRadius_;
    // The colour is copied too, whereas setShadowColor keeps the reference it is given.
    target.shadowColor_ = shadowColor_ ? shadowColor_->copy() : nullptr;
}

Ref<CHShadow> CHShadow::copy() const {
    auto s = make<CHShadow>();
    copyInto(*s);
    return s;
}

Ref<CHMutableShadow> CHShadow::mutableCopy() const {
    auto s = make<CHMutableShadow>();
    copyInto(*s);
    return s;
}

// Mutability is not compared: a mutable shadow equals an immutable one with the same values.
bool CHShadow::isEqual(const CHShadow* other) const {
    return other && shadowOffset_ == other->shadowOffset_ && shadowBlurRadius_ == other->shadowBlurRadius_ &&
           CHColorsEqual(shadowColor_, other->shadowColor_);
}

void CHMutableShadow::setShadowBlurRadius(CGFloat radius) {
    CHParameterAssertText(radius >= 0.0, "newShadowBlurRadius >= 0.0");
    shadowBlurRadius_ = radius;
}

void CHShadow::encodeWithCoder(NSCoder& coder) const {
    encodeCHSize(coder, shadowOffset_, "CHShadow.shadowOffset");
    encodeCGFloat(coder, shadowBlurRadius_, "CHShadow.shadowBlurRadius");
    coder.encodeObject(shadowColor_, "CHShadow.shadowColor");
}

Ref<CHShadow> CHShadow::initWithCoder(NSCoder& coder) {
    auto s = make<CHMutableShadow>();
    s->setShadowOffset(decodeCHSizeForKey(coder, "CHShadow.shadowOffset"));
    CGFloat radius = decodeCGFloatForKey(coder, "CHShadow.shadowBlurRadius");
    // Written as a negated test so that NaN, for which every comparison is false, is refused along
    // with negative values. It stands before the setter so that a bad archive is reported through
    // the coder.
    if (!(radius >= 0)) coder.failDecoding("shadow with a negative blur radius");
    s->setShadowBlurRadius(radius);
    s->setShadowColor(coder.decodeObjectOfClass<CHColor>("CHShadow.shadowColor"));
    return s->copy();
}

} // namespace zd
