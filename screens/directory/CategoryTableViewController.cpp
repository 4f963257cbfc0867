/*
 * Runs one directory list in one of four modes, chosen by the constructor from the last part of
 * the address. Loading goes through send(), and the reply updates the category and forum arrays,
 * from which updateTableWithData rebuilds the whole table. The current page, the total and the
 * arrays are shared state: "Load More" appends a page to them, while a reload, a new sort or a new
 * search replaces them. Failures end in the same rebuild, so the rows on screen follow the arrays.
 * CategoryTableDelegate handles taps and calls back into reloadPressed when the list is pulled.
 */
#include "screens/directory/CategoryTableViewController.h"

#include "core/addon/AddonReply.h"
#include "core/addon/ZDFormDataRequest.h"
#include "core/state/BuildFlags.h"
#include "core/state/DataManager.h"
#include "lattice/core/LTCoreFunctions.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/style/LTDefaultStyleSheet.h"
#include "lattice/tables/LTTableViewDelegate.h"
#include "lattice/views/LTActivityLabel.h"
#include "lattice/views/LTSheetValues.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UIToolbar.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/common/PageArithmetic.h"
#include "screens/directory/CategoryTableDataSource.h"
#include "screens/directory/CategoryTableDelegate.h"
#include "screens/directory/CategoryTableItem.h"

#include <cmath>
#include <cstdio>

