/*
 * Keeps a list of view controllers, shows one at a time above a tab bar, and puts those that don't
 * fit behind a More tab. A tap comes from the bar, is put to the delegate, and goes through
 * setSelectedViewController to display, which swaps the views and sends the appearance messages. A
 * navigation controller chosen under More lends its screens to the More stack; lender_ and
 * lentRoot_ remember the loan, which must be returned before another controller is selected or the
 * list is replaced. Stack changes in a child come back through childStackChanged, which settles
 * the loan and the bar's visibility.
 */
#include "platform/ui/UITabBarController.h"

#include "platform/graphics/UIColor.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/detail/ContainerView.h"
#include "platform/ui/detail/MoreListController.h"
#include "platform/ui/detail/TabEditorView.h"

#include <algorithm>

namespace zd {

namespace {
// Index of the first controller that moves behind the More tab, which itself takes up the last
// visible place.
constexpr size_t kTabsBeforeMore = UITabBarController::maximumVisibleTabs - 1;
}

UITabBarController::UITabBarController() = default;

// The children may outlive this object. A child that has since been given another parent keeps it.
UITabBarController::~UITabBarController() {
    for (const auto& controller : controllers_)
        if (controller->containerParent() == this) controller->setContainerParent(nullptr);
    if (more_ && more_->containerParent() == this) more_->setContainerParent(nullptr);
}

const Ref<UITabBar>& UITabBarController::tabBar() {
    if (!tabBar_) tabBar_ = make<UITabBar>();
    // The delegate can't be set in the constructor, because shared_from_this works only once a
    // shared pointer owns the object. So each call tries again until it is set, and a call made
    // too early or during destruction leaves it alone instead of throwing.
    if (tabBar_->delegate().expired() && !weak_from_this().expired())
        tabBar_->setDelegate(std::static_pointer_cast<UITabBarController>(shared_from_this()));
    return tabBar_;
}

const Ref<UINavigationController>& UITabBarController::moreNavigationController() {
    if (!more_) {
        auto list = make<detail::MoreListController>();
        // This controller owns the list, so the handler holds it weakly to avoid a cycle.
        Weak<UITabBarController> weak = std::static_pointer_cast<UITabBarController>(shared_from_this());
        list->setSelectionHandler([weak](size_t row) {
            // Row 0 of the list is the first controller without a tab of its own, so the row is
            // shifted to an index into controllers_.
            if (auto tab = weak.lock()) tab->selectFromMoreList(kTabsBeforeMore + row);
        });
        moreList_ = list;
        more_ = make<UINavigationController>(list);
        more_->setContainerParent(this);
        // A screen reached from the list keeps its way back there, also
        // when it puts a button of its own on the left.
        more_->navigationBar()->setLeftItemsSupplementBackButton(true);
        moreItem_ = make<UITabBarItem>(UITabBarSystemItemMore, 0);
        more_->setTabBarItem(moreItem_);
    }
    return more_;
}

// The More controller itself isn't in controllers_, so this returns false for it and callers test
// for more_ separately.
bool UITabBarController::isInMore(const Ref<UIViewController>& controller) const {
    if (!usesMore()) return false;
    auto it = std::find(controllers_.begin(), controllers_.end(), controller);
    return it != controllers_.end() && size_t(it - controllers_.begin()) >= kTabsBeforeMore;
}

// Returns size_t(-1) when nothing is selected, and also while the More list itself is the
// selection.
size_t UITabBarController::selectedIndex() const {
    auto it = std::find(controllers_.begin(), controllers_.end(), selected_);
    return it == controllers_.end() ? size_t(-1) : size_t(it - controllers_.begin());
}

void UITabBarController::setSelectedIndex(size_t index) {
    if (index < controllers_.size()) setSelectedViewController(controllers_[index]);
}

Ref<UIViewController> UITabBarController::displayedViewController() const { return displayed_; }

std::vector<Ref<UIViewController>> UITabBarController::visibleChildViewControllers() const {
    if (displayed_) return {displayed_};
    return {};
}

bool UITabBarController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    // all_of is true for an empty list and would allow every orientation, so the base class
    // decides instead.
    if (controllers_.empty()) return UIViewController::shouldAutorotateToInterfaceOrientation(orientation);
    return std::all_of(controllers_.begin(), controllers_.end(),
                       [&](const auto& c) { return c->shouldAutorotateToInterfaceOrientation(orientation); });
}

