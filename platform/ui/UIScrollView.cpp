/*
 * Turns drags, wheel steps, zooms and programmatic scrolls into changes of the bounds' origin and
 * tells the delegate about them. A drag runs through panBegan, panMoved and panEnded; the release
 * measures the speed, asks settleTarget for a resting place and lets animateOffset go there tick
 * by tick. One motion counts as current, identified by motion_ and motionGeneration_, and
 * stopMotion ends it before something else takes over the offset. The tracking, dragging,
 * decelerating, releasing and zooming flags keep settleWithinContent from pulling at content that
 * is still held or moving.
 */
#include "platform/ui/UIScrollView.h"

#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/detail/Animator.h"
#include "platform/ui/detail/Drawing.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {

constexpr double kScrollAnimationDuration = 0.3;
constexpr double kIndicatorFlashSeconds = 0.5;
constexpr double kBounceDuration = 0.4;
constexpr double kPageDuration = 0.3;
constexpr double kMaxDecelerationDuration = 2.0;
// Below this speed (points per second) a release does not decelerate or
// turn a page.
constexpr CGFloat kMinimumVelocity = 100;
// How far back in time the release velocity is measured.
constexpr double kVelocityWindow = 0.1;
// The thickness includes a 2-point gap to the edge, so the drawn bar is 5 points wide.
constexpr CGFloat kIndicatorThickness = 7;
constexpr CGFloat kIndicatorMinLength = 14;

// Scroll views dragging or decelerating now (main thread only).
int scrollingViews = 0;

// The curve starts with slope 3, and settleTarget relies on that to make the glide begin at the
// finger's speed. At t = 0.5 it has covered 0.875 of the way, where easeInOut has covered half.
double easeOut(double t) { return 1 - (1 - t) * (1 - t) * (1 - t); }
double easeInOut(double t) { return t * t * (3 - 2 * t); }

} // namespace

UIScrollView::UIScrollView() : UIScrollView(CGRectZero) {}

UIScrollView::UIScrollView(CGRect frame) : UIView(frame) {
    setClipsToBounds(true);
    setMultipleTouchEnabled(true);
}

// A view destroyed in mid-scroll must give back its place in the count, or isAnyScrolling would
// stay true from then on.
UIScrollView::~UIScrollView() {
    if (motion_) detail::Animator::shared().removeTicker(motion_);
    if (counted_) --scrollingViews;
}

// --- Offsets and edges ------------------------------------------------------------

void UIScrollView::setContentSize(CGSize size) {
    if (size == contentSize_) return;
    contentSize_ = size;
    setNeedsLayout();
}

void UIScrollView::setContentInset(UIEdgeInsets insets) {
    CGPoint offset = contentOffset();
    CGFloat topChange = insets.top - contentInset_.top, leftChange = insets.left - contentInset_.left;
    contentInset_ = insets;
    // Content resting at its top-left edge stays there. Content just let go
    // is left where it is: it settles against the new edges as it comes to rest.
    if (!dragging_ && !decelerating_ && !releasing_) {
        // contentInset_ already holds the new value, so insets.top - topChange recovers the old
        // top inset. Going from 0 to 64 with the offset at 0, the test sees 0 + 0 and the offset
        // becomes -64.
        if (std::fabs(offset.y + (insets.top - topChange)) < 0.5) offset.y = -insets.top;
        if (std::fabs(offset.x + (insets.left - leftChange)) < 0.5) offset.x = -insets.left;
        setContentOffset(clampOffset(offset));
    }
}

CGPoint UIScrollView::minimumContentOffset() const { return CGPointMake(-contentInset_.left, -contentInset_.top); }

