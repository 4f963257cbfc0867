/*
 * Serves rows from several lists, pairing each list with the section title at the same index. When
 * there are no titles at all (sections_ is nullopt), the table has a single section and only the
 * first list is used. Access by section goes through listAt(), which logs bad indexes and returns
 * null, so callers fall back to zero rows, a null object or no removal. Searches walk the lists
 * directly and return the first match.
 */
#include "lattice/tables/LTSectionedDataSource.h"

#include "lattice/tables/LTTableItem.h"
#include "platform/foundation/Log.h"

#include <algorithm>

namespace zd {

LTSectionedDataSource::LTSectionedDataSource(std::vector<Rows> lists, std::optional<std::vector<std::string>> sections)
    : lists_(std::move(lists)), sections_(std::move(sections)) {}

// Builds sections from a flat sequence in which each string opens a section and the objects after
// it become its rows. For example "A", a1, a2, "B" gives A two rows and B none. Objects before the
// first string are dropped.
Ref<LTSectionedDataSource> LTSectionedDataSource::dataSourceWithObjects(
    std::vector<std::variant<std::string, Ref<Object>>> objects) {
    std::vector<std::string> titles;
    std::vector<Rows> lists;
    for (auto& entry : objects) {
        if (auto* title = std::get_if<std::string>(&entry)) {
            titles.push_back(std::move(*title));
            // An empty list is added with each title, so the two vectors keep the same length.
            lists.emplace_back();
        } else if (!lists.empty()) {
            lists.back().push_back(std::move(std::get<Ref<Object>>(entry)));
        }
    }
    return make<LTSectionedDataSource>(std::move(lists), std::move(titles));
}

// Titles and lists are collected separately and matched by position, so "A", rows1, "B", rows2
// pairs as written. Their counts are not compared: a title without a list becomes a section with
// zero rows.
Ref<LTSectionedDataSource> LTSectionedDataSource::dataSourceWithArrays(std::vector<std::variant<std::string, Rows>> arrays) {
    std::vector<std::string> titles;
    std::vector<Rows> lists;
    for (auto& entry : arrays) {
        if (auto* title = std::get_if<std::string>(&entry))
            titles.push_back(std::move(*title));
        else
            lists.push_back(std::move(std::get<Rows>(entry)));
    }
    // Without any titles this passes an empty vector, not nullopt, so the source reports zero
    // sections rather than one untitled section.
    return make<LTSectionedDataSource>(std::move(lists), std::move(titles));
}

// Finds the rows of a section, or null; what names the operation for the log. The pointer goes
// into lists_, so it is invalid once a list is added or erased.
LTSectionedDataSource::Rows* LTSectionedDataSource::listAt(long section, const char* what) {
    long lists = sections_ ? static_cast<long>(lists_.size()) : 1;
    if (section < 0 || section >= lists || (!sections_ && lists_.empty())) {
        // Section 0 of an untitled source with no lists is simply empty, so it is not logged.
        if (sections_ || section != 0) logLine(std::string("sectioned data source: ") + what + " in section " +
                                               std::to_string(section) + " ignored, no such section");
        return nullptr;
    }
    return &lists_[static_cast<std::size_t>(section)];
}

long LTSectionedDataSource::numberOfSectionsInTableView(UITableView&) {
    // Sections are counted by titles, not by lists.
    return sections_ ? static_cast<long>(sections_->size()) : 1;
}

long LTSectionedDataSource::tableViewNumberOfRowsInSection(UITableView&, long section) {
    Rows* list = listAt(section, "row count");
    return list ? static_cast<long>(list->size()) : 0;
}

std::string LTSectionedDataSource::tableViewTitleForHeaderInSection(UITableView&, long section) {
    // Unlike the row lookups, a section out of range gives an empty title without a log line.
    if (!sections_ || section < 0 || section >= static_cast<long>(sections_->size())) return {};
    return (*sections_)[static_cast<std::size_t>(section)];
}

Ref<Object> LTSectionedDataSource::tableViewObjectForRowAtIndexPath(UITableView&, NSIndexPath indexPath) {
    Rows* list = listAt(indexPath.section, "row");
    if (!list) return nullptr;
    if (indexPath.row < 0 || indexPath.row >= static_cast<long>(list->size())) {
        logLine("sectioned data source: row " + std::to_string(indexPath.row) + " of section " +
                std::to_string(indexPath.section) + " ignored, past the rows");
        return nullptr;
    }
    return (*list)[static_cast<std::size_t>(indexPath.row)];
}

std::optional<NSIndexPath> LTSectionedDataSource::tableViewIndexPathForObject(UITableView&, const Ref<Object>& object) {
    for (std::size_t section = 0; section < lists_.size(); ++section) {
        const Rows& list = lists_[section];
        // Matches the very same object, not an equal one.
        auto found = std::find(list.begin(), list.end(), object);
        if (found != list.end())
            return NSIndexPath::indexPathForRow(found - list.begin(), sections_ ? static_cast<long>(section) : 0);
        if (!sections_) break;
    }
    return std::nullopt;
}

std::optional<NSIndexPath> LTSectionedDataSource::indexPathOfItemWithUserInfo(const Ref<Object>& userInfo) const {
    for (std::size_t section = 0; section < lists_.size(); ++section) {
        const Rows& list = lists_[section];
        for (std::size_t row = 0; row < list.size(); ++row) {
            auto* item = dynamic_cast<const LTTableItem*>(list[row].get());
            if (item && item->userInfo() == userInfo)
                return NSIndexPath::indexPathForRow(static_cast<long>(row), static_cast<long>(section));
        }
        // Stops after the first list when there are no titles, including when the title vector is
        // present but empty.
        if (!sections_ || sections_->empty()) break;
    }
    return std::nullopt;
}

// Returns true only when the whole section went. False covers both an ordinary row removal and a
// rejected index, so it does not tell the caller whether a row was removed.
bool LTSectionedDataSource::removeItemAtIndexPathAndSectionIfEmpty(NSIndexPath indexPath, bool removeSection) {
    Rows* list = listAt(indexPath.section, "removal");
    if (!list) return false;
    if (indexPath.row < 0 || indexPath.row >= static_cast<long>(list->size())) {
        logLine("sectioned data source: removal of row " + std::to_string(indexPath.row) + " of section " +
                std::to_string(indexPath.section) + " ignored, past the rows");
        return false;
    }
    list->erase(list->begin() + indexPath.row);
    // An untitled source keeps its list even when the last row goes.
    if (sections_ && list->empty() && removeSection) {
        auto section = static_cast<std::size_t>(indexPath.section);
        // List and title are erased together so later sections stay paired: removing section 1
        // moves both halves of section 2 down to 1. From here list must not be used. The check
        // below covers a list that has no title.
        lists_.erase(lists_.begin() + static_cast<long>(section));
        if (section < sections_->size()) sections_->erase(sections_->begin() + static_cast<long>(section));
        return true;
    }
    return false;
}

} // namespace zd
