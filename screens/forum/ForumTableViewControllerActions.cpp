// What the person touches on the forum screen besides the rows: the bar
// buttons, the action menu, the new-thread composer, favourites, the search
// field, the Login and Register toolbar, appearance and rotation.
#include "screens/compose/ZDMessageController.h"
#include "screens/forum/ForumTableViewController.h"

#include "core/state/BuildFlags.h"
#include "core/state/DataManager.h"
#include "lattice/compose/LTMessageField.h"
#include "lattice/navigator/LTBaseNavigationController.h"
#include "lattice/navigator/LTBaseNavigator.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTNavigatorEntryPoints.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITabBarController.h"
#include "screens/common/LeaveForum.h"

namespace zd {

namespace {

// Drives what can be tapped on the forum screen outside its rows, and ties those taps to the
// list's state. updateButtons picks the bar buttons from the kind of list shown; the right one
// reloads or opens a menu whose choice comes back by title in actionSheetClickedButtonAtIndex.
// Opening the menu or the search field disables the bar buttons, so each way out has to enable
// them again. The search paths meet in searchBarSearchButtonClicked, which either opens a results
// screen or restores the list. The view callbacks at the end start the first load, show the Login
// and Register toolbar only while logged out, and refit the bars after rotation.
constexpr CGFloat kBarHeight = 40;

DataManager& dataManager() { return *DataManager::sharedDataManager(); }

bool isPad() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

// The current forum's name, for the jump list's back button.
std::string forumName() { return std::string{dataManager().getCurrentForumInfo()["name"].string()}; }

} // namespace

// ---- Bar buttons ----------------------------------------------------------------

void ForumTableViewController::updateButtons() {
    // Installs new button items on each call, so an earlier disabled state does not carry over.
    // Order matters: the back button of a jumped-to forum is set first, and the current-threads
    // and index branches replace it with the exit button.
    Ref<ForumTableViewController> me = self<ForumTableViewController>();
    const Ref<UINavigationItem>& item = navigationItem();
    auto exitButton = [&]() -> Ref<UIBarButtonItem> {
        const Value& icon = dataManager().options()["ZD_UPPER_LEFT_ICON"];
        // An option that is not a string, or that names an image which cannot be loaded, falls
        // through to the choices below.
        if (icon.isString())
            if (Ref<UIImage> image = UIImage::imageNamed(icon.string())) {
                Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeCustom);
                button->setImage(image, UIControlStateNormal);
                button->setFrame(CGRectMake(0, 0, image->size().width, image->size().height));
                return make<UIBarButtonItem>(button);
            }
        // A branded build has no Exit button. The null returned here clears the left button when
        // it is passed to setLeftBarButtonItem.
        if (zdIsBranded) return nullptr;
        return make<UIBarButtonItem>(localizedString("Exit"), UIBarButtonItemStyleBordered,
                                     UIAction(me, &ForumTableViewController::exitPressed));
    };
    if (fakeForum_)
        item->setLeftBarButtonItem(make<UIBarButtonItem>(forumName(), UIBarButtonItemStyleBordered,
                                                         UIAction(me, &ForumTableViewController::fakeBackPressed)));
    if (isCurrentThreads()) {
        item->setRightBarButtonItem(
            make<UIBarButtonItem>(UIBarButtonSystemItemAction, UIAction(me, &ForumTableViewController::multiButtonPressed)));
        item->setLeftBarButtonItem(exitButton());
        return;
    }
    // Search lists get a plain refresh button instead of the menu, since mark read, new thread and
    // favourites belong to a forum or the whole site.
    if (mode_ == ModeSearch || mode_ == ModeSearchMore || isSearchResults())
        item->setRightBarButtonItem(
            make<UIBarButtonItem>(UIBarButtonSystemItemRefresh, UIAction(me, &ForumTableViewController::reloadPressed)));
    else
        item->setRightBarButtonItem(
            make<UIBarButtonItem>(UIBarButtonSystemItemAction, UIAction(me, &ForumTableViewController::multiButtonPressed)));
    if (isIndex()) item->setLeftBarButtonItem(exitButton());
}

// Works on the items installed at the time of the call; either side may have none.
void ForumTableViewController::setBarButtonsEnabled(bool enabled) {
    if (const auto& left = navigationItem()->leftBarButtonItem()) left->setEnabled(enabled);
    if (const auto& right = navigationItem()->rightBarButtonItem()) right->setEnabled(enabled);
}

// ---- Menu -----------------------------------------------------------------------

