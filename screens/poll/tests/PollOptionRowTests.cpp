// The poll's option row: how high it grows with a long option, and where
// it stops.
#include "screens/poll/PollOptionItem.h"

#include "lattice/tables/tests/RowInk.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UITableView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zd {
namespace {

// An option longer than a row grows is cut at the last whole line that
// fits: the row holds whole lines of its bold font between its paddings,
// and its last line stands as close to the row's foot as a one-line row's
// does, with no blank left of a line that did not fit.
TEST(PollOptionRow, ACappedRowEndsOnAWholeLine) {
    UIDevice::setProfile(UIDeviceProfile::phone());
    Ref<UITableView> table = make<UITableView>(CGRectMake(0, 0, 320, 480), UITableViewStyleGrouped);
    auto draw = [&](const std::string& text) {
        Ref<PollOptionItem> option = make<PollOptionItem>();
        option->setText(text);
        const CGFloat height = PollOptionItemCell::tableViewRowHeightForObject(*table, option);
        Ref<PollOptionItemCell> cell = make<PollOptionItemCell>();
        cell->setObject(option);
        cell->setFrame(CGRectMake(0, 0, table->bounds().size.width, height));
        cell->layoutIfNeeded();
        return test::DrawnRow{height, test::inkBands(*cell)};
    };
    std::string text;
    while (text.size() < (20 << 10)) text += "the whole forum should meet at the old hall three times a month ";
    const test::DrawnRow capped = draw(text), oneLine = draw("meet at the old hall");
    const CGFloat lineHeight = PollOptionItemCell::textFontForItem(*make<PollOptionItem>())->lineHeight();
    test::expectCappedRowEndsOnAWholeLine(capped, oneLine, lineHeight);
}

} // namespace
} // namespace zd
