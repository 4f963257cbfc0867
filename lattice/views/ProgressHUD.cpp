/*
 * Runs the overlay's life on the main thread: show and hide either act at once or leave a timer to
 * do it, and both end in a change of alpha, never in leaving the superview. Setters that may come
 * from other threads go through onMain, which hops to the main thread if needed. Layout computes
 * the box's size, and drawing reads it afterwards. The mutex guards the stored values only and is
 * let go before views are touched.
 */
#include "lattice/views/ProgressHUD.h"

#include "lattice/views/RoundProgressView.h"
#include "platform/foundation/LoopClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"

#include <cmath>
#include <numbers>
#include <thread>

namespace zd {

namespace {

CGRect boundsOf(const UIView* view) {
    // Runs while the delegating constructor's argument is evaluated, so a null view throws before
    // any part of the overlay exists.
    if (!view) throw ProgressHUDViewIsNilException();
    return view->bounds();
}

void styleCaption(UILabel& label, const Ref<UIFont>& font, const std::string& text) {
    label.setFont(font);
    label.setAdjustsFontSizeToFitWidth(false);
    label.setTextAlignment(UITextAlignment::Center);
    label.setOpaque(false);
    label.setBackgroundColor(UIColor::clearColor());
    label.setTextColor(UIColor::whiteColor());
    label.setText(text);
}

// A caption wider than the view less the margins is cut to the view less
// twice the margins.
CGFloat captionWidth(CGFloat measured, CGFloat viewWidth) {
    // With a view 320 wide the limit is 280: a caption of 280 keeps its width, one of 290 is cut
    // to 240.
    return measured > viewWidth - 2 * ProgressHUD::Margin ? viewWidth - 4 * ProgressHUD::Margin : measured;
}

} // namespace

ProgressHUD::ProgressHUD(const Ref<UIView>& view) : ProgressHUD(boundsOf(view.get())) {
    // The screen's view stays this overlay's for its whole life, through
    // every turn of the interface: the overlay keeps covering it.
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
}

ProgressHUD::ProgressHUD(const Ref<UIWindow>& window) : ProgressHUD(boundsOf(window.get())) {}

ProgressHUD::ProgressHUD(CGRect frame) : UIView(frame) {
    labelFont_ = UIFont::boldSystemFontOfSize(22);
    detailsLabelFont_ = UIFont::boldSystemFontOfSize(16);
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
    setAlpha(0);
    label_ = make<UILabel>(bounds());
    detailsLabel_ = make<UILabel>(bounds());
    // Called directly, not through setMode: off the main thread onMain needs shared_from_this,
    // which throws until a shared pointer owns the object.
    updateIndicators();
}

ProgressHUD::~ProgressHUD() = default;

void ProgressHUD::onMain(std::function<void(ProgressHUD&)> fn) {
    if (isMainThread()) return fn(*this);
    // The queued call holds a strong reference, so the overlay lives until it has run. This
    // requires that the overlay is owned by a shared pointer.
    auto self = std::static_pointer_cast<ProgressHUD>(shared_from_this());
    performOnMainThread([self = std::move(self), fn = std::move(fn)] { fn(*self); });
}

// ---- Properties

void ProgressHUD::setMode(ProgressHUDMode mode) {
    if (mode_ != ProgressHUDMode::Indeterminate && mode_ == mode) return;
    mode_ = mode;
    onMain([](ProgressHUD& hud) {
        hud.updateIndicators();
        hud.setNeedsLayout();
        hud.setNeedsDisplay();
    });
}

std::optional<std::string> ProgressHUD::labelText() const {
    std::lock_guard lock(mutex_);
    return labelText_;
}

void ProgressHUD::setLabelText(std::optional<std::string> text) { updateCaption(&ProgressHUD::labelText_, std::move(text)); }

std::optional<std::string> ProgressHUD::detailsLabelText() const {
    std::lock_guard lock(mutex_);
    return detailsLabelText_;
}

void ProgressHUD::setDetailsLabelText(std::optional<std::string> text) {
    updateCaption(&ProgressHUD::detailsLabelText_, std::move(text));
}

void ProgressHUD::updateCaption(std::optional<std::string> ProgressHUD::*caption, std::optional<std::string> text) {
    // The member pointer lets both captions share this path. Comparing inside the queued call
    // means the text is checked against what is stored when the call runs, and an unchanged
    // caption costs no layout.
    onMain([caption, text = std::move(text)](ProgressHUD& hud) {
        {
            // The scope ends the lock before the view calls: the mutex is not recursive, and
            // layout reads the captions through getters that lock it.
            std::lock_guard lock(hud.mutex_);
            if (hud.*caption == text) return;
            hud.*caption = text;
        }
        hud.setNeedsLayout();
        hud.setNeedsDisplay();
    });
}

void ProgressHUD::setProgress(float progress) {
    // Stored in either mode, so a pie built later by updateIndicators starts at the current value.
    progress_ = progress;
    if (mode_ != ProgressHUDMode::Determinate) return;
    onMain([](ProgressHUD& hud) {
        if (auto round = std::dynamic_pointer_cast<RoundProgressView>(hud.indicator())) {
            // Reads the stored value rather than a captured one, so when several updates are
            // queued each draws the latest progress.
            round->setProgress(hud.progress_);
            round->setNeedsDisplay();
        }
        hud.setNeedsDisplay();
    });
}

Ref<UIFont> ProgressHUD::labelFont() const {
    std::lock_guard lock(mutex_);
    return labelFont_;
}

void ProgressHUD::setLabelFont(Ref<UIFont> font) {
    {
        std::lock_guard lock(mutex_);
        labelFont_ = std::move(font);
    }
    setNeedsLayout();
}

Ref<UIFont> ProgressHUD::detailsLabelFont() const {
    std::lock_guard lock(mutex_);
    return detailsLabelFont_;
}

void ProgressHUD::setDetailsLabelFont(Ref<UIFont> font) {
    {
        std::lock_guard lock(mutex_);
        detailsLabelFont_ = std::move(font);
    }
    setNeedsLayout();
}

Ref<UIView> ProgressHUD::indicator() const {
    std::lock_guard lock(mutex_);
    return indicator_;
}

Ref<Timer> ProgressHUD::graceTimer() const {
    std::lock_guard lock(mutex_);
    return graceTimer_;
}

Ref<Timer> ProgressHUD::minShowTimer() const {
    std::lock_guard lock(mutex_);
    return minShowTimer_;
}

std::optional<double> ProgressHUD::showStarted() const {
    std::lock_guard lock(mutex_);
    return showStarted_;
}

// Builds a fresh indicator for the current mode and swaps it in. The state it must carry over
// comes from the overlay: the pie takes progress_, the spinner turns only if shown_ is set.
void ProgressHUD::updateIndicators() {
    Ref<UIView> indicator;
    if (mode_ == ProgressHUDMode::Determinate) {
        auto round = make<RoundProgressView>();
        round->setProgress(progress_);
        indicator = round;
    } else {
        auto spinner = make<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhiteLarge);
        spinner->sizeToFit();
        spinner->setHidesWhenStopped(false);
        if (shown_) spinner->startAnimating();
        indicator = spinner;
    }
    Ref<UIView> old;
    {
        std::lock_guard lock(mutex_);
        // Only the swap is done under the lock; the old view is kept in a local so that it can be
        // removed from the superview after unlocking.
        old = std::exchange(indicator_, indicator);
    }
    if (old) old->removeFromSuperview();
    addSubview(indicator);
}

