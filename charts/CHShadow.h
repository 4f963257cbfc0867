// CHShadow: the shadow a chart layer or symbol casts.
//
// Offset, blur radius (never negative) and colour; without a colour there
// is no shadow. Immutable once handed out; CHMutableShadow sets.
#pragma once

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

namespace zd {

class CGContext;
class CHColor;
class CHMutableShadow;

class CHShadow : public Object, public NSCoding {
public:
    static Ref<CHShadow> shadow() { return make<CHShadow>(); }
    static Ref<CHShadow> initWithCoder(NSCoder& coder);

    CGSize shadowOffset() const { return shadowOffset_; }
    CGFloat shadowBlurRadius() const { return shadowBlurRadius_; }
    const Ref<CHColor>& shadowColor() const { return shadowColor_; }

    void setShadowInContext(CGContext& context) const;

    Ref<CHShadow> copy() const;
    Ref<CHMutableShadow> mutableCopy() const;
    bool isEqual(const CHShadow* other) const;

    std::string classForCoder() const override { return "CHShadow"; }
    void encodeWithCoder(NSCoder& coder) const override;

protected:
    void copyInto(CHShadow& target) const;

    CGSize shadowOffset_{};
    CGFloat shadowBlurRadius_ = 0;
    Ref<CHColor> shadowColor_;
};

class CHMutableShadow final : public CHShadow {
public:
    static Ref<CHMutableShadow> shadow() { return make<CHMutableShadow>(); }
    void setShadowOffset(CGSize offset) { shadowOffset_ = offset; }
    // Raises for a negative or NaN radius, keeping the old one.
    void setShadowBlurRadius(CGFloat radius);
    void setShadowColor(Ref<CHColor> color) { shadowColor_ = std::move(color); }
    std::string classForCoder() const override { return "CHMutableShadow"; }
};

} // namespace zd
