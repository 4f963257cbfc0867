#include "lattice/photos/LTThumbsDataSource.h"

#include "lattice/core/LTCoreFunctions.h"
#include "lattice/network/LTURLCache.h"
#include "lattice/photos/LTPhotoSource.h"
#include "lattice/photos/LTThumbsTableViewCell.h"
#include "lattice/tables/LTTableItem.h"
#include "platform/foundation/Log.h"

namespace zd {

LTThumbsDataSource::LTThumbsDataSource(Ref<LTPhotoSource> photoSource,
                                       const Ref<LTThumbsTableViewCellDelegate>& delegate)
    : delegate_(delegate) {
    setPhotoSource(std::move(photoSource));
}

void LTThumbsDataSource::setPhotoSource(Ref<LTPhotoSource> source) {
    photoSource_ = std::move(source);
    setModel(photoSource_);
}

bool LTThumbsDataSource::hasMoreToLoad() const {
    return photoSource_ && photoSource_->maxPhotoIndex() + 1 < photoSource_->numberOfPhotos();
}

long LTThumbsDataSource::tableViewNumberOfRowsInSection(UITableView&, long) {
    if (!photoSource_ || photoSource_->maxPhotoIndex() < 0) return 0;
    const long loaded = photoSource_->maxPhotoIndex() + 1;
    const long columns = LTThumbMetrics::columnCount();
    return (loaded + columns - 1) / columns + (hasMoreToLoad() ? 1 : 0);
}

Ref<Object> LTThumbsDataSource::tableViewObjectForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    if (!photoSource_) return nullptr;
    const long row = indexPath.row;
    if (hasMoreToLoad() && row == tableViewNumberOfRowsInSection(tableView, 0) - 1) {
        const int loaded = photoSource_->maxPhotoIndex() + 1;
        const int total = photoSource_->numberOfPhotos();
        std::string subtitle =
            total < 0 ? format("Showing %s Photos", LTFormatInteger(loaded).c_str())
                      : format("Showing %s of %s Photos", LTFormatInteger(loaded).c_str(), LTFormatInteger(total).c_str());
        auto more = LTTableSubtitleItem::itemWithTextSubtitle<LTTableMoreButton>(
            LTLocalizedString("Load More Photos..."), std::move(subtitle));
        more->setModel(photoSource_);
        return more;
    }
    return photoSource_->photoAtIndex(static_cast<int>(row * LTThumbMetrics::columnCount()));
}

const LTTableCellClass& LTThumbsDataSource::tableViewCellClassForObject(UITableView& tableView,
                                                                         const Ref<Object>& object) {
    if (dynamic_cast<LTPhoto*>(object.get())) return LTTableCellClass::of<LTThumbsTableViewCell>();
    return LTTableViewDataSource::tableViewCellClassForObject(tableView, object);
}

void LTThumbsDataSource::tableViewCellWillAppearAtIndexPath(UITableView&, UITableViewCell& cell, NSIndexPath) {
    if (auto* thumbs = dynamic_cast<LTThumbsTableViewCell*>(&cell)) {
        thumbs->setDelegate(delegate_.lock());
        thumbs->setColumnCount(LTThumbMetrics::columnCount());
    }
}

std::string LTThumbsDataSource::titleForEmpty() { return LTLocalizedString("No Photos"); }

std::string LTThumbsDataSource::subtitleForEmpty() {
    return LTLocalizedString("This photo set contains no photos.");
}

Ref<UIImage> LTThumbsDataSource::imageForError(const Error*) {
    return LTURLCache::sharedCache()->imageForURL("bundle://Lattice.bundle/images/photoDefault.png");
}

std::string LTThumbsDataSource::subtitleForError(const Error&) {
    return LTLocalizedString("Unable to load this photo set.");
}

} // namespace zd
