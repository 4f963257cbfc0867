/*
 * Shows a member's profile: a header with avatar, name and online state above a child area whose
 * screens a segment bar switches. viewDidLoad calls initialLoad, which builds either these views
 * or a lone error label, and a full build ends by requesting "get_profile". The reply runs through
 * readProfile, which stores the fields, hands them to the child screens and redraws the header; a
 * refusal fills error_ and rebuilds. An empty userID_ stands for the viewer's own profile, where a
 * tap on the avatar can lead through action sheet and picker to uploadAvatar, whose success
 * reloads the profile.
 */
#include "screens/profile/ProfileViewController.h"

#include "core/addon/AddonReply.h"
#include "core/state/DataManager.h"
#include "lattice/controls/LTThumbView.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/network/LTURLCache.h"
#include "lattice/style/LTStyleSheet.h"
#include "lattice/views/ProgressHUD.h"
#include "platform/foundation/DebugLog.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/ImageScaling.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UIToolbar.h"
#include "screens/common/ScreenRotation.h"
#include "screens/profile/ProfilePhotosAlbumsViewController.h"
#include "screens/profile/ProfilePictureFile.h"
#include "screens/profile/ProfileProfileViewController.h"
#include "screens/profile/UISegmentsController.h"

#include <algorithm>

namespace zd {

namespace {

constexpr const char* NoAvatar = "bundle://noavatar.png";

DataManager& dataManager() { return *DataManager::sharedDataManager(); }

// Phone value, or the pad's.
CGFloat byDevice(CGFloat phone, CGFloat pad) { return LTIsPad() ? pad : phone; }

Ref<UILabel> shadowedLabel(CGRect frame, CGFloat fontSize) {
    auto label = make<UILabel>(frame);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(UIFont::boldSystemFontOfSize(fontSize));
    label->setShadowColor(UIColor::blackColor()->colorWithAlphaComponent(0.35));
    label->setShadowOffset(CGSizeMake(2, 2));
    return label;
}

} // namespace

// userID_ stays empty here, which the rest of the class reads as the viewer's own profile. Title
// and tab item are set by this constructor alone.
ProfileViewController::ProfileViewController() {
    setUp();
    setTitle(localizedString("Profile"));
    setTabBarItem(make<UITabBarItem>(localizedString("Profile"), UIImage::imageNamed("tabProfile.png"), 0));
}

ProfileViewController::ProfileViewController(std::string userID) : userID_(std::move(userID)) { setUp(); }

// Shared by both constructors. The observer's handler holds a bare this and the requests report
// back to this object, so the destructor has to undo both.
void ProfileViewController::setUp() {
    requests_ = make<ZDAddonRequests>(*this);
    refreshObserver_ = NotificationCenter::defaultCenter().observe(
        RefreshProfileNotification, [this](const Notification&) { refreshProfileOnLogin(); });
}

// The observer goes first, so no notification can start a rebuild during teardown. The scratch
// picture goes last, after the requests that may still use it.
ProfileViewController::~ProfileViewController() {
    refreshObserver_ = {};
    requests_->dropAll();
    removeUploadFile();
}

// ---- Building

void ProfileViewController::viewDidLoad() {
    LTViewController::viewDidLoad();
    // Must exist before initialLoad, since both the full build and showError add it as their
    // topmost view.
    hud_ = make<ProgressHUD>(view());
    initialLoad();
}

// Empty until a build has finished its segments, and again while the error label is shown, so
// callers have to cope with finding no child.
std::vector<Ref<UIViewController>> ProfileViewController::childScreens() const {
    return segmentsController_ ? segmentsController_->viewControllers() : std::vector<Ref<UIViewController>>{};
}

// A child is returned only when the name is one of the two below and the cast to that class
// succeeds; another name gives null.
Ref<UIViewController> ProfileViewController::getViewController(const std::string& className) const {
    for (const Ref<UIViewController>& each : childScreens()) {
        if (className == "ProfileProfileViewController" && std::dynamic_pointer_cast<ProfileProfileViewController>(each))
            return each;
        if (className == "ProfilePhotosAlbumsViewController" &&
            std::dynamic_pointer_cast<ProfilePhotosAlbumsViewController>(each))
            return each;
    }
    return nullptr;
}

// Runs from viewDidLoad, and again after a login refresh or a refused load, which both check first
// that the view is loaded. error_ decides the outcome: when set, only the label is built and
// nothing is requested.
void ProfileViewController::initialLoad() {
    // A build replaces whatever an earlier one left; the old views leave
    // before the screens that own them go.
    std::vector<Ref<UIView>> old = view()->subviews();
    // The loop walks a copy, because each removal changes the view's own list. The overlay is
    // taken out too, and either ending below puts it back.
    for (const Ref<UIView>& subview : old) subview->removeFromSuperview();
    segmentsController_.reset();
    navigationController_.reset();
    segmentedControl_.reset();
    header_.reset();
    avatar_.reset();
    nameLabel_.reset();
    statusLabel_.reset();
    toolbar_.reset();

    DataManager& data = dataManager();
    Ref<ProfileViewController> me = self<ProfileViewController>();
    // Passing null also clears a button left by an earlier build. The button itself only asks for
    // new data and does not rebuild the screen.
    navigationItem()->setRightBarButtonItem(
        data.loggedIn() ? make<UIBarButtonItem>(UIBarButtonSystemItemRefresh, UIAction(me, &ProfileViewController::reloadPressed))
                        : nullptr,
        true);
    // A guest may still look at another member, so this applies only without an id. The text stays
    // in error_ until refreshProfileOnLogin clears it; until then every rebuild ends at the label.
    if (!data.loggedIn() && !userID_) error_ = localizedString("You must be logged in to view your profile.");

    if (error_) {
        showError();
        return;
    }

    buildHeader(LTScreenBounds().size.width);

    // The order here is the order of the segments: details come first and are selected at the
    // start, albums follow when enabled.
    std::vector<Ref<UIViewController>> children;
    auto details = make<ProfileProfileViewController>();
    details->setProfileViewController(me);
    children.push_back(details);
    if (data.albumsEnabled()) {
        auto albums = make<ProfilePhotosAlbumsViewController>();
        albums->setProfileViewController(me);
        // Photos may be opened before the profile's reply: without the id
        // they would ask for the viewer's own albums.
        albums->setUserID(userID_);
        children.push_back(albums);
    }

    // The children live in a navigation controller of this screen's own. Its bar is hidden so that
    // the child area starts directly under the header, and it must exist before the segments
    // controller that is given it.
    navigationController_ = make<UINavigationController>();
    navigationController_->setNavigationBarHidden(true);
    navigationController_->setContainerParent(this);
    navigationController_->view()->setTag(ChildAreaTag);

    segmentsController_ = make<UISegmentsController>(navigationController_, children);
    std::vector<std::string> titles;
    // Titles are collected in the order of children, so a segment's index is also its screen's
    // index: with albums on, 0 is the details and 1 the albums.
    for (const Ref<UIViewController>& child : children) titles.push_back(child->title());
    segmentedControl_ = make<UISegmentedControl>(titles);
    segmentedControl_->setSegmentedControlStyle(UISegmentedControlStyleBar);
    segmentedControl_->sizeToFit();
    segmentedControl_->addTarget(UIAction(segmentsController_, &UISegmentsController::indexDidChangeForSegmentedControl),
                                 UIControlEventValueChanged);

    toolbar_ = make<UIToolbar>();
    toolbar_->setTag(ToolbarTag);
    toolbar_->setBarStyle(UIBarStyleBlackOpaque);
    toolbar_->setTintColor(nullptr);
    // The flexible spaces on both sides keep the segmented control centred at any width.
    toolbar_->setItems({make<UIBarButtonItem>(UIBarButtonSystemItemFlexibleSpace), make<UIBarButtonItem>(segmentedControl_),
                        make<UIBarButtonItem>(UIBarButtonSystemItemFlexibleSpace)});

    segmentedControl_->setSelectedSegmentIndex(0);
    // Selecting a segment from code sends no value-changed event, so the handler is called
    // directly; otherwise no child would be chosen until the first tap.
    segmentsController_->indexDidChangeForSegmentedControl(segmentedControl_.get());

    view()->addSubview(navigationController_->view());
    view()->addSubview(toolbar_);
    // One screen has nothing to switch to: no bar of one segment, and the
    // screen takes the bar's place.
    toolbar_->setHidden(children.size() < 2);
    // Has to follow setHidden, because placeAreas reads isHidden to decide where the child area
    // ends.
    placeAreas();
    view()->addSubview(hud_);
    // Until the reply arrives the header shows the placeholder picture and empty labels.
    reloadPressed();
}

void ProfileViewController::placeAreas() {
    // Measured from the screen's own view, whatever bars lie around it: the
    // segment bar sits on its bottom edge (on the tab bar) and the child
    // area ends where the bar begins, so no row lies hidden under the bar.
    const CGRect bounds = view()->bounds();
    const CGFloat width = bounds.size.width, top = byDevice(80, 160);
    // Never above the header's lower edge: on a phone with a height of 100 and a 44-point bar, 56
    // is raised to 80, and the child area gets height 0 instead of a negative one.
    const CGFloat toolbarY = std::max(bounds.size.height - LTToolbarHeight(), top);
    // Each view is tested because a rotation also calls this while only the error label exists.
    if (header_) header_->setFrame(CGRectMake(0, 0, width, top));
    if (toolbar_) {
        toolbar_->setFrame(CGRectMake(0, toolbarY, width, LTToolbarHeight()));
        toolbar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    }
    if (navigationController_) {
        const Ref<UIView>& area = navigationController_->view();
        // With a phone view 416 high and a 44-point bar, the bar starts at 372 and the child area
        // is 292 high; with the bar hidden the area is 336 high.
        const CGFloat bottom = toolbar_ && !toolbar_->isHidden() ? toolbarY : std::max(bounds.size.height, top);
        area->setFrame(CGRectMake(0, top, width, bottom - top));
        area->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    }
}

// The heights 80 and 160 must agree with top in placeAreas, which sets this frame again and starts
// the child area there.
void ProfileViewController::buildHeader(CGFloat width) {
    header_ = make<UIView>(CGRectMake(0, 0, width, byDevice(80, 160)));
    header_->setTag(HeaderTag);
    header_->setBackgroundColor(UIColor::darkGrayColor());

    const CGFloat side = byDevice(70, 140);
    avatar_ = make<LTThumbView>(CGRectMake(5, 5, side, side));
    avatar_->setTag(AvatarTag);
    avatar_->setThumbURL(NoAvatar);
    avatar_->setStylesWithSelector("profileAvatar:");
    avatar_->setBackgroundColor(UIColor::clearColor());
    avatar_->setAccessibilityLabel(localizedString("Avatar"));
    // The tap is wired on every profile; profileAvatarClicked decides whether it does anything.
    avatar_->addTarget(UIAction(self<ProfileViewController>(), &ProfileViewController::profileAvatarClicked),
                       UIControlEventTouchUpInside);
    header_->addSubview(avatar_);

    nameLabel_ = shadowedLabel(CGRectMake(byDevice(85, 160), byDevice(15, 55), width - 95, 25), 20);
    nameLabel_->setTag(NameTag);
    nameLabel_->setTextColor(UIColor::whiteColor());
    nameLabel_->setAdjustsFontSizeToFitWidth(true);
    header_->addSubview(nameLabel_);

    statusLabel_ = shadowedLabel(CGRectMake(byDevice(85, 160), byDevice(40, 80), width - 95, 25), 14);
    statusLabel_->setTag(StatusTag);
    header_->addSubview(statusLabel_);
    view()->addSubview(header_);
}

// Needs error_ to hold a text, since it is dereferenced without a test. The label is kept in no
// field; its tag is how a rotation finds it again.
void ProfileViewController::showError() {
    view()->setBackgroundColor(UIColor::darkGrayColor());
    const CGFloat width = LTScreenBounds().size.width;
    Ref<UILabel> label = shadowedLabel(CGRectMake(10, 10, width - 20, 40), byDevice(14, 20));
    label->setTag(ErrorTag);
    label->setTextColor(UIColor::whiteColor());
    label->setTextAlignment(UITextAlignment::Center);
    label->setText(*error_);
    view()->addSubview(label);
    view()->addSubview(hud_);
}

// The error must be cleared first, or initialLoad would stop at the old message. If the view is
// not loaded yet, viewDidLoad builds it later from the cleared state.
void ProfileViewController::refreshProfileOnLogin() {
    error_.reset();
    if (isViewLoaded()) initialLoad();
}

void ProfileViewController::reloadPressed() {
    Ref<ZDFormDataRequest> request = ZDAddonRequests::makeRequest(LoadProfile, "get_profile");
    if (!request) return;
    // Leaving "userid" out is how the viewer's own profile is asked for.
    if (userID_) request->setPostValue(*userID_, "userid");
    requests_->start(request);
}

// ---- The profile

void ProfileViewController::addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) {
    switch (request.mode()) {
    case LoadProfile: readProfile(reply.data()); break;
    case UploadAvatar:
        removeUploadFile();
        // The new picture lives at the old address: nothing cached may stand for it.
        LTURLCache::sharedCache()->removeAll(true);
        // Comes after the cache is emptied, as the reply leads to updateScreen, which sets the
        // picture's address again.
        reloadPressed();
        break;
    default: break;
    }
}

