// ZDMessageAdvancedController: the composer's "Advanced Controls" page.
//
// The composer makes it once, keeps it, and before each push hands it the
// post's forum, thread, post start time, body and caret; it reads the body
// and caret back when it shows again. The page attaches pictures from the
// camera or the photo library (each uploaded at once as an attachment row),
// inserts a web link or an image link the person types, inserts the
// person's position as a static map picture, and asks to delete the post
// being edited. A tapped attachment row offers to insert the attachment
// inline or to delete it. Every insertion goes into the body at the saved
// caret (at the end when none was handed over) and returns to the composer.
// getAttachmentIDs answers the ids of the finished uploads in list order,
// for the post command; while hasPendingAttachments() some are not done.
//
// The map picture's service is the build option ZD_STATIC_MAP_URL ("http://
// host[:port]"); without it the page offers no location row.
#pragma once

#include "lattice/tables/LTSectionedDataSource.h"
#include "lattice/tables/LTTableViewController.h"
#include "lattice/tables/LTTableViewDelegate.h"
#include "lattice/views/TextAlertView.h"
#include "platform/ui/CLLocationManager.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIImagePickerController.h"
#include "screens/compose/ZDAttachmentItem.h"
#include "screens/compose/ZDMessageAdvancedControllerDelegate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zd {

class ProgressHUD;
class UIResponder;
class Timer;
class UIImage;
class UIPopoverController;
class ZDMessageAdvancedController;

// Types the text into a responder that takes typed text, as if pasted at
// its caret; false for one that takes none. The clipboard is left alone.
bool insertTextIntoResponder(UIResponder& responder, const std::string& text);

// The page's rows: attachment items get the attachment cell.
class ZDMessageAdvancedDataSource : public LTSectionedDataSource {
public:
    using LTSectionedDataSource::LTSectionedDataSource;
    const LTTableCellClass& tableViewCellClassForObject(UITableView& tableView, const Ref<Object>& object) override;
};

// A tap on an action row starts its action, one on an attachment row
// offers what can be done with it; other rows go the table's usual way.
class ZDMessageAdvancedDelegate : public LTTableViewVarHeightDelegate {
public:
    using LTTableViewVarHeightDelegate::LTTableViewVarHeightDelegate;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
};