namespace zd {

namespace {

std::string text(const Value& value) { return std::string{value.stringValue()}; }

// The English words of the paging caption's keys, while the application
// has no string tables of its own.
std::string word(std::string_view key) {
    std::string localized = localizedString(key);
    // Relies on localizedString handing back the key itself when it has no translation.
    if (localized != key) return localized;
    if (key == "__ZD_IS") return "is";
    if (key == "__ZD_ARE") return "are";
    if (key == "__ZD_FORUM") return "forum";
    if (key == "__ZD_FORUMS") return "forums";
    return localized;
}

Ref<UIImage> tabImage(const char* name) { return UIImage::imageNamed(name); }

} // namespace

// An argument other than the three words is taken as a category number, "17" giving category 17.
// The number is what send() posts as "id" and what parentURL() writes back into an address.
CategoryTableViewController::CategoryTableViewController(const std::string& argument, const Value& query)
    : requests_(make<ZDAddonRequests>(*this)) {
    setVariableHeightRows(true);
    setShowTableShadows(true);
    std::string title, navigationTitle;
    const char* image = nullptr;
    if (argument == "new") {
        catMode_ = Mode::New;
        title = localizedString("New Arrivals");
        image = "tabStar.png";
    } else if (argument == "popular") {
        catMode_ = Mode::Popular;
        title = localizedString("Popular");
        navigationTitle = localizedString("Popular Forums");
        image = "tabPopular.png";
    } else if (argument == "search") {
        catMode_ = Mode::Search;
        title = localizedString("Search");
        image = "tabSearch.png";
    } else {
        catMode_ = Mode::Category;
        categoryID_ = Value(argument).integerValue();
        // The two branches yield a temporary Value, which the reference keeps alive to the end of
        // the block.
        const Value& given = query.isDictionary() ? query["title"] : Value();
        if (given.isString() && !given.string().empty()) {
            // CategoryTableDelegate passes the tapped category's name as "title". Such a page is
            // pushed inside a tab, so it gets no tab image or separate bar title.
            title = text(given);
        } else {
            title = localizedString("Categories");
            navigationTitle = localizedString("Browse Categories");
            image = "tabForums.png";
        }
    }
    setTitle(title);
    // In UIKit a controller's title also becomes its bar and tab titles, so the longer one is set
    // afterwards: the tab reads "Popular" and the bar "Popular Forums".
    if (!navigationTitle.empty()) navigationItem()->setTitle(navigationTitle);
    if (image) tabBarItem()->setImage(tabImage(image));
}

// The request group was built with a reference to this screen, so requests still running are
// cancelled before the screen goes.
CategoryTableViewController::~CategoryTableViewController() { requests_->cancelAll(); }

// Gives the newest running request, or null. CategoryTableDelegate asks for it so that a pull
// during a load does not start another.
Ref<ZDFormDataRequest> CategoryTableViewController::request() const {
    std::vector<Ref<ZDFormDataRequest>> inFlight = requests_->inFlight();
    return inFlight.empty() ? nullptr : inFlight.back();
}

// ---- View

void CategoryTableViewController::viewDidLoad() {
    LTTableViewController::viewDidLoad();
    // In UIKit a footer, even an empty one, stops a plain table from drawing separator lines for
    // blank rows under the last one.
    auto footer = make<UIView>();
    footer->setBackgroundColor(UIColor::clearColor());
    tableView()->setTableFooterView(footer);

    // A list at the root of a tab has nothing below it in its own stack, so it gets a Back button
    // that leaves the whole directory through exitPressed.
    if (categoryID_ == 0) {
        auto back = make<UIBarButtonItem>(localizedString("Back"), UIBarButtonItemStyleBordered,
                                          UIAction(self<CategoryTableViewController>(),
                                                   &CategoryTableViewController::exitPressed));
        navigationItem()->setLeftBarButtonItem(back);
    }

    // The other modes know what to ask for and load at once. A search waits for text, so it goes
    // on to build its bar.
    if (catMode_ != Mode::Search) {
        reloadPressed();
        return;
    }
    const CGFloat width = view()->bounds().size.width;
    searchBar_ = make<UISearchBar>(CGRectMake(0, 0, width, SearchBarHeight));
    searchBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    searchBar_->setTintColor(LTSheet().navigationBarTintColor());
    searchBar_->setShowsCancelButton(false);
    searchBar_->setDelegate(self<CategoryTableViewController>());
    view()->addSubview(searchBar_);
    CGRect frame = view()->bounds();
    // The table moves down and shrinks by the same amount, which keeps its bottom edge in place
    // under the new bar.
    frame.origin.y += SearchBarHeight;
    frame.size.height -= SearchBarHeight;
    tableView()->setFrame(frame);
    // No request has been sent yet; this gives the table a data source built from the arrays as
    // they stand.
    updateTableWithData();
}

void CategoryTableViewController::viewWillAppear(bool animated) {
    LTTableViewController::viewWillAppear(animated);
    // This is the bar of the tab's own stack. CategoryTabController hides the outer one, so the
    // user sees a single bar.
    if (Ref<UINavigationController> navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
}

void CategoryTableViewController::viewWillDisappear(bool animated) {
    LTTableViewController::viewWillDisappear(animated);
    if (Ref<UINavigationController> navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);
}

// Static, so that CategoryTabController can apply the same rule without a list at hand. With the
// lock on, upright portrait is accepted and upside-down portrait is not.
bool CategoryTableViewController::allowsOrientation(UIInterfaceOrientation orientation) {
    if (DataManager::sharedDataManager()->pLockPortrait()) return orientation == UIInterfaceOrientationPortrait;
    return LTIsSupportedOrientation(orientation);
}

bool CategoryTableViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return allowsOrientation(orientation);
}

void CategoryTableViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    LTTableViewController::didRotateFromInterfaceOrientation(from);
    if (searchBar_) {
        CGRect frame = searchBar_->frame();
        frame.size.width = view()->bounds().size.width;
        searchBar_->setFrame(frame);
    }
    // The sort bar is as tall as a toolbar in the new orientation, as when
    // the list is opened in it; set again, the table measures its rows anew.
    if (const Ref<UIView>& header = tableView()->tableHeaderView(); hasSortHeader_ && header) {
        CGRect frame = header->frame();
        frame.size.height = LTToolbarHeight();
        header->setFrame(frame);
        tableView()->setTableHeaderView(header);
    }
    tableView()->reloadData();
}

bool CategoryTableViewController::persistView(Dictionary& state) {
    state.set("__hide_navbar_when_pushed__", true);
    return LTTableViewController::persistView(state);
}

Ref<LTTableViewDelegate> CategoryTableViewController::createDelegate() {
    return make<CategoryTableDelegate>(self<LTTableViewController>());
}