CGPoint UIScrollView::maximumContentOffset() const {
    CGPoint min = minimumContentOffset();
    // Content smaller than the view would give a maximum below the minimum, which std::clamp does
    // not allow, so the minimum wins. Without insets, content 300 high in a 480-high view gives 0,
    // and content 1000 high gives 520.
    return CGPointMake(std::max(min.x, contentSize_.width + contentInset_.right - bounds().size.width),
                       std::max(min.y, contentSize_.height + contentInset_.bottom - bounds().size.height));
}

CGPoint UIScrollView::clampOffset(CGPoint offset) const {
    CGPoint min = minimumContentOffset(), max = maximumContentOffset();
    return CGPointMake(std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y));
}

void UIScrollView::settleWithinContent() {
    if (tracking_ || dragging_ || decelerating_ || releasing_ || zooming_ || motion_) return;
    const CGPoint offset = contentOffset(), max = maximumContentOffset();
    // Only the far end is enforced; an offset before the minimum is left as it is.
    const CGPoint settled = CGPointMake(std::min(offset.x, max.x), std::min(offset.y, max.y));
    if (settled != offset) setContentOffset(settled);
}

bool UIScrollView::scrollsHorizontally() const {
    return alwaysBounceHorizontal_ || maximumContentOffset().x > minimumContentOffset().x;
}

bool UIScrollView::scrollsVertically() const {
    return alwaysBounceVertical_ || maximumContentOffset().y > minimumContentOffset().y;
}

void UIScrollView::setContentOffset(CGPoint offset) {
    CGRect b = bounds();
    // Returning on an equal offset spares the delegate a did-scroll message for no movement, and
    // makes it cheap to pass a clamped offset here without checking first.
    if (b.origin == offset) return;
    b.origin = offset;
    setBounds(b);
    if (auto d = delegateRef()) d->scrollViewDidScroll(*this);
}

void UIScrollView::setContentOffset(CGPoint offset, bool animated) {
    // Motion stops for an unanimated change too; otherwise the running ticker would overwrite the
    // new offset on its next tick.
    stopMotion();
    if (!animated) {
        setContentOffset(offset);
        return;
    }
    // The ticker may outlive the view, so the callback holds it weakly.
    Weak<UIScrollView> weak = self<UIScrollView>();
    animateOffset(offset, kScrollAnimationDuration, false, [weak] {
        if (auto view = weak.lock())
            if (auto d = view->delegateRef()) d->scrollViewDidEndScrollingAnimation(*view);
    });
}

void UIScrollView::scrollRectToVisible(CGRect rect, bool animated) {
    CGPoint offset = contentOffset();
    CGSize size = bounds().size;
    // The far edge is tested first and the near edge second, so a rect larger than the view ends
    // up showing its start. With a 320-wide view at 0 and a rect from 100 to 500, the offset goes
    // to 180 and then back to 100.
    if (CGRectGetMaxX(rect) > offset.x + size.width) offset.x = CGRectGetMaxX(rect) - size.width;
    if (rect.origin.x < offset.x) offset.x = rect.origin.x;
    if (CGRectGetMaxY(rect) > offset.y + size.height) offset.y = CGRectGetMaxY(rect) - size.height;
    if (rect.origin.y < offset.y) offset.y = rect.origin.y;
    offset = clampOffset(offset);
    if (offset != contentOffset()) setContentOffset(offset, animated);
}

void UIScrollView::scrollToTopFromStatusBar() {
    if (!scrollsToTop_) return;
    auto d = delegateRef();
    if (d && !d->scrollViewShouldScrollToTop(*this)) return;
    stopMotion();
    Weak<UIScrollView> weak = self<UIScrollView>();
    animateOffset(CGPointMake(contentOffset().x, -contentInset_.top), kScrollAnimationDuration, false, [weak] {
        if (auto view = weak.lock())
            if (auto d = view->delegateRef()) d->scrollViewDidScrollToTop(*view);
    });
}

// --- Motion -------------------------------------------------------------------------

