// ProfileViewController: one member's profile in a forum, the person's own
// ("zd://profile", the Profile tab) or another member's
// ("zd://profile/<id>" with a flip, "zd://profileNormal/<id>").
//
// A fixed header (avatar, name, online status) sits over a child area
// whose screen a segmented control in a toolbar picks: the details and
// actions (ProfileProfileViewController) and, on forums with albums, the
// photo albums (ProfilePhotosAlbumsViewController). The screen loads the
// profile with "get_profile" and hands what it read to the children. On
// the own profile a tap on the avatar replaces it with a picture from the
// library (or camera), sent with "upload_avatar" and never sent twice by
// itself. Logged out, the own profile shows only a notice. A refused
// profile shows its message in the notice's place until a login or logout
// ("refreshProfile") builds the screen again.
#pragma once

#include "core/addon/ZDAddonRequests.h"
#include "lattice/navigator/LTViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UIPopoverController.h"

#include <functional>
#include <optional>
#include <string>

namespace zd {

class LTThumbView;
class ProgressHUD;
class UILabel;
class UISegmentedControl;
class UISegmentsController;
class UIToolbar;

class ProfileViewController : public LTViewController,
                              public ZDAddonRequestsDelegate,
                              public UIActionSheetDelegate,
                              public UIImagePickerControllerDelegate,
                              public UIPopoverControllerDelegate {
public:
    enum Mode : int { LoadProfile = 1, UploadAvatar = 2 };
    enum ViewTag : long { HeaderTag = 1, ToolbarTag = 2, ChildAreaTag = 3, AvatarTag = 4, StatusTag = 5, NameTag = 6,
                          ErrorTag = 7 };
    static constexpr const char* RefreshProfileNotification = "refreshProfile";
    // The avatar's size limit when the forum names none.
    static constexpr int DefaultAvatarLimit = 80;

    // The own profile: titled "Profile", with the tab's image.
    ProfileViewController();
    // Another member's profile, by the id the path carries.
    explicit ProfileViewController(std::string userID);
    ~ProfileViewController() override;

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;

    // Builds the header and the children and sends "get_profile"; with an
    // error set, shows only the error.
    void initialLoad();
    void reloadPressed();
    void updateScreen();
    // The first child of the class or a subclass of it.
    Ref<UIViewController> getViewController(const std::string& className) const;
    template <typename T> Ref<T> child() const {
        for (const Ref<UIViewController>& each : childScreens())
            if (auto found = std::dynamic_pointer_cast<T>(each)) return found;
        return nullptr;
    }

    const std::optional<std::string>& userID() const { return userID_; }
    const std::optional<std::string>& avatarURL() const { return avatarURL_; }
    const std::string& username() const { return username_; }
    int userOnline() const { return userOnline_; }
    bool canBan() const { return canBan_; }
    bool canUploadAvatar() const { return canUploadAvatar_; }
    const Value& groups() const { return groups_; }
    const std::optional<std::string>& error() const { return error_; }
    int avatarWidth() const { return avatarWidth_; }
    int avatarHeight() const { return avatarHeight_; }
    bool resizeAvatar() const { return resizeAvatar_; }
    // The side the picked avatar is scaled to; nullopt: not scaled.
    std::optional<int> avatarLimit() const;
    const Ref<ZDAddonRequests>& requests() const { return requests_; }
    const Ref<UISegmentsController>& segmentsController() const { return segmentsController_; }
    const Ref<UISegmentedControl>& segmentedControl() const { return segmentedControl_; }
    const Ref<UINavigationController>& childNavigationController() const { return navigationController_; }
    const Ref<ProgressHUD>& hud() const { return hud_; }
    const Ref<UIActionSheet>& actionSheet() const { return sheet_; }

    // A tap on the avatar: the choice of a picture source, own profile only.
    void profileAvatarClicked();
    // Scales (as the forum asks), writes and sends the picture.
    void uploadAvatar(const Ref<UIImage>& image);

    // ZDAddonRequestsDelegate
    void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) override;
    bool addonReplyRefused(ZDFormDataRequest& request, const AddonReply& reply) override;
    void addonRequestEndedWithAlert(ZDFormDataRequest& request) override;
    void addonShowLoading(bool show) override;

    // UIActionSheetDelegate
    void actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long buttonIndex) override;
    // UIImagePickerControllerDelegate
    void imagePickerControllerDidFinishPickingMediaWithInfo(UIImagePickerController& picker,
                                                            const UIImagePickerMediaInfo& info) override;
    void imagePickerControllerDidCancel(UIImagePickerController& picker) override;

private:
    void setUp();
    std::vector<Ref<UIViewController>> childScreens() const;
    void readProfile(const Value& data);
    void showError();
    void buildHeader(CGFloat width);
    // The header, the segment bar and the child area in the view as it is now.
    void placeAreas();
    void refreshProfileOnLogin();
    void removeUploadFile();
    CGRect avatarRectInView() const;
    // The avatar's frame in the header, measured when asked.
    std::function<CGRect()> avatarFrame() const;

    std::optional<std::string> userID_;
    Ref<UISegmentsController> segmentsController_;
    Ref<UINavigationController> navigationController_;
    Ref<UISegmentedControl> segmentedControl_;
    std::optional<std::string> avatarURL_;
    std::string username_;
    int userOnline_ = 0;
    bool canBan_ = false;
    bool canUploadAvatar_ = false;
    Value groups_ = Array();
    Ref<UIPopoverController> popover_;
    std::optional<std::string> error_;
    int avatarWidth_ = 0, avatarHeight_ = 0;
    bool resizeAvatar_ = false;
    Ref<ProgressHUD> hud_;
    Ref<UIActionSheet> sheet_;
    Ref<UIImagePickerController> picker_;
    Ref<LTThumbView> avatar_;
    Ref<UILabel> nameLabel_, statusLabel_;
    Ref<UIView> header_;
    Ref<UIToolbar> toolbar_;
    std::string uploadPath_;
    Ref<ZDAddonRequests> requests_;
    ObservationToken refreshObserver_;
};

} // namespace zd
