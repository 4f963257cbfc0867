/*
 * Shows a list of forums and threads, which may be one forum, the forum index, the current threads
 * or search results, as told by the ID it is created with. Loading builds a request for that kind
 * of list; the request carries its own mode, and the reply is handled by that mode. Lists,
 * mark-read and logout share one request queue where a new request cancels the earlier ones, while
 * posts have a queue of their own so that a reload cannot cut them off. A refused or failed
 * request first has its half-made changes undone (page count, mode, busy composer) before the
 * person is told. A forum password, a new thread and a logout each end in a fresh load of the
 * list, at once or when it is next shown.
 */
#include "screens/forum/ForumTableViewController.h"

#include "core/addon/AddonReply.h"
#include "core/addon/ReportAlertView.h"
#include "core/addon/ZDFormDataRequest.h"
#include "core/state/BuildFlags.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/LTBaseNavigator.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/tables/LTSectionedDataSource.h"
#include "lattice/views/LTActivityLabel.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITabBarItem.h"
#include "screens/account/KeychainNotices.h"
#include "screens/common/PageArithmetic.h"
#include "screens/compose/ZDMessageController.h"
#include "screens/forum/ForumTableViewDataSource.h"
#include "screens/forum/ForumTableViewDelegate.h"
#include "screens/forum/LoginPopupViewController.h"
#include "screens/forum/ThreadSummaryTableItem.h"

#include <algorithm>
#include <set>

