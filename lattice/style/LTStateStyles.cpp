/*
 * Changes the graphics state around the rest of the chain and restores it afterwards; with nothing
 * usable to apply, the chain still draws, unchanged.
 */
#include "lattice/style/LTStateStyles.h"

#include "lattice/style/LTStyleContext.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

namespace zd {

Ref<LTBlendStyle> LTBlendStyle::styleWithBlend(int blendMode, Ref<LTStyle> next) {
    auto style = make<LTBlendStyle>(std::move(next));
    style->setBlendMode(blendMode);
    return style;
}

void LTBlendStyle::draw(LTStyleContext& context) {
    CGContext* c = UIGraphicsGetCurrentContext();
    // Mode 0 is skipped, not set, so a blend mode from an earlier link stays in force.
    const bool known = blendMode_ > 0 && blendMode_ <= static_cast<int>(CGBlendMode::PlusLighter);
    if (!c || !known) {
        drawNext(context);
        return;
    }
    c->saveGState();
    c->setBlendMode(static_cast<CGBlendMode>(blendMode_));
    drawNext(context);
    c->restoreGState();
}

Ref<LTMaskStyle> LTMaskStyle::styleWithMask(Ref<UIImage> mask, Ref<LTStyle> next) {
    auto style = make<LTMaskStyle>(std::move(next));
    style->setMask(std::move(mask));
    return style;
}

void LTMaskStyle::draw(LTStyleContext& context) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c || !mask_ || !mask_->CGImage()) {
        drawNext(context);
        return;
    }
    const CGSize size = mask_->size();
    c->saveGState();
    // In the flipped space y becomes height - y. The mask keeps its own size: one 30 high in a
    // frame 40 high covers 10 to 40 from the top.
    c->translateCTM(0, context.frame().size.height);
    c->scaleCTM(1, -1);
    c->clipToMask(CGRectMake(0, 0, size.width, size.height), *mask_->CGImage());
    drawNext(context);
    c->restoreGState();
}

} // namespace zd