// --- Controllers and tabs ---------------------------------------------------------

void UITabBarController::setViewControllers(std::vector<Ref<UIViewController>> controllers, bool) {
    // The loan is settled first, while the lender is still known, so that it gets its screens back
    // even if it isn't in the new list.
    returnBorrowedScreens();
    std::erase(controllers, nullptr);
    for (const auto& old : controllers_)
        if (std::find(controllers.begin(), controllers.end(), old) == controllers.end() && old->containerParent() == this)
            old->setContainerParent(nullptr);
    controllers_ = std::move(controllers);
    customizable_ = controllers_;
    for (const auto& controller : controllers_) controller->setContainerParent(this);
    // The More stack may still show a controller of the old list on top of its root.
    if (usesMore()) moreNavigationController()->popToRootViewControllerAnimated(false);
    // A selection that is still in the list is kept; otherwise the first controller takes over.
    // That includes the case where the More list was selected, as it isn't one of the controllers.
    if (std::find(controllers_.begin(), controllers_.end(), selected_) == controllers_.end())
        selected_ = controllers_.empty() ? nullptr : controllers_.front();
    rebuildTabs();
    if (isViewLoaded()) setSelectedViewController(selected_);
}

// Takes the items of the controllers in order and, when More is in use, stops at kTabsBeforeMore
// with the More item; the controllers from there on fill the More list.
void UITabBarController::rebuildTabs() {
    std::vector<Ref<UITabBarItem>> items;
    for (size_t i = 0; i < controllers_.size(); ++i) {
        if (usesMore() && i == kTabsBeforeMore) {
            items.push_back(moreNavigationController()->tabBarItem());
            break;
        }
        items.push_back(controllers_[i]->tabBarItem());
    }
    tabBar()->setItems(std::move(items));
    if (usesMore()) {
        std::vector<Weak<UIViewController>> rest(controllers_.begin() + kTabsBeforeMore, controllers_.end());
        auto list = std::static_pointer_cast<detail::MoreListController>(moreList_);
        list->setControllers(std::move(rest));
        Weak<UITabBarController> weak = std::static_pointer_cast<UITabBarController>(shared_from_this());
        list->setEditHandler(customizable_.empty() ? std::function<void()>() : [weak] {
            if (auto tab = weak.lock()) tab->beginCustomizing();
        });
    }
    // Setting the items drops a selection that is no longer in the row, for instance when a move
    // has put the selected controller behind More, so the highlight is worked out again here.
    if (selected_ == more_ || isInMore(selected_)) tabBar()->setSelectedItem(moreItem_);
    else if (selected_) tabBar()->setSelectedItem(selected_->tabBarItem());
}

// Gives the More stack's screens back to the navigation controller that lent them, including any
// pushed since. With [list, A, B, C] in More, the lender gets [A, B, C]. If the stack is already
// down to the list, the lender gets its remembered root, so it isn't left empty.
void UITabBarController::returnBorrowedScreens() {
    if (!lender_) return;
    // lender_ is emptied before the More stack changes. Otherwise childStackChanged, if called for
    // that change, would find a single screen and a lender, and would settle the same loan with
    // the root alone.
    Ref<UINavigationController> lender = std::move(lender_);
    lender_.reset();
    std::vector<Ref<UIViewController>> screens = more_->viewControllers();
    // The screens leave the More stack before the lender gets them, so that they are never in two
    // stacks at once.
    more_->setViewControllers({moreList_}, false);
    screens.erase(screens.begin());
    if (screens.empty() && lentRoot_) screens.push_back(lentRoot_);
    lentRoot_.reset();
    lender->setViewControllers(std::move(screens), false);
}

