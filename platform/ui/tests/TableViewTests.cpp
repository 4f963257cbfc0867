#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace zd;

namespace {

// Three sections ("A", "B", "C") of 30 rows each; row 5 of every section is
// twice as tall. Selecting row 0 of a section is refused.
class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    long numberOfSectionsInTableView(UITableView&) override { return 3; }
    long tableViewNumberOfRowsInSection(UITableView&, long section) override { return section == 2 ? counts : 30; }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& table, NSIndexPath path) override {
        ++made;
        Ref<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier("row");
        if (cell) ++reused;
        else cell = make<UITableViewCell>(UITableViewCellStyleDefault, "row");
        cell->textLabel()->setText(name(path));
        return cell;
    }
    std::string tableViewTitleForHeaderInSection(UITableView&, long section) override {
        return std::string(1, char('A' + section));
    }
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView&) override { return {"A", "B", "C"}; }
    void tableViewCommitEditingStyleForRowAtIndexPath(UITableView& table, UITableViewCellEditingStyle style,
                                                      NSIndexPath path) override {
        if (style == UITableViewCellEditingStyleDelete && path.section == 2) {
            --counts;
            table.deleteRowsAtIndexPaths({path}, UITableViewRowAnimationFade);
        }
    }
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(UITableView&, NSIndexPath path) override {
        return path.row == 5 ? std::optional<CGFloat>(88) : std::nullopt;
    }
    std::optional<NSIndexPath> tableViewWillSelectRowAtIndexPath(UITableView&, NSIndexPath path) override {
        events.push_back("will " + name(path));
        return path.row == 0 ? std::nullopt : std::optional<NSIndexPath>(path);
    }
    void tableViewDidSelectRowAtIndexPath(UITableView&, NSIndexPath path) override {
        events.push_back("did " + name(path));
    }

    static std::string name(NSIndexPath path) {
        return std::string(1, char('A' + path.section)) + std::to_string(path.row);
    }

    int made = 0;
    int reused = 0;
    long counts = 30;
    std::vector<std::string> events;
};

class TableApp : public UIApplicationDelegate {
public:
    explicit TableApp(UITableViewStyle style) : style(style) {}
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        table = make<UITableView>(CGRectMake(0, 20, 320, 460), style);
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
        window->makeKeyAndVisible();
    }
    UITableViewStyle style;
    Ref<Rows> rows = make<Rows>();
    Ref<UIWindow> window;
    Ref<UITableView> table;
};

UITestDriver::Options manualClock() {
    UITestDriver::Options options;
    options.manualClock = true;
    return options;
}

} // namespace

TEST(TableView, OnlyRowsOnScreenHaveCellsAndCellsAreReused) {
    UITestDriver driver(manualClock());
    auto app = make<TableApp>(UITableViewStylePlain);
    driver.start(app);
    const Ref<UITableView>& table = app->table;
    // 22 (header) + 5 rows of 44, one of 88, then 44s: rows A0..A8 meet 460 points.
    EXPECT_EQ(table->indexPathsForVisibleRows().front(), NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(table->indexPathsForVisibleRows().back(), NSIndexPath::indexPathForRow(8, 0));
    EXPECT_EQ(app->rows->made, 9);
    EXPECT_EQ(table->contentSize().height, 3 * (22 + 29 * 44 + 88));

    table->setContentOffset(CGPointMake(0, 2000));
    driver.runUntilIdle();
    EXPECT_EQ(table->visibleCells().size(), table->indexPathsForRowsInRect(table->bounds()).size());
    EXPECT_GT(app->rows->reused, 0) << "cells that left the screen come back";
    EXPECT_LE(app->rows->made - app->rows->reused, 12) << "few cells are ever made";
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), nullptr);

    // The plain header of the section on screen stays at the top.
    auto header = driver.findView("B");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->frame().origin.y, 2000);
}

