/*
 * Keeps a tree of views and, beside it, the matching tree of layers. bounds_, center_ and
 * transform_ hold a view's geometry; the frame is computed from them, and changes are copied into
 * the layer. Setters that can animate return early when nothing changes, then hand the old state
 * to a recording Animator, and only then store the new value. Layout and drawing are merely
 * flagged and left to a later display pass. Subviews are held by counted reference but superview_
 * is a bare pointer, so list, pointer and layer must change together.
 */
#include "platform/ui/UIView.h"

#include "platform/graphics/UIColor.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/Animator.h"
#include "platform/ui/detail/DisplayPass.h"

#include <algorithm>
#include <stdexcept>

namespace zd {

namespace {

// Captures the values an animation can start from, so it has to be called before the new value is
// stored.
detail::PresentationState modelState(const UIView& view) {
    return {view.center(), view.bounds(), view.transform(), view.alpha()};
}

// Grows or shrinks one axis of a subview's frame by the superview's change,
// sharing it among the flexible parts in proportion to their sizes (evenly
// when those are all zero).
void resizeAxis(CGFloat& position, CGFloat& size, CGFloat oldExtent, CGFloat newExtent, bool flexibleMin,
                bool flexibleSize, bool flexibleMax) {
    // Example: an extent going from 300 to 360 with position 50, size 100 and far margin 150,
    // where size and far margin are flexible. The total is 250, so size gains 60 * 100 / 250 = 24
    // and becomes 124, the far margin ends at 186 and the position stays 50.
    CGFloat delta = newExtent - oldExtent;
    int flexible = int(flexibleMin) + int(flexibleSize) + int(flexibleMax);
    if (delta == 0 || flexible == 0) return;
    // Both margins are taken before position and size change, as those are updated in place.
    // Negative parts, such as the far margin of a subview that sticks out, count as 0 in the
    // shares.
    CGFloat minMargin = position, maxMargin = oldExtent - position - size;
    CGFloat total = (flexibleMin ? std::max<CGFloat>(minMargin, 0) : 0) + (flexibleSize ? std::max<CGFloat>(size, 0) : 0) +
                    (flexibleMax ? std::max<CGFloat>(maxMargin, 0) : 0);
    auto share = [&](bool isFlexible, CGFloat part) -> CGFloat {
        if (!isFlexible) return 0;
        if (total <= 0) return delta / flexible;
        return delta * std::max<CGFloat>(part, 0) / total;
    };
    // The far margin has no variable of its own; its share is whatever position and size leave
    // over.
    position += share(flexibleMin, minMargin);
    size += share(flexibleSize, size);
}

// Concat applies its first argument first, so the result maps view's coordinates outward, one
// superview at a time. stop's own transform is left out; with a null stop the walk includes the
// root's.
CGAffineTransform chainTransform(const UIView* view, const UIView* stop) {
    CGAffineTransform t = CGAffineTransformIdentity;
    for (const UIView* v = view; v && v != stop; v = v->superviewPointer())
        t = CGAffineTransformConcat(t, v->transformToSuperview());
    return t;
}

// Screen space: every window's own transform maps its coordinates to the
// screen. Views outside any window use their root's superview space.
CGAffineTransform toScreen(const UIView* view) { return chainTransform(view, nullptr); }

// The part of toScreen that lies above the window's own coordinates. Conversions with a null view
// cancel it out, which leaves window coordinates, or the root view's coordinates when there is no
// window.
CGAffineTransform windowSpaceToScreen(const UIView* view) {
    if (UIWindow* window = view->windowPointer()) return window->transformToSuperview();
    const UIView* root = view;
    while (root->superviewPointer()) root = root->superviewPointer();
    return root->transformToSuperview();
}

} // namespace

UIView::UIView() : UIView(CGRectZero) {}

UIView::UIView(CGRect frame) : transform_(CGAffineTransformIdentity), layer_(make<CALayer>()) {
    // A frame of (10, 20, 100, 40) becomes bounds (0, 0, 100, 40) and center (60, 40). The fields
    // are set directly, not through setFrame, so creating a view inside an animation block records
    // no change.
    frame = CGRectStandardize(frame);
    bounds_ = CGRectMake(0, 0, frame.size.width, frame.size.height);
    center_ = CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame));
    layer_->view_ = this;
    layer_->opaque_ = opaque_;
    syncLayerGeometry();
}

