/*
 * Shows the subscribed threads or the favourite forums page by page, and lets them be deleted or,
 * for forums, reordered. Page and tab changes set currentPage_ or pageMode_ and end in
 * sendPageRequest(). The reply stores rows and a total, then rebuildHeader() fits the page strip
 * and updateTableWithData() builds a new data source. Threads are paged by the request's page
 * number, forums by cutting a range out of the stored favourites. initialLoad() must run while
 * logged in before a reply is handled, as it makes the strip that rebuildHeader() relies on.
 */
#include "screens/subscriptions/SubscriptionViewController.h"

#include "core/addon/AddonReply.h"
#include "core/state/BuildFlags.h"
#include "core/state/DataManager.h"
#include "core/state/ForumStore.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/controls/LTTab.h"
#include "lattice/tables/LTSectionedDataSource.h"
#include "lattice/views/LTActivityLabel.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "lattice/core/LTStringAdditions.h"
#include "platform/net/StringEncoding.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITabBarItem.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/common/ForumTableItem.h"
#include "screens/common/LeaveForum.h"
#include "screens/common/PageArithmetic.h"
#include "screens/common/ZDTableLongTextItem.h"
#include "screens/forum/ThreadSummaryTableItem.h"
#include "screens/subscriptions/SubscriptionTableDataSource.h"
#include "screens/subscriptions/SubscriptionTableDelegate.h"

#include <algorithm>
#include <map>