// Selects without asking or telling the delegate. A null controller, or one that is neither in the
// list nor the More controller, is ignored. Before the view is loaded this updates the selection,
// the bar and the stacks, and viewDidLoad calls it again to show the result.
void UITabBarController::setSelectedViewController(const Ref<UIViewController>& controller) {
    if (!controller) return;
    Ref<UITabBarController> keep = std::static_pointer_cast<UITabBarController>(shared_from_this());
    if (controller == more_) {
        returnBorrowedScreens();
        more_->popToRootViewControllerAnimated(false);
        selected_ = more_;
        tabBar()->setSelectedItem(moreItem_);
        if (isViewLoaded()) display(more_);
        return;
    }
    if (std::find(controllers_.begin(), controllers_.end(), controller) == controllers_.end()) return;
    // Choosing the selected controller again leaves a loan in place, so the user's position in the
    // stack isn't lost.
    if (controller != selected_) returnBorrowedScreens();
    selected_ = controller;
    if (isInMore(controller)) {
        tabBar()->setSelectedItem(moreItem_);
        // After the return above, a remaining lender can only be this same controller, with its
        // screens already in the More stack.
        if (more_->topViewController() != controller && !lender_) {
            if (auto nav = cast<UINavigationController>(controller)) {
                // A navigation controller's screens are shown in the More
                // stack, under its back button, until another tab is chosen.
                std::vector<Ref<UIViewController>> screens = nav->viewControllers();
                lentRoot_ = screens.empty() ? nullptr : screens.front();
                lender_ = nav;
                // The lender is emptied before its screens go into the other stack. From [A, B] it
                // goes to an empty stack, and More becomes [list, A, B].
                nav->setViewControllers({}, false);
                screens.insert(screens.begin(), moreList_);
                more_->setViewControllers(std::move(screens), false);
            } else {
                more_->setViewControllers({moreList_, controller}, false);
            }
        }
        if (isViewLoaded()) display(more_);
    } else {
        tabBar()->setSelectedItem(controller->tabBarItem());
        if (isViewLoaded()) display(controller);
    }
}

// Handles a choice in the More list. Unlike setSelectedViewController it pushes onto the More
// stack, so the screen slides in over the list, and it asks the delegate first and tells it
// afterwards.
void UITabBarController::selectFromMoreList(size_t index) {
    if (index >= controllers_.size()) return;
    Ref<UIViewController> controller = controllers_[index];
    auto delegate = delegate_.lock();
    if (delegate && !delegate->tabBarControllerShouldSelectViewController(*this, controller)) return;
    returnBorrowedScreens();
    selected_ = controller;
    if (auto nav = cast<UINavigationController>(controller)) {
        std::vector<Ref<UIViewController>> screens = nav->viewControllers();
        lentRoot_ = screens.empty() ? nullptr : screens.front();
        lender_ = nav;
        nav->setViewControllers({}, false);
        // Only the last push is animated, so a stack of [A, B] arrives as one movement to B, with
        // A below it for the back button. The addresses can be compared because the loop runs by
        // reference.
        for (const auto& screen : screens) more_->pushViewController(screen, &screen == &screens.back());
    } else {
        more_->pushViewController(controller, true);
    }
    if (delegate) delegate->tabBarControllerDidSelectViewController(*this, controller);
}

void UITabBarController::tabBarDidSelectItem(UITabBar&, const Ref<UITabBarItem>& item) {
    // The delegate may release this controller while it handles one of the messages below.
    Ref<UITabBarController> keep = std::static_pointer_cast<UITabBarController>(shared_from_this());
    Ref<UIViewController> target;
    if (more_ && item == moreItem_) {
        target = more_;
    } else {
        for (const auto& controller : controllers_)
            if (controller->tabBarItem() == item) target = controller;
    }
    if (!target) return;
    auto delegate = delegate_.lock();
    if (delegate && !delegate->tabBarControllerShouldSelectViewController(*this, target)) {
        // The bar moved its highlight to the tapped item before it sent this message, so a refusal
        // has to put it back on the current selection.
        rebuildTabs();
        return;
    }
    // While a controller from the More list is showing, the More tab is the highlighted one, so
    // tapping it counts as tapping the chosen tab again.
    bool reselect = target == selected_ || (target == more_ && isInMore(selected_));
    if (reselect) {
        // Tapping the chosen tab again goes back to the start of its stack.
        if (target == more_) setSelectedViewController(more_);
        else if (auto nav = cast<UINavigationController>(target)) nav->popToRootViewControllerAnimated(true);
    } else {
        setSelectedViewController(target);
    }
    if (delegate) delegate->tabBarControllerDidSelectViewController(*this, target);
}

