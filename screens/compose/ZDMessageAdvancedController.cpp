/*
 * Runs a settings-style table page that edits a post's text and its pictures on behalf of a
 * composer. A tapped row reaches the table delegate, which calls the matching action on the
 * controller; links, inline tags and map pictures then go through insertTextInBody into the held
 * body, and the page pops. Pictures take a longer path: picker, scaling, scratch file, attachment
 * item, upload, with the item's callbacks keeping the upload counts, spinner and rows in step. The
 * attachment list is the shared state, and the table's second section must mirror its order.
 * Pickers, sheets, alerts, location updates and the timer all answer later through callbacks.
 */
#include "screens/compose/ZDMessageAdvancedController.h"

#include "core/state/DataManager.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableViewDelegate.h"
#include "lattice/views/LTActivityLabel.h"
#include "lattice/views/ProgressHUD.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DebugLog.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/ImageScaling.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UIResponder.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITextField.h"
#include "screens/common/ScratchPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

namespace zd {

namespace {

// Dereferences the shared manager without a check, so it must exist before the page is used.
// Options and preferences are read through it at each use, so a changed setting counts from the
// next call.
DataManager& data() { return *DataManager::sharedDataManager(); }

// The byte offset of the character (code point) at index, clamped to the text.
size_t byteOffsetOfCharacter(const std::string& text, long index) {
    // Walks the UTF-8 bytes and counts those that start a character. In "aéb", stored in four
    // bytes, index 2 skips the second byte of "é" and gives offset 3. An index past the last
    // character, or a negative one, matches nothing and gives the size of the text.
    size_t offset = 0;
    for (long seen = 0; offset < text.size(); ++offset) {
        // Bytes of the form 10xxxxxx continue a character. Stopping on one would let an insertion
        // split that character and leave invalid UTF-8.
        if ((static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) continue;
        if (seen++ == index) return offset;
    }
    return text.size();
}

// Counts the bytes that start a character, so "é" adds 1 though it takes two bytes. The saved
// caret is kept in this unit and must not be moved by std::string::size().
long characterCount(const std::string& text) {
    return static_cast<long>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// A row of the first section; its tag says what it does.
class ActionRow : public LTTableImageItem {
public:
    // One of the controller's Row values. The default 0 equals AttachCamera, so a row built
    // without imageRow has to set its own tag.
    int tag = 0;
};

Ref<ActionRow> imageRow(const char* title, const char* image, int tag) {
    // The item is made as an ActionRow, not as the plain image item, because the table delegate
    // recognises action rows by casting to that type.
    auto item = LTTableImageItem::itemWithTextImageURL<ActionRow>(localizedString(title), image);
    item->tag = tag;
    return item;
}

// Gives six decimals in fixed notation, so 37.5 becomes "37.500000" and a small value never turns
// into an exponent in the map address. A coordinate needs about a dozen characters, far below the
// buffer's 64.
std::string format6(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

} // namespace

bool insertTextIntoResponder(UIResponder& responder, const std::string& text) {
    // The cast is tried at run time, since a responder need not implement UIKeyInput. The pointer
    // form gives null for one that doesn't, where a reference cast would throw.
    auto* input = dynamic_cast<UIKeyInput*>(&responder);
    if (!input) return false;
    input->insertText(text);
    return true;
}

const LTTableCellClass& ZDMessageAdvancedDataSource::tableViewCellClassForObject(UITableView& tableView,
                                                                                 const Ref<Object>& object) {
    // Attachment items are picked out first; action rows fall through to the cell class the base
    // data source chooses.
    if (cast<ZDAttachmentItem>(object)) return LTTableCellClass::of<ZDAttachmentItemCell>();
    return LTSectionedDataSource::tableViewCellClassForObject(tableView, object);
}

ZDMessageAdvancedController::ZDMessageAdvancedController() {
    setTitle(localizedString("Advanced Controls"));
    setTableViewStyle(UITableViewStyleGrouped);
    setVariableHeightRows(true);
    // The picker, location manager and overlay are made once here and reused for the page's whole
    // life. viewDidLoad and the row actions use them without a null check.
    picker_ = make<UIImagePickerController>();
    locationManager_ = make<CLLocationManager>();
    hud_ = make<ProgressHUD>(LTScreenBounds());
}

ZDMessageAdvancedController::~ZDMessageAdvancedController() {
    // Ends the work that could outlive the page. Items still listed may have a scratch file, which
    // would otherwise stay on disk; those whose upload finished have lost theirs already, and
    // removing it again does no harm.
    if (locationTimer_) locationTimer_->invalidate();
    if (locationManager_) locationManager_->stopUpdatingLocation();
    for (const Ref<ZDAttachmentItem>& item : attachments_) removePictureFile(*item);
}

// Quality 2 has no case of its own: it and any unknown value get 640.
int ZDMessageAdvancedController::maximumSideForQuality(int quality) {
    switch (quality) {
    case 1: return 320;
    case 3: return 800;
    case 4: return 1024;
    case 5: return 1200;
    default: return 640;
    }
}

// ---- The page

void ZDMessageAdvancedController::viewDidLoad() {
    LTTableViewController::viewDidLoad();
    picker_->setPickerDelegate(self<ZDMessageAdvancedController>());
    navigationItem()->setLeftBarButtonItem(nullptr);
    hud_->setFrame(view()->bounds());
    view()->addSubview(hud_);
}

void ZDMessageAdvancedController::viewWillAppear(bool animated) {
    // The setters for the flags don't touch the table, so the rows are rebuilt at each appearance
    // to show what the composer has set since the last one.
    updateTableWithData();
    LTTableViewController::viewWillAppear(animated);
}

void ZDMessageAdvancedController::updateTableWithData() {
    const Value& options = data().options();
    // The option counts by being present, whatever its value. It hides the two rows that add
    // pictures, while attachments already in the list keep their section.
    bool attachRows = canAttach_ && !options.contains("ZD_HIDE_ATTACHMENT_BUTTON");
    LTSectionedDataSource::Rows rows;
    if (attachRows && UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceTypeCamera))
        rows.push_back(imageRow("Attach From Camera", "bundle://Camera.png", AttachCamera));
    if (attachRows && UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceTypePhotoLibrary))
        rows.push_back(imageRow("Attach From Photos", "bundle://FilmRoll.png", AttachPhotos));
    rows.push_back(imageRow("Web Link", "bundle://Network.png", WebLink));
    rows.push_back(imageRow("Image Link", "bundle://Network.png", ImageLink));
    // A position is only worth asking for when it can become a picture.
    if (CLLocationManager::locationServicesEnabled() && !staticMapURL(0, 0).empty())
        rows.push_back(imageRow("Post My Location", "bundle://Map.png", PostLocation));
    if (canDelete_) rows.push_back(imageRow("Delete Post", "bundle://Delete.png", DeletePost));

    // Section 0 is never empty, as the two link rows are added unconditionally. Section 1 exists
    // only while there are attachments and holds them in the order of attachments_;
    // attachmentItemDidError depends on both facts when it deletes a single row.
    std::vector<LTSectionedDataSource::Rows> lists{std::move(rows)};
    std::vector<std::string> titles{""};
    if (!attachments_.empty()) {
        lists.emplace_back(attachments_.begin(), attachments_.end());
        titles.push_back(localizedString("Image Attachments"));
    }
    // The data source is replaced as a whole, so row lists taken from the old one no longer
    // describe the table after this call.
    setDataSource(make<ZDMessageAdvancedDataSource>(std::move(lists), std::move(titles)));
    if (isViewLoaded()) tableView()->reloadData();
}

void ZDMessageAdvancedController::showLoading(bool show) {
    setLoadingView(show ? make<LTActivityLabel>(CGRectZero, LTActivityLabelStyleBlackBezel, localizedString("Loading..."))
                        : nullptr);
}

// Items without an id are skipped, so the result can be shorter than attachments() and its indexes
// need not match the rows.
std::vector<Value> ZDMessageAdvancedController::getAttachmentIDs() const {
    std::vector<Value> ids;
    for (const Ref<ZDAttachmentItem>& item : attachments_)
        if (!item->attachmentID().isNull()) ids.push_back(item->attachmentID());
    return ids;
}

bool ZDMessageAdvancedController::hasPendingAttachments() const {
    return std::any_of(attachments_.begin(), attachments_.end(),
                       [](const Ref<ZDAttachmentItem>& item) { return item->attachmentID().isNull(); });
}

void ZDMessageAdvancedController::insertTextInBody(const std::string& text) {
    // Without a caret the text goes at the end, so nothing typed is lost;
    // the composer then restores no caret.
    if (savedSelectionLocation_ < 0) {
        // The location stays negative here, so a further insertion is appended as well.
        body_ += text;
        return;
    }
    // An empty body has one possible caret position, so the saved location is replaced, not added
    // to. A location of 5 left from an earlier text would otherwise end up beyond the new one.
    if (body_.empty()) {
        body_ = text;
        savedSelectionLocation_ = characterCount(text);
        savedSelectionLength_ = 0;
        return;
    }
    // The caret is counted in characters but insert() wants bytes, hence the conversion. With body
    // "ab cd", caret 2 and text "XY", the body becomes "abXY cd" and the caret 4, so a second
    // insertion lands behind the first.
    body_.insert(byteOffsetOfCharacter(body_, savedSelectionLocation_), text);
    savedSelectionLocation_ += characterCount(text);
}

void ZDMessageAdvancedController::popToComposer() {
    if (Ref<UINavigationController> navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

CGRect ZDMessageAdvancedController::rowRect(NSIndexPath indexPath) { return tableView()->rectForRowAtIndexPath(indexPath); }

Ref<LTTableViewDelegate> ZDMessageAdvancedController::createDelegate() {
    return make<ZDMessageAdvancedDelegate>(self<ZDMessageAdvancedController>());
}

void ZDMessageAdvancedDelegate::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    using Page = ZDMessageAdvancedController;
    // The delegate holds its controller by a general type; the cast gives access to the page's
    // actions. If it fails, the tap is left to the base class below.
    auto page = std::dynamic_pointer_cast<Page>(controller());
    Ref<Object> object = objectAt(tableView, indexPath);
    auto item = cast<ZDAttachmentItem>(object);
    auto row = cast<ActionRow>(object);
    // The base class takes over the whole tap here, including what happens to the selection, as
    // the deselect at the end is skipped.
    if (!page || (!item && !row)) return LTTableViewVarHeightDelegate::tableViewDidSelectRowAtIndexPath(tableView, indexPath);
    if (item) {
        page->doAttachmentTapped(item, indexPath);
    } else {
        switch (row->tag) {
        // The rectangle is in the table's own coordinates. showPicker uses its middle to find the
        // row again.
        case Page::AttachCamera: page->doAttachCamera(tableView.rectForRowAtIndexPath(indexPath)); break;
        case Page::AttachPhotos: page->doAttachPhotos(tableView.rectForRowAtIndexPath(indexPath)); break;
        case Page::PostLocation: page->doPostLocation(); break;
        case Page::WebLink: page->doLink(true); break;
        case Page::ImageLink: page->doLink(false); break;
        case Page::DeletePost: page->doDeletePost(); break;
        default: break;
        }
    }
    // The actions show their pickers, sheets and alerts without waiting for an answer, so the
    // highlight fades while those are coming up.
    tableView.deselectRowAtIndexPath(indexPath, true);
}

bool ZDMessageAdvancedController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    // The portrait preference comes first and holds on the iPad too. Without it the iPad turns
    // every way and other devices all ways but upside down.
    if (data().pLockPortrait()) return orientation == UIInterfaceOrientationPortrait;
    return LTIsPad() || orientation != UIInterfaceOrientationPortraitUpsideDown;
}

void ZDMessageAdvancedController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    LTTableViewController::didRotateFromInterfaceOrientation(from);
    hud_->setFrame(LTScreenBounds());
    tableView()->reloadData();
}

// ---- Pictures

void ZDMessageAdvancedController::doAttachCamera(CGRect rect) {
    // Camera and library share one picker, so the source type has to be set before each showing or
    // the previous choice would come up again.
    picker_->setSourceType(UIImagePickerControllerSourceTypeCamera);
    showPicker(rect);
}

void ZDMessageAdvancedController::doAttachPhotos(CGRect rect) {
    picker_->setSourceType(UIImagePickerControllerSourceTypePhotoLibrary);
    showPicker(rect);
}

void ZDMessageAdvancedController::showPicker(CGRect rect) {
    picker_->setPickerDelegate(self<ZDMessageAdvancedController>());
    // Outside the iPad the picker covers the page as a modal view and popover_ stays unset.
    // closePicker tells the two cases apart by that member.
    if (!LTIsPad()) {
        presentModalViewController(picker_, true);
        return;
    }
    popover_ = make<UIPopoverController>(picker_);
    // The arrow follows the row as the table takes a turn's new width and
    // reloads: the row is measured again each time the popover is placed.
    const std::optional<NSIndexPath> row =
        tableView()->indexPathForRowAtPoint(CGPointMake(CGRectGetMidX(rect), CGRectGetMidY(rect)));
    popover_->presentPopoverFromRect(
        [weak = weakSelf<ZDMessageAdvancedController>(), row, rect] {
            Ref<ZDMessageAdvancedController> page = weak.lock();
            if (!page) return rect;
            // When no row was found under the tapped rectangle, the rectangle itself is the
            // fallback.
            CGRect now = row ? page->rowRect(*row) : rect;
            // Subtracting the scroll offset turns the table's content position into one within the
            // visible page, and the anchor is raised by 20 more. A row at y 300 in a table
            // scrolled by 100 gives 180.
            now.origin.y -= 20 + page->tableView()->contentOffset().y;
            return now;
        },
        view(), UIPopoverArrowDirectionAny, true);
}

void ZDMessageAdvancedController::closePicker() {
    // The popover is checked first and forgotten once dismissed, so a later call doesn't dismiss
    // it again. With neither a popover nor a modal view up, nothing happens.
    if (popover_) {
        popover_->dismissPopoverAnimated(true);
        popover_ = nullptr;
    } else if (modalViewController()) {
        dismissModalViewControllerAnimated(true);
    }
}

void ZDMessageAdvancedController::imagePickerControllerDidFinishPickingMediaWithInfo(UIImagePickerController&,
                                                                                     const UIImagePickerMediaInfo& info) {
    closePicker();
    // Only the last path component becomes the name: "/a/b/photo.jpg" gives "photo.jpg". A picture
    // that came without a path gets an empty name.
    addPicture(info.originalImage, info.path.empty() ? std::string() : std::filesystem::path(info.path).filename().string());
}

void ZDMessageAdvancedController::imagePickerControllerDidCancel(UIImagePickerController&) { closePicker(); }

// Scales the picture, encodes it, writes the scratch file, then lists the item and starts its
// upload. Each step that can fail comes before the item is listed, so a null result leaves the
// list and the counts as they were.
Ref<ZDAttachmentItem> ZDMessageAdvancedController::addPicture(const Ref<UIImage>& picture, std::string name) {
    if (!canAttach_ || !picture) return nullptr;
    Ref<UIImage> scaled = scaleAndRotateImage(picture, maximumSideForQuality(data().pImageAttachmentQuality()));
    // Type 2 selects PNG; any other value gives JPEG at the highest quality setting. The file
    // extension passed on below must follow the same choice.
    bool png = data().pImageAttachmentType() == 2;
    std::optional<Data> bytes = png ? UIImagePNGRepresentation(scaled) : UIImageJPEGRepresentation(scaled, 1.0);
    // Nothing is added then, and the person has been told why.
    std::string path = writePictureForUpload(bytes, png ? "png" : "jpg");
    if (path.empty()) {
        zdebug("attachments: the picked picture could not be written to the scratch folder");
        return nullptr;
    }

    auto item = ZDAttachmentItem::itemWithImage(scaled, path, forumID_, threadID_, postStartTime_);
    item->setName(std::move(name));
    // The delegate is set and the item listed before startUpload(), because the callbacks do the
    // counting and look the item up in attachments_.
    item->setDelegate(Weak<ZDAttachmentItemDelegate>(self<ZDMessageAdvancedController>()));
    attachments_.push_back(item);
    // Each item gets the full list, itself included, after every change to it. The references are
    // weak because strong ones would make the items keep one another alive.
    std::vector<Weak<ZDAttachmentItem>> all(attachments_.begin(), attachments_.end());
    for (const Ref<ZDAttachmentItem>& each : attachments_) each->setAttachments(all);
    item->startUpload();
    updateUploadActivityIndicator();
    updateTableWithData();
    // The delegate may let go of the page during the call; this reference keeps it alive until the
    // method has returned.
    Ref<ZDMessageAdvancedController> keep = self<ZDMessageAdvancedController>();
    if (auto delegate = delegate_.lock()) delegate->attachmentsDidChange(*this);
    return item;
}

// Lists an attachment without uploading anything, and without telling the delegate.
Ref<ZDAttachmentItem> ZDMessageAdvancedController::addUploadedAttachment(const Value& attachmentID,
                                                                        Ref<UIImage> picture, std::string name) {
    // An item without an id counts as pending. As nothing is uploaded here to give it one,
    // hasPendingAttachments() would stay true for as long as it was listed.
    if (attachmentID.isNull()) return nullptr;
    auto item = ZDAttachmentItem::itemWithAttachmentID(attachmentID, std::move(picture), std::move(name), forumID_,
                                                       threadID_, postStartTime_);
    item->setDelegate(Weak<ZDAttachmentItemDelegate>(self<ZDMessageAdvancedController>()));
    attachments_.push_back(item);
    std::vector<Weak<ZDAttachmentItem>> all(attachments_.begin(), attachments_.end());
    for (const Ref<ZDAttachmentItem>& each : attachments_) each->setAttachments(all);
    // Counted as a finished upload, so that deleting it later has something to take off in
    // attachmentItemDidDelete.
    ++finishedUploads_;
    // Before the view is loaded there is nothing to refresh; viewWillAppear builds the rows later.
    if (isViewLoaded()) updateTableWithData();
    return item;
}

// ---- Attachment rows

void ZDMessageAdvancedController::doAttachmentTapped(const Ref<ZDAttachmentItem>& item, NSIndexPath indexPath) {
    // The sheet's callback brings only the sheet and a button index, so the item it is about is
    // remembered here.
    tappedAttachment_ = item;
    tappedIndex_ = indexPath.row;
    sheet_ = make<UIActionSheet>(std::string(), Weak<UIActionSheetDelegate>(self<ZDMessageAdvancedController>()),
                                 std::string(), std::string());
    sheet_->setActionSheetStyle(UIActionSheetStyleDefault);
    // actionSheetClickedButtonAtIndex answers to this tag alone.
    sheet_->setTag(0);
    // An attachment is named inline only once it has an id; phpBB posts
    // list their attachments instead.
    if (!item->isUploading() && !data().isPHPBB()) sheet_->addButtonWithTitle(localizedString("Insert Inline"));
    sheet_->addButtonWithTitle(localizedString("Delete"));
    // Delete and Cancel move up one place when Insert Inline is left out. The cancel index is
    // therefore taken from the call that adds the button, and the click handler compares titles,
    // not positions.
    sheet_->setCancelButtonIndex(sheet_->addButtonWithTitle(localizedString("Cancel")));
    if (!LTIsPad()) {
        sheet_->showInView(view());
        return;
    }
    // Measured again as the sheet's popover is placed after a turn.
    sheet_->showFromRect(
        [weak = weakSelf<ZDMessageAdvancedController>(), indexPath] {
            Ref<ZDMessageAdvancedController> page = weak.lock();
            if (!page) return CGRectZero;
            return page->tableView()->convertRectToView(page->rowRect(indexPath), page->view().get());
        },
        view(), true);
}

// For id 42 this gives [attachment=42::] on IPB, [attachment=42] on MyBB and [ATTACH]42[/ATTACH]
// elsewhere. The engine is tested before the option, so ZD_FULL_INLINE_ATTACH has no effect on the
// first two. The newlines set the tag apart as a paragraph.
std::string ZDMessageAdvancedController::inlineAttachmentText(const std::string& id) {
    const DataManager& dm = data();
    if (dm.isIPB()) return "\n\n[attachment=" + id + "::]\n\n";
    if (dm.isMYBB()) return "\n\n[attachment=" + id + "]\n\n";
    if (dm.options().contains("ZD_FULL_INLINE_ATTACH")) return "\n\n[ATTACH=full]" + id + "[/ATTACH]\n\n";
    return "\n\n[ATTACH]" + id + "[/ATTACH]\n\n";
}

void ZDMessageAdvancedController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long buttonIndex) {
    if (sheet.tag() != 0 || buttonIndex < 0) return;
    std::string title = sheet.buttonTitleAtIndex(buttonIndex);
    // A copy is taken because removeItem clears tappedAttachment_ while the deletion below is
    // still using the item.
    Ref<ZDAttachmentItem> item = tappedAttachment_;
    // The id is tested again: the button was offered because no upload was running, which alone
    // doesn't prove that the item has an id.
    if (title == localizedString("Insert Inline") && item && !item->attachmentID().isNull()) {
        insertTextInBody(inlineAttachmentText(item->attachmentID().stringValue()));
        popToComposer();
    } else if (title == localizedString("Delete") && item) {
        deleteAttachment(item);
    }
}

