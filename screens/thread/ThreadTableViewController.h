// ThreadTableViewController: the screen on which a person reads one forum
// thread, one news article with its comments, one announcement or one
// private conversation, post by post and page by page.
//
// It is opened at "zd://threadTableView/<id>" with a query that says what
// the id names ("cms", "conversation", "announcement") and where to start
// ("gotopost", "firstpage"). Each page comes from the forum's add-on
// through the screen's ZDAddonRequests: a full load (first load, reload,
// the forum-password resend) or a page load, each reply handled in its own
// request's mode. A new page load cancels the one in flight. Every reply
// rebuilds the whole table: header rows, one row per post, ad rows and the
// paging row (updateTableWithData, in ThreadTableViewControllerRows.cpp).
//
// A forum that wants a password (code 54) is asked for it once through the
// login pop-up; a second refusal or an empty password leaves the screen.
//
// The reader's actions (ThreadTableViewControllerActions.cpp): the post
// bar's Quote, Edit, Like and Report, the ticked posts' multi-quote, and the
// navigation bar's sheet (reply, subscribe, refresh, home, moderation).
// Moderation and sharing (ThreadTableViewControllerSharing.cpp): the
// moderator's sheet, its "moderation" commands and the moderation screen;
// a post shared by e-mail or to the social network's feed. Replies, edits,
// reports and conversation replies go through the composer and are never
// sent twice by themselves: a lost connection offers Retry and keeps the
// draft; a refusal lets the person send again. "zd://likes/<post id>"
// shows who liked a post while the screen is visible.
#pragma once

#include "core/addon/ZDAddonRequests.h"
#include "lattice/tables/LTTableViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/MFMailComposeViewController.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIWebView.h"
#include "screens/compose/ZDMessageControllerDelegate.h"
#include "screens/thread/PageTabStripDelegate.h"
#include "screens/thread/PostRowActions.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zd {

class ButtonTableItem;
class PageTabStrip;
class PostTableItem;
class ThreadTableDataSource;
class ZDMessageController;