namespace zd {

namespace {

constexpr const char* kRefreshForumList = "refreshForumList";
// doLogout posts this same name as a literal, so the two spellings must stay equal.
constexpr const char* kRefreshCurrentMenuTabs = "refreshCurrentMenuTabs";
// Mapped just for the moment the password prompt is opened; askForPassword adds it to the URL map
// and removes it again.
constexpr const char* kLoginPopupURL = "zd://loginPopup";

DataManager& dataManager() { return *DataManager::sharedDataManager(); }

// The command of a query kept as fields.
std::string commandOf(const Dictionary& fields) {
    const Value* cmd = fields.find("cmd");
    return cmd ? std::string{cmd->stringValue()} : std::string{};
}

// Fills the first "%@" only and searches once, so a "%@" inside the value is left as it is. A
// format without a slot comes back unchanged.
std::string replacePlaceholder(std::string format, const std::string& value) {
    if (size_t slot = format.find("%@"); slot != std::string::npos) format.replace(slot, 2, value);
    return format;
}

// The text of a failed request for the person: the engine's description,
// or for a connection failure that of its cause.
std::string failureDescription(const NKHTTPRequest& request) {
    std::optional<Error> error = request.error();
    if (!error) return {};
    // A connection failure that carries no cause falls back to its own description. The cause
    // points into the local error, so it must be used before this function returns.
    const Error* cause = error->code() == NKConnectionFailureErrorType ? error->underlyingError() : nullptr;
    return (cause ? *cause : *error).localizedDescription();
}

} // namespace

// ---- Creation -------------------------------------------------------------------

ForumTableViewController::ForumTableViewController()
    : listRequests_(make<ZDAddonRequests>(*this)), postRequests_(make<ZDAddonRequests>(*this)) {
    setVariableHeightRows(true);
}

// Three words name the special lists; any other argument is read as a number, so "12" opens forum
// 12. The object is not subscribed to the refresh notices yet, which is why callers should create
// it through withForumID.
ForumTableViewController::ForumTableViewController(const std::string& forumID, const Dictionary& query)
    : ForumTableViewController() {
    if (forumID == "newthreads") forumID_ = kCurrentThreads;
    else if (forumID == "searchresults") forumID_ = kSearchResults;
    else if (forumID == "index") forumID_ = kForumIndex;
    else forumID_ = static_cast<std::int32_t>(Value(forumID).integerValue());

    if (const Value* hide = query.find("hidesearch")) hideSearch_ = hide->boolValue();
    const Value* title = query.find("title");
    const std::string titleText = title ? std::string{title->string()} : std::string();
    const Value& options = dataManager().options();

    if (isSearchResults()) {
        setTitle(localizedString("Search Results"));
        // The result can be ignored here: a refused query leaves searchQuery_ empty, and
        // reloadPressed takes that as the sign to ask for nothing.
        filterSearchQuery(query, searchQuery_);
        if (const Value* posts = searchQuery_.find("showposts")) searchPosts_ = posts->integerValue() == 1;
    } else if (isIndex()) {
        // The build may name this tab; a missing or non-text option falls back to the translated
        // "Forums".
        const Value& menuTitle = options["ZD_FORUMS_MENU_TITLE"];
        setTitle(menuTitle.isString() ? std::string{menuTitle.string()} : localizedString("Forums"));
        tabBarItem()->setImage(UIImage::imageNamed("tabForums.png"));
        navigationItem()->setTitle(std::string{dataManager().getCurrentForumInfo()["name"].string()});
    } else if (isCurrentThreads()) {
        setTitle(localizedString("Current"));
        tabBarItem()->setImage(UIImage::imageNamed("tabCurrent.png"));
        navigationItem()->setTitle(localizedString("Current Threads"));
    } else if (query.find("custom")) {
        setTitle(localizedString(titleText));
        navigationItem()->setTitle(localizedString(titleText));
        // Kept for addForumFields, which then sends it as "oforumid" together with a descending
        // sort on "dateline".
        if (const Value* other = query.find("otherforumid"))
            otherForumID_ = static_cast<std::int32_t>(other->integerValue());
    } else {
        navigationItem()->setTitle(titleText);
    }
    setShowTableShadows(true);
}

// The observers hold a weak reference to the screen, and that can be taken only once the object is
// owned, so subscribing comes after construction and not inside the constructor.
Ref<ForumTableViewController> ForumTableViewController::withForumID(const std::string& forumID,
                                                                    const Dictionary& query) {
    Ref<ForumTableViewController> screen = make<ForumTableViewController>(forumID, query);
    screen->observeRefreshes();
    return screen;
}

// Goes through the plain constructor, so "index", "newthreads" and "searchresults" have no special
// meaning here, and the title is the only part of the query that is read.
Ref<ForumTableViewController> ForumTableViewController::jump(const std::string& forumID, const Dictionary& query) {
    Ref<ForumTableViewController> screen = make<ForumTableViewController>();
    screen->setTitle(localizedString("Forums"));
    screen->tabBarItem()->setImage(UIImage::imageNamed("tabForums.png"));
    if (const Value* title = query.find("title")) screen->navigationItem()->setTitle(std::string{title->string()});
    screen->fakeForum_ = true;
    screen->forumID_ = static_cast<std::int32_t>(Value(forumID).integerValue());
    screen->setShowTableShadows(true);
    screen->observeRefreshes();
    return screen;
}

ForumTableViewController::~ForumTableViewController() {
    // Both queues report back to this object, so their requests must end before it is gone.
    listRequests_->cancelAll();
    postRequests_->cancelAll();
    // Other owners may keep these views alive longer than the screen, so their way back to it is
    // cut here.
    if (searchBar_) searchBar_->setDelegate({});
    if (adView_) adView_->setDelegate(nullptr);
}

void ForumTableViewController::observeRefreshes() {
    Weak<ForumTableViewController> weak = self<ForumTableViewController>();
    refreshForumListToken_ = NotificationCenter::defaultCenter().observe(kRefreshForumList, [weak](const Notification&) {
        // Sets a flag instead of loading, so several notices before the next showing cost a single
        // load.
        if (auto screen = weak.lock()) screen->reloadOnAppear_ = true;
    });
    refreshTabsToken_ = NotificationCenter::defaultCenter().observe(kRefreshCurrentMenuTabs, [weak](const Notification&) {
        auto screen = weak.lock();
        // Other kinds of list have no menu tabs to rebuild and ignore this notice.
        if (!screen || !screen->isCurrentThreads()) return;
        screen->reloadOnAppear_ = true;
        screen->rebuildCurrentTabs();
    });
}

// Copies the permitted search fields of a query into fields. For example, cmd "search" with
// "query" and an unknown key "foo" gives just "cmd" and "query". The two arguments must be
// different objects, because fields is emptied before the query is copied.
bool ForumTableViewController::filterSearchQuery(const Dictionary& query, Dictionary& fields) {
    // "cmd" is left out of this list on purpose of the check below: it is tested against its two
    // permitted values and set separately.
    static const std::set<std::string, std::less<>> allowed = {
        "query",       "forumid", "titleonly", "searchuser", "exactname", "starteronly", "searchdate",
        "beforeafter", "showposts", "sortby",  "sortorder",  "userid"};
    const Value* cmd = query.find("cmd");
    // A query without a command counts as a plain search.
    std::string command = cmd ? std::string{cmd->string()} : std::string("search");
    // Emptied before the command is checked, so a refusal leaves nothing of an earlier search
    // behind.
    fields = Dictionary();
    if (command != "search" && command != "search_finduser") {
        zlog("Search results refuse the command \"%s\"", command.substr(0, 40).c_str());
        return false;
    }
    fields.set("cmd", command);
    for (const auto& [key, value] : query)
        if (allowed.contains(key.str())) fields.set(key.str(), value);
    return true;
}

// ---- Requests -------------------------------------------------------------------

void ForumTableViewController::showLoading(bool show) {
    setLoadingView(show ? make<LTActivityLabel>(CGRectZero, LTActivityLabelStyleBlackBezel, localizedString("Loading..."))
                        : nullptr);
}

void ForumTableViewController::send(const Ref<ZDFormDataRequest>& request) {
    // makeRequest gives null when the forum has no address. Callers may pass that on unchecked, so
    // the message is told in one place and the loading view they put up is taken down again.
    if (!request) {
        showLoading(false);
        showErrorAlert(DataManager::noForumAddressError().localizedDescription());
        return;
    }
    if (request->mode() == ModePost) {
        // A post that timed out may have reached the forum all the same;
        // sent again by itself it would be posted twice.
        postRequests_->start(request);
        return;
    }
    // The list shows one thing at a time: what was asked before is moot.
    listRequests_->cancelAll();
    // Mark-read and logout take this path too: they cancel a list under way, and a list asked for
    // later cancels them.
    listRequests_->start(request);
}

void ForumTableViewController::addonShowLoading(bool show) {
    // A post that ends leaves the loading view of a list still under way.
    if (!show && isLoading()) return;
    showLoading(show);
}

void ForumTableViewController::addListFields(ZDFormDataRequest& request, int perPage, int page) const {
    DataManager& data = dataManager();
    request.setPostValue(Value(data.pShowThreadPreview() ? 1 : 0), "preview");
    request.setPostValue(Value(data.pPreviewType()), "previewtype");
    request.setPostValue(Value(perPage), "perpage");
    request.setPostValue(Value(page), "page");
}

void ForumTableViewController::addForumFields(ZDFormDataRequest& request) const {
    // For the index, forumID_ holds a marker and not a real forum's number, so it must not be sent
    // as "forumid".
    if (isIndex()) request.setPostValue("1", "index");
    else request.setPostValue(Value(forumID_), "forumid");
    if (otherForumID_) {
        request.setPostValue(Value(otherForumID_), "oforumid");
        request.setPostValue("dateline", "sortfield");
        request.setPostValue("desc", "sortorder");
    }
}

// Gives the query behind one tab of the current threads. Tab 0 covers the number of days set in
// the preferences, tab 1 what is new, and any higher number searches by the name of the logged-in
// user.
Dictionary ForumTableViewController::currentCriteria(int tab) const {
    DataManager& data = dataManager();
    Dictionary criteria;
    if (tab == 0) {
        if (data.isPHPBB()) {
            criteria.set("cmd", "search");
            criteria.set("search_id", "current");
        } else {
            criteria.set("cmd", "search_getnew");
            criteria.set("do", "getdaily");
        }
        criteria.set("days", Value(data.pCurrentDaysBack()));
    } else if (tab == 1) {
        criteria.set("cmd", "search_getnew");
        criteria.set("do", "getnew");
        // The mere presence of the option counts; its value is not looked at.
        if (!data.options()["ZD_KASTROW_LATEST_TOPICS"].isNull()) criteria.set("tim", "thread");
    } else {
        criteria.set("cmd", "search");
        criteria.set("searchuser", data.loggedInUsername());
        criteria.set("exactname", "1");
        criteria.set("showposts", "0");
        // The engines name the sort column differently, so the same order needs two spellings.
        criteria.set("sortby", data.isPHPBB() ? "posttime" : "lastpost");
        criteria.set("sortorder", "descending");
        if (!data.isVB()) criteria.set("searchdate", "90");
        criteria.set("titleonly", "0");
    }
    return criteria;
}

void ForumTableViewController::reloadPressed() {
    // A results list whose query was refused asks for nothing.
    if (isSearchResults() && searchQuery_.empty()) {
        setDataSource(make<ForumTableViewDataSource>());
        return;
    }
    showLoading(true);
    Ref<ZDFormDataRequest> request;
    if (isCurrentThreads()) {
        mode_ = ModeCurrent;
        const int tab = getCurrentMenuTab();
        // The criteria are kept per tab so that loadMoreThreads can send the very same query for
        // later pages, even if the preference for the number of days has changed in between.
        const Dictionary& criteria = saved_[static_cast<size_t>(tab)].criteria = currentCriteria(tab);
        request = ZDAddonRequests::makeRequest(mode_, commandOf(criteria));
        if (request)
            for (const auto& [key, value] : criteria) request->setPostValue(value, key.str());
    } else if (isSearchResults()) {
        // The mode is copied into the request when it is made, so it has to be set before
        // makeRequest.
        mode_ = ModeSearch;
        request = ZDAddonRequests::makeRequest(mode_, commandOf(searchQuery_));
        if (request)
            for (const auto& [key, value] : searchQuery_) request->setPostValue(value, key.str());
    } else {
        mode_ = ModeForum;
        request = ZDAddonRequests::makeRequest(mode_, "get_forum");
        if (request) addForumFields(*request);
    }
    // Asks for everything loaded so far as one large first page. With 20 threads per fetch and
    // three pages loaded, this requests 60 threads of page 1, so a reload does not shorten the
    // list.
    if (request) addListFields(*request, dataManager().pThreadsPerFetch() * currentThreadPage_, 1);
    send(request);
}

void ForumTableViewController::loadMoreThreads() {
    // The footer row goes; the next fill brings a new one.
    if (auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(dataSource())) {
        std::vector<LTSectionedDataSource::Rows> lists = source->items();
        // The "load more" row is the last row of the last section; an empty list or section has
        // none to remove.
        if (!lists.empty() && !lists.back().empty()) {
            lists.back().pop_back();
            source->setItems(std::move(lists));
            tableView()->reloadData();
        }
    }
    showLoading(true);
    // Counted up before the answer is known; undoUnanswered counts it back when the page is
    // refused or fails.
    ++currentThreadPage_;
    DataManager& data = dataManager();
    const bool resendCriteria = data.isPHPBB() || data.isIPB();
    Ref<ZDFormDataRequest> request;
    // The engines that keep no search id are sent the whole query again.
    auto withFields = [&](const Dictionary& query) {
        // The other engines continue a search by the ID that came with its first reply, so
        // searchID_ must still belong to the list on show.
        const Dictionary fields = resendCriteria ? query : Dictionary{{"cmd", "search_searchid"}, {"searchid", searchID_}};
        request = ZDAddonRequests::makeRequest(mode_, commandOf(fields));
        if (request)
            for (const auto& [key, value] : fields) request->setPostValue(value, key.str());
    };
    if (isCurrentThreads()) {
        mode_ = ModeCurrentMore;
        withFields(saved_[static_cast<size_t>(getCurrentMenuTab())].criteria);
    } else if (isSearchResults()) {
        mode_ = ModeSearchMore;
        withFields(searchQuery_);
    } else {
        mode_ = ModeForumMore;
        if ((request = ZDAddonRequests::makeRequest(mode_, "get_forum"))) addForumFields(*request);
    }
    // Unlike a reload, this asks for one page of normal size: with 20 per fetch and page 3, the
    // threads from 41 to 60.
    if (request) addListFields(*request, data.pThreadsPerFetch(), currentThreadPage_);
    send(request);
}

// ---- Replies --------------------------------------------------------------------

bool ForumTableViewController::addonReplyRefused(ZDFormDataRequest& request, const AddonReply& reply) {
    const int mode = request.mode();
    loaded_ = true;
    // A refused logout still logs out on this side, so the person is never kept in a login they
    // wanted to end.
    if (mode == ModeLogout) {
        doLogout(false);
        return true;
    }
    undoUnanswered(mode);
    // A post that asks for the forum password is refused like any other:
    // the prompt, and leaving the screen after a wrong password, would
    // take the draft in the composer with them.
    if (mode == ModePost || reply.code() != AddonReply::ForumPasswordCode) {
        make<UIAlertView>(localizedString("Error"), reply.message(), self<ForumTableViewController>(),
                          localizedString("OK"))
            ->show();
    } else if (hasPromptedForPassword_) {
        // A password was already sent and the forum asks again, so it was wrong. The tag makes
        // closing this alert leave the screen.
        Ref<UIAlertView> alert = make<UIAlertView>(localizedString("Error"),
                                                   localizedString("Incorrect password specified."),
                                                   self<ForumTableViewController>(), localizedString("OK"));
        alert->setTag(AlertLeave);
        alert->show();
    } else {
        askForPassword();
    }
    return true;
}

// Restores the state after a request that ended with an alert but without an error of its own.
// Failed requests must return early: undoing twice would step the page count back by two, for
// instance from 3 to 1.
void ForumTableViewController::addonRequestEndedWithAlert(ZDFormDataRequest& request) {
    // A failure was put right before its alert, in addonRequestFailed.
    if (request.error()) return;
    loaded_ = true;
    undoUnanswered(request.mode());
    updateButtons();
}

void ForumTableViewController::addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) {
    const int mode = request.mode();
    loaded_ = true;
    DataManager& data = dataManager();
    const Value& payload = reply.data();
    // The request's own mode decides, not mode_, which may have moved on since, for example when a
    // list was loaded while a post was under way.
    switch (mode) {
    case ModeForum:
    case ModeCurrent: handleForumReply(mode, payload, request); break;
    case ModeForumMore:
        for (Value& thread : reply::rows(payload["threads"])) threadData_.push_back(std::move(thread));
        updateTableWithData();
        break;
    case ModeCurrentMore:
    case ModeSearchMore:
        // Engines that are sent the whole query again have their answer replace the list; the
        // answer to a search ID holds further threads and is appended.
        if (data.isPHPBB() || data.isIPB()) threadData_ = reply::rows(payload["threads"]);
        else
            for (Value& thread : reply::rows(payload["threads"])) threadData_.push_back(std::move(thread));
        updateTableWithData();
        break;
    case ModeSearch:
        threadData_ = reply::rows(payload["threads"]);
        totalThreads_ = reply::count(payload["total_threads"]);
        searchID_ = payload["searchid"];
        updateTableWithData();
        break;
    case ModePost:
        mode_ = prePostMode_;
        // The list is loaded again once the composer has gone, so that the new thread appears in
        // it.
        reloadOnAppear_ = true;
        pendingPost_.clear();
        if (composer_) {
            // The draft is dropped only now that the forum has accepted the post; after a refusal
            // or failure it is still in the composer.
            composer_->discardDraft();
            composer_->showActivityView(false);
            composer_->dismissModalViewControllerAnimated(true);
            composer_.reset();
        }
        break;
    case ModeMarkRead:
        // The mode from before is restored first, then the list is loaded again to show the new
        // read state.
        mode_ = preMarkRead_;
        reloadPressed();
        break;
    case ModeLogout: doLogout(payload["requires_authentication"].boolValue()); break;
    default: break;
    }
}