// A table at rest never stays scrolled past its last row: not when its rows
// shrink on a reload, nor when it grows taller (the keyboard's room given
// back).
TEST(TableView, APageScrolledPastItsRowsComesBackToTheLastOne) {
    UITestDriver driver(manualClock());
    auto app = make<TableApp>(UITableViewStylePlain);
    driver.start(app);
    const Ref<UITableView>& table = app->table;
    auto restsWithinRows = [&] {
        return table->contentOffset().y >= table->minimumContentOffset().y &&
               table->contentOffset().y <= table->maximumContentOffset().y && !table->visibleCells().empty();
    };
    table->setContentOffset(table->maximumContentOffset());
    driver.runUntilIdle();
    app->rows->counts = 2;
    table->reloadData();
    driver.runUntilIdle();
    EXPECT_TRUE(restsWithinRows()) << "fewer rows: at " << table->contentOffset().y;

    table->setFrame(CGRectMake(0, 20, 320, 200));
    table->setContentOffset(table->maximumContentOffset());
    driver.runUntilIdle();
    table->setFrame(CGRectMake(0, 20, 320, 460));
    driver.runUntilIdle();
    EXPECT_TRUE(restsWithinRows()) << "a taller table: at " << table->contentOffset().y;
}

// The row being typed in keeps its cell while it is scrolled away (the
// keyboard's own scrolling moves it), so the keyboard stays with it; once
// typing ends, the cell goes back like any other.
TEST(TableView, TheRowBeingTypedInKeepsItsCellOffScreen) {
    UITestDriver driver(manualClock());
    auto app = make<TableApp>(UITableViewStylePlain);
    driver.start(app);
    const Ref<UITableView>& table = app->table;
    Ref<UITableViewCell> cell = table->cellForRowAtIndexPath({0, 3});
    ASSERT_TRUE(cell);
    auto field = make<UITextField>(CGRectMake(10, 5, 200, 30));
    cell->contentView()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    table->setContentOffset(CGPointMake(0, 2000));
    driver.runUntilIdle();
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 3}), cell);

    ASSERT_TRUE(field->resignFirstResponder());
    table->setContentOffset(CGPointMake(0, 2100));
    driver.runUntilIdle();
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 3}), nullptr);
    field->removeFromSuperview();
}

// The header of a plain table stays over the rows that scroll under it and
// hides them: the same header whether those rows are light or dark.
TEST(TableView, APlainHeaderHidesTheRowsScrolledUnderIt) {
    UITestDriver driver(manualClock());
    auto app = make<TableApp>(UITableViewStylePlain);
    driver.start(app);
    const Ref<UITableView>& table = app->table;
    table->setContentOffset(CGPointMake(0, 30));
    driver.runUntilIdle();
    auto headerLine = [&](const Ref<UIColor>& rows) {
        for (const Ref<UITableViewCell>& cell : table->visibleCells()) {
            cell->setBackgroundColor(rows);
            cell->contentView()->setBackgroundColor(rows);
            cell->textLabel()->setBackgroundColor(rows);
        }
        driver.runUntilIdle();
        Ref<CGContext> shot = driver.renderScreen();
        double scale = double(shot->pixelWidth()) / 320;
        std::vector<RGBA8> line;
        // Right of the title, left of the section index, mid-header.
        for (int x = 80; x < 280; x += 10) line.push_back(shot->pixelAt(size_t(x * scale), size_t(31 * scale)));
        return line;
    };
    EXPECT_EQ(headerLine(UIColor::whiteColor()), headerLine(UIColor::blackColor()));

    // What a screen lays over the table (the dimming while its search field
    // is typed in) covers the header too, also once a reload (a turn) has
    // built the header again.
    auto cover = make<UIView>(table->bounds());
    cover->setBackgroundColor(UIColor::blackColor());
    table->addSubview(cover);
    for (bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "reloaded" : "as laid over");
        if (reload) table->reloadData();
        driver.runUntilIdle();
        for (const RGBA8& pixel : headerLine(UIColor::whiteColor()))
            EXPECT_TRUE(pixel.r < 8 && pixel.g < 8 && pixel.b < 8)
                << "the header shows through at " << int(pixel.r) << "," << int(pixel.g) << "," << int(pixel.b);
    }
    cover->removeFromSuperview();
}