void ZDMessageAdvancedController::deleteAttachment(const Ref<ZDAttachmentItem>& item) {
    // The sheet may have stayed open while the item left the list, for instance after a failed
    // upload. Such an item is not asked to delete itself.
    if (std::find(attachments_.begin(), attachments_.end(), item) == attachments_.end()) return;
    // The answer has three cases. True removes the row now, false keeps it, and an empty one keeps
    // it until attachmentItemDidFinishDeletion reports that the item was removed.
    std::optional<bool> answer = item->doDelete();
    if (answer && *answer) removeItem(*item);
}

// The scratch copy written for the upload goes when its upload has ended
// one way or another, and with its row.
void ZDMessageAdvancedController::removePictureFile(const ZDAttachmentItem& item) {
    // The error is dropped on purpose: this runs both when an upload ends and when the row goes,
    // so the file is often gone already. An item without a path has nothing to remove.
    std::error_code ignored;
    if (!item.aImagePath().empty()) std::filesystem::remove(item.aImagePath(), ignored);
}

void ZDMessageAdvancedController::removeItem(ZDAttachmentItem& item) {
    // The list may hold the last strong reference, and the item is still compared by address after
    // being erased from it.
    Ref<ZDAttachmentItem> keep = item.self<ZDAttachmentItem>();
    removePictureFile(item);
    std::erase_if(attachments_, [&](const Ref<ZDAttachmentItem>& each) { return each.get() == &item; });
    if (tappedAttachment_.get() == &item) tappedAttachment_ = nullptr;
    std::vector<Weak<ZDAttachmentItem>> all(attachments_.begin(), attachments_.end());
    for (const Ref<ZDAttachmentItem>& each : attachments_) each->setAttachments(all);
    updateTableWithData();
    // Called last, when list, neighbours and table agree again, so the delegate can query the page
    // from inside the call.
    if (auto delegate = delegate_.lock()) delegate->attachmentsDidChange(*this);
}

