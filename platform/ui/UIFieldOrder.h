// UIFieldOrder: the order Tab and Shift-Tab walk the fields a person types
// into, which is the order they show in: top to bottom, then left to right.
//
// A field is a visible view that takes typing (a UIKeyInput that can become
// first responder): a text field, an editable text view, a field whose
// input view is a picker. The content of a scroll view keeps together at
// the scroll view's place and is ordered by where it lies in the content,
// so fields scrolled out of sight keep their turn. A table makes cells only
// for the rows on screen; a row off screen whose data source says it holds
// a field (UITableViewDataSource::tableViewRowHoldsFieldAtIndexPath) is a
// stop of its own, and focusing it scrolls the row in first.
#pragma once

#include "platform/foundation/NSIndexPath.h"
#include "platform/foundation/Object.h"

#include <optional>
#include <vector>

namespace zd {

class UITableView;
class UIView;

class UIFieldOrder {
public:
    // One stop: a field, or a table row whose cell (not made yet) holds
    // one. A field in a table cell also names its row, so a field whose
    // cell has scrolled away is brought back.
    struct Stop {
        Ref<UIView> field;
        Ref<UITableView> table;
        std::optional<NSIndexPath> row;
    };

    // The stops under the view, in order.
    static std::vector<Stop> stops(UIView& root);
    // Focuses the stop's field, bringing its row on screen first; of a
    // row's fields the first takes focus going forward, the last going
    // back, passing over those that refuse. The focused field is scrolled
    // into sight. False when no field took focus.
    static bool focus(const Stop& stop, bool forward);
    // Whether the view takes typing, hidden or not.
    static bool isField(const UIView& view);
    // Whether the view or a view inside it is a field that shows.
    static bool holdsField(const UIView& view);
    // Scrolls each scroll view around the view so the view shows in it.
    static void reveal(UIView& view);
};

} // namespace zd
