/*
 * Keeps a stack of view controllers and shows the top one between a navigation bar and a toolbar.
 * After construction, pushes, pops and replacements each work out the new stack and hand it to
 * transition(), which swaps it in, syncs the bars, sends the appearance and delegate messages and
 * slides the views if asked to. What has to wait for the slide sits in pendingEnd_; a new
 * transition runs it first, so two slides never overlap. shown_ is the controller whose view is in
 * place, and until the view loads only the stack, the bars and shown_ are kept up to date.
 */
#include "platform/ui/UINavigationController.h"

#include "platform/graphics/UIColor.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/detail/ContainerView.h"

#include <algorithm>
#include <memory>

namespace zd {

namespace {
constexpr double kSlideDuration = 0.35;
}

UINavigationController::UINavigationController() = default;

UINavigationController::UINavigationController(const Ref<UIViewController>& root) {
    if (root) {
        // The bars are left alone here: shared_from_this() does not work in a constructor.
        // viewDidLoad() or the first transition fills them.
        stack_.push_back(root);
        adopt(root);
    }
}

UINavigationController::~UINavigationController() {
    // Children point back with a plain pointer that would dangle after this. One that has been
    // adopted by another container is left alone.
    for (const auto& controller : stack_)
        if (controller->containerParent() == this) controller->setContainerParent(nullptr);
    if (shown_ && shown_->containerParent() == this) shown_->setContainerParent(nullptr);
}

Ref<UIViewController> UINavigationController::topViewController() const {
    return stack_.empty() ? nullptr : stack_.back();
}

Ref<UIViewController> UINavigationController::visibleViewController() const {
    if (Ref<UIViewController> modal = modalViewController()) return modal;
    return topViewController();
}

std::vector<Ref<UIViewController>> UINavigationController::visibleChildViewControllers() const {
    // Follows shown_, not the stack, so it names the controller whose view is in place.
    if (shown_) return {shown_};
    return {};
}

bool UINavigationController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    Ref<UIViewController> top = topViewController();
    return top ? top->shouldAutorotateToInterfaceOrientation(orientation)
               : UIViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

// --- Bars ----------------------------------------------------------------------------

const Ref<UINavigationBar>& UINavigationController::navigationBar() {
    if (!navigationBar_) navigationBar_ = make<UINavigationBar>();
    // The delegate can be set only once a shared pointer owns this object, so it is tried on each
    // access until it holds. Going through this getter, not the field, is what connects the back
    // button.
    if (navigationBar_->delegate().expired() && !weak_from_this().expired())
        navigationBar_->setDelegate(std::static_pointer_cast<UINavigationController>(shared_from_this()));
    return navigationBar_;
}

const Ref<UIToolbar>& UINavigationController::toolbar() {
    if (!toolbar_) toolbar_ = make<UIToolbar>();
    return toolbar_;
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    if (hidden == navigationBarHidden_) return;
    navigationBarHidden_ = hidden;
    // Before the view loads the flag is enough, as viewDidLoad() ends in layoutContent(), which
    // reads it.
    if (!isViewLoaded()) return;
    if (animated) UIView::beginAnimations("navigationBar");
    layoutContent();
    if (animated) UIView::commitAnimations();
}

void UINavigationController::setToolbarHidden(bool hidden, bool animated) {
    if (hidden == toolbarHidden_) return;
    toolbarHidden_ = hidden;
    if (!isViewLoaded()) return;
    if (animated) UIView::beginAnimations("toolbar");
    layoutContent();
    if (animated) UIView::commitAnimations();
}

// Rebuilds the bars' contents from stack_, so it has to run after the stack has been replaced. An
// empty stack clears the toolbar.
void UINavigationController::syncBars(bool animated) {
    std::vector<Ref<UINavigationItem>> items;
    for (const auto& controller : stack_) items.push_back(controller->navigationItem());
    navigationBar()->setItems(std::move(items), animated);
    Ref<UIViewController> top = topViewController();
    toolbar()->setItems(top ? top->toolbarItems() : std::vector<Ref<UIBarButtonItem>>{}, animated);
}

void UINavigationController::childToolbarItemsChanged(UIViewController& child, bool animated) {
    // A covered controller's items wait until it is on top again, when syncBars() reads them.
    if (topViewController().get() == &child) toolbar()->setItems(child.toolbarItems(), animated);
}

bool UINavigationController::navigationBarShouldPopItem(UINavigationBar&, const Ref<UINavigationItem>& item) {
    Ref<UIViewController> top = topViewController();
    if (top && top->navigationItem() == item) {
        popViewControllerAnimated(true);
        // The pop has already replaced the bar's items through syncBars(). Answering yes would
        // make the bar drop one more: with A, B and C the back button would leave the bar at A
        // while B is showing.
        return false;
    }
    return true;
}

// --- View ---------------------------------------------------------------------------------

void UINavigationController::loadView() {
    auto view = make<detail::ContainerView>(windowContentFrame());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view->setBackgroundColor(UIColor::whiteColor());
    // The view is owned by this controller, so its handler holds a weak reference to avoid a
    // cycle.
    Weak<UINavigationController> weak = std::static_pointer_cast<UINavigationController>(shared_from_this());
    view->setLayoutHandler([weak] {
        if (auto nav = weak.lock()) nav->layoutContent();
    });
    setView(view);
}

void UINavigationController::viewDidLoad() {
    const Ref<UIView>& container = view();
    container->addSubview(toolbar());
    // Content views are inserted at the bottom of the container, so the bars stay above them and
    // translucent bars have something to show through.
    container->addSubview(navigationBar());
    syncBars(false);
    shown_ = topViewController();
    if (shown_) container->insertSubviewAtIndex(shown_->view(), 0);
    layoutContent();
}

CGRect UINavigationController::contentFrame(const UIViewController* controller) const {
    if (!isViewLoaded()) return CGRectZero;
    // The view and bar getters create what they return on first use and are not const, hence the
    // cast.
    auto* self = const_cast<UINavigationController*>(this);
    CGRect b = self->view()->bounds();
    bool fullScreen = controller && controller->wantsFullScreenLayout();
    bool underBar = fullScreen || self->navigationBar()->isTranslucent();
    bool underToolbar = fullScreen || self->toolbar()->isTranslucent();
    // A bar takes space only when it is shown, opaque and the controller does not want the full
    // screen. In a view 320 by 460 with an opaque navigation bar and the toolbar hidden, the
    // content gets (0, 44, 320, 416).
    CGFloat top = navigationBarHidden_ || underBar ? 0 : UINavigationBar::defaultHeight;
    CGFloat bottom = toolbarHidden_ || underToolbar ? 0 : UIToolbar::defaultHeight;
    return CGRectMake(0, top, b.size.width, std::max<CGFloat>(0, b.size.height - top - bottom));
}

void UINavigationController::layoutContent() {
    if (!isViewLoaded()) return;
    CGRect b = view()->bounds();
    // Hidden bars are parked just outside the view, this one above the top edge and the toolbar
    // below the bottom one, so an animated change has somewhere to move from or to.
    navigationBar()->setFrame(CGRectMake(0, navigationBarHidden_ ? -UINavigationBar::defaultHeight : 0, b.size.width,
                                         UINavigationBar::defaultHeight));
    navigationBar()->setHidden(navigationBarHidden_);
    toolbar()->setFrame(CGRectMake(0, b.size.height - (toolbarHidden_ ? 0 : UIToolbar::defaultHeight), b.size.width,
                                   UIToolbar::defaultHeight));
    toolbar()->setHidden(toolbarHidden_);
    // During a slide the shown view's position belongs to the animation. The end step clears
    // pendingEnd_ and then calls this method, which settles the frame.
    if (shown_ && !pendingEnd_) shown_->view()->setFrame(contentFrame(shown_.get()));
}

// --- The stack ----------------------------------------------------------------------------

void UINavigationController::adopt(const Ref<UIViewController>& controller) {
    controller->setContainerParent(this);
}

void UINavigationController::release(const Ref<UIViewController>& controller) {
    if (controller->containerParent() == this) controller->setContainerParent(nullptr);
}

void UINavigationController::pushViewController(const Ref<UIViewController>& controller, bool animated) {
    // A controller can be on the stack once only, so pushing one that is already there does
    // nothing.
    if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) return;
    // The new stack is built as a copy because transition() compares it with stack_ to find out
    // who was removed.
    std::vector<Ref<UIViewController>> stack = stack_;
    stack.push_back(controller);
    transition(std::move(stack), Motion::Push, animated);
}

