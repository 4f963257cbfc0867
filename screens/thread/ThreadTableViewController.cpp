/*
 * Opens a thread, article, announcement or conversation, requests its pages and turns the replies
 * into screen state. The factory builds the screen and then calls start, which sends the first
 * request; reloads and page changes later go through startPageLoad. Replies arrive in
 * addonReplySucceeded, which picks the handling by the request's mode, and readLoad copies a
 * page's reply into the members before updateTableWithData builds the rows from them. currentPage_
 * is the page asked for and shownPage_ the page last read, so the two may differ while a load is
 * under way.
 */
#include "screens/thread/ThreadTableViewController.h"

#include "core/addon/AddonReply.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/views/LTActivityLabel.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Random.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UINavigationController.h"
#include "screens/common/HouseAd.h"
#include "screens/common/PageArithmetic.h"
#include "screens/thread/PageTabStrip.h"
#include "screens/thread/PostTableItem.h"
#include "screens/thread/ThreadNeighbours.h"
#include "screens/thread/ThreadTableDataSource.h"
#include "screens/thread/ThreadTableViewDelegate.h"

#include <algorithm>
#include <charconv>

namespace zd {
namespace {

DataManager& data() { return *DataManager::sharedDataManager(); }

std::string decimal(std::int64_t value) { return std::to_string(value); }

// The query's value for a key, null when there is no query or no such key.
const Value& queryValue(const Value& query, std::string_view key) {
    // The function returns a reference, so the null it hands out for "nothing" has to outlive the
    // call.
    static const Value none;
    if (!query.isDictionary()) return none;
    const Value* found = query.dictionary().find(key);
    return found ? *found : none;
}

// Presence alone counts here, even with a false or null value. "conversation" and "firstpage" are
// read this way.
bool queryHas(const Value& query, std::string_view key) {
    return query.isDictionary() && query.dictionary().contains(key);
}

// The leading integer of a path id ("105", "105-title"), 0 when none.
std::int64_t leadingInteger(std::string_view text) {
    // from_chars stops at the first character that is not a digit, so "105-title" gives 105. It
    // leaves value untouched when there is no number or it does not fit, which is why value starts
    // at 0; it does not skip spaces itself.
    std::int64_t value = 0;
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

Ref<ThreadTableViewController> ThreadTableViewController::controllerWithThreadID(const std::string& threadID,
                                                                                 const Value& query) {
    auto screen = make<ThreadTableViewController>(threadID, query);
    screen->start(query);
    return screen;
}

// Opening, in its fixed order; what needs the shared screen (the strip,
// the first request) waits for start().
ThreadTableViewController::ThreadTableViewController(const std::string& threadID, const Value& query)
    : requests_(make<ZDAddonRequests>(*this)) {
    int perPage = data().pPostsPerPage();
    // Keeps perPage_ at 1 or more, since the page count is a division by it.
    perPage_ = perPage < 1 ? kDefaultPostsPerPage : perPage;
    if (const Value& search = queryValue(query, "search"); search.isString() && !search.string().empty())
        searchString_ = std::string(search.string());
    threadID_ = leadingInteger(threadID);

    // "cms" has to be true, while "conversation" only has to be there. When a query has both, a
    // true "cms" wins.
    if (queryHas(query, "cms") && queryValue(query, "cms").boolValue()) threadType_ = Article;
    else if (queryHas(query, "conversation")) threadType_ = Conversation;

    setVariableHeightRows(true);

    // The seed goes into the thumbnail notification's name and the poll path, so that thread
    // screens open at the same time do not answer for each other. It has to be set before the
    // observer below is registered under that name.
    seed_ = static_cast<std::uint32_t>(Random::uint64());
    NotificationCenter& center = NotificationCenter::defaultCenter();
    thumbnailObserver_ = center.observe(PostTableItem::thumbnailNotificationName(seed_),
                                        [this](const Notification& note) { imageThumbnailClicked(note); });
    refreshObserver_ = center.observe(RefreshThreadNotification, [this](const Notification&) { refreshThread(); });

    // The opener's title stands until a full load brings one of its own.
    threadTitle_ = queryValue(query, "title").stringValue();
    setTitle(threadTitle_);
    // "decsub" (opened from the subscriptions) changes nothing here.
}

void ThreadTableViewController::start(const Value& query) {
    setAutoresizesForKeyboard(true);
    if (Ref<LTBaseNavigator> navigator = LTNavigator::navigator()) {
        navigator->URLMap()->fromToViewControllerTransition(pollURLPattern(), "PollTableViewController", 1);
        // Remembered so that the destructor removes the path only if it was mapped.
        pollMapped_ = true;
    }

    Ref<ZDFormDataRequest> request;
    // An announcement keeps the type ForumThread, so code that treats forum threads specially has
    // to look at isAnnouncement_ as well, as reloadPressed does.
    if (threadType_ == ForumThread && queryValue(query, "announcement").integerValue() != 0) {
        isAnnouncement_ = true;
        currentPage_ = 1;
        request = makeAnnouncementRequest();
    } else if (threadType_ == ForumThread) {
        const Value& post = queryValue(query, "gotopost");
        // A post to go to overrides the preference: currentPage_ stays 0 and "postid" goes along
        // with it. "firstpage" is applied after both, so it decides the page number whenever it is
        // present.
        if (post.isNull()) applyJumpToPreference();
        if (queryHas(query, "firstpage")) currentPage_ = 1;
        request = makePageRequest(LoadThread);
        if (request && !post.isNull()) request->setPostValue(post.stringValue(), "postid");
        if (request) addDisplayFields(*request, true);
    } else {
        // Articles open on the page asked for, whatever the preference.
        if (threadType_ == Conversation) applyJumpToPreference();
        request = makePageRequest(LoadThread);
        // The shared start below does not ask for the loading label, so this branch puts it up
        // itself.
        addonShowLoading(true);
    }
    // An announcement gets no strip, so headerBar_ stays null for it and each use has to check.
    if (!isAnnouncement_) {
        headerBar_ = make<PageTabStrip>(self<UIViewController>());
        headerBar_->setPageDelegate(self<ThreadTableViewController>());
    }
    if (request) requests_->start(request);
    setShowTableShadows(true);
}

ThreadTableViewController::~ThreadTableViewController() {
    // The requests object and the ad views call back into this screen and are reference-counted,
    // so they may outlive it. They are cut off before the members go.
    requests_->dropAll();
    for (const Ref<UIWebView>& ad : {topAdView_, bottomAdView_})
        if (ad) ad->setDelegate(nullptr);
    if (pollMapped_)
        if (Ref<LTBaseNavigator> navigator = LTNavigator::navigator()) navigator->URLMap()->removeURL(pollURLPattern());
}

std::string ThreadTableViewController::pollURLPattern() const {
    return "zd://poll-" + std::to_string(seed_) + "/(initWithThreadID:)";
}

bool ThreadTableViewController::isLoading() const {
    // Only a page on its way counts: a vote or a subscription in flight
    // does not hold back a reload.
    return requests_ && (requests_->isLoading(LoadThread) || requests_->isLoading(LoadPage));
}

// With 15 posts a page, 31 posts make 3 pages.
std::int64_t ThreadTableViewController::pageCount() const { return paging::pageCount(totalPosts_, perPage_); }

void ThreadTableViewController::applyJumpToPreference() {
    // Another value leaves currentPage_ as it was, which is 0 on a first load. The two large
    // constants stay in currentPage_ only until readLoad takes the real page from the reply.
    switch (data().pJumpToWhere()) {
    case 1: currentPage_ = kFirstUnreadPage; break;
    case 2: currentPage_ = 1; break;
    case 3: currentPage_ = kLastPage; break;
    default: break;
    }
}

// Reads currentPage_, so callers set the page before they call this. The mode does not change what
// is asked for, only how the reply is handled.
Ref<ZDFormDataRequest> ThreadTableViewController::makePageRequest(int mode) const {
    const char* command = "get_thread";
    const char* idField = "threadid";
    switch (threadType_) {
    case ForumThread: break;
    case Article:
        command = "get_cms_article";
        idField = "articleid";
        break;
    case Conversation:
        command = "get_conversation";
        idField = "conversationid";
        break;
    }
    return ZDAddonRequests::makeRequest(
        mode, command, {{idField, decimal(threadID_)}, {"perpage", decimal(perPage_)}, {"page", decimal(currentPage_)}});
}

// The path's id is the forum's, as it was given.
Ref<ZDFormDataRequest> ThreadTableViewController::makeAnnouncementRequest() const {
    return ZDAddonRequests::makeRequest(LoadThread, "get_announcement", {{"forumid", decimal(threadID_)}});
}

void ThreadTableViewController::addDisplayFields(ZDFormDataRequest& request, bool smilies) const {
    // A preference that is off leaves its field out of the request; no "off" value is sent.
    if (smilies && data().pShowSmilies()) request.setPostValue("1", "smilies");
    if (data().pShowSignatures()) request.setPostValue("YES", "signature");
}

// ---- Loading and paging

void ThreadTableViewController::reloadPressed() {
    // Asks for currentPage_ again, but as a full load, so that title, rights, poll and votes are
    // read anew along with the posts.
    Ref<ZDFormDataRequest> request = isAnnouncement_ ? makeAnnouncementRequest() : makePageRequest(LoadThread);
    if (request && threadType_ == ForumThread && !isAnnouncement_) addDisplayFields(*request, true);
    startPageLoad(request);
}

void ThreadTableViewController::loadPreviousPage() {
    if (currentPage_ < 2) return;
    // The page moves before the reply is there. From page 3 a step back asks for 2, and if that
    // load fails pageLoadFailed returns to 3 by way of shownPage_.
    --currentPage_;
    sendPageRequest();
}

void ThreadTableViewController::loadNextPage() {
    if (currentPage_ >= pageCount()) return;
    ++currentPage_;
    sendPageRequest();
}

void ThreadTableViewController::pageChanged(PageTabStrip&, long page) {
    currentPage_ = page;
    sendPageRequest();
}

// A page load or reload replaces either in flight: only the page last asked
// for is shown, whatever order the replies come in.
void ThreadTableViewController::startPageLoad(const Ref<ZDFormDataRequest>& request) {
    if (!request) return;
    // Both modes are cancelled before the new request starts; afterwards the cancel would hit the
    // new one too. Requests in other modes, such as a like or a subscription, keep running.
    requests_->cancel(LoadThread);
    requests_->cancel(LoadPage);
    requests_->start(request, {.showLoading = true});
}

void ThreadTableViewController::sendPageRequest() {
    Ref<ZDFormDataRequest> request = makePageRequest(LoadPage);
    if (!request) return;
    // Signatures may be asked for with each kind of page, smilies only with a forum thread's.
    addDisplayFields(*request, threadType_ == ForumThread);
    startPageLoad(request);
}

void ThreadTableViewController::pageLoadFailed() {
    // shownPage_ is 0 until a page has been read, and then there is nothing to go back to.
    // Otherwise the strip is rebuilt, because it may already show the page that did not come.
    if (shownPage_ == 0 || currentPage_ == shownPage_) return;
    currentPage_ = shownPage_;
    if (headerBar_ && totalPosts_ > perPage_) headerBar_->buildPager(totalPosts_, perPage_, currentPage_);
}

void ThreadTableViewController::checkPage() {
    // Only the last page counts as having read the thread to its end.
    if (pageCount() != currentPage_) return;
    UINavigationController* navigation = navigationController().get();
    if (!navigation) return;
    const auto& stack = navigation->viewControllers();
    auto self = std::find_if(stack.begin(), stack.end(), [this](const auto& screen) { return screen.get() == this; });
    // std::prev needs a screen below this one, so a screen that is the root, or not in the stack,
    // stops here. With a stack of list and thread, the list is the one told.
    if (self == stack.end() || self == stack.begin()) return;
    markTappedThreadRead(**std::prev(self));
}

void ThreadTableViewController::refreshThread() { reloadOnAppear_ = true; }

// ---- Replies

void ThreadTableViewController::addonShowLoading(bool show) {
    setLoadingView(show ? make<LTActivityLabel>(CGRectZero, LTActivityLabelStyleBlackBezel, localizedString("Loading..."))
                        : nullptr);
}

void ThreadTableViewController::addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) {
    // Set by a reply in whatever mode, refused ones included; viewDidAppear then updates the
    // buttons.
    loaded_ = true;
    switch (request.mode()) {
    case LoadThread:
        recordPageView(request);
        readLoad(reply.data(), true);
        break;
    case LoadPage:
        recordPageView(request);
        readLoad(reply.data(), false);
        break;
    case SendPost: postSent(); break;
    case DeletePost: deleteReplied(); break;
    case Subscribe:
        // The reply is not read for the new state: the flag is flipped here, and "refreshSubs"
        // tells its listeners about the change.
        isSubscribed_ = !isSubscribed_;
        NotificationCenter::defaultCenter().post("refreshSubs");
        break;
    // Shares the reload of Like below: the new state is fetched with the page, not worked out
    // here.
    case ModerateThread:
    case Like: reloadPressed(); break;
    case Undelete:
        // Ticks are kept by post id and survive a rebuild, so without this the reloaded rows would
        // show as ticked again.
        selectedPosts_ = Dictionary();
        reloadPressed();
        break;
    case SharePost: shareSocialNet(reply.data()); break;
    case ModerateAway: leave(); break;
    default: break; // answered by the actions that send them, or by nobody
    }
}

bool ThreadTableViewController::addonReplyRefused(ZDFormDataRequest&, const AddonReply& reply) {
    loaded_ = true;
    // Only the password refusal is handled here; false hands the others back to the caller.
    if (reply.code() != AddonReply::ForumPasswordCode) return false;
    askForForumPassword();
    return true;
}

void ThreadTableViewController::recordPageView(const ZDFormDataRequest& request) const {
    std::string page;
    // The kind is read from the request's own id field, which also tells an announcement from a
    // thread although both have the type ForumThread. A "threadid" of 105 is recorded as
    // "/thread/105".
    if (auto id = request.getPostValueForKey("conversationid")) page = "/conversation/" + *id;
    else if (auto id = request.getPostValueForKey("articleid")) page = "/article/" + *id;
    else if (auto id = request.getPostValueForKey("threadid")) page = "/thread/" + *id;
    else if (auto id = request.getPostValueForKey("forumid")) page = "/announcement/" + *id;
    if (!page.empty()) data().analyticsPageview(page);
}

void ThreadTableViewController::readLoad(const Value& reply, bool fullLoad) {
    threadData_ = reply::rows(reply["posts"]);
    // A reply that names no page is taken to be the page that was asked for.
    const std::int64_t page = reply.contains("page") ? reply::count(reply["page"]) : currentPage_;
    // The total counts posts, comments or messages; an article's first
    // page leads with the article itself, which it does not count.
    auto counted = static_cast<std::int64_t>(threadData_.size());
    // An article's first page with 11 rows counts as 10 comments. Page 0 is included because an
    // article is first requested with it, and the check for more than 0 keeps an empty reply from
    // counting -1.
    if (threadType_ == Article && page <= 1 && counted > 0) --counted;
    totalPosts_ = paging::totalHolding(reply::count(reply["total_posts"]), paging::rowsThroughPage(page, perPage_, counted));
    if (reply.contains("page")) currentPage_ = paging::clampPage(page, pageCount());
    shownPage_ = currentPage_;
    if (!fullLoad) checkPage();

    canPost_ = reply["canpost"].boolValue();
    // Attaching is allowed unless the reply says otherwise, while posting needs an explicit yes.
    // The login check comes last so that it overrides both.
    canAttach_ = true;
    if (reply.isDictionary() && reply.dictionary().contains("canattach")) canAttach_ = reply["canattach"].boolValue();
    if (!data().loggedIn()) canPost_ = canAttach_ = false;
    isSubscribed_ = reply["subscribed"].boolValue();

    // A page load ends in this block, so title, moderation rights, poll and votes stay as the last
    // full load left them. The scroll target is cleared first; otherwise the rebuilt table could
    // look for a post of an earlier page.
    if (!fullLoad) {
        scrollToPost_ = 0;
        if (headerBar_) {
            headerBar_->buildPager(totalPosts_, perPage_, currentPage_);
            tableView()->setTableHeaderView(headerBar_);
        }
        tableView()->setContentOffset(CGPointMake(0, 0), false);
        updateTableWithData();
        return;
    }

    checkPage();
    // One branch is a temporary, so the conditional yields a temporary whose life the reference
    // extends. A reply that is not a dictionary reads as one without keys.
    const Dictionary& keys = reply.isDictionary() ? reply.dictionary() : Dictionary();
    scrollToPost_ = reply["gotopostid"].integerValue();
    // Missing rights, link or vote count keep their earlier values. A missing "pollid" is
    // different: it means no poll and resets pollID_ to 0.
    if (keys.contains("mod")) moderationRights_ = reply["mod"].integerValue();
    pollID_ = keys.contains("pollid") ? reply["pollid"].integerValue() : 0;
    if (keys.contains("thread_link")) threadLink_ = reply["thread_link"].stringValue();
    if (keys.contains("digg_count")) diggs_ = reply["digg_count"];
    // Once shown, the vote header stays for the screen's life.
    if (reply["show_diggs"].boolValue()) showDiggs_ = true;
    if (reply["has_digged"].boolValue()) hasDigged_ = true;
    // Before the screen has appeared this is left to viewDidAppear, which updates the buttons once
    // loaded_ is set.
    if (appeared_) updateButtons();

    // With 15 posts a page, 15 posts show no strip and 16 do.
    if (headerBar_ && totalPosts_ > perPage_) {
        headerBar_->buildPager(totalPosts_, perPage_, currentPage_);
        tableView()->setTableHeaderView(headerBar_);
    } else {
        tableView()->setTableHeaderView(nullptr);
    }
    if (keys.contains("title")) {
        threadTitle_ = reply["title"].stringValue();
        setTitle(threadTitle_);
    }
    if (threadType_ == Article && keys.contains("threadid")) associatedThreadID_ = reply["threadid"].integerValue();
    if (threadType_ == Conversation && keys.contains("recipients")) recipients_ = reply["recipients"].stringValue();
    // Has to come last, since the rows are built from the members set above.
    updateTableWithData();
}

// ---- The forum password

void ThreadTableViewController::askForForumPassword() {
    // True once a password has been sent, so this is a second refusal: the person gets an alert
    // and no new pop-up.
    if (hasPromptedForPassword_) {
        auto alert = make<UIAlertView>(localizedString("Error"), localizedString("Incorrect password specified."),
                                       weakSelf<ThreadTableViewController>(), localizedString("OK"));
        alert->setTag(kWrongPasswordAlertTag);
        alert->show();
        return;
    }
    Ref<LTBaseNavigator> navigator = LTNavigator::navigator();
    if (!navigator) return;
    // Heard only while this screen's pop-up is open: another screen's
    // pop-up posts the same name.
    passwordObserver_ = NotificationCenter::defaultCenter().observe(
        PasswordReceivedNotification, [this](const Notification& note) { passwordReceived(note); });
    // The pop-up's path is mapped just for this opening and removed straight after. The "message"
    // field carries the name of the notification observed above, so the answer comes back to
    // passwordReceived.
    navigator->URLMap()->fromToModalViewController("zd://loginPopup", "LoginPopupViewController");
    navigator->openURLAction(LTURLAction::actionWithURLPath("zd://loginPopup")
                                 ->applyQuery(Dictionary{{"message", PasswordReceivedNotification}})
                                 ->applyAnimated(true));
    navigator->URLMap()->removeURL("zd://loginPopup");
}

void ThreadTableViewController::passwordReceived(const Notification& notification) {
    // Stops listening at once, so that a password entered later for another screen is not taken
    // for this one's.
    passwordObserver_.reset();
    std::string password = notification.userInfo.stringValue();
    // No password means the person gave up, and there is nothing to show without one.
    if (password.empty()) {
        leave();
        return;
    }
    hasPromptedForPassword_ = true;
    Ref<ZDFormDataRequest> request = ZDAddonRequests::makeRequest(LoadThread, "get_thread");
    if (!request) return;
    // Chosen before the "page" field is filled in below, which reads currentPage_.
    applyJumpToPreference();
    request->setPostValue(decimal(threadID_), "threadid");
    request->setPostValue(password, "password");
    request->setPostValue(decimal(perPage_), "perpage");
    request->setPostValue(decimal(currentPage_), "page");
    addDisplayFields(*request, true);
    requests_->start(request, {.showLoading = true});
}

void ThreadTableViewController::leave() {
    if (Ref<UINavigationController> navigation = navigationController()) {
        // Pops only when this screen is on top; otherwise the pop would remove whichever screen
        // lies over it.
        if (navigation->topViewController().get() == this) navigation->popViewControllerAnimated(true);
    }
}

// ---- Pictures and house ads

void ThreadTableViewController::imageThumbnailClicked(const Notification& notification) {
    std::string picked = pickedImageOf(notification);
    if (picked.empty()) return;
    Ref<LTBaseNavigator> navigator = LTNavigator::navigator();
    if (!navigator) return;
    // The viewer gets the whole page's pictures along with the tapped one's address, which says
    // where to begin.
    navigator->openURLAction(LTURLAction::actionWithURLPath("zd://photoView")
                                 ->applyQuery(Dictionary{{"photos", photoData_}, {"default", picked}})
                                 ->applyAnimated(true));
}

bool ThreadTableViewController::webViewShouldStartLoadWithRequestNavigationType(UIWebView& webView, const URLRequest& request,
                                                                                UIWebViewNavigationType type) {
    return HouseAd::shouldStartLoad(webView, request, type);
}

// ---- Screen

Ref<LTTableViewDelegate> ThreadTableViewController::createDelegate() {
    return make<ThreadTableViewDelegate>(self<LTTableViewController>());
}

void ThreadTableViewController::viewWillAppear(bool animated) {
    LTTableViewController::viewWillAppear(animated);
    tableView()->setFrame(view()->bounds());
    auto footer = make<UIView>();
    footer->setBackgroundColor(UIColor::clearColor());
    tableView()->setTableFooterView(footer);
}

void ThreadTableViewController::viewDidAppear(bool animated) {
    LTTableViewController::viewDidAppear(animated);
    appeared_ = true;
    if (reloadOnAppear_) {
        // Cleared before the reload, so one login or logout causes one reload and not one at each
        // later appearance.
        reloadOnAppear_ = false;
        reloadPressed();
        updateButtons();
    }
    if (loaded_) updateButtons();
    // The device may have been turned while another screen was in front, so the strip is adjusted
    // here as well as after a rotation.
    if (headerBar_) headerBar_->pagerRotated();
    // Unlike the poll path, the likes path has no seed and is the same for all thread screens. It
    // is therefore mapped to this instance on appearing and removed in viewDidDisappear.
    if (Ref<LTBaseNavigator> navigator = LTNavigator::navigator())
        navigator->URLMap()->fromToViewControllerSelector(LikesURLPattern, self<ThreadTableViewController>(),
                                                          "otherLikesClicked:");
    tableView()->reloadData();
}

void ThreadTableViewController::viewDidDisappear(bool animated) {
    LTTableViewController::viewDidDisappear(animated);
    if (Ref<LTBaseNavigator> navigator = LTNavigator::navigator()) navigator->URLMap()->removeURL(LikesURLPattern);
}

bool ThreadTableViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    // The portrait lock is checked first and holds on tablets too. Without it a tablet turns
    // freely, and a phone every way but upside down.
    if (data().pLockPortrait()) return orientation == UIInterfaceOrientationPortrait;
    return LTIsPad() || orientation != UIInterfaceOrientationPortraitUpsideDown;
}

void ThreadTableViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    LTTableViewController::didRotateFromInterfaceOrientation(from);
    if (headerBar_) headerBar_->pagerRotated();
    // The rows have variable heights, so they are laid out again for the new width.
    tableView()->reloadData();
}

} // namespace zd
