/*
 * Shows one album's photos and takes a new one from picker to forum. Loading sends "get_photos",
 * keeps the rows in photoData_ and rebuilds the photo source and the Add button from the reply.
 * Adding runs through an action sheet, the image picker and the preview screen, which calls
 * doImageUpload(); that writes a scaled file, remembers it in uploadPath_ and sends it. A good
 * upload reply deletes the file and loads the album again. The bar buttons are off while the sheet
 * or the tablet's popover is open, and the callbacks that end the choice switch them back on.
 */
#include "screens/profile/ProfilePhotosPhotosViewController.h"

#include "core/addon/AddonReply.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/style/LTDefaultStyleSheet.h"
#include "lattice/style/LTStyleSheet.h"
#include "lattice/views/ProgressHUD.h"
#include "platform/foundation/DebugLog.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/ImageScaling.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationItem.h"
#include "screens/photos/ListedPhotoSource.h"
#include "screens/profile/ProfileAddresses.h"
#include "screens/profile/ProfilePhotosPhotosPreviewViewController.h"
#include "screens/profile/ProfilePictureFile.h"

namespace zd {

// Maps the preference to a length: 1 gives 320, 3 gives 800, 5 gives 1200. 2 has no case of its
// own and, like a value outside 1 to 5, ends up at 640.
int ProfilePhotosPhotosViewController::sizeLimitForQuality(int quality) {
    switch (quality) {
    case 1: return 320;
    case 3: return 800;
    case 4: return 1024;
    case 5: return 1200;
    default: return 640;
    }
}

ProfilePhotosPhotosViewController::ProfilePhotosPhotosViewController(std::optional<std::string> userID, int albumID)
    : userID_(std::move(userID)), albumID_(albumID) {
    requests_ = make<ZDAddonRequests>(*this);
}

// Requests report to this object, so they are dropped before it goes. The picture file of an
// upload cut short is removed here; with no upload pending the path is empty and nothing happens.
ProfilePhotosPhotosViewController::~ProfilePhotosPhotosViewController() {
    requests_->dropAll();
    removeUploadPicture(uploadPath_);
}

void ProfilePhotosPhotosViewController::viewDidLoad() {
    LTThumbsViewController::viewDidLoad();
    hud_ = make<ProgressHUD>(view());
    view()->addSubview(hud_);
    if (auto sheet = std::dynamic_pointer_cast<LTDefaultStyleSheet>(LTStyleSheet::globalStyleSheet()))
        tableView()->setBackgroundColor(sheet->tablePlainBackgroundColor());
    initialLoad();
}

void ProfilePhotosPhotosViewController::initialLoad() {
    Ref<ZDFormDataRequest> request = ZDAddonRequests::makeRequest(LoadPhotos, "get_photos");
    if (!request) return;
    if (userID_) request->setPostValue(*userID_, "userid");
    request->setPostValue(Value(albumID_), "albumid");
    requests_->start(request);
}

void ProfilePhotosPhotosViewController::reloadPressed() { initialLoad(); }

void ProfilePhotosPhotosViewController::addonShowLoading(bool show) {
    // The upload alone puts the overlay up, so a true is ignored here; a false takes it down for
    // either request.
    if (!show && hud_) hud_->hide(true);
}

void ProfilePhotosPhotosViewController::addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) {
    switch (request.mode()) {
    case LoadPhotos:
        photoData_ = reply::rows(reply.data()["photos"]);
        canAddPhoto_ = reply.data()["can_add_photo"].boolValue();
        updateWithData();
        break;
    case UploadPhoto:
        // The path is passed by reference and cleared as well, so a later removal, such as the
        // destructor's, finds nothing to do.
        removeUploadPicture(uploadPath_);
        reloadPressed();
        if (onPhotoAdded) onPhotoAdded();
        break;
    default: break;
    }
}

void ProfilePhotosPhotosViewController::addonRequestEndedWithAlert(ZDFormDataRequest& request) {
    if (request.mode() == UploadPhoto) removeUploadPicture(uploadPath_);
}

void ProfilePhotosPhotosViewController::updateWithData() {
    std::vector<Ref<LTPhoto>> photos;
    for (const Value& entry : photoData_.array()) {
        // A null caption becomes no caption at all, while an empty string stays a caption. The
        // size is given as 0 by 0, as the fields read here carry none.
        const Value& caption = entry["caption"];
        photos.push_back(make<ListedPhoto>(webAddressOrEmpty(entry["photo_url"].stringValue()),
                                         webAddressOrEmpty(entry["thumb_url"].stringValue()), CGSizeMake(0, 0),
                                         caption.isNull() ? std::nullopt : std::optional(caption.stringValue())));
    }
    setPhotoSource(ListedPhotoSource::create(0, albumTitle_.value_or(localizedString("Untitled")), std::move(photos)));
    // Set after each load from the latest reply: a null item removes Add again when the forum no
    // longer permits photos.
    navigationItem()->setRightBarButtonItem(
        canAddPhoto_ ? make<UIBarButtonItem>(UIBarButtonSystemItemAdd,
                                             UIAction(self<ProfilePhotosPhotosViewController>(),
                                                      &ProfilePhotosPhotosViewController::doAddPhoto))
                     : nullptr,
        true);
}

// ---- Adding a photo

void ProfilePhotosPhotosViewController::setButtonsEnabled(bool enabled) {
    const Ref<UINavigationItem>& item = navigationItem();
    if (const Ref<UIBarButtonItem>& left = item->leftBarButtonItem()) left->setEnabled(enabled);
    if (const Ref<UIBarButtonItem>& right = item->rightBarButtonItem()) right->setEnabled(enabled);
    // With the back button hidden too, the person can't go back while a sheet or popover waits for
    // an answer.
    item->setHidesBackButton(!enabled, true);
}