bool ProfileViewController::addonReplyRefused(ZDFormDataRequest& request, const AddonReply& reply) {
    // Only a refused load replaces the screen with its message. For an upload false is returned,
    // and the built screen stays as it is.
    if (request.mode() != LoadProfile) return false;
    error_ = reply.message();
    if (isViewLoaded()) initialLoad();
    return true;
}

void ProfileViewController::addonRequestEndedWithAlert(ZDFormDataRequest& request) {
    // Together with the success case this removes the scratch picture however the upload ends
    // while the screen lives.
    if (request.mode() == UploadAvatar) removeUploadFile();
}

void ProfileViewController::addonShowLoading(bool show) {
    // A call with true is ignored: uploadAvatar raises the overlay itself, so a plain profile load
    // runs without it.
    if (!show && hud_) hud_->hide(true);
}

// Most keys are optional, and one that is absent leaves the value of an earlier reply in place.
// The name and the groups are replaced every time.
void ProfileViewController::readProfile(const Value& data) {
    if (data.contains("avatarurl")) {
        const Value& url = data["avatarurl"];
        // An address that is empty or not a string counts as no avatar, and updateScreen then
        // falls back to the placeholder.
        avatarURL_ = url.isString() && !url.string().empty() ? std::optional(std::string(url.string())) : std::nullopt;
    }
    username_ = data["username"].stringValue();
    if (data.contains("online")) userOnline_ = data["online"].intValue();
    if (data.contains("ban")) canBan_ = data["ban"].boolValue();
    if (data.contains("avatar_upload")) canUploadAvatar_ = data["avatar_upload"].boolValue();
    if (data.contains("avatar_max_width")) {
        avatarWidth_ = static_cast<int>(reply::count(data["avatar_max_width"]));
        resizeAvatar_ = true;
    }
    if (data.contains("avatar_max_height")) {
        avatarHeight_ = static_cast<int>(reply::count(data["avatar_max_height"]));
        resizeAvatar_ = true;
    }
    // Read after the two sizes so that it has the last word: a maximum width of 100 switches
    // resizing on, but a false "avatar_resize" in the same reply switches it off again.
    if (data.contains("avatar_resize")) resizeAvatar_ = data["avatar_resize"].boolValue();
    groups_ = ProfileProfileViewController::profileGroups(data);

    if (auto details = child<ProfileProfileViewController>()) {
        if (userID_) details->setUserID(userID_);
        details->setUsername(username_);
        details->setCanBan(canBan_);
        details->setGroups(groups_);
        details->setProfileViewController(self<ProfileViewController>());
        // Called once the details screen has its id, name, ban right and groups, so the table is
        // not filled from a mix of old and new values.
        details->updateTableWithData();
    }
    if (auto albums = child<ProfilePhotosAlbumsViewController>()) {
        if (userID_) albums->setUserID(userID_);
        albums->setProfileViewController(self<ProfileViewController>());
    }
    updateScreen();
}