void UIScrollView::stopMotion() {
    // A ticker carries the generation it was started with and gives up when the number has moved
    // on, so the old motion ends even if it is called once more.
    ++motionGeneration_;
    if (motion_) {
        detail::Animator::shared().removeTicker(motion_);
        motion_ = 0;
    }
    // A motion cut off between ticks does not run its done step, where a deceleration would
    // normally clear this flag, so it is cleared here and the count brought up to date.
    decelerating_ = false;
    updateScrolling();
}

bool UIScrollView::isAnyScrolling() { return scrollingViews > 0; }

void UIScrollView::updateScrolling() {
    bool scrolling = dragging_ || decelerating_;
    // counted_ remembers whether this view is in the total, so repeated calls add or remove it
    // once. Any code that changes dragging_ or decelerating_ has to call this afterwards.
    if (scrolling == counted_) return;
    counted_ = scrolling;
    scrollingViews += scrolling ? 1 : -1;
}

void UIScrollView::animateOffset(CGPoint target, double seconds, bool decelerate, std::function<void()> done) {
    CGPoint from = contentOffset();
    Weak<UIScrollView> weak = self<UIScrollView>();
    // Taking a new generation retires an earlier motion, whose ticker returns false at its next
    // call.
    std::uint64_t generation = ++motionGeneration_;
    indicatorsVisible_ = true;
    motion_ = detail::Animator::shared().addTicker([weak, from, target, seconds, decelerate, generation,
                                                    done = std::move(done)](double elapsed) {
        Ref<UIScrollView> view = weak.lock();
        if (!view || view->motionGeneration_ != generation) return false;
        // A duration of zero or less finishes on the first tick instead of dividing by zero.
        double t = seconds > 0 ? std::min(1.0, elapsed / seconds) : 1.0;
        double k = decelerate ? easeOut(t) : easeInOut(t);
        // The last tick uses the target itself, so rounding cannot leave the content a fraction
        // away from a page or an edge.
        view->setContentOffset(t >= 1 ? target
                                      : CGPointMake(from.x + (target.x - from.x) * k, from.y + (target.y - from.y) * k));
        if (t < 1) return true;
        // motion_ is cleared before done runs, because done may start another motion and its
        // ticker id must not be wiped out.
        view->motion_ = 0;
        // During a deceleration the flag is still set at this point, so this call does nothing;
        // the done step clears the flag and asks again.
        view->hideIndicatorsSoon();
        if (done) done();
        return false;
    }, seconds);
}

void UIScrollView::hideIndicatorsSoon() {
    // The indicators go at once, without a delay. The guard keeps a flash that runs out during a
    // drag from hiding them under the finger.
    if (dragging_ || decelerating_) return;
    indicatorsVisible_ = false;
    setNeedsDisplay();
}

void UIScrollView::flashScrollIndicators() {
    indicatorsVisible_ = true;
    setNeedsDisplay();
    Weak<UIScrollView> weak = self<UIScrollView>();
    // This ticker is not recorded in motion_, so stopMotion does not end it and a flash can run
    // beside a scroll.
    detail::Animator::shared().addTicker([weak](double elapsed) {
        if (elapsed < kIndicatorFlashSeconds) return true;
        if (auto view = weak.lock()) view->hideIndicatorsSoon();
        return false;
    }, kIndicatorFlashSeconds);
}

// --- Dragging -----------------------------------------------------------------------

bool UIScrollView::touchesShouldBegin(const UITouchSet&, UIEvent*, const Ref<UIView>&) { return true; }

bool UIScrollView::touchesShouldCancelInContentView(const Ref<UIView>& view) {
    // A finger holding a control (a button in a row) keeps it: dragging from
    // there does not scroll away from it.
    return canCancelContentTouches_ && !dynamic_cast<const UIControl*>(view.get());
}

