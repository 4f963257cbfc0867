/*
 * Runs a screen's life: the view is built on first use, appearance callbacks pass down to visible
 * children in two halves, turns of the interface are relayed or caught up with later, and modal
 * screens are stacked in the window. Modals form a chain from the outermost container: a presenter
 * owns the next screen through modal_, which points back weakly through presenting_. A transition
 * calls beginAppearance() on both screens, then animates, and its completion calls
 * endAppearance(); the state in appearance_ turns repeated calls into no-ops. Containers are
 * linked by raw pointers, which the destructor clears with the help of a registry of live
 * controllers.
 */
#include "platform/ui/UIViewController.h"

#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zd {

namespace {

// Holds plain pointers and owns nothing: the constructor adds an entry and the destructor removes
// it. Being a function-local static, the list exists before the first controller registers,
// whatever the order of static initialisation.
std::vector<UIViewController*>& registry() {
    static std::vector<UIViewController*> controllers;
    return controllers;
}

// In seconds, for presenting and dismissing alike.
constexpr double kModalDuration = 0.4;

// Angles are in radians about the view's centre; 3π/2 for landscape left is the same turn as -π/2.
// Portrait and any other value get the identity.
CGAffineTransform rotationFor(UIInterfaceOrientation orientation) {
    switch (orientation) {
    case UIInterfaceOrientationPortraitUpsideDown: return CGAffineTransformMakeRotation(-std::numbers::pi);
    case UIInterfaceOrientationLandscapeRight: return CGAffineTransformMakeRotation(std::numbers::pi / 2);
    case UIInterfaceOrientationLandscapeLeft: return CGAffineTransformMakeRotation(3 * std::numbers::pi / 2);
    default: return CGAffineTransformIdentity;
    }
}

} // namespace

UIViewController::UIViewController() { registry().push_back(this); }

// Both strings are ignored; the view comes from loadView() whatever is passed.
UIViewController::UIViewController(const std::string&, const std::string&) : UIViewController() {}

UIViewController::~UIViewController() {
    // Leaves the registry first, so that neither the loop below nor allControllers() visits an
    // object being destroyed.
    std::erase(registry(), this);
    // A container forgets its children, but a screen it already let go of
    // can still be on its way out (held by a transition's completion).
    for (UIViewController* controller : registry())
        if (controller->containerParent_ == this) controller->containerParent_ = nullptr;
    // The view can outlive its controller while a superview still holds it, and its link back is a
    // raw pointer, so it is cleared here.
    if (view_) view_->setOwningViewController(nullptr);
    if (modal_) modal_->presenting_.reset();
}

// Returns a snapshot of strong references, so a caller can walk it while controllers come and go.
// A controller still in its constructor, or already being destroyed, has no owner to lock and is
// left out.
std::vector<Ref<UIViewController>> UIViewController::allControllers() {
    std::vector<Ref<UIViewController>> out;
    for (UIViewController* controller : registry())
        if (auto ref = std::static_pointer_cast<UIViewController>(controller->weak_from_this().lock())) out.push_back(ref);
    return out;
}

// --- View ------------------------------------------------------------------------

const Ref<UIView>& UIViewController::view() {
    // loadView() has to call setView() before anything asks for view(), or this calls itself
    // without end. An override that sets no view gets a plain one. viewDidLoad() runs with view_
    // already set, so it can use view() freely.
    if (!view_) {
        loadView();
        if (!view_) setView(make<UIView>(windowContentFrame()));
        // Noted at load so that catchUpWithTurn() can tell whether the interface has turned since.
        laidOutFor_ = interfaceOrientation();
        viewDidLoad();
    }
    return view_;
}

void UIViewController::setView(const Ref<UIView>& view) {
    if (view == view_) return;
    // The old view may already have been handed to another controller; its link is cleared only
    // while it still names this one.
    if (view_ && view_->owningViewControllerPointer() == this) view_->setOwningViewController(nullptr);
    view_ = view;
    if (view_) view_->setOwningViewController(this);
}

void UIViewController::loadView() {
    auto view = make<UIView>(windowContentFrame());
    // Flexible in both directions, so the view follows the size of whatever it is put in.
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setView(view);
}

CGRect UIViewController::windowContentFrame() const {
    return wantsFullScreenLayout_ ? UIScreen::mainScreen()->bounds() : UIScreen::mainScreen()->applicationFrame();
}

void UIViewController::didReceiveMemoryWarning() {
    // Only a view without a superview is dropped. The next view() loads a fresh one and calls
    // viewDidLoad() again, so anything kept only in the old view is lost.
    if (view_ && !view_->superview()) {
        setView(nullptr);
        viewDidUnload();
    }
}

