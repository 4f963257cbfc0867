// PollTableDataSource: the poll screen's two sections (the question, the
// results row and the notes; then the options), with the poll's cells for
// its own rows.
//
// PollTableDelegate: the poll screen's row taps. Option rows tick and
// untick: any number of them in a multiple-choice poll, otherwise only the
// one tapped last. Other rows, a poll the member may not vote in and a
// build that turns voting off only lose the highlight.
#pragma once

#include "lattice/tables/LTSectionedDataSource.h"
#include "lattice/tables/LTTableViewDelegate.h"

#include <optional>

namespace zd {

class PollTableDataSource : public LTSectionedDataSource {
public:
    using LTSectionedDataSource::LTSectionedDataSource;

    const LTTableCellClass& tableViewCellClassForObject(UITableView& tableView, const Ref<Object>& object) override;
};

class PollTableDelegate : public LTTableViewVarHeightDelegate {
public:
    using LTTableViewVarHeightDelegate::LTTableViewVarHeightDelegate;

    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    // The row ticked last in a single-choice poll.
    const std::optional<NSIndexPath>& oldIndexPath() const { return oldIndexPath_; }

private:
    std::optional<NSIndexPath> oldIndexPath_;
};

} // namespace zd