// Both indexes count in controllers_, and the second is the place the controller has after the
// move: from 0 to 2 turns [A, B, C, D] into [B, C, A, D]. Indexes out of range do nothing. Equal
// ones leave the order alone, but the delegate still hears the begin and end messages, with
// changed false.
void UITabBarController::moveViewController(size_t from, size_t to) {
    if (from >= controllers_.size() || to >= controllers_.size()) return;
    auto delegate = delegate_.lock();
    if (delegate) delegate->tabBarControllerWillBeginCustomizingViewControllers(*this, controllers_);
    bool changed = from != to;
    if (changed) {
        Ref<UIViewController> moving = controllers_[from];
        controllers_.erase(controllers_.begin() + std::ptrdiff_t(from));
        controllers_.insert(controllers_.begin() + std::ptrdiff_t(to), moving);
        rebuildTabs();
    }
    if (delegate) {
        delegate->tabBarControllerWillEndCustomizingViewControllersChanged(*this, controllers_, changed);
        delegate->tabBarControllerDidEndCustomizingViewControllersChanged(*this, controllers_, changed);
    }
}

void UITabBarController::beginCustomizing() {
    // Does nothing while an editor is already open, when no controller may be moved, or before
    // there is a view to put the editor in.
    if (editor_ || customizable_.empty() || !isViewLoaded()) return;
    if (auto delegate = delegate_.lock()) delegate->tabBarControllerWillBeginCustomizingViewControllers(*this, customizable_);
    std::vector<detail::TabEditorView::Tab> tabs;
    for (const auto& controller : customizable_) {
        const Ref<UITabBarItem>& item = controller->tabBarItem();
        tabs.push_back({item->title().empty() ? controller->title() : item->title(), item->image()});
    }
    Weak<UITabBarController> weak = std::static_pointer_cast<UITabBarController>(shared_from_this());
    CGRect b = view()->bounds();
    // The editor ends where the tab bar begins, so the bar stays visible as the place to drop a
    // tile. Both handlers hold this controller weakly, because it owns the editor.
    editor_ = make<detail::TabEditorView>(
        CGRectMake(0, 0, b.size.width, tabBar()->frame().origin.y), tabs,
        [weak](size_t tile, CGPoint point) {
            if (auto tab = weak.lock()) tab->dropTab(tile, point);
        },
        [weak] {
            if (auto tab = weak.lock()) tab->endCustomizing();
        });
    view()->addSubview(editor_);
}

// Takes the point in window coordinates and finds the tab under it. In a bar 320 wide with 5 tabs
// each slot is 64 wide, so x 200 falls in slot 3. A drop outside the bar changes nothing.
void UITabBarController::dropTab(size_t tile, CGPoint windowPoint) {
    if (tile >= customizable_.size()) return;
    const Ref<UITabBar>& bar = tabBar();
    CGPoint inBar = bar->convertPointFromView(windowPoint, nullptr);
    size_t slots = bar->items().size();
    if (!CGRectContainsPoint(bar->bounds(), inBar) || slots == 0) return;
    size_t slot = size_t(std::max<CGFloat>(0, std::floor(inBar.x / (bar->bounds().size.width / CGFloat(slots)))));
    // The More tab itself is no place to drop.
    if (usesMore() && slot >= kTabsBeforeMore) return;
    // The tile number counts in customizable_, which keeps its order while moves reorder
    // controllers_, so the controller's current place has to be looked up.
    auto from = std::find(controllers_.begin(), controllers_.end(), customizable_[tile]);
    if (from == controllers_.end()) return;
    moveViewController(size_t(from - controllers_.begin()), slot);
}

void UITabBarController::endCustomizing() {
    if (!editor_) return;
    editor_->removeFromSuperview();
    editor_.reset();
}

// --- View -------------------------------------------------------------------------------

void UITabBarController::loadView() {
    auto view = make<detail::ContainerView>(windowContentFrame());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view->setBackgroundColor(UIColor::blackColor());
    Weak<UITabBarController> weak = std::static_pointer_cast<UITabBarController>(shared_from_this());
    // The controller owns the view and the view owns this handler, so a strong reference would
    // keep both alive for good.
    view->setLayoutHandler([weak] {
        if (auto tab = weak.lock()) tab->layoutContent();
    });
    setView(view);
}

void UITabBarController::viewDidLoad() {
    // The bar has to be in the view first, because display inserts the chosen controller's view
    // below it. The selection is then applied again, since before loading it could not be
    // displayed.
    view()->addSubview(tabBar());
    if (selected_) setSelectedViewController(selected_);
    layoutContent();
}