CGPoint UIScrollView::localDelta(CGPoint windowDelta) const {
    CGAffineTransform toWindow = transformToWindow();
    // A delta is a direction and a length, so the view's position must not enter into it; only
    // scale and rotation are undone. In a view scaled by 2, a finger travel of 10 window points
    // becomes 5 here.
    toWindow.tx = toWindow.ty = 0;
    return CGPointApplyAffineTransform(windowDelta, CGAffineTransformInvert(toWindow));
}

bool UIScrollView::canBeginPan(CGPoint windowTranslation) const {
    if (!scrollEnabled_ || isHidden()) return false;
    CGPoint d = localDelta(windowTranslation);
    // The larger part of the movement picks the axis, and a tie counts as vertical. A travel of
    // (12, 5) therefore needs a view that scrolls horizontally, even if this one could scroll
    // vertically.
    bool horizontal = std::fabs(d.x) > std::fabs(d.y);
    return horizontal ? scrollsHorizontally() : scrollsVertically();
}

void UIScrollView::panBegan(UITouch& touch) {
    // A finger put down on gliding content catches it where it is. This has to come before the
    // start offset is recorded, or the old ticker would keep moving the content away from it.
    stopMotion();
    tracking_ = dragging_ = true;
    updateScrolling();
    indicatorsVisible_ = true;
    // panMoved works from this starting point each time and does not add up steps, so the halving
    // past an edge is applied once to the total travel and does not compound.
    panStartOffset_ = contentOffset();
    panStartLocation_ = touch.windowLocation();
    samples_.clear();
    samples_.push_back({touch.timestamp(), contentOffset()});
    if (auto d = delegateRef()) d->scrollViewWillBeginDragging(*this);
}

void UIScrollView::panMoved(UITouch& touch) {
    if (!dragging_) return;
    CGPoint windowDelta{touch.windowLocation().x - panStartLocation_.x, touch.windowLocation().y - panStartLocation_.y};
    CGPoint d = localDelta(windowDelta);
    // The content follows the finger, so the offset moves the opposite way: dragging down by 30
    // lowers offset.y by 30.
    CGPoint offset{panStartOffset_.x - d.x, panStartOffset_.y - d.y};
    if (!scrollsHorizontally()) offset.x = panStartOffset_.x;
    if (!scrollsVertically()) offset.y = panStartOffset_.y;
    // The lock is decided again on each move from the total travel, so the free axis can switch
    // during a drag; equal travel leaves the vertical one free.
    if (directionalLock_) {
        if (std::fabs(d.x) > std::fabs(d.y)) offset.y = panStartOffset_.y;
        else offset.x = panStartOffset_.x;
    }
    // Inside the edges the clamped offset equals the wanted one and the halving below changes
    // nothing. With a maximum of 500, a finger asking for 540 gets 520.
    CGPoint clamped = clampOffset(offset);
    if (bounces_) {
        // Past an edge the content follows the finger at half speed.
        offset.x = clamped.x + (offset.x - clamped.x) / 2;
        offset.y = clamped.y + (offset.y - clamped.y) / 2;
    } else {
        offset = clamped;
    }
    setContentOffset(offset);
    samples_.push_back({touch.timestamp(), contentOffset()});
    // Dropping from the front keeps the samples oldest first, the order in which panEnded searches
    // them.
    if (samples_.size() > 16) samples_.erase(samples_.begin());
}

CGPoint UIScrollView::pageTarget(CGPoint velocity) const {
    CGSize page = bounds().size;
    CGPoint offset = contentOffset();
    auto axis = [](CGFloat offset, CGFloat start, CGFloat size, CGFloat v) {
        // A view without size on this axis has no pages, and dividing by it must be avoided.
        if (size <= 0) return offset;
        // The page the drag began on, to the nearest whole page. With 320-point pages, a drag from
        // 320 to 400 is at position 1.25: a fast forward flick goes to page 2 (640), while a slow
        // release or a fast backward flick returns to page 1 (320).
        CGFloat current = std::round((start - 0) / size);
        CGFloat position = offset / size;
        CGFloat target = v > kMinimumVelocity ? std::floor(position) + 1
                         : v < -kMinimumVelocity ? std::ceil(position) - 1
                                                 : std::round(position);
        // A flick turns at most one page from where the drag began.
        target = std::clamp(target, current - 1, current + 1);
        return target * size;
    };
    // The clamp lets a last page that is only partly filled rest at the content's end instead of
    // at a full multiple of the page size.
    return clampOffset(CGPointMake(axis(offset.x, panStartOffset_.x, page.width, velocity.x),
                                   axis(offset.y, panStartOffset_.y, page.height, velocity.y)));
}

