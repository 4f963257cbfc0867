/*
 * Draws a two-state switch and flips it when a touch ends on it or close by. The constructor,
 * setFrame and sizeThatFits all pin the size to kSize, so a caller can choose the origin but not
 * the size. setOn stores the state and asks for a redraw; the end of a touch goes through it and
 * then sends ValueChanged.
 */
#include "platform/ui/UISwitch.h"

#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/detail/Drawing.h"

namespace zd {

UISwitch::UISwitch() : UISwitch(CGRectZero) {}

UISwitch::UISwitch(CGRect frame) : UIControl(CGRectMake(frame.origin.x, frame.origin.y, kSize.width, kSize.height)) {
    setOpaque(false);
}

void UISwitch::setFrame(CGRect frame) {
    UIControl::setFrame(CGRectMake(frame.origin.x, frame.origin.y, kSize.width, kSize.height));
}

CGSize UISwitch::sizeThatFits(CGSize) const { return kSize; }

void UISwitch::setOn(bool on, bool) {
    if (on == on_) return;
    on_ = on;
    setNeedsDisplay();
}

void UISwitch::endTrackingWithTouch(UITouch& touch, UIEvent*) {
    // A finger may lift up to 20 points outside and still flip the switch: for 94 by 27 bounds at
    // the origin, x from -20 to 114 and y from -20 to 47. Further out the touch changes nothing
    // and sends nothing.
    if (!CGRectContainsPoint(CGRectInset(bounds(), -20, -20), touch.locationInView(this))) return;
    // An action may drop the last other reference to the switch, so this one holds it until the
    // sending is done.
    Ref<UISwitch> keep = self<UISwitch>();
    setOn(!on_, true);
    sendActionsForControlEvents(UIControlEventValueChanged);
}

void UISwitch::drawRect(CGRect) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGRect b = CGRectInset(bounds(), 0.5, 0.5);
    CGFloat radius = 5;
    CGColor track = on_ ? CGColor::rgb(0.0, 0.5, 0.93) : CGColor::gray(0.93);
    detail::fillRoundedRect(*c, b, radius, isEnabled() ? track : detail::shade(track, 0.4));
    detail::strokeRoundedRect(*c, b, radius, CGColor::gray(0.6), 1);
    CGFloat knobWidth = 40;
    // The inset rectangle is 93 wide. When on, the knob covers x 53.5 to 93.5; when off, 0.5 to
    // 40.5. The word is centred in the 53 points left over.
    CGRect knob = CGRectMake(on_ ? CGRectGetMaxX(b) - knobWidth : b.origin.x, b.origin.y, knobWidth, b.size.height);
    detail::fillVerticalGradient(*c, CGRectInset(knob, 1, 1), CGColor::gray(isHighlighted() ? 0.8 : 0.98), CGColor::gray(0.82));
    detail::strokeRoundedRect(*c, knob, radius, CGColor::gray(0.55), 1);
    Ref<UIFont> font = UIFont::boldSystemFontOfSize(16);
    CGRect label = on_ ? CGRectMake(b.origin.x, 0, b.size.width - knobWidth, b.size.height)
                       : CGRectMake(b.origin.x + knobWidth, 0, b.size.width - knobWidth, b.size.height);
    c->setFillColorWithColor(on_ ? CGColor::gray(1) : CGColor::gray(0.45));
    drawInRect(on_ ? "ON" : "OFF", CGRectMake(label.origin.x, (b.size.height - font->lineHeight()) / 2, label.size.width,
                                           font->lineHeight()),
               font, UILineBreakMode::Clip, UITextAlignment::Center);
}

} // namespace zd