namespace zd {

namespace {

DataManager& data() { return *DataManager::sharedDataManager(); }

// A text that cannot be encoded becomes an empty string, so a URL built from it keeps its shape
// and lacks just that part.
std::string escaped(std::string_view text) { return urlEncodeUsingEncoding(text, UTF8StringEncoding).value_or(""); }
std::string textOf(const Value& value) { return value.isNull() ? std::string() : value.stringValue(); }
// Keeps null apart from an empty text, which textOf() does not: null gives nullopt, "" gives an
// empty string.
std::optional<std::string> optionalText(const Value& value) {
    if (value.isNull()) return std::nullopt;
    return value.stringValue();
}
// Tells an absent key from one whose value is false. The forum rows depend on it: a record without
// "new" gets the same picture as one where "new" is true.
bool hasKey(const Value& record, std::string_view key) {
    return record.isDictionary() && record.dictionary().find(key) != nullptr;
}

// The grammar words of the paging caption, from the string table when it
// has them.
std::string word(const char* key) {
    static const std::map<std::string, std::string, std::less<>> english = {
        {"__ZD_IS", "is"},
        {"__ZD_ARE", "are"},
        {"__ZD_SUBSCRIPTION", "subscription"},
        {"__ZD_SUBSCRIPTIONS", "subscriptions"},
    };
    // An answer equal to the key is taken to mean that the string table has no entry, and the
    // English words are tried next. A key missing there as well comes back unchanged.
    std::string text = localizedString(key);
    if (text != key) return text;
    auto found = english.find(key);
    return found == english.end() ? text : found->second;
}

// A forum icon: a picture the application ships when the forum names one
// by a plain file name it has, else the forum's own icon folder.
std::string iconURL(const std::string& icon) {
    const bool plain = icon.find('/') == std::string::npos && icon.find("..") == std::string::npos &&
                       icon.find('\\') == std::string::npos;
    if (plain && !Bundle::main().pathForResource(icon, "").empty()) return "bundle://" + icon;
    return data().forumRequestURL().value_or("") + "/zendrel/icons/" + escaped(icon);
}

// An empty text counts as blank too. The characters are taken as unsigned char because
// std::isspace is undefined for negative values, which bytes above 127 can be where char is
// signed.
bool isBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// The row's type is its marker: addEditBlocks() finds and removes hints by ZDTableLongTextItem, so
// a lasting row of that type in the first section of the Forums tab would be removed with them.
Ref<Object> hintRow(const char* text) {
    Ref<ZDTableLongTextItem> hint = ZDTableLongTextItem::itemWithCaption(localizedString(text));
    hint->setCaptionColor(UIColor::grayColor());
    return hint;
}

} // namespace

// ---- Creation

SubscriptionViewController::SubscriptionViewController() : requests_(make<ZDAddonRequests>(*this)) {
    setVariableHeightRows(true);
    const std::string title = localizedString("Subscribed");
    setTitle(title);
    navigationItem()->setTitle(title);
    tabBarItem()->setTitle(title);
    tabBarItem()->setImage(UIImage::imageNamed("tabBookmark.png"));
    // The two notices act at different times: "refreshSubs" marks the screen to load when it next
    // appears, "reloadSubs" loads at once if there is a view.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    refreshObserver_ = center.observe("refreshSubs", [this](const Notification&) { refreshSubs(); });
    // A screen not shown yet loads when its view is made.
    reloadObserver_ = center.observe("reloadSubs", [this](const Notification&) {
        if (isViewLoaded()) initialLoad();
    });
    setShowTableShadows(true);
}

// The requests were made with a reference to this screen, so those still under way are dropped
// before it goes away.
SubscriptionViewController::~SubscriptionViewController() { requests_->dropAll(); }

Ref<LTTableViewDelegate> SubscriptionViewController::createDelegate() {
    return make<SubscriptionTableDelegate>(self<LTTableViewController>());
}

// While logged out the screen shows its own label, so a request for the empty notice is turned
// into hiding it.
void SubscriptionViewController::showEmpty(bool show) { LTTableViewController::showEmpty(show && data().loggedIn()); }

// A setting of 0 or less falls back to the default. Page starts and page counts are worked out
// from this number, so it has to be at least 1.
int SubscriptionViewController::threadsPerFetch() {
    const int perFetch = data().pThreadsPerFetch();
    return perFetch < 1 ? kDefaultThreadsPerFetch : perFetch;
}

std::int64_t SubscriptionViewController::pageCount(std::int64_t total) {
    return paging::pageCount(total, threadsPerFetch());
}

// Goes by the total that belongs to the tab on screen. currentPage_ may be compared with the
// result just as long as it belongs to the same tab, which is why tabBarTabSelected() switches
// both.
std::int64_t SubscriptionViewController::pages() const {
    return pageCount(pageMode_ == ForumsTab ? totalForums_ : totalSubs_);
}

// ---- Screen

void SubscriptionViewController::loadView() {
    LTTableViewController::loadView();
    // The load at the end of this method serves an earlier mark as well; left set, it would make
    // viewWillAppear() load a second time.
    reloadOnAppear_ = false;
    const CGFloat width = LTScreenBounds().size.width;
    headerView_ = make<UIView>(CGRectMake(0, 0, width, kStripHeight));
    threadsForumsBar_ = make<LTTabBar>(CGRectMake(0, 0, width, kStripHeight));
    std::vector<Ref<LTTabItem>> items{make<LTTabItem>(localizedString("Threads"))};
    // Tab positions double as pageMode_ values, so Threads has to stay first and Forums second.
    // Where the forum lacks the feature the second tab is missing and ForumsTab cannot be picked.
    if (data().featureSupported("1.7.0", "1.3.0", "1.1.0", "1.1.0", "1.0.0"))
        items.push_back(make<LTTabItem>(localizedString("Forums")));
    threadsForumsBar_->setTabItems(std::move(items));
    // Chosen before the delegate is set, so this selection cannot reach tabBarTabSelected() and
    // start a load of its own.
    threadsForumsBar_->setSelectedTabIndex(ThreadsTab);
    threadsForumsBar_->setDelegate(std::static_pointer_cast<LTTabDelegate>(self<SubscriptionViewController>()));
    headerView_->addSubview(threadsForumsBar_);
    tableView()->setTableHeaderView(headerView_);
    initialLoad();
}

void SubscriptionViewController::viewDidLoad() {
    LTTableViewController::viewDidLoad();
    // In UIKit a table with a footer view draws no separator lines for unused rows below the last
    // one, so an empty, clear view is enough.
    auto footer = make<UIView>();
    footer->setBackgroundColor(UIColor::clearColor());
    tableView()->setTableFooterView(footer);
}

void SubscriptionViewController::viewWillAppear(bool animated) {
    LTTableViewController::viewWillAppear(animated);
    tableView()->reloadData();
    // The thread remembered at the tap is kept until the screen comes back, and let go here.
    tappedItem_.reset();
    if (reloadOnAppear_) {
        // Cleared before the load, so one mark leads to one load.
        reloadOnAppear_ = false;
        initialLoad();
    }
}

// Clears the badge and sends nothing: the load waits for viewWillAppear(). A reload by hand before
// then clears the mark, since it brings the same news.
void SubscriptionViewController::refreshSubs() {
    tabBarItem()->setBadgeValue("");
    reloadOnAppear_ = true;
}

CGRect SubscriptionViewController::rectForOverlayView() {
    // With no view there is no frame to measure, and asking for one could force the view to load.
    // The result is an empty rectangle put through the same shift as below, hence the negative
    // height.
    if (!isViewLoaded()) return CGRectMake(0, kStripHeight, 0, -kStripHeight);
    CGRect frame = lt::frameWithKeyboardSubtracted(*tableView(), 0);
    // Below the tabs and, when it shows, the page strip: an empty page
    // leaves the way back in view.
    const Ref<UIView>& header = tableView()->tableHeaderView();
    const CGFloat height = header ? header->frame().size.height : kStripHeight;
    frame.origin.y += height;
    frame.size.height -= height;
    return frame;
}

bool SubscriptionViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    // The portrait lock comes first and holds on the iPad too. Without it an iPad turns every way,
    // and a phone every way but upside down.
    if (data().pLockPortrait()) return orientation == UIInterfaceOrientationPortrait;
    return LTIsPad() || orientation != UIInterfaceOrientationPortraitUpsideDown;
}

void SubscriptionViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    LTTableViewController::didRotateFromInterfaceOrientation(from);
    const CGFloat width = LTScreenBounds().size.width;
    if (pageTabStrip_) pageTabStrip_->pagerRotated();
    // Passing false resizes a label that is already there and makes none.
    if (Ref<UILabel> label = notLoggedInLabel(false)) label->setFrame(CGRectMake(10, 10, width - 20, 40));
    if (threadsForumsBar_) threadsForumsBar_->setFrame(CGRectMake(0, 0, width, kStripHeight));
    if (headerView_) {
        CGRect frame = headerView_->frame();
        // Just the width changes: the height says whether the header holds one strip or two, and
        // rectForOverlayView() measures it further down.
        frame.size.width = width;
        headerView_->setFrame(frame);
    }
    if (tableOverlayView()) tableOverlayView()->setFrame(rectForOverlayView());
    tableView()->reloadData();
}

// The label is found by its tag in the view and not through a field, so repeated calls with create
// set reuse one label. The result is null while the view is not loaded, or when there is no label
// and create is false.
Ref<UILabel> SubscriptionViewController::notLoggedInLabel(bool create) {
    if (!isViewLoaded()) return nullptr;
    if (auto label = std::dynamic_pointer_cast<UILabel>(view()->viewWithTag(kNotLoggedInLabelTag))) return label;
    if (!create) return nullptr;
    auto label = make<UILabel>(CGRectMake(10, 10, LTScreenBounds().size.width - 20, 40));
    label->setTag(kNotLoggedInLabelTag);
    label->setText(localizedString("You must be logged in to view your subscriptions."));
    label->setFont(UIFont::boldSystemFontOfSize(LTIsPad() ? 20 : 14));
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextColor(UIColor::whiteColor());
    label->setAdjustsFontSizeToFitWidth(true);
    label->setTextAlignment(UITextAlignment::Center);
    label->setShadowColor(UIColor::colorWithWhite(0, 0.35));
    label->setShadowOffset(CGSizeMake(2, 2));
    view()->addSubview(label);
    return label;
}

// ---- Loading

void SubscriptionViewController::initialLoad() {
    const Ref<UINavigationItem>& item = navigationItem();
    // The logged-out state is built in full and nothing is sent. Besides showing the label, it
    // swaps in an empty data source and removes both bar buttons, so nothing from an earlier login
    // stays in reach. The label is used without a null test, so the view must be loaded by the
    // time this method runs.
    if (!data().loggedIn()) {
        tableView()->setHidden(true);
        view()->setBackgroundColor(UIColor::darkGrayColor());
        notLoggedInLabel(true)->setHidden(false);
        setEmptyView(nullptr);
        setErrorView(nullptr);
        item->setLeftBarButtonItem(nullptr);
        item->setRightBarButtonItem(nullptr);
        setDataSource(make<SubscriptionTableDataSource>());
        tableView()->reloadData();
        return;
    }
    if (Ref<UILabel> label = notLoggedInLabel(false)) label->setHidden(true);
    tableView()->setHidden(false);
    // Both tabs go back to page 1, including the one not on screen, whose remembered page would
    // otherwise return at the next tab change.
    currentPage_ = forumsCurrentPage_ = subCurrentPage_ = 1;

    Ref<SubscriptionViewController> me = self<SubscriptionViewController>();
    // A branded build gets a plain refresh button and no way out to the forum list. Otherwise the
    // right button opens the menu of multiButtonPressed() and Exit stands on the left.
    if (zdIsBranded) {
        threadSubRightButton_ =
            make<UIBarButtonItem>(UIBarButtonSystemItemRefresh, UIAction(me, &SubscriptionViewController::reloadPressed));
        item->setLeftBarButtonItem(nullptr);
    } else {
        threadSubRightButton_ = make<UIBarButtonItem>(UIBarButtonSystemItemAction,
                                                      UIAction(me, &SubscriptionViewController::multiButtonPressed));
        item->setLeftBarButtonItem(make<UIBarButtonItem>(localizedString("Exit"), UIBarButtonItemStyleBordered,
                                                         UIAction(me, &SubscriptionViewController::exitPressed)));
    }
    // Both right-hand buttons are kept in fields because a tab change swaps them: the Forums tab
    // shows the edit button, the Threads tab the one made above.
    forumSubRightButton_ = editButtonItem();
    item->setRightBarButtonItem(pageMode_ == ForumsTab ? forumSubRightButton_ : threadSubRightButton_);
    // The strip is made once and kept over later loads. It gets its place under the tabs here, but
    // joins the header in rebuildHeader(), when there is more than one page.
    if (!pageTabStrip_) {
        pageTabStrip_ = make<PageTabStrip>(self<UIViewController>());
        pageTabStrip_->setFrame(CGRectMake(0, kStripHeight, LTScreenBounds().size.width, PageTabStrip::kHeight));
        pageTabStrip_->setPageDelegate(me);
    }
    // Always the threads, whichever tab shows: the list of the Forums tab
    // waits for its own reload.
    requests_->send(LoadThreads, "get_subscriptions",
                    {{"page", std::to_string(currentPage_)},
                     {"perpage", std::to_string(threadsPerFetch())},
                     {"previewtype", std::to_string(data().pPreviewType())}},
                    {.showLoading = true});
}