void ZDMessageAdvancedController::updateUploadActivityIndicator() {
    const Ref<UINavigationItem>& item = navigationItem();
    if (runningUploads_ > 0) {
        // A spinner already showing serves all running uploads, so a second upload doesn't replace
        // it. It goes when the count is back at zero.
        if (item->leftBarButtonItem()) return;
        auto spinner = make<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhite);
        spinner->setFrame(CGRectMake(0, 0, 20, 20));
        spinner->startAnimating();
        item->setLeftBarButtonItem(make<UIBarButtonItem>(spinner));
    } else {
        item->setLeftBarButtonItem(nullptr);
    }
}

void ZDMessageAdvancedController::attachmentItemDidStartUpload(ZDAttachmentItem&) {
    ++runningUploads_;
    updateUploadActivityIndicator();
}

void ZDMessageAdvancedController::attachmentItemDidFinishUpload(ZDAttachmentItem& item) {
    // Clamped at zero: a negative count would swallow the next start and leave the spinner hidden
    // during that upload.
    runningUploads_ = std::max(0, runningUploads_ - 1);
    ++finishedUploads_;
    // The forum has its copy now.
    removePictureFile(item);
    updateUploadActivityIndicator();
    Ref<ZDMessageAdvancedController> keep = self<ZDMessageAdvancedController>();
    if (auto delegate = delegate_.lock()) delegate->attachmentsDidChange(*this);
}

