// Links under which the rest of the chain draws: a blend mode, or a mask
// image that clips everything after it.
#pragma once

#include "lattice/style/LTStyle.h"

namespace zd {

class LTBlendStyle : public LTStyle {
public:
    using LTStyle::LTStyle;
    // `blendMode` is the platform's blend mode number (0 is normal).
    static Ref<LTBlendStyle> styleWithBlend(int blendMode, Ref<LTStyle> next);

    int blendMode() const { return blendMode_; }
    void setBlendMode(int mode) { blendMode_ = mode; }

    void draw(LTStyleContext& context) override;

private:
    int blendMode_ = 0;
};

// The rest of the chain draws in a space flipped upside down within the
// frame's height and clipped to the mask, as the platform's image masks
// expect.
class LTMaskStyle : public LTStyle {
public:
    using LTStyle::LTStyle;
    static Ref<LTMaskStyle> styleWithMask(Ref<UIImage> mask, Ref<LTStyle> next);

    const Ref<UIImage>& mask() const { return mask_; }
    void setMask(Ref<UIImage> mask) { mask_ = std::move(mask); }

    void draw(LTStyleContext& context) override;

private:
    Ref<UIImage> mask_;
};

} // namespace zd
