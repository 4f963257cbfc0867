/*
 * Draws a wheel of fading spokes whose position is worked out from the shared animator's clock at
 * each draw, so no angle is stored. The repeating timer only asks for redraws. Starting, stopping
 * and moving between windows all go through updateTimer, which makes or drops the timer to match
 * the current state.
 */
#include "platform/ui/UIActivityIndicatorView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/detail/Animator.h"

#include <cmath>
#include <numbers>

namespace zd {

namespace {
constexpr int kSpokes = 12;
constexpr double kTurnsPerSecond = 1;
} // namespace

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style) : style_(style) {
    setOpaque(false);
    setUserInteractionEnabled(false);
    CGSize size = sizeThatFits(CGSizeZero);
    setFrame(CGRectMake(0, 0, size.width, size.height));
    setHidden(true);
}

UIActivityIndicatorView::~UIActivityIndicatorView() {
    // The run loop was handed this repeating timer too, so it is invalidated, not just released.
    if (timer_) timer_->invalidate();
}

void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style) {
    // The frame keeps its size here; drawRect fits the wheel to whatever bounds it has.
    style_ = style;
    setNeedsDisplay();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    if (!animating_) setHidden(hides);
}

CGSize UIActivityIndicatorView::sizeThatFits(CGSize) const {
    return style_ == UIActivityIndicatorViewStyleWhiteLarge ? CGSizeMake(37, 37) : CGSizeMake(20, 20);
}

void UIActivityIndicatorView::startAnimating() {
    if (animating_) return;
    animating_ = true;
    setHidden(false);
    updateTimer();
    setNeedsDisplay();
}

void UIActivityIndicatorView::stopAnimating() {
    if (!animating_) return;
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
    // Must follow the change to animating_, which updateTimer reads.
    updateTimer();
    setNeedsDisplay();
}

void UIActivityIndicatorView::didMoveToWindow() { updateTimer(); }

void UIActivityIndicatorView::updateTimer() {
    // Only a window that is watched needs the wheel to turn; headless and
    // test clocks show it still.
    bool wanted = animating_ && windowPointer() && detail::Animator::shared().clock() == detail::AnimationClock::Real;
    if (wanted && !timer_) {
        // A weak reference, so the timer's callback does not keep the view alive.
        Weak<UIActivityIndicatorView> weak = self<UIActivityIndicatorView>();
        // One tick per spoke step: at one turn per second the lead moves on every 1/12 s.
        timer_ = make<Timer>(1.0 / kSpokes, true, [weak](Timer&) {
            if (auto view = weak.lock()) view->setNeedsDisplay();
        });
        RunLoop::main().addTimer(timer_, CommonModes);
    } else if (!wanted && timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

void UIActivityIndicatorView::drawRect(CGRect) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGRect b = bounds();
    CGFloat radius = std::min(b.size.width, b.size.height) / 2;
    CGPoint center{CGRectGetMidX(b), CGRectGetMidY(b)};
    CGColor ink = style_ == UIActivityIndicatorViewStyleGray ? CGColor::gray(0.45) : CGColor::gray(1);
    // At 2.3 s this is floor(27.6) = 27, and 27 % 12 makes spoke 3 the lead.
    int lead = int(std::floor(detail::Animator::shared().now() * kTurnsPerSecond * kSpokes)) % kSpokes;
    c->saveGState();
    c->setLineCap(CGLineCap::Round);
    c->setLineWidth(radius * 0.22);
    for (int i = 0; i < kSpokes; ++i) {
        double angle = 2 * std::numbers::pi * i / kSpokes - std::numbers::pi / 2;
        // Adding kSpokes keeps the remainder from going negative: lead 3 and spoke 5 give age 10,
        // hence alpha 1 - 0.75 * 10 / 12 = 0.375. A stopped wheel draws its spokes evenly at 0.5.
        int age = (lead - i + kSpokes) % kSpokes;
        c->setStrokeColorWithColor(ink.copyWithAlpha(animating_ ? 1.0 - 0.75 * age / kSpokes : 0.5));
        c->beginPath();
        c->moveToPoint(center.x + std::cos(angle) * radius * 0.5, center.y + std::sin(angle) * radius * 0.5);
        c->addLineToPoint(center.x + std::cos(angle) * radius * 0.9, center.y + std::sin(angle) * radius * 0.9);
        c->strokePath();
    }
    c->restoreGState();
}

} // namespace zd