void ProfileViewController::updateScreen() {
    if (avatar_) {
        avatar_->setThumbURL("");
        // The address is set twice because a newly uploaded picture keeps its old one, which the
        // view could take for no change.
        avatar_->setThumbURL(avatarURL_.value_or(NoAvatar));
    }
    if (statusLabel_) {
        // A number not listed here leaves the text and colour of the last known state.
        switch (userOnline_) {
        case 2:
            statusLabel_->setText(localizedString("Online - Hidden"));
            statusLabel_->setTextColor(UIColor::yellowColor());
            break;
        case 1:
            statusLabel_->setText(localizedString("Online"));
            statusLabel_->setTextColor(UIColor::greenColor());
            break;
        case 0:
            statusLabel_->setText(localizedString("Offline"));
            statusLabel_->setTextColor(UIColor::redColor());
            break;
        default: break;
        }
    }
    if (nameLabel_) nameLabel_->setText(username_);
}

// ---- The avatar

std::optional<int> ProfileViewController::avatarLimit() const {
    // No limit means that uploadAvatar sends the picture unscaled.
    if (!resizeAvatar_) return std::nullopt;
    // One number has to satisfy both sides, so the smaller counts: 100 wide and 80 high gives 80.
    // If either is below 1, as with 100 and 0, DefaultAvatarLimit is used.
    const int smaller = std::min(avatarHeight_, avatarWidth_);
    return smaller < 1 ? DefaultAvatarLimit : smaller;
}

