#include "platform/ui/UIFieldOrder.h"

#include "platform/ui/UIResponder.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIView.h"

#include <algorithm>
#include <set>

namespace zd {

namespace {

using Stop = UIFieldOrder::Stop;

// What is ordered at one level: a field, or the whole content of a scroll
// view, at its rectangle in the coordinates of the view that holds them.
struct Item {
    CGRect rect;
    std::vector<Stop> stops;
};

// The table row a view lies in, when it lies in one.
struct Place {
    Ref<UITableView> table;
    std::optional<NSIndexPath> row;
};

bool shows(const UIView& view) { return !view.isHidden() && view.alpha() > 0; }

// Lines first: an item whose top lies above the middle of a line's first
// item stands beside it on that line; the items of a line go left to right.
std::vector<Stop> readingOrder(std::vector<Item> items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return CGRectGetMinY(a.rect) < CGRectGetMinY(b.rect); });
    std::vector<Stop> stops;
    for (size_t start = 0; start < items.size();) {
        const CGRect first = items[start].rect;
        size_t end = start + 1;
        while (end < items.size() && (CGRectGetMinY(items[end].rect) < CGRectGetMidY(first) ||
                                      CGRectGetMinY(items[end].rect) == CGRectGetMinY(first)))
            ++end;
        std::stable_sort(items.begin() + long(start), items.begin() + long(end),
                         [](const Item& a, const Item& b) { return CGRectGetMinX(a.rect) < CGRectGetMinX(b.rect); });
        for (size_t i = start; i < end; ++i) stops.insert(stops.end(), items[i].stops.begin(), items[i].stops.end());
        start = end;
    }
    return stops;
}

std::vector<Stop> contentStops(UIView& unit, const Place& place);

// The view and what it holds, as items in the unit's coordinates; a scroll
// view inside makes one item of its whole content.
void gather(UIView& view, UIView& unit, const Place& place, std::vector<Item>& items) {
    if (!shows(view)) return;
    Ref<UIView> self = std::static_pointer_cast<UIView>(view.shared_from_this());
    if (UIFieldOrder::isField(view))
        items.push_back({view.convertRectToView(view.bounds(), &unit), {{self, place.table, place.row}}});
    if (dynamic_cast<UIScrollView*>(&view)) {
        std::vector<Stop> inner = contentStops(view, place);
        if (!inner.empty()) items.push_back({view.convertRectToView(view.bounds(), &unit), std::move(inner)});
        return;
    }
    for (const Ref<UIView>& subview : view.subviews()) gather(*subview, unit, place, items);
}

// The stops inside a view, ordered in its own coordinates (a scroll view's
// content coordinates); a table adds its rows off screen that hold fields.
std::vector<Stop> contentStops(UIView& unit, const Place& place) {
    std::vector<Item> items;
    auto* table = dynamic_cast<UITableView*>(&unit);
    for (const Ref<UIView>& subview : unit.subviews()) {
        Place inner = place;
        if (auto* cell = dynamic_cast<UITableViewCell*>(subview.get()); table && cell)
            if (std::optional<NSIndexPath> row = table->indexPathForCell(*cell))
                inner = {std::static_pointer_cast<UITableView>(table->shared_from_this()), row};
        gather(*subview, unit, inner, items);
    }
    if (table)
        if (Ref<UITableViewDataSource> source = table->dataSource().lock()) {
            Ref<UITableView> owner = std::static_pointer_cast<UITableView>(table->shared_from_this());
            std::vector<NSIndexPath> visible = table->indexPathsForVisibleRows();
            std::set<NSIndexPath> made(visible.begin(), visible.end());
            for (long section = 0; section < table->numberOfSections(); ++section)
                for (long row = 0; row < table->numberOfRowsInSection(section); ++row) {
                    NSIndexPath path = NSIndexPath::indexPathForRow(row, section);
                    if (made.count(path)) continue;
                    CGRect rect = table->rectForRowAtIndexPath(path);
                    if (rect.size.height <= 0 || !source->tableViewRowHoldsFieldAtIndexPath(*table, path)) continue;
                    items.push_back({rect, {{nullptr, owner, path}}});
                }
        }
    return readingOrder(std::move(items));
}

bool focusField(const Ref<UIView>& field) {
    if (!field->becomeFirstResponder()) return false;
    UIFieldOrder::reveal(*field);
    return true;
}

} // namespace

bool UIFieldOrder::isField(const UIView& view) {
    return dynamic_cast<const UIKeyInput*>(&view) && view.canBecomeFirstResponder();
}

bool UIFieldOrder::holdsField(const UIView& view) {
    if (!shows(view)) return false;
    if (isField(view)) return true;
    return std::any_of(view.subviews().begin(), view.subviews().end(),
                       [](const Ref<UIView>& subview) { return holdsField(*subview); });
}

std::vector<Stop> UIFieldOrder::stops(UIView& root) {
    std::vector<Stop> stops;
    if (!shows(root)) return stops;
    if (isField(root))
        stops.push_back({std::static_pointer_cast<UIView>(root.shared_from_this()), nullptr, std::nullopt});
    std::vector<Stop> inner = contentStops(root, {});
    stops.insert(stops.end(), inner.begin(), inner.end());
    return stops;
}

bool UIFieldOrder::focus(const Stop& stop, bool forward) {
    // A field on screen, or one scrolled away with nothing to bring it back.
    if (stop.field && (stop.field->window() || !stop.table)) return stop.field->window() && focusField(stop.field);
    if (!stop.table || !stop.row) return false;
    // The row's cell is made when the row comes on screen.
    stop.table->scrollToRowAtIndexPath(*stop.row, UITableViewScrollPositionNone, false);
    stop.table->layoutIfNeeded();
    Ref<UITableViewCell> cell = stop.table->cellForRowAtIndexPath(*stop.row);
    if (!cell) return false;
    std::vector<Stop> fields = stops(*cell);
    // The field that was there, when the cell holds it again; else the
    // cell's own in turn.
    if (auto same = std::find_if(fields.begin(), fields.end(), [&](const Stop& s) { return s.field == stop.field; });
        stop.field && same != fields.end())
        return focusField(same->field);
    if (!forward) std::reverse(fields.begin(), fields.end());
    return std::any_of(fields.begin(), fields.end(), [](const Stop& s) { return s.field && focusField(s.field); });
}

void UIFieldOrder::reveal(UIView& view) {
    for (UIView* holder = view.superviewPointer(); holder; holder = holder->superviewPointer())
        if (auto* scroll = dynamic_cast<UIScrollView*>(holder))
            scroll->scrollRectToVisible(view.convertRectToView(view.bounds(), scroll), false);
}

} // namespace zd