TEST(TableView, GeometryAndPointLookupAgreeForEveryRow) {
    UITestDriver driver;
    auto app = make<TableApp>(UITableViewStyleGrouped);
    driver.start(app);
    const Ref<UITableView>& table = app->table;
    EXPECT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(1), 30);
    EXPECT_EQ(table->numberOfRowsInSection(7), 0);
    for (long s = 0; s < 3; ++s) {
        for (long r = 0; r < 30; ++r) {
            CGRect rect = table->rectForRowAtIndexPath({s, r});
            EXPECT_EQ(rect.size.height, r == 5 ? 88 : 44);
            auto found = table->indexPathForRowAtPoint(CGPointMake(100, CGRectGetMidY(rect)));
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(*found, (NSIndexPath{s, r}));
        }
        CGRect header = table->rectForHeaderInSection(s);
        EXPECT_FALSE(table->indexPathForRowAtPoint(CGPointMake(100, CGRectGetMidY(header))).has_value());
    }
    EXPECT_EQ(table->rectForRowAtIndexPath({5, 0}), CGRectZero);
    // Grouped rows sit inset from the edges.
    ASSERT_NE(table->cellForRowAtIndexPath({0, 1}), nullptr);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->frame().origin.x, 10);
}

TEST(TableView, ATapSelectsThroughTheDelegateAndADragOnlyScrolls) {
    UITestDriver driver(manualClock());
    auto app = make<TableApp>(UITableViewStylePlain);
    driver.start(app);
    const Ref<UITableView>& table = app->table;
    ASSERT_TRUE(driver.tap("A2"));
    EXPECT_EQ(app->rows->events, (std::vector<std::string>{"will A2", "did A2"}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{0, 2}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 2})->isSelected());

    ASSERT_TRUE(driver.tap("A0"));
    EXPECT_EQ(app->rows->events.back(), "will A0") << "a refused row is not selected";
    EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{0, 2}));

    app->rows->events.clear();
    CGPoint start = driver.screenCenter(*table->cellForRowAtIndexPath({0, 3}));
    driver.drag(start, CGPointMake(start.x, start.y - 150), 10, 1);
    driver.advanceClock(2);
    EXPECT_TRUE(app->rows->events.empty());
    EXPECT_GT(table->contentOffset().y, 100);
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 3}) && table->cellForRowAtIndexPath({0, 3})->isHighlighted());
}

TEST(TableView, RowsLeaveTheSectionIndexItsOwnColumn) {
    UITestDriver driver;
    auto app = make<TableApp>(UITableViewStylePlain);
    driver.start(app);
    auto index = driver.findViews([](const UIView& v) { return UITestDriver::className(v) == "UITableViewIndex"; });
    ASSERT_EQ(index.size(), 1u);
    Ref<UITableViewCell> cell = app->table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
    ASSERT_TRUE(cell);
    EXPECT_LE(CGRectGetMaxX(cell->frame()), CGRectGetMinX(index[0]->frame())) << "an arrow would lie under the letters";
}

// Two sections of one row; the first has a footer of several lines.
class FooterRows : public UITableViewDataSource {
public:
    long numberOfSectionsInTableView(UITableView&) override { return 2; }
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return 1; }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath) override {
        return make<UITableViewCell>(UITableViewCellStyleDefault, "");
    }
    std::string tableViewTitleForFooterInSection(UITableView&, long section) override {
        return section == 0 ? "Checks each favourite forum for new private messages and subscribed threads when the "
                              "home screen opens, and shows the counts on its icon and on the application's badge."
                            : "Short.";
    }
};