UIView::~UIView() {
    // Subviews, the layer and recognizers may be held elsewhere and outlive this view, so each
    // bare pointer back to it is cleared.
    for (const Ref<UIView>& subview : subviews_) {
        subview->superview_ = nullptr;
        subview->layer_->detachFromSuperlayer();
    }
    layer_->view_ = nullptr;
    layer_->detachFromSuperlayer();
    for (const Ref<UIGestureRecognizer>& recognizer : gestureRecognizers_) recognizer->view_ = nullptr;
}

void UIView::addGestureRecognizer(const Ref<UIGestureRecognizer>& recognizer) {
    if (!recognizer || recognizer->view_ == this) return;
    // A recognizer belongs to one view at a time. This comes before view_ is set below because
    // removal clears view_.
    if (UIView* old = recognizer->view_) old->removeGestureRecognizer(recognizer);
    recognizer->view_ = this;
    gestureRecognizers_.push_back(recognizer);
}

void UIView::removeGestureRecognizer(const Ref<UIGestureRecognizer>& recognizer) {
    auto it = std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer);
    if (it == gestureRecognizers_.end()) return;
    recognizer->view_ = nullptr;
    recognizer->reset();
    // Erased last, because the argument may be a reference to this very entry of the list.
    gestureRecognizers_.erase(it);
}

void UIView::syncLayerGeometry() {
    CALayer& l = *layer_;
    l.bounds_ = bounds_;
    // The layer's position is where its anchor point lies, while center_ is the middle of the
    // view. With the anchor at (0.5, 0.5) they agree; with the anchor at (0, 0), center (60, 40)
    // and size 100 by 40 the position is (10, 20).
    l.position_ = {center_.x + (l.anchorPoint_.x - 0.5) * bounds_.size.width,
                   center_.y + (l.anchorPoint_.y - 0.5) * bounds_.size.height};
    // Written only when the affine part differs, so 3D terms set on the layer survive a mere move
    // or resize.
    if (CATransform3DGetAffineTransform(l.transform_) != transform_) l.transform_ = CATransform3DMakeAffineTransform(transform_);
}

// Brings the layer order in line with subviews_, which must already hold the subview at its new
// place. Inserting just below the next subview's layer, not at a numeric index, allows for
// sublayers that belong to no view.
void UIView::placeSublayerOf(const UIView& subview) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const Ref<UIView>& v) { return v.get() == &subview; });
    if (it == subviews_.end()) return;
    const CALayer* next = it + 1 == subviews_.end() ? nullptr : (*(it + 1))->layer_.get();
    if (next && next->superlayer_ == layer_.get()) layer_->insertSublayerBelow(subview.layer_, next);
    else layer_->addSublayer(subview.layer_);
}

// --- Geometry ---------------------------------------------------------------

CGRect UIView::frame() const {
    // The rectangle is centred on the origin because the transform acts about the view's center.
    // Bounds of 100 by 40 turned by 90 degrees at center (60, 40) give the frame (40, -10, 40,
    // 100), the box around the turned view.
    CGRect local = CGRectMake(-bounds_.size.width / 2, -bounds_.size.height / 2, bounds_.size.width, bounds_.size.height);
    if (!CGAffineTransformIsIdentity(transform_)) local = CGRectApplyAffineTransform(local, transform_);
    return CGRectOffset(local, center_.x, center_.y);
}

// Goes through setCenter and setBoundsSize, which do the recording, layer update and layout. The
// bounds origin, and so any scroll offset, is kept.
void UIView::setFrame(CGRect frame) {
    frame = CGRectStandardize(frame);
    CGPoint center = CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame));
    if (center != center_) setCenter(center);
    CGSize size = frame.size;
    if (!CGAffineTransformIsIdentity(transform_)) {
        // Keep the frame the bounding box of the transformed bounds where the
        // transform is a scale; other transforms keep their bounds.
        if (transform_.b != 0 || transform_.c != 0 || transform_.a == 0 || transform_.d == 0) return;
        // A frame width of 200 under a scale of 2 means a bounds width of 100. The absolute value
        // handles mirroring, where the scale is negative.
        size = CGSizeMake(size.width / std::fabs(transform_.a), size.height / std::fabs(transform_.d));
    }
    setBoundsSize(size);
}

