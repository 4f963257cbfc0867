// ProfilePhotosPhotosViewController: the photos of one album as a grid of
// thumbnails ("get_photos"); a tap opens the photo browser on the photo.
// Where the forum allows it, Add takes a picture from the library (or
// camera), shows it in ProfilePhotosPhotosPreviewViewController for a
// caption, and uploads it with "upload_photo", scaled by the picture-
// quality preference and sent as PNG; an upload is never sent twice by
// itself. ProfileFriendsViewController, an empty "Friends" list that
// nothing opens, lives beside it.
#pragma once

#include "core/addon/ZDAddonRequests.h"
#include "lattice/photos/LTThumbsViewController.h"
#include "lattice/tables/LTTableViewController.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UIPopoverController.h"

#include <functional>
#include <optional>
#include <string>

namespace zd {

class ProgressHUD;

class ProfilePhotosPhotosViewController : public LTThumbsViewController,
                                          public ZDAddonRequestsDelegate,
                                          public UIActionSheetDelegate,
                                          public UIImagePickerControllerDelegate,
                                          public UIPopoverControllerDelegate {
public:
    enum Mode : int { LoadPhotos = 0, UploadPhoto = 1 };

    // The longest side of an uploaded photo for a quality preference.
    static int sizeLimitForQuality(int quality);

    ProfilePhotosPhotosViewController(std::optional<std::string> userID, int albumID);
    ~ProfilePhotosPhotosViewController() override;

    const std::optional<std::string>& albumTitle() const { return albumTitle_; }
    void setAlbumTitle(std::optional<std::string> title) { albumTitle_ = std::move(title); }
    // Called after a photo was added, so the album list can show the new count.
    std::function<void()> onPhotoAdded;
    const std::optional<std::string>& userID() const { return userID_; }
    int albumID() const { return albumID_; }
    const Value& photoData() const { return photoData_; }
    bool canAddPhoto() const { return canAddPhoto_; }
    const Ref<ZDAddonRequests>& requests() const { return requests_; }
    const Ref<ProgressHUD>& hud() const { return hud_; }
    const Ref<UIActionSheet>& actionSheet() const { return sheet_; }
    // The tablet's picker popover, while it is up.
    const Ref<UIPopoverController>& popover() const { return popover_; }

    void initialLoad();
    void reloadPressed();
    void updateWithData();
    void doAddPhoto();
    // Scales, writes and sends one picture with its caption.
    void doImageUpload(const Ref<UIImage>& image, const std::optional<std::string>& caption);

    void viewDidLoad() override;

    // ZDAddonRequestsDelegate
    void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) override;
    void addonRequestEndedWithAlert(ZDFormDataRequest& request) override;
    void addonShowLoading(bool show) override;
    // UIActionSheetDelegate
    void actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long buttonIndex) override;
    // UIImagePickerControllerDelegate
    void imagePickerControllerDidFinishPickingMediaWithInfo(UIImagePickerController& picker,
                                                            const UIImagePickerMediaInfo& info) override;
    void imagePickerControllerDidCancel(UIImagePickerController& picker) override;
    // UIPopoverControllerDelegate
    void popoverControllerDidDismissPopover(UIPopoverController& popover) override;

private:
    void setButtonsEnabled(bool enabled);

    std::optional<std::string> userID_;
    int albumID_ = 0;
    std::optional<std::string> albumTitle_;
    Value photoData_ = Array();
    bool canAddPhoto_ = false;
    Ref<UIPopoverController> popover_;
    Ref<ProgressHUD> hud_;
    Ref<UIActionSheet> sheet_;
    Ref<UIImagePickerController> picker_;
    std::string uploadPath_;
    Ref<ZDAddonRequests> requests_;
};

class ProfileFriendsViewController : public LTTableViewController {
public:
    ProfileFriendsViewController();
};

} // namespace zd
