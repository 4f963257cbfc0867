// UIScrollView: a window onto content larger than itself.
//
// The content offset is the bounds' origin. A finger that moves far enough
// drags the content (the window hands the touch over, cancelling it in the
// content view); past the edges it follows at half speed when the view
// bounces. On release the content decelerates, snaps to a page when paging
// is on, or springs back inside its edges. Zooming scales the view the
// delegate names. The delegate hears of every step, in the platform's order:
// will begin dragging, did scroll..., did end dragging, will begin
// decelerating, did scroll..., did end decelerating.
#pragma once

#include "platform/ui/UIView.h"
#include "platform/ui/detail/Wheel.h"

#include <cstdint>
#include <vector>

namespace zd {

class UIScrollView;

// Every message is optional.
class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(UIScrollView&) {}
    virtual void scrollViewWillBeginDragging(UIScrollView&) {}
    virtual void scrollViewDidEndDragging(UIScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(UIScrollView&) {}
    virtual void scrollViewDidEndDecelerating(UIScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView&) {}
    virtual Ref<UIView> viewForZoomingInScrollView(UIScrollView&) { return nullptr; }
    virtual void scrollViewWillBeginZooming(UIScrollView&, const Ref<UIView>& /*view*/) {}
    virtual void scrollViewDidZoom(UIScrollView&) {}
    virtual void scrollViewDidEndZooming(UIScrollView&, const Ref<UIView>& /*view*/, CGFloat /*scale*/) {}
    virtual bool scrollViewShouldScrollToTop(UIScrollView&) { return true; }
    virtual void scrollViewDidScrollToTop(UIScrollView&) {}
};

inline constexpr CGFloat UIScrollViewDecelerationRateNormal = 0.998;
inline constexpr CGFloat UIScrollViewDecelerationRateFast = 0.99;

class UIScrollView : public UIView, public detail::WheelScrollable {
public:
    UIScrollView();
    explicit UIScrollView(CGRect frame);
    ~UIScrollView() override;

    Weak<UIScrollViewDelegate> delegate() const { return delegate_; }
    void setDelegate(Weak<UIScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The setters are overridable, and every change the view makes itself
    // (layout, a drag, deceleration, a bounce) goes through them, so a
    // subclass sees each one.
    CGSize contentSize() const { return contentSize_; }
    virtual void setContentSize(CGSize size);
    CGPoint contentOffset() const { return bounds().origin; }
    virtual void setContentOffset(CGPoint offset);
    virtual void setContentOffset(CGPoint offset, bool animated);
    UIEdgeInsets contentInset() const { return contentInset_; }
    virtual void setContentInset(UIEdgeInsets insets);
    UIEdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
    void setScrollIndicatorInsets(UIEdgeInsets insets) { indicatorInsets_ = insets; }

    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool bounce) { alwaysBounceVertical_ = bounce; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool bounce) { alwaysBounceHorizontal_ = bounce; }
    bool isDirectionalLockEnabled() const { return directionalLock_; }
    void setDirectionalLockEnabled(bool enabled) { directionalLock_ = enabled; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontalIndicator_; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontalIndicator_ = shows; }
    bool showsVerticalScrollIndicator() const { return showsVerticalIndicator_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsVerticalIndicator_ = shows; }
    CGFloat decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(CGFloat rate) { decelerationRate_ = rate; }
    bool delaysContentTouches() const { return delaysContentTouches_; }
    void setDelaysContentTouches(bool delays) { delaysContentTouches_ = delays; }
    bool canCancelContentTouches() const { return canCancelContentTouches_; }
    void setCanCancelContentTouches(bool can) { canCancelContentTouches_ = can; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool scrolls) { scrollsToTop_ = scrolls; }