class ThreadTableViewController : public LTTableViewController,
                                  public ZDAddonRequestsDelegate,
                                  public PageTabStripDelegate,
                                  public PostRowActions,
                                  public UIAlertViewDelegate,
                                  public UIActionSheetDelegate,
                                  public ZDMessageControllerDelegate,
                                  public UIWebViewDelegate,
                                  public MFMailComposeViewControllerDelegate {
public:
    // What each add-on request answers.
    enum Mode : int {
        LoadThread = 1,     // first load, reload, password resend: the full load
        LoadPage = 2,       // a page change
        SendPost = 3,       // the composer's send
        Subscribe = 4,      // subscribe or unsubscribe
        ModerateThread = 5, // open, close, stick, unstick
        Undelete = 6,
        ModerateAway = 7,   // moderation that removes the thread or posts
        Like = 10,
        SharePost = 11,
        DeletePost = 12,
    };
    enum ThreadType : int { ForumThread = 0, Article = 1, Conversation = 2 };

    static constexpr int kDefaultPostsPerPage = 15;
    // Page numbers the add-on resolves: the first unread post, the last page.
    static constexpr std::int64_t kFirstUnreadPage = 7571719;
    static constexpr std::int64_t kLastPage = 9999999;
    // The tag of the "Incorrect password specified." alert, whose button
    // leaves the screen.
    static constexpr long kWrongPasswordAlertTag = 1;
    // The other alerts' and sheets' tags.
    enum AlertTag : long {
        EmailSubscriptionAlert = 2,
        DeleteThreadAlert = 3,
        DeletePostsAlert = 4,
        ReportAlert = 5,
        SubscriptionTypeAlert = 6,
        RetryPostAlert = 7,
    };
    enum SheetTag : long { ThreadSheet = 0, ModerationSheet = 1, ShareSheet = 2 };
    static constexpr const char* LikesURLPattern = "zd://likes/(otherLikesClicked:)";
    static constexpr const char* PasswordReceivedNotification = "passwordReceived";
    static constexpr const char* RefreshThreadNotification = "refreshThread";

    // What the URL map calls (initWithThreadID:query:): the screen sends its
    // first request at once. The query may be null.
    static Ref<ThreadTableViewController> controllerWithThreadID(const std::string& threadID, const Value& query);
    // Use controllerWithThreadID; the screen starts only there.
    ThreadTableViewController(const std::string& threadID, const Value& query);
    ~ThreadTableViewController() override;

    // ---- State

    long threadType() const override { return threadType_; }
    std::int64_t threadID() const { return threadID_; }
    bool isAnnouncement() const { return isAnnouncement_; }
    const std::string& threadTitle() const { return threadTitle_; }
    const std::optional<std::string>& searchString() const { return searchString_; }
    const Value& threadData() const { return threadData_; }
    std::int64_t totalPosts() const { return totalPosts_; }
    int perPage() const { return perPage_; }
    std::int64_t currentPage() const { return currentPage_; }
    // Pages of the thread: ceil(total / perPage).
    std::int64_t pageCount() const;
    const Ref<PageTabStrip>& headerBar() const { return headerBar_; }
    bool canPost() const { return canPost_; }
    bool canAttach() const { return canAttach_; }
    bool isSubscribed() const { return isSubscribed_; }
    std::int64_t moderationRights() const { return moderationRights_; }
    std::int64_t pollID() const { return pollID_; }
    const Value& forumID() const { return forumID_; }
    const Value& diggs() const { return diggs_; }
    bool hasDigged() const { return hasDigged_; }
    bool showDiggs() const { return showDiggs_; }
    const std::string& threadLink() const { return threadLink_; }
    const std::string& recipients() const { return recipients_; }
    std::int64_t associatedThreadID() const { return associatedThreadID_; }
    bool hasPromptedForPassword() const { return hasPromptedForPassword_; }
    bool isLoaded() const { return loaded_; }
    bool isLoading() const override;
    // Ticks are kept by post id (queueThreadSelected), so a rebuilt page
    // shows them again.
    bool isPostSelected(std::int64_t postID) const { return selectedPosts_.contains(std::to_string(postID)); }
    std::uint32_t seed() const { return seed_; }
    // The page's pictures for the photo viewer: {"imageThumbnail", "image", "caption"}.
    const Array& photoData() const { return photoData_; }
    const Ref<ZDAddonRequests>& requests() const { return requests_; }
    // The house-ad rows of the page shown, when it has them.
    const Ref<UIWebView>& topAdView() const { return topAdView_; }
    const Ref<UIWebView>& bottomAdView() const { return bottomAdView_; }
    // The per-screen poll path: "zd://poll-<seed>/(initWithThreadID:)".
    std::string pollURLPattern() const;

    // ---- Loading and paging

    void reloadPressed() override;
    void loadPreviousPage();
    void loadNextPage();
    // On the last page, the list the thread was opened from no longer marks
    // it as having new posts.
    void checkPage();
    void updateButtons();
    // Login or logout happened: reload when the screen shows next.
    void refreshThread();
    void passwordReceived(const Notification& notification);
    // Rebuilds every row from the state the last reply set.
    void updateTableWithData();
    void imageThumbnailClicked(const Notification& notification);

    // ---- Post and thread actions (ThreadTableViewControllerActions.cpp)

    std::int64_t replyID() const { return replyID_; }
    std::int64_t editID() const { return editID_; }
    std::int64_t reportID() const { return reportID_; }
    // Ticked posts: post id as text -> the post.
    const Dictionary& selectedPosts() const { return selectedPosts_; }
    const Ref<ZDMessageController>& messageController() const { return messageController_; }
    const Ref<UIActionSheet>& popup() const { return popup_; }
    const Ref<UIView>& likeMaskView() const { return likeMaskView_; }

    void replyClicked(UIButton* sender) override;
    void editClicked(UIButton* sender) override;
    void reportClicked(UIButton* sender) override;
    void likeClicked(UIButton* sender) override;
    void shareClicked(UIButton* sender) override;
    void queueThreadSelected(std::int64_t postID, bool selected) override;
    void multiButtonPressed();
    void showMessageController(const std::string& body, int postType, bool canDelete = false);
    // ---- Moderation and sharing (ThreadTableViewControllerSharing.cpp)

    void moderationButtonPressed();
    // 0 open, 1 close, 2 stick, 3 unstick, 4 delete thread, 5 delete posts,
    // 6 move thread, 7 undelete posts; others do nothing.
    void doModeration(int operation);
    std::int64_t shareID() const { return shareID_; }
    // The moderation screen last opened.
    const Ref<UIViewController>& moderationScreen() const { return moderationScreen_; }
    // The "data" of a "get_post" reply, to the social network's feed dialog.
    void shareSocialNet(const Value& post);
    // The e-mail share's site link when the build is not branded; the
    // central web site's address until set.
    static std::string mailSignatureSiteURL();
    static void setMailSignatureSiteURL(std::string address);
    // MFMailComposeViewControllerDelegate
    void mailComposeControllerDidFinishWithResultError(MFMailComposeViewController& controller,
                                                       MFMailComposeResult result,
                                                       const std::optional<Error>& error) override;

    // Who liked the post: an overlay until the next touch ends.
    void otherLikesClicked(std::int64_t postID);
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

    // UIActionSheetDelegate
    void actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long buttonIndex) override;
    // ZDMessageControllerDelegate
    void composeControllerDidSendFields(LTMessageController& sender,
                                        const std::vector<Ref<LTMessageField>>& fields) override;
    void deletePostMessage(ZDMessageController& sender, const std::string& message) override;

    // PageTabStripDelegate
    void pageChanged(PageTabStrip& strip, long page) override;

    // ZDAddonRequestsDelegate
    void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) override;
    bool addonReplyRefused(ZDFormDataRequest& request, const AddonReply& reply) override;
    void addonShowLoading(bool show) override;
    void addonRequestEndedWithAlert(ZDFormDataRequest& request) override;
    bool addonRequestFailed(ZDFormDataRequest& request) override;

    // UIAlertViewDelegate
    void alertViewClickedButtonAtIndex(UIAlertView& alertView, long buttonIndex) override;

    // UIWebViewDelegate: a link tapped in a house ad opens outside it.
    bool webViewShouldStartLoadWithRequestNavigationType(UIWebView& webView, const URLRequest& request,
                                                         UIWebViewNavigationType type) override;

    // ---- Screen

    // LTTableViewController:
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;