Ref<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
    // The root stays: with one controller or none nothing is popped and null is returned.
    if (stack_.size() <= 1) return nullptr;
    Ref<UIViewController> popped = stack_.back();
    std::vector<Ref<UIViewController>> stack(stack_.begin(), stack_.end() - 1);
    transition(std::move(stack), Motion::Pop, animated);
    return popped;
}

std::vector<Ref<UIViewController>> UINavigationController::popToViewController(const Ref<UIViewController>& controller,
                                                                               bool animated) {
    auto it = std::find(stack_.begin(), stack_.end(), controller);
    // An unknown controller and the one already on top both mean there is nothing to pop.
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    std::vector<Ref<UIViewController>> popped(it + 1, stack_.end());
    std::vector<Ref<UIViewController>> stack(stack_.begin(), it + 1);
    transition(std::move(stack), Motion::Pop, animated);
    return popped;
}

std::vector<Ref<UIViewController>> UINavigationController::popToRootViewControllerAnimated(bool animated) {
    if (stack_.empty()) return {};
    return popToViewController(stack_.front(), animated);
}

void UINavigationController::setViewControllers(std::vector<Ref<UIViewController>> controllers, bool animated) {
    // The rest of the class calls through stack entries without checking them, so nulls are
    // dropped before they get in.
    std::erase(controllers, nullptr);
    Motion motion = Motion::None;
    if (!controllers.empty() && controllers.back() != topViewController())
        motion = std::find(stack_.begin(), stack_.end(), controllers.back()) != stack_.end() ? Motion::Pop : Motion::Push;
    transition(std::move(controllers), motion, animated && motion != Motion::None);
}