class ZDMessageAdvancedController : public LTTableViewController,
                                    public ZDAttachmentItemDelegate,
                                    public UIImagePickerControllerDelegate,
                                    public CLLocationManagerDelegate,
                                    public UIActionSheetDelegate,
                                    public TextAlertViewDelegate {
public:
    // The tags of the first section's rows.
    enum Row : int { AttachCamera = 0, AttachPhotos = 1, PostLocation = 2, WebLink = 3, ImageLink = 4, DeletePost = 5 };
    // Alert tags.
    enum AlertTag : long { WebLinkAlert = 1, ImageLinkAlert = 2, DeletePostAlert = 3 };
    static constexpr const char* StaticMapOption = "ZD_STATIC_MAP_URL";
    static constexpr const char* StaticMapPath = "/maps/api/staticmap";
    // A search with no fix taken by then ends as a location failure.
    static constexpr double LocationTimeoutSeconds = 30;

    ZDMessageAdvancedController();
    ~ZDMessageAdvancedController() override;

    std::int64_t forumID() const { return forumID_; }
    void setForumID(std::int64_t id) { forumID_ = id; }
    const std::optional<std::int64_t>& threadID() const { return threadID_; }
    void setThreadID(std::optional<std::int64_t> id) { threadID_ = id; }
    std::int64_t postStartTime() const { return postStartTime_; }
    void setPostStartTime(std::int64_t time) { postStartTime_ = time; }
    const std::string& body() const { return body_; }
    void setBody(std::string body) { body_ = std::move(body); }
    // Counted in characters (code points) of the body; -1: none known.
    long savedSelectionLocation() const { return savedSelectionLocation_; }
    void setSavedSelectionLocation(long location) { savedSelectionLocation_ = location; }
    long savedSelectionLength() const { return savedSelectionLength_; }
    void setSavedSelectionLength(long length) { savedSelectionLength_ = length; }
    bool canAttach() const { return canAttach_; }
    void setCanAttach(bool can) { canAttach_ = can; }
    bool canDelete() const { return canDelete_; }
    void setCanDelete(bool can) { canDelete_ = can; }
    Weak<ZDMessageAdvancedControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(Weak<ZDMessageAdvancedControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::vector<Ref<ZDAttachmentItem>>& attachments() const { return attachments_; }
    // In list order; an item still uploading has no id and gives none.
    std::vector<Value> getAttachmentIDs() const;
    // Some attachment has no id yet (uploading, or failed and not yet
    // removed): a post sent now would go without it.
    bool hasPendingAttachments() const;
    int runningUploads() const { return runningUploads_; }
    int finishedUploads() const { return finishedUploads_; }
    const Ref<UIImagePickerController>& picker() const { return picker_; }
    const Ref<UIPopoverController>& popover() const { return popover_; }
    const Ref<CLLocationManager>& locationManager() const { return locationManager_; }
    const Ref<ProgressHUD>& hud() const { return hud_; }
    int locationAttempts() const { return attempts_; }

    // Rebuilds both sections from the flags and the attachment list.
    void updateTableWithData();
    // Inserts at the saved caret and moves it past the text.
    void insertTextInBody(const std::string& text);
    void showLoading(bool show) override;

    // The rows' actions.
    void doAttachCamera(CGRect rowRect);
    void doAttachPhotos(CGRect rowRect);
    void doLink(bool webLink);
    void doDeletePost();
    void doPostLocation();
    void doAttachmentTapped(const Ref<ZDAttachmentItem>& item, NSIndexPath indexPath);

    // The picture as picked (from the file of that name, if any): scaled
    // and written as the preferences say, then uploaded. Null when
    // attaching is off, or when the file cannot be written (the person is
    // told).
    Ref<ZDAttachmentItem> addPicture(const Ref<UIImage>& picture, std::string name = {});
    // An attachment the forum already holds for this post (from a draft),
    // with the picture and name the draft kept of it, if any.
    Ref<ZDAttachmentItem> addUploadedAttachment(const Value& attachmentID, Ref<UIImage> picture = nullptr,
                                                std::string name = {});
    // Asks the item to delete itself; it leaves the list once that is done.
    void deleteAttachment(const Ref<ZDAttachmentItem>& item);
    // Passes the request on to the delegate.
    void deletePost(const std::string& message);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;

    // ZDAttachmentItemDelegate
    void attachmentItemDidStartUpload(ZDAttachmentItem& item) override;
    void attachmentItemDidFinishUpload(ZDAttachmentItem& item) override;
    void attachmentItemDidDelete(ZDAttachmentItem& item, bool duringUpload) override;
    void attachmentItemDidError(ZDAttachmentItem& item) override;
    void attachmentItemDidFinishDeletion(ZDAttachmentItem& item, bool removed) override;

    // UIImagePickerControllerDelegate
    void imagePickerControllerDidFinishPickingMediaWithInfo(UIImagePickerController& picker,
                                                            const UIImagePickerMediaInfo& info) override;
    void imagePickerControllerDidCancel(UIImagePickerController& picker) override;

    // CLLocationManagerDelegate
    void locationManagerDidUpdateToLocationFromLocation(CLLocationManager& manager, const Ref<CLLocation>& newLocation,
                                                        const Ref<CLLocation>& oldLocation) override;
    void locationManagerDidFailWithError(CLLocationManager& manager, const Error& error) override;

    // UIActionSheetDelegate, TextAlertViewDelegate
    void actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long buttonIndex) override;
    void alertViewClickedButtonAtIndex(TextAlertView& alert, long buttonIndex) override;

    // The longest side a picked picture keeps, by the quality preference.
    static int maximumSideForQuality(int quality);
    // The inline tag of an attachment for the current forum's engine.
    static std::string inlineAttachmentText(const std::string& attachmentID);
    // Whether a location update is taken: the update's number since the
    // search started, the fix's age in seconds and the accuracies (the
    // previous one absent on the first update).
    static bool acceptsFix(int attempt, double ageSeconds, double accuracy, std::optional<double> previousAccuracy);
    // The static map picture of a place; empty without the map service.
    static std::string staticMapURL(double latitude, double longitude);

protected:
    Ref<LTTableViewDelegate> createDelegate() override;

private:
    void showPicker(CGRect rowRect);
    void closePicker();
    void removeItem(ZDAttachmentItem& item);
    static void removePictureFile(const ZDAttachmentItem& item);
    void updateUploadActivityIndicator();
    void endLocationSearch();
    void locationFailed();
    void popToComposer();
    CGRect rowRect(NSIndexPath indexPath);

    std::int64_t forumID_ = 0;
    std::optional<std::int64_t> threadID_;
    std::int64_t postStartTime_ = 0;
    std::string body_;
    long savedSelectionLocation_ = -1;
    long savedSelectionLength_ = -1;
    bool canAttach_ = false;
    bool canDelete_ = false;
    Weak<ZDMessageAdvancedControllerDelegate> delegate_;
    std::vector<Ref<ZDAttachmentItem>> attachments_;
    int runningUploads_ = 0;
    int finishedUploads_ = 0;
    Ref<UIImagePickerController> picker_;
    Ref<UIPopoverController> popover_;
    Ref<CLLocationManager> locationManager_;
    Ref<Timer> locationTimer_;
    Ref<ZDAttachmentItem> tappedAttachment_;
    long tappedIndex_ = -1;
    Ref<ProgressHUD> hud_;
    int attempts_ = 0;
    Ref<UIActionSheet> sheet_;
    Ref<TextAlertView> alert_;
};

} // namespace zd
