/*
 * Translates between row numbers and objects by indexing or scanning one vector. Lookups by row
 * ignore the section, and found paths are given section 0.
 */
#include "lattice/tables/LTListDataSource.h"

#include "lattice/tables/LTTableItem.h"

#include <algorithm>

namespace zd {

Ref<Object> LTListDataSource::tableViewObjectForRowAtIndexPath(UITableView&, NSIndexPath indexPath) {
    if (indexPath.row < 0 || indexPath.row >= static_cast<long>(items_.size())) return nullptr;
    return items_[static_cast<std::size_t>(indexPath.row)];
}

std::optional<NSIndexPath> LTListDataSource::tableViewIndexPathForObject(UITableView&, const Ref<Object>& object) {
    // Compares references, not contents, so an equal but separate object is not found; a repeated
    // object gives its first row.
    auto found = std::find(items_.begin(), items_.end(), object);
    if (found == items_.end()) return std::nullopt;
    return NSIndexPath::indexPathForRow(found - items_.begin(), 0);
}

std::optional<NSIndexPath> LTListDataSource::indexPathOfItemWithUserInfo(const Ref<Object>& userInfo) const {
    for (std::size_t row = 0; row < items_.size(); ++row) {
        // Null rows and rows of other types fail the cast and are skipped.
        auto* item = dynamic_cast<const LTTableItem*>(items_[row].get());
        if (item && item->userInfo() == userInfo) return NSIndexPath::indexPathForRow(static_cast<long>(row), 0);
    }
    return std::nullopt;
}

} // namespace zd
