#include "screens/compose/ZDAttachmentItem.h"

#include "core/addon/AddonReply.h"
#include "core/addon/ZDFormDataRequest.h"
#include "core/state/DataManager.h"
#include "lattice/views/LTActivityLabel.h"
#include "lattice/views/LTImageView.h"
#include "lattice/views/LTSheetValues.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/net/URL.h"
#include "platform/ui/UILabel.h"

namespace zd {

namespace {

constexpr const char* ParseErrorMessage =
    "The remote server sent an unknown response.  This could be a result of the forum software plugin being "
    "outdated.  Please contact the forum administrator and notify them that there is an issue with the Zendrel "
    "plug-in.";

void showAlert(const std::string& title, const std::string& message, Weak<UIAlertViewDelegate> delegate, long tag) {
    auto alert = make<UIAlertView>(localizedString(title), message, std::move(delegate), localizedString("OK"));
    alert->setTag(tag);
    alert->show();
}

std::string connectionErrorMessage(const std::optional<Error>& error) {
    std::string reason;
    if (error) {
        const Error* cause = error->code() == NKConnectionFailureErrorType ? error->underlyingError() : nullptr;
        reason = (cause ? *cause : *error).localizedDescription();
    }
    std::string message = localizedString("Connection error: %@");
    if (size_t slot = message.find("%@"); slot != std::string::npos) message.replace(slot, 2, reason);
    return message;
}

} // namespace

ZDAttachmentItem::ZDAttachmentItem() {
    activity_ = make<LTActivityLabel>(CGRectZero, LTActivityLabelStyleWhiteBox, localizedString("Uploading..."));
    activity_->setBackgroundColor(UIColor::clearColor());
    doneLabel_ = make<UILabel>();
    // An empty address still makes the row selectable; the page handles the tap.
    setURL("");
}

ZDAttachmentItem::~ZDAttachmentItem() { dropRequest(); }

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

Ref<ZDAttachmentItem> ZDAttachmentItem::itemWithAttachmentID(Value attachmentID, std::int64_t forumID,
                                                             std::optional<std::int64_t> threadID,
                                                             std::int64_t postStartTime) {
    auto item = itemWithImage(nullptr, std::string(), forumID, threadID, postStartTime);
    item->attachmentID_ = std::move(attachmentID);
    item->showDone();
    return item;
}

bool ZDAttachmentItem::isUploading() const { return mode_ == Mode::Uploading && request_ && !request_->complete(); }

Ref<ZDFormDataRequest> ZDAttachmentItem::makeRequest(const std::string& command) {
    std::optional<std::string> endpoint = ZDFormDataRequest::forumEndpointURL();
    std::optional<zd::URL> url = endpoint ? zd::URL::parse(*endpoint) : std::nullopt;
    if (!url) return nullptr;
    auto request = ZDFormDataRequest::requestWithURL(*url);
    request->setPostValue(command, "cmd");
    return request;
}

void ZDAttachmentItem::dropRequest() {
    if (!request_) return;
    Ref<ZDFormDataRequest> request = std::move(request_);
    request->setDelegate(Weak<NKHTTPRequestDelegate>());
    request->setUploadProgressDelegate(Weak<NKProgressDelegate>());
    request->cancel();
}

// ---- Upload

void ZDAttachmentItem::startUpload() {
    Ref<ZDAttachmentItem> keep = self<ZDAttachmentItem>();
    if (auto delegate = delegate_.lock()) delegate->attachmentItemDidStartUpload(*this);
    dropRequest();
    Ref<ZDFormDataRequest> request = makeRequest("upload_attachment");
    if (!request) return;
    request->setFile(imagePath_, "attachment");
    request->setPostValue(Value(forumID_), "forumid");
    if (threadID_) request->setPostValue(Value(*threadID_), "threadid");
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
    request->setErrorCount(0);
    request->setMode(0);
    request->setTimeOutSeconds(UploadTimeOutSeconds);
    request->setNumberOfTimesToRetryOnTimeout(0);
    request->setShouldResendOnConnectionLoss(false);
    request->setDelegate(Weak<NKHTTPRequestDelegate>(keep));
    request->setShowAccurateProgress(true);
    request->setUploadProgressDelegate(Weak<NKProgressDelegate>(keep));
    mode_ = Mode::Uploading;
    request_ = request;
    request->startAsynchronous();
}

void ZDAttachmentItem::setProgress(float progress) {
    if (mode_ == Mode::Uploading) activity_->setProgress(progress);
}

void ZDAttachmentItem::requestFinished(NKHTTPRequest& request) {
    if (request_.get() != &request) return;
    Ref<ZDAttachmentItem> keep = self<ZDAttachmentItem>();
    if (mode_ == Mode::Deleting) finishDeletion(request, false);
    else finishUpload(request);
}

void ZDAttachmentItem::requestFailed(NKHTTPRequest& request) {
    if (request_.get() != &request) return;
    Ref<ZDAttachmentItem> keep = self<ZDAttachmentItem>();
    if (mode_ == Mode::Deleting) {
        finishDeletion(request, true);
        return;
    }
    std::string message = connectionErrorMessage(request.error());
    dropRequest();
    showAlert("Error", message, Weak<UIAlertViewDelegate>(keep), ErrorAlertTag);
}

void ZDAttachmentItem::finishUpload(NKHTTPRequest& request) {
    AddonReply reply = AddonReply::parse(request);
    dropRequest();
    Ref<ZDAttachmentItem> keep = self<ZDAttachmentItem>();
    if (!reply.isParsed()) {
        showAlert("Parse Error", localizedString(ParseErrorMessage), Weak<UIAlertViewDelegate>(keep), ErrorAlertTag);
        return;
    }
    if (!reply.succeeded()) {
        showAlert("Error", reply.message(), Weak<UIAlertViewDelegate>(keep), ErrorAlertTag);
        return;
    }
    attachmentID_ = reply.data()["attachmentid"];
    if (auto delegate = delegate_.lock()) delegate->attachmentItemDidFinishUpload(*this);
    showDone();
}

void ZDAttachmentItem::showDone() {
    doneLabel_->setFont(LTSheet().activityLabelFont());
    doneLabel_->setTextColor(LTSheet().tableActivityTextColor());
    doneLabel_->setBackgroundColor(UIColor::clearColor());
    doneLabel_->setText(localizedString("Done Uploading"));
    doneLabel_->setFrame(CGRectMake(138, 10, 130, 30));
    if (Ref<UIView> superview = activity_->superview()) superview->addSubview(doneLabel_);
    activity_->setHidden(true);
}

void ZDAttachmentItem::alertViewClickedButtonAtIndex(UIAlertView& alert, long) {
    if (alert.tag() != ErrorAlertTag) return;
    Ref<ZDAttachmentItem> keep = self<ZDAttachmentItem>();
    if (auto delegate = delegate_.lock()) delegate->attachmentItemDidError(*this);
}

// ---- Deletion

std::optional<bool> ZDAttachmentItem::doDelete() {
    Ref<ZDAttachmentItem> keep = self<ZDAttachmentItem>();
    if (isUploading() || (mode_ == Mode::Uploading && attachmentID_.isNull())) {
        // Nothing is stored yet; the add-on never hears of it.
        dropRequest();
        if (auto delegate = delegate_.lock()) delegate->attachmentItemDidDelete(*this, true);
        return true;
    }
    if (isDeleting()) return std::nullopt;
    Ref<ZDFormDataRequest> request = makeRequest("delete_attachment");
    if (!request) return false;
    request->setPostValue(attachmentID_, "attachmentid");
    request->setPostValue(Value(forumID_), "forumid");
    if (threadID_) request->setPostValue(Value(*threadID_), "threadid");
    request->setPostValue(Value(postStartTime_), "poststarttime");
    request->setErrorCount(0);
    request->setMode(1);
    request->setDelegate(Weak<NKHTTPRequestDelegate>(keep));
    mode_ = Mode::Deleting;
    request_ = request;
    showDeleting(true);
    request->startAsynchronous();
    return std::nullopt;
}

void ZDAttachmentItem::showDeleting(bool deleting) {
    activity_->setText(localizedString(deleting ? "Deleting..." : "Uploading..."));
    activity_->setHidden(!deleting);
    doneLabel_->setHidden(deleting);
    if (deleting && !activity_->superview())
        if (Ref<UIView> superview = doneLabel_->superview()) {
            activity_->setFrame(CGRectMake(120, 20, 170, 50));
            superview->addSubview(activity_);
        }
}

void ZDAttachmentItem::finishDeletion(NKHTTPRequest& request, bool transportFailed) {
    Ref<ZDAttachmentItem> keep = self<ZDAttachmentItem>();
    std::optional<Error> error = request.error();
    std::optional<AddonReply> reply;
    if (!transportFailed) reply = AddonReply::parse(request);
    dropRequest();
    showDeleting(false);
    bool removed = false;
    if (!reply) {
        showAlert("Error", connectionErrorMessage(error), Weak<UIAlertViewDelegate>(), 0);
    } else if (reply->succeeded()) {
        removed = true;
        if (auto delegate = delegate_.lock()) delegate->attachmentItemDidDelete(*this, false);
    } else {
        // The attachment is still on the forum: the item stays so that it
        // can be deleted again.
        std::string message = reply->isParsed() ? reply->message() : localizedString(ParseErrorMessage);
        showAlert(reply->isParsed() ? "Error" : "Parse Error", message, Weak<UIAlertViewDelegate>(), 0);
    }
    mode_ = Mode::Uploading;
    if (auto delegate = delegate_.lock()) delegate->attachmentItemDidFinishDeletion(*this, removed);
}

// ---- Cell

ZDAttachmentItemCell::ZDAttachmentItemCell(UITableViewCellStyle style, const std::string&)
    : LTTableTextItemCell(style, std::string()) {}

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

void ZDAttachmentItemCell::setObject(const Ref<Object>& object) {
    if (object && object == this->object()) return;
    LTTableTextItemCell::setObject(object);
    auto item = cast<ZDAttachmentItem>(object);
    if (!item) return;
    aImage()->setDefaultImage(item->aImage());
    aImage()->setUrlPath("");
    activity_ = item->aActivity();
    doneLabel_ = item->aDoneLabel();
    setNeedsLayout();
}

void ZDAttachmentItemCell::layoutSubviews() {
    LTTableTextItemCell::layoutSubviews();
    aImage()->setFrame(CGRectMake(5, 5, 110, 110));
    Ref<LTActivityLabel> activity = activity_.lock();
    Ref<UILabel> done = doneLabel_.lock();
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