protected:
    Ref<LTTableViewDelegate> createDelegate() override;

private:
    // Sends the first request; needs the screen to be shared.
    void start(const Value& query);
    // The page choice of the jump-to preference, for a first load.
    void applyJumpToPreference();
    // Fields every thread request shares: "smilies", "signature".
    void addDisplayFields(ZDFormDataRequest& request, bool smilies) const;
    // The current page of this kind of thread: its command, its id, the
    // page size and the page; null when no forum is current.
    Ref<ZDFormDataRequest> makePageRequest(int mode) const;
    Ref<ZDFormDataRequest> makeAnnouncementRequest() const;
    void sendPageRequest();
    void startPageLoad(const Ref<ZDFormDataRequest>& request);
    void askForForumPassword();
    void leave();
    // The full and page load replies.
    void readLoad(const Value& data, bool fullLoad);
    void recordPageView(const ZDFormDataRequest& request) const;
    // The rows (ThreadTableViewControllerRows.cpp).
    Ref<PostTableItem> postRow(const Value& post);
    Ref<ButtonTableItem> pagingRow();
    void scrollToRequestedPost();
    // The picture a thumbnail tap names: the notification's address, or
    // the full picture behind the tapped thumbnail.
    static std::string pickedImageOf(const Notification& notification);
    // The actions' helpers.
    const Value* postWithID(std::int64_t postID) const;
    static std::string quoteOf(const Value& post);
    // On a tablet, from the tapped button when there is one, else from the
    // action button.
    void presentSheet(const Ref<UIActionSheet>& sheet, UIButton* from = nullptr);
    void moderationSheetAnswer(const std::string& title);
    void shareSheetAnswer(const std::string& title);
    void pushModerationScreen(int mode, std::optional<std::int64_t> permissions, Value subject);
    void confirmModeration(long tag, const std::string& question);
    void moderationAlertAnswer(long tag, long buttonIndex);
    std::string selectedPostIDs() const;
    void shareByMail();
    void threadSheetAnswer(const std::string& title);
    void subscribe(std::initializer_list<NKFormValuePart> extra);
    void sendComposedPost(const std::vector<NKFormValuePart>& fields);
    void postSent();
    void deleteReplied();
    void goHome();
    void clearHighlightedLabel();
    // A page that did not come: back to the page on screen.
    void pageLoadFailed();

    std::uint32_t seed_ = 0;
    ThreadType threadType_ = ForumThread;
    std::int64_t threadID_ = 0;
    bool isAnnouncement_ = false;
    std::string threadTitle_;
    std::optional<std::string> searchString_;
    Value threadData_;
    std::int64_t totalPosts_ = 0;
    int perPage_ = kDefaultPostsPerPage;
    std::int64_t currentPage_ = 0;
    // The page whose posts are on screen: a page load that fails goes back
    // to it, so the strip never shows a page that did not come.
    std::int64_t shownPage_ = 0;
    Ref<PageTabStrip> headerBar_;
    bool canPost_ = false, canAttach_ = false, isSubscribed_ = false;
    std::int64_t moderationRights_ = 0;
    std::int64_t pollID_ = 0;
    std::int64_t scrollToPost_ = 0;
    Value forumID_;
    Value diggs_;
    bool hasDigged_ = false, showDiggs_ = false;
    std::string threadLink_;
    std::string recipients_;
    std::int64_t associatedThreadID_ = 0;
    bool hasPromptedForPassword_ = false;
    bool loaded_ = false, appeared_ = false, reloadOnAppear_ = false;
    Array photoData_;
    // Posts picked for moderation: post id as text -> the post.
    Dictionary selectedPosts_;
    std::int64_t replyID_ = 0, editID_ = 0, reportID_ = 0;
    Ref<ZDMessageController> messageController_;
    Ref<UIActionSheet> popup_;
    std::int64_t shareID_ = 0;
    Ref<UIViewController> moderationScreen_;
    Ref<UIView> likeMaskView_;
    // The fields of the post last sent from the composer, for Retry.
    std::vector<NKFormValuePart> pendingPost_;
    Ref<UIWebView> topAdView_, bottomAdView_;
    Ref<ZDAddonRequests> requests_;
    Ref<ThreadTableDataSource> threadDataSource_;
    ObservationToken thumbnailObserver_, refreshObserver_, passwordObserver_;
    bool pollMapped_ = false;
};

} // namespace zd
