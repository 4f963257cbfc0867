// ForumTableViewDataSource: the sectioned rows of the forum lists, with the
// cells of the app's rows (thread, guide card, button, forum, long-text,
// banner and view rows)
// and the empty notice "No Visible Threads". The message and subscription
// lists subclass it for their own empty texts.
#pragma once

#include "lattice/tables/LTSectionedDataSource.h"

namespace zd {

class ForumTableViewDataSource : public LTSectionedDataSource {
public:
    using LTSectionedDataSource::LTSectionedDataSource;

    const LTTableCellClass& tableViewCellClassForObject(UITableView& tableView, const Ref<Object>& object) override;
    std::string titleForEmpty() override;
    std::string subtitleForEmpty() override;
};

} // namespace zd