TEST(TableView, AGroupedFooterIsAsTallAsItsWrappedTitle) {
    UITestDriver driver;
    auto app = make<TableApp>(UITableViewStyleGrouped);
    auto footers = make<FooterRows>();
    driver.start(app);
    const Ref<UITableView>& table = app->table;
    table->setDelegate({});
    table->setDataSource(footers);
    table->reloadData();
    driver.runUntilIdle();
    const CGFloat lineHeight = UIFont::systemFontOfSize(15)->lineHeight();
    const CGFloat wide = table->rectForFooterInSection(0).size.height;
    EXPECT_GE(wide, 4 * lineHeight) << "four lines in 280 points";
    EXPECT_EQ(table->rectForFooterInSection(1).size.height, 40) << "one line keeps the usual height";
    EXPECT_GE(table->rectForSection(1).origin.y, CGRectGetMaxY(table->rectForFooterInSection(0)));

    table->setFrame(CGRectMake(0, 20, 200, 460));
    driver.runUntilIdle();
    EXPECT_GT(table->rectForFooterInSection(0).size.height, wide) << "a narrower table wraps into more lines";
}

TEST(TableView, TheSectionIndexJumpsAndEditingDeletesThroughTheDataSource) {
    UITestDriver driver;
    auto app = make<TableApp>(UITableViewStylePlain);
    driver.start(app);
    const Ref<UITableView>& table = app->table;
    auto index = driver.findViews([](const UIView& v) { return UITestDriver::className(v) == "UITableViewIndex"; });
    ASSERT_EQ(index.size(), 1u);
    table->scrollToSectionOfIndexTitle(2);
    driver.runUntilIdle();
    EXPECT_EQ(table->contentOffset().y, table->rectForSection(2).origin.y);

    table->setEditing(true, false);
    driver.runUntilIdle();
    auto before = table->numberOfRowsInSection(2);
    // The minus brings up the confirmation; only that deletes.
    auto minus = driver.findViews("Delete Row");
    ASSERT_FALSE(minus.empty());
    ASSERT_TRUE(driver.tap(minus.back()));
    EXPECT_EQ(table->numberOfRowsInSection(2), before);
    ASSERT_TRUE(driver.tap("Delete"));
    EXPECT_EQ(table->numberOfRowsInSection(2), before - 1);
}

// A table that turns with its screen: a flexible bar inside the header or
// the footer, fitted to the table's new width by its screen right after
// each resize (as a screen does on a turn), spans the table once it is laid
// out, however many turns follow. A header fitted only at layout grew or
// shrank the bar by the difference a second time.
TEST(TableView, BarsInTheHeaderAndFooterSpanTheTableThroughTurns) {
    for (const bool footer : {false, true}) {
        SCOPED_TRACE(footer ? "footer" : "header");
        UITestDriver driver(manualClock());
        auto app = make<TableApp>(UITableViewStylePlain);
        driver.start(app);
        const Ref<UITableView>& table = app->table;
        auto holder = make<UIView>(CGRectMake(0, 0, 320, 40));
        auto bar = make<UIView>(CGRectMake(0, 0, 320, 40));
        bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        holder->addSubview(bar);
        if (footer) table->setTableFooterView(holder);
        else table->setTableHeaderView(holder);
        driver.runUntilIdle();
        for (const CGFloat width : {480.0, 320.0, 480.0, 320.0}) {
            table->setFrame(CGRectMake(0, 20, width, 460));
            CGRect fitted = bar->frame();
            fitted.size.width = table->bounds().size.width;
            bar->setFrame(fitted);
            driver.runUntilIdle();
            EXPECT_EQ(holder->frame().size.width, width) << "turned to " << width;
            EXPECT_EQ(bar->frame().size.width, width) << "turned to " << width;
        }
    }
}