void ZDMessageAdvancedController::attachmentItemDidDelete(ZDAttachmentItem& item, bool duringUpload) {
    // Adjusts the counts alone; the row leaves through removeItem. An item deleted during its
    // upload comes off the running count if it has no id yet, and one deleted outside an upload
    // comes off the finished count.
    if (duringUpload && item.attachmentID().isNull()) runningUploads_ = std::max(0, runningUploads_ - 1);
    else if (!duringUpload) finishedUploads_ = std::max(0, finishedUploads_ - 1);
    updateUploadActivityIndicator();
}

// The failed row slides out on its own; the rows around it stay as they
// are (a rebuild would jump the list under the person's finger).
void ZDMessageAdvancedController::attachmentItemDidError(ZDAttachmentItem& item) {
    runningUploads_ = std::max(0, runningUploads_ - 1);
    // Erasing the item from both lists could otherwise free it while this method still compares
    // its address.
    Ref<ZDAttachmentItem> keep = item.self<ZDAttachmentItem>();
    auto source = std::dynamic_pointer_cast<ZDMessageAdvancedDataSource>(dataSource());
    auto listed = std::find_if(attachments_.begin(), attachments_.end(),
                               [&](const Ref<ZDAttachmentItem>& each) { return each.get() == &item; });
    // A working copy of the rows: the data source keeps its own until setItems hands over the
    // shortened lists.
    std::vector<LTSectionedDataSource::Rows> lists = source ? source->items() : std::vector<LTSectionedDataSource::Rows>{};
    const auto row = listed - attachments_.begin();
    // Deleting a single row needs a loaded table whose section 1 shows this very item at the same
    // index as attachments_. If any of that fails, removeItem rebuilds the table and tells the
    // delegate itself. The order of the tests matters, since the later ones index into what the
    // earlier ones have checked.
    if (!isViewLoaded() || listed == attachments_.end() || lists.size() < 2 || size_t(row) >= lists[1].size() ||
        lists[1][size_t(row)].get() != &item) {
        removeItem(item);
        updateUploadActivityIndicator();
        return;
    }
    removePictureFile(item);
    tableView()->beginUpdates();
    // The data source must lose the row before endUpdates(), when a table view compares its row
    // counts with the announced deletions. Section 1 stays even if this empties it, until
    // updateTableWithData next leaves it out.
    lists[1].erase(lists[1].begin() + row);
    source->setItems(std::move(lists));
    // The iterator is still valid because attachments_ has not been changed since the search.
    attachments_.erase(listed);
    tableView()->deleteRowsAtIndexPaths({NSIndexPath::indexPathForRow(long(row), 1)}, UITableViewRowAnimationLeft);
    tableView()->endUpdates();
    if (tappedAttachment_.get() == &item) tappedAttachment_ = nullptr;
    std::vector<Weak<ZDAttachmentItem>> all(attachments_.begin(), attachments_.end());
    for (const Ref<ZDAttachmentItem>& each : attachments_) each->setAttachments(all);
    updateUploadActivityIndicator();
    if (auto delegate = delegate_.lock()) delegate->attachmentsDidChange(*this);
}

