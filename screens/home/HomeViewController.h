// HomeViewController: the start page, a launcher of the person's favourite
// forums.
//
// Each favourite (a whole forum or one sub-forum) is an icon; the forum
// directory and the settings screen have icons of their own. The icons and
// their places are kept in the user default "ZD_FAVORITES" and saved after
// every change; each favourite's "favs" list is kept in step with its forum
// record. In the background the screen polls every favourite forum with
// stored credentials for unread private messages and subscription updates,
// puts the counts on the icons and the application badge, and reports the
// total to the central service's push account. One instance lives for the
// whole run at "zd://home"; other screens leave a forum through its
// backPressed().
#pragma once

#include "core/addon/ZDAddonRequests.h"
#include "core/state/KeychainCredentials.h"
#include "lattice/launcher/LTLauncherView.h"
#include "lattice/navigator/LTViewController.h"
#include "platform/foundation/NotificationCenter.h"

#include <cstdint>
#include <set>
#include <string>

namespace zd {

class LTLauncherItem;
class NKHTTPRequest;
class NKNetworkQueue;

class HomeViewController : public LTViewController,
                           public LTLauncherViewDelegate,
                           public ZDAddonRequestsDelegate {
public:
    // What an add-on request is for.
    enum RequestMode { PollUpdates = 0, PushReport = 1 };

    static constexpr const char* FavoritesKey = "ZD_FAVORITES";
    static constexpr const char* ShownPushNoticeKey = "ZD_SHOWN_PUSH_NOTICE";
    // Where the support forum lives unless a setting says otherwise.
    static constexpr const char* DefaultSupportForumURL = "http://central.zendrel.example/support";
    static constexpr std::int64_t SupportForumID = 1;
    static constexpr std::int64_t DirectoryEntryID = 0;
    static constexpr std::int64_t SettingsEntryID = -1;
    // Icons are scaled to this many pixels on their longer side.
    static constexpr int IconSize = 64;
    static constexpr double ForegroundPollDelay = 2.0;

    explicit HomeViewController(const std::string& URL = "zd://home", const Value& query = {});
    ~HomeViewController() override;

    // The support forum's address: set here, else the environment's
    // ZENDREL_SUPPORT_FORUM_URL, else DefaultSupportForumURL.
    static std::string supportForumURL();
    static void setSupportForumURL(std::string address);

    const Ref<LTLauncherView>& launcherView() const { return launcherView_; }
    bool isEditing() const { return editing_; }
    const Ref<NKNetworkQueue>& queue() const { return queue_; }
    int totalNotifications() const { return totalNotifications_; }
    bool waitingForRefresh() const { return waitingForRefresh_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    bool persistView(Dictionary& state) override;

    // The Refresh button: a poll cycle that also fetches the forum icons.
    void reloadPressed();
    // Leaves the open forum: logs out of it and comes back here. A forum
    // reaches it by name ("backPressed:") through its exit address.
    void backPressed(Ref<Object> sender = nullptr);
    // Starts a poll cycle, cancelling what the last one still runs; the
    // polls go out once the keychain has given the stored logins.
    void updateBadges(bool withIcons);
    // Done while editing, else Refresh.
    void restoreButtons();
    // Writes the launcher's icons, in page and position order, to the defaults.
    void saveLauncherViewToPrefs();
    // The first item, in page order, of the forum; null when none.
    Ref<LTLauncherItem> findLauncherItemForForumID(std::int64_t forumID) const;

    // ---- LTLauncherViewDelegate

    void launcherViewDidSelectItem(LTLauncherView& launcher, LTLauncherItem& item) override;
    void launcherViewDidBeginEditing(LTLauncherView& launcher) override;
    void launcherViewDidEndEditing(LTLauncherView& launcher) override;
    void launcherViewPreRemoveItem(LTLauncherView& launcher, LTLauncherItem& item) override;

    // ---- ZDAddonRequestsDelegate: each favourite's counts, and the
    // central service's "push"

    void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) override;
    void addonRequestEndedWithAlert(ZDFormDataRequest& request) override;
    // Polling goes on quietly: a failure is not told.
    bool addonRequestFailed(ZDFormDataRequest& request) override;

private:
    void initialLoad();
    void updateRotate();
    void favoriteChanged(const Notification& notification);
    void applicationWillEnterForeground();
    void updateBadgesOnForeground();
    void queueRequestFinished(NKHTTPRequest& request);
    void queueRequestFailed(NKHTTPRequest& request);
    void queueFinished(NKNetworkQueue& queue);
    void pollFavorites(bool withIcons, const ForumLogins& logins);
    void doneWithQueue();
    void updateReplyFinished(ZDFormDataRequest& request, const AddonReply& reply);
    void iconReplyFinished(NKHTTPRequest& request);
    void showActivity();
    void endEditingPressed();

    Ref<LTLauncherView> launcherView_;
    bool editing_ = false;
    Ref<NKNetworkQueue> queue_;
    std::set<std::int64_t> pushedForums_;
    int totalNotifications_ = 0;
    // Counts the cycles begun; only the latest one's logins are polled with.
    int pollCycles_ = 0;
    bool waitingForRefresh_ = false;
    // The polls of this cycle, and the "push" of the cycle that ended while
    // it runs.
    Ref<ZDAddonRequests> requests_;
    ObservationToken favoriteObserver_;
    ObservationToken foregroundObserver_;
};

} // namespace zd
