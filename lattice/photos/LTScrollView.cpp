/*
 * Turns finger travel, timer ticks and zoom requests into the edges of the centre page, and places
 * the live pages from those edges. The touch handlers add the travel since a start snapshot to the
 * edges saved with it, resisted() damps the result where needed, and the next layout pass shows
 * it. When the fingers lift, settleIfNeeded() or startInertia() takes over on a timer that both
 * share, so one such motion runs at a time. stopAnimation() ends either motion and is where a
 * flick becomes a change of centre page. Edges are kept in upright page axes and swapped to view
 * axes in layout.
 */
#include "lattice/photos/LTScrollView.h"

#include "platform/foundation/LoopClock.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UITouch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zd {

namespace {

UIEdgeInsets plus(const UIEdgeInsets& a, const UIEdgeInsets& b) {
    return {a.top + b.top, a.left + b.left, a.bottom + b.bottom, a.right + b.right};
}
UIEdgeInsets minus(const UIEdgeInsets& a, const UIEdgeInsets& b) {
    return {a.top - b.top, a.left - b.left, a.bottom - b.bottom, a.right - b.right};
}
UIEdgeInsets scaled(const UIEdgeInsets& a, CGFloat f) { return {a.top * f, a.left * f, a.bottom * f, a.right * f}; }

// Moves x1 toward x2 by less the closer x2 comes to max: the rubber band
// of an edge pulled past where it may go.
CGFloat resist(CGFloat x1, CGFloat x2, CGFloat max) {
    // With no extent to measure against, the division below has no meaning, so the edge stays
    // where it is.
    if (max <= 0) return x1;
    // At most 0.15 of the way is covered, and nothing once x2 is max or more from zero. With x1 =
    // 0, x2 = 32 and max = 320 the factor is 0.9 * 0.15 = 0.135, so the edge moves to 4.32.
    CGFloat r = std::clamp((1 - std::abs(x2) / max) * 0.15, 0.0, 1.0);
    return x1 + (x2 - x1) * r;
}

// Values other than 2, 3 and 4 draw upright; that includes 5 and 6, which setOrientation()
// accepts.
CGAffineTransform rotationForOrientation(int orientation) {
    switch (orientation) {
    case 2: return CGAffineTransformMakeRotation(-std::numbers::pi);
    case 3: return CGAffineTransformMakeRotation(std::numbers::pi / 2);
    case 4: return CGAffineTransformMakeRotation(3 * std::numbers::pi / 2);
    default: return CGAffineTransformIdentity;
    }
}

// Puts a view on a frame whatever its rotation: the frame is the rotated
// view's box, so the unrotated bounds swap sides for a quarter turn.
void placeView(UIView& view, CGRect frame, int orientation) {
    CGAffineTransform rotation = rotationForOrientation(orientation);
    view.setTransform(rotation);
    CGSize size = frame.size;
    // A 300 x 200 frame in orientation 3 needs bounds of 200 x 300, which the quarter turn brings
    // back to 300 x 200 around the same centre.
    if (orientation == 3 || orientation == 4) std::swap(size.width, size.height);
    view.setBounds(CGRectMake(0, 0, size.width, size.height));
    view.setCenter(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
}

} // namespace

LTScrollView::LTScrollView(CGRect frame) : UIView(frame) {
    setClipsToBounds(true);
    setMultipleTouchEnabled(true);
    setUserInteractionEnabled(true);
}

// The timer callbacks hold weak references and so do not keep the view alive; invalidating here
// also ends the repeating timer instead of leaving it to tick for a view that is gone.
LTScrollView::~LTScrollView() {
    if (animationTimer_) animationTimer_->invalidate();
    if (tapTimer_) tapTimer_->invalidate();
    if (holdingTimer_) holdingTimer_->invalidate();
}

// ---- Geometry --------------------------------------------------------------------

CGFloat LTScrollView::pageWidth() const { return isLandscape() ? bounds().size.height : bounds().size.width; }

// Measured along the upright page, as pageWidth() is: a 480 x 320 view in orientation 3 or 4 has a
// page 320 wide and 480 high.
CGFloat LTScrollView::pageHeight() const { return isLandscape() ? bounds().size.width : bounds().size.height; }

// Only the left and right edges count. On a page 320 wide, left -160 and right 160 stretch it to
// 640, a factor of 2. A page without width reports 1, so callers can multiply by the result.
CGFloat LTScrollView::zoomFactor(const UIEdgeInsets& e) const {
    CGFloat width = pageWidth();
    return width > 0 ? stretchedWidth(e) / width : 1;
}

// Swaps the point into page axes, so that x always goes with the left and right edges and y with
// top and bottom, whatever the orientation.
CGPoint LTScrollView::touchLocation(const UITouch& touch) const {
    CGPoint point = touch.locationInView(this);
    if (isLandscape()) std::swap(point.x, point.y);
    return point;
}

// A data source that is gone or reports a negative count reads as no pages, which makes
// slotOfPage() refuse every index.
int LTScrollView::numberOfPages() {
    auto source = dataSource_.lock();
    return source ? std::max(0, source->numberOfPagesInScrollView(*this)) : 0;
}

CGSize LTScrollView::fittedSize(int index, CGSize page) {
    CGSize size = CGSizeZero;
    if (auto source = dataSource_.lock()) size = source->scrollViewSizeOfPageAtIndex(*this, index);
    // The content is fitted inside its page whatever its shape, so every
    // page of a set rests as the first does and none reaches into the
    // place of the next; one of no usable size fills its page.
    if (size.width > 0 && size.height > 0 && std::isfinite(size.width) && std::isfinite(size.height)) {
        // The smaller ratio wins, so both sides fit: 4000 x 3000 in a 320 x 480 page scales by
        // min(0.08, 0.16) to 320 x 240. Small content is scaled up the same way.
        const CGFloat scale = std::min(page.width / size.width, page.height / size.height);
        return CGSizeMake(size.width * scale, size.height * scale);
    }
    return page;
}

// Fitting is done in page axes; the sides are then swapped back so that the frame can be centred
// in the view's own bounds.
CGRect LTScrollView::fittedFrame(int index) {
    const CGRect view = bounds();
    CGSize fitted = fittedSize(index, CGSizeMake(pageWidth(), pageHeight()));
    if (isLandscape()) std::swap(fitted.width, fitted.height);
    return CGRectMake(view.origin.x + (view.size.width - fitted.width) / 2,
                      view.origin.y + (view.size.height - fitted.height) / 2, fitted.width, fitted.height);
}

// ---- Pages -----------------------------------------------------------------------

int LTScrollView::slotOfPage(int index) {
    const int count = numberOfPages();
    // Only the centre page and its two neighbours have slots. Any other index gives -1, which
    // callers must test before indexing pages_.
    if (count == 0 || index < 0 || index >= count || std::abs(index - centerPageIndex_) > 1) return -1;
    // The inner remainder can be negative in C++, hence the added kMaxPages. With the centre in
    // slot 0, the page before it gives -1, then 2, the last slot of the ring.
    return ((pageArrayIndex_ + (index - centerPageIndex_)) % kMaxPages + kMaxPages) % kMaxPages;
}

// Uses the same ring arithmetic as slotOfPage() but does not ask the data source for its count. A
// page not made yet, or past the end, shows up as an empty slot and so as null.
Ref<UIView> LTScrollView::pageAtIndex(int index) const {
    if (std::abs(index - centerPageIndex_) > 1 || index < 0) return nullptr;
    int slot = ((pageArrayIndex_ + (index - centerPageIndex_)) % kMaxPages + kMaxPages) % kMaxPages;
    return pages_[static_cast<size_t>(slot)];
}

Ref<UIView> LTScrollView::makePage(int index) {
    int slot = slotOfPage(index);
    if (slot < 0) return nullptr;
    if (auto page = pages_[static_cast<size_t>(slot)]) return page;
    auto source = dataSource_.lock();
    if (!source) return nullptr;
    Ref<UIView> page = source->scrollViewPageAtIndex(*this, index);
    // A null page leaves the slot empty, so the next call for this index asks the data source
    // again.
    if (!page) return nullptr;
    page->setMultipleTouchEnabled(true);
    page->setUserInteractionEnabled(true);
    addSubview(page);
    pages_[static_cast<size_t>(slot)] = page;
    return page;
}

// The index is resolved against the current centre, so this has to run before centerPageIndex_ or
// pageArrayIndex_ changes.
void LTScrollView::recyclePage(int index) {
    int slot = slotOfPage(index);
    if (slot < 0) return;
    Ref<UIView>& page = pages_[static_cast<size_t>(slot)];
    if (!page) return;
    pageQueue_.push_back(page);
    page->removeFromSuperview();
    page = nullptr;
}

// Walks the slots rather than page indices, so pages are also collected when the count has shrunk
// and their index is no longer valid.
void LTScrollView::recycleAllPages() {
    for (Ref<UIView>& page : pages_) {
        if (!page) continue;
        pageQueue_.push_back(page);
        page->removeFromSuperview();
        page = nullptr;
    }
}

// Hands over the page queued last, still with the transform, bounds and hidden flag it had; the
// layout methods set all of these again. Null tells the data source to create one.
Ref<UIView> LTScrollView::dequeueReusablePage() {
    if (pageQueue_.empty()) return nullptr;
    Ref<UIView> page = std::move(pageQueue_.back());
    pageQueue_.pop_back();
    return page;
}

Ref<UIView> LTScrollView::centerPage() { return makePage(centerPageIndex_); }

// makePage() returns null beyond either end, so the map is smaller on the first and last page and
// empty without pages.
std::map<int, Ref<UIView>> LTScrollView::visiblePages() {
    std::map<int, Ref<UIView>> pages;
    for (int index : {centerPageIndex_ - 1, centerPageIndex_, centerPageIndex_ + 1})
        if (auto page = makePage(index)) pages.emplace(index, page);
    return pages;
}

void LTScrollView::setDataSource(const Ref<LTScrollViewDataSource>& dataSource) {
    dataSource_ = dataSource;
    reloadData();
}

void LTScrollView::reloadData() {
    if (!dataSource_.lock()) return;
    recycleAllPages();
    // No page has index -1, so the next layout reports the centre page to the delegate again even
    // if its index is unchanged.
    visiblePageIndex_ = -1;
    // Cleared before cancelTouches(), which stops a running animation: with the edges at zero,
    // realPageIndex() sees no flick and the reload keeps its centre page.
    pageEdges_ = pageStartEdges_ = UIEdgeInsets{};
    cancelTouches();
    setNeedsLayout();
}

void LTScrollView::setCenterPageIndex(int index) { moveToPageAtIndex(index, touchCount_ == 0); }

// With resetEdges the page comes to rest at once. Without it, a step to a neighbour re-expresses
// the edges relative to the new centre, and a call for the current index leaves them alone.
void LTScrollView::moveToPageAtIndex(int index, bool resetEdges) {
    const int center = centerPageIndex_;
    if (resetEdges) {
        pageEdges_ = pageStartEdges_ = UIEdgeInsets{};
        zooming_ = false;
        setNeedsLayout();
    } else if (index != center && std::abs(index - center) == 1) {
        // The edges now describe the arriving page, so nothing moves on
        // screen when it becomes the centre.
        CGFloat sign = index < center ? 1 : -1;
        // In a flipped orientation the next page lies on the opposite side, so the step across the
        // stride changes direction.
        if (isFlipped()) sign = -sign;
        // Going to the next page with a width of 320 and spacing of 40, d is -360. Edges at -100
        // become 260, which is just where layoutAdjacentPages() had put that page.
        const CGFloat d = stride() * sign;
        UIEdgeInsets e = pageEdges_;
        UIEdgeInsets moved{};
        if (!isFlipped()) {
            moved.left = (e.left > 0 ? e.left : e.right) - d;
            moved.right = (e.right < 0 ? e.right : e.left) - d;
        } else {
            moved.left = (e.right > 0 ? e.right : e.left) - d;
            moved.right = (e.left < 0 ? e.left : e.right) - d;
        }
        pageEdges_ = pageStartEdges_ = moved;
        zooming_ = false;
    }
    // A call for the current page ends here, having at most reset the edges.
    if (index == center) return;
    if (std::abs(index - center) > 1) {
        // A jump of more than one page shares no live page worth keeping in place. All slots are
        // emptied, so pageArrayIndex_ may stay as it is.
        reloadData();
    } else {
        // The page that would be two away gives up its slot to the new neighbour: going from 5 to
        // 6, page 4 leaves the slot that page 7 will use. Both slot lookups need the old centre,
        // so centerPageIndex_ changes after them.
        recyclePage(index > center ? center - 1 : center + 1);
        pageArrayIndex_ = slotOfPage(index);
    }
    centerPageIndex_ = index;
    setNeedsLayout();
}

// ---- Layout ----------------------------------------------------------------------

void LTScrollView::layoutCenterPage() {
    Ref<UIView> page = centerPage();
    if (!page) return;
    const CGRect fitted = fittedFrame(centerPageIndex_);
    CGPoint offset = CGPointMake(pageEdges_.left, pageEdges_.top);
    if (isLandscape()) std::swap(offset.x, offset.y);
    CGRect frame = CGRectOffset(fitted, offset.x, offset.y);
    if (zoomed()) {
        // A zoomed page is drawn at its zoomed size rather than magnified,
        // so the photo stays sharp.
        const CGFloat z = zoomFactor(pageEdges_);
        // The margins around the photo scale along with it. A 320 x 240 photo rests at y 120 in a
        // 320 x 480 page; at zoom 2 with left -160 and top -240 it gets the frame (-160, 0, 640,
        // 480), still centred.
        frame = CGRectMake(offset.x + fitted.origin.x * z, offset.y + fitted.origin.y * z, fitted.size.width * z,
                           fitted.size.height * z);
    }
    placeView(*page, frame, orientation_);
    page->setHidden(false);
}

void LTScrollView::layoutAdjacentPages() {
    const int count = numberOfPages();
    // A page pinched smaller than the view would uncover its neighbours, so they are hidden until
    // it is back to size.
    const bool hide = isPinched(pageEdges_);
    for (int index : {centerPageIndex_ - 1, centerPageIndex_ + 1}) {
        if (index < 0 || index >= count) continue;
        Ref<UIView> page = makePage(index);
        if (!page) continue;
        const CGRect fitted = fittedFrame(index);
        const bool before = (index < centerPageIndex_) != isFlipped();
        // Each neighbour hangs on the edge that faces it, so the gap holds while zoomed. With
        // right at 160, width 320 and spacing 40, the centre page ends at 480 and the next starts
        // at 520.
        CGFloat shift = before ? -stride() + pageEdges_.left : stride() + pageEdges_.right;
        CGRect frame = isLandscape() ? CGRectOffset(fitted, 0, shift) : CGRectOffset(fitted, shift, 0);
        placeView(*page, frame, orientation_);
        page->setHidden(hide);
    }
}

void LTScrollView::layoutSubviews() {
    layoutCenterPage();
    layoutAdjacentPages();
    if (centerPageIndex_ != visiblePageIndex_ && pageAtIndex(centerPageIndex_)) {
        // Stored before the delegate is called, so a layout set off from within the callback does
        // not report the same page twice.
        visiblePageIndex_ = centerPageIndex_;
        if (auto delegate = delegate_.lock()) delegate->scrollViewDidMoveToPageAtIndex(*this, centerPageIndex_);
    }
}

// Out of the view tree the timer has nothing to show. Stopping it here also completes a page turn
// that was already far enough along, with the new page at rest.
void LTScrollView::didMoveToSuperview() {
    if (!superviewPointer()) stopAnimation(true);
}

void LTScrollView::resizeSubviewsWithOldSize(CGSize oldSize) {
    UIView::resizeSubviewsWithOldSize(oldSize);
    // A new width is a turn. The bars showing or hiding change the height
    // alone, and a zoomed photo keeps its zoom through them.
    const CGSize oldPage = isLandscape() ? CGSizeMake(oldSize.height, oldSize.width) : oldSize;
    if (oldPage.width != pageWidth()) restForNewShape();
    else if (oldPage.height != pageHeight()) keepSpotForNewHeight(oldPage.height);
}

void LTScrollView::keepSpotForNewHeight(CGFloat oldHeight) {
    const UIEdgeInsets& e = pageEdges_;
    // A page that is not zoomed needs no correction, because fittedFrame() centres it again in the
    // new height.
    if (!isZoomed(e) || oldHeight <= 0) return;
    const CGFloat width = pageWidth(), height = pageHeight(), z = zoomFactor(e);
    const CGSize before = fittedSize(centerPageIndex_, CGSizeMake(width, oldHeight));
    const CGSize after = fittedSize(centerPageIndex_, CGSizeMake(width, height));
    if (before.width <= 0 || before.height <= 0 || z <= 0) return;
    // The spot of the photo at the middle of the page stays at its middle,
    // as a fitted photo stays centred: a fraction of the photo across and
    // down, from where its zoomed content starts.
    const CGFloat across = (width / 2 - e.left - (width - before.width) / 2 * z) / (before.width * z);
    const CGFloat down = (oldHeight / 2 - e.top - (oldHeight - before.height) / 2 * z) / (before.height * z);
    // Solves the same equation backwards for the new left edge, then takes off the old one to get
    // a shift. For a 320 x 320 photo at zoom 2, centred, a height going from 480 to 440 gives dy =
    // 20: top goes from -240 to -220 and bottom from 240 to 220, a stretched height of 880, still
    // twice 440.
    const CGFloat dx = width / 2 - across * after.width * z - (width - after.width) / 2 * z - e.left;
    const CGFloat dy = height / 2 - down * after.height * z - (height - after.height) / 2 * z - e.top;
    // The page's stretched height follows the new height at the same zoom.
    const UIEdgeInsets moved{dy, dx, dy + (z - 1) * (height - oldHeight), dx};
    pageEdges_ = plus(pageEdges_, moved);
    // The start snapshot takes the same shift, so a drag under way goes on from the corrected
    // edges without a jump.
    pageStartEdges_ = plus(pageStartEdges_, moved);
    setNeedsLayout();
}

void LTScrollView::restForNewShape() {
    // The edges, and the fingers' starts they follow, were measured on the
    // page before the turn: kept, they would push a zoomed photo off its
    // page. A turned page rests fitted, as one laid out fresh does; the
    // animation under way ends first, so a flick still lands on its page.
    cancelTouches();
    pageEdges_ = pageStartEdges_ = UIEdgeInsets{};
    // Runs after the edges are cleared, because the end of a zoom is recognised from pageEdges_
    // itself; the delegate hears of it here.
    updateZooming(pageEdges_);
    setNeedsLayout();
}

void LTScrollView::setOrientation(int orientation, bool animated) {
    if (orientation == orientation_ || orientation < 1 || orientation > 6) return;
    // Comes before orientation_ changes: the old edges and touches belong to the old axes. The
    // delegate's will-rotate call then still sees the old orientation on the view.
    restForNewShape();
    if (auto delegate = delegate_.lock()) delegate->scrollViewWillRotateToOrientation(*this, orientation);
    orientation_ = orientation;
    if (animated) {
        Weak<LTScrollView> weak = self<LTScrollView>();
        // Only the centre page is laid out inside the animation; the neighbours follow in the
        // layout pass that restForNewShape() has requested.
        UIView::animateWithDuration(0.3, [this] { layoutCenterPage(); }, [weak](bool) {
            auto scrollView = weak.lock();
            if (!scrollView) return;
            if (auto delegate = scrollView->delegate_.lock()) delegate->scrollViewDidRotate(*scrollView);
        });
    } else {
        if (auto delegate = delegate_.lock()) delegate->scrollViewDidRotate(*this);
        setNeedsLayout();
    }
}

// ---- Zooming ---------------------------------------------------------------------

UIEdgeInsets LTScrollView::zoomedEdges(CGFloat scale, CGPoint point) const {
    const CGFloat sw = stretchedWidth(pageEdges_), sh = stretchedHeight(pageEdges_);
    // A page without width has nothing to zoom about.
    if (sw <= 0 || sh <= 0 || pageWidth() <= 0 || pageHeight() <= 0) return pageEdges_;
    const CGFloat w = std::floor(pageWidth() * scale), h = std::floor(pageHeight() * scale);
    UIEdgeInsets e;
    // Keeps the content under the point in place by preserving its fraction of the page. On a
    // resting page 320 wide, scale 2 about x = 80 gives left = 80 - 640 * 80 / 320 = -80 and right
    // = 240; the point is a quarter of the way across before and after.
    e.left = point.x - w * (point.x - pageEdges_.left) / sw;
    e.top = point.y - h * (point.y - pageEdges_.top) / sh;
    e.right = w - pageWidth() + e.left;
    e.bottom = h - pageHeight() + e.top;
    return e;
}

UIEdgeInsets LTScrollView::fingerZoomEdges() {
    if (!touch1_ || !touch2_) return pageEdges_;
    CGPoint a = touchLocation(*touch1_), b = touchLocation(*touch2_);
    const CGFloat distance = std::hypot(b.x - a.x, b.y - a.y);
    // Zero marks a gesture with no measured distance yet, as touchesBegan() leaves it. The first
    // move then has a ratio of 1 and changes nothing.
    if (previousFingerDistance_ == 0) previousFingerDistance_ = distance;
    // Fingers on one spot give no ratio; the page stays as it is.
    if (previousFingerDistance_ <= 0 || distance <= 0) return pageEdges_;
    // Each call multiplies the present zoom by the change since the last one: 1.5 with the fingers
    // going from 100 to 120 apart becomes 1.8. There is no lower limit here; settleEdges() brings
    // a page below 1 back.
    const CGFloat scale =
        std::min(maximumZoomScale_, zoomFactor(pageEdges_) * distance / previousFingerDistance_);
    // Updated even when the scale was capped, so that closing the fingers zooms out at once
    // instead of first undoing the excess spread.
    previousFingerDistance_ = distance;
    // The centre was fixed when the second finger landed, so moving both fingers together does not
    // pan the page.
    return zoomedEdges(scale, centerOfFingers_);
}

void LTScrollView::setZoomScale(CGFloat scale, bool animated) {
    setZoomScale(scale, CGPointMake(pageWidth() / 2, pageHeight() / 2), animated);
}

void LTScrollView::setZoomScale(CGFloat scale, CGPoint point, bool animated) {
    // A scale above the maximum is ignored, not reduced to it.
    if (scale > maximumZoomScale_ || !zoomEnabled_) return;
    UIEdgeInsets target = zoomedEdges(scale, point);
    if (animated) {
        startAnimation(minus(target, pageEdges_), 0.3);
        return;
    }
    target = resisted(target);
    if (isZoomed(target) && !canZoom()) return;
    pageEdges_ = target;
    updateZooming(target);
    setNeedsLayout();
}

// Adding the negated edges ends at exactly zero on all four, which matters because isZoomed()
// compares edges for equality.
void LTScrollView::zoomToFit() { startAnimation(scaled(pageEdges_, -1), 0.3); }

// A positive distance brings all four edges inward from where they stand: 20 on a resting page 320
// wide leaves it 280 wide. A negative one spreads them.
void LTScrollView::zoomToDistance(CGFloat distance) {
    startAnimation(UIEdgeInsetsMake(distance, distance, -distance, -distance), 0.3);
}

// A zoom begins when either the current or the candidate edges are zoomed, so an animation can
// announce it before its first tick. It ends only once the current edges are not, so callers store
// new edges first. The page takes no touches of its own in between.
void LTScrollView::updateZooming(const UIEdgeInsets& candidate) {
    auto delegate = delegate_.lock();
    if (!zooming_ && (isZoomed(pageEdges_) || isZoomed(candidate))) {
        zooming_ = true;
        if (auto page = pageAtIndex(centerPageIndex_)) page->setUserInteractionEnabled(false);
        if (delegate) delegate->scrollViewDidBeginZooming(*this);
    } else if (zooming_ && !isZoomed(pageEdges_)) {
        zooming_ = false;
        if (auto page = pageAtIndex(centerPageIndex_)) page->setUserInteractionEnabled(true);
        if (delegate) delegate->scrollViewDidEndZooming(*this);
    }
}

bool LTScrollView::canZoom() {
    if (!zoomEnabled_ || holding_) return false;
    // Once a zoom has begun the delegate is not asked again, so it cannot be refused halfway.
    if (zooming_) return true;
    auto delegate = delegate_.lock();
    return !delegate || delegate->scrollViewShouldZoom(*this);
}

// ---- Resistance and settling -----------------------------------------------------

UIEdgeInsets LTScrollView::resisted(UIEdgeInsets p) {
    const UIEdgeInsets& cur = pageEdges_;
    const CGFloat z = zoomFactor(cur);
    const CGFloat pw = pageWidth(), ph = pageHeight();
    // A page being pinched below the view's size has each edge damped on its own, since no edge
    // leads the others.
    if (p.right - p.left < 0 || p.bottom - p.top < 0) {
        return {resist(cur.top, p.top, ph * z), resist(cur.left, p.left, pw * z), resist(cur.bottom, p.bottom, ph * z),
                resist(cur.right, p.right, pw * z)};
    }
    const bool twoFingers = touchCount_ == 2;
    // The follower keeps its distance from the resisted edge: from where it
    // was proposed under two fingers (a zoom), from where it stands under one.
    auto follow = [&](CGFloat& lead, CGFloat& follower, CGFloat leadCur, CGFloat followerCur, CGFloat max) {
        // With one finger and a lead going from 0 to a proposed 32 on a 320 page, both edges end
        // at 4.32. With two fingers and a follower proposed at 100, the lead ends at 4.32 and the
        // follower at 72.32, still 68 apart.
        const CGFloat base = twoFingers ? lead : leadCur;
        const CGFloat from = twoFingers ? follower : followerCur;
        const CGFloat moved = resist(leadCur, lead, max);
        follower = from + (moved - base);
        lead = moved;
    };
    if (twoFingers || isZoomed(cur)) {
        bool changed = true;
        if (p.top > 0)
            follow(p.top, p.bottom, cur.top, cur.bottom, ph);
        else if (p.bottom < 0)
            follow(p.bottom, p.top, cur.bottom, cur.top, ph);
        else
            changed = false;
        if (changed && ph > 0) {
            // Damping may change the height, so the width is adjusted equally on both sides to
            // keep the page's proportions. For a 320 x 480 page stretched to 600 x 960 the width
            // should be 640, so each side moves out by 20.
            const CGFloat spread = (pw / ph * stretchedHeight(p) - stretchedWidth(p)) / 2;
            p.left -= spread;
            p.right += spread;
        }
    }
    // Sideways, a page at its normal size is damped only where it has no neighbour: before the
    // first page and after the last. Elsewhere it follows the finger one to one.
    if (!isZoomed(cur)) {
        const bool first = centerPageIndex_ == 0;
        const bool last = isLastPage();
        const bool pastStart = isFlipped() ? p.left < 0 && first : p.left > 0 && first;
        const bool pastEnd = isFlipped() ? p.right > 0 && last : p.right < 0 && last;
        bool changed = true;
        if (pastStart)
            follow(p.left, p.right, cur.left, cur.right, pw);
        else if (pastEnd)
            follow(p.right, p.left, cur.right, cur.left, pw);
        else
            changed = false;
        if (changed && pw > 0) {
            const CGFloat spread = (ph / pw * stretchedWidth(p) - stretchedHeight(p)) / 2;
            p.top -= spread;
            p.bottom += spread;
        }
    }
    return p;
}

// Decided by position alone, not by speed: an edge must be more than kFlickDistance past its rest,
// and there must be a page on that side. In a flipped orientation the next page is on the left.
bool LTScrollView::isFlicked() {
    const bool first = isFirstPage(), last = isLastPage();
    if (isFlipped())
        return (pageEdges_.left > kFlickDistance && !last) || (pageEdges_.right < -kFlickDistance && !first);
    return (pageEdges_.left > kFlickDistance && !first) || (pageEdges_.right < -kFlickDistance && !last);
}

int LTScrollView::realPageIndex() {
    // A pinched page never turns, whatever its edges say.
    if (isPinched(pageEdges_) || !isFlicked()) return centerPageIndex_;
    const bool first = isFirstPage(), last = isLastPage();
    // The step to the page uncovered at the left: the previous one normally, the next one when
    // flipped.
    const int back = isFlipped() ? 1 : -1;
    if (pageEdges_.left > kFlickDistance && !(isFlipped() ? last : first)) return centerPageIndex_ + back;
    return centerPageIndex_ - back;
}

// Returns how far the edges still have to travel, not where they end, which is the form
// startAnimation() takes.
UIEdgeInsets LTScrollView::settleEdges() {
    const UIEdgeInsets& e = pageEdges_;
    if (isPinched(e)) return scaled(e, -1);
    // The page goes on until it has moved one full stride. With both edges at 100 and a stride of
    // 360, the remaining 260 ends at 360, which moveToPageAtIndex() then turns into 0 for the new
    // centre.
    if (isFlicked()) {
        CGFloat d;
        if (e.left >= 0)
            d = stride() - (std::abs(e.left) < std::abs(e.right) ? e.left : e.right);
        else
            d = -(stride() + (std::abs(pageStartEdges_.left) < std::abs(e.right) ? e.left : e.right));
        return {0, d, 0, d};
    }
    // A gap at one side is closed by moving both opposite edges alike, which keeps the zoom: a
    // left edge at 30 gives -30, a right edge at -20 gives 20.
    const CGFloat h = e.left > 0 ? -e.left : e.right < 0 ? -e.right : 0;
    const CGFloat v = e.top > 0 ? -e.top : e.bottom < 0 ? -e.bottom : 0;
    return {v, h, v, h};
}

void LTScrollView::settleIfNeeded() {
    // A pinched page springs back even with one finger still down, while a pulled one waits for
    // the last finger to lift. While a motion is running, startAnimation() drops the request.
    if ((isPinched(pageEdges_) || (touchCount_ == 0 && isPulled(pageEdges_))) && scrollEnabled_)
        startAnimation(settleEdges(), isFlicked() ? 0.4 : 0.3);
}

// ---- Touches ---------------------------------------------------------------------

void LTScrollView::widenTouchEdges(CGPoint point) {
    // Built up from all-zero edges: an edge still at 0 takes the point.
    UIEdgeInsets& t = touchEdges_;
    t.left = t.left == 0 ? point.x : std::min(t.left, point.x);
    t.right = t.right == 0 ? point.x : std::max(t.right, point.x);
    t.top = t.top == 0 ? point.y : std::min(t.top, point.y);
    t.bottom = t.bottom == 0 ? point.y : std::max(t.bottom, point.y);
}

// Rebuilt from nothing on each move, so the box around the fingers can shrink as well as grow.
// Touches that are not tracked are left out.
void LTScrollView::trackTouchEdges(const UITouchSet& touches) {
    touchEdges_ = UIEdgeInsets{};
    for (const Ref<UITouch>& touch : touches)
        if (touch == touch1_ || touch == touch2_) widenTouchEdges(touchLocation(*touch));
}

void LTScrollView::releaseTouch(const Ref<UITouch>& touch) {
    if (touch == touch1_) {
        // The remaining finger moves up, so a single tracked touch is always in touch1_;
        // touchesEnded() relies on this when it restarts the drag from it.
        touch1_ = std::move(touch2_);
        touch2_ = nullptr;
    } else if (touch == touch2_) {
        touch2_ = nullptr;
    } else {
        return;
    }
    --touchCount_;
}

void LTScrollView::cancelTapTimer() {
    if (tapTimer_) tapTimer_->invalidate();
    tapTimer_ = nullptr;
}

void LTScrollView::cancelHoldTimer() {
    if (holdingTimer_) holdingTimer_->invalidate();
    holdingTimer_ = nullptr;
}

void LTScrollView::touchesBegan(const UITouchSet& touches, UIEvent*) {
    if (touchCount_ >= 2) return;
    // A finger catches a moving page where it is. If the page was past the flick distance it
    // becomes the centre first, so the snapshots below are taken from edges that already describe
    // it.
    stopAnimation(false);
    auto delegate = delegate_.lock();
    for (const Ref<UITouch>& touch : touches) {
        if (touch == touch1_ || touch == touch2_) continue;
        // A second finger means a zoom; without zooming it is not tracked.
        if (touch1_ && (touch2_ || !zoomEnabled_)) continue;
        (touch1_ ? touch2_ : touch1_) = touch;
        ++touchCount_;
        const CGPoint point = touchLocation(*touch);
        // Both snapshots are retaken with the second finger included, so that its arrival does not
        // count as travel.
        if (touchCount_ == 2 && scrollEnabled_ && !holding_) {
            widenTouchEdges(point);
            touchStartEdges_ = touchEdges_;
            pageStartEdges_ = pageEdges_;
        } else if (touchCount_ == 1) {
            if (delegate) delegate->scrollViewTouchedDown(*this, *touch);
            if (holdInterval_ > 0) {
                cancelHoldTimer();
                Weak<LTScrollView> weak = self<LTScrollView>();
                // Fires only if the finger stays down without a move, since both moving and
                // lifting cancel it. From then on holding_ keeps moves from panning and makes
                // canZoom() refuse.
                holdingTimer_ = Timer::scheduled(holdInterval_, false, [weak](Timer&) {
                    auto scrollView = weak.lock();
                    if (!scrollView) return;
                    scrollView->holdingTimer_ = nullptr;
                    scrollView->holding_ = true;
                    if (auto d = scrollView->delegate_.lock()) d->scrollViewDidBeginHolding(*scrollView);
                });
            }
            if (scrollEnabled_ && !holding_) {
                touchEdges_ = UIEdgeInsetsMake(point.y, point.x, point.y, point.x);
                touchStartEdges_ = touchEdges_;
                pageStartEdges_ = pageEdges_;
                renewPosition_ = point;
            }
        }
        // The second tap withdraws the pending report of the first, so a double tap is not also
        // reported as a single one.
        if (touch->tapCount() == 2) cancelTapTimer();
    }
    previousFingerDistance_ = 0;
    if (touchCount_ == 2) {
        CGPoint a = touchLocation(*touch1_), b = touchLocation(*touch2_);
        centerOfFingers_ = CGPointMake((a.x + b.x) / 2, (a.y + b.y) / 2);
    }
}

void LTScrollView::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    cancelHoldTimer();
    // While a timer drives the edges, finger moves are ignored; otherwise the two would overwrite
    // each other.
    if (!scrollEnabled_ || holding_ || touchCount_ == 0 || animationTimer_) return;
    if (!dragging_) {
        dragging_ = true;
        cancelTapTimer();
        if (auto delegate = delegate_.lock()) delegate->scrollViewWillBeginDragging(*this);
    }
    // Takes all touches of the event where there is one, because a finger that did not move may be
    // missing from the set passed in, and the box needs both.
    trackTouchEdges(event ? event->allTouches() : touches);
    const bool zoomGesture = touchCount_ == 2 && zoomEnabled_;
    UIEdgeInsets proposed = pageEdges_;
    // With one finger all sides of the box move alike, so this is a pan: a finger going from 100
    // to 130 puts a page that started at 0 on 30.
    proposed.left = pageStartEdges_.left + (touchEdges_.left - touchStartEdges_.left);
    proposed.right = pageStartEdges_.right + (touchEdges_.right - touchStartEdges_.right);
    // A page at rest size under one finger slides only sideways; its top and bottom edges stay
    // put.
    if ((touchCount_ == 2 || zoomed()) && zoomEnabled_ && !holding_) {
        proposed.top = pageStartEdges_.top + (touchEdges_.top - touchStartEdges_.top);
        proposed.bottom = pageStartEdges_.bottom + (touchEdges_.bottom - touchStartEdges_.bottom);
    }
    UIEdgeInsets target;
    if (zoomGesture) {
        target = resisted(fingerZoomEdges());
        executingZoomGesture_ = true;
    } else {
        target = resisted(proposed);
        executingZoomGesture_ = false;
    }
    // The speed is the distance covered since the previous move, and inertiaTick() uses it as
    // points per tick.
    inertiaSpeed_ = CGPointMake(touchEdges_.left - renewPosition_.x, touchEdges_.top - renewPosition_.y);
    renewPosition_ = CGPointMake(touchEdges_.left, touchEdges_.top);
    // A refused zoom leaves before the edges are stored, so the page stays exactly as it was.
    if (isZoomed(target) && !canZoom()) return;
    pageEdges_ = target;
    updateZooming(target);
    setNeedsLayout();
}

