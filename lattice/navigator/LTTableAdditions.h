// Operations screens use on the platform's tables: scrolling to the ends,
// bringing the row being edited into view, and touching a row as a finger
// would (the delegate hears will-select and did-select). Free functions in
// `lt::` beside the table class.
#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/foundation/NSIndexPath.h"

namespace zd {

class UITableView;

namespace lt {

// 10 in the grouped style, else 0.
CGFloat tableCellMargin(const UITableView& table);
void scrollToTop(UITableView& table, bool animated);
// The last row of section 0 at the bottom; nothing when section 0 is empty.
void scrollToBottom(UITableView& table, bool animated);
void scrollToFirstRow(UITableView& table);
// The last row of the last section at the bottom, not animated.
void scrollToLastRow(UITableView& table);
// Scrolls the cell holding the window's first responder to the middle.
void scrollFirstResponderIntoView(UITableView& table);
// Selects the row as a touch would, with the delegate's callbacks.
void touchRowAtIndexPath(UITableView& table, NSIndexPath indexPath, bool animated);

} // namespace lt
} // namespace zd
