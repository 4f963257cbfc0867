// ForumTableViewController: the list screen of one forum and of the
// forum-wide lists: the forum index (categories and forums), a forum's
// sub-forums and threads (with stickies and announcements), the current
// threads (last days, last visit, participated) and search results.
//
// The screen sends its own add-on requests: the first page and each further
// page ("perpage" grows with the pages loaded, so a reload fetches them all
// at once), mark read, a new thread from its composer and logout. One list
// request runs at a time: a new one cancels the one in flight, except a
// new thread's post, which always finishes and is never sent twice by
// itself. Every reply is read in the mode its own request was sent in, and
// a screen that has gone hears no reply. A forum that asks for its password
// (code 54) gets the password pop-up once.
//
// Opened by the URL map as "zd://forumTableView/<id>" (also "index",
// "newthreads", "searchresults") and "zd://forumTableViewJump/<id>".
// The list building lives in ForumTableViewControllerList.cpp, the bar
// buttons, menu and search field in ForumTableViewControllerActions.cpp.
#pragma once

#include "core/addon/ZDAddonRequests.h"
#include "lattice/controls/LTTabBar.h"
#include "lattice/tables/LTTableViewController.h"
#include "net/NKFormDataRequest.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UIWebView.h"
#include "screens/compose/ZDMessageControllerDelegate.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zd {

class ThreadSummaryTableItem;
class UIBarButtonItem;
class ZDMessageController;

class ForumTableViewController : public LTTableViewController,
                                 public ZDAddonRequestsDelegate,
                                 public LTTabDelegate,
                                 public ZDMessageControllerDelegate,
                                 public UIActionSheetDelegate,
                                 public UIAlertViewDelegate,
                                 public UISearchBarDelegate,
                                 public UIWebViewDelegate {
public:
    // The lists that are not one forum.
    static constexpr std::int32_t kCurrentThreads = -2;
    static constexpr std::int32_t kForumIndex = -3;
    static constexpr std::int32_t kSearchResults = -5;
    // Forum rows open this path; any other row address is a web link.
    static constexpr const char* kForumPathPrefix = "zd://forumTableView/";

    enum Mode : int {
        ModeNone = 0,
        ModeForum = 2,
        ModeCurrent = 3,
        ModeForumMore = 4,
        ModeCurrentMore = 5,
        ModeSearch = 6,
        ModeSearchMore = 7,
        ModePost = 8,
        ModeMarkRead = 9,
        ModeLogout = 10,
    };
    // Alert tags.
    enum AlertTag : int { AlertLeave = 1, AlertMarkRead = 2, AlertLogout = 3, AlertRetryPost = 4 };

    ForumTableViewController();
    // The path's argument: a forum id, "index", "newthreads" or
    // "searchresults"; the query's "title", "hidesearch", "custom" and the
    // search fields.
    ForumTableViewController(const std::string& forumID, const Dictionary& query);
    // The screen as the URL map makes it: created and listening for the
    // refresh notifications.
    static Ref<ForumTableViewController> withForumID(const std::string& forumID, const Dictionary& query);
    // A forum shown as the root of a tab ("zd://forumTableViewJump/<id>").
    static Ref<ForumTableViewController> jump(const std::string& forumID, const Dictionary& query);
    ~ForumTableViewController() override;

    std::int32_t forumID() const { return forumID_; }
    void setForumID(std::int32_t forumID) { forumID_ = forumID; }
    const Array& threadData() const { return threadData_; }
    void setThreadData(Array threads) { threadData_ = std::move(threads); }
    const Array& stickyThreadData() const { return stickyThreadData_; }
    void setStickyThreadData(Array threads) { stickyThreadData_ = std::move(threads); }
    bool reloadOnAppear() const { return reloadOnAppear_; }
    void setReloadOnAppear(bool reload) { reloadOnAppear_ = reload; }
    // The unread row last tapped; not held.
    Ref<ThreadSummaryTableItem> tappedItem() const { return tappedItem_.lock(); }
    void setTappedItem(const Ref<ThreadSummaryTableItem>& item) { tappedItem_ = item; }
    int mode() const { return mode_; }
    // The fields of a search-results list, as sent.
    const Dictionary& searchQuery() const { return searchQuery_; }
    const Ref<UISearchBar>& searchBar() const { return searchBar_; }
    const Ref<LTTabBar>& headerBar() const { return headerBar_; }
    const Ref<ZDMessageController>& composer() const { return composer_; }
    // The house ad after the thread rows; null while the list has none.
    const Ref<UIWebView>& adView() const { return adView_; }

    // ---- Requests and replies
    void reloadPressed();
    // A list request is under way.
    bool isLoading() const { return listRequests_->isLoading(); }
    // A new thread's post is under way.
    bool isPosting() const { return postRequests_->isLoading(); }
    void loadMoreThreads();
    // NO asks first; YES sends.
    void markAsRead(bool confirmed);
    // Forgets the login; leaves the forum when it requires one.
    void doLogout(bool requiresAuthentication);

    // ---- The list
    void updateTableWithData();
    void rebuildCurrentTabs();
    // 0 last days, 1 last visit, 2 participated.
    int getCurrentMenuTab() const;

    // ---- Buttons, menu and search
    void updateButtons();
    void multiButtonPressed();
    void favoriteToggle();
    void fakeBackPressed();
    void exitPressed();
    void doLogin();
    void doRegister();
    void newThread();
    void doneSearching();
    const Ref<UIView>& overlayView() const { return overlayView_; }

    // ZDAddonRequestsDelegate:
    void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) override;
    bool addonReplyRefused(ZDFormDataRequest& request, const AddonReply& reply) override;
    void addonRequestEndedWithAlert(ZDFormDataRequest& request) override;
    bool addonRequestFailed(ZDFormDataRequest& request) override;
    void addonShowLoading(bool show) override;
    // ZDMessageControllerDelegate:
    void composeControllerDidSendFields(LTMessageController& controller,
                                        const std::vector<Ref<LTMessageField>>& fields) override;
    // UIAlertViewDelegate:
    void alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex) override;
    // LTTabDelegate:
    void tabBarTabSelected(LTTabBar& tabBar, long selectedIndex) override;
    // UIActionSheetDelegate:
    void actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long buttonIndex) override;
    // UISearchBarDelegate:
    bool searchBarShouldBeginEditing(UISearchBar& searchBar) override;
    bool searchBarShouldEndEditing(UISearchBar& searchBar) override;
    void searchBarTextDidBeginEditing(UISearchBar& searchBar) override;
    void searchBarSearchButtonClicked(UISearchBar& searchBar) override;
    void searchBarCancelButtonClicked(UISearchBar& searchBar) override;
    // UIWebViewDelegate: a link tapped in the house ad opens outside it.
    bool webViewShouldStartLoadWithRequestNavigationType(UIWebView& webView, const URLRequest& request,
                                                         UIWebViewNavigationType type) override;

    // LTTableViewController:
    void showLoading(bool show) override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;
    CGRect rectForOverlayView() override;

    // Which search fields a results list sends: "search" or
    // "search_finduser" and the fields a search form or a profile puts in
    // a query; false (and a log line) for any other command.
    static bool filterSearchQuery(const Dictionary& query, Dictionary& fields);