// --- Appearance --------------------------------------------------------------------

void UIViewController::viewWillAppear(bool) {}
void UIViewController::viewDidAppear(bool) {}
void UIViewController::viewWillDisappear(bool) {}
void UIViewController::viewDidDisappear(bool) {}

void UIViewController::beginAppearance(bool appearing, bool animated) {
    // A callback below may release the last outside reference to this controller; this one keeps
    // it alive to the end of the call.
    Ref<UIViewController> keep = self<UIViewController>();
    if (appearing) {
        // Only a repeat in the same direction is ignored. A screen called back while Disappearing
        // goes straight to Appearing, without a viewDidDisappear() in between.
        if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared) return;
        // The state changes before any callback, so a nested call for the same direction returns
        // at once.
        appearance_ = Appearance::Appearing;
        appearanceAnimated_ = animated;
        view();
        // Needs the view loaded just above, and comes before viewWillAppear() so that the screen
        // has dealt with a missed turn by then.
        catchUpWithTurn();
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared) return;
        appearance_ = Appearance::Disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    }
    for (const Ref<UIViewController>& child : visibleChildViewControllers()) child->beginAppearance(appearing, animated);
}

void UIViewController::endAppearance() {
    Ref<UIViewController> keep = self<UIViewController>();
    // Finishes whichever direction is current, not the one a given completion was started for. If
    // an appearance is reversed midway, the first completion reports viewDidDisappear() and the
    // second finds Disappeared and returns.
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    for (const Ref<UIViewController>& child : visibleChildViewControllers()) child->endAppearance();
}

// --- Rotation ------------------------------------------------------------------------

UIInterfaceOrientation UIViewController::interfaceOrientation() const {
    UIApplication* app = UIApplication::sharedApplicationPointer();
    // Without an application object the interface counts as portrait.
    return app ? app->statusBarOrientation() : UIInterfaceOrientationPortrait;
}

// Upright portrait only, unless a subclass accepts more.
bool UIViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return orientation == UIInterfaceOrientationPortrait;
}

void UIViewController::willRotateToInterfaceOrientation(UIInterfaceOrientation, double) {}
void UIViewController::willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation, double) {}
void UIViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation) {}
Ref<UIView> UIViewController::rotatingHeaderView() { return nullptr; }
Ref<UIView> UIViewController::rotatingFooterView() { return nullptr; }

void UIViewController::dispatchWillRotate(UIInterfaceOrientation orientation, double duration) {
    willRotateToInterfaceOrientation(orientation, duration);
    for (const auto& child : visibleChildViewControllers()) child->dispatchWillRotate(orientation, duration);
    // A modal's view sits beside the presenter's in the window and the modal is linked only
    // through modal_, so it is told separately from the children.
    if (modal_) modal_->dispatchWillRotate(orientation, duration);
}

void UIViewController::dispatchWillAnimateRotation(UIInterfaceOrientation orientation, double duration) {
    willAnimateRotationToInterfaceOrientation(orientation, duration);
    for (const auto& child : visibleChildViewControllers()) child->dispatchWillAnimateRotation(orientation, duration);
    if (modal_) modal_->dispatchWillAnimateRotation(orientation, duration);
}

void UIViewController::dispatchDidRotate(UIInterfaceOrientation from) {
    // Children that are not visible are not reached by this dispatch and keep their old value,
    // which is how catchUpWithTurn() later notices the turn they missed. An unloaded view gets its
    // value when it loads.
    if (view_) laidOutFor_ = interfaceOrientation();
    didRotateFromInterfaceOrientation(from);
    for (const auto& child : visibleChildViewControllers()) child->dispatchDidRotate(from);
    if (modal_) modal_->dispatchDidRotate(from);
}

void UIViewController::catchUpWithTurn() {
    const UIInterfaceOrientation now = interfaceOrientation();
    if (!laidOutFor_ || *laidOutFor_ == now) {
        laidOutFor_ = now;
        return;
    }
    // Its container has already given the view its size for now; the screen
    // redoes what it does on a turn, with no animation to run it.
    const UIInterfaceOrientation from = *laidOutFor_;
    // Updated before the callbacks, so that a nested call finds nothing left to do. For a screen
    // laid out in portrait and shown again in landscape right, the first two callbacks get
    // landscape right with duration 0, and the last gets portrait.
    laidOutFor_ = now;
    willRotateToInterfaceOrientation(now, 0);
    willAnimateRotationToInterfaceOrientation(now, 0);
    didRotateFromInterfaceOrientation(from);
}

