// LTTableCellClass: a cell class as a value, and the lookup from a row
// object to the class that draws it.
//
// The framework sizes rows before any cell exists, so each cell class
// answers a row height for an object through its class. A descriptor
// carries that and a maker; LTTableCellClass::of<Cell>() is the one
// descriptor of a class, so descriptors compare by address. The lookup
// tests the object's class against an ordered list, first match wins.
#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/ui/UITableViewCell.h"

#include <string>
#include <typeinfo>

namespace zd {

class LTTableViewCell;
class UITableView;

class LTTableCellClass {
public:
    using Maker = Ref<LTTableViewCell> (*)(UITableViewCellStyle style, const std::string& reuseIdentifier);
    using RowHeight = CGFloat (*)(UITableView& tableView, const Ref<Object>& object);

    template <typename Cell> static const LTTableCellClass& of() {
        static const LTTableCellClass cellClass{
            [](UITableViewCellStyle style, const std::string& reuseIdentifier) -> Ref<LTTableViewCell> {
                return make<Cell>(style, reuseIdentifier);
            },
            &Cell::tableViewRowHeightForObject, typeid(Cell).name()};
        return cellClass;
    }

    Ref<LTTableViewCell> makeCell(UITableViewCellStyle style, const std::string& reuseIdentifier) const {
        return make_(style, reuseIdentifier);
    }
    // Unique per class: the reuse identifier of its cells.
    const std::string& name() const { return name_; }
    CGFloat rowHeight(UITableView& tableView, const Ref<Object>& object) const { return rowHeight_(tableView, object); }

    // The class that draws the object: items by their class, a styled text,
    // controls and text areas, any view, else the bare cell; null only for
    // no object.
    static const LTTableCellClass* forObject(const Ref<Object>& object);

private:
    LTTableCellClass(Maker make, RowHeight rowHeight, std::string name)
        : make_(make), rowHeight_(rowHeight), name_(std::move(name)) {}
    Maker make_;
    RowHeight rowHeight_;
    std::string name_;
};

} // namespace zd