CGRect ProfileViewController::avatarRectInView() const {
    if (!avatar_ || !header_) return CGRectZero;
    // The avatar's frame is in the header's coordinates, so the header converts it; a null target
    // means the window's coordinates.
    return header_->convertRectToView(avatar_->frame(), nullptr);
}

// The rectangle is in the header's coordinates, so it has to be paired with header_ when something
// is presented from it. The weak reference lets a rebuild free the avatar, after which the
// rectangle is zero.
std::function<CGRect()> ProfileViewController::avatarFrame() const {
    // Measured as the popover is placed, so it follows the avatar as the
    // header is laid out again on a turn.
    return [avatar = Weak<LTThumbView>(avatar_)] {
        Ref<LTThumbView> view = avatar.lock();
        return view ? view->frame() : CGRectZero;
    };
}

void ProfileViewController::profileAvatarClicked() {
    // A new avatar can be sent only from the own profile, and only once a reply has allowed it
    // with "avatar_upload".
    if (!canUploadAvatar_ || userID_) return;
    std::vector<std::string> titles;
    if (UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceTypeCamera))
        titles.push_back(localizedString("From Camera"));
    if (UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceTypePhotoLibrary))
        titles.push_back(localizedString("From Library"));
    sheet_ = make<UIActionSheet>(localizedString("Upload a New Avatar ..."), weakSelf<ProfileViewController>(),
                                 localizedString("Cancel"), "", titles);
    if (LTIsPad() && avatar_) sheet_->showFromRect(avatarFrame(), header_, true);
    else sheet_->showInView(view());
}

