// How the forum screen turns its replies into rows and sections, the
// switches in its table header, and where a link in its house ad goes.
#include "lattice/controls/LTTab.h"
#include "screens/forum/ForumTableViewController.h"

#include "ads/AKBannerView.h"
#include "ads/AdTableItemCell.h"
#include "core/addon/AddonReply.h"
#include "core/state/DataManager.h"
#include "lattice/core/LTStringAdditions.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/tables/LTTableView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"
#include "platform/net/StringEncoding.h"
#include "platform/ui/UIScreen.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/common/ForumTableItem.h"
#include "screens/common/HouseAd.h"
#include "screens/common/PageArithmetic.h"
#include "screens/common/ZDTableLongTextItem.h"
#include "screens/forum/ForumTableViewDataSource.h"
#include "screens/forum/ImageItem.h"
#include "screens/forum/ThreadSummaryTableItem.h"

#include <map>

namespace zd {

namespace {

// headerBar_ holds either of two switches, and its tag tells them apart: 860 picks between
// threads, stickies and announcements, 859 between the lists of current threads.
constexpr long kForumSwitchTag = 860;
constexpr long kCurrentSwitchTag = 859;
// Height of the search bar and of a switch alike. It also serves as the scroll offset that hides
// the search bar, so those uses must change together.
constexpr CGFloat kBarHeight = 40;

DataManager& dataManager() { return *DataManager::sharedDataManager(); }

// Text that can't be encoded becomes an empty string, so a URL built from it still has its
// parameter, without a value.
std::string escaped(std::string_view text) { return urlEncodeUsingEncoding(text, UTF8StringEncoding).value_or(""); }

// A null value reads as empty text here, while optionalText below keeps it apart as nullopt for
// callers that must tell a missing title or preview from an empty one.
std::string textOf(const Value& value) { return value.isNull() ? std::string() : value.stringValue(); }
std::optional<std::string> optionalText(const Value& value) {
    if (value.isNull()) return std::nullopt;
    return value.stringValue();
}

// "%d" and "%@" filled in order.
std::string fill(std::string format, const std::vector<std::string>& values) {
    // Where the search for the next placeholder resumes. It is moved past each inserted value, so
    // a "%@" inside a thread title or prefix stays as text and doesn't use up the next value.
    size_t at = 0;
    for (const std::string& value : values) {
        size_t slot = format.find('%', at);
        // Steps over a percent sign followed by anything but '@' or 'd'.
        while (slot != std::string::npos && slot + 1 < format.size() && format[slot + 1] != '@' && format[slot + 1] != 'd')
            slot = format.find('%', slot + 1);
        // With no placeholder left, the remaining values are dropped. Placeholders beyond the last
        // value stay in the text as they are.
        if (slot == std::string::npos || slot + 1 >= format.size()) break;
        format.replace(slot, 2, value);
        at = slot + value.size();
    }
    return format;
}

// The nouns of the footers, from the string table when it has them.
std::string noun(const char* key) {
    static const std::map<std::string, std::string, std::less<>> english = {
        {"__ZD_POST", "post"},
        {"__ZD_POSTS", "posts"},
        {"__ZD_THREAD", "thread"},
        {"__ZD_THREADS", "threads"},
        {"__ZD_STICKY_THREAD", "sticky thread"},
        {"__ZD_STICKY_THREADS", "sticky threads"},
        {"__ZD_ANNOUNCEMENT", "announcement"},
        {"__ZD_ANNOUNCEMENTS", "announcements"},
    };
    std::string text = localizedString(key);
    // Getting the key itself back counts as having no entry in the string table, and the English
    // word is used instead. A key in neither place is returned unchanged.
    if (text != key) return text;
    auto found = english.find(key);
    return found == english.end() ? text : found->second;
}

// A forum icon: a picture the application ships when the add-on names one
// by a plain file name it has, else the forum's own icon folder.
std::string iconURL(const std::string& icon) {
    // A name with a slash, a backslash or ".." is never looked up in the bundle; it goes to the
    // forum's icon folder in escaped form.
    const bool plain = icon.find('/') == std::string::npos && icon.find("..") == std::string::npos &&
                       icon.find('\\') == std::string::npos;
    if (plain && !Bundle::main().pathForResource(icon, "").empty()) return "bundle://" + icon;
    return dataManager().forumRequestURL().value_or("") + "/zendrel/icons/" + escaped(icon);
}

// Builds the part of a row that ordinary threads, stickies and announcements share. The caller
// supplies the title and URL and then sets whatever else its own list needs.
Ref<ThreadSummaryTableItem> threadItem(const Value& record, std::optional<std::string> text, bool announcement,
                                       std::string URL) {
    Ref<ThreadSummaryTableItem> item = ThreadSummaryTableItem::itemWithText(
        std::move(text), optionalText(record["thread_preview"]), textOf(record["post_username"]),
        reply::dateText(record["post_lastposttime"]), static_cast<std::int32_t>(reply::count(record["new_posts"])),
        announcement, std::move(URL));
    item->setThreadID(static_cast<std::int32_t>(record["thread_id"].integerValue()));
    item->setHasAttachments(record["attach"].boolValue());
    item->setHasPoll(record["poll"].boolValue());
    // The post count is set only when the reply carries the key, so a missing total isn't passed
    // on as a count of zero.
    if (record.dictionary().find("total_posts"))
        item->setThreadPosts(DataManager::parsePosts(reply::count(record["total_posts"])));
    return item;
}

} // namespace

// What is typed in the search bar wins over the query kept in searchQuery_; with neither, the
// result is empty.
std::string ForumTableViewController::searchText() const {
    if (searchBar_ && !searchBar_->text().empty()) return searchBar_->text();
    if (const Value* query = searchQuery_.find("query")) return std::string{query->string()};
    return {};
}

CGFloat ForumTableViewController::screenWidth() const { return LTScreenBounds().size.width; }

// Rebuilds the whole data source from the held replies, so it can run again after any change to
// them. An error reply stands alone; otherwise forum rows come first, followed by either the list
// picked in the forum switch or the threads. Each path ends in install, directly or through
// finish.
void ForumTableViewController::updateTableWithData() {
    // A forum that lists more threads than its total has at least those.
    totalThreads_ = paging::totalHolding(totalThreads_, static_cast<std::int64_t>(threadData_.size()));
    using Rows = std::vector<Ref<Object>>;
    std::vector<Rows> lists;
    std::vector<std::string> titles;
    // Adds to lists and titles together: the data source gets them as parallel vectors, so entry n
    // of one must belong to entry n of the other.
    auto startSection = [&](std::string title) {
        lists.emplace_back();
        titles.push_back(std::move(title));
    };
    // Moves both vectors out, so it must be the last use of them. Each path that calls it returns
    // or ends right after.
    auto install = [&] {
        setDataSource(make<ForumTableViewDataSource>(std::move(lists), std::move(titles)));
    };
    const Value& options = dataManager().options();

    // An error notice replaces the whole list.
    if (!threadData_.empty() && threadData_.front().dictionary().find("error")) {
        startSection("");
        for (const Value& record : threadData_) {
            const Value& error = record["error"];
            // A null error is how a search without results is shown; any other value is displayed
            // as the message itself.
            lists.back().push_back(ZDTableLongTextItem::itemWithCaption(
                error.isNull() ? localizedString("No results were returned from this search.") : textOf(error)));
        }
        install();
        return;
    }

    if (!forumData_.empty()) {
        const Value& menuTitle = options["ZD_FORUMS_MENU_TITLE"];
        const std::string defaultTitle = menuTitle.isString() ? std::string{menuTitle.string()} : localizedString("Forums");
        // One record with a section_title is enough to switch the whole list to titled sections.
        // Without any, all forums go under the default title.
        const bool titled = std::any_of(forumData_.begin(), forumData_.end(),
                                        [](const Value& r) { return r.dictionary().find("section_title") != nullptr; });
        std::optional<std::string> lastTitle;
        for (const Value& record : forumData_) {
            if (!titled) {
                if (lists.empty()) startSection(defaultTitle);
            } else if (const Value* title = record.dictionary().find("section_title");
                       title && (!lastTitle || *lastTitle != title->stringValue())) {
                lastTitle = title->stringValue();
                startSection(localizedString(*lastTitle));
            } else if (lists.empty()) {
                // Untitled records before the first titled one.
                startSection(defaultTitle);
            }
            const std::string name = textOf(record["name"]);
            const Value* icon = record.dictionary().find("icon");
            std::string image;
            if (icon && !textOf(*icon).empty()) image = iconURL(textOf(*icon));
            else image = record.dictionary().find("new") && !record["new"].boolValue() ? "bundle://forum-icon-no.png"
                                                                                         : "bundle://forum-icon.png";
            std::string URL;
            const std::string link = textOf(record["link"]);
            // A link that is empty or only whitespace doesn't count, and the row then opens the
            // forum by its id.
            if (!link.empty() && !isEmptyOrWhitespace(link)) {
                URL = link;
                // The link picture replaces the default chosen above but leaves an icon named by
                // the record alone.
                if (!icon || textOf(*icon).empty()) image = "bundle://link.png";
            } else {
                URL = kForumPathPrefix + escaped(textOf(record["id"])) + "?title=" + escaped(name);
            }
            Ref<ForumTableItem> item = ForumTableItem::itemWithCaption(name, image, URL);
            item->setForumID(static_cast<std::int32_t>(record["id"].integerValue()));
            lists.back().push_back(item);
        }
    }

    // Puts the optional image row at the very end. With no sections yet, it collects the row
    // separately first, so that a section is opened only if there is an image and an empty one
    // never appears.
    auto finish = [&] {
        if (!lists.empty()) appendImage(lists.back());
        else {
            Rows rows;
            appendImage(rows);
            if (!rows.empty()) {
                startSection("");
                lists.back() = std::move(rows);
            }
        }
        install();
    };

    // Index 0 is the Threads tab, and having no selection is treated the same way. Any other tab
    // replaces the thread rows, while the forum rows gathered above stay.
    if (headerBar_ && headerBar_->tag() == kForumSwitchTag && headerBar_->selectedTabIndex() > 0 &&
        headerBar_->selectedTabIndex() != LTTabBar::kNoSelection) {
        appendStickyOrAnnouncements(lists, titles);
        finish();
        return;
    }
    if (threadData_.empty()) {
        finish();
        return;
    }

    // Outside the two forum modes the threads can come from several forums, so they get a section
    // per forum_title rather than one headed by the counts, such as "Threads (20 of 134)".
    const bool grouped = mode_ != ModeForum && mode_ != ModeForumMore;
    if (!grouped)
        startSection(fill(localizedString("Threads (%d of %d)"),
                          {reply::countText(static_cast<std::int64_t>(threadData_.size())), reply::countText(totalThreads_)}));
    const std::string search = escaped(searchText());
    const Value* showPosts = searchQuery_.find("showposts");
    const bool previews = isSearchResults() && showPosts && showPosts->integerValue() == 1;
    // Starts as nullopt rather than empty text, so the first record opens a section even if its
    // forum title is empty. The lists.back() calls below rely on that.
    std::optional<std::string> lastForum;
    for (const Value& record : threadData_) {
        if (grouped) {
            std::string forumTitle = textOf(record["forum_title"]);
            if (!lastForum || *lastForum != forumTitle) {
                lastForum = forumTitle;
                startSection(forumTitle);
            }
        }
        const Value& title = record["thread_title"];
        // Stays nullopt for a null title. With a prefix the text is always set, and the combined
        // "prefix: title" also goes into the URL as the title.
        std::optional<std::string> text = optionalText(title);
        if (record.dictionary().find("prefix"))
            text = fill("%@: %@", {textOf(record["prefix"]), textOf(title)});
        const bool announcement = record.dictionary().find("announcement") != nullptr;
        std::string URL = "zd://threadTableView/" + escaped(textOf(record["thread_id"])) +
                          "?title=" + escaped(text.value_or("")) + "&search=" + search +
                          "&announcement=" + (announcement ? "1" : "0");
        // Only a record marked with jump_to_post names the post to open at; the value of that key
        // isn't read.
        if (record.dictionary().find("jump_to_post")) URL += "&gotopost=" + escaped(textOf(record["post_id"]));
        Ref<ThreadSummaryTableItem> item = threadItem(record, text, announcement, URL);
        item->setShowPreview(previews);
        item->setThreadAvatar(textOf(record["avatarurl"]));
        if (record["show_diggs"].boolValue()) item->setDiggs(reply::count(record["digg_count"]));
        if (record.dictionary().find("wd_guide_thread")) item->setIsWDGuide(true);
        // Comes after the avatar from the record is set, because it replaces that picture.
        if (otherForumID_) {
            item->setIsWDOffers(true);
            item->setThreadAvatar("bundle://offers.png");
        }
        lists.back().push_back(item);
    }
    // The order of these calls is the order on screen: threads, ad, footer, then the image row
    // added by finish. threadData_ isn't empty here, so a section exists to take them.
    appendAd(lists.back());
    appendFooter(lists.back());
    finish();
}

// Adds one section for the tab chosen in the forum switch, with its own footer. It needs
// headerBar_ to be set, which the caller has checked. With no records it adds nothing, and finish
// copes with lists that are still empty.
void ForumTableViewController::appendStickyOrAnnouncements(std::vector<std::vector<Ref<Object>>>& lists,
                                                           std::vector<std::string>& titles) {
    Ref<LTTabItem> tab = headerBar_->selectedTabItem();
    // The tab is known by its title, not its index: index 1 is Stickies if there are any, but
    // Announcements when there are no stickies. The string key must therefore match the one used
    // in rebuildHeader.
    const bool stickies = tab && tab->title() == localizedString("Stickies");
    const Array& records = stickies ? stickyThreadData_ : announcementData_;
    if (records.empty()) return;
    const std::string count = std::to_string(records.size());
    titles.push_back(fill(localizedString(stickies ? "Sticky Threads (%d)" : "Announcements (%d)"), {count}));
    lists.emplace_back();
    for (const Value& record : records) {
        std::string URL = "zd://threadTableView/" + escaped(textOf(record["thread_id"])) +
                          "?title=" + escaped(textOf(record["thread_title"]));
        lists.back().push_back(threadItem(record, optionalText(record["thread_title"]), false, URL));
    }
    // Picks the singular noun, as in "Viewing 1 announcement." against "Viewing 3 announcements."
    const bool one = records.size() < 2;
    Ref<ButtonTableItem> footer = make<ButtonTableItem>();
    footer->setCaption(fill("%@ %d %@.", {localizedString("Viewing"), count,
                                          noun(stickies ? (one ? "__ZD_STICKY_THREAD" : "__ZD_STICKY_THREADS")
                                                        : (one ? "__ZD_ANNOUNCEMENT" : "__ZD_ANNOUNCEMENTS"))}));
    lists.back().push_back(footer);
}

void ForumTableViewController::appendAd(std::vector<Ref<Object>>& rows) {
    DataManager& data = dataManager();
    const Value& options = data.options();
    // Ads need the bit with value 2 set in showAds(). The presence of ZD_IGNORE_ADS turns them off
    // whatever its value is.
    if (!(data.showAds() & 2) || (options.isDictionary() && options.dictionary().contains("ZD_IGNORE_ADS"))) return;
    // A forum with an ad publisher shows the ad service's banner (when an ad
    // server is configured), else its own house ad.
    if (!data.adPublisherID().empty()) {
        if (Ref<AKBannerView> banner = AdTableItemCell::bannerForList(data.adPublisherID(), self<ForumTableViewController>()))
            rows.push_back(banner);
        // Returns even when no banner came back, so a forum with a publisher id never falls
        // through to the house ad.
        return;
    }
    // One ad for the screen's life: each fill moves it down with the list
    // rather than making and fetching it again.
    if (!adView_) adView_ = HouseAd::makeView("fb", 0, self<ForumTableViewController>());
    rows.push_back(adView_);
}

bool ForumTableViewController::webViewShouldStartLoadWithRequestNavigationType(UIWebView& webView, const URLRequest& request,
                                                                               UIWebViewNavigationType type) {
    return HouseAd::shouldStartLoad(webView, request, type);
}

// Closes the thread list with a caption and, while the total exceeds the threads held, a button
// that calls loadMoreThreads. With 20 held of 134 the button shows; at 134 of 134 it goes away.
void ForumTableViewController::appendFooter(std::vector<Ref<Object>>& rows) {
    Ref<ButtonTableItem> footer = make<ButtonTableItem>();
    const std::int64_t held = static_cast<std::int64_t>(threadData_.size());
    if (held < totalThreads_)
        footer->setCenterButtonText(UIAction(self<ForumTableViewController>(), &ForumTableViewController::loadMoreThreads),
                                    localizedString(searchPosts_ ? "Load More Posts" : "Load More Threads"));
    // The noun follows the total, not the number held, so one of two reads "Viewing 1 of 2
    // threads." updateTableWithData has already raised the total to at least the number held.
    const bool one = totalThreads_ < 2;
    const char* word = searchPosts_ ? (one ? "__ZD_POST" : "__ZD_POSTS") : (one ? "__ZD_THREAD" : "__ZD_THREADS");
    footer->setCaption(fill("%@ %d %@ %d %@.", {localizedString("Viewing"), reply::countText(held), localizedString("of"),
                                                 reply::countText(totalThreads_), noun(word)}));
    rows.push_back(footer);
}

void ForumTableViewController::appendImage(std::vector<Ref<Object>>& rows) {
    const Value& options = dataManager().options();
    const Value& image = options["ZD_APPEND_IMAGE_FORUM"];
    const Value& link = options["ZD_APPEND_IMAGE_FORUM_LINK_URL"];
    // Both the image and its link must be strings in the options; if either is missing, no row is
    // added.
    if (!image.isString() || !link.isString()) return;
    rows.push_back(ImageItem::itemWithImage(std::string{image.string()}, std::string{link.string()}));
}

// Rebuilds the search bar and forum switch for the current data, then fills the table. The fill
// comes last because updateTableWithData reads headerBar_ to decide which list to show.
void ForumTableViewController::rebuildHeader() {
    // The current-threads switch stays across its own replies; only
    // rebuildCurrentTabs makes it anew.
    if (isCurrentThreads()) {
        updateTableWithData();
        return;
    }
    const CGFloat width = screenWidth();
    if (!isCurrentThreads() && !hideSearch_) {
        // The search bar is made once and reused, so text typed in it, which searchText reads,
        // outlives a new reply. Its frame, tint and placeholder are set afresh each time, as the
        // width or options may have changed.
        if (!searchBar_) {
            searchBar_ = make<UISearchBar>(CGRectMake(0, 0, width, kBarHeight));
            searchBar_->setDelegate(self<ForumTableViewController>());
        }
        searchBar_->setFrame(CGRectMake(0, 0, width, kBarHeight));
        searchBar_->setTintColor(dataManager().navbarTint());
        const Value& placeholder = dataManager().options()["ZD_FORUMS_SEARCHBAR_TITLE"];
        searchBar_->setPlaceholder(placeholder.isString() ? std::string{placeholder.string()}
                                                          : localizedString("Search Forums and Subforums"));
        searchBar_->setShowsCancelButton(false);
    }
    if (headerBar_) {
        headerBar_->setSelectedTabIndex(0);
        headerBar_->removeFromSuperview();
        headerBar_.reset();
    }
    // The switch is needed only if there is something besides threads to show, and each extra tab
    // appears only when its list has records. Without a switch, updateTableWithData shows the
    // threads.
    if (!stickyThreadData_.empty() || !announcementData_.empty()) {
        std::vector<Ref<LTTabItem>> items{make<LTTabItem>(localizedString("Threads"))};
        if (!stickyThreadData_.empty()) items.push_back(make<LTTabItem>(localizedString("Stickies")));
        if (!announcementData_.empty()) items.push_back(make<LTTabItem>(localizedString("Announcements")));
        // Sits below the search bar if there is one, at y 40, otherwise at the top.
        // buildHeaderContainer adds up its height on the same basis.
        headerBar_ = make<LTTabBar>(CGRectMake(0, searchBar_ ? kBarHeight : 0, width, kBarHeight));
        headerBar_->setTag(kForumSwitchTag);
        headerBar_->setTabItems(std::move(items));
        headerBar_->setSelectedTabIndex(0);
        headerBar_->setDelegate(std::static_pointer_cast<LTTabDelegate>(self<ForumTableViewController>()));
    }
    buildHeaderContainer();
    // The search field starts hidden above the first row. A list too short
    // to scroll it out of sight would come to rest with the field partly
    // under the navigation bar: the table keeps room below its rows to
    // scroll that far, however few rows and however the screen is turned.
    if (auto* table = dynamic_cast<LTTableView*>(tableView().get())) table->setContentOrigin(searchBar_ ? kBarHeight : 0);
    // Scrolls past the search bar, but not past the switch, which lies below it.
    if (searchBar_) tableView()->setContentOffset(CGPointMake(0, kBarHeight), false);
    updateTableWithData();
}

void ForumTableViewController::buildHeaderContainer() {
    // 40 for either bar alone, 80 for both.
    CGFloat height = (searchBar_ ? kBarHeight : 0) + (headerBar_ ? kBarHeight : 0);
    if (height == 0) return;
    // As wide as the list: the table fits its header to its own width, and
    // the search bar, which follows its container's width, would lose the
    // difference.
    headerContainer_ = make<UIView>(CGRectMake(0, 0, screenWidth(), height));
    if (searchBar_) headerContainer_->addSubview(searchBar_);
    if (headerBar_) headerContainer_->addSubview(headerBar_);
    tableView()->setTableHeaderView(headerContainer_);
}

// Makes the switch for current threads from scratch, following the login state and forum software.
// The old header is detached first, so nothing of it stays when there are too few tabs for a new
// one.
void ForumTableViewController::rebuildCurrentTabs() {
    tableView()->setTableHeaderView(nullptr);
    if (headerBar_) headerBar_->removeFromSuperview();
    headerBar_.reset();
    // The new switch opens on its first tab, and tabBarTabSelected uses this index to choose the
    // slot in which to save the list on screen.
    headerBarTabSelectedIndex_ = 0;
    DataManager& data = dataManager();
    std::vector<Ref<LTTabItem>> items;
    const int days = data.pCurrentDaysBack();
    // A span of 1 gives "Last Day"; 7 gives "Last 7 Days".
    items.push_back(make<LTTabItem>(days == 1 ? localizedString("Last Day")
                                              : fill(localizedString("Last %d Days"), {std::to_string(days)})));
    // phpBB forums don't get this tab, so for a logged-in user with a name there, Participated
    // moves up from index 2 to index 1. getCurrentMenuTab makes up for that shift.
    if (!data.isPHPBB() && data.loggedIn())
        items.push_back(make<LTTabItem>(localizedString(
            data.options()["ZD_KASTROW_LATEST_TOPICS"].isNull() ? "Last Visit" : "New Topics")));
    if (data.loggedIn() && !data.loggedInUsername().empty())
        items.push_back(make<LTTabItem>(localizedString("Participated")));
    // The days tab is always present, and alone it offers no choice, so no switch is shown.
    if (items.size() < 2) return;
    headerBar_ = make<LTTabBar>(CGRectMake(0, 0, screenWidth(), kBarHeight));
    headerBar_->setTabItems(std::move(items));
    headerBar_->setSelectedTabIndex(0);
    headerBar_->setTag(kCurrentSwitchTag);
    headerBar_->setDelegate(std::static_pointer_cast<LTTabDelegate>(self<ForumTableViewController>()));
    tableView()->setTableHeaderView(headerBar_);
    // Slots are kept by tab position, and a position may now mean another tab, so lists saved
    // under the old switch are dropped.
    saved_ = {};
}

// Turns the selected position into a fixed meaning: 0 for the last days, 1 for last visit or new
// topics, 2 for participated. On phpBB, position 1 gives 2. The test must match the one in
// rebuildCurrentTabs that decides whether the middle tab exists. Without the current-threads
// switch the answer is 0.
int ForumTableViewController::getCurrentMenuTab() const {
    const long index = headerBar_ && headerBar_->tag() == kCurrentSwitchTag ? headerBar_->selectedTabIndex() : 0;
    if (index == 0 || index == LTTabBar::kNoSelection) return 0;
    if (index == 1 && !dataManager().isPHPBB() && dataManager().loggedIn()) return 1;
    return 2;
}

// Handles both switches. The forum switch only refills the table from lists already held, while
// the current-threads switch swaps the whole list state, so going back to a tab can show its
// threads without loading them again.
void ForumTableViewController::tabBarTabSelected(LTTabBar& tabBar, long selectedIndex) {
    if (tabBar.tag() == kForumSwitchTag) {
        if (searchBar_) tableView()->setContentOffset(CGPointMake(0, kBarHeight), false);
        updateTableWithData();
    } else if (tabBar.tag() == kCurrentSwitchTag) {
        if (selectedIndex < 0 || selectedIndex > 2) return;
        // Saves under the tab being left, so headerBarTabSelectedIndex_ must not change until this
        // is done. The paging counts, mode and ids travel with the threads, as they describe that
        // list and not the next one.
        SavedTab& previous = saved_[static_cast<size_t>(std::clamp<long>(headerBarTabSelectedIndex_, 0, 2))];
        previous.threads = threadData_;
        previous.currentPage = currentThreadPage_;
        previous.totalThreads = totalThreads_;
        previous.mode = mode_;
        previous.forumID = forumID_;
        previous.searchID = searchID_;
        // Slots go by tab position, not by the result of getCurrentMenuTab. Selecting the same tab
        // again reads back what was just saved.
        const SavedTab& next = saved_[static_cast<size_t>(selectedIndex)];
        threadData_ = next.threads;
        currentThreadPage_ = next.currentPage;
        totalThreads_ = next.totalThreads;
        mode_ = next.mode;
        forumID_ = next.forumID;
        searchID_ = next.searchID;
        headerBarTabSelectedIndex_ = selectedIndex;
        // Runs once all fields and the index belong to the new tab. An empty slot means the tab
        // hasn't been filled yet or held no threads, and either way it is loaded.
        if (!threadData_.empty()) updateTableWithData();
        else reloadPressed();
    }
}

} // namespace zd