void UIView::setBounds(CGRect bounds) {
    bounds = CGRectStandardize(bounds);
    if (bounds == bounds_) return;
    if (bounds.origin != bounds_.origin) {
        auto& animator = detail::Animator::shared();
        if (animator.isRecording()) animator.recordChange(*this, modelState(*this));
        bounds_.origin = bounds.origin;
        // Center and size have not changed at this point, so the layer's position still holds and
        // only its bounds need copying.
        layer_->bounds_ = bounds_;
        // Scrolling lays the content out again (a table fills in rows).
        setNeedsLayout();
        setNeedsDisplay();
    }
    setBoundsSize(bounds.size);
}

void UIView::setBoundsSize(CGSize size) {
    if (size == bounds_.size) return;
    auto& animator = detail::Animator::shared();
    if (animator.isRecording()) animator.recordChange(*this, modelState(*this));
    CGSize old = bounds_.size;
    bounds_.size = size;
    syncLayerGeometry();
    // Runs after the new size is stored, since each subview reads it from its superview and gets
    // only the old size as an argument.
    if (autoresizesSubviews_) resizeSubviewsWithOldSize(old);
    setNeedsLayout();
    setNeedsDisplay();
}

void UIView::setCenter(CGPoint center) {
    if (center == center_) return;
    auto& animator = detail::Animator::shared();
    if (animator.isRecording()) animator.recordChange(*this, modelState(*this));
    center_ = center;
    syncLayerGeometry();
    // A move neither lays out nor redraws the view; it only has to be shown at its new place, and
    // without a superview there is nothing to update.
    if (superview_) detail::setNeedsDisplayPass();
}

void UIView::setTransform(CGAffineTransform transform) {
    if (transform == transform_) return;
    auto& animator = detail::Animator::shared();
    if (animator.isRecording()) animator.recordChange(*this, modelState(*this));
    transform_ = transform;
    syncLayerGeometry();
    detail::setNeedsDisplayPass();
}

CGAffineTransform UIView::transformToSuperview() const {
    // Three steps: move the middle of the bounds to the origin, apply the transform there, then
    // move to center_. With bounds origin (0, 50), size 100 by 40, center (60, 40) and no
    // transform, the point (0, 50) goes to (-50, -20) and then to (10, 20).
    CGAffineTransform t = CGAffineTransformMakeTranslation(-bounds_.origin.x - bounds_.size.width / 2,
                                                           -bounds_.origin.y - bounds_.size.height / 2);
    t = CGAffineTransformConcat(t, transform_);
    return CGAffineTransformConcat(t, CGAffineTransformMakeTranslation(center_.x, center_.y));
}

CGAffineTransform UIView::transformToWindow() const { return chainTransform(this, windowPointer()); }

void UIView::resizeSubviewsWithOldSize(CGSize oldSize) {
    // Iterates over a copy, so a change to the list during resizing cannot invalidate the loop.
    std::vector<Ref<UIView>> subviews = subviews_;
    for (const Ref<UIView>& subview : subviews) subview->resizeWithOldSuperviewSize(oldSize);
}

void UIView::resizeWithOldSuperviewSize(CGSize oldSize) {
    if (autoresizingMask_ == UIViewAutoresizingNone || !superview_) return;
    CGSize newSize = superview_->bounds().size;
    CGRect f = frame();
    unsigned m = autoresizingMask_;
    resizeAxis(f.origin.x, f.size.width, oldSize.width, newSize.width, m & UIViewAutoresizingFlexibleLeftMargin,
               m & UIViewAutoresizingFlexibleWidth, m & UIViewAutoresizingFlexibleRightMargin);
    resizeAxis(f.origin.y, f.size.height, oldSize.height, newSize.height, m & UIViewAutoresizingFlexibleTopMargin,
               m & UIViewAutoresizingFlexibleHeight, m & UIViewAutoresizingFlexibleBottomMargin);
    setFrame(f);
}

// --- Hierarchy ----------------------------------------------------------------

Ref<UIView> UIView::superview() const {
    // Turns the bare pointer into a counted reference; the result is null once the superview's
    // destruction has begun.
    return superview_ ? std::static_pointer_cast<UIView>(superview_->weak_from_this().lock()) : nullptr;
}

// Only the root of the chain is examined, so a window without a superview returns itself, and a
// tree whose root is no window gives null.
UIWindow* UIView::windowPointer() const {
    const UIView* v = this;
    while (v->superview_) v = v->superview_;
    return dynamic_cast<UIWindow*>(const_cast<UIView*>(v));
}

