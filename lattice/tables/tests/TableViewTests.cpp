// The table view's content origin and shadows, and a picture of one row of
// each cell kind with a lit link, checked by pixel probes.
#include "lattice/style/tests/Canvas.h"
#include "lattice/tables/LTStyledTextTableCells.h"
#include "lattice/tables/LTTableCellClass.h"
#include "lattice/tables/tests/LookupRows.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableView.h"
#include "lattice/text/LTStyledFrame.h"
#include "lattice/text/LTStyledLinkNode.h"
#include "lattice/views/LTStyledTextLabel.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/ui/CAGradientLayer.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/Wheel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace zd {
namespace {

using Rows = test::LookupRows;

// Runs a table view inside a small application and checks where its content may scroll, which
// cells carry its shadows and how a touched link is drawn. A test builds the app with a style and
// row objects, hands it to a UITestDriver, and then works on the live table. The table exists once
// the driver has started the app, so the start has to come before the first use of app->table.
// After a scroll or a touch, runUntilIdle lets pending work finish before results that depend on
// it are read. The text rows come from a shared helper, so row numbers and labels agree.
class TableApp : public UIApplicationDelegate {
public:
    TableApp(UITableViewStyle style, std::vector<Ref<Object>> objects) : style(style) {
        // The default initialiser of rows has already run when the body starts, so there is an
        // object here to move the list into.
        rows->objects = std::move(objects);
    }
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        table = make<LTTableView>(UIScreen::mainScreen()->applicationFrame(), style);
        table->setShowShadows(true);
        // One object serves as both data source and delegate. The app's Ref keeps it alive
        // alongside the table.
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
        window->makeKeyAndVisible();
    }
    UITableViewStyle style;
    Ref<Rows> rows = make<Rows>();
    // Both are null until applicationDidFinishLaunching fills them, which is why tests start the
    // driver before they dereference the table.
    Ref<UIWindow> window;
    Ref<LTTableView> table;
};

std::vector<Ref<Object>> textRows(int count) {
    std::vector<Ref<Object>> rows;
    for (int i = 0; i < count; ++i) rows.push_back(LTTableTextItem::itemWithText("Row " + std::to_string(i)));
    return rows;
}

// A null layer counts as absent, so a missing shadow gives false and is never searched for.
bool hasSublayer(const CALayer& parent, const Ref<CAGradientLayer>& layer) {
    return layer && std::find(parent.sublayers().begin(), parent.sublayers().end(), layer) != parent.sublayers().end();
}

TEST(TableViewTest, AContentOriginKeepsTheContentTallEnoughAndRefusesTheJumpBack) {
    UITestDriver driver;
    auto app = make<TableApp>(UITableViewStylePlain, textRows(3));
    driver.start(app);
    LTTableView& table = *app->table;
    table.setContentOrigin(100);
    table.reloadData();
    driver.runUntilIdle();
    // Three rows are shorter than the view, so the height is made up to the view's own plus the
    // origin. The furthest offset is then content height minus view height, exactly 100, which
    // lets the table rest at its origin.
    EXPECT_EQ(table.contentSize().height, table.bounds().size.height + 100);

    table.setContentOffset(CGPointMake(0, 100));
    // The table already stands at 100 here; the refusal under test is of a set to exactly 0 from
    // that position.
    table.setContentOffset(CGPointMake(0, 0));
    EXPECT_EQ(table.contentOffset().y, 100) << "no jump back to 0 from the origin";
    table.reloadData();
    EXPECT_EQ(table.contentOffset().y, 100) << "a reload keeps the position";

    table.setScrollEnabled(false);
    // 40 is neither the origin nor 0, so the refusal seen here comes from scrolling being off and
    // not from the rule about jumping back to 0.
    table.setContentOffset(CGPointMake(0, 40));
    EXPECT_EQ(table.contentOffset().y, 100);
}