    bool isTracking() const { return tracking_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    // Whether any scroll view is being dragged or decelerating: the
    // application's run loop is then in the tracking mode.
    static bool isAnyScrolling();

    // Zoom.
    CGFloat minimumZoomScale() const { return minimumZoomScale_; }
    void setMinimumZoomScale(CGFloat scale) { minimumZoomScale_ = scale; }
    CGFloat maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(CGFloat scale) { maximumZoomScale_ = scale; }
    CGFloat zoomScale() const { return zoomScale_; }
    void setZoomScale(CGFloat scale) { setZoomScale(scale, false); }
    void setZoomScale(CGFloat scale, bool animated);
    void zoomToRect(CGRect rect, bool animated);
    bool bouncesZoom() const { return bouncesZoom_; }
    void setBouncesZoom(bool bounces) { bouncesZoom_ = bounces; }
    bool isZooming() const { return zooming_; }
    bool isZoomBouncing() const { return false; }

    // Scrolls the least distance that shows rect (in content coordinates).
    void scrollRectToVisible(CGRect rect, bool animated);
    void flashScrollIndicators();
    // The status bar was tapped: scrolls to the top when allowed.
    void scrollToTopFromStatusBar();

    // The furthest offsets the content rests at.
    CGPoint minimumContentOffset() const;
    CGPoint maximumContentOffset() const;

    // Content touches: whether a touch may start in a content view, and
    // whether a drag may take it away from one (by default from anything
    // but a control, when canCancelContentTouches).
    virtual bool touchesShouldBegin(const UITouchSet& touches, UIEvent* event, const Ref<UIView>& view);
    virtual bool touchesShouldCancelInContentView(const Ref<UIView>& view);

    // --- Dragging, driven by the window ------------------------------------
    // Whether a finger that starts on view may scroll this view; when not,
    // the view hears the touch at once and keeps it.
    virtual bool allowsScrollingFromView(const UIView& /*view*/) const { return true; }
    // Whether a finger moved this far (in window coordinates) drags this view.
    bool canBeginPan(CGPoint windowTranslation) const;
    void panBegan(UITouch& touch);
    void panMoved(UITouch& touch);
    void panEnded(UITouch& touch);
    void panCancelled();
    // detail::WheelScrollable: scrolls by the amount, kept inside the
    // edges; a view at its edge that way, or not scrolling, lets it pass.
    bool scrollByWheel(CGPoint delta) override;

    void drawOverlay(CGRect rect) override;
    bool drawsOverlay() const override { return indicatorsVisible_; }

protected:
    // Content at rest past its far end (the content shrank, or the view
    // grew) comes back to that end; content a finger or a motion holds is
    // left to settle on its own.
    void settleWithinContent();

private:
    struct Sample {
        double time;
        CGPoint offset;
    };
    Ref<UIScrollViewDelegate> delegateRef() const { return delegate_.lock(); }
    bool scrollsHorizontally() const;
    bool scrollsVertically() const;
    CGPoint clampOffset(CGPoint offset) const;
    CGPoint localDelta(CGPoint windowDelta) const;
    CGPoint pageTarget(CGPoint velocity) const;
    // Where released content comes to rest, and how long it takes to get there.
    CGPoint settleTarget(CGPoint velocity, double& duration) const;
    void stopMotion();
    // Moves the content from where it is to target over seconds, calling
    // didScroll on each step and done at the end (also under the instant
    // clock, where it happens at once on the next turn of the loop).
    void animateOffset(CGPoint target, double seconds, bool easeOut, std::function<void()> done);
    void applyZoom(CGFloat scale);
    void hideIndicatorsSoon();
    // Counts this view among the scrolling ones while it drags or decelerates.
    void updateScrolling();

    Weak<UIScrollViewDelegate> delegate_;
    CGSize contentSize_;
    UIEdgeInsets contentInset_;
    UIEdgeInsets indicatorInsets_;
    CGFloat decelerationRate_ = UIScrollViewDecelerationRateNormal;
    CGFloat minimumZoomScale_ = 1;
    CGFloat maximumZoomScale_ = 1;
    CGFloat zoomScale_ = 1;
    bool scrollEnabled_ = true;
    bool pagingEnabled_ = false;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool directionalLock_ = false;
    bool showsHorizontalIndicator_ = true;
    bool showsVerticalIndicator_ = true;
    bool delaysContentTouches_ = true;
    bool canCancelContentTouches_ = true;
    bool scrollsToTop_ = true;
    bool bouncesZoom_ = true;
    bool tracking_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    // Inside the did-end-dragging callback.
    bool releasing_ = false;
    bool counted_ = false;
    bool zooming_ = false;
    bool indicatorsVisible_ = false;
    CGPoint panStartOffset_;
    CGPoint panStartLocation_;
    std::vector<Sample> samples_;
    std::uint64_t motion_ = 0;
    std::uint64_t motionGeneration_ = 0;
};

} // namespace zd