void ForumTableViewController::handleForumReply(int mode, const Value& data, const ZDFormDataRequest& request) {
    DataManager& manager = dataManager();
    // Index and search requests carry no "forumid" and are counted as "/forum"; forum 12 is
    // counted as "/forum/12".
    std::optional<std::string> forumField = request.getPostValueForKey("forumid");
    manager.analyticsPageview(forumField ? "/forum/" + *forumField : "/forum");
    forumData_ = reply::rows(data["forums"]);
    threadData_ = reply::rows(data["threads"]);
    stickyThreadData_ = reply::rows(data["threads_sticky"]);
    announcementData_ = reply::rows(data["announcements"]);
    totalThreads_ = reply::count(data["total_threads"]);
    canPost_ = data["canpost"].boolValue();
    // A reply that does not mention attachments allows them; only an explicit false forbids them.
    canAttach_ = data.dictionary().find("canattach") ? data["canattach"].boolValue() : true;
    // A guest may neither post nor attach, whatever the reply says.
    if (!manager.loggedIn()) canPost_ = canAttach_ = false;
    prefixRequired_ = data["prefixrequired"].boolValue();
    prefixes_ = reply::rows(data["prefixes"]);
    // With optional prefixes, "No Prefix" takes index 0 and moves the real ones up by one.
    // composeControllerDidSendFields relies on this when it leaves out index 0.
    if (!prefixRequired_)
        prefixes_.insert(prefixes_.begin(),
                         Dictionary{{"prefixid", "__NOPREFIX__"}, {"prefixcaption", localizedString("No Prefix")}});
    // A reply without a search ID keeps the one already held.
    if (data.dictionary().find("searchid")) searchID_ = data["searchid"];
    (void)mode;
    if (appeared_) updateButtons();
    rebuildHeader();
}