void ProfileViewController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long buttonIndex) {
    // The title is read before sheet_ is released, as that may be the last reference to the sheet.
    // Titles identify the buttons because their indexes shift: without a camera the library button
    // moves up one place.
    const std::string title = buttonIndex < 0 ? std::string() : sheet.buttonTitleAtIndex(buttonIndex);
    sheet_.reset();
    if (buttonIndex < 0) return;
    if (title == localizedString("Cancel")) return;
    picker_ = make<UIImagePickerController>();
    picker_->setAllowsEditing(true);
    picker_->setPickerDelegate(self<ProfileViewController>());
    picker_->setSourceType(title == localizedString("From Camera") ? UIImagePickerControllerSourceTypeCamera
                                                                  : UIImagePickerControllerSourceTypePhotoLibrary);
    if (LTIsPad()) {
        // popover_ also records how the picker was presented: the picker callbacks close the
        // popover when it is set and the modal screen otherwise.
        popover_ = make<UIPopoverController>(picker_);
        popover_->setDelegate(weakSelf<ProfileViewController>());
        popover_->presentPopoverFromRect(avatarFrame(), header_ ? header_ : view(), UIPopoverArrowDirectionAny, true);
    } else {
        presentModalViewController(picker_, true);
    }
}

void ProfileViewController::imagePickerControllerDidCancel(UIImagePickerController&) {
    if (popover_) {
        popover_->dismissPopoverAnimated(true);
        popover_.reset();
    } else {
        dismissModalViewControllerAnimated(true);
    }
    picker_.reset();
}

