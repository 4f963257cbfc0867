/*
 * Holds one picture attached to a post and the table row that shows it. The item sends its upload
 * and its deletion through one ZDAddonRequests object, which hands replies, refusals and failures
 * back to the item as its delegate; the mode carried by each request tells the two apart. Results
 * go on to the item's own delegate, and two labels owned by the item show the state. The cell
 * borrows those labels and places whichever fits the state when it lays itself out.
 */
#include "screens/compose/ZDAttachmentItem.h"

#include "core/addon/AddonReply.h"
#include "core/addon/ReportAlertView.h"
#include "core/addon/ZDFormDataRequest.h"
#include "core/state/DataManager.h"
#include "lattice/views/LTActivityLabel.h"
#include "lattice/views/LTImageView.h"
#include "lattice/style/LTShadowStyles.h"
#include "lattice/views/LTSheetValues.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/ImageScaling.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/net/URL.h"
#include "platform/ui/UILabel.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {

enum RequestMode { UploadRequest = 0, DeleteRequest = 1 };

// Builds the text for a failed connection. A connection failure that wraps another error shows the
// inner one's description; any other error, or one with nothing inside, describes itself. With the
// reason "timed out" the untranslated text becomes "Connection error: timed out". Without an error
// the reason is empty.
std::string connectionErrorMessage(const std::optional<Error>& error) {
    std::string reason;
    if (error) {
        const Error* cause = error->code() == NKConnectionFailureErrorType ? error->underlyingError() : nullptr;
        reason = (cause ? *cause : *error).localizedDescription();
    }
    std::string message = localizedString("Connection error: %@");
    // Replaces the two characters of the placeholder. A translation that lacks it is returned
    // unchanged, without the reason.
    if (size_t slot = message.find("%@"); slot != std::string::npos) message.replace(slot, 2, reason);
    return message;
}

} // namespace

ZDAttachmentItem::ZDAttachmentItem() : requests_(make<ZDAddonRequests>(*this)) {
    activity_ = make<LTActivityLabel>(CGRectZero, LTActivityLabelStyleWhiteBox, localizedString("Uploading..."));
    activity_->setBackgroundColor(UIColor::clearColor());
    doneLabel_ = make<UILabel>();
    // An empty address still makes the row selectable; the page handles the tap.
    setURL("");
}

ZDAttachmentItem::~ZDAttachmentItem() { dropRequest(); }

// Only fills in the fields. Nothing is sent until startUpload is called.
Ref<ZDAttachmentItem> ZDAttachmentItem::itemWithImage(Ref<UIImage> image, std::string imagePath, std::int64_t forumID,
                                                      std::optional<std::int64_t> threadID, std::int64_t postStartTime) {
    auto item = make<ZDAttachmentItem>();
    item->image_ = std::move(image);
    item->imagePath_ = std::move(imagePath);
    item->forumID_ = forumID;
    item->threadID_ = threadID;
    item->postStartTime_ = postStartTime;
    return item;
}

Ref<ZDFormDataRequest> ZDAttachmentItem::request() const {
    std::vector<Ref<ZDFormDataRequest>> inFlight = requests_->inFlight();
    return inFlight.empty() ? nullptr : inFlight.front();
}

// An item restored this way stays in Uploading mode but already has an id. That id is what makes
// doDelete ask the add-on to delete the attachment instead of merely dropping an upload.
Ref<ZDAttachmentItem> ZDAttachmentItem::itemWithAttachmentID(Value attachmentID, Ref<UIImage> picture,
                                                             std::string name, std::int64_t forumID,
                                                             std::optional<std::int64_t> threadID,
                                                             std::int64_t postStartTime) {
    auto item = itemWithImage(std::move(picture), std::string(), forumID, threadID, postStartTime);
    item->attachmentID_ = std::move(attachmentID);
    item->name_ = std::move(name);
    // Neither label is in a view yet, so this only sets up the done label and hides the activity
    // label; the cell adds the right one at its next layout.
    item->showDone();
    return item;
}

std::string ZDAttachmentItem::displayName() const {
    if (!name_.empty()) return name_;
    std::string text = localizedString("Attachment %@");
    // An unnamed attachment with id 42 reads "Attachment 42" in the untranslated text.
    if (size_t slot = text.find("%@"); slot != std::string::npos) text.replace(slot, 2, attachmentID_.stringValue());
    return text;
}

// Made once: a draft is written again with every pause in typing.
const std::optional<Data>& ZDAttachmentItem::draftPicture() const {
    // The outer optional says whether the copy has been tried, the inner one whether there is a
    // picture. An item without an image therefore keeps an empty result and does not try again.
    if (!draftPicture_) {
        draftPicture_.emplace();
        if (image_)
            *draftPicture_ =
                UIImageJPEGRepresentation(scaleAndRotateImage(image_, ZDAttachmentItemCell::ThumbnailSide), 0.8);
    }
    return *draftPicture_;
}