// ---- Layout and drawing

void ProgressHUD::layoutSubviews() {
    // Starts with the indicator centred alone, then each caption adds its height plus Padding to
    // the box and lifts what is above it by half of that, which keeps the group centred. In a 320
    // by 480 view a 37-point pie gives a box 77 square and y = 221. A caption 100 by 26 makes the
    // box 140 by 107, moves the pie to 206 and puts the label at 247.
    const CGRect b = bounds();
    const Ref<UIView> indicator = this->indicator();
    const CGSize i = indicator ? indicator->bounds().size : CGSizeZero;
    const std::optional<std::string> text = labelText(), details = detailsLabelText();

    width_ = i.width + 2 * Margin;
    height_ = i.height + 2 * Margin;
    CGRect indicatorFrame = CGRectMake(std::floor((b.size.width - i.width) / 2) + xOffset_,
                                       std::floor((b.size.height - i.height) / 2) + yOffset_, i.width, i.height);

    if (!text) {
        // Without a main caption the details label goes as well, and the indicator takes its
        // centred frame here because the return skips the code below.
        label_->removeFromSuperview();
        detailsLabel_->removeFromSuperview();
        if (indicator) indicator->setFrame(indicatorFrame);
        return;
    }

    const Ref<UIFont> font = labelFont();
    const CGSize measured = sizeWithFont(*text, font);
    const CGFloat lw = captionWidth(measured.width, b.size.width), lh = measured.height;
    styleCaption(*label_, font, *text);
    if (width_ < lw + 2 * Margin) width_ = lw + 2 * Margin;
    height_ += lh + Padding;
    indicatorFrame.origin.y -= std::floor(lh / 2 + Padding / 2);
    CGRect labelFrame = CGRectMake(std::floor((b.size.width - lw) / 2) + xOffset_,
                                   std::floor(indicatorFrame.origin.y + indicatorFrame.size.height + Padding), lw, lh);

    if (details) {
        const Ref<UIFont> detailsFont = detailsLabelFont();
        const CGSize dMeasured = sizeWithFont(*details, detailsFont);
        const CGFloat dw = captionWidth(dMeasured.width, b.size.width), dh = dMeasured.height;
        styleCaption(*detailsLabel_, detailsFont, *details);
        if (width_ < dw) width_ = dw + 2 * Margin;
        height_ += dh + Padding;
        const CGFloat lift = std::floor(dh / 2 + Padding / 2);
        // The label was placed before the details were measured, so both it and the indicator move
        // up now: details 20 high lift them by 12.
        indicatorFrame.origin.y -= lift;
        labelFrame.origin.y -= lift;
        detailsLabel_->setFrame(CGRectMake(std::floor((b.size.width - dw) / 2) + xOffset_,
                                           labelFrame.origin.y + lh + Padding, dw, dh));
        // Layout runs repeatedly with the same labels, so one is added only when it is not already
        // here.
        if (detailsLabel_->superviewPointer() != this) addSubview(detailsLabel_);
    } else {
        detailsLabel_->removeFromSuperview();
    }

    if (indicator) indicator->setFrame(indicatorFrame);
    label_->setFrame(labelFrame);
    if (label_->superviewPointer() != this) addSubview(label_);
}

