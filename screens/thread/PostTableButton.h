// PostTableButton: a button-like row of a thread page ("View Poll",
// "Jump to <forum>") that opens its address when tapped. Drawn by
// PostTableButtonCell.
#pragma once

#include "lattice/tables/LTTableItem.h"

namespace zd {

class PostTableButton : public LTTableTextItem {};

} // namespace zd