void LTScrollView::touchesEnded(const UITouchSet& touches, UIEvent*) {
    cancelHoldTimer();
    auto delegate = delegate_.lock();
    if (holding_) {
        holding_ = false;
        if (delegate) delegate->scrollViewDidEndHolding(*this);
    }
    for (const Ref<UITouch>& touch : touches) {
        if (touch != touch1_ && touch != touch2_) continue;
        releaseTouch(touch);
        if (touchCount_ == 0) {
            if (touch->tapCount() == 1 && !dragging_) {
                executingZoomGesture_ = false;
                if (delegate) delegate->scrollViewTouchedUpInside(*this, *touch);
                cancelTapTimer();
                Weak<LTScrollView> weak = self<LTScrollView>();
                // The tap is reported after 0.2 seconds, giving a second tap or a drag time to
                // cancel it; the touched-up call above comes without delay.
                tapTimer_ = Timer::scheduled(0.2, false, [weak, touch](Timer&) {
                    auto scrollView = weak.lock();
                    if (!scrollView) return;
                    scrollView->tapTimer_ = nullptr;
                    if (auto d = scrollView->delegate_.lock()) d->scrollViewTapped(*scrollView, *touch);
                });
            } else if (touch->tapCount() == 2 && canZoom()) {
                // A double tap toggles: a zoomed page goes back to fitted, another zooms about the
                // finger to the maximum over 1.3, about 3.08 for a maximum of 4.
                if (zoomed())
                    zoomToFit();
                else
                    setZoomScale(maximumZoomScale_ / 1.3, touchLocation(*touch), true);
            }
            // Inertia needs a zoomed page and a last move of at least one whole point along both
            // axes.
            if (scrollEnabled_ && zoomed() && std::abs(std::trunc(inertiaSpeed_.x)) >= 1 &&
                std::abs(std::trunc(inertiaSpeed_.y)) >= 1) {
                inertiaSpeed_.x *= 1.5;
                inertiaSpeed_.y *= 1.5;
                pageStartEdges_ = pageEdges_;
                if (delegate) delegate->scrollViewWillBeginDecelerating(*this);
                // A double tap may just have started its own animation, which then keeps the
                // shared timer.
                if (!animationTimer_) startInertia();
            }
            if (dragging_) {
                dragging_ = false;
                if (delegate) delegate->scrollViewDidEndDragging(*this, true);
            }
        } else if (touchCount_ == 1) {
            const CGPoint point = touchLocation(*touch1_);
            // The box shrinks from two fingers to one point here. Without new snapshots, the next
            // move would read the gap between the fingers as travel and make the page jump.
            touchEdges_ = touchStartEdges_ = UIEdgeInsetsMake(point.y, point.x, point.y, point.x);
            pageStartEdges_ = pageEdges_;
            renewPosition_ = point;
            executingZoomGesture_ = false;
        }
    }
    // If inertia has started, this request is dropped because the timer is taken; inertiaTick()
    // asks again when it ends.
    settleIfNeeded();
}

