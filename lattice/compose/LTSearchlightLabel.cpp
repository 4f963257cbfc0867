/*
 * Draws one line of text and, while a repeating timer runs, draws it again in the spotlight colour
 * through a soft round mask that moves along the text. Starting makes the timer and a reusable
 * mask bitmap; each tick moves the spotlight's fraction and asks for a redraw, and drawing turns
 * that fraction into a point, renders the mask around it and clips the second drawing to it. The
 * timer doubles as the animating flag, so without one drawing ends after the plain text.
 */
#include "lattice/compose/LTSearchlightLabel.h"

#include "lattice/views/LTSheetValues.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGradient.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"

#include <array>
#include <cmath>

namespace zd {

LTSearchlightLabel::LTSearchlightLabel(CGRect frame)
    : UIView(frame), font_(LTSheet().font()), textColor_(UIColor::colorWithWhite(0.25, 1)),
      spotlightColor_(UIColor::whiteColor()) {
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    setContentMode(UIViewContentModeCenter);
}

LTSearchlightLabel::~LTSearchlightLabel() {
    if (timer_) timer_->invalidate();
}

void LTSearchlightLabel::setText(const std::string& text) {
    text_ = text;
    setNeedsDisplay();
}

void LTSearchlightLabel::setFont(const Ref<UIFont>& font) {
    // Null falls back to the sheet's font, because drawRect uses font_ without a check.
    font_ = font ? font : LTSheet().font();
    setNeedsDisplay();
}

void LTSearchlightLabel::setTextColor(const Ref<UIColor>& color) {
    textColor_ = color;
    setNeedsDisplay();
}

void LTSearchlightLabel::setSpotlightColor(const Ref<UIColor>& color) {
    spotlightColor_ = color;
    setNeedsDisplay();
}

void LTSearchlightLabel::setTextAlignment(UITextAlignment alignment) {
    textAlignment_ = alignment;
    setNeedsDisplay();
}

UIAccessibilityTraits LTSearchlightLabel::accessibilityTraits() const {
    return UIView::accessibilityTraits() | UIAccessibilityTraitStaticText;
}

void LTSearchlightLabel::startAnimating() {
    // A second start leaves the running sweep where it is. The callback below holds the label
    // weakly, so the timer doesn't keep it alive.
    if (timer_) return;
    Weak<LTSearchlightLabel> weak = self<LTSearchlightLabel>();
    timer_ = Timer::scheduled(TickSeconds, true, [weak](Timer&) {
        if (auto label = weak.lock()) label->updateSpotlight();
    });
    spotlightPoint_ = -0.5;
    newMask();
}

void LTSearchlightLabel::stopAnimating() {
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
        releaseMask();
    }
    setNeedsDisplay();
}

void LTSearchlightLabel::updateSpotlight() {
    spotlightPoint_ += Step;
    // From -0.5, the 62nd step of 0.040625 gives 2.01875 and wraps, so a cycle lasts 62/32, about
    // 1.9 seconds.
    if (spotlightPoint_ > 2.0) spotlightPoint_ = -0.5;
    // Past 1.5 the text rests until the next sweep.
    if (spotlightPoint_ <= 1.5) setNeedsDisplay();
}

void LTSearchlightLabel::newMask() {
    CGSize size = frame().size;
    // A label without a size still gets a bitmap of at least one pixel each way.
    maskContext_ = CGContext::createBitmap(size_t(std::max<CGFloat>(1, size.width)),
                                           size_t(std::max<CGFloat>(1, size.height)));
}

void LTSearchlightLabel::releaseMask() { maskContext_.reset(); }

Ref<CGImage> LTSearchlightLabel::newSpotlightMask(CGRect rect, CGPoint origin, CGFloat radius) {
    if (!maskContext_) return nullptr;
    // The bitmap is reused for each frame, so the last spotlight must go first.
    maskContext_->clearRect(rect);
    const std::array<CGFloat, 8> components{1, 1, 1, 1, 0, 0, 0, 0};
    const std::array<CGFloat, 2> locations{0, 1};
    Ref<CGGradient> gradient =
        CGGradient::createWithColorComponents(CGColorSpace::createDeviceRGB(), components, locations, 2);
    // The bitmap runs y upwards; the label's rect y downwards.
    CGPoint center = CGPointMake(origin.x, rect.size.height - origin.y);
    // Opaque at the centre, clear at the radius; without extending options nothing is painted
    // beyond it.
    maskContext_->drawRadialGradient(*gradient, center, 0, center, radius, CGGradientDrawingOptions(0));
    return maskContext_->makeImage();
}

CGSize LTSearchlightLabel::sizeThatFits(CGSize) const {
    if (text_.empty()) return CGSizeZero;
    return sizeWithFont(text_, font_);
}

void LTSearchlightLabel::drawRect(CGRect rect) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c || text_.empty()) return;
    const CGSize textSize = sizeThatFits(CGSizeZero);
    const CGFloat width = frame().size.width;
    CGFloat x = 0;
    // In a width of 100, text 40 wide starts at ceil(50 - 20) = 30.
    if (textAlignment_ == UITextAlignment::Center) x = std::ceil(width / 2 - textSize.width / 2);
    else if (textAlignment_ == UITextAlignment::Right) x = width - textSize.width;
    const CGFloat cap = font_->capHeight();
    // Centres the capitals, not the line box: height 20 and cap height 9 put the baseline at
    // ceil(10 + 4.5) = 15.
    CGFloat baseline = contentMode() == UIViewContentModeCenter ? std::ceil(rect.size.height / 2 + cap / 2)
                       : contentMode() == UIViewContentModeBottom ? rect.size.height + font_->descender()
                                                                  : cap;
    // The platform draws a line from the top of its box.
    const CGPoint top = CGPointMake(x, baseline - font_->ascender());
    c->setFillColorWithColor(textColor_->CGColor());
    drawAtPoint(text_, top, font_);
    if (!timer_) return;
    // With x 30 and text 40 wide, a fraction of 0.5 lights x = 50, halfway up the capitals.
    CGPoint origin = CGPointMake(x + textSize.width * CGFloat(spotlightPoint_), baseline - std::ceil(cap / 2));
    Ref<CGImage> mask = newSpotlightMask(rect, origin, 2 * cap);
    if (!mask) return;
    c->saveGState();
    c->clipToMask(rect, *mask);
    c->setFillColorWithColor(spotlightColor_->CGColor());
    drawAtPoint(text_, top, font_);
    c->restoreGState();
}

} // namespace zd