// Loads the current page of the current tab again, unlike initialLoad(), which starts over at page
// 1. The mark is cleared because this load makes the one waiting for the next appearance needless.
void SubscriptionViewController::reloadPressed() {
    if (!data().loggedIn()) return;
    reloadOnAppear_ = false;
    sendPageRequest();
}

// An earlier request of the same kind is cancelled first. With quick page changes an older page
// could otherwise arrive last and replace the newer one.
void SubscriptionViewController::sendPageRequest() {
    if (pageMode_ == ForumsTab) {
        requests_->cancel(LoadForums);
        requests_->send(LoadForums, "get_forum_data", {{"forumids", getForumIDsForPage()}}, {.showLoading = true});
        return;
    }
    requests_->cancel(LoadThreads);
    requests_->send(LoadThreads, "get_subscriptions",
                    {{"page", std::to_string(currentPage_)},
                     {"perpage", std::to_string(threadsPerFetch())},
                     {"previewtype", std::to_string(data().pPreviewType())}},
                    {.showLoading = true});
}

// Cuts the current page out of the stored favourites and joins the ids with commas. With 45
// favourites and 20 per page, page 3 starts at 40 and its length is cut from 20 to 5; page 4 would
// start at 60 and gives an empty string, as does a list with no favourites.
std::string SubscriptionViewController::getForumIDsForPage() const {
    const std::vector<std::string> favorites = data().getCurrentForumFavorites(true);
    const std::int64_t count = static_cast<std::int64_t>(favorites.size());
    const std::int64_t perFetch = threadsPerFetch();
    const std::int64_t start = (currentPage_ - 1) * perFetch;
    std::int64_t length = perFetch < count ? perFetch : count;
    if (start >= count || start < 0) return {};
    if (start + length > count) length = count - start;
    std::string ids;
    for (std::int64_t i = start; i < start + length; ++i) {
        if (!ids.empty()) ids += ",";
        ids += favorites[static_cast<size_t>(i)];
    }
    return ids;
}

void SubscriptionViewController::loadPreviousPage() {
    if (currentPage_ <= 1) return;
    --currentPage_;
    reloadPressed();
}

void SubscriptionViewController::loadNextPage() {
    // The bound is the page count of the tab on screen, so on the last page the call does nothing,
    // as loadPreviousPage() does on page 1.
    if (currentPage_ >= pages()) return;
    ++currentPage_;
    reloadPressed();
}

void SubscriptionViewController::pageChanged(PageTabStrip&, long page) {
    // Pages count from 1 here as in currentPage_: getForumIDsForPage() subtracts 1 to find the
    // start.
    currentPage_ = page;
    reloadPressed();
}