void ZDMessageAdvancedController::attachmentItemDidFinishDeletion(ZDAttachmentItem& item, bool removed) {
    // A deletion that failed leaves the row in place, so the person can try again.
    if (removed) removeItem(item);
}

// ---- Links and the post's deletion

void ZDMessageAdvancedController::doLink(bool webLink) {
    alert_ = make<TextAlertView>(localizedString(webLink ? "Enter URL To Link" : "Enter Image URL"), "",
                                 Weak<TextAlertViewDelegate>(self<ZDMessageAdvancedController>()), std::nullopt,
                                 std::vector<std::string>{localizedString("OK"), localizedString("Cancel")});
    alert_->setStyle(TextAlertView::StyleInput);
    alert_->setButtonLayout(TextAlertView::ButtonLayoutNormal);
    // Both link alerts look alike to the callback, so the tag carries the choice between a URL and
    // an IMG tag.
    alert_->setTag(webLink ? WebLinkAlert : ImageLinkAlert);
    alert_->inputTextField()->setText("");
    alert_->show();
}

void ZDMessageAdvancedController::doDeletePost() {
    alert_ = make<TextAlertView>("", localizedString("Are you sure you wish to delete this post?"),
                                 Weak<TextAlertViewDelegate>(self<ZDMessageAdvancedController>()), std::nullopt,
                                 std::vector<std::string>{localizedString("Yes"), localizedString("No")});
    // Index 0 is "Yes", the first title in the list above; the two have to change together.
    alert_->setDestructiveButtonIndex(0);
    alert_->setTag(DeletePostAlert);
    alert_->show();
}

