// PostTableTopicItem: the row at the top of a thread page that names the
// thread and opens its page on the forum's site when tapped. Drawn by
// PostTableTopicCell.
#pragma once

#include "lattice/tables/LTTableItem.h"

namespace zd {

class PostTableTopicItem : public LTTableTextItem {};

} // namespace zd