// Valid only after a layout pass, as width_ and height_ start at 0. The origin is not rounded down
// as the parts' frames are: a box 107 high in a view 480 high starts at 186.5.
CGRect ProgressHUD::boxRect() const {
    const CGRect b = bounds();
    return CGRectMake((b.size.width - width_) / 2 + xOffset_, (b.size.height - height_) / 2 + yOffset_, width_,
                      height_);
}

void ProgressHUD::drawRect(CGRect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    const CGRect box = boxRect();
    constexpr CGFloat pi = std::numbers::pi_v<CGFloat>, r = CornerRadius;
    const CGFloat minX = CGRectGetMinX(box), minY = CGRectGetMinY(box);
    const CGFloat maxX = CGRectGetMaxX(box), maxY = CGRectGetMaxY(box);

    context->setGrayFillColor(0, opacity_);
    context->beginPath();
    // The path starts just right of the top left corner and runs clockwise. Each addArc also draws
    // the straight edge from the current point to its own start, so no lines are added by hand.
    context->moveToPoint(minX + r, minY);
    context->addArc(maxX - r, minY + r, r, 3 * pi / 2, 0, 0);
    context->addArc(maxX - r, maxY - r, r, 0, pi / 2, 0);
    context->addArc(minX + r, maxY - r, r, pi / 2, pi, 0);
    context->addArc(minX + r, minY + r, r, pi, 3 * pi / 2, 0);
    context->closePath();
    context->fillPath();
}

// ---- Showing and hiding

void ProgressHUD::show(bool animated) {
    useAnimation_ = animated;
    // Makes any fade-out still running stale: its end handler compares this count and then leaves
    // the overlay up.
    ++showGeneration_;
    // A show supersedes a hide still waiting out the minimum time.
    if (Ref<Timer> pending = std::exchange(minShowTimer_, nullptr)) pending->invalidate();

    if (graceTime_ > 0) {
        auto self = std::static_pointer_cast<ProgressHUD>(shared_from_this());
        auto timer = Timer::scheduled(graceTime_, false, [self](Timer&) {
            {
                std::lock_guard lock(self->mutex_);
                // The timer has fired, so it is forgotten first, even when the overlay then stays
                // hidden.
                self->graceTimer_ = nullptr;
            }
            // The flag is set by showWhileExecuting or setTaskInProgress; a plain show with a
            // grace time and no flag ends here.
            if (!self->taskInProgress_) return;
            self->setNeedsDisplay();
            self->showUsingAnimation(self->useAnimation_);
        });
        Ref<Timer> old;
        {
            std::lock_guard lock(mutex_);
            old = std::exchange(graceTimer_, timer);
        }
        // A second show during the wait replaces the first timer, so the grace time starts again.
        if (old) old->invalidate();
        return;
    }
    setNeedsDisplay();
    showUsingAnimation(animated);
}