void ZDMessageAdvancedController::alertViewClickedButtonAtIndex(TextAlertView& alert, long buttonIndex) {
    Ref<ZDMessageAdvancedController> keep = self<ZDMessageAdvancedController>();
    // The title may be absent. An empty optional equals no string, so an index that names no
    // button falls out at the comparisons below.
    std::optional<std::string> title = alert.buttonTitleAtIndex(buttonIndex);
    switch (alert.tag()) {
    case WebLinkAlert:
    case ImageLinkAlert: {
        if (title != localizedString("OK")) return;
        std::string entry = alert.inputTextField()->text();
        // OK with nothing typed leaves the body alone and the page open, so no empty tag gets into
        // the post.
        if (entry.empty()) return;
        insertTextInBody(alert.tag() == WebLinkAlert ? "[URL]" + entry + "[/URL]" : "[IMG]" + entry + "[/IMG]");
        popToComposer();
        break;
    }
    case DeletePostAlert:
        if (title != localizedString("Yes")) return;
        deletePost("");
        popToComposer();
        break;
    default: break;
    }
}

void ZDMessageAdvancedController::deletePost(const std::string& message) {
    // If the delegate is gone, the request is dropped without notice.
    if (auto delegate = delegate_.lock()) delegate->deletePostMessage(*this, message);
}

