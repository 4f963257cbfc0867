#include "screens/compose/ZDMessageAdvancedController.h"

#include "core/state/DataManager.h"
#include "lattice/tables/LTListDataSource.h"
#include "lattice/tables/LTTableViewDelegate.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/ImageScaling.h"
#include "platform/graphics/UIImage.h"

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace zd {

namespace {

// Rows of attachments are drawn by the attachment cell.
class AttachmentRows : public LTListDataSource {
public:
    const LTTableCellClass& tableViewCellClassForObject(UITableView& tableView, const Ref<Object>& object) override {
        if (cast<ZDAttachmentItem>(object)) return LTTableCellClass::of<ZDAttachmentItemCell>();
        return LTListDataSource::tableViewCellClassForObject(tableView, object);
    }
};

// Writes the bytes to a new file "image-N.ext" in the program's scratch
// folder, readable by the person alone. The file is created exclusively,
// so a name placed there first (a link elsewhere) is never written
// through. Empty on failure.
std::string writeTemporaryPicture(const Data& bytes, const char* extension) {
    static std::mt19937 generator{std::random_device{}()};
    const std::filesystem::path folder = Paths::scratchDirectory();
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, code);
    if (code) return {};
    for (int attempt = 0; attempt < 16; ++attempt) {
        auto name = "image-" + std::to_string(std::uniform_int_distribution<std::uint32_t>()(generator)) + "." + extension;
        std::string path = (folder / name).string();
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        std::FILE* file = ::fdopen(fd, "wb");
        if (!file) {
            ::close(fd);
            std::filesystem::remove(path, code);
            return {};
        }
        bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        written = std::fclose(file) == 0 && written;
        if (written) return path;
        std::filesystem::remove(path, code);
        return {};
    }
    return {};
}

} // namespace

ZDMessageAdvancedController::ZDMessageAdvancedController() {
    setTitle(localizedString("Advanced"));
    rows_ = make<AttachmentRows>();
}

int ZDMessageAdvancedController::maximumSideForQuality(int quality) {
    switch (quality) {
    case 1: return 320;
    case 3: return 800;
    case 4: return 1024;
    case 5: return 1200;
    default: return 640;
    }
}

std::vector<Value> ZDMessageAdvancedController::getAttachmentIDs() const {
    std::vector<Value> ids;
    for (const Ref<ZDAttachmentItem>& item : attachments_)
        if (!item->attachmentID().isNull()) ids.push_back(item->attachmentID());
    return ids;
}

void ZDMessageAdvancedController::reloadRows() {
    std::vector<Ref<Object>> items(attachments_.begin(), attachments_.end());
    rows_->setItems(std::move(items));
    setDataSource(rows_);
    if (isViewLoaded()) tableView()->reloadData();
}

Ref<ZDAttachmentItem> ZDMessageAdvancedController::addPicture(const Ref<UIImage>& picture) {
    if (!canAttach_ || !picture) return nullptr;
    const DataManager& data = *DataManager::sharedDataManager();
    Ref<UIImage> scaled = scaleAndRotateImage(picture, maximumSideForQuality(data.pImageAttachmentQuality()));
    bool png = data.pImageAttachmentType() == 2;
    std::optional<Data> bytes = png ? UIImagePNGRepresentation(scaled) : UIImageJPEGRepresentation(scaled, 1.0);
    std::string path = bytes ? writeTemporaryPicture(*bytes, png ? "png" : "jpg") : std::string();
    if (path.empty()) {
        zlog("attachments: the picked picture could not be written to the temporary folder");
        return nullptr;
    }

    auto item = ZDAttachmentItem::itemWithImage(scaled, path, forumID_, threadID_, postStartTime_);
    item->setDelegate(Weak<ZDAttachmentItemDelegate>(self<ZDMessageAdvancedController>()));
    attachments_.push_back(item);
    std::vector<Weak<ZDAttachmentItem>> all(attachments_.begin(), attachments_.end());
    for (const Ref<ZDAttachmentItem>& each : attachments_) each->setAttachments(all);
    reloadRows();
    item->startUpload();
    return item;
}

void ZDMessageAdvancedController::deleteAttachment(const Ref<ZDAttachmentItem>& item) {
    if (std::find(attachments_.begin(), attachments_.end(), item) == attachments_.end()) return;
    std::optional<bool> answer = item->doDelete();
    if (answer && *answer) removeItem(*item);
}

ZDMessageAdvancedController::~ZDMessageAdvancedController() {
    for (const Ref<ZDAttachmentItem>& item : attachments_) removePictureFile(*item);
}

// The scratch copy written for the upload goes with its row.
void ZDMessageAdvancedController::removePictureFile(const ZDAttachmentItem& item) {
    std::error_code ignored;
    if (!item.aImagePath().empty()) std::filesystem::remove(item.aImagePath(), ignored);
}

void ZDMessageAdvancedController::removeItem(ZDAttachmentItem& item) {
    removePictureFile(item);
    std::erase_if(attachments_, [&](const Ref<ZDAttachmentItem>& each) { return each.get() == &item; });
    std::vector<Weak<ZDAttachmentItem>> all(attachments_.begin(), attachments_.end());
    for (const Ref<ZDAttachmentItem>& each : attachments_) each->setAttachments(all);
    reloadRows();
}

void ZDMessageAdvancedController::deletePost(const std::string& message) {
    if (auto delegate = delegate_.lock()) delegate->deletePostMessage(*this, message);
}

Ref<LTTableViewDelegate> ZDMessageAdvancedController::createDelegate() {
    return make<LTTableViewVarHeightDelegate>(self<ZDMessageAdvancedController>());
}

void ZDMessageAdvancedController::didSelectObjectAtIndexPath(const Ref<Object>& object, NSIndexPath) {
    if (auto item = cast<ZDAttachmentItem>(object)) deleteAttachment(item);
}

void ZDMessageAdvancedController::attachmentItemDidStartUpload(ZDAttachmentItem&) { ++runningUploads_; }

void ZDMessageAdvancedController::attachmentItemDidFinishUpload(ZDAttachmentItem& item) {
    // The forum has the picture now; the copy goes.
    removePictureFile(item);
    --runningUploads_;
    ++finishedUploads_;
}

void ZDMessageAdvancedController::attachmentItemDidDelete(ZDAttachmentItem& item, bool duringUpload) {
    if (duringUpload && item.attachmentID().isNull()) --runningUploads_;
    else if (!duringUpload) --finishedUploads_;
}

void ZDMessageAdvancedController::attachmentItemDidError(ZDAttachmentItem& item) {
    --runningUploads_;
    Ref<ZDAttachmentItem> keep = item.self<ZDAttachmentItem>();
    removeItem(item);
}

void ZDMessageAdvancedController::attachmentItemDidFinishDeletion(ZDAttachmentItem& item, bool removed) {
    if (removed) removeItem(item);
}

} // namespace zd