void ProfilePhotosPhotosViewController::doAddPhoto() {
    setButtonsEnabled(false);
    // Just the sources the device has are offered, so a button's index is not fixed: without a
    // camera "From Photos" becomes the first title. The click handler therefore goes by the
    // title's text.
    std::vector<std::string> titles;
    if (UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceTypeCamera))
        titles.push_back(localizedString("From Camera"));
    if (UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceTypePhotoLibrary))
        titles.push_back(localizedString("From Photos"));
    sheet_ = make<UIActionSheet>(localizedString("Upload a New Photo ..."), weakSelf<ProfilePhotosPhotosViewController>(),
                                 localizedString("Cancel"), "", titles);
    if (LTIsPad() && navigationItem()->rightBarButtonItem())
        sheet_->showFromBarButtonItem(navigationItem()->rightBarButtonItem(), true);
    else
        sheet_->showInView(view());
}

void ProfilePhotosPhotosViewController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long buttonIndex) {
    setButtonsEnabled(true);
    // A negative index means no button was chosen. The title is read before sheet_ is reset, since
    // that may free the sheet.
    const std::string title = buttonIndex < 0 ? std::string() : sheet.buttonTitleAtIndex(buttonIndex);
    sheet_.reset();
    if (buttonIndex < 0) return;
    if (title == localizedString("Cancel")) return;
    picker_ = make<UIImagePickerController>();
    picker_->setAllowsEditing(false);
    picker_->setPickerDelegate(self<ProfilePhotosPhotosViewController>());
    picker_->setSourceType(title == localizedString("From Camera") ? UIImagePickerControllerSourceTypeCamera
                                                                  : UIImagePickerControllerSourceTypePhotoLibrary);
    // The popover needs the Add button as its anchor; if a load has taken that away meanwhile, the
    // picker is shown modally even on a tablet.
    if (LTIsPad() && navigationItem()->rightBarButtonItem()) {
        popover_ = make<UIPopoverController>(picker_);
        popover_->presentPopoverFromBarButtonItem(navigationItem()->rightBarButtonItem(), UIPopoverArrowDirectionAny, true);
        // Off again while the popover is up. Picking, cancelling and dismissing the popover each
        // switch them back on.
        setButtonsEnabled(false);
        popover_->setDelegate(weakSelf<ProfilePhotosPhotosViewController>());
    } else {
        presentModalViewController(picker_, true);
    }
}

void ProfilePhotosPhotosViewController::imagePickerControllerDidCancel(UIImagePickerController&) {
    setButtonsEnabled(true);
    // popover_ tells how the picker was shown: set means a popover, empty means modal, and each
    // needs its own way of dismissing.
    if (popover_) {
        popover_->dismissPopoverAnimated(true);
        popover_.reset();
    } else {
        dismissModalViewControllerAnimated(true);
    }
    picker_.reset();
}

void ProfilePhotosPhotosViewController::popoverControllerDidDismissPopover(UIPopoverController&) {
    setButtonsEnabled(true);
    popover_.reset();
    picker_.reset();
}

void ProfilePhotosPhotosViewController::imagePickerControllerDidFinishPickingMediaWithInfo(UIImagePickerController&,
                                                                                         const UIImagePickerMediaInfo& info) {
    setButtonsEnabled(true);
    if (popover_) {
        popover_->dismissPopoverAnimated(true);
        popover_.reset();
    } else {
        // No animation here or below: the preview is presented from this same screen within the
        // same call.
        dismissModalViewControllerAnimated(false);
    }
    picker_.reset();
    if (!info.originalImage) return;
    auto preview = make<ProfilePhotosPhotosPreviewViewController>();
    preview->setProfilePhotosPhotosViewController(self<ProfilePhotosPhotosViewController>());
    preview->setImage(info.originalImage);
    presentModalViewController(preview, false);
}

void ProfilePhotosPhotosViewController::doImageUpload(const Ref<UIImage>& image, const std::optional<std::string>& caption) {
    if (!image) return;
    if (hud_) {
        hud_->setLabelText(localizedString("Resizing and Uploading..."));
        view()->bringSubviewToFront(hud_);
        hud_->show(true);
    }
    const int limit = sizeLimitForQuality(DataManager::sharedDataManager()->pImageAttachmentQuality());
    // The old file goes before uploadPath_ is overwritten, as that path is this screen's record of
    // it.
    removeUploadPicture(uploadPath_);
    uploadPath_ = writeUploadPicture(scaleAndRotateImage(image, limit));
    Ref<ZDFormDataRequest> request = uploadPath_.empty() ? nullptr : ZDAddonRequests::makeRequest(UploadPhoto, "upload_photo");
    if (!request) {
        // An unwritten picture has been told of; the overlay goes, as nothing was sent.
        if (uploadPath_.empty()) zdebug("album: the photo could not be written to the scratch folder");
        // Matters when the file was written but no request could be made; an empty path is passed
        // over.
        removeUploadPicture(uploadPath_);
        if (hud_) hud_->hide(true);
        return;
    }
    request->setPostValue(Value(albumID_), "albumid");
    request->setFile(uploadPath_, "photo");
    if (caption) request->setPostValue(*caption, "caption");
    request->setTimeOutSeconds(NKFormDataRequest::UploadTimeOutSeconds);
    request->setNumberOfTimesToRetryOnTimeout(0);
    // A second upload would put the photo in the album twice.
    requests_->start(request);
}

// ---- Friends

ProfileFriendsViewController::ProfileFriendsViewController() { setTitle(localizedString("Friends")); }

} // namespace zd