void UIScrollView::panEnded(UITouch& touch) {
    if (!dragging_) return;
    // The delegate may drop the last outside reference to this view in a callback below; this one
    // keeps it alive until the method returns.
    Ref<UIScrollView> keep = self<UIScrollView>();
    // The release itself is a sample, so a finger that rested before lifting yields a low speed.
    samples_.push_back({touch.timestamp(), contentOffset()});
    CGPoint velocity{0, 0};
    const Sample& last = samples_.back();
    // The first match is the oldest sample inside the window, which averages over the longest
    // allowed stretch. From 100 at 1.00 s to 150 at 1.10 s gives 500 points per second; the small
    // tolerance keeps a sample exactly 0.1 s old. Requiring dt > 0 skips the last sample itself
    // and any with the same time.
    for (const Sample& s : samples_) {
        double dt = last.time - s.time;
        if (dt > 0 && dt <= kVelocityWindow + 1e-9) {
            velocity = {CGFloat((last.offset.x - s.offset.x) / dt), CGFloat((last.offset.y - s.offset.y) / dt)};
            break;
        }
    }
    tracking_ = dragging_ = false;
    updateScrolling();

    double duration;
    CGPoint target = settleTarget(velocity, duration);
    // A slow release past an edge also counts, since springing back changes the offset.
    bool willDecelerate = target != contentOffset();
    if (auto d = delegateRef()) {
        // While set, setContentInset and settleWithinContent leave the offset alone, so the
        // callback can change the inset without a jump. The destructor clears the flag at the end
        // of this block, also when the callback throws.
        releasing_ = true;
        struct Released {
            bool& flag;
            ~Released() { flag = false; }
        } released{releasing_};
        d->scrollViewDidEndDragging(*this, willDecelerate);
    }
    // The delegate may have changed the inset (a refresh header holding the
    // content down): the content settles against the edges as they stand now.
    target = settleTarget(velocity, duration);
    // The delegate has been told that nothing will decelerate, so a move made necessary by its own
    // inset change runs with the same curve but without the deceleration messages.
    if (!willDecelerate) {
        if (target != contentOffset()) animateOffset(target, duration, true, nullptr);
        else hideIndicatorsSoon();
        return;
    }
    if (auto d = delegateRef()) d->scrollViewWillBeginDecelerating(*this);
    decelerating_ = true;
    updateScrolling();
    Weak<UIScrollView> weak = keep;
    // This runs even if the new target is the current offset, so that a deceleration left to
    // finish still reports its end after will-begin.
    animateOffset(target, duration, true, [weak] {
        Ref<UIScrollView> view = weak.lock();
        if (!view) return;
        view->decelerating_ = false;
        view->updateScrolling();
        view->hideIndicatorsSoon();
        if (auto d = view->delegateRef()) d->scrollViewDidEndDecelerating(*view);
    });
}

