// ZDMessageAdvancedController: the composer's page of further controls, here
// the attachments of the post being written.
//
// The composer hands it the post's forum, thread, post start time, body and
// cursor, pushes it, and reads the body and cursor back when it returns. A
// picked picture is scaled to the quality the person chose, written to a
// temporary file and uploaded at once as an attachment row; tapping a row
// deletes that attachment (in the background, so other rows stay live); a
// row whose upload failed leaves after its alert. getAttachmentIDs answers
// the ids of the finished uploads in list order, for the post command. The
// links, location and post deletion of the full page are not built here;
// deletePost is passed on to the composer.
#pragma once

#include "lattice/tables/LTTableViewController.h"
#include "screens/compose/ZDAttachmentItem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zd {

class LTListDataSource;
class UIImage;
class ZDMessageAdvancedController;

class ZDMessageAdvancedControllerDelegate {
public:
    virtual ~ZDMessageAdvancedControllerDelegate() = default;
    virtual void deletePostMessage(ZDMessageAdvancedController&, const std::string& /*message*/) {}
};

class ZDMessageAdvancedController : public LTTableViewController, public ZDAttachmentItemDelegate {
public:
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
    int runningUploads() const { return runningUploads_; }
    int finishedUploads() const { return finishedUploads_; }

    // The picture as picked: scaled and written as the preferences say,
    // then uploaded. Null when attaching is off or the file cannot be written.
    Ref<ZDAttachmentItem> addPicture(const Ref<UIImage>& picture);
    // Asks the item to delete itself; it leaves the list once that is done.
    void deleteAttachment(const Ref<ZDAttachmentItem>& item);
    void deletePost(const std::string& message);

    void attachmentItemDidStartUpload(ZDAttachmentItem& item) override;
    void attachmentItemDidFinishUpload(ZDAttachmentItem& item) override;
    void attachmentItemDidDelete(ZDAttachmentItem& item, bool duringUpload) override;
    void attachmentItemDidError(ZDAttachmentItem& item) override;
    void attachmentItemDidFinishDeletion(ZDAttachmentItem& item, bool removed) override;

    // The longest side a picked picture keeps, by the quality preference.
    static int maximumSideForQuality(int quality);

protected:
    Ref<LTTableViewDelegate> createDelegate() override;
    void didSelectObjectAtIndexPath(const Ref<Object>& object, NSIndexPath indexPath) override;

private:
    void removeItem(ZDAttachmentItem& item);
    static void removePictureFile(const ZDAttachmentItem& item);
    void reloadRows();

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
    Ref<LTListDataSource> rows_;
    int runningUploads_ = 0;
    int finishedUploads_ = 0;
};

} // namespace zd