// What lies above the origin (a forum's search field) is the person's to
// reach: the wheel takes them there as a drag does, in one notch that lands
// on 0 or in several, and back down to the origin.
TEST(TableViewTest, TheWheelReachesTheTopAboveAContentOrigin) {
    struct Case {
        const char* what;
        CGFloat origin;
        CGFloat notches;
    };
    // With a step of s, the second case turns 3s from an offset of s and must stop at 0. The third
    // starts at 1.5s: one notch leaves 0.5s, and the second has to be cut short to land on 0.
    const Case cases[] = {
        {"one notch lands on 0", detail::kWheelStep, 1},
        {"more than the way there", detail::kWheelStep, 3},
        {"a notch short of 0, then the rest", 1.5 * detail::kWheelStep, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UITestDriver driver;
        auto app = make<TableApp>(UITableViewStylePlain, textRows(3));
        driver.start(app);
        LTTableView& table = *app->table;
        table.setContentOrigin(c.origin);
        table.reloadData();
        table.setContentOffset(CGPointMake(0, c.origin));
        driver.runUntilIdle();
        // A null target view converts to window coordinates, the space in which the wheel is
        // turned.
        const CGPoint onTable = table.convertPointToView(CGPointMake(160, 100), nullptr);

        for (int notch = 0; notch < c.notches; ++notch) detail::turnWheel(onTable, 1);
        EXPECT_EQ(table.contentOffset().y, 0) << "the wheel reaches the top";
        // Rounding up gives enough notches to get back: an origin of 1.5 steps needs 2. Those
        // would travel 2 steps, so the check also shows that the table stops at its origin, the
        // end of its padded content.
        const CGFloat down = std::ceil(c.origin / detail::kWheelStep);
        detail::turnWheel(onTable, -down);
        EXPECT_EQ(table.contentOffset().y, c.origin) << "and back down to the origin";
    }
}

TEST(TableViewTest, ShadowsSitAboveTheFirstAndBelowTheLastRowOfAPlainTable) {
    UITestDriver driver;
    auto app = make<TableApp>(UITableViewStylePlain, textRows(3));
    driver.start(app);
    LTTableView& table = *app->table;
    ASSERT_TRUE(table.originShadow());
    // The front of the sublayer list is drawn first, so the origin shadow lies behind the table's
    // other layers.
    EXPECT_EQ(table.layer()->sublayers().front(), table.originShadow());
    auto first = table.cellForRowAtIndexPath({0, 0});
    auto last = table.cellForRowAtIndexPath({0, 2});
    ASSERT_TRUE(table.topShadow());
    ASSERT_TRUE(table.bottomShadow());
    EXPECT_TRUE(hasSublayer(*first->layer(), table.topShadow()));
    // The shadow belongs to the cell's layer and uses its coordinates: starting at -10 with a
    // height of 10, it ends exactly at the row's top edge. The bottom shadow begins at the last
    // row's lower edge in the same way.
    EXPECT_EQ(table.topShadow()->frame(), CGRectMake(0, -10, first->bounds().size.width, 10));
    EXPECT_TRUE(hasSublayer(*last->layer(), table.bottomShadow()));
    EXPECT_EQ(table.bottomShadow()->frame().origin.y, last->bounds().size.height);
    EXPECT_EQ(table.bottomShadow()->frame().size.height, 20);
}

TEST(TableViewTest, ScrollingRowZeroAwayDropsTheTopShadow) {
    UITestDriver driver;
    // Forty rows overflow the screen, so the first and last rows are not visible together and the
    // two shadows can be told apart.
    auto app = make<TableApp>(UITableViewStylePlain, textRows(40));
    driver.start(app);
    LTTableView& table = *app->table;
    EXPECT_TRUE(table.topShadow());
    EXPECT_FALSE(table.bottomShadow()) << "the last row is not on screen";
    table.setContentOffset(CGPointMake(0, 400));
    driver.runUntilIdle();
    EXPECT_FALSE(table.topShadow());
    // The frame is in content coordinates, so staying at the visible top means its y has to equal
    // the scroll offset.
    EXPECT_EQ(table.originShadow()->frame().origin.y, 400) << "the origin shadow follows the visible top";
}

TEST(TableViewTest, AGroupedTableDrawsNoShadows) {
    UITestDriver driver;
    // TableApp turns shadows on for this table too, so their absence comes from the grouped style.
    auto app = make<TableApp>(UITableViewStyleGrouped, textRows(3));
    driver.start(app);
    EXPECT_FALSE(app->table->originShadow());
    EXPECT_FALSE(app->table->topShadow());
    EXPECT_FALSE(app->table->bottomShadow());
}

TEST(TableViewTest, ARowOfEachCellKindWithALitLink) {
    // The text is kept in a variable because the test later walks its nodes and asks for the
    // link's frame.
    auto styled = LTStyledText::textFromXHTML("A styled row with <a href=\"http://example.com/\">a link</a> in it.");
    auto more = LTTableSubtitleItem::itemWithTextSubtitle<LTTableMoreButton>("Load more", "20 of 45");
    more->setIsLoading(true);
    std::vector<Ref<Object>> objects = {
        LTTableTextItem::itemWithText("Plain text row"),
        LTTableTextItem::itemWithText<LTTableButton>("Button row"),
        LTTableCaptionItem::itemWithTextCaption("Caption row text", "Caption"),
        LTTableCaptionItem::itemWithTextCaption<LTTableSubtextItem>("Subtext row", "A caption under the text"),
        LTTableSubtitleItem::itemWithTextSubtitle("Subtitle row", "The subtitle"),
        more,
        LTTableStyledTextItem::itemWithText(styled),
    };
    UITestDriver driver;
    auto app = make<TableApp>(UITableViewStylePlain, objects);
    driver.start(app);
    // Index 6 is the styled row, last of the seven objects above. Adding or moving a row means
    // changing this index, or the cast finds another kind of cell.
    auto cell = cast<LTStyledTextTableItemCell>(app->table->cellForRowAtIndexPath({0, 6}));
    ASSERT_TRUE(cell);
    Ref<LTStyledLinkNode> link;
    // Walks the top-level siblings and stops at the first link. A link nested inside another node
    // would not be found.
    for (auto node = styled->rootNode(); node && !link; node = node->nextSibling()) link = cast<LTStyledLinkNode>(node);
    ASSERT_TRUE(link);
    CGRect frame = styled->getFrameForNode(*link)->bounds();
    UIEdgeInsets inset = cell->label()->contentInset();
    // The node's frame is relative to the text, which the label draws inside its content inset.
    // The inset is added before converting to window coordinates, where touches are sent.
    CGPoint middle = cell->label()->convertPointToView(
        CGPointMake(inset.left + CGRectGetMidX(frame), inset.top + CGRectGetMidY(frame)), nullptr);
    // The touch is left down on purpose: the link must still be lit when the screen is rendered
    // below.
    driver.sendTouches(UITouchPhaseBegan, {middle});
    driver.runUntilIdle();
    ASSERT_EQ(cell->label()->highlightedNode(), link);

    Ref<CGContext> screen = driver.renderScreen();
    // Just left of the link's first letter lies the lit pill's grey; the row
    // background beside the pill stays white.
    CGPoint pill = cell->label()->convertPointToView(
        CGPointMake(inset.left + frame.origin.x - 2, inset.top + CGRectGetMidY(frame)), nullptr);
    EXPECT_TRUE(test::pixelNear(screen->pixelAt(size_t(pill.x), size_t(pill.y)), RGBA8{191, 191, 191, 255}, 12));
    // Same x as the pill probe but 5 points above the link's frame, so the two probes differ in
    // height alone.
    CGPoint outside = cell->label()->convertPointToView(
        CGPointMake(inset.left + frame.origin.x - 2, inset.top + frame.origin.y - 5), nullptr);
    EXPECT_TRUE(test::pixelNear(screen->pixelAt(size_t(outside.x), size_t(outside.y)), test::kWhite));

    EXPECT_TRUE(driver.savePNG(test::picturePath("table-rows.png")));
    // Cancelling ends the touch without completing a tap on the link.
    driver.sendTouches(UITouchPhaseCancelled, {middle});
}

} // namespace
} // namespace zd