void SubscriptionViewController::tabBarTabSelected(LTTabBar& tabBar, long selectedIndex) {
    // Picking the tab already on screen ends here. That also covers the reset of the selection
    // below, should the tab bar report it: it names the current tab and goes no further.
    if (selectedIndex == pageMode_ || selectedIndex < 0 || selectedIndex > ForumsTab) return;
    if (tableView()->isEditing()) {
        // No tab change while favourites are being moved.
        tabBar.setSelectedTabIndex(pageMode_);
        return;
    }
    // Each tab keeps its own page. Leaving Threads on page 3 stores 3 in subCurrentPage_, Forums
    // opens at its own page, and going back brings up page 3 again. The storing has to happen
    // before pageMode_ changes, the fetching after it.
    if (pageMode_ == ThreadsTab) subCurrentPage_ = currentPage_;
    else forumsCurrentPage_ = currentPage_;
    pageMode_ = static_cast<int>(selectedIndex);
    if (data().loggedIn())
        navigationItem()->setRightBarButtonItem(pageMode_ == ThreadsTab ? threadSubRightButton_ : forumSubRightButton_);
    currentPage_ = pageMode_ == ThreadsTab ? subCurrentPage_ : forumsCurrentPage_;
    reloadPressed();
}

// ---- Replies

void SubscriptionViewController::addonShowLoading(bool show) {
    setLoadingView(show ? make<LTActivityLabel>(CGRectZero, LTActivityLabelStyleBlackBezel, localizedString("Loading..."))
                        : nullptr);
}

// Every reply of this screen carries the unread counts, whether or not the
// forum did what was asked.
bool SubscriptionViewController::addonReplyRefused(ZDFormDataRequest&, const AddonReply& reply) {
    NotificationCenter::defaultCenter().post(SetCountsNotification, nullptr, reply.counts());
    // The answer is false for every reply, so posting the counts is all this step adds.
    return false;
}

void SubscriptionViewController::addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) {
    const Value& reply_data = reply.data();
    switch (request.mode()) {
    case LoadThreads: {
        subData_ = reply::rows(reply_data["threads"]);
        // The rows are stored first because their number goes into the total.
        totalSubs_ = paging::totalHolding(reply::count(reply_data["total_threads"]),
                                          static_cast<std::int64_t>(subData_.size()));
        rebuildHeader(totalSubs_);
        updateTableWithData();
        break;
    }
    // The row is still in the table at this point and disappears with the page asked for here.
    // deleteSub() has already settled which page that is.
    case Unsubscribe: reloadPressed(); break;
    case LoadForums: {
        forumData_ = reply::rows(reply_data["forums"]);
        // The total is counted from the stored favourites, since the request named just the ids of
        // one page and the reply cannot tell how many there are in all.
        totalForums_ = static_cast<std::int64_t>(data().getCurrentForumFavorites(true).size());
        rebuildHeader(totalForums_);
        updateTableWithData();
        break;
    }
    default: break;
    }
}

void SubscriptionViewController::rebuildHeader(std::int64_t total) {
    const CGFloat width = LTScreenBounds().size.width;
    // With 20 per page, 20 entries give a header one strip high and no page strip; 21 add the
    // strip and double the height.
    if (total > threadsPerFetch()) {
        pageTabStrip_->buildPager(static_cast<long>(total), threadsPerFetch(), static_cast<long>(currentPage_));
        headerView_->addSubview(pageTabStrip_);
        headerView_->setFrame(CGRectMake(0, 0, width, 2 * kStripHeight));
    } else {
        pageTabStrip_->removeFromSuperview();
        headerView_->setFrame(CGRectMake(0, 0, width, kStripHeight));
    }
    // UITableView takes the header's height when the view is assigned, so the same view is set
    // again after its frame has changed. Scrolling to the top then shows the new page from its
    // first row.
    tableView()->setTableHeaderView(headerView_);
    tableView()->setContentOffset(CGPointMake(0, 0), false);
}