// Rows whose height follows the table's width (wrapped text) are measured
// again when the table turns: a plain table kept the heights measured for
// its first width, and a row's text lost its last line.
TEST(TableView, RowsAreMeasuredAgainForANewWidth) {
    // Text of 9000 points' length, in lines 20 high as wide as the table.
    class WrappedRows : public Rows {
    public:
        std::optional<CGFloat> tableViewHeightForRowAtIndexPath(UITableView& table, NSIndexPath) override {
            return 20 * std::ceil(9000 / table.bounds().size.width);
        }
    };
    for (const UITableViewStyle style : {UITableViewStylePlain, UITableViewStyleGrouped}) {
        SCOPED_TRACE(style == UITableViewStylePlain ? "plain" : "grouped");
        UITestDriver driver(manualClock());
        auto app = make<TableApp>(style);
        app->rows = make<WrappedRows>();
        driver.start(app);
        const Ref<UITableView>& table = app->table;
        for (const CGFloat width : {480.0, 320.0}) {
            table->setFrame(CGRectMake(0, 20, width, 460));
            driver.runUntilIdle();
            const CGFloat measure = 20 * std::ceil(9000 / width);
            EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).size.height, measure) << width << " wide";
            Ref<UITableViewCell> cell = table->cellForRowAtIndexPath({0, 0});
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->frame().size.height, measure) << width << " wide";
        }
    }
}

namespace {

// One section of rows of text that wraps at the table's width: `lengths`
// points of text in lines 20 high. Every height asked for is counted.
class WrappingRows : public Rows {
public:
    explicit WrappingRows(std::vector<CGFloat> lengths) : lengths(std::move(lengths)) {}
    long numberOfSectionsInTableView(UITableView&) override { return 1; }
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return long(lengths.size()); }
    std::string tableViewTitleForHeaderInSection(UITableView&, long) override { return {}; }
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView&) override { return {}; }
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(UITableView& table, NSIndexPath path) override {
        ++measured;
        return height(path.row, table.bounds().size.width);
    }
    CGFloat height(long row, CGFloat width) const { return 20 * std::ceil(lengths[size_t(row)] / width); }

    std::vector<CGFloat> lengths;
    long measured = 0;
};

// A table of the rows, 480 wide and laid out, then turned to 320.
Ref<TableApp> turnedTable(UITestDriver& driver, UITableViewStyle style, std::vector<CGFloat> lengths) {
    auto app = make<TableApp>(style);
    app->rows = make<WrappingRows>(std::move(lengths));
    driver.start(app);
    app->table->setFrame(CGRectMake(0, 20, 480, 460));
    // Every row measured at 480.
    app->table->reloadData();
    driver.runUntilIdle();
    app->table->setFrame(CGRectMake(0, 20, 320, 460));
    driver.runUntilIdle();
    return app;
}

} // namespace

// A turn measures the rows in sight at the new width, not the whole list;
// the others keep their height until they come into sight, then get the new
// width's, while the rows already on screen stay where they are.
TEST(TableView, ATurnMeasuresRowsAsTheyComeIntoSight) {
    for (const UITableViewStyle style : {UITableViewStylePlain, UITableViewStyleGrouped}) {
        SCOPED_TRACE(style == UITableViewStylePlain ? "plain" : "grouped");
        UITestDriver driver(manualClock());
        // 60 points high at 480, 80 at 320; row 150 is 380 and 580.
        std::vector<CGFloat> lengths(10000, 1000);
        lengths[150] = 9000;
        auto app = make<TableApp>(style);
        auto rows = make<WrappingRows>(lengths);
        app->rows = rows;
        driver.start(app);
        const Ref<UITableView>& table = app->table;
        table->setFrame(CGRectMake(0, 20, 480, 460));
        table->reloadData();
        driver.runUntilIdle();
        rows->measured = 0;
        table->setFrame(CGRectMake(0, 20, 320, 460));
        driver.runUntilIdle();
        EXPECT_LT(rows->measured, 40) << "a turn asks for the rows in sight, not all 10000";
        for (NSIndexPath path : table->indexPathsForVisibleRows()) {
            EXPECT_EQ(table->rectForRowAtIndexPath(path).size.height, 80) << path.row;
            EXPECT_EQ(table->cellForRowAtIndexPath(path)->frame().size.height, 80) << path.row;
        }

        // Down a screen at a time, as a finger takes it: the tall row
        // arrives with its height at this width.
        while (!table->cellForRowAtIndexPath({0, 150})) {
            table->setContentOffset(CGPointMake(0, table->contentOffset().y + 400));
            driver.runUntilIdle();
        }
        EXPECT_EQ(table->rectForRowAtIndexPath({0, 150}).size.height, 580);
        EXPECT_EQ(table->cellForRowAtIndexPath({0, 150})->frame().size.height, 580);

        // Into the middle, then up: the rows coming in above are measured
        // and those on screen stay where they were on the screen.
        table->setContentOffset(CGPointMake(0, table->rectForRowAtIndexPath({0, 5000}).origin.y + 30));
        driver.runUntilIdle();
        const NSIndexPath held = table->indexPathsForVisibleRows().front();
        const CGFloat heldOnScreen = table->cellForRowAtIndexPath(held)->frame().origin.y - table->contentOffset().y;
        table->setContentOffset(CGPointMake(0, table->contentOffset().y - 200));
        driver.runUntilIdle();
        ASSERT_TRUE(table->cellForRowAtIndexPath(held));
        EXPECT_EQ(table->cellForRowAtIndexPath(held)->frame().origin.y - table->contentOffset().y, heldOnScreen + 200);
        for (NSIndexPath path : table->indexPathsForVisibleRows())
            EXPECT_EQ(table->cellForRowAtIndexPath(path)->frame().size.height, 80) << path.row;
    }
}

