/*
 * Maps the horizontal position of a touch to a value between the minimum and maximum, and the
 * value back to a thumb rectangle for drawing. The three tracking callbacks go through track,
 * which stores the new value with setValue and reports it at once if the slider is continuous. If
 * it isn't, the end of the touch compares the value with the one saved at its start and reports
 * once. The limit setters also pass through setValue, which keeps the value in range and asks for
 * the redraw.
 */
#include "platform/ui/UISlider.h"

#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/detail/Drawing.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {

constexpr CGFloat kThumb = 23;

} // namespace

UISlider::UISlider() : UISlider(CGRectZero) {}

UISlider::UISlider(CGRect frame) : UIControl(frame) { setOpaque(false); }

void UISlider::setValue(float value, bool) {
    // A NaN would pass through the clamp and never compare equal to itself, so it would stay as
    // the value and every later NaN would ask for a redraw.
    if (std::isnan(value)) return;
    value = std::clamp(value, minimum_, std::max(minimum_, maximum_));
    if (value == value_) return;
    value_ = value;
    setNeedsDisplay();
}

void UISlider::setMinimumValue(float value) {
    minimum_ = value;
    // The limit set last wins and drags the other along: with a range of 0 to 1, a minimum of 5
    // gives 5 to 5 and a value of 5.
    if (maximum_ < minimum_) maximum_ = minimum_;
    setValue(value_);
}

void UISlider::setMaximumValue(float value) {
    maximum_ = value;
    if (minimum_ > maximum_) minimum_ = maximum_;
    setValue(value_);
}

CGSize UISlider::sizeThatFits(CGSize size) const { return CGSizeMake(size.width, kThumb); }

CGRect UISlider::thumbRectForValue(float value) const {
    CGRect b = bounds();
    float span = maximum_ - minimum_;
    // An empty range puts the thumb at the left end instead of dividing by zero.
    CGFloat t = span > 0 ? (std::clamp(value, minimum_, maximum_) - minimum_) / span : 0;
    CGFloat x = b.origin.x + t * std::max<CGFloat>(0, b.size.width - kThumb);
    return CGRectMake(x, CGRectGetMidY(b) - kThumb / 2, kThumb, kThumb);
}

void UISlider::track(UITouch& touch) {
    CGRect b = bounds();
    // Taking off half a thumb puts the thumb's centre under the finger: at a width of 123 the
    // usable length is 100, and a touch at 61.5 gives 0.5. The floor of 1 keeps the division
    // defined when the slider is no wider than its thumb.
    CGFloat usable = std::max<CGFloat>(1, b.size.width - kThumb);
    CGFloat t = std::clamp<CGFloat>((touch.locationInView(this).x - b.origin.x - kThumb / 2) / usable, 0, 1);
    float before = value_;
    setValue(minimum_ + float(t) * (maximum_ - minimum_));
    if (continuous_ && value_ != before) sendActionsForControlEvents(UIControlEventValueChanged);
}

bool UISlider::beginTrackingWithTouch(UITouch& touch, UIEvent*) {
    valueAtStart_ = value_;
    track(touch);
    return true;
}

bool UISlider::continueTrackingWithTouch(UITouch& touch, UIEvent*) {
    track(touch);
    return true;
}

void UISlider::endTrackingWithTouch(UITouch& touch, UIEvent*) {
    track(touch);
    if (!continuous_ && value_ != valueAtStart_) sendActionsForControlEvents(UIControlEventValueChanged);
}

void UISlider::drawRect(CGRect) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGRect b = bounds();
    CGRect thumb = thumbRectForValue(value_);
    CGRect trackRect = CGRectMake(b.origin.x + 2, CGRectGetMidY(b) - 4.5, b.size.width - 4, 9);
    detail::fillRoundedRect(*c, trackRect, 4.5, CGColor::gray(0.9));
    CGRect filled = trackRect;
    filled.size.width = std::max<CGFloat>(0, CGRectGetMidX(thumb) - trackRect.origin.x);
    detail::fillRoundedRect(*c, filled, 4.5, CGColor::rgb(0.2, 0.45, 0.9, isEnabled() ? 1 : 0.5));
    detail::strokeRoundedRect(*c, trackRect, 4.5, CGColor::gray(0.55), 1);
    c->setFillColorWithColor(CGColor::gray(isHighlighted() ? 0.85 : 0.98));
    c->fillEllipseInRect(CGRectInset(thumb, 0.5, 0.5));
    c->setStrokeColorWithColor(CGColor::gray(0.5));
    c->strokeEllipseInRect(CGRectInset(thumb, 0.5, 0.5));
}

} // namespace zd