bool ZDAttachmentItem::isUploading() const {
    Ref<ZDFormDataRequest> running = request();
    return mode_ == Mode::Uploading && running && !running->complete();
}

void ZDAttachmentItem::dropRequest() {
    // Progress is disconnected before cancelling, so that a request being dropped no longer moves
    // this item's activity label.
    for (const Ref<ZDFormDataRequest>& running : requests_->inFlight())
        running->setUploadProgressDelegate(Weak<NKProgressDelegate>());
    requests_->cancelAll();
}

// ---- Upload

void ZDAttachmentItem::startUpload() {
    // The delegate may let go of the item during the callback; this reference keeps it alive until
    // the method returns.
    Ref<ZDAttachmentItem> keep = self<ZDAttachmentItem>();
    if (auto delegate = delegate_.lock()) delegate->attachmentItemDidStartUpload(*this);
    // An earlier upload of this item must be gone before a new one starts, or both could store the
    // picture.
    dropRequest();
    Ref<ZDFormDataRequest> request = ZDAddonRequests::makeRequest(UploadRequest, "upload_attachment");
    if (!request) return;
    request->setFile(imagePath_, "attachment");
    request->setPostValue(Value(forumID_), "forumid");
    if (threadID_) request->setPostValue(Value(*threadID_), "threadid");
    // For phpBB the upload also names the attachments the post already has. With stored ids 7 and
    // 9 the field is "7;9". Items that are gone or have no id yet are skipped, which includes this
    // one on its first upload.
    if (DataManager::sharedDataManager()->isPHPBB()) {
        std::string ids;
        for (const Weak<ZDAttachmentItem>& link : attachments_) {
            Ref<ZDAttachmentItem> other = link.lock();
            if (!other || other->attachmentID_.isNull()) continue;
            if (!ids.empty()) ids += ";";
            ids += other->attachmentID_.stringValue();
        }
        request->setPostValue(ids, "attachmentids");
    }
    request->setPostValue(Value(postStartTime_), "poststarttime");
    request->setTimeOutSeconds(UploadTimeOutSeconds);
    request->setShowAccurateProgress(true);
    request->setUploadProgressDelegate(Weak<NKProgressDelegate>(keep));
    mode_ = Mode::Uploading;
    // A second try could attach the picture twice; the counts of the open
    // forum are not this reply's to change.
    requests_->start(request, {.passOnSharedKeys = false});
}

void ZDAttachmentItem::setProgress(float progress) {
    // The same label serves deletions, so progress counts only in Uploading mode.
    if (mode_ == Mode::Uploading) activity_->setProgress(progress);
}

void ZDAttachmentItem::addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) {
    Ref<ZDAttachmentItem> keep = self<ZDAttachmentItem>();
    if (request.mode() == DeleteRequest) {
        // The delegate hears of the deletion first, then finishDeletion restores the labels and
        // reports the final answer. The reference above keeps the item alive should the first
        // callback release it.
        if (auto delegate = delegate_.lock()) delegate->attachmentItemDidDelete(*this, false);
        finishDeletion(true);
        return;
    }
    finishUpload(request, reply);
}

bool ZDAttachmentItem::addonReplyRefused(ZDFormDataRequest& request, const AddonReply& reply) {
    // False leaves a refused deletion to the requests object; the item then learns of the end
    // through addonRequestEndedWithAlert. The unreadable and failed cases below divide the work in
    // the same way.
    if (request.mode() == DeleteRequest) return false;
    showUploadAlert("Error", reply.message());
    return true;
}

bool ZDAttachmentItem::addonReplyUnreadable(ZDFormDataRequest& request) {
    if (request.mode() == DeleteRequest) return false;
    // The report tells this item when it closes, as the other alerts of a
    // failed upload do.
    Ref<ReportAlertView> report = make<ReportAlertView>(request, Weak<UIAlertViewDelegate>(self<ZDAttachmentItem>()));
    // alertViewClickedButtonAtIndex ignores alerts without this tag, so the delegate would not
    // hear of the error.
    report->setTag(ErrorAlertTag);
    report->show();
    return true;
}

bool ZDAttachmentItem::addonRequestFailed(ZDFormDataRequest& request) {
    if (request.mode() == DeleteRequest) return false;
    request.setUploadProgressDelegate(Weak<NKProgressDelegate>());
    showUploadAlert("Error", connectionErrorMessage(request.error()));
    return true;
}

void ZDAttachmentItem::addonRequestEndedWithAlert(ZDFormDataRequest& request) {
    // The attachment is still on the forum: the item stays so that it can
    // be deleted again.
    if (request.mode() == DeleteRequest) finishDeletion(false);
}