void CategoryTableViewController::showLoading(bool show) {
    if (!show) {
        // Setting null takes the label away; showing it again builds a new one sized to the
        // current frame.
        setLoadingView(nullptr);
        return;
    }
    CGRect frame = LTToolbarNavigationFrame();
    auto label = make<LTActivityLabel>(frame, LTActivityLabelStyleBlackBezel, localizedString("Loading..."));
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setLoadingView(label);
}

// ---- Requests

void CategoryTableViewController::send(RequestMode mode, int page, int perPage, bool fromSearchBar) {
    // A new request replaces what is running, so a slow reply to an earlier sort or search cannot
    // land on top of the newer one.
    requests_->cancelAll();
    Ref<ZDFormDataRequest> request;
    if (catMode_ == Mode::Search) {
        // The text is read from the bar at sending time, so "Load More" in a search sends what the
        // bar holds then. Before the bar exists the text is empty.
        request = ZDAddonRequests::makeCentralRequest(mode, "search_forums",
                                                      {{"search", searchBar_ ? searchBar_->text() : std::string()}});
    } else {
        request = ZDAddonRequests::makeCentralRequest(mode, "get_forums");
        // New and Popular are told apart by "type". A category list sends its sort order instead,
        // and "id" goes with the three modes of this branch.
        if (catMode_ == Mode::New) request->setPostValue(Value("new"), "type");
        if (catMode_ == Mode::Popular) request->setPostValue(Value("popular"), "type");
        if (catMode_ == Mode::Category) request->setPostValue(Value(sortMode_), "sort");
        request->setPostValue(Value(categoryID_), "id");
    }
    request->setPostValue(Value(std::int64_t{page}), "page");
    request->setPostValue(Value(std::int64_t{perPage}), "perpage");
    // Debug builds add this key except for a search sent from the bar, the one caller that passes
    // true.
    if (zdIsDebug && !fromSearchBar) request->setPostValue(Value(std::int64_t{1}), "debug");
    requests_->start(request, {.passOnSharedKeys = false});
}

void CategoryTableViewController::reloadPressed() {
    const int perFetch = DataManager::sharedDataManager()->pThreadsPerFetch();
    showLoading(true);
    // Fetches what was already paged in as one large first page. With 20 per fetch and page 3
    // reached, it asks for page 1 of 60 rows. The page number stays 3, so the next "Load More"
    // asks for page 4 of 20.
    send(LoadRequest, 1, perFetch * currentPage_, false);
}

void CategoryTableViewController::loadMoreForums() {
    if (auto rows = std::dynamic_pointer_cast<LTListDataSource>(dataSource()); rows && !rows->items().empty()) {
        // The last row is the button that was just pressed. It is taken out while the page loads,
        // and updateTableWithData puts it back if more forums remain.
        rows->items().pop_back();
        tableView()->reloadData();
    }
    showLoading(true);
    // Raised before sending, because the new number is the page asked for. If the request fails,
    // addonRequestEndedWithAlert lowers it again.
    ++currentPage_;
    send(MoreRequest, currentPage_, DataManager::sharedDataManager()->pThreadsPerFetch(), false);
}

void CategoryTableViewController::sortChanged(UISegmentedControl* control) {
    const long index = control ? control->selectedSegmentIndex() : 0;
    // A missing control, or one with no segment chosen, falls through to "popular".
    sortMode_ = index == 1 ? "date" : index == 2 ? "name" : "popular";
    // Has to come before reloadPressed, which multiplies by it: left at 3, a new sort would fetch
    // three pages at once.
    currentPage_ = 1;
    reloadPressed();
}