void ProfileViewController::imagePickerControllerDidFinishPickingMediaWithInfo(UIImagePickerController&,
                                                                               const UIImagePickerMediaInfo& info) {
    if (popover_) {
        popover_->dismissPopoverAnimated(true);
        popover_.reset();
    } else {
        dismissModalViewControllerAnimated(true);
    }
    picker_.reset();
    // The cropped picture is preferred, then the original. With neither, uploadAvatar returns
    // before showing the overlay.
    uploadAvatar(info.editedImage ? info.editedImage : info.originalImage);
}

void ProfileViewController::uploadAvatar(const Ref<UIImage>& picked) {
    if (!picked) return;
    if (hud_) {
        hud_->setLabelText(localizedString("Resizing and Uploading..."));
        view()->bringSubviewToFront(hud_);
        hud_->show(true);
    }
    Ref<UIImage> image = picked;
    if (std::optional<int> limit = avatarLimit()) image = scaleAndRotateImage(picked, *limit);
    // Must precede the next line, which overwrites uploadPath_; an earlier picture's file would
    // otherwise be left behind with nothing pointing to it.
    removeUploadFile();
    uploadPath_ = writeUploadPicture(image);
    // An unwritten picture and a request that cannot be made both end in a null request, so one
    // branch cleans up after either.
    Ref<ZDFormDataRequest> request = uploadPath_.empty() ? nullptr : ZDAddonRequests::makeRequest(UploadAvatar, "upload_avatar");
    if (!request) {
        // An unwritten picture has been told of; the overlay goes, as nothing was sent.
        if (uploadPath_.empty()) zdebug("profile: the avatar could not be written to the scratch folder");
        removeUploadFile();
        if (hud_) hud_->hide(true);
        return;
    }
    // The file has to stay on disk while the request runs, so it is removed only when the upload
    // ends, a new one replaces it or the screen is destroyed.
    request->setFile(uploadPath_, "upload");
    request->setTimeOutSeconds(NKFormDataRequest::UploadTimeOutSeconds);
    request->setNumberOfTimesToRetryOnTimeout(0);
    // A second upload could replace the avatar twice: the person sends again.
    requests_->start(request);
}

// Also called when no picture was ever written, for example by the destructor, so
// removeUploadPicture has to accept an empty path.
void ProfileViewController::removeUploadFile() { removeUploadPicture(uploadPath_); }

// ---- Rotation

bool ProfileViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return screenAllowsOrientation(orientation);
}

void ProfileViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    placeAreas();
    const CGFloat width = LTScreenBounds().size.width;
    // The frame repeats the one in showError, so a change to either belongs in both. On a normal
    // build no view has this tag and nothing happens.
    if (Ref<UIView> label = view()->viewWithTag(ErrorTag)) label->setFrame(CGRectMake(10, 10, width - 20, 40));
    LTViewController::didRotateFromInterfaceOrientation(from);
    // The segments' screens lie in a navigation controller of this screen's
    // own, which no window turns: told here, they lay their rows out for the
    // new width.
    if (navigationController_) navigationController_->dispatchDidRotate(from);
}

} // namespace zd