void UITabBarController::display(const Ref<UIViewController>& controller) {
    // The same controller stays without any appearance messages, but its stack may have changed,
    // so the bar's visibility is checked again.
    if (controller == displayed_) {
        updateTabBarVisibility(false);
        return;
    }
    Ref<UIViewController> from = displayed_;
    // Read once, so that the begin and end messages below stay paired whatever happens in between.
    const bool onScreen = isVisible();
    if (controller) controller->view();
    // Placed before it hears it will appear, as a pushed screen is: what it
    // lays out then (or redoes for a turn it missed) starts from its size.
    if (controller && isViewLoaded()) {
        const CGRect b = view()->bounds();
        // This size still uses the bar state of the previous controller. The layout after the swap
        // corrects it if the new one shows or hides the bar differently.
        controller->view()->setFrame(
            CGRectMake(0, 0, b.size.width, b.size.height - (tabBarHidden_ ? 0 : UITabBar::defaultHeight)));
    }
    if (onScreen) {
        if (from) from->beginAppearance(false, false);
        if (controller) controller->beginAppearance(true, false);
    }
    displayed_ = controller;
    // The old view is removed only if it still sits in this view; it may have been placed
    // elsewhere in the meantime.
    if (from && from->isViewLoaded() && from->view()->superviewPointer() == view().get()) from->view()->removeFromSuperview();
    if (controller) view()->insertSubviewBelowSubview(controller->view(), tabBar());
    // Reads displayed_, so it has to come after the assignment above.
    updateTabBarVisibility(false);
    layoutContent();
    if (onScreen) {
        if (from) from->endAppearance();
        if (controller) controller->endAppearance();
    }
}

void UITabBarController::childStackChanged(UINavigationController& child, bool animated) {
    if (more_ && &child == more_.get()) {
        // Screens popped off the More stack return to this controller.
        for (const auto& controller : controllers_)
            if (!controller->containerParent()) controller->setContainerParent(this);
        // Back at the list, the lender gets just its root again: the user has popped the screens
        // above it, whereas returnBorrowedScreens hands back a whole stack.
        if (more_->viewControllers().size() == 1 && lender_) {
            Ref<UINavigationController> lender = std::move(lender_);
            lender_.reset();
            if (lentRoot_) lender->setViewControllers({lentRoot_}, false);
            lentRoot_.reset();
        }
        // With the list showing, More itself becomes the selection, so selectedIndex no longer
        // names the controller that was left.
        if (more_->viewControllers().size() == 1 && selected_ != more_ && isInMore(selected_)) selected_ = more_;
    }
    if (displayed_.get() == &child) updateTabBarVisibility(animated);
}

// Hides the bar if a screen above the root asks for it, even one lower in the stack than the top.
// The root's own wish is ignored here, but a root lent to More sits at index 1 and does count.
void UITabBarController::updateTabBarVisibility(bool animated) {
    bool hidden = false;
    if (auto nav = cast<UINavigationController>(displayed_)) {
        const auto& stack = nav->viewControllers();
        for (size_t i = 1; i < stack.size(); ++i)
            if (stack[i]->hidesBottomBarWhenPushed()) hidden = true;
    }
    if (hidden == tabBarHidden_) return;
    tabBarHidden_ = hidden;
    // The flag is kept even without a view, and the layout in viewDidLoad picks it up.
    if (!isViewLoaded()) return;
    if (animated) UIView::beginAnimations("tabBar");
    layoutContent();
    if (animated) UIView::commitAnimations();
}

void UITabBarController::layoutContent() {
    if (!isViewLoaded()) return;
    CGRect b = view()->bounds();
    CGFloat barHeight = UITabBar::defaultHeight;
    // A hidden bar is placed just below the bottom edge, so an animated change slides it. In a
    // view 460 high the bar sits at 411 and the content is 411 high; hidden, both numbers become
    // 460.
    tabBar()->setFrame(CGRectMake(0, b.size.height - (tabBarHidden_ ? 0 : barHeight), b.size.width, barHeight));
    tabBar()->setHidden(tabBarHidden_);
    if (displayed_)
        displayed_->view()->setFrame(CGRectMake(0, 0, b.size.width, b.size.height - (tabBarHidden_ ? 0 : barHeight)));
}

} // namespace zd