Ref<UIWindow> UIView::window() const {
    UIWindow* window = windowPointer();
    return window ? std::static_pointer_cast<UIWindow>(window->weak_from_this().lock()) : nullptr;
}

Ref<UIViewController> UIView::owningViewController() const {
    return viewController_ ? std::static_pointer_cast<UIViewController>(viewController_->weak_from_this().lock())
                           : nullptr;
}

// A view counts as its own descendant; insertSubviewAt relies on this to refuse adding a view to
// itself.
bool UIView::isDescendantOfView(const UIView* view) const {
    for (const UIView* v = this; v; v = v->superview_)
        if (v == view) return true;
    return false;
}

// Searches depth first, starting with this view. When tags repeat, a match deep inside an earlier
// subview wins over a later subview itself.
Ref<UIView> UIView::viewWithTag(long tag) {
    if (tag_ == tag) return std::static_pointer_cast<UIView>(weak_from_this().lock());
    for (const Ref<UIView>& subview : subviews_)
        if (Ref<UIView> found = subview->viewWithTag(tag)) return found;
    return nullptr;
}

void UIView::addSubview(const Ref<UIView>& view) { insertSubviewAt(view, subviews_.size()); }

void UIView::insertSubviewAtIndex(const Ref<UIView>& view, size_t index) { insertSubviewAt(view, index); }

void UIView::insertSubviewAboveSubview(const Ref<UIView>& view, const Ref<UIView>& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    insertSubviewAt(view, it == subviews_.end() ? subviews_.size() : size_t(it - subviews_.begin()) + 1);
}

void UIView::insertSubviewBelowSubview(const Ref<UIView>& view, const Ref<UIView>& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    // An unknown sibling puts the view on top, here as well as in insertSubviewAboveSubview.
    insertSubviewAt(view, it == subviews_.end() ? subviews_.size() : size_t(it - subviews_.begin()));
}

// Order matters to the hooks: the will calls run while the view is still in its old place, then
// list, superview_ and layer change together, and the did calls see the finished state. Window
// hooks run only if the window differs, so moving between two superviews in one window does not
// trigger them.
void UIView::insertSubviewAt(const Ref<UIView>& view, size_t index) {
    if (!view) return;
    // A loop in the tree would make every walk along superview_ endless.
    if (isDescendantOfView(view.get())) throw std::logic_error("UIView: a view cannot become its own subview");
    // Keeps the view alive between leaving the old list and entering the new one.
    Ref<UIView> keep = view;
    if (view->superview_ == this) {
        // A move within the same superview changes only the order.
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        size_t from = size_t(it - subviews_.begin());
        subviews_.erase(it);
        // The index was given for the list before the erase. Adding A again to [A, B, C] asks for
        // index 3, which becomes 2 and gives [B, C, A].
        if (index > from) --index;
        subviews_.insert(subviews_.begin() + std::ptrdiff_t(std::min(index, subviews_.size())), view);
        placeSublayerOf(*view);
        detail::setNeedsDisplayPass();
        return;
    }
    // Both windows are looked up before anything moves, because the lookup follows superview_.
    UIWindow* oldWindow = view->windowPointer();
    UIWindow* newWindow = windowPointer();
    view->willMoveToSuperview(this);
    if (oldWindow != newWindow) view->notifyWindowChange(newWindow, false);
    if (UIView* old = view->superview_) {
        old->willRemoveSubview(view);
        // The hook may have moved the view; take it from wherever it is now.
        if (UIView* current = view->superview_) {
            auto& list = current->subviews_;
            list.erase(std::find(list.begin(), list.end(), view));
            view->superview_ = nullptr;
            view->layer_->detachFromSuperlayer();
        }
    }
    // Clamped, so an index past the end means on top, also when a hook has shortened the list
    // meanwhile.
    subviews_.insert(subviews_.begin() + std::ptrdiff_t(std::min(index, subviews_.size())), view);
    view->superview_ = this;
    placeSublayerOf(*view);
    if (oldWindow != newWindow) view->notifyWindowChange(newWindow, true);
    view->didMoveToSuperview();
    didAddSubview(view);
    // A view flagged for layout while it was elsewhere has unmarked ancestors here; marking them
    // restores the invariant, or the layout pass could skip this branch.
    view->markAncestorsForLayout();
    detail::setNeedsDisplayPass();
}