void SubscriptionViewController::updateTableWithData() {
    using Rows = std::vector<Ref<Object>>;
    // One list of rows for each section, with the title at the same position in titles; the two
    // must grow together.
    std::vector<Rows> lists;
    std::vector<std::string> titles;
    bool empty = false;
    if (pageMode_ == ThreadsTab) {
        if (subData_.empty()) {
            empty = true;
        } else {
            std::string lastForum;
            for (const Value& record : subData_) {
                std::string forum = textOf(record["forum_title"]);
                // A section opens when the title differs from the record before it, so grouping
                // relies on the order of the reply: A, A, B, A gives three sections. The test for
                // an empty list lets a first record without a title open one too, as its title
                // would equal the initial lastForum.
                if (lists.empty() || forum != lastForum) {
                    lastForum = forum;
                    lists.emplace_back();
                    titles.push_back(forum);
                }
                const std::int32_t newPosts = static_cast<std::int32_t>(reply::count(record["new_posts"]));
                std::string URL = "zd://threadTableView/" + escaped(textOf(record["thread_id"])) +
                                  "?title=" + escaped(textOf(record["thread_title"])) +
                                  "&decsub=" + std::to_string(newPosts);
                Ref<ThreadSummaryTableItem> item = ThreadSummaryTableItem::itemWithText(
                    optionalText(record["thread_title"]), optionalText(record["thread_preview"]),
                    textOf(record["post_username"]), reply::dateText(record["post_lastposttime"]), newPosts, false,
                    URL);
                item->setThreadAvatar(textOf(record["avatarurl"]));
                item->setThreadID(static_cast<std::int32_t>(record["thread_id"].integerValue()));
                item->setHasAttachments(hasKey(record, "attach") && record["attach"].boolValue());
                item->setHasPoll(hasKey(record, "poll") && record["poll"].boolValue());
                if (hasKey(record, "total_posts"))
                    item->setThreadPosts(DataManager::parsePosts(reply::count(record["total_posts"])));
                lists.back().push_back(item);
            }
            Ref<SubscriptionViewController> me = self<SubscriptionViewController>();
            const std::int64_t pageTotal = pageCount(totalSubs_);
            Ref<ButtonTableItem> paging = make<ButtonTableItem>();
            // Page 1 of 3 offers Next, page 2 both buttons, page 3 Previous, and a single page
            // neither.
            if (currentPage_ >= 2) {
                paging->setLeftButtonText(UIAction(me, &SubscriptionViewController::loadPreviousPage),
                                          localizedString("Previous Page"));
                if (currentPage_ != pageTotal)
                    paging->setRightButtonText(UIAction(me, &SubscriptionViewController::loadNextPage),
                                               localizedString("Next Page"));
            } else if (pageTotal > 1) {
                paging->setRightButtonText(UIAction(me, &SubscriptionViewController::loadNextPage),
                                           localizedString("Next Page"));
            }
            // The two tests on the total fit together: 1 gives "There is 1 subscription", 2 gives
            // "There are 2 subscriptions".
            paging->setCaption(localizedString("You are on page") + " " + std::to_string(currentPage_) + " " +
                               localizedString("of") + " " + std::to_string(pageTotal) + ".\n" +
                               localizedString("There") + " " + word(totalSubs_ > 1 ? "__ZD_ARE" : "__ZD_IS") + " " +
                               std::to_string(totalSubs_) + " " +
                               word(totalSubs_ < 2 ? "__ZD_SUBSCRIPTION" : "__ZD_SUBSCRIPTIONS") + " " +
                               localizedString("in this folder") + ".");
            // The paging row joins the last forum's section and gets none of its own, so that
            // section holds one row that is not a thread.
            lists.back().push_back(paging);
        }
    } else if (forumData_.empty()) {
        empty = true;
    } else {
        // All forums go into one section without a title, which moveFavorite() and addEditBlocks()
        // count on when they take the first list.
        lists.emplace_back();
        titles.emplace_back();
        for (const Value& record : forumData_) {
            const std::string name = textOf(record["name"]);
            const bool hasIcon = hasKey(record, "icon") && !textOf(record["icon"]).empty();
            std::string image;
            // The forum's own icon wins. Without one, the picture for nothing new needs a "new"
            // key that is present and false.
            if (hasIcon) image = iconURL(textOf(record["icon"]));
            else image = hasKey(record, "new") && !record["new"].boolValue() ? "bundle://forum-icon-no.png"
                                                                           : "bundle://forum-icon.png";
            const std::string link = textOf(record["link"]);
            std::string URL;
            // A forum with a link opens that address in place of its thread list, and shows the
            // link picture unless it has its own icon. A link made of spaces counts as none.
            if (!link.empty() && !isBlank(link)) {
                URL = link;
                if (!hasIcon) image = "bundle://link.png";
            } else {
                // SubscriptionTableDelegate tells forum rows from web links by this prefix, so the
                // two have to change together.
                URL = "zd://forumTableView/" + escaped(textOf(record["id"])) + "?title=" + escaped(name);
            }
            Ref<ForumTableItem> item = ForumTableItem::itemWithCaption(name, image, URL);
            item->setForumID(static_cast<std::int32_t>(record["id"].integerValue()));
            lists.back().push_back(item);
        }
    }
    if (empty) {
        // An empty page still gets one section without rows. addEditBlocks() then finds a list to
        // work on, and adds no hints because it holds no rows.
        lists.assign(1, Rows());
        titles.assign(1, std::string());
    }
    auto source = make<SubscriptionTableDataSource>(std::move(lists), std::move(titles));
    source->setForumsTab(pageMode_ == ForumsTab);
    setDataSource(source);
    // The new source comes without hint rows, so a page that arrives during editing gets them
    // again. This has to follow setDataSource(), because addEditBlocks() works on the current
    // source.
    if (pageMode_ == ForumsTab && tableView()->isEditing()) addEditBlocks(true);
    showEmpty(empty && data().loggedIn());
}