void LTScrollView::touchesCancelled(const UITouchSet& touches, UIEvent*) {
    cancelHoldTimer();
    for (const Ref<UITouch>& touch : touches) releaseTouch(touch);
    // While one finger is still tracked the page keeps its edges; it returns to rest when the last
    // one is cancelled.
    if (touchCount_ > 0) return;
    stopAnimation(true);
    dragging_ = false;
    executingZoomGesture_ = false;
    pageEdges_ = UIEdgeInsets{};
    updateZooming(pageEdges_);
    setNeedsLayout();
}

// Later moves of the forgotten fingers are ignored, since the count is zero. The edges are not
// cleared as such, so reloadData() and restForNewShape() do that themselves.
void LTScrollView::cancelTouches() {
    stopAnimation(true);
    dragging_ = false;
    updateZooming(UIEdgeInsets{});
    touch1_ = touch2_ = nullptr;
    touchCount_ = 0;
}

// ---- Animations ------------------------------------------------------------------

void LTScrollView::startAnimation(UIEdgeInsets delta, double duration) {
    // A second request during a motion is dropped, not queued.
    if (animationTimer_) return;
    pageStartEdges_ = pageEdges_;
    // Passing the distance as the candidate announces a zoom before the first tick. A plain slide
    // has equal opposite values and so does not count as one.
    updateZooming(delta);
    cancelTapTimer();
    animateEdges_ = delta;
    animationDuration_ = duration;
    animationStartTime_ = LoopClock::seconds();
    Weak<LTScrollView> weak = self<LTScrollView>();
    animationTimer_ = Timer::scheduled(kAnimationInterval, true, [weak](Timer&) {
        if (auto scrollView = weak.lock()) scrollView->animationTick();
    });
}