void ProgressHUD::showUsingAnimation(bool animated) {
    {
        std::lock_guard lock(mutex_);
        // Taken before the fade-in begins, so the 0.4 seconds of fading count towards
        // minShowTime_.
        showStarted_ = LoopClock::seconds();
    }
    shown_ = true;
    setWheelTurning(true);
    if (animated) {
        UIView::beginAnimations();
        UIView::setAnimationDuration(FadeSeconds);
        setAlpha(1);
        UIView::commitAnimations();
    } else {
        setAlpha(1);
    }
}

void ProgressHUD::hide(bool animated) {
    useAnimation_ = animated;
    // Whoever hides is done with the overlay: it must not appear later.
    Ref<Timer> grace;
    {
        std::lock_guard lock(mutex_);
        grace = std::exchange(graceTimer_, nullptr);
    }
    // Invalidated after unlocking; otherwise the timer could still bring up an overlay that was
    // already hidden.
    if (grace) grace->invalidate();

    const std::optional<double> started = showStarted();
    if (minShowTime_ > 0 && started) {
        const double shown = LoopClock::seconds() - *started;
        if (shown < minShowTime_) {
            auto self = std::static_pointer_cast<ProgressHUD>(shared_from_this());
            // Waits only for the rest: with a minimum of 1 second and 0.3 already shown, the timer
            // runs 0.7. When it fires it uses the latest useAnimation_, not the value passed to
            // this call.
            auto timer = Timer::scheduled(minShowTime_ - shown, false, [self](Timer&) {
                {
                    std::lock_guard lock(self->mutex_);
                    self->minShowTimer_ = nullptr;
                }
                self->hideUsingAnimation(self->useAnimation_);
            });
            Ref<Timer> old;
            {
                std::lock_guard lock(mutex_);
                old = std::exchange(minShowTimer_, timer);
            }
            if (old) old->invalidate();
            return;
        }
    }
    hideUsingAnimation(animated);
}

void ProgressHUD::hideUsingAnimation(bool animated) {
    if (!animated) {
        setAlpha(0);
        done();
        return;
    }
    // If the count is 1 here and a new show raises it to 2 during the fade, the end handler finds
    // them unequal and skips done().
    const unsigned generation = showGeneration_;
    auto self = std::static_pointer_cast<ProgressHUD>(shared_from_this());
    UIView::beginAnimations();
    UIView::setAnimationDuration(FadeSeconds);
    UIView::setAnimationDidStopSelector([self, generation](const std::string&, bool, void*) {
        if (self->showGeneration_ == generation) self->done();
    });
    // The fade stops just short of 0; done() takes the last step once the animation has ended.
    setAlpha(0.02);
    UIView::commitAnimations();
}

void ProgressHUD::done() {
    setAlpha(0);
    shown_ = false;
    setWheelTurning(false);
}

void ProgressHUD::setWheelTurning(bool turning) {
    // Null in determinate mode, where there is no wheel to turn. The raw pointer outlives the
    // temporary Ref because indicator_ holds the view too.
    auto* wheel = dynamic_cast<UIActivityIndicatorView*>(indicator().get());
    if (!wheel) return;
    if (turning) wheel->startAnimating();
    else wheel->stopAnimating();
}

void ProgressHUD::showWhileExecuting(std::function<void()> task, bool animated) {
    // Set before the thread starts and before show, because the grace timer's handler tests it.
    taskInProgress_ = true;
    auto self = std::static_pointer_cast<ProgressHUD>(shared_from_this());
    std::thread([self, task = std::move(task)]() mutable {
        // The task must not throw: an exception that leaves a thread's function ends the program.
        if (task) task();
        // The overlay and the task's captures are let go on the main thread.
        performOnMainThread([self = std::move(self), task = std::move(task)]() mutable {
            task = nullptr;
            // Called on the main thread this method finishes show first, since the queued clean-up
            // cannot run until the main loop is free again, however short the task was.
            self->cleanUp();
        });
    }).detach();
    show(animated);
}

void ProgressHUD::cleanUp() {
    // Cleared before hiding, so no grace timer can take the task for still running.
    taskInProgress_ = false;
    hide(useAnimation_);
}

} // namespace zd