void UIViewController::layoutForInterfaceOrientation(UIInterfaceOrientation orientation) {
    if (!view_) return;
    CGRect frame = windowContentFrame();
    // Bounds are in the view's own turned axes, the centre in the window's. With a frame of 320 by
    // 460 at (0, 20), landscape gives bounds of 460 by 320 centred on (160, 250), which a quarter
    // turn makes cover that same frame.
    CGSize size = UIInterfaceOrientationIsLandscape(orientation) ? CGSizeMake(frame.size.height, frame.size.width)
                                                                 : frame.size;
    view_->setTransform(rotationFor(orientation));
    view_->setBounds(CGRectMake(0, 0, size.width, size.height));
    view_->setCenter(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
    // Comes last because the modal copies the geometry just set.
    if (modal_) placeModalView(*modal_);
}

// --- Titles and items ----------------------------------------------------------------------

void UIViewController::setTitle(const std::string& title) {
    title_ = title;
    // Only items that already exist are updated; one created later takes title_ when it is made.
    if (navigationItem_) navigationItem_->setTitle(title);
    if (tabBarItem_) tabBarItem_->setTitle(title);
}

const Ref<UINavigationItem>& UIViewController::navigationItem() {
    if (!navigationItem_) navigationItem_ = make<UINavigationItem>(title_);
    return navigationItem_;
}

const Ref<UITabBarItem>& UIViewController::tabBarItem() {
    if (!tabBarItem_) tabBarItem_ = make<UITabBarItem>(title_, nullptr, 0);
    return tabBarItem_;
}

void UIViewController::setToolbarItems(std::vector<Ref<UIBarButtonItem>> items, bool animated) {
    toolbarItems_ = std::move(items);
    if (Ref<UINavigationController> nav = navigationController()) nav->childToolbarItemsChanged(*this, animated);
}

void UIViewController::setEditing(bool editing, bool) {
    editing_ = editing;
    // Keeps the button in step when editing is switched from code rather than by a tap.
    if (editButtonItem_) {
        editButtonItem_->setTitle(editing ? "Done" : "Edit");
        editButtonItem_->setStyle(editing ? UIBarButtonItemStyleDone : UIBarButtonItemStyleBordered);
    }
}

Ref<UIBarButtonItem> UIViewController::editButtonItem() {
    if (!editButtonItem_) {
        // The controller owns the button and the button owns its action, so a strong reference
        // here would form a cycle and neither would be freed.
        Weak<UIViewController> weak = self<UIViewController>();
        editButtonItem_ = make<UIBarButtonItem>(editing_ ? "Done" : "Edit",
                                                editing_ ? UIBarButtonItemStyleDone : UIBarButtonItemStyleBordered,
                                                UIAction([weak](Object*) {
                                                    if (auto controller = weak.lock())
                                                        controller->setEditing(!controller->isEditing(), true);
                                                }));
    }
    return editButtonItem_;
}

// --- Containment -----------------------------------------------------------------------------

Ref<UIViewController> UIViewController::parentViewController() const {
    // The container wins; a screen without one reports its presenter as its parent.
    if (containerParent_)
        return std::static_pointer_cast<UIViewController>(containerParent_->weak_from_this().lock());
    return presenting_.lock();
}

Ref<UIViewController> UIViewController::presentingViewController() const { return presenting_.lock(); }

// A screen inside a container counts as leaving when any container around it is.
bool UIViewController::isBeingDismissed() const {
    for (const UIViewController* c = this; c; c = c->containerParent_)
        if (c->beingDismissed_) return true;
    return false;
}

Ref<UINavigationController> UIViewController::navigationController() const {
    // Starts at the parent, so a navigation controller does not find itself, and follows
    // containers only, not the presenter.
    for (UIViewController* c = containerParent_; c; c = c->containerParent_)
        if (auto* nav = dynamic_cast<UINavigationController*>(c))
            return std::static_pointer_cast<UINavigationController>(nav->weak_from_this().lock());
    return nullptr;
}

Ref<UITabBarController> UIViewController::tabBarController() const {
    for (UIViewController* c = containerParent_; c; c = c->containerParent_)
        if (auto* tab = dynamic_cast<UITabBarController*>(c))
            return std::static_pointer_cast<UITabBarController>(tab->weak_from_this().lock());
    return nullptr;
}

Ref<UIViewController> UIViewController::modalViewController() const {
    // Modals are attached to the outermost container, so a child finds the one covering it by
    // asking upwards.
    if (modal_) return modal_;
    return containerParent_ ? containerParent_->modalViewController() : nullptr;
}

UIViewController* UIViewController::outermostContainer() {
    UIViewController* c = this;
    while (c->containerParent_) c = c->containerParent_;
    return c;
}

// The view already passes events on to this controller, so the chain continues at the view's
// superview; returning the view itself would loop.
Ref<UIResponder> UIViewController::nextResponder() const { return view_ ? view_->superview() : nullptr; }

Ref<UIWindow> UIViewController::responderWindow() const {
    if (view_)
        if (Ref<UIWindow> window = view_->window()) return window;
    return UIWindow::keyWindow();
}

// --- Modal presentation ----------------------------------------------------------------------

void UIViewController::placeModalView(UIViewController& modal) {
    UIView* presenterView = view_.get();
    UIWindow* window = presenterView ? presenterView->windowPointer() : nullptr;
    // Nothing is placed while the presenter is outside a window; layoutForInterfaceOrientation()
    // tries again through modal_.
    if (!window) return;
    const Ref<UIView>& modalView = modal.view();
    modalView->setTransform(presenterView->transform());
    modalView->setBounds(CGRectMake(0, 0, presenterView->bounds().size.width, presenterView->bounds().size.height));
    modalView->setCenter(presenterView->center());
    // A view already in the window is only moved, so a turn does not add it again.
    if (modalView->superviewPointer() != window) window->addSubview(modalView);
    // Each modal copies the one beneath it, so the chain is placed from the bottom up.
    if (modal.modal_) modal.placeModalView(*modal.modal_);
}

void UIViewController::presentModalViewController(const Ref<UIViewController>& controller, bool animated) {
    if (!controller || controller.get() == this) return;
    UIViewController* presenter = outermostContainer();
    // Passes the request up to the topmost modal: if A shows B and is asked to show C, B presents
    // it, giving A, B, C. Asking again for the modal already on top ends in the self check above
    // and does nothing.
    if (presenter->modal_) {
        presenter->modal_->presentModalViewController(controller, animated);
        return;
    }
    Ref<UIViewController> keep = presenter->self<UIViewController>();
    // Presented again while an earlier dismissal still slides it out: that
    // dismissal is over, and its end must leave this presentation alone.
    if (controller->beingDismissed_) {
        controller->beingDismissed_ = false;
        // Taken off the earlier presenter's list, because that presenter's own dismissal removes
        // from the screen the views of all modals still listed there.
        if (Ref<UIViewController> earlier = controller->presenting_.lock())
            std::erase_if(earlier->leavingModals_, [&](const Weak<UIViewController>& leaving) {
                Ref<UIViewController> still = leaving.lock();
                return !still || still == controller;
            });
    }
    // Linked before the window check, so the relation holds even when nothing can be shown yet.
    // Ownership runs down the chain only; the link back is weak.
    presenter->modal_ = controller;
    controller->presenting_ = keep;
    UIWindow* window = presenter->view_ ? presenter->view_->windowPointer() : nullptr;
    if (!window) return;

    // Placed before the appearance calls, so that viewWillAppear() finds the view at its final
    // size and in the window.
    presenter->placeModalView(*controller);
    controller->beginAppearance(true, animated);
    presenter->beginAppearance(false, animated);
    Weak<UIViewController> weakPresenter = keep, weakModal = controller;
    auto finish = [weakPresenter, weakModal](bool) {
        auto presenterRef = weakPresenter.lock();
        auto modalRef = weakModal.lock();
        // Hidden only at the end, since the presenter shows behind the modal while it moves;
        // finishDismissal() makes it visible again.
        if (presenterRef && presenterRef->modal_ == modalRef && presenterRef->view_) presenterRef->view_->setHidden(true);
        if (presenterRef) presenterRef->endAppearance();
        if (modalRef) modalRef->endAppearance();
    };
    if (!animated) {
        finish(true);
        return;
    }
    const Ref<UIView>& modalView = controller->view();
    CGPoint finalCenter = modalView->center();
    if (controller->modalTransitionStyle() == UIModalTransitionStyleCoverVertical) {
        // Up from the interface's bottom edge, whichever way the screen is turned.
        CGSize down = CGSizeApplyAffineTransform(CGSizeMake(0, modalView->bounds().size.height), modalView->transform());
        modalView->setCenter(CGPointMake(finalCenter.x + down.width, finalCenter.y + down.height));
        UIView::animateWithDuration(kModalDuration, [&] { modalView->setCenter(finalCenter); }, finish);
    } else {
        // Every style other than cover vertical fades. The starting value is set outside the
        // block, so it applies at once and only the change back to 1 is animated.
        modalView->setAlpha(0);
        UIView::animateWithDuration(kModalDuration, [&] { modalView->setAlpha(1); }, finish);
    }
}

void UIViewController::dismissModalViewControllerAnimated(bool animated) {
    if (!modal_) {
        // Closed once already and still leaving: this asks for that same
        // dismissal again (a delegate closed it, then it closes itself), never
        // for the one of the screen under it. A presenter whose own modal is
        // leaving is not on its way out: its own close goes through.
        if (isBeingDismissed()) return;
        // Climbs until a controller with a modal is found. If A presents container N holding C, a
        // call on C goes to N, then to A, which dismisses N.
        if (containerParent_) containerParent_->dismissModalViewControllerAnimated(animated);
        else if (Ref<UIViewController> presenter = presenting_.lock()) presenter->dismissModalViewControllerAnimated(animated);
        return;
    }
    // If A shows B and B shows C, dismissing from A first removes C without animation, which
    // unhides B's view, and then B leaves with the requested animation.
    Ref<UIViewController> modal = modal_;
    // Anything presented over the modal goes with it.
    if (modal->modal_) modal->dismissModalViewControllerAnimated(false);
    // Cleared before the animation, so the completion can tell a finished dismissal from a new
    // presentation of the same modal.
    modal_.reset();
    finishDismissal(modal, animated);
}

void UIViewController::finishDismissal(const Ref<UIViewController>& modal, bool animated) {
    // Asks whether the view is loaded first, so a modal that was not shown does not build its view
    // just to be dismissed.
    Ref<UIView> modalView = modal->isViewLoaded() ? modal->view() : nullptr;
    bool onScreen = modalView && modalView->window();
    if (!onScreen) {
        modal->presenting_.reset();
        return;
    }
    // Shown before the animation starts, because the leaving modal uncovers it.
    if (view_) view_->setHidden(false);
    // Until the completion clears this, another dismissal asked of the modal or of its children
    // returns early instead of closing the presenter as well.
    modal->beingDismissed_ = true;
    leavingModals_.push_back(modal);
    modal->beginAppearance(false, animated);
    beginAppearance(true, animated);
    Weak<UIViewController> weakSelf = self<UIViewController>();
    // With modal_ cleared, this closure may be the last owner of the modal and its view, so it
    // holds both strongly until they are off the screen. The presenter is held weakly and may go
    // first.
    auto finish = [weakSelf, modal, modalView](bool) {
        // Presented again meanwhile, by this presenter or another: the modal,
        // its view and its presenter belong to that presentation now.
        Ref<UIViewController> presentedBy = modal->presenting_.lock();
        // In a plain dismissal presenting_ still names the presenter but its modal_ is empty, so
        // the clean-up runs. If the modal was presented again, the two links match and everything
        // here is left to the new presentation.
        if (!presentedBy || presentedBy->modal_ != modal) {
            modalView->removeFromSuperview();
            // A fade leaves the alpha at 0; restored so the view is visible if it is presented
            // again with the other style.
            modalView->setAlpha(1);
            // A modal of its own still sliding away would be left alone on
            // the screen under it (this one may have left at once).
            for (const Weak<UIViewController>& weakLeaving : modal->leavingModals_)
                if (Ref<UIViewController> leaving = weakLeaving.lock(); leaving && leaving->view_)
                    leaving->view_->removeFromSuperview();
            modal->beingDismissed_ = false;
            modal->presenting_.reset();
            modal->endAppearance();
        }
        if (auto presenter = weakSelf.lock()) {
            // Drops expired entries along with this modal.
            std::erase_if(presenter->leavingModals_, [&](const Weak<UIViewController>& leaving) {
                Ref<UIViewController> still = leaving.lock();
                return !still || still == modal;
            });
            // A presenter closed itself meanwhile: its own dismissal, still
            // running, ends its disappearance.
            if (presenter->isAppearing()) presenter->endAppearance();
        }
    };
    if (!animated) {
        finish(true);
        return;
    }
    if (modal->modalTransitionStyle() == UIModalTransitionStyleCoverVertical) {
        CGPoint center = modalView->center();
        CGSize down = CGSizeApplyAffineTransform(CGSizeMake(0, modalView->bounds().size.height), modalView->transform());
        UIView::animateWithDuration(
            kModalDuration, [&] { modalView->setCenter(CGPointMake(center.x + down.width, center.y + down.height)); },
            finish);
    } else {
        UIView::animateWithDuration(kModalDuration, [&] { modalView->setAlpha(0); }, finish);
    }
}

} // namespace zd
