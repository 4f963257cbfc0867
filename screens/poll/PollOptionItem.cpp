#include "screens/poll/PollOptionItem.h"

#include "lattice/navigator/LTTableAdditions.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"


namespace zd {

namespace {
// As tall as the table's text rows may grow.
constexpr CGFloat MaxTextHeight = 2000;
// The tick and its margin: a row may be ticked at any tap, and its text
// must still fit beside the mark without the row being measured again.
constexpr CGFloat CheckmarkWidth = 30;
} // namespace

Ref<UIFont> PollOptionItemCell::textFontForItem(const LTTableItem&) { return UIFont::boldSystemFontOfSize(17); }

CGFloat PollOptionItemCell::tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object) {
    auto* item = dynamic_cast<const LTTableTextItem*>(object.get());
    if (!item || item->text().empty()) return kTableCellVPadding * 2;
    CGFloat width = tableView.bounds().size.width -
                    (kTableCellHPadding * 2 + lt::tableCellMargin(tableView) * 2 + CheckmarkWidth);
    // The whole lines that fit in the tallest a row grows: a long option
    // costs what its row shows, and its row ends on a whole line.
    const CGFloat height = sizeWithFontConstrainedToSizeLineBreakMode(item->text(), textFontForItem(*item),
                                                                      CGSizeMake(width, MaxTextHeight),
                                                                      UILineBreakMode::WordWrap)
                               .height;
    return height + kTableCellVPadding * 2;
}

void PollOptionItemCell::setObject(const Ref<Object>& object) {
    if (object == this->object()) return;
    LTTableTextItemCell::setObject(object);
    auto item = cast<PollOptionItem>(object);
    if (!item) return;
    setAccessoryType(item->selected() ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone);
    textLabel()->setTextColor(UIColor::colorWithRed(item->red(), item->green(), item->blue(), 1.0));
    textLabel()->setFont(textFontForItem(*item));
}

} // namespace zd