void LTScrollView::animationTick() {
    const double t = LoopClock::seconds() - animationStartTime_;
    double f = 0;
    // Fast at first and slowing to a stop: halfway through the duration, (-0.5)^3 + 1 = 0.875 of
    // the distance is covered. Each tick works from the start edges and the clock, so late ticks
    // add no drift.
    if (t > 0 && animationDuration_ > 0) f = std::min(1.0, std::pow(t / animationDuration_ - 1, 3) + 1);
    if (t > 0 && animationDuration_ <= 0) f = 1;
    pageEdges_ = plus(pageStartEdges_, scaled(animateEdges_, f));
    setNeedsLayout();
    if (f < 1) return;
    // The final position is laid out before stopAnimation() may change the centre and re-express
    // the edges.
    layoutIfNeeded();
    stopAnimation(false);
    if (auto delegate = delegate_.lock()) delegate->scrollViewDidEndDecelerating(*this);
}

void LTScrollView::stopAnimation(bool resetEdges) {
    if (!animationTimer_) return;
    animationTimer_->invalidate();
    // Cleared before the delegate is called and the page moved, so a nested call returns at the
    // check above.
    animationTimer_ = nullptr;
    decelerating_ = false;
    updateZooming(UIEdgeInsets{});
    const int page = realPageIndex();
    if (page != centerPageIndex_ || isPinched(pageEdges_)) moveToPageAtIndex(page, resetEdges);
}