protected:
    Ref<LTTableViewDelegate> createDelegate() override;

private:
    // Three saved tabs of the current-threads switch.
    struct SavedTab {
        Array threads;
        std::int64_t totalThreads = 0;
        int currentPage = 1;
        int mode = ModeNone;
        std::int32_t forumID = kCurrentThreads;
        Value searchID;
        Dictionary criteria;
    };

    void observeRefreshes();
    void send(const Ref<ZDFormDataRequest>& request);
    void addListFields(ZDFormDataRequest& request, int perPage, int page) const;
    // The fields of a "get_forum" request besides its command.
    void addForumFields(ZDFormDataRequest& request) const;
    Dictionary currentCriteria(int tab) const;
    void askForPassword();
    void passwordReceived(const Value& password);
    void handleForumReply(int mode, const Value& data, const ZDFormDataRequest& request);
    void sendPost(const std::vector<NKFormValuePart>& fields);
    // A request that failed for good or was refused: what sending it
    // changed is put back (the page count and footer of a further page,
    // the mode before mark read, the composer ready to send again).
    void undoUnanswered(int mode);
    void postFailed(const std::string& message);
    void leave();
    bool isRealForum() const { return forumID_ > 0; }
    bool isCurrentThreads() const { return forumID_ == kCurrentThreads; }
    bool isSearchResults() const { return forumID_ == kSearchResults; }
    bool isIndex() const { return forumID_ == kForumIndex; }
    // Section building.
    void appendStickyOrAnnouncements(std::vector<std::vector<Ref<Object>>>& lists, std::vector<std::string>& titles);
    void appendAd(std::vector<Ref<Object>>& rows);
    void appendFooter(std::vector<Ref<Object>>& rows);
    void appendImage(std::vector<Ref<Object>>& rows);
    void rebuildHeader();
    void buildHeaderContainer();
    std::string searchText() const;
    CGFloat screenWidth() const;
    void setBarButtonsEnabled(bool enabled);

    // The running list request, and a new thread's post while it runs:
    // kept apart, so that a new list request cancels no post.
    Ref<ZDAddonRequests> listRequests_;
    Ref<ZDAddonRequests> postRequests_;
    std::vector<NKFormValuePart> pendingPost_;
    std::int32_t forumID_ = 0;
    std::int32_t otherForumID_ = 0;
    int mode_ = ModeNone;
    long headerBarTabSelectedIndex_ = 0;
    Ref<LTTabBar> headerBar_;
    Ref<UISearchBar> searchBar_;
    Array threadData_;
    std::int64_t totalThreads_ = 0;
    int currentThreadPage_ = 1;
    bool hideSearch_ = false;
    std::array<SavedTab, 3> saved_;
    Array stickyThreadData_;
    Array announcementData_;
    Array forumData_;
    int preMarkRead_ = ModeNone;
    Ref<UIView> overlayView_;
    bool hasPromptedForPassword_ = false;
    bool canPost_ = false;
    bool canAttach_ = false;
    bool prefixRequired_ = false;
    Array prefixes_;
    int prePostMode_ = ModeNone;
    Ref<ZDMessageController> composer_;
    bool loaded_ = false;
    bool appeared_ = false;
    Dictionary searchQuery_;
    bool searchPosts_ = false;
    Value searchID_;
    bool reloadOnAppear_ = false;
    bool fakeForum_ = false;
    Ref<UIActionSheet> popup_;
    Ref<UIView> headerContainer_;
    Ref<UIWebView> adView_;
    Weak<ThreadSummaryTableItem> tappedItem_;
    ObservationToken refreshForumListToken_, refreshTabsToken_, passwordToken_;
};

} // namespace zd