void UIView::removeFromSuperview() {
    UIView* parent = superview_;
    if (!parent) return;
    // The superview's list may hold the last reference; without this one the view could be
    // destroyed before its did hooks run.
    Ref<UIView> keep = std::static_pointer_cast<UIView>(weak_from_this().lock());
    UIWindow* oldWindow = windowPointer();
    parent->willRemoveSubview(keep);
    willMoveToSuperview(nullptr);
    if (oldWindow) notifyWindowChange(nullptr, false);
    // Hooks may have moved the view already.
    if (superview_ == parent) {
        auto& list = parent->subviews_;
        list.erase(std::find_if(list.begin(), list.end(), [&](const Ref<UIView>& v) { return v.get() == this; }));
        superview_ = nullptr;
        layer_->detachFromSuperlayer();
    }
    if (oldWindow) notifyWindowChange(nullptr, true);
    didMoveToSuperview();
    detail::setNeedsDisplayPass();
}

// Called twice per change, before and after the move, for the view first and then its whole
// subtree. In the first call windowPointer still finds the old window, which is told of each
// leaving view. Subviews are copied because hooks may change the list.
void UIView::notifyWindowChange(UIWindow* newWindow, bool after) {
    if (!after) {
        if (UIWindow* oldWindow = windowPointer()) oldWindow->viewWillLeaveWindow(*this);
        willMoveToWindow(newWindow);
    } else {
        didMoveToWindow();
    }
    std::vector<Ref<UIView>> subviews = subviews_;
    for (const Ref<UIView>& subview : subviews) subview->notifyWindowChange(newWindow, after);
}

void UIView::bringSubviewToFront(const Ref<UIView>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    // Moves one entry to the end and keeps the order of the others: B in [A, B, C, D] gives [A, C,
    // D, B].
    std::rotate(it, it + 1, subviews_.end());
    layer_->addSublayer(view->layer_);
    detail::setNeedsDisplayPass();
}

void UIView::sendSubviewToBack(const Ref<UIView>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    std::rotate(subviews_.begin(), it, it + 1);
    // Index 0 puts the layer below sublayers that belong to no subview as well.
    layer_->insertSublayerAtIndex(view->layer_, 0);
    detail::setNeedsDisplayPass();
}

void UIView::exchangeSubviewAtIndexWithSubviewAtIndex(size_t index1, size_t index2) {
    // An index out of range leaves the order untouched.
    if (index1 >= subviews_.size() || index2 >= subviews_.size()) return;
    std::swap(subviews_[index1], subviews_[index2]);
    // The two layers trade places; other sublayers keep theirs.
    auto& layers = layer_->sublayers_;
    auto a = std::find(layers.begin(), layers.end(), subviews_[index1]->layer_);
    auto b = std::find(layers.begin(), layers.end(), subviews_[index2]->layer_);
    if (a != layers.end() && b != layers.end()) std::iter_swap(a, b);
    detail::setNeedsDisplayPass();
}

// Empty hooks for subclasses; insertSubviewAt, removeFromSuperview and notifyWindowChange call
// them.
void UIView::didAddSubview(const Ref<UIView>&) {}
void UIView::willRemoveSubview(const Ref<UIView>&) {}
void UIView::willMoveToSuperview(UIView*) {}
void UIView::didMoveToSuperview() {}
void UIView::willMoveToWindow(UIWindow*) {}
void UIView::didMoveToWindow() {}

// --- Appearance ---------------------------------------------------------------

void UIView::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    layer_->hidden_ = hidden;
    if (hidden) {
        // Hiding is reported to the window like leaving it, though the view stays in the tree.
        // Showing it again reports nothing.
        if (UIWindow* window = windowPointer()) window->viewWillLeaveWindow(*this);
    }
    detail::setNeedsDisplayPass();
}

void UIView::setAlpha(CGFloat alpha) {
    // Clamped before the comparison, so setting 1.5 on a fully opaque view counts as no change.
    alpha = std::clamp<CGFloat>(alpha, 0, 1);
    if (alpha == alpha_) return;
    auto& animator = detail::Animator::shared();
    if (animator.isRecording()) animator.recordChange(*this, modelState(*this));
    alpha_ = alpha;
    layer_->opacity_ = float(alpha);
    detail::setNeedsDisplayPass();
}