CGPoint UIScrollView::settleTarget(CGPoint velocity, double& duration) const {
    CGPoint offset = contentOffset();
    if (pagingEnabled_) {
        duration = kPageDuration;
        return pageTarget(velocity);
    }
    // The distance a release at this speed glides with the rate's
    // per-millisecond decay.
    CGFloat rate = std::clamp<CGFloat>(decelerationRate_, 0.5, 0.9999);
    // Speed shrinks by the rate each millisecond, and the sum of those steps is rate / (1 - rate)
    // milliseconds of travel at the starting speed. A rate of 0.998 gives 0.499 s, so 1000 points
    // per second glides 499 points; 0.99 gives 99 points. The clamp above keeps the divisor from
    // reaching zero.
    CGFloat glide = rate / (1 - rate) / 1000;
    CGPoint v = velocity;
    // A slow release does not glide, so the target is the current offset or, past an edge, that
    // edge.
    if (std::hypot(v.x, v.y) < kMinimumVelocity) v = {0, 0};
    CGPoint target = clampOffset(CGPointMake(offset.x + v.x * glide, offset.y + v.y * glide));
    CGFloat speed = std::hypot(v.x, v.y);
    CGFloat distance = std::hypot(target.x - offset.x, target.y - offset.y);
    // easeOut starts at 3 * distance / duration, so this duration makes the glide start at the
    // release speed: 499 points at 1000 per second take about 1.5 s. A glide cut short by an edge
    // takes less time in proportion.
    duration = speed > 0 ? std::min(kMaxDecelerationDuration, 3.0 * distance / speed) : kBounceDuration;
    if (clampOffset(offset) != offset) duration = std::max(duration, kBounceDuration);
    return target;
}

void UIScrollView::panCancelled() {
    if (!dragging_) return;
    auto touch = make<UITouch>();
    // One second after the last sample puts the earlier ones outside the velocity window, so the
    // speed is zero and the content settles without a glide, with the usual end-of-drag messages.
    touch->setTimestamp(samples_.empty() ? 0 : samples_.back().time + 1);
    panEnded(*touch);
}

bool UIScrollView::scrollByWheel(CGPoint delta) {
    if (!scrollEnabled_) return false;
    const CGPoint offset = contentOffset();
    const CGPoint target = clampOffset(CGPointMake(offset.x + delta.x, offset.y + delta.y));
    if (target == offset) return false;
    // Motion is stopped only once the wheel is known to move something, so a step against an edge
    // does not interrupt a running animation.
    stopMotion();
    setContentOffset(target);
    return true;
}

// --- Zoom -------------------------------------------------------------------------------

void UIScrollView::applyZoom(CGFloat scale) {
    auto d = delegateRef();
    Ref<UIView> view = d ? d->viewForZoomingInScrollView(*this) : nullptr;
    if (!view) return;
    zoomScale_ = scale;
    // The scale is absolute and replaces the view's earlier transform, so repeated zooms do not
    // multiply.
    view->setTransform(CGAffineTransformMakeScale(scale, scale));
    CGRect scaled = view->frame();
    // The frame read after the transform has the scaled size, and half of it as centre puts the
    // top-left corner at the content's origin. A 200 by 100 view at scale 2 gets a centre of (200,
    // 100).
    view->setCenter(CGPointMake(scaled.size.width / 2, scaled.size.height / 2));
    setContentSize(scaled.size);
    if (d) d->scrollViewDidZoom(*this);
}

void UIScrollView::setZoomScale(CGFloat scale, bool animated) {
    auto d = delegateRef();
    Ref<UIView> view = d ? d->viewForZoomingInScrollView(*this) : nullptr;
    scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    // With nothing to zoom, the scale is only remembered, and no zoom messages are sent.
    if (!view) {
        zoomScale_ = scale;
        return;
    }
    if (d) d->scrollViewWillBeginZooming(*this, view);
    zooming_ = true;
    Ref<UIScrollView> keep = self<UIScrollView>();
    // Weak for the scroll view, which may go away during the animation, but strong for the zoomed
    // view, which the end message still has to name.
    auto finish = [weak = Weak<UIScrollView>(keep), view, scale](bool) {
        Ref<UIScrollView> self = weak.lock();
        if (!self) return;
        self->zooming_ = false;
        // The content size has changed with the scale, so the old offset may now lie outside the
        // edges.
        self->setContentOffset(self->clampOffset(self->contentOffset()));
        if (auto d = self->delegateRef()) d->scrollViewDidEndZooming(*self, view, scale);
    };
    if (animated) {
        // The block captures scale by reference and so must run before this call returns; finish
        // can run later because it owns copies.
        UIView::animateWithDuration(kScrollAnimationDuration, [&] { applyZoom(scale); }, finish);
    } else {
        applyZoom(scale);
        finish(true);
    }
}