void UINavigationController::finishPendingTransition() {
    if (!pendingEnd_) return;
    // Taken out of the field before it runs, since it calls delegate code that may start another
    // transition, which must not find and run it again.
    auto end = std::move(pendingEnd_);
    pendingEnd_ = nullptr;
    end();
}

void UINavigationController::transition(std::vector<Ref<UIViewController>> stack, Motion motion, bool animated) {
    // The earlier slide's end messages and clean-up come first, so the code below starts from a
    // settled stack and shown_.
    finishPendingTransition();
    // Callbacks on the way may drop the last outside reference to this controller.
    Ref<UINavigationController> keep = std::static_pointer_cast<UINavigationController>(shared_from_this());
    std::vector<Ref<UIViewController>> old = std::move(stack_);
    stack_ = std::move(stack);
    for (const auto& controller : stack_) adopt(controller);
    // Controllers missing from the new stack. They keep this container as their parent until the
    // change is complete, so they can still reach it while they disappear.
    std::vector<Ref<UIViewController>> removed;
    for (const auto& controller : old)
        if (std::find(stack_.begin(), stack_.end(), controller) == stack_.end()) removed.push_back(controller);
    syncBars(animated);
    if (Ref<UITabBarController> tab = tabBarController()) tab->childStackChanged(*this, animated);

    Ref<UIViewController> from = shown_;
    Ref<UIViewController> to = topViewController();
    // Without a view, or with the same top, there is nothing to swap: the appearance and delegate
    // messages are skipped, and removed controllers are released at once.
    if (!isViewLoaded() || from == to) {
        shown_ = to;
        for (const auto& controller : removed) release(controller);
        if (isViewLoaded() && to && to->view()->superviewPointer() != view().get()) {
            view()->insertSubviewAtIndex(to->view(), 0);
            layoutContent();
        }
        return;
    }

    const bool onScreen = isVisible();
    // A slide needs a view on each side and a visible container; otherwise the change is made at
    // once and reported as not animated.
    animated = animated && onScreen && from && to && motion != Motion::None;
    // The arriving screen's view is made before anyone hears of the change.
    if (to) to->view();
    // Placed before it hears it will appear, so what it lays out then (a
    // table sized to its view) starts from where it will be, not from where
    // an earlier slide left it.
    if (to) to->view()->setFrame(contentFrame(to.get()));
    if (auto delegate = delegate_.lock()) delegate->navigationControllerWillShowViewControllerAnimated(*this, to, animated);
    if (onScreen) {
        if (from) from->beginAppearance(false, animated);
        if (to) to->beginAppearance(true, animated);
    }
    // Worked out again because the delegate and appearance calls may have changed the bars, and
    // with them the room for content.
    CGRect frame = contentFrame(to.get());
    if (to) {
        const Ref<UIView>& toView = to->view();
        toView->setFrame(frame);
        // The departing view is at index 0, so the arriving one goes directly above it and still
        // below the bars.
        view()->insertSubviewAtIndex(toView, from && from->isViewLoaded() ? 1 : 0);
    }
    shown_ = to;

    // The end step is copied into pendingEnd_ and into the animation's completion. The copies
    // share this flag, so whichever runs first does the work and the other returns.
    auto done = std::make_shared<bool>(false);
    Weak<UINavigationController> weak = keep;
    auto end = [weak, from, to, removed, onScreen, animated, done] {
        if (*done) return;
        *done = true;
        Ref<UINavigationController> self = weak.lock();
        if (!self) return;
        // Cleared before layoutContent() below, which would otherwise still leave the shown view's
        // frame alone.
        if (self->pendingEnd_) self->pendingEnd_ = nullptr;
        // The old view is removed only while it is still in this container and its controller has
        // not been shown again in the meantime.
        if (from && from != self->shown_ && from->isViewLoaded() && from->view()->superviewPointer() == self->view().get())
            from->view()->removeFromSuperview();
        if (from && from->isViewLoaded()) from->view()->setTransform(CGAffineTransformIdentity);
        // A delegate or appearance callback may have put a removed controller back on the stack;
        // such a one keeps its parent.
        for (const auto& controller : removed)
            if (std::find(self->stack_.begin(), self->stack_.end(), controller) == self->stack_.end())
                self->release(controller);
        if (onScreen) {
            if (from) from->endAppearance();
            if (to) to->endAppearance();
        }
        self->layoutContent();
        // The tab bar controller was told when the stack changed; this second call comes once the
        // removed controllers have been released.
        if (!removed.empty())
            if (Ref<UITabBarController> tab = self->tabBarController()) tab->childStackChanged(*self, false);
        if (auto delegate = self->delegate_.lock())
            delegate->navigationControllerDidShowViewControllerAnimated(*self, to, animated);
    };
    if (!animated) {
        end();
        return;
    }
    // Set before the views move, so a layout pass during the slide does not reset the arriving
    // view's frame.
    pendingEnd_ = end;
    CGFloat width = frame.size.width;
    const Ref<UIView>& toView = to->view();
    const Ref<UIView>& fromView = from->view();
    CGPoint toCenter = toView->center(), fromCenter = fromView->center();
    // With a width of 320 and centres at 160, a push starts the new view at 480 and sends the old
    // one to -160. A pop mirrors this: the new view comes from -160 and the old one leaves to 480.
    CGFloat sign = motion == Motion::Push ? 1 : -1;
    // Done outside the animation block, so the view jumps to its starting point and only the way
    // back to toCenter is animated.
    toView->setCenter(CGPointMake(toCenter.x + sign * width, toCenter.y));
    UIView::animateWithDuration(
        kSlideDuration,
        [&] {
            toView->setCenter(toCenter);
            fromView->setCenter(CGPointMake(fromCenter.x - sign * width, fromCenter.y));
        },
        [end](bool) { end(); });
}

} // namespace zd
