/*
 * Covers its superview with a dark veil that has a hole around one rectangle, shows a text beside
 * the hole, and passes a tap in it to the launcher button beneath. The highlight rectangle drives
 * label placement, zoom, drawing and touch test alike, so it and the text should be set before
 * appear() is called. appear() brings the view in, and the end of a touch asks the launcher view
 * to end the highlight.
 */
#include "lattice/launcher/LTLauncherHighlightView.h"

#include "lattice/launcher/LTLauncherButton.h"
#include "lattice/launcher/LTLauncherView.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGradient.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITouch.h"

#include <algorithm>
#include <cmath>

namespace zd {
namespace {

constexpr CGFloat kVeilAlpha = 0.7;
// The glow starts with this alpha at the hole's rim and darkens to kVeilAlpha over kGlowWidth
// points.
constexpr CGFloat kRimAlpha = 0.43;
constexpr CGFloat kGlowWidth = 120;
constexpr CGFloat kTextMargin = 20;
constexpr CGFloat kZoom = 2.5;

} // namespace

LTLauncherHighlightView::LTLauncherHighlightView(CGRect frame) : UIView(frame) {
    // The view stays invisible until appear() raises the alpha.
    setAlpha(0);
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
    textLabel_ = make<UILabel>();
    textLabel_->setLineBreakMode(UILineBreakMode::WordWrap);
    // Zero means no limit on the number of lines, so long text wraps instead of being cut after
    // one.
    textLabel_->setNumberOfLines(0);
    textLabel_->setBackgroundColor(UIColor::clearColor());
    textLabel_->setTextAlignment(UITextAlignment::Center);
    textLabel_->setTextColor(UIColor::whiteColor());
    textLabel_->setFont(UIFont::boldSystemFontOfSize(17));
    textLabel_->setShadowColor(UIColor::blackColor());
    textLabel_->setShadowOffset(CGSizeMake(1, 1));
    addSubview(textLabel_);
}

void LTLauncherHighlightView::setHighlightRect(CGRect rect) {
    highlightRect_ = rect;
    layoutLabel();
}

std::string LTLauncherHighlightView::text() const { return textLabel_->text(); }

void LTLauncherHighlightView::setText(const std::string& text) {
    textLabel_->setText(text);
    layoutLabel();
}

// Runs after a change of either the rectangle or the text, because the position depends on both.
// In a 320 by 480 view with a hole at y 300, 80 high, the middle is 340, past 240, so a text 40
// high goes to y 300 - 40 - 20 = 240. A hole at y 100 puts it below, at 100 + 80 + 20 = 200.
void LTLauncherHighlightView::layoutLabel() {
    const CGRect b = bounds();
    const CGFloat width = b.size.width - 2 * kTextMargin;
    const CGFloat textHeight = sizeWithFontConstrainedToSizeLineBreakMode(
        textLabel_->text(), textLabel_->font(), CGSizeMake(width, b.size.height), UILineBreakMode::WordWrap).height;
    const CGFloat holeMiddle = highlightRect_.origin.y + highlightRect_.size.height * 0.5;
    // The text goes where there is more room: above a hole in the lower half.
    const CGFloat y = holeMiddle >= b.size.height * 0.5
                          ? highlightRect_.origin.y - textHeight - kTextMargin
                          : highlightRect_.origin.y + highlightRect_.size.height + kTextMargin;
    textLabel_->setFrame(CGRectMake(kTextMargin, y, width, textHeight));
}

void LTLauncherHighlightView::appear(bool animated) {
    Ref<UIView> parent = superview();
    // The final frame fills the superview; without one the view keeps to its own bounds.
    const CGRect s = parent ? parent->bounds() : bounds();
    const CGFloat mx = highlightRect_.origin.x + highlightRect_.size.width * 0.5;
    const CGFloat my = highlightRect_.origin.y + highlightRect_.size.height * 0.5;
    if (!animated) {
        setAlpha(1);
        setFrame(s);
        textLabel_->setAlpha(1);
        return;
    }
    // The start frame is enlarged about the middle of the hole. With mx 100 the frame begins at
    // -150, and the hole's middle, now 250 into the frame, still falls on 100. These start values
    // are set outside the animation block so that they apply at once and the zoom runs from them.
    setFrame(CGRectMake(-(kZoom - 1) * mx, -(kZoom - 1) * my, kZoom * s.size.width, kZoom * s.size.height));
    setAlpha(0);
    textLabel_->setAlpha(0);
    // The stop handler holds only a weak reference, so a view removed during the zoom can go away
    // and the handler then does nothing.
    Weak<LTLauncherHighlightView> weak = self<LTLauncherHighlightView>();
    UIView::beginAnimations();
    UIView::setAnimationDuration(0.3);
    UIView::setAnimationCurve(UIViewAnimationCurveEaseOut);
    // The text fades in after the zoom has stopped, whether or not it ran to its end, since the
    // finished flag is ignored.
    UIView::setAnimationDidStopSelector([weak](const std::string&, bool, void*) {
        Ref<LTLauncherHighlightView> view = weak.lock();
        if (!view) return;
        UIView::beginAnimations();
        UIView::setAnimationDuration(0.2);
        view->textLabel_->setAlpha(1);
        UIView::commitAnimations();
    });
    setAlpha(1);
    setFrame(s);
    UIView::commitAnimations();
}

bool LTLauncherHighlightView::pointInside(CGPoint point, UIEvent* event) {
    // touchesEnded hit-tests the superview with a null event. Answering false then takes this view
    // out of that search, which would otherwise find the veil and not the button under it; real
    // touches carry an event and are caught as usual.
    return event ? UIView::pointInside(point, event) : false;
}

void LTLauncherHighlightView::touchesEnded(const UITouchSet& touches, UIEvent*) {
    // The strong reference is taken first, so the launcher view stays alive through the button's
    // action, whatever that action does.
    Ref<LTLauncherView> parent = parentView_.lock();
    if (!touches.empty()) {
        const CGPoint point = touches.front()->locationInView(this);
        Ref<UIView> beneath = superview();
        // The whole rectangle counts, including the corners outside the drawn ellipse.
        if (beneath && CGRectContainsPoint(highlightRect_, point)) {
            const CGPoint inBeneath = convertPointToView(point, beneath.get());
            if (auto button = std::dynamic_pointer_cast<LTLauncherButton>(beneath->hitTest(inBeneath, nullptr)))
                button->sendActionsForControlEvents(UIControlEventTouchUpInside);
        }
    }
    // A touch ending anywhere closes the highlight, and it does so after the button's action has
    // been sent.
    if (parent) parent->endHighlightItem(nullptr);
}

void LTLauncherHighlightView::drawRect(CGRect rect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    // The veil is drawn as a group of its own, so the copy mode that cuts the
    // hole clears the veil alone and not the screen beneath it.
    context->saveGState();
    context->beginTransparencyLayer();
    context->setBlendMode(CGBlendMode::Overlay);
    context->setRGBFillColor(0, 0, 0, kVeilAlpha);
    context->fillRect(rect);

    context->setBlendMode(CGBlendMode::Copy);
    const CGPoint middle = CGPointMake(std::floor(highlightRect_.origin.x + highlightRect_.size.width * 0.5),
                                       std::floor(highlightRect_.origin.y + highlightRect_.size.height * 0.5));
    // The glow is a circle, so it starts from half the shorter side of the rectangle.
    const CGFloat radius = std::min(highlightRect_.size.width, highlightRect_.size.height) * 0.5;
    // Two black colours as red, green, blue and alpha: the rim at location 0 and the full veil at
    // location 1.
    const CGFloat components[] = {0, 0, 0, kRimAlpha, 0, 0, 0, kVeilAlpha};
    const CGFloat locations[] = {0, 1};
    Ref<CGGradient> glow =
        CGGradient::createWithColorComponents(CGColorSpace::createDeviceRGB(), components, locations, 2);
    // For a 75 by 75 hole the ring runs from radius 37.5 to 157.5. Beyond that the end colour goes
    // on, which keeps the rest at the veil's alpha; inside the inner circle nothing is drawn.
    context->drawRadialGradient(*glow, middle, radius, middle, radius + kGlowWidth, kCGGradientDrawsAfterEndLocation);

    // In copy mode a fill with alpha 0 erases what is there. It has to follow the gradient: in a
    // 100 by 60 rectangle the glow begins 30 points from the middle, but the ellipse reaches out
    // to 50, and that part would stay dark.
    context->setRGBFillColor(0, 0, 0, 0);
    context->fillEllipseInRect(highlightRect_);
    // Only here is the finished group laid over the content beneath. The layer must be closed
    // before the graphics state saved ahead of it is restored.
    context->endTransparencyLayer();
    context->restoreGState();
}

} // namespace zd