bool ForumTableViewController::addonRequestFailed(ZDFormDataRequest& request) {
    if (request.mode() == ModePost) {
        // A post is never sent again by itself: the person decides.
        postFailed(failureDescription(request));
        return true;
    }
    undoUnanswered(request.mode());
    // Gives a way out of a forum that cannot be reached; a branded build gets no such button.
    if (!zdIsBranded)
        navigationItem()->setLeftBarButtonItem(make<UIBarButtonItem>(
            localizedString("Exit"), UIBarButtonItemStyleBordered,
            UIAction(self<ForumTableViewController>(), &ForumTableViewController::exitPressed)));
    // The list loads again when it is next shown; but a failure that comes
    // while it still slides in is told over this very showing (its alert,
    // then its notice with Try Again), and a load sent again unasked at its
    // end would only tell a second failure over the first.
    if (!isAppearing()) reloadOnAppear_ = true;
    // False leaves the telling to the usual alert; the post above returns true because it has
    // shown its own.
    return false;
}

// Takes back what was changed in expectation of a reply, by the mode of the request. It must run
// once per request, since the page count goes down with each call.
void ForumTableViewController::undoUnanswered(int mode) {
    switch (mode) {
    case ModePost:
        if (composer_) composer_->showActivityView(false);
        break;
    case ModeMarkRead:
        // Restored only if the mode is still the one mark-read set; a load started since then has
        // its own mode, which must stay.
        if (mode_ == ModeMarkRead) mode_ = preMarkRead_;
        break;
    case ModeForumMore:
    case ModeCurrentMore:
    case ModeSearchMore:
        // The page is still to load, and the footer with its button comes back.
        if (currentThreadPage_ > 1) --currentThreadPage_;
        updateTableWithData();
        break;
    default: break;
    }
}

