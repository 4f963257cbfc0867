// The long-text row: how high it grows with its caption (and where it
// stops), and what its cell shows.
#include "screens/common/DefaultStyleSheet.h"
#include "screens/common/ZDTableLongTextItem.h"

#include "lattice/tables/tests/RowInk.h"
#include "lattice/views/LTSheetValues.h"
#include "platform/foundation/tests/support/TestFolder.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/tests/support/EmptyWindowApp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zd {
namespace {

class LongTextItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver.start(make<test::EmptyWindowApp>());
        LTStyleSheet::setGlobalStyleSheet(make<DefaultStyleSheet>());
    }
    void TearDown() override { LTStyleSheet::setGlobalStyleSheet(nullptr); }

    // The style sheet's font size is a preference, which opens the forum
    // store: one of this test's own, not the one every test shares.
    test::TestFolder folder{"long-text"};
    UITestDriver driver;
    Ref<UITableView> table = make<UITableView>(CGRectMake(0, 0, 320, 480));
};

TEST_F(LongTextItemTest, RowGrowsWithTheCaptionUpToItsCap) {
    auto height = [&](std::string caption) {
        return ZDTableLongTextItemCell::tableViewRowHeightForObject(*table,
                                                                    ZDTableLongTextItem::itemWithCaption(caption));
    };
    std::string paragraph;
    for (int i = 0; i < 400; ++i) paragraph += "Every line of this notice wraps at the edge of the row. ";
    const CGFloat oneLine = height("No results were returned from this search.");
    EXPECT_EQ(height(""), 20);
    EXPECT_GT(oneLine, 30);
    EXPECT_GT(height("First.\nSecond."), oneLine + 10);
    EXPECT_GT(height(paragraph.substr(0, 300)), oneLine * 2);
    // Capped at the tallest a row grows, on a whole line.
    const CGFloat lineHeight = LTSheet().font()->lineHeight();
    EXPECT_LE(height(paragraph), 2020);
    EXPECT_GT(height(paragraph), 2020 - lineHeight);
    // A narrower table wraps sooner.
    table->setFrame(CGRectMake(0, 0, 160, 480));
    EXPECT_GT(height(paragraph.substr(0, 300)), height(paragraph.substr(0, 200)));
}

// A caption taller than a row grows is cut at the last whole line that
// fits: the row holds whole lines of its font between its paddings, and its
// last line stands as close to the row's foot as a one-line row's does, with
// no blank left of a line that did not fit.
TEST_F(LongTextItemTest, ACappedRowEndsOnAWholeLine) {
    auto draw = [&](const std::string& caption) {
        Ref<ZDTableLongTextItem> item = ZDTableLongTextItem::itemWithCaption(caption);
        const CGFloat height = ZDTableLongTextItemCell::tableViewRowHeightForObject(*table, item);
        Ref<ZDTableLongTextItemCell> cell = make<ZDTableLongTextItemCell>();
        cell->setObject(item);
        cell->setFrame(CGRectMake(0, 0, table->bounds().size.width, height));
        cell->layoutIfNeeded();
        return test::DrawnRow{height, test::inkBands(*cell)};
    };
    std::string caption;
    while (caption.size() < (20 << 10)) caption += "the forum thread notice and its whole old discussion are closed ";
    const test::DrawnRow capped = draw(caption), oneLine = draw("the forum thread notice");
    const CGFloat lineHeight = LTSheet().font()->lineHeight();
    test::expectCappedRowEndsOnAWholeLine(capped, oneLine, lineHeight);
}

TEST_F(LongTextItemTest, CellShowsCaptionInItsColourAndOpensItsURL) {
    Ref<ZDTableLongTextItemCell> cell = make<ZDTableLongTextItemCell>();
    cell->setFrame(CGRectMake(0, 0, 320, 60));
    Ref<ZDTableLongTextItem> item = ZDTableLongTextItem::itemWithCaption("Posting is closed.", "zd://help");
    item->setCaptionColor(UIColor::redColor());
    cell->setObject(item);
    cell->layoutSubviews();
    EXPECT_EQ(cell->captionLabel()->text(), "Posting is closed.");
    EXPECT_EQ(cell->captionLabel()->numberOfLines(), 0);
    EXPECT_EQ(cell->captionLabel()->textColor(), UIColor::redColor());
    EXPECT_TRUE(CGRectEqualToRect(cell->captionLabel()->frame(), cell->textLabel()->frame()));
    EXPECT_NE(cell->selectionStyle(), UITableViewCellSelectionStyleNone);

    // The next item, without caption or colour, leaves nothing of the first behind.
    cell->setObject(ZDTableLongTextItem::itemWithCaption(""));
    EXPECT_EQ(cell->captionLabel()->text(), "");
    EXPECT_EQ(cell->captionLabel()->textColor(), LTSheet().textColor());
    EXPECT_EQ(cell->selectionStyle(), UITableViewCellSelectionStyleNone);
}

} // namespace
} // namespace zd