// The title is translated here, but the message is shown as given: it is either the add-on's own
// words or already translated.
void ZDAttachmentItem::showUploadAlert(const std::string& title, const std::string& message) {
    auto alert = make<UIAlertView>(localizedString(title), message, Weak<UIAlertViewDelegate>(self<ZDAttachmentItem>()),
                                   localizedString("OK"));
    alert->setTag(ErrorAlertTag);
    alert->show();
}

void ZDAttachmentItem::finishUpload(ZDFormDataRequest& request, const AddonReply& reply) {
    const Value& id = reply.data()["attachmentid"];
    // Without an id the post cannot name the picture: the add-on did not
    // answer as it should, and the upload has failed like any other.
    if (id.isNull() || id.stringValue().empty()) {
        addonReplyUnreadable(request);
        return;
    }
    // The id is stored before the delegate is told, so the delegate can already read it from the
    // item.
    attachmentID_ = id;
    if (auto delegate = delegate_.lock()) delegate->attachmentItemDidFinishUpload(*this);
    showDone();
}

void ZDAttachmentItem::showDone() {
    doneLabel_->setFont(LTSheet().activityLabelFont());
    doneLabel_->setTextColor(LTSheet().tableActivityTextColor());
    doneLabel_->setBackgroundColor(UIColor::clearColor());
    doneLabel_->setText(localizedString("Done Uploading"));
    doneLabel_->setFrame(CGRectMake(138, 10, 130, 30));
    // If the activity label is in a row, the done label takes its place there at once, without
    // waiting for a new layout.
    if (Ref<UIView> superview = activity_->superview()) superview->addSubview(doneLabel_);
    activity_->setHidden(true);
}

void ZDAttachmentItem::alertViewClickedButtonAtIndex(UIAlertView& alert, long) {
    if (alert.tag() != ErrorAlertTag) return;
    Ref<ZDAttachmentItem> keep = self<ZDAttachmentItem>();
    // The item reports the error only once the person has answered the alert.
    if (auto delegate = delegate_.lock()) delegate->attachmentItemDidError(*this);
}

// Both callbacks lead to the same report, so only a ReportAlertView is passed on here; an ordinary
// alert has already reported through its click.
void ZDAttachmentItem::alertViewDidDismissWithButtonIndex(UIAlertView& alert, long buttonIndex) {
    // The report answers only when it has closed.
    if (dynamic_cast<ReportAlertView*>(&alert)) alertViewClickedButtonAtIndex(alert, buttonIndex);
}

// ---- Deletion

std::optional<bool> ZDAttachmentItem::doDelete() {
    Ref<ZDAttachmentItem> keep = self<ZDAttachmentItem>();
    // Uploading is also the resting mode, so the id decides: without one the upload is running,
    // failed or never began. A finished upload has an id and goes on to the request below.
    if (isUploading() || (mode_ == Mode::Uploading && attachmentID_.isNull())) {
        // Nothing is stored yet; the add-on never hears of it.
        dropRequest();
        if (auto delegate = delegate_.lock()) delegate->attachmentItemDidDelete(*this, true);
        return true;
    }
    // A second call during a deletion sends nothing more; the answer to the first request serves
    // both.
    if (isDeleting()) return std::nullopt;
    Ref<ZDFormDataRequest> request = ZDAddonRequests::makeRequest(DeleteRequest, "delete_attachment");
    // False means no request could be made. The mode and labels are still untouched, so the item
    // stays as it was.
    if (!request) return false;
    request->setPostValue(attachmentID_, "attachmentid");
    request->setPostValue(Value(forumID_), "forumid");
    if (threadID_) request->setPostValue(Value(*threadID_), "threadid");
    request->setPostValue(Value(postStartTime_), "poststarttime");
    mode_ = Mode::Deleting;
    showDeleting(true);
    requests_->start(request, {.passOnSharedKeys = false});
    return std::nullopt;
}

void ZDAttachmentItem::showDeleting(bool deleting) {
    activity_->setText(localizedString(deleting ? "Deleting..." : "Uploading..."));
    activity_->setHidden(!deleting);
    doneLabel_->setHidden(deleting);
    // A row laid out with only the done label has never held the activity label, as with a
    // restored attachment. It is added beside the done label, with the frame layoutSubviews uses.
    if (deleting && !activity_->superview())
        if (Ref<UIView> superview = doneLabel_->superview()) {
            activity_->setFrame(CGRectMake(120, 20, 170, 50));
            superview->addSubview(activity_);
        }
}

void ZDAttachmentItem::finishDeletion(bool removed) {
    Ref<ZDAttachmentItem> keep = self<ZDAttachmentItem>();
    showDeleting(false);
    // Back to the resting mode whatever the answer. A kept attachment still has its id, so another
    // doDelete sends a new request.
    mode_ = Mode::Uploading;
    if (auto delegate = delegate_.lock()) delegate->attachmentItemDidFinishDeletion(*this, removed);
}