void UIScrollView::zoomToRect(CGRect rect, bool animated) {
    if (rect.size.width <= 0 || rect.size.height <= 0) return;
    CGSize size = bounds().size;
    // The smaller ratio makes the whole rect fit. In a 320 by 480 view at scale 1, a 160 by 160
    // rect allows 2 and 3, so the scale becomes 2.
    CGFloat scale = std::min(size.width / rect.size.width, size.height / rect.size.height) * zoomScale_;
    scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    // This must be worked out before setZoomScale replaces zoomScale_. It carries the rect from
    // the present content coordinates to the new ones: at factor 2, a rect centred on (180, 280)
    // is centred on (360, 560) and the wanted offset is (200, 320).
    CGFloat factor = scale / zoomScale_;
    setZoomScale(scale, animated);
    CGPoint center{CGRectGetMidX(rect) * factor, CGRectGetMidY(rect) * factor};
    setContentOffset(clampOffset(CGPointMake(center.x - size.width / 2, center.y - size.height / 2)), animated);
}

// --- Indicators --------------------------------------------------------------------------

void UIScrollView::drawOverlay(CGRect) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    // The bounds' origin is the content offset, so placing the bars relative to it keeps them
    // still on screen while the content moves.
    CGRect b = UIEdgeInsetsInsetRect(bounds(), indicatorInsets_);
    CGColor color = CGColor::gray(0, 0.45);
    // A position of -1 means the content fits and no bar is drawn. For 480 visible of 1920 on a
    // track of 476, the bar is 119 long and halfway through sits at 178.5. Using the track less
    // the bar's length lets a bar held at its minimum length still reach the end, and the clamp
    // stops it there while the content is pulled past an edge.
    auto bar = [&](CGFloat visible, CGFloat content, CGFloat offset, CGFloat track) {
        if (content <= visible || content <= 0) return std::pair<CGFloat, CGFloat>{-1, 0};
        CGFloat length = std::max(kIndicatorMinLength, track * visible / content);
        CGFloat position = (track - length) * std::clamp<CGFloat>(offset / (content - visible), 0, 1);
        return std::pair<CGFloat, CGFloat>{position, length};
    };
    CGPoint min = minimumContentOffset();
    if (showsVerticalIndicator_) {
        // Insets count as content and the offset is measured from the minimum, so the bar starts
        // at the top when the content rests there. The 4 taken from the track leaves 2 points free
        // at each end.
        auto [pos, length] = bar(bounds().size.height, contentSize_.height + contentInset_.top + contentInset_.bottom,
                                 contentOffset().y - min.y, b.size.height - 4);
        if (pos >= 0)
            detail::fillRoundedRect(*c,
                                    CGRectMake(CGRectGetMaxX(b) - kIndicatorThickness, b.origin.y + 2 + pos,
                                               kIndicatorThickness - 2, length),
                                    3, color);
    }
    if (showsHorizontalIndicator_) {
        auto [pos, length] = bar(bounds().size.width, contentSize_.width + contentInset_.left + contentInset_.right,
                                 contentOffset().x - min.x, b.size.width - 4);
        if (pos >= 0)
            detail::fillRoundedRect(*c,
                                    CGRectMake(b.origin.x + 2 + pos, CGRectGetMaxY(b) - kIndicatorThickness, length,
                                               kIndicatorThickness - 2),
                                    3, color);
    }
}

} // namespace zd