void CategoryTableViewController::addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) {
    const Value& data = reply.data();
    if (request.mode() == MoreRequest) {
        // A further page is appended, and the categories from the first load stay as they are.
        for (Value& forum : reply::rows(data["forums"])) forumData_.push_back(std::move(forum));
        // The total is worked out again after the append, since it takes the number of forums now
        // held into account.
        totalForums_ = paging::totalHolding(totalForums_, static_cast<std::int64_t>(forumData_.size()));
    } else {
        catData_ = reply::rows(data["cats"]);
        forumData_ = reply::rows(data["forums"]);
        totalForums_ = paging::totalHolding(reply::count(data["total_forums"]),
                                            static_cast<std::int64_t>(forumData_.size()));
        // Checked after the arrays are filled, as the header depends on there being forums to
        // sort. The flag keeps later reloads from building a second header and losing the chosen
        // segment.
        if (catMode_ == Mode::Category && !forumData_.empty() && !hasSortHeader_) addSortHeader();
    }
    updateTableWithData();
}

void CategoryTableViewController::addonRequestEndedWithAlert(ZDFormDataRequest& request) {
    // Nothing came: the page asked for is still to load.
    if (request.mode() == MoreRequest) --currentPage_;
    // Besides refreshing the list, this restores the "Load More" row that loadMoreForums took out
    // before asking.
    updateTableWithData();
}

void CategoryTableViewController::addSortHeader() {
    hasSortHeader_ = true;
    const CGFloat width = tableView()->bounds().size.width;
    auto toolbar = make<UIToolbar>(CGRectMake(0, 0, width, LTToolbarHeight()));
    toolbar->setBarStyle(UIBarStyleDefault);
    toolbar->setTintColor(DataManager::sharedDataManager()->navbarTint());
    toolbar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    // The segment order is a contract with sortChanged, which reads 1 as "date", 2 as "name" and
    // the rest as "popular".
    auto sort = make<UISegmentedControl>(std::vector<std::string>{
        localizedString("Popular"), localizedString("Date"), localizedString("Name")});
    sort->setSegmentedControlStyle(UISegmentedControlStyleBar);
    sort->setSelectedSegmentIndex(0);
    sort->sizeToFit();
    sort->addTarget(UIAction(self<CategoryTableViewController>(), &CategoryTableViewController::sortChanged),
                    UIControlEventValueChanged);
    // Equal flexible spaces on both sides centre the control at whatever width the toolbar has.
    toolbar->setItems({make<UIBarButtonItem>(UIBarButtonSystemItemFlexibleSpace), make<UIBarButtonItem>(sort),
                       make<UIBarButtonItem>(UIBarButtonSystemItemFlexibleSpace)});
    tableView()->setTableHeaderView(toolbar);
}

// ---- Rows

std::string CategoryTableViewController::parentURL() const {
    switch (catMode_) {
    case Mode::New: return "zd://categoryTableView/new";
    case Mode::Popular: return "zd://categoryTableView/popular";
    case Mode::Search: return "zd://categoryTableView/search";
    case Mode::Category: break;
    }
    return "zd://categoryTableView/" + std::to_string(categoryID_);
}

std::string CategoryTableViewController::pagingCaption() const {
    // A page size of zero or less would make no sense in the page count, so 1 is the least that is
    // passed on.
    const int perFetch = std::max(1, DataManager::sharedDataManager()->pThreadsPerFetch());
    const std::int64_t pages = paging::pageCount(totalForums_, perFetch);
    const char* where = catMode_ == Mode::Search     ? "matching this search"
                        : catMode_ == Mode::Category ? "in this category"
                                                     : "in this group";
    // Two sentences on two lines, put together from separately translated pieces. Totals below 2
    // take the singular: 1 gives "There is 1 forum", 45 gives "There are 45 forums".
    return localizedString("You are on page") + " " + reply::countText(currentPage_) + " " + localizedString("of") + " " +
           reply::countText(pages) + ".\n" + localizedString("There") + " " + word(totalForums_ < 2 ? "__ZD_IS" : "__ZD_ARE") + " " +
           reply::countText(totalForums_) + " " + word(totalForums_ < 2 ? "__ZD_FORUM" : "__ZD_FORUMS") + " " +
           localizedString(where) + ".";
}

