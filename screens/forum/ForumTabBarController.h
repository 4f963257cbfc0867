// ForumTabBarController: the screen that opens one forum,
// "zd://forumTabBar/(initWithForumID:)".
//
// On creation it makes the forum current, empties the loader's cache,
// tells the central service which forum opens ("p") and logs in to the
// forum's add-on with the login stored for it, or as a guest. The reply
// brings the add-on's version, the engine and the forum's settings (tint,
// news, registration, albums, analytics). A forum for members only opens
// the modal login screen; otherwise the tabs are built in the saved order,
// one navigation stack per tab, each rooted at the screen a path names
// (paths no screen maps yet are left out). While it lives it keeps the
// messages and subscriptions badges current from "setCounts", logs in again
// when the program returns to the foreground (when the preference asks),
// and saves the order the user gives the tabs.
//
// A stored login is dropped only when the forum refuses it. Trouble with the
// central service is told but neither drops the login nor leaves the forum;
// a connection failure or an unreadable reply to the forum's own login
// keeps the login and offers "Retry". The opening's report to the central
// service that fails is told only once the forum has opened, so a server
// out of reach for both is told once, by the alert that offers "Retry".
#pragma once

#include "core/addon/ZDAddonRequests.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITabBarController.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zd {

struct Credentials;
class ProgressHUD;
class UIColor;
struct Notification;

class ForumTabBarController : public UITabBarController,
                             public UITabBarControllerDelegate,
                             public ZDAddonRequestsDelegate,
                             public UIAlertViewDelegate {
public:
    // What a request is for.
    enum RequestMode { CredentialLogin = 0, GuestLogin = 1, PushReport = 2, ForumOpened = 3 };

    static constexpr const char* TabOrderKey = "ZD_TABORDER";
    static constexpr const char* ExtraTabsOption = "ZD_EXTRATABS";
    static constexpr const char* ShownPushNoticeKey = "ZD_SHOWN_PUSH_NOTICE";
    static constexpr const char* LoginPath = "zd://loginView/modal";

    // The argument is a forum id, or a forum id and a sub-forum id joined by
    // "-" ("12-34"); the query's "title" names the sub-forum.
    ForumTabBarController(const std::string& argument, const Value& query);
    ~ForumTabBarController() override;
    // What the URL map makes: a controller that has started opening.
    static Ref<ForumTabBarController> withForumID(const std::string& argument, const Value& query);

    // Reads the stored login (on the keychain's thread) and logs in with it,
    // or as a guest.
    void initialLoad();
    // Builds the tabs (the flag tells a login from a guest; it changes
    // nothing).
    void setupTabs(bool loggedIn);
    void setCounts(const Notification& notification);
    void applicationWillEnterForeground();
    void modalLoginDisappeared();

    // The tab order: the saved one with every known key it lacks appended,
    // else the build's, else the default. Pure; for the tests too.
    static std::vector<std::string> tabOrder(const Value& saved, const Value& buildOrder, const Value& extraTabs);
    static const std::vector<std::string>& defaultTabOrder();
    // The tint a "navbg" value gives ("r,g,b" of 0 to 255); none for any
    // other number of parts.
    static Ref<UIColor> tintFromNavbg(std::string_view navbg);

    const Ref<ProgressHUD>& hud() const { return hud_; }
    std::int32_t jumpToForum() const { return jumpToForum_; }
    const std::string& forumIDText() const { return forumIDText_; }
    bool requiresLogin() const { return requiresLogin_; }
    bool isReloggingIn() const { return reloggingIn_; }
    // The key each tab was built from, in the tabs' order.
    std::vector<std::string> tabKeys() const;
    // The requests on their way.
    std::vector<Ref<ZDFormDataRequest>> requests() const { return requests_->inFlight(); }

    // UIViewController.
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;

    // UITabBarControllerDelegate.
    void tabBarControllerDidEndCustomizingViewControllersChanged(UITabBarController& tabBarController,
                                                                 const std::vector<Ref<UIViewController>>& controllers,
                                                                 bool changed) override;
    // ZDAddonRequestsDelegate: the central service's troubles are only
    // told; the forum's own login handles its own.
    void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) override;
    bool addonReplyRefused(ZDFormDataRequest& request, const AddonReply& reply) override;
    bool addonReplyUnreadable(ZDFormDataRequest& request) override;
    bool addonRequestFailed(ZDFormDataRequest& request) override;
    // UIAlertViewDelegate: dismissing an alert of this screen leaves the
    // forum, unless it offered to try again and that was chosen.
    void alertViewDidDismissWithButtonIndex(UIAlertView& alertView, long buttonIndex) override;

private:
    void start();
    void send(RequestMode mode, const std::string& URL, std::vector<std::pair<std::string, Value>> fields);
    void logIn(const Credentials& stored);
    void handleLoginReply(int mode, const Value& data, const Value& envelope);
    void applyForumSettings(const Value& data);
    void sendPushReport(std::int64_t notices, bool plainRequest);
    void showAlert(const std::string& title, const std::string& message, bool leaves);
    void offerRetry(const std::string& message);
    // The forum's own failure is being told: a failure of the central
    // service held back for the forum's answer is told no more.
    void forumTroubleTold();
    void leaveForum();
    void placeOverlay();
    void tintMoreBar();
    // The screen at the bottom of a tab's stack.
    static Ref<UIViewController> rootOf(const Ref<UIViewController>& tab);

    bool loaded_ = false;
    Ref<ProgressHUD> hud_;
    bool requiresLogin_ = false;
    bool showLoginAgain_ = false;
    std::int32_t jumpToForum_ = 0;
    bool needsToUpdatePushServer_ = false;
    bool reloggingIn_ = false;
    // Counts the stored-login reads begun; a read's answer is used only
    // when no later one was begun.
    int loginReads_ = 0;
    Value query_;
    std::string forumIDText_;
    Ref<ZDAddonRequests> requests_;
    // The key of each tab's root screen.
    std::map<const UIViewController*, std::string> keys_;
    Ref<UIAlertView> retryAlert_;
    // The forum's login was answered; its failure was told (a Retry alert,
    // an unreadable reply, a refusal).
    bool forumAnswered_ = false;
    bool forumTroubleTold_ = false;
    // The opening's report to the central service that failed while the
    // forum's answer was still to come.
    Ref<ZDFormDataRequest> heldCentralFailure_;
};

} // namespace zd