// The caller makes sure that no timer is running. Sharing animationTimer_ means that a new touch
// stops inertia just as it stops an animation.
void LTScrollView::startInertia() {
    decelerating_ = true;
    cancelTapTimer();
    Weak<LTScrollView> weak = self<LTScrollView>();
    animationTimer_ = Timer::scheduled(kAnimationInterval, true, [weak](Timer&) {
        if (auto scrollView = weak.lock()) scrollView->inertiaTick();
    });
}

void LTScrollView::inertiaTick() {
    // A page pulled past its edge slows twice as fast.
    const CGFloat rate = decelerationRate_ * (isPulled(pageEdges_) ? 0.5 : 1.0);
    // At the default rate of 0.9 a speed of 10 becomes 9, or 4.5 when an edge is pulled past its
    // limit.
    inertiaSpeed_.x *= rate;
    inertiaSpeed_.y *= rate;
    // All four edges get the same shift per axis, so the zoom does not change while coasting.
    pageEdges_ = plus(pageEdges_, UIEdgeInsetsMake(inertiaSpeed_.y, inertiaSpeed_.x, inertiaSpeed_.y, inertiaSpeed_.x));
    updateZooming(pageEdges_);
    setNeedsLayout();
    // Ends when both speeds are below one point per tick: 15 at a rate of 0.9 takes 26 ticks,
    // about 0.65 seconds. A rate of 1 or more would not bring the speed down.
    if (std::trunc(inertiaSpeed_.x) != 0 || std::trunc(inertiaSpeed_.y) != 0) return;
    stopAnimation(false);
    decelerating_ = false;
    inertiaSpeed_ = CGPointZero;
    if (auto delegate = delegate_.lock()) delegate->scrollViewDidEndDecelerating(*this);
    // Has to follow stopAnimation(), since startAnimation() does nothing while the timer is set.
    // It pulls back a page that coasted past its edge.
    settleIfNeeded();
}

} // namespace zd