void UIView::setClipsToBounds(bool clips) {
    clipsToBounds_ = clips;
    layer_->masksToBounds_ = clips;
    detail::setNeedsDisplayPass();
}

void UIView::setBackgroundColor(const Ref<UIColor>& color) {
    backgroundColor_ = color;
    // The layer gets the resolved color value; a null color becomes an empty optional, not a
    // transparent color.
    layer_->backgroundColor_ = color ? std::optional<CGColor>(color->CGColor()) : std::nullopt;
    setNeedsDisplay();
}

void UIView::setContentMode(UIViewContentMode mode) {
    contentMode_ = mode;
    setNeedsDisplay();
}

// --- Hit testing and conversion -----------------------------------------------

bool UIView::pointInside(CGPoint point, UIEvent*) { return CGRectContainsPoint(bounds_, point); }

Ref<UIView> UIView::hitTest(CGPoint point, UIEvent* event) {
    // Cuts off the whole branch, since subviews are asked only further down: one disabled view
    // also blocks touches to everything inside it.
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01) return nullptr;
    // Subviews are not asked about points outside, so with the default pointInside a part that
    // sticks out of its superview receives no hits.
    if (!pointInside(point, event)) return nullptr;
    std::vector<Ref<UIView>> subviews = subviews_;
    // From last to first, because later subviews lie in front. If none takes the point, this view
    // is the hit.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        CGPoint local = CGPointApplyAffineTransform(point, CGAffineTransformInvert((*it)->transformToSuperview()));
        if (Ref<UIView> hit = (*it)->hitTest(local, event)) return hit;
    }
    return std::static_pointer_cast<UIView>(weak_from_this().lock());
}

CGPoint UIView::convertPointToView(CGPoint point, const UIView* view) const {
    CGAffineTransform target = view ? toScreen(view) : windowSpaceToScreen(this);
    // Out to screen space from this view, then back in through the inverse of the target. This
    // also works between views in different windows.
    CGAffineTransform t = CGAffineTransformConcat(toScreen(this), CGAffineTransformInvert(target));
    return CGPointApplyAffineTransform(point, t);
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIView* view) const {
    CGAffineTransform source = view ? toScreen(view) : windowSpaceToScreen(this);
    CGAffineTransform t = CGAffineTransformConcat(source, CGAffineTransformInvert(toScreen(this)));
    return CGPointApplyAffineTransform(point, t);
}

CGRect UIView::convertRectToView(CGRect rect, const UIView* view) const {
    CGAffineTransform target = view ? toScreen(view) : windowSpaceToScreen(this);
    // With a rotation in between, the result is the box around the turned rectangle and so may be
    // larger than rect.
    return CGRectApplyAffineTransform(rect, CGAffineTransformConcat(toScreen(this), CGAffineTransformInvert(target)));
}

CGRect UIView::convertRectFromView(CGRect rect, const UIView* view) const {
    CGAffineTransform source = view ? toScreen(view) : windowSpaceToScreen(this);
    return CGRectApplyAffineTransform(rect, CGAffineTransformConcat(source, CGAffineTransformInvert(toScreen(this))));
}

// --- Layout and display ---------------------------------------------------------

// Invariant: a view whose subtree needs layout has every ancestor marked too,
// so the pass can skip unmarked branches.
void UIView::markAncestorsForLayout() {
    subtreeNeedsLayout_ = true;
    // Stops at the first ancestor already marked: by the invariant, those above it are marked too.
    for (UIView* v = superview_; v && !v->subtreeNeedsLayout_; v = v->superview_) v->subtreeNeedsLayout_ = true;
}

void UIView::setNeedsLayout() {
    needsLayout_ = true;
    markAncestorsForLayout();
    detail::setNeedsDisplayPass();
}

// Lays out at once from this view downward; superviews that wait for layout keep their flags.
void UIView::layoutIfNeeded() { layoutSubtree(*this); }

void UIView::layoutSubtree(UIView& view) {
    if (!view.subtreeNeedsLayout_ && !view.needsLayout_) return;
    Ref<UIView> keep = std::static_pointer_cast<UIView>(view.weak_from_this().lock());
    view.subtreeNeedsLayout_ = false;
    if (view.needsLayout_) {
        // Cleared before the call, so a setNeedsLayout made inside layoutSubviews is kept for
        // another pass and not wiped out afterwards.
        view.needsLayout_ = false;
        view.layoutSubviews();
    }
    // Copied after layoutSubviews, so subviews it has just added are laid out in the same pass.
    std::vector<Ref<UIView>> subviews = view.subviews_;
    for (const Ref<UIView>& subview : subviews) layoutSubtree(*subview);
}

