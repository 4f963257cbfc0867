// ZDAttachmentItem: one picture attached to a post while it is written.
//
// The picture uploads at once with "upload_attachment", under the forum,
// thread and post start time of the post, showing its progress; the add-on
// answers an attachment id, which the post command later names. An upload
// is never retried on its own (a second try could attach the picture
// twice): a failure is shown and the item reports an error, so the person
// may pick the picture again. Deleting drops a running upload at once,
// sending nothing; a stored attachment is deleted with "delete_attachment"
// in the background, under an activity label, and the answer reaches the
// delegate with the reply: removed, or kept with the reason shown. An item
// that goes away cancels its request and hears nothing more.
// An item remembers the name of the file its picture was picked from and,
// for a draft kept on disk, a small copy of the picture: an attachment
// restored from a draft shows that picture, or its name when the picture
// is not there.
// ZDAttachmentItemCell shows an item as a row: the thumbnail (or the name)
// and the state.
#pragma once

#include "core/addon/ZDAddonRequests.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableItemCells.h"
#include "net/NKHTTPRequestDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UIAlertView.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zd {

class LTActivityLabel;
class LTImageView;
class UIImage;
class UILabel;
class ZDAttachmentItem;

// All optional.
class ZDAttachmentItemDelegate {
public:
    virtual ~ZDAttachmentItemDelegate() = default;
    virtual void attachmentItemDidStartUpload(ZDAttachmentItem&) {}
    virtual void attachmentItemDidFinishUpload(ZDAttachmentItem&) {}
    // The attachment is gone: dropped during its upload, or deleted by the add-on.
    virtual void attachmentItemDidDelete(ZDAttachmentItem&, bool /*duringUpload*/) {}
    // The person closed the alert of a failed upload.
    virtual void attachmentItemDidError(ZDAttachmentItem&) {}
    // The answer of a deletion that ran in the background: true when the
    // item should leave the list.
    virtual void attachmentItemDidFinishDeletion(ZDAttachmentItem&, bool /*removed*/) {}
};

class ZDAttachmentItem : public LTTableTextItem,
                         public ZDAddonRequestsDelegate,
                         public NKProgressDelegate,
                         public UIAlertViewDelegate {
public:
    static constexpr double UploadTimeOutSeconds = 120;
    static constexpr long ErrorAlertTag = 1;

    ZDAttachmentItem();
    ~ZDAttachmentItem() override;
    static Ref<ZDAttachmentItem> itemWithImage(Ref<UIImage> image, std::string imagePath, std::int64_t forumID,
                                               std::optional<std::int64_t> threadID, std::int64_t postStartTime);
    // One uploaded earlier: its id, and the picture and name kept with it
    // (either may be missing).
    static Ref<ZDAttachmentItem> itemWithAttachmentID(Value attachmentID, Ref<UIImage> picture, std::string name,
                                                      std::int64_t forumID, std::optional<std::int64_t> threadID,
                                                      std::int64_t postStartTime);

    Weak<ZDAttachmentItemDelegate> delegate() const { return delegate_; }
    void setDelegate(Weak<ZDAttachmentItemDelegate> delegate) { delegate_ = std::move(delegate); }
    const Ref<UIImage>& aImage() const { return image_; }
    const std::string& aImagePath() const { return imagePath_; }
    // The picked file's name; empty when the picture came from no file.
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    // What the row shows without a picture: the name, else the id.
    std::string displayName() const;
    // The picture made small, as JPEG, for a draft; nothing without one.
    const std::optional<Data>& draftPicture() const;
    // The upload or deletion under way; null when none.
    Ref<ZDFormDataRequest> request() const;
    const Ref<LTActivityLabel>& aActivity() const { return activity_; }
    const Ref<UILabel>& aDoneLabel() const { return doneLabel_; }
    std::int64_t forumID() const { return forumID_; }
    const std::optional<std::int64_t>& threadID() const { return threadID_; }
    std::int64_t postStartTime() const { return postStartTime_; }
    // Null until the upload has finished.
    const Value& attachmentID() const { return attachmentID_; }
    // Every attachment of the same post, this one included; not held.
    void setAttachments(std::vector<Weak<ZDAttachmentItem>> attachments) { attachments_ = std::move(attachments); }

    void startUpload();
    bool isUploading() const;
    bool isDeleting() const { return mode_ == Mode::Deleting && requests_->isLoading(); }
    // A running upload is dropped at once (answer true). Otherwise the
    // deletion runs in the background (nullopt) and its answer arrives
    // through attachmentItemDidFinishDeletion.
    std::optional<bool> doDelete();

    // ZDAddonRequestsDelegate: the alerts of a failed upload tell the
    // delegate when they close; those of a deletion only say why.
    void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) override;
    bool addonReplyRefused(ZDFormDataRequest& request, const AddonReply& reply) override;
    bool addonReplyUnreadable(ZDFormDataRequest& request) override;
    bool addonRequestFailed(ZDFormDataRequest& request) override;
    void addonRequestEndedWithAlert(ZDFormDataRequest& request) override;
    void setProgress(float progress) override;
    void alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex) override;
    void alertViewDidDismissWithButtonIndex(UIAlertView& alert, long buttonIndex) override;

private:
    enum class Mode { Uploading, Deleting };
    void dropRequest();
    void finishUpload(ZDFormDataRequest& request, const AddonReply& reply);
    void finishDeletion(bool removed);
    void showUploadAlert(const std::string& title, const std::string& message);
    void showDeleting(bool deleting);
    void showDone();

    Weak<ZDAttachmentItemDelegate> delegate_;
    Ref<UIImage> image_;
    std::string imagePath_;
    std::string name_;
    mutable std::optional<std::optional<Data>> draftPicture_;
    Ref<ZDAddonRequests> requests_;
    Ref<LTActivityLabel> activity_;
    Ref<UILabel> doneLabel_;
    std::int64_t forumID_ = 0;
    std::optional<std::int64_t> threadID_;
    std::int64_t postStartTime_ = 0;
    Value attachmentID_;
    Mode mode_ = Mode::Uploading;
    std::vector<Weak<ZDAttachmentItem>> attachments_;
};

class ZDAttachmentItemCell : public LTTableTextItemCell {
public:
    static constexpr CGFloat RowHeight = 120;
    // The thumbnail's side; a draft keeps its pictures this small.
    static constexpr int ThumbnailSide = 110;

    // Never reused: the reuse identifier is dropped.
    explicit ZDAttachmentItemCell(UITableViewCellStyle style = UITableViewCellStyleDefault,
                                  const std::string& reuseIdentifier = {});
    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);

    const Ref<LTImageView>& aImage();
    // The attachment's name, shown in the thumbnail's place when there is no picture.
    const Ref<UILabel>& nameLabel();
    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;

private:
    Ref<LTImageView> image_;
    Ref<UILabel> nameLabel_;
    // The labels of the item shown; the item owns them.
    Weak<LTActivityLabel> activity_;
    Weak<UILabel> doneLabel_;
};

} // namespace zd