// ---- Location

std::string ZDMessageAdvancedController::staticMapURL(double latitude, double longitude) {
    std::string service = data().options()[StaticMapOption].stringValue();
    // An empty result means that there is no map service; updateTableWithData calls this with 0, 0
    // just to learn that.
    if (service.empty()) return {};
    while (!service.empty() && service.back() == '/') service.pop_back();
    std::string lat = format6(latitude), lon = format6(longitude);
    // The place is both the centre and the marker of the picture. Trailing slashes were cut off
    // above because StaticMapPath starts with one.
    return service + StaticMapPath + "?center=" + lat + "," + lon + "&zoom=14&markers=" + lat + "," + lon +
           "&size=400x300&sensor=true";
}

bool ZDMessageAdvancedController::acceptsFix(int attempt, double ageSeconds, double accuracy,
                                             std::optional<double> previousAccuracy) {
    // An accuracy is an error radius in metres, so smaller is better. Below 50 the fix is taken at
    // once, before its age is looked at.
    if (accuracy < 50) return true;
    auto age = static_cast<long long>(std::trunc(ageSeconds));
    // Whole seconds are compared after cutting the fraction: an age of 4.9 passes and 5.0 does
    // not. The absolute value treats a timestamp ahead of the clock in the same way.
    if (std::llabs(age) > 4) return false;
    // The gain must exceed 10 metres. An 80 after a 95 is taken, as 80 is below 85; after an 85 it
    // is not, and has to wait for the fourth attempt, from which any recent fix will do.
    bool better = previousAccuracy && accuracy < *previousAccuracy - 10;
    return attempt > 3 || better;
}