// The fields stay in pendingPost_, which is what the Retry button sends again.
void ForumTableViewController::postFailed(const std::string& message) {
    undoUnanswered(ModePost);
    Ref<UIAlertView> alert =
        make<UIAlertView>(localizedString("Error"), replacePlaceholder(localizedString("Connection error: %@"), message),
                          self<ForumTableViewController>(), localizedString("OK"),
                          std::vector<std::string>{localizedString("Retry")});
    alert->setTag(AlertRetryPost);
    alert->show();
}

// ---- Password -------------------------------------------------------------------

void ForumTableViewController::askForPassword() {
    // The observer is registered before the prompt opens, so no answer can be missed. The query
    // tells the prompt which notification to post.
    Ref<LTBaseNavigator> navigator = LTNavigator::navigator();
    navigator->URLMap()->fromToModalViewController(kLoginPopupURL, "LoginPopupViewController");
    Weak<ForumTableViewController> weak = self<ForumTableViewController>();
    // Heard only while this screen's pop-up is open.
    passwordToken_ = NotificationCenter::defaultCenter().observe(
        LoginPopupViewController::kPasswordReceived, [weak](const Notification& notification) {
            if (auto screen = weak.lock()) screen->passwordReceived(notification.userInfo);
        });
    navigator->openURLAction(LTURLAction::actionWithURLPath(kLoginPopupURL)
                                 ->applyQuery(Dictionary{{"message", LoginPopupViewController::kPasswordReceived}})
                                 ->applyAnimated(true));
    navigator->URLMap()->removeURL(kLoginPopupURL);
}