void ForumTableViewController::multiButtonPressed() {
    // Stops a second menu or a step back while the sheet is up. actionSheetClickedButtonAtIndex
    // undoes both this and the hidden back button.
    setBarButtonsEnabled(false);
    navigationItem()->setHidesBackButton(true, true);
    DataManager& data = dataManager();
    std::vector<std::string> titles{localizedString("Refresh Page")};
    // The index, current threads and search results have negative ids (-3, -2, -5), so they count
    // as the whole site and share the favourite id -1.
    const bool wholeSite = !isRealForum();
    if (isCurrentThreads()) {
        titles.push_back(localizedString("Mark All Read"));
    } else {
        if (canPost_ && !zdF) titles.push_back(localizedString("New Thread"));
        if (data.loggedIn()) titles.push_back(localizedString("Mark As Read"));
    }
    // The title shows the present state, and favoriteToggle reads that state again when tapped.
    // Both must map lists to ids alike: forum 12 uses 12, the index uses -1.
    titles.push_back(localizedString(data.isFavoriteForum(wholeSite ? -1 : forumID_) ? "Remove From Favorites"
                                                                                      : "Add To Favorites"));
    if (data.loggedIn()) titles.push_back(localizedString("Logout"));
    if (!zdIsBranded) titles.push_back(localizedString("Home"));
    popup_ = make<UIActionSheet>("", self<ForumTableViewController>(), localizedString("Cancel"), "", titles);
    popup_->setTag(isCurrentThreads() ? 1 : 2);
    // On an iPad the sheet is anchored to its button. Elsewhere it is shown in the tab bar
    // controller's view when there is one, so that the tab bar does not cover the lower buttons.
    if (isPad() && navigationItem()->rightBarButtonItem())
        popup_->showFromBarButtonItem(navigationItem()->rightBarButtonItem(), true);
    else if (Ref<UITabBarController> tabs = tabBarController())
        popup_->showInView(tabs->view());
    else
        popup_->showInView(view());
}

void ForumTableViewController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long buttonIndex) {
    // Restored before the index is checked, so that dismissing the sheet without a choice also
    // brings the buttons back.
    setBarButtonsEnabled(true);
    navigationItem()->setHidesBackButton(false, true);
    popup_.reset();
    if (buttonIndex < 0) return;
    const std::string title = sheet.buttonTitleAtIndex(buttonIndex);
    // Choices are matched by localized title, not by index, because the menu's length varies:
    // Logout, for example, is present only when logged in. A new menu entry needs the same
    // localized string here.
    if (title == localizedString("Refresh Page")) reloadPressed();
    else if (title == localizedString("New Thread")) newThread();
    else if (title == localizedString("Mark As Read") || title == localizedString("Mark All Read")) markAsRead(false);
    else if (title == localizedString("Add To Favorites") || title == localizedString("Remove From Favorites"))
        favoriteToggle();
    else if (title == localizedString("Home")) exitPressed();
    else if (title == localizedString("Logout")) {
        // "Yes" takes the cancel title's place and so is button 0. Unsetting the cancel index and
        // making 0 destructive marks it as the action instead of the way out. The tag tells the
        // alert callback which question was answered.
        Ref<UIAlertView> alert = make<UIAlertView>("", localizedString("Are you sure you wish to logout?"),
                                                   self<ForumTableViewController>(), localizedString("Yes"),
                                                   std::vector<std::string>{localizedString("No")});
        alert->setCancelButtonIndex(-1);
        alert->setDestructiveButtonIndex(0);
        alert->setTag(AlertLogout);
        alert->show();
    }
}

void ForumTableViewController::newThread() {
    // The composer is kept in a member because the post outlives this call: its fields come back
    // through the delegate, and a failed post makes the same composer ready to send again. It is
    // fully set up before it is pushed.
    composer_ = make<ZDMessageController>(Value(forumID_), Value());
    composer_->setZDdelegate(self<ForumTableViewController>());
    composer_->setFields({make<LTMessageSubjectField>(localizedString("Subject"), true)});
    composer_->setPrefixes(prefixes_);
    composer_->setPrefixRequired(prefixRequired_);
    composer_->setCanAttach(canAttach_);
    Ref<LTBaseNavigationController> navigation = make<LTBaseNavigationController>();
    navigation->pushViewController(composer_, false);
    presentModalViewController(navigation, true);
}

void ForumTableViewController::favoriteToggle() {
    DataManager& data = dataManager();
    const std::int64_t id = isRealForum() ? forumID_ : -1;
    // The new state is the opposite of the stored one. Only a real forum stores a title, and
    // removing a favourite ends without a message.
    const bool favourite = !data.isFavoriteForum(id);
    data.setFavoriteForum(id, favourite, id > 0 ? navigationItem()->title() : std::string());
    if (!favourite) return;
    std::string message;
    if (id == -1)
        message = zdIsBranded ? "" : localizedString("This forum is now a favorite.  It will show up on your Zendrel home screen.");
    else
        message = localizedString(zdIsBranded ? "This forum is now a favorite.  It will show up under \"Subscribed/Forums\"."
                                              : "This forum is now a favorite.  It will show up on your Zendrel home screen "
                                                "and under \"Subscribed/Forums\".");
    make<UIAlertView>("", message, Weak<UIAlertViewDelegate>(), localizedString("OK"))->show();
}

