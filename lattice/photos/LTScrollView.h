// LTScrollView: a row of pages shown one at a time, flicked between,
// pinched or double-tapped to zoom, panned with inertia, and tapped.
//
// It tracks raw touches itself rather than leaning on the platform's
// scroll view. The whole state of the centre page is four numbers, how
// far each of its edges has moved from where it rests when fitted to the
// view (the page edges); a pan moves opposite edges together, a zoom moves
// them apart, and every gesture, animation and layout step is arithmetic
// on those four numbers. Animations run on its own 40 Hz timer of the main
// run loop. At most three pages live at once (the centre one and its
// neighbours); the others go to a queue the data source reuses.
#pragma once

#include "platform/ui/UIView.h"

#include <array>
#include <map>
#include <vector>

namespace zd {

class LTScrollView;
class Timer;

class LTScrollViewDataSource {
public:
    virtual ~LTScrollViewDataSource() = default;
    virtual int numberOfPagesInScrollView(LTScrollView& scrollView) = 0;
    // Ideally a page from dequeueReusablePage.
    virtual Ref<UIView> scrollViewPageAtIndex(LTScrollView& scrollView, int index) = 0;
    // The content's natural size; 0 x 0 while unknown.
    virtual CGSize scrollViewSizeOfPageAtIndex(LTScrollView& scrollView, int index) = 0;
};

// All but the first are optional.
class LTScrollViewDelegate {
public:
    virtual ~LTScrollViewDelegate() = default;
    virtual void scrollViewDidMoveToPageAtIndex(LTScrollView& scrollView, int index) = 0;
    virtual void scrollViewWillRotateToOrientation(LTScrollView&, int) {}
    virtual void scrollViewDidRotate(LTScrollView&) {}
    virtual void scrollViewWillBeginDragging(LTScrollView&) {}
    virtual void scrollViewDidEndDragging(LTScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(LTScrollView&) {}
    virtual void scrollViewDidEndDecelerating(LTScrollView&) {}
    virtual bool scrollViewShouldZoom(LTScrollView&) { return true; }
    virtual void scrollViewDidBeginZooming(LTScrollView&) {}
    virtual void scrollViewDidEndZooming(LTScrollView&) {}
    virtual void scrollViewTouchedDown(LTScrollView&, UITouch&) {}
    virtual void scrollViewTouchedUpInside(LTScrollView&, UITouch&) {}
    virtual void scrollViewTapped(LTScrollView&, UITouch&) {}
    virtual void scrollViewDidBeginHolding(LTScrollView&) {}
    virtual void scrollViewDidEndHolding(LTScrollView&) {}
};

class LTScrollView : public UIView {
public:
    static constexpr int kMaxPages = 3;
    // How far past its rest an edge must be on release to turn the page.
    static constexpr CGFloat kFlickDistance = 60;
    static constexpr double kAnimationInterval = 0.025;

    explicit LTScrollView(CGRect frame = CGRectZero);
    ~LTScrollView() override;

    // Neither is held.
    void setDataSource(const Ref<LTScrollViewDataSource>& dataSource);
    Ref<LTScrollViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDelegate(const Ref<LTScrollViewDelegate>& delegate) { delegate_ = delegate; }
    Ref<LTScrollViewDelegate> delegate() const { return delegate_.lock(); }

    int centerPageIndex() const { return centerPageIndex_; }
    // Resets the edges unless a finger is down.
    void setCenterPageIndex(int index);
    int numberOfPages();
    // The centre page, made when needed; null without pages.
    Ref<UIView> centerPage();
    // The live page at the index, never made.
    Ref<UIView> pageAtIndex(int index) const;
    // The centre page and its neighbours, made when needed.
    std::map<int, Ref<UIView>> visiblePages();
    Ref<UIView> dequeueReusablePage();
    void reloadData();

    bool zoomed() const { return isZoomed(pageEdges_); }
    // A two-finger zoom is under way.
    bool zooming() const { return executingZoomGesture_; }
    bool holding() const { return holding_; }
    bool isDecelerating() const { return decelerating_; }
    bool isDragging() const { return dragging_; }
    bool isAnimating() const { return animationTimer_ != nullptr; }
    bool scrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool zoomEnabled() const { return zoomEnabled_; }
    void setZoomEnabled(bool enabled) { zoomEnabled_ = enabled; }
    CGFloat pageSpacing() const { return pageSpacing_; }
    void setPageSpacing(CGFloat spacing) { pageSpacing_ = spacing; }
    double holdsAfterTouchingForInterval() const { return holdInterval_; }
    void setHoldsAfterTouchingForInterval(double seconds) { holdInterval_ = seconds; }
    CGFloat decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(CGFloat rate) { decelerationRate_ = rate; }
    CGFloat maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(CGFloat scale) { maximumZoomScale_ = scale; }
    int orientation() const { return orientation_; }
    void setOrientation(int orientation) { setOrientation(orientation, true); }
    void setOrientation(int orientation, bool animated);