void ForumTableViewController::passwordReceived(const Value& password) {
    // One prompt gives one answer, so listening stops before anything else.
    passwordToken_.reset();
    std::string text{password.string()};
    // No password means the person gave up, and without one the forum's list cannot be shown.
    if (text.empty()) {
        leave();
        return;
    }
    showLoading(true);
    // Set before sending, so that a second refusal is told as a wrong password instead of
    // prompting again.
    hasPromptedForPassword_ = true;
    mode_ = ModeForum;
    Ref<ZDFormDataRequest> request = ZDAddonRequests::makeRequest(mode_, "get_forum");
    if (request) {
        request->setPostValue(Value(forumID_), "forumid");
        request->setPostValue(text, "password");
        addListFields(*request, dataManager().pThreadsPerFetch(), currentThreadPage_);
    }
    send(request);
}

void ForumTableViewController::leave() {
    if (Ref<UINavigationController> navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// ---- New thread, mark read, logout ------------------------------------------------

void ForumTableViewController::composeControllerDidSendFields(LTMessageController& sender,
                                                              const std::vector<Ref<LTMessageField>>& fields) {
    // The composer holds Send back while its post runs, but one cancelled
    // mid-post leaves that post running; the next composer must not start
    // a second one beside it.
    if (isPosting()) return;
    auto composer = dynamic_cast<ZDMessageController*>(&sender);
    if (!composer) return;
    // Fields are found by position: 0 is the subject, 1 the message. A missing field or one of
    // another kind reads as empty text.
    auto text = [&](size_t index) -> std::string {
        auto field = index < fields.size() ? cast<LTMessageTextField>(fields[index]) : nullptr;
        return field ? field->text() : std::string();
    };
    DataManager& data = dataManager();
    // Collected as plain pairs and not put straight into a request, so that a failed post can be
    // sent again unchanged, with the same start time.
    std::vector<NKFormValuePart> post;
    auto add = [&](std::string key, const Value& value) { post.push_back(NKFormValuePart{std::move(key), value.stringValue()}); };
    add("cmd", "post_message");
    add("forumid", Value(forumID_));
    add("subject", text(0));
    add("message", text(1));
    add("poststarttime", composer->postStartTime());
    if (data.pSendSignature()) add("sig", data.pDefaultSignature());
    if (data.isPHPBB()) {
        std::string ids;
        // Joined with ";" between the IDs only: 4 and 7 become "4;7", and no attachments give an
        // empty text.
        for (const Value& id : composer->attachmentIDs()) ids += (ids.empty() ? "" : ";") + id.stringValue();
        add("attachmentids", ids);
    }
    // No prefix is sent when none is chosen or the index is out of range. Index 0 is skipped while
    // prefixes are optional, as it is the inserted "No Prefix"; when one is required, index 0 is a
    // real prefix.
    if (const std::optional<long>& chosen = composer->selectedPrefix();
        chosen && *chosen >= 0 && static_cast<size_t>(*chosen) < prefixes_.size() && (prefixRequired_ || *chosen != 0))
        add("prefixid", prefixes_[static_cast<size_t>(*chosen)]["prefixid"]);
    prePostMode_ = mode_;
    sendPost(post);
}

void ForumTableViewController::sendPost(const std::vector<NKFormValuePart>& fields) {
    // Retry passes pendingPost_ itself; assigning a vector to itself leaves it as it was, so
    // fields stays valid below.
    pendingPost_ = fields;
    Ref<ZDFormDataRequest> request = ZDAddonRequests::makeRequest(ModePost, "post_message");
    if (!request) {
        send(nullptr); // says that the forum has no address
        undoUnanswered(ModePost);
        return;
    }
    for (const NKFormValuePart& field : fields) request->setPostValue(Value(field.value), field.key);
    // Like an upload, a post may take its time.
    request->setTimeOutSeconds(NKFormDataRequest::UploadTimeOutSeconds);
    send(request);
}

// The first call, unconfirmed, only asks; the Yes button calls again with true, and that call
// sends the request.
void ForumTableViewController::markAsRead(bool confirmed) {
    if (!confirmed) {
        const char* message = isRealForum() ? "This will mark all posts in this forum and all subforums read.  Continue?"
                                            : "This will mark all posts in all forums as read.  Continue?";
        Ref<UIAlertView> alert = make<UIAlertView>("", localizedString(message), self<ForumTableViewController>(),
                                                   localizedString("Yes"), std::vector<std::string>{localizedString("No")});
        // With the cancel index at -1 neither button counts as cancel, and Yes, at index 0, is
        // marked as the destructive one.
        alert->setCancelButtonIndex(-1);
        alert->setDestructiveButtonIndex(0);
        alert->setTag(AlertMarkRead);
        alert->show();
        return;
    }
    preMarkRead_ = mode_;
    mode_ = ModeMarkRead;
    Ref<ZDFormDataRequest> request = ZDAddonRequests::makeRequest(mode_, "mark_read");
    if (request) {
        // Without a forum ID the request covers all forums, which matches the wording of the
        // question asked above.
        if (isRealForum()) request->setPostValue(Value(forumID_), "forumid");
    }
    send(request);
}

void ForumTableViewController::alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex) {
    // A negative index means that no button was pressed.
    if (buttonIndex < 0) return;
    switch (alert.tag()) {
    case AlertLogout:
        if (buttonIndex == 0) {
            mode_ = ModeLogout;
            Ref<ZDFormDataRequest> request = ZDAddonRequests::makeRequest(mode_, "logout");
            if (request) {
                if (dataManager().tryingToUsePush()) request->setPostValue(dataManager().pushUserName(), "zd_username");
            }
            send(request);
        }
        break;
    case AlertMarkRead:
        if (buttonIndex == 0) markAsRead(true);
        break;
    case AlertLeave: leave(); break;
    case AlertRetryPost:
        // Retry needs the kept fields and the composer they came from; if either is gone, nothing
        // is sent.
        if (alert.buttonTitleAtIndex(buttonIndex) == localizedString("Retry") && !pendingPost_.empty() && composer_) {
            composer_->showActivityView(true);
            sendPost(pendingPost_);
        }
        break;
    default: break;
    }
}

void ForumTableViewController::doLogout(bool requiresAuthentication) {
    DataManager& data = dataManager();
    // Cleared before the reload below, since handleForumReply withdraws the right to post by this
    // flag.
    data.setLoggedIn(false);
    // Logged out all the same; a keyring that keeps the login is told.
    data.clearCredentialsForCurrentForum(tellWhatTheLogoutLeft);
    // A forum for members only has nothing to show a guest, so the screen is left instead of
    // loaded again.
    if (requiresAuthentication) {
        exitPressed();
        return;
    }
    // The other screens still show what belonged to the login. The first name also reaches this
    // class's own observer, which rebuilds the tabs of a current-threads list before it loads.
    for (const char* name : {"refreshCurrentMenuTabs", "refreshPMs", "refreshProfile", "refreshSubs", "refreshThread"})
        NotificationCenter::defaultCenter().post(name);
    reloadPressed();
    if (Ref<UINavigationController> navigation = navigationController()) navigation->setToolbarHidden(false, true);
}

Ref<LTTableViewDelegate> ForumTableViewController::createDelegate() {
    return make<ForumTableViewDelegate>(self<LTTableViewController>());
}

} // namespace zd
