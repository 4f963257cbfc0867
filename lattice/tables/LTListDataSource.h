// LTListDataSource: one flat list of row objects in a single section.
#pragma once

#include "lattice/tables/LTTableViewDataSource.h"

#include <vector>

namespace zd {

class LTListDataSource : public LTTableViewDataSource {
public:
    LTListDataSource() = default;
    explicit LTListDataSource(std::vector<Ref<Object>> items) : items_(std::move(items)) {}
    static Ref<LTListDataSource> dataSourceWithItems(std::vector<Ref<Object>> items) {
        return make<LTListDataSource>(std::move(items));
    }

    std::vector<Ref<Object>>& items() { return items_; }
    void setItems(std::vector<Ref<Object>> items) { items_ = std::move(items); }

    long tableViewNumberOfRowsInSection(UITableView&, long) override { return static_cast<long>(items_.size()); }
    // Null for a row past the items.
    Ref<Object> tableViewObjectForRowAtIndexPath(UITableView&, NSIndexPath indexPath) override;
    std::optional<NSIndexPath> tableViewIndexPathForObject(UITableView&, const Ref<Object>& object) override;
    // The first item whose userInfo is that very object.
    std::optional<NSIndexPath> indexPathOfItemWithUserInfo(const Ref<Object>& userInfo) const;

private:
    std::vector<Ref<Object>> items_;
};

} // namespace zd