// The default is the current size, so sizeToFit changes nothing unless a subclass overrides this.
CGSize UIView::sizeThatFits(CGSize) const { return bounds_.size; }

void UIView::sizeToFit() {
    CGSize size = sizeThatFits(bounds_.size);
    CGRect f = frame();
    // Keeps the frame's origin, so the view grows right and down and its center moves.
    setFrame(CGRectMake(f.origin.x, f.origin.y, size.width, size.height));
}

void UIView::setNeedsDisplay() {
    needsDisplay_ = true;
    detail::setNeedsDisplayPass();
}

// The rectangle is ignored: the whole view is redrawn.
void UIView::setNeedsDisplayInRect(CGRect) { setNeedsDisplay(); }

void UIView::drawRect(CGRect) {}

// --- Responder chain ------------------------------------------------------------

Ref<UIResponder> UIView::nextResponder() const {
    // A view controller sits between its own view and that view's superview in the chain.
    if (Ref<UIViewController> controller = owningViewController()) return controller;
    return superview();
}

// Returns true when no editing is left in this branch, which includes having no window or a first
// responder outside this view. False means the responder refused to resign and force was not set.
bool UIView::endEditing(bool force) {
    UIWindow* window = windowPointer();
    if (!window) return true;
    Ref<UIResponder> first = window->firstResponder();
    auto* firstView = dynamic_cast<UIView*>(first.get());
    if (!firstView || !firstView->isDescendantOfView(this)) return true;
    if (first->resignFirstResponder()) return true;
    if (force) {
        window->forceResignFirstResponder();
        return true;
    }
    return false;
}

// --- Animation blocks -------------------------------------------------------------

void UIView::beginAnimations(const std::string& animationID, void* context) {
    // The block's state lives in the one shared Animator, not in a view; the static setters below
    // all act on it, and property changes are recorded while it is recording.
    detail::Animator::shared().begin(animationID, context);
}
void UIView::commitAnimations() { detail::Animator::shared().commit(); }
void UIView::setAnimationDuration(double seconds) { detail::Animator::shared().setDuration(seconds); }
void UIView::setAnimationDelay(double seconds) { detail::Animator::shared().setDelay(seconds); }
void UIView::setAnimationCurve(UIViewAnimationCurve curve) { detail::Animator::shared().setCurve(curve); }
void UIView::setAnimationBeginsFromCurrentState(bool) {
    // Interrupted animations always continue from what is on screen.
}
void UIView::setAnimationTransition(UIViewAnimationTransition transition, const Ref<UIView>& view, bool) {
    detail::Animator::shared().setTransition(transition, view);
}
void UIView::setAnimationWillStartSelector(AnimationStartHandler handler) {
    detail::Animator::shared().setWillStart(std::move(handler));
}
void UIView::setAnimationDidStopSelector(AnimationStopHandler handler) {
    detail::Animator::shared().setDidStop(std::move(handler));
}
void UIView::setAnimationsEnabled(bool enabled) { detail::Animator::shared().setEnabled(enabled); }
bool UIView::areAnimationsEnabled() { return detail::Animator::shared().isEnabled(); }

// The block form of begin and commit, with an empty ID and no context. Duration and completion are
// set before the changes run. An empty animations function is skipped, but the block is still
// committed.
void UIView::animateWithDuration(double seconds, const std::function<void()>& animations,
                                 std::function<void(bool)> completion) {
    auto& animator = detail::Animator::shared();
    animator.begin({}, nullptr);
    animator.setDuration(seconds);
    animator.setCompletion(std::move(completion));
    if (animations) animations();
    animator.commit();
}

CGRect UIView::accessibilityFrame() const {
    // A frame set explicitly wins over the computed one.
    if (accessibilityFrame_) return *accessibilityFrame_;
    CGRect inWindow = convertRectToView(bounds(), nullptr);
    const UIWindow* window = windowPointer();
    // inWindow is in window coordinates, so the window's own transform is still needed to reach
    // the screen. Without a window the rectangle stays in the root view's coordinates.
    return window ? CGRectApplyAffineTransform(inWindow, window->transformToSuperview()) : inWindow;
}

} // namespace zd