void ForumTableViewController::fakeBackPressed() {
    // Replaces the whole navigation stack with the index instead of popping, because a forum
    // opened as the root of a tab has no screen beneath it. Without a navigation controller or an
    // index screen nothing changes.
    Ref<UINavigationController> navigation = navigationController();
    Ref<Object> index = LTNavigator::navigator()->URLMap()->objectForURL("zd://forumTableView/index");
    if (auto screen = std::dynamic_pointer_cast<UIViewController>(index); navigation && screen)
        navigation->setViewControllers({screen}, false);
}

void ForumTableViewController::exitPressed() { zd::leaveForum(); }

void ForumTableViewController::doLogin() { LTOpenURL("zd://loginView"); }

void ForumTableViewController::doRegister() {
    DataManager& data = dataManager();
    // Registration inside the app comes first, then a non-empty address from the options, and last
    // the board software's own page appended to the forum's address. An IPB board, for example,
    // gets "index.php?app=core&module=global&section=register"; a board matching none of the tests
    // gets the "member.php" page.
    if (data.allowRegistration()) {
        LTOpenURL("zd://registerTableView");
        return;
    }
    const Value& custom = data.options()["ZD_REGISTER_URL"];
    std::string URL;
    if (custom.isString() && !custom.string().empty()) {
        URL = std::string{custom.string()};
    } else {
        const char* page = data.isVB()      ? "register.php"
                           : data.isPHPBB() ? "ucp.php?mode=register"
                           : data.isXEN()   ? "index.php?register"
                           : data.isIPB()   ? "index.php?app=core&module=global&section=register"
                                            : "member.php?action=register";
        URL = data.forumRequestURL().value_or("") + "/" + page;
    }
    LTNavigator::navigator()->openURLAction(LTURLAction::actionWithURLPath(URL)->applyAnimated(true));
}

// ---- Search field ---------------------------------------------------------------

bool ForumTableViewController::searchBarShouldBeginEditing(UISearchBar& searchBar) {
    searchBar.setShowsCancelButton(true, true);
    return true;
}

bool ForumTableViewController::searchBarShouldEndEditing(UISearchBar& searchBar) {
    searchBar.setShowsCancelButton(false, true);
    return true;
}

void ForumTableViewController::searchBarTextDidBeginEditing(UISearchBar& searchBar) {
    // The dimming view is a subview of the table and would scroll with it, so scrolling stays off
    // until the search ends. It starts just below the search field, leaving that field uncovered.
    tableView()->setScrollEnabled(false);
    const CGRect bounds = view()->bounds();
    overlayView_ = make<UIView>(CGRectMake(0, searchBar.frame().size.height, bounds.size.width, bounds.size.height));
    overlayView_->setBackgroundColor(UIColor::blackColor());
    overlayView_->setAlpha(0.75);
    tableView()->addSubview(overlayView_);
    setBarButtonsEnabled(false);
}

void ForumTableViewController::searchBarSearchButtonClicked(UISearchBar& searchBar) {
    // Undoes what searchBarTextDidBeginEditing set up, for a search and a cancel alike. The text
    // then decides: with text a results screen opens, without it this list is rebuilt in place.
    tableView()->setScrollEnabled(true);
    setBarButtonsEnabled(true);
    if (overlayView_) overlayView_->removeFromSuperview();
    overlayView_.reset();
    const std::string text = searchBar.text();
    if (!text.empty()) {
        Dictionary query{{"query", text}};
        // Limits the search to the forum on screen. Searching "tyres" in forum 12 sends query
        // "tyres" and forumid 12; from the index only the query is sent.
        if (isRealForum()) query.set("forumid", Value(forumID_));
        // The option's presence is what counts; its value is not read.
        if (!dataManager().options()["ZD_SEARCH_TITLEONLY_DEFAULT"].isNull()) query.set("titleonly", "1");
        searchBar.setText({});
        searchBar.resignFirstResponder();
        // Scrolls by the bar's 40 points, which moves the search field out of sight above the
        // rows.
        tableView()->setContentOffset(CGPointMake(0, kBarHeight), true);
        LTNavigator::navigator()->openURLAction(
            LTURLAction::actionWithURLPath("zd://forumTableView/searchresults")->applyQuery(query)->applyAnimated(true));
        return;
    }
    // Before the first appearance the buttons are left alone; viewDidAppear sets them once the
    // list is loaded.
    if (appeared_) updateButtons();
    if (headerBar_) buildHeaderContainer();
    updateTableWithData();
    if (searchBar_) tableView()->setContentOffset(CGPointMake(0, kBarHeight), true);
    searchBar.resignFirstResponder();
}