// ---- Editing

void SubscriptionViewController::setEditing(bool editing, bool animated) {
    addEditBlocks(editing);
    LTTableViewController::setEditing(editing, animated);
}

// Old hints are removed before new ones go in, so repeated calls do not pile them up, and a call
// with editing false just clears them. On a middle page the top hint takes row 0 and moves each
// favourite down by one, which moveFavorite() allows for.
void SubscriptionViewController::addEditBlocks(bool editing) {
    auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(dataSource());
    if (pageMode_ != ForumsTab || !source || source->items().empty()) return;
    std::vector<LTSectionedDataSource::Rows> lists = source->items();
    LTSectionedDataSource::Rows& rows = lists.front();
    auto isHint = [](const Ref<Object>& row) { return dynamic_cast<const ZDTableLongTextItem*>(row.get()) != nullptr; };
    std::erase_if(rows, isHint);
    if (editing && !rows.empty()) {
        if (currentPage_ != 1) rows.insert(rows.begin(), hintRow("Drag favorite above to move to previous page"));
        if (currentPage_ != pages()) rows.push_back(hintRow("Drag favorite below to move to next page"));
    }
    source->setItems(std::move(lists));
    tableView()->reloadData();
}

void SubscriptionViewController::deleteSub(std::int64_t threadID) {
    if (threadID < 0) return;
    // Deleting the last row of a page beyond the first would leave that page empty, so the reload
    // is aimed one page back: the single row on page 3 leads to page 2.
    if (subData_.size() == 1 && currentPage_ > 1) --currentPage_;
    requests_->send(Unsubscribe, "unsubscribe_thread", {{"threadid", std::to_string(threadID)}},
                    {.showLoading = true});
}

void SubscriptionViewController::deleteForum(std::int64_t forumID) {
    if (forumID < 0) return;
    if (forumData_.size() == 1 && currentPage_ > 1) --currentPage_;
    // The favourite is removed before the reload, because the request is built from the stored
    // favourites.
    data().setFavoriteForum(forumID, false, {});
    reloadPressed();
}

