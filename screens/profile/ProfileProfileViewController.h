// ProfileProfileViewController: the "Profile" segment of the profile
// screen, a grouped table of the member's profile groups (a caption and a
// value per row) ending with an "Actions" section: the member's threads and
// posts (the forum list's search results), a private message or
// conversation to the member, a ban (the moderation screen, when it is
// built in), and logout on the own profile. The profile screen hands it
// everything it shows; it sends only the message and "logout" itself.
#pragma once

#include "core/addon/ZDAddonRequests.h"
#include "lattice/compose/LTMessageControllerDelegate.h"
#include "lattice/tables/LTSectionedDataSource.h"
#include "lattice/tables/LTTableViewController.h"
#include "lattice/tables/LTTableViewDelegate.h"
#include "platform/ui/UIAlertView.h"

#include <optional>
#include <string>

namespace zd {

class ProfileViewController;

// The rows: one list of items per section and the sections' titles.
class ProfileProfileTableDataSource : public LTSectionedDataSource {
public:
    using LTSectionedDataSource::LTSectionedDataSource;
};

// Section headers in white over the dark table, and the action rows' taps.
class ProfileProfileTableDelegate : public LTTableViewVarHeightDelegate {
public:
    using LTTableViewVarHeightDelegate::LTTableViewVarHeightDelegate;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(UITableView& tableView, long section) override;
    Ref<UIView> tableViewViewForHeaderInSection(UITableView& tableView, long section) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
};

class ProfileProfileViewController : public LTTableViewController,
                                     public ZDAddonRequestsDelegate,
                                     public LTMessageControllerDelegate,
                                     public UIAlertViewDelegate {
public:
    enum Mode : int { SendMessage = 0, Logout = 1 };
    static constexpr long LogoutAlertTag = 0;
    // The moderation screen's mode for a ban.
    static constexpr int BanUserMode = 3;

    ProfileProfileViewController();
    ~ProfileProfileViewController() override;

    // The groups a "get_profile" reply's data gives: the add-on's own
    // ("groups") when it is new enough, else one "about" group built from
    // the older keys (none when it has none of them).
    static Value profileGroups(const Value& data);

    const std::optional<std::string>& userID() const { return userID_; }
    void setUserID(std::optional<std::string> userID) { userID_ = std::move(userID); }
    const std::string& username() const { return username_; }
    void setUsername(std::string username) { username_ = std::move(username); }
    bool canBan() const { return canBan_; }
    void setCanBan(bool canBan) { canBan_ = canBan; }
    const Value& groups() const { return groups_; }
    void setGroups(Value groups) { groups_ = std::move(groups); }
    Ref<ProfileViewController> profileViewController() const { return profileViewController_.lock(); }
    void setProfileViewController(const Ref<ProfileViewController>& screen) { profileViewController_ = screen; }
    const Ref<LTMessageController>& messageController() const { return messageController_; }
    const Ref<ZDAddonRequests>& requests() const { return requests_; }

    void updateTableWithData();
    void updateButtons();
    // Runs the action a button row names; false for another word.
    bool performAction(const std::string& action);

    void doShowAllThreads();
    void doShowAllPosts();
    void doSendPM();
    void doBan();
    void doLogout();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    bool shouldOpenURL(const std::string& URL) override;

    // ZDAddonRequestsDelegate
    void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) override;
    bool addonReplyRefused(ZDFormDataRequest& request, const AddonReply& reply) override;
    void addonShowLoading(bool show) override;
    // LTMessageControllerDelegate
    void composeControllerDidSendFields(LTMessageController& controller,
                                        const std::vector<Ref<LTMessageField>>& fields) override;
    void composeControllerWillCancel(LTMessageController& controller) override;
    // UIAlertViewDelegate
    void alertViewClickedButtonAtIndex(UIAlertView& alertView, long buttonIndex) override;

protected:
    Ref<LTTableViewDelegate> createDelegate() override;

private:
    void showSearch(bool posts);
    void loggedOut(bool requiresAuthentication);

    std::optional<std::string> userID_;
    std::string username_;
    bool canBan_ = false;
    Value groups_ = Array();
    Weak<ProfileViewController> profileViewController_;
    Ref<LTMessageController> messageController_;
    Ref<ZDAddonRequests> requests_;
};

} // namespace zd
