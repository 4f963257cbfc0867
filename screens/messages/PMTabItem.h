// PMTabItem: one folder tab over the message list; its folder id is what
// "get_pms" is asked for when the tab is chosen.
#pragma once

#include "lattice/controls/LTTab.h"

namespace zd {

class PMTabItem : public LTTabItem {
public:
    PMTabItem(std::string title, int folder) : LTTabItem(std::move(title)), folder_(folder) {}

    int folder() const { return folder_; }

private:
    int folder_ = 0;
};

} // namespace zd