// ---- Cell

ZDAttachmentItemCell::ZDAttachmentItemCell(UITableViewCellStyle style, const std::string&)
    : LTTableTextItemCell(style, std::string()) {}

// 120 points hold the 110 point thumbnail with a margin of 5 above and below.
CGFloat ZDAttachmentItemCell::tableViewRowHeightForObject(UITableView&, const Ref<Object>&) { return RowHeight; }

const Ref<LTImageView>& ZDAttachmentItemCell::aImage() {
    if (!image_) {
        image_ = make<LTImageView>();
        image_->setBackgroundColor(UIColor::clearColor());
        image_->setStyle(LTStyleSheet::globalStyleSheet() ? LTStyleSheet::globalStyleSheet()->styleWithSelector("dropdown")
                                                          : nullptr);
        image_->setContentMode(UIViewContentModeScaleAspectFit);
        contentView()->addSubview(image_);
    }
    return image_;
}

const Ref<UILabel>& ZDAttachmentItemCell::nameLabel() {
    if (!nameLabel_) {
        nameLabel_ = make<UILabel>();
        nameLabel_->setBackgroundColor(UIColor::clearColor());
        nameLabel_->setFont(LTSheet().activityLabelFont());
        nameLabel_->setTextColor(LTSheet().tableActivityTextColor());
        nameLabel_->setTextAlignment(UITextAlignment::Center);
        nameLabel_->setNumberOfLines(0);
        // A name longer than the frame holds loses its middle: the end
        // (the kind of file) and the start show.
        nameLabel_->setLineBreakMode(UILineBreakMode::MiddleTruncation);
        contentView()->addSubview(nameLabel_);
    }
    return nameLabel_;
}

void ZDAttachmentItemCell::setObject(const Ref<Object>& object) {
    // Setting the same item again changes nothing; a null object still reaches the base class.
    if (object && object == this->object()) return;
    LTTableTextItemCell::setObject(object);
    auto item = cast<ZDAttachmentItem>(object);
    if (!item) return;
    aImage()->setDefaultImage(item->aImage());
    aImage()->setUrlPath("");
    // Without its picture (a draft that kept none) the row says which
    // attachment it is rather than showing an empty frame.
    if (!item->aImage()) nameLabel()->setText(item->displayName());
    // Uses the field, not the accessor, so that a row with a picture doesn't create a name label
    // it has no use for.
    if (nameLabel_) nameLabel_->setHidden(item->aImage() != nullptr);
    activity_ = item->aActivity();
    doneLabel_ = item->aDoneLabel();
    setNeedsLayout();
}

void ZDAttachmentItemCell::layoutSubviews() {
    LTTableTextItemCell::layoutSubviews();
    const CGRect thumbnail = CGRectMake(5, 5, ThumbnailSide, ThumbnailSide);
    aImage()->setFrame(thumbnail);
    if (nameLabel_) {
        // Inside the frame the thumbnail draws (its shadow takes room on
        // the right and below), as far from each of its edges, and whole
        // lines only.
        CGRect inside = thumbnail;
        if (const Ref<LTStyle>& style = aImage()->style())
            if (Ref<LTShadowStyle> shadow = style->firstStyleOfClass<LTShadowStyle>())
                inside = UIEdgeInsetsInsetRect(thumbnail, shadow->shadowInsets());
        inside = CGRectInset(inside, 5, 5);
        if (const Ref<UIFont>& font = nameLabel_->font(); font && font->lineHeight() > 0) {
            // Without a shadow the inner height is 110 - 10 = 100. A line height of 18 gives 5
            // whole lines, 90 points, so 5 are taken off top and bottom and the text stays
            // centred. A line taller than the frame still counts as one, and the negative inset
            // then enlarges the frame to fit it.
            const CGFloat lines = std::max<CGFloat>(1, std::floor(inside.size.height / font->lineHeight()));
            inside = CGRectInset(inside, 0, (inside.size.height - lines * font->lineHeight()) / 2);
        }
        nameLabel_->setFrame(inside);
    }
    Ref<LTActivityLabel> activity = activity_.lock();
    Ref<UILabel> done = doneLabel_.lock();
    // A hidden or missing activity label means no work is shown, so the done label gets the place.
    // Adding a label here also takes it out of any view that held it before.
    if (!activity || activity->isHidden()) {
        if (done) {
            done->setFrame(CGRectMake(138, 10, 130, 30));
            contentView()->addSubview(done);
        }
    } else {
        activity->setFrame(CGRectMake(120, 20, 170, 50));
        contentView()->addSubview(activity);
    }
}

} // namespace zd