void ZDMessageAdvancedController::doPostLocation() {
    // Keeps the person from going back during the search; endLocationSearch brings the button back
    // on success and failure alike.
    navigationItem()->setHidesBackButton(true, true);
    hud_->setLabelText(localizedString("Finding Location..."));
    view()->bringSubviewToFront(hud_);
    hud_->show(true);
    attempts_ = 0;
    locationManager_->setDelegate(self<ZDMessageAdvancedController>());
    locationManager_->setDesiredAccuracy(kCLLocationAccuracyBest);
    locationManager_->setDistanceFilter(kCLDistanceFilterNone);
    // A search that never settles on a fix would keep the page covered.
    if (locationTimer_) locationTimer_->invalidate();
    // Held weakly so that a waiting timer doesn't keep a closed page alive.
    Weak<ZDMessageAdvancedController> weak = self<ZDMessageAdvancedController>();
    locationTimer_ = Timer::scheduled(LocationTimeoutSeconds, false, [weak](Timer&) {
        if (Ref<ZDMessageAdvancedController> page = weak.lock()) page->locationFailed();
    });
    // Started last, once the delegate, the accuracy settings, the attempt count and the time limit
    // are in place for the first update.
    locationManager_->startUpdatingLocation();
}

// The shared end of a search, for a fix taken, an error or the time limit. Stopping both the
// updates and the timer keeps a finished search from inserting a second map or reporting a failure
// afterwards.
void ZDMessageAdvancedController::endLocationSearch() {
    attempts_ = 0;
    locationManager_->stopUpdatingLocation();
    if (locationTimer_) {
        locationTimer_->invalidate();
        locationTimer_ = nullptr;
    }
    hud_->hide(true);
    navigationItem()->setHidesBackButton(false, true);
}

void ZDMessageAdvancedController::locationManagerDidUpdateToLocationFromLocation(CLLocationManager&,
                                                                                  const Ref<CLLocation>& fix,
                                                                                  const Ref<CLLocation>& previous) {
    if (!fix) return;
    ++attempts_;
    // Seconds between the time the fix was measured and now.
    double age = Clock::now().seconds - fix->timestamp();
    // The manager's previous fix may be an earlier search's: only a fix of
    // this search counts as the one to beat.
    std::optional<double> previousAccuracy;
    if (previous && attempts_ > 1) previousAccuracy = previous->horizontalAccuracy();
    // A rejected fix leaves the search running; the next update, an error or the timer decides.
    if (!acceptsFix(attempts_, age, fix->horizontalAccuracy(), previousAccuracy)) return;
    // Ended before the page pops, so the overlay is gone and the back button restored when the
    // page is next shown.
    endLocationSearch();
    insertTextInBody("\n\n[IMG]" + staticMapURL(fix->coordinate().latitude, fix->coordinate().longitude) + "[/IMG]\n\n");
    popToComposer();
}

void ZDMessageAdvancedController::locationManagerDidFailWithError(CLLocationManager&, const Error&) { locationFailed(); }

// Reached from the location manager's error and from the timer. The body is untouched and the page
// stays open, so the row can be tapped again. The alert has no delegate, as nothing depends on its
// being closed.
void ZDMessageAdvancedController::locationFailed() {
    endLocationSearch();
    auto alert = make<UIAlertView>(localizedString("Error"), localizedString("Error obtaining location"),
                                   Weak<UIAlertViewDelegate>(), localizedString("OK"));
    alert->show();
}

} // namespace zd