void ForumTableViewController::searchBarCancelButtonClicked(UISearchBar& searchBar) {
    // Clearing the text first sends the shared handler down its empty-text branch, so a cancel
    // never opens a results screen.
    searchBar.setText({});
    searchBarSearchButtonClicked(searchBar);
}

void ForumTableViewController::doneSearching() {
    // The dimming view exists only while the field is being edited, so calling this at any other
    // time does nothing. The text is cleared before the shared handler runs, which makes it
    // rebuild the list instead of searching.
    if (!overlayView_ || !searchBar_) return;
    searchBar_->setText({});
    searchBar_->resignFirstResponder();
    tableView()->setScrollEnabled(true);
    setBarButtonsEnabled(true);
    overlayView_->removeFromSuperview();
    overlayView_.reset();
    searchBarSearchButtonClicked(*searchBar_);
}

// ---- Appearance and rotation -----------------------------------------------------

void ForumTableViewController::loadView() {
    LTTableViewController::loadView();
    // An empty footer keeps the table from drawing separator lines for blank rows below the last
    // one.
    tableView()->setTableFooterView(make<UIView>());
}

void ForumTableViewController::viewDidLoad() {
    LTTableViewController::viewDidLoad();
    Ref<ForumTableViewController> me = self<ForumTableViewController>();
    // The flexible space pushes Login and Register to opposite ends. The items are only prepared
    // here; viewDidAppear decides whether the toolbar shows.
    setToolbarItems({make<UIBarButtonItem>(localizedString("Login"), UIBarButtonItemStyleDone,
                                           UIAction(me, &ForumTableViewController::doLogin)),
                     make<UIBarButtonItem>(UIBarButtonSystemItemFlexibleSpace),
                     make<UIBarButtonItem>(localizedString("Register"), UIBarButtonItemStyleBordered,
                                           UIAction(me, &ForumTableViewController::doRegister))});
    // The tab switch is in place before the first load starts.
    if (isCurrentThreads()) rebuildCurrentTabs();
    reloadPressed();
}

void ForumTableViewController::viewWillAppear(bool animated) {
    LTTableViewController::viewWillAppear(animated);
    tableView()->setTableFooterView(make<UIView>());
}

void ForumTableViewController::viewDidAppear(bool animated) {
    LTTableViewController::viewDidAppear(animated);
    appeared_ = true;
    if (searchBar_) {
        CGRect frame = searchBar_->frame();
        frame.size.width = view()->bounds().size.width;
        searchBar_->setFrame(frame);
    }
    // Coming back to this screen ends the tap, so the remembered row is dropped before the rows
    // are drawn again.
    tappedItem_.reset();
    if (reloadOnAppear_) {
        // Cleared before the reload, so one request for a refresh causes one reload and not
        // another at each return.
        reloadOnAppear_ = false;
        reloadPressed();
    }
    if (loaded_) updateButtons();
    if (Ref<UINavigationController> navigation = navigationController())
        navigation->setToolbarHidden(dataManager().loggedIn(), false);
    tableView()->reloadData();
}

void ForumTableViewController::viewDidDisappear(bool animated) {
    LTTableViewController::viewDidDisappear(animated);
    // The toolbar belongs to the navigation controller and is shared by its screens, so it is
    // hidden here to keep Login and Register off the next one.
    if (Ref<UINavigationController> navigation = navigationController()) navigation->setToolbarHidden(true, false);
}

bool ForumTableViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    // The portrait lock wins on every device. Without it an iPad turns all ways, and other devices
    // all but upside down.
    if (dataManager().pLockPortrait()) return orientation == UIInterfaceOrientationPortrait;
    return isPad() || orientation != UIInterfaceOrientationPortraitUpsideDown;
}

void ForumTableViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    LTTableViewController::didRotateFromInterfaceOrientation(from);
    const CGRect bounds = view()->bounds();
    // Either bar may be null, as not every list has both. Only the width changes; position and
    // height stay.
    for (const Ref<UIView>& bar : {Ref<UIView>(searchBar_), Ref<UIView>(headerBar_)})
        if (bar) {
            CGRect frame = bar->frame();
            frame.size.width = bounds.size.width;
            bar->setFrame(frame);
        }
    if (overlayView_) {
        CGRect frame = overlayView_->frame();
        // The origin is kept, so the dimming view stays below the search field while its size
        // follows the rotated screen.
        frame.size = bounds.size;
        overlayView_->setFrame(frame);
    }
    layoutOverlayView();
    tableView()->reloadData();
}

// Places the base class's overlay, not overlayView_, whose frame is set when a search begins and
// after rotation.
CGRect ForumTableViewController::rectForOverlayView() { return rectBelowTableHeader(); }

} // namespace zd