// Rebuilds the rows from scratch in a fixed order: categories, forums, then the "Load More"
// button. loadMoreForums depends on the button being last.
void CategoryTableViewController::updateTableWithData() {
    std::vector<Ref<Object>> rows;
    if (catMode_ == Mode::Category) {
        for (const Value& category : catData_) {
            std::optional<std::string> icon;
            // Without an address the option stays empty, and the cell falls back to its folder
            // icon.
            if (category["iconurl"].isString()) icon = text(category["iconurl"]);
            // The missing query marks the row as a category, so a tap opens another list and not a
            // forum.
            rows.push_back(CategoryTableItem::itemWithName(text(category["name"]), text(category["desc"]), icon,
                                                           "zd://categoryTableView/" + text(category["id"]),
                                                           std::nullopt));
        }
    }
    DataManager& data = *DataManager::sharedDataManager();
    const std::string parent = parentURL();
    for (const Value& forum : forumData_) {
        const std::int64_t forumID = forum["id"].integerValue();
        // The favourites come from the forum store, not from the reply. Opening the forum writes
        // this query back to the store, so leaving them out would wipe the ones already kept.
        const Value stored = data.getForumInfoForForumID(forumID);
        Dictionary query{{"forumID", forum["id"]},
                         {"forumURL", forum["forum_url"]},
                         {"forumName", forum["name"]},
                         {"parentURL", parent},
                         {"favs", stored.isDictionary() ? Value(text(stored["favs"])) : Value("")}};
        rows.push_back(CategoryTableItem::itemWithName(
            text(forum["name"]), text(forum["desc"]),
            ZDFormDataRequest::forumIconURL() + "?id=" + text(forum["id"]),
            "zd://forumTabBar/" + std::to_string(forumID), std::move(query)));
    }
    // With 20 of 45 forums held the button appears, and it goes once 45 are held. The caption is
    // worked out here because the page and total have just changed.
    if (static_cast<std::int64_t>(forumData_.size()) < totalForums_) {
        auto more = ButtonTableItem::itemCenterButtonText(
            UIAction(self<CategoryTableViewController>(), &CategoryTableViewController::loadMoreForums),
            localizedString("Load More Forums"));
        more->setCaption(pagingCaption());
        rows.push_back(more);
    }
    setDataSource(make<CategoryTableDataSource>(std::move(rows)));
}

// ---- Leaving

void CategoryTableViewController::exitPressed() {
    // The list sits in its tab's stack, where popping the root does nothing. The tab bar
    // controller's own stack is the one to pop; a list shown without tabs uses its own.
    Ref<UIViewController> holder = tabBarController();
    if (!holder) holder = self<UIViewController>();
    if (Ref<UINavigationController> navigation = holder->navigationController())
        navigation->popViewControllerAnimated(true);
}

void CategoryTableViewController::backPressed(Ref<Object>) {
    // Logs out of the forum before leaving, and pops this list's own stack, unlike exitPressed,
    // which pops the one around the tabs.
    DataManager::sharedDataManager()->forumLogout();
    if (Ref<UINavigationController> navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// ---- Search bar

void CategoryTableViewController::searchBarTextDidBeginEditing(UISearchBar& bar) {
    bar.setShowsCancelButton(true, true);
}

void CategoryTableViewController::searchBarTextDidEndEditing(UISearchBar& bar) {
    bar.setShowsCancelButton(false, true);
    // With no text nothing is sent, and the rows of the last search stay in place.
    if (!bar.text().empty()) {
        // A new search starts from its first page; a page number left from the previous one would
        // make the next "Load More" skip results.
        currentPage_ = 1;
        showLoading(true);
        send(LoadRequest, 1, DataManager::sharedDataManager()->pThreadsPerFetch(), true);
    }
    bar.resignFirstResponder();
}

// Giving up the keyboard ends the editing, and searchBarTextDidEndEditing then sends the search.
// Sending here as well would ask twice.
void CategoryTableViewController::searchBarSearchButtonClicked(UISearchBar& bar) { bar.resignFirstResponder(); }

void CategoryTableViewController::searchBarCancelButtonClicked(UISearchBar& bar) { bar.resignFirstResponder(); }

} // namespace zd