void SubscriptionViewController::moveFavorite(long fromRow, long toRow) {
    auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(dataSource());
    if (!source || source->items().empty()) return;
    // This is a copy, so an early return below leaves the rows of the source as they were.
    std::vector<LTSectionedDataSource::Rows> lists = source->items();
    LTSectionedDataSource::Rows& rows = lists.front();
    if (fromRow < 0 || fromRow >= static_cast<long>(rows.size()) || toRow < 0 ||
        toRow >= static_cast<long>(rows.size()))
        return;
    auto moved = std::dynamic_pointer_cast<ForumTableItem>(rows[static_cast<size_t>(fromRow)]);
    // Hint rows are not favourites and cannot be moved themselves.
    if (!moved) return;

    DataManager& manager = data();
    const double p = static_cast<double>(currentPage_);
    const double n = static_cast<double>(threadsPerFetch());
    const double lastPage = static_cast<double>(pages());
    std::vector<std::string> favs = manager.getCurrentForumFavorites(true);
    const std::vector<std::string> all = manager.getCurrentForumFavorites(false);
    const std::string id = std::to_string(moved->forumID());
    // An index outside the favourites means the rows and the stored order
    // disagree; storing anything then would scramble the order.
    auto outside = [&](double index, size_t size) {
        if (index >= 0 && index <= static_cast<double>(size)) return false;
        zlog("Subscriptions: favourite %s not moved, place %.0f is outside the %zu favourites", id.c_str(), index, size);
        return true;
    };
    bool refetch = false;
    const double from = static_cast<double>(fromRow);
    // The target row alone shows that a hint was hit: addEditBlocks() puts one at the bottom of
    // every page but the last and one at the top of every page but the first. The conditions here
    // and there must stay the same.
    if (p != lastPage && toRow == static_cast<long>(rows.size()) - 1) {
        // Onto the bottom hint: first of the next page.
        const double insertAt = p * n + 1;
        // The top hint on pages after the first shifts the rows by one, hence the correction. With
        // 20 per page, row 5 of page 2 is favourite 24. The id goes in at 41 first, and taking out
        // 24 moves it to 40, the first place of page 3.
        const double removeAt = (p - 1) * n + from - (p != 1 ? 1 : 0);
        if (outside(insertAt, favs.size())) return;
        favs.insert(favs.begin() + static_cast<long>(insertAt), id);
        if (outside(removeAt, favs.size() - 1)) return;
        favs.erase(favs.begin() + static_cast<long>(removeAt));
        refetch = true;
    } else if (p != 1 && toRow == 0) {
        // Onto the top hint: last of the previous page.
        const double insertAt = (p - 1) * n - 1;
        // No correction for the top hint is needed, as the insertion before it evens it out. With
        // 20 per page, row 5 of page 2 is favourite 24; the new entry at 19 pushes it to 25, which
        // is 20 + 5. The moved forum ends at 19, the last place of page 1.
        const double removeAt = (p - 1) * n + from;
        if (outside(insertAt, favs.size())) return;
        favs.insert(favs.begin() + static_cast<long>(insertAt), id);
        if (outside(removeAt, favs.size() - 1)) return;
        favs.erase(favs.begin() + static_cast<long>(removeAt));
        refetch = true;
    } else {
        Ref<Object> row = rows[static_cast<size_t>(fromRow)];
        rows.erase(rows.begin() + fromRow);
        rows.insert(rows.begin() + toRow, row);
        // The ids are collected after the move and without the hints, so they are the page's
        // favourites in their new order.
        std::vector<std::string> pageIDs;
        for (const Ref<Object>& object : rows)
            if (auto forum = std::dynamic_pointer_cast<ForumTableItem>(object))
                pageIDs.push_back(std::to_string(forum->forumID()));
        const double start = (p - 1) * n;
        double length = n < static_cast<double>(favs.size()) ? n : static_cast<double>(favs.size());
        if (start + length > static_cast<double>(favs.size())) length = static_cast<double>(favs.size()) - start;
        // The page must cover its stored range exactly. With 45 favourites and 20 per page, page 3
        // starts at 40 and needs 5 ids; with 4 rows the copy would leave an old id behind and
        // double another, so nothing is stored.
        if (outside(start, favs.size()) || length != static_cast<double>(pageIDs.size())) {
            zlog("Subscriptions: the page's %zu favourites do not fill the stored range", pageIDs.size());
            return;
        }
        std::copy(pageIDs.begin(), pageIDs.end(), favs.begin() + static_cast<long>(start));
        source->setItems(std::move(lists));
    }
    // Ids found in the second list but not in favs are added at the end in their own order. The
    // joined text replaces the whole "favs" entry, and they would be lost without this.
    for (const std::string& entry : all)
        if (std::find(favs.begin(), favs.end(), entry) == favs.end()) favs.push_back(entry);
    Value record = manager.getCurrentForumInfo();
    if (!record.isDictionary()) return;
    record.set("favs", ForumStore::joinFavorites(favs));
    manager.cacheForumInfo(record);
    // A move within the page is already in the source. A move to another page changes which forums
    // belong here, so the page is fetched again, after the new order has been stored.
    if (refetch) reloadPressed();
}

// ---- Menu

void SubscriptionViewController::multiButtonPressed() {
    std::vector<std::string> titles{localizedString("Refresh Page")};
    if (!zdIsBranded) titles.push_back(localizedString("Home"));
    actionSheet_ = make<UIActionSheet>("", self<SubscriptionViewController>(), localizedString("Cancel"), "", titles);
    const Ref<UIBarButtonItem>& right = navigationItem()->rightBarButtonItem();
    // On the iPad the sheet hangs from the button, which is disabled so that a second tap cannot
    // open another sheet. Elsewhere the tab bar controller's view is preferred, so that the sheet
    // covers the tab bar as well.
    if (LTIsPad() && right) {
        right->setEnabled(false);
        actionSheet_->showFromBarButtonItem(right, true);
    } else if (Ref<UITabBarController> tabs = tabBarController()) {
        actionSheet_->showInView(tabs->view());
    } else {
        actionSheet_->showInView(view());
    }
}

void SubscriptionViewController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long buttonIndex) {
    // The button is enabled before the index is looked at, so closing the sheet without a choice
    // gives it back too.
    if (const Ref<UIBarButtonItem>& right = navigationItem()->rightBarButtonItem()) right->setEnabled(true);
    actionSheet_.reset();
    if (buttonIndex < 0) return;
    const std::string title = sheet.buttonTitleAtIndex(buttonIndex);
    // Choices are told apart by title and not by position, because Home is missing in a branded
    // build. The strings must match those in multiButtonPressed().
    if (title == localizedString("Refresh Page")) reloadPressed();
    else if (title == localizedString("Home")) exitPressed();
}

void SubscriptionViewController::exitPressed() { leaveForum(); }

} // namespace zd
