// LTSectionedDataSource: rows in titled sections.
//
// Without titles it is one flat list in a single section; with titles
// (even none) each title has its own list. Built from a run of objects, a
// text opens a section and the objects after it fill it. An index path
// outside the lists is answered with nothing and logged, never read.
#pragma once

#include "lattice/tables/LTTableViewDataSource.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zd {

class LTSectionedDataSource : public LTTableViewDataSource {
public:
    using Rows = std::vector<Ref<Object>>;

    LTSectionedDataSource() = default;
    // With titles, one list per title; without, lists holds the flat list
    // as its only entry.
    LTSectionedDataSource(std::vector<Rows> lists, std::optional<std::vector<std::string>> sections);
    static Ref<LTSectionedDataSource> dataSourceWithItemsSections(std::vector<Rows> lists,
                                                                  std::optional<std::vector<std::string>> sections) {
        return make<LTSectionedDataSource>(std::move(lists), std::move(sections));
    }
    // A text opens a section; objects before the first text are dropped.
    static Ref<LTSectionedDataSource> dataSourceWithObjects(std::vector<std::variant<std::string, Ref<Object>>> objects);
    // Texts are the titles, row lists the sections, each in order.
    static Ref<LTSectionedDataSource> dataSourceWithArrays(std::vector<std::variant<std::string, Rows>> arrays);

    const std::vector<Rows>& items() const { return lists_; }
    void setItems(std::vector<Rows> lists) { lists_ = std::move(lists); }
    const std::optional<std::vector<std::string>>& sections() const { return sections_; }
    void setSections(std::optional<std::vector<std::string>> sections) { sections_ = std::move(sections); }

    long numberOfSectionsInTableView(UITableView&) override;
    long tableViewNumberOfRowsInSection(UITableView&, long section) override;
    std::string tableViewTitleForHeaderInSection(UITableView&, long section) override;
    Ref<Object> tableViewObjectForRowAtIndexPath(UITableView&, NSIndexPath indexPath) override;
    std::optional<NSIndexPath> tableViewIndexPathForObject(UITableView&, const Ref<Object>& object) override;
    std::optional<NSIndexPath> indexPathOfItemWithUserInfo(const Ref<Object>& userInfo) const;

    bool removeItemAtIndexPath(NSIndexPath indexPath) { return removeItemAtIndexPathAndSectionIfEmpty(indexPath, false); }
    // Whether the section went too; an emptied section otherwise stays with
    // its title.
    bool removeItemAtIndexPathAndSectionIfEmpty(NSIndexPath indexPath, bool removeSection);

private:
    // The list an index path's section names, null (and logged) when none.
    Rows* listAt(long section, const char* what);

    std::vector<Rows> lists_;
    std::optional<std::vector<std::string>> sections_;
};

} // namespace zd
