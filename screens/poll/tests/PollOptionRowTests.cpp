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
    struct Drawn {
        CGFloat height;
        std::vector<test::InkBand> bands;
    };
    auto draw = [&](const std::string& text) {
        Ref<PollOptionItem> option = make<PollOptionItem>();
        option->setText(text);
        const CGFloat height = PollOptionItemCell::tableViewRowHeightForObject(*table, option);
        Ref<PollOptionItemCell> cell = make<PollOptionItemCell>();
        cell->setObject(option);
        cell->setFrame(CGRectMake(0, 0, table->bounds().size.width, height));
        cell->layoutIfNeeded();
        return Drawn{height, test::inkBands(*cell)};
    };
    std::string text;
    while (text.size() < (20 << 10)) text += "the whole forum should meet at the old hall three times a month ";
    const Drawn capped = draw(text), oneLine = draw("meet at the old hall");
    const CGFloat lineHeight = PollOptionItemCell::textFontForItem(*make<PollOptionItem>())->lineHeight();
    ASSERT_LE(capped.height, 2020);
    ASSERT_GT(capped.height, 2020 - lineHeight) << "not capped";
    EXPECT_NEAR(std::remainder(capped.height - 20, lineHeight), 0, 0.01)
        << "a row of " << capped.height << " holds no whole number of lines of " << lineHeight;

    ASSERT_GT(capped.bands.size(), 50u);
    ASSERT_EQ(oneLine.bands.size(), 1u);
    const test::InkBand& last = capped.bands.back();
    EXPECT_GE(last.height, oneLine.bands[0].height - 1) << "the last line is cut";
    EXPECT_LE(capped.height - last.bottom(), oneLine.height - oneLine.bands[0].bottom() + 1)
        << "a blank taller than a row's foot below the last line";
    EXPECT_LE(capped.bands.front().top, oneLine.bands[0].top + 1)
        << "a blank taller than a row's head above the first line";
}

} // namespace
} // namespace zd