// However the table is taken to a row after a turn, the row lands where
// asked with its height at the new width, the rows between measured or not;
// taken to its end, the last row ends at the bottom of the screen.
TEST(TableView, ScrollingToARowAfterATurnPutsItWhereAsked) {
    struct Case {
        const char* name;
        long row;
        // A position, or nullopt for the largest offset.
        std::optional<UITableViewScrollPosition> position;
        bool animated;
    };
    const Case cases[] = {
        {"the end: the largest offset", 999, std::nullopt, false},
        {"the end: the last row at the bottom", 999, UITableViewScrollPositionBottom, false},
        {"the end: the last row at the bottom, animated", 999, UITableViewScrollPositionBottom, true},
        {"the end: the last row at the top", 999, UITableViewScrollPositionTop, false},
        {"a row at the bottom", 500, UITableViewScrollPositionBottom, false},
        {"a row in the middle", 500, UITableViewScrollPositionMiddle, false},
        {"a row at the top", 500, UITableViewScrollPositionTop, false},
        {"a row at the bottom, animated", 500, UITableViewScrollPositionBottom, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UITestDriver driver(manualClock());
        // Rows of 60 points at 480 and 80 at 320; rows 498 to 502 and the
        // last three 140 and 200.
        std::vector<CGFloat> lengths(1000, 1000);
        for (size_t row : {498, 499, 500, 501, 502, 997, 998, 999}) lengths[row] = 3000;
        auto app = turnedTable(driver, UITableViewStylePlain, lengths);
        UITableView& table = *app->table;
        const NSIndexPath path{0, c.row};
        if (c.position) table.scrollToRowAtIndexPath(path, *c.position, c.animated);
        else table.setContentOffset(table.maximumContentOffset());
        // Frame by frame past the end of a scrolling animation: rows on the
        // way come into sight.
        for (int frame = 0; frame < 60; ++frame) driver.advanceClock(1.0 / 60);
        const CGRect row = table.rectForRowAtIndexPath(path);
        const CGFloat top = table.contentOffset().y, height = table.bounds().size.height;
        EXPECT_EQ(row.size.height, 200);
        if (c.row == 999) {
            EXPECT_EQ(CGRectGetMaxY(row), table.contentSize().height);
            EXPECT_EQ(CGRectGetMaxY(row), top + height);
        } else if (c.position == UITableViewScrollPositionBottom) {
            EXPECT_EQ(CGRectGetMaxY(row), top + height);
        } else if (c.position == UITableViewScrollPositionTop) {
            EXPECT_EQ(CGRectGetMinY(row), top);
        } else {
            EXPECT_EQ(CGRectGetMidY(row), top + height / 2);
        }
        if (Ref<UITableViewCell> cell = table.cellForRowAtIndexPath(path)) EXPECT_EQ(cell->frame(), row);
        else ADD_FAILURE() << "the row has no cell";
    }
}