    CGFloat zoomScale() const { return zoomFactor(pageEdges_); }
    void setZoomScale(CGFloat scale) { setZoomScale(scale, true); }
    void setZoomScale(CGFloat scale, bool animated);
    void setZoomScale(CGFloat scale, CGPoint point, bool animated);
    void zoomToFit();
    void zoomToDistance(CGFloat distance);
    void cancelTouches();

    const UIEdgeInsets& pageEdges() const { return pageEdges_; }
    // Fingers followed now: 0, 1 or 2.
    unsigned trackedTouchCount() const { return touchCount_; }

    void layoutSubviews() override;
    void didMoveToSuperview() override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

protected:
    void resizeSubviewsWithOldSize(CGSize oldSize) override;

private:
    // Geometry read from the current orientation and bounds.
    bool isLandscape() const { return orientation_ == 3 || orientation_ == 4; }
    bool isFlipped() const { return orientation_ == 2 || orientation_ == 4; }
    CGFloat pageWidth() const;
    CGFloat pageHeight() const;
    CGFloat stride() const { return pageWidth() + pageSpacing_; }
    CGFloat stretchedWidth(const UIEdgeInsets& e) const { return pageWidth() - e.left + e.right; }
    CGFloat stretchedHeight(const UIEdgeInsets& e) const { return pageHeight() - e.top + e.bottom; }
    CGFloat zoomFactor(const UIEdgeInsets& e) const;
    static bool isZoomed(const UIEdgeInsets& e) { return e.left != e.right || e.top != e.bottom; }
    static bool isPinched(const UIEdgeInsets& e) { return e.right - e.left < 0; }
    static bool isPulled(const UIEdgeInsets& e) { return e.left > 0 || e.top > 0 || e.right < 0 || e.bottom < 0; }
    bool isFirstPage() const { return centerPageIndex_ == 0; }
    bool isLastPage() { return centerPageIndex_ + 1 >= numberOfPages(); }
    CGPoint touchLocation(const UITouch& touch) const;

    // The ring of live pages.
    int slotOfPage(int index);
    Ref<UIView> makePage(int index);
    void recyclePage(int index);
    void recycleAllPages();
    // The content of the page at the index fitted inside a page of that
    // size (upright, as pageWidth() by pageHeight()).
    CGSize fittedSize(int index, CGSize page);
    // The page's content fitted inside the view and centred: the frame it
    // rests in when not zoomed.
    CGRect fittedFrame(int index);
    void layoutCenterPage();
    void layoutAdjacentPages();
    void moveToPageAtIndex(int index, bool resetEdges);
    // On a turn: the centre page at rest, fitted to the new shape.
    void restForNewShape();
    // When only the page's height changed (the bars): the same zoom, and
    // the same spot of the photo at the middle.
    void keepSpotForNewHeight(CGFloat oldHeight);

    // Gestures.
    UIEdgeInsets resisted(UIEdgeInsets proposed);
    UIEdgeInsets zoomedEdges(CGFloat scale, CGPoint point) const;
    UIEdgeInsets fingerZoomEdges();
    void updateZooming(const UIEdgeInsets& candidate);
    bool canZoom();
    bool isFlicked();
    int realPageIndex();
    UIEdgeInsets settleEdges();
    void settleIfNeeded();
    void widenTouchEdges(CGPoint point);
    void trackTouchEdges(const UITouchSet& touches);
    void releaseTouch(const Ref<UITouch>& touch);
    void cancelTapTimer();
    void cancelHoldTimer();

    // Animations on the 40 Hz timer.
    void startAnimation(UIEdgeInsets delta, double duration);
    void stopAnimation(bool resetEdges);
    void animationTick();
    void startInertia();
    void inertiaTick();

    int centerPageIndex_ = 0;
    int visiblePageIndex_ = -1;
    bool scrollEnabled_ = true;
    bool zoomEnabled_ = true;
    CGFloat pageSpacing_ = 40;
    double holdInterval_ = 0;
    int orientation_ = 1;
    Weak<LTScrollViewDelegate> delegate_;
    Weak<LTScrollViewDataSource> dataSource_;
    std::array<Ref<UIView>, kMaxPages> pages_;
    std::vector<Ref<UIView>> pageQueue_;
    int pageArrayIndex_ = 0;

    Ref<Timer> tapTimer_, holdingTimer_, animationTimer_;
    double animationStartTime_ = 0;
    double animationDuration_ = 0;
    UIEdgeInsets animateEdges_{};
    CGPoint inertiaSpeed_{};
    CGPoint renewPosition_{};
    CGFloat maximumZoomScale_ = 4;
    CGPoint centerOfFingers_{};
    CGFloat previousFingerDistance_ = 0;
    CGFloat decelerationRate_ = 0.9;

    UIEdgeInsets pageEdges_{}, pageStartEdges_{};
    UIEdgeInsets touchEdges_{}, touchStartEdges_{};
    unsigned touchCount_ = 0;
    Ref<UITouch> touch1_, touch2_;
    bool dragging_ = false;
    bool decelerating_ = false;
    bool zooming_ = false;
    bool executingZoomGesture_ = false;
    bool holding_ = false;
};

} // namespace zd
