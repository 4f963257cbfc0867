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
#include <cstdio>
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

// A turn measures every row at the new width, those far from the screen
// too: a row left with its old height until it came into sight moved what
// was on screen when anything measured it.
TEST(TableView, ATurnMeasuresEveryRowAtTheNewWidth) {
    for (const UITableViewStyle style : {UITableViewStylePlain, UITableViewStyleGrouped}) {
        SCOPED_TRACE(style == UITableViewStylePlain ? "plain" : "grouped");
        UITestDriver driver(manualClock());
        // 60 points high at 480, 80 at 320; row 150 is 380 and 580.
        std::vector<CGFloat> lengths(10000, 1000);
        lengths[150] = 9000;
        auto app = turnedTable(driver, style, lengths);
        const Ref<UITableView>& table = app->table;
        for (NSIndexPath path : table->indexPathsForVisibleRows())
            EXPECT_EQ(table->cellForRowAtIndexPath(path)->frame().size.height, 80) << path.row;
        EXPECT_EQ(table->rectForRowAtIndexPath({0, 150}).size.height, 580);
        const CGFloat rows = CGRectGetMaxY(table->rectForRowAtIndexPath({0, 9999})) -
                             table->rectForRowAtIndexPath({0, 0}).origin.y;
        EXPECT_EQ(rows, 9999 * 80 + 580) << "the list is as long as its rows at this width";
    }
}

// However the table is taken to a row after a turn, the row lands where
// asked with its height at the new width; taken to its end, the last row
// ends at the bottom of the screen.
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

namespace {

// What a person sees of a table: each row on screen, where on the screen
// it lies and how high it is, to a hundredth of a point.
std::string screenOf(UITableView& table) {
    std::string shown;
    char line[64];
    for (const Ref<UITableViewCell>& cell : table.visibleCells()) {
        const std::optional<NSIndexPath> path = table.indexPathForCell(*cell);
        const CGRect frame = cell->frame();
        std::snprintf(line, sizeof line, "%ld at %.2f, %.0f high\n", path ? path->row : -1L,
                      frame.origin.y - table.contentOffset().y, frame.size.height);
        shown += line;
    }
    return shown;
}

// Rows of 1000 to 2000 points of text: 60, 80 or 100 high at 480 wide, 80,
// 100 or 140 at 320.
std::vector<CGFloat> mixedLengths(size_t count) {
    std::vector<CGFloat> lengths;
    for (size_t row = 0; row < count; ++row) lengths.push_back(1000 + CGFloat(row % 3) * 500);
    return lengths;
}

// Puts the top of the screen the share of the way into the row.
void showRowAtTop(UITableView& table, long row, CGFloat share) {
    const CGRect r = table.rectForRowAtIndexPath({0, row});
    table.setContentOffset(CGPointMake(0, r.origin.y + share * r.size.height));
}

constexpr CGRect kLandscape{{0, 20}, {480, 300}};
constexpr CGRect kPortrait{{0, 20}, {320, 460}};

} // namespace

// After a turn, what the table shows is what a table that was never turned
// would show: the row that was at the top is still there, as far into it,
// and whatever comes next (a reload, a row added or deleted, a finger's
// drag or fling, a scroll to a row) moves the screen as it moves one never
// turned. Rows that kept their old heights as estimates moved the screen by
// the difference whenever something measured them; a table that kept its
// offset through a turn showed other rows.
TEST(TableView, ATurnedTableShowsWhatOneNeverTurnedShows) {
    using Step = std::function<void(UITestDriver&, UITableView&, WrappingRows&)>;
    struct Case {
        const char* name;
        // Done at once after the width changes, before the table is laid
        // out again (as a screen does in its turn callbacks), then once the
        // table is laid out.
        Step asItTurns;
        Step then;
    };
    auto drag = [](UITestDriver& driver, CGFloat by) {
        // Slow strokes of 300 points up the screen: no glide after them.
        for (CGFloat done = 0; done < by; done += 300) driver.drag({160, 420}, {160, 120}, 20, 2);
        driver.advanceClock(1);
    };
    auto reload = [](UITestDriver& driver, UITableView& table) {
        table.reloadData();
        driver.runUntilIdle();
    };
    const Case cases[] = {
        {"the turn alone", {}, {}},
        {"a reload", {}, [&](UITestDriver& driver, UITableView& table, WrappingRows&) { reload(driver, table); }},
        {"a reload as it turns", [](UITestDriver&, UITableView& table, WrappingRows&) { table.reloadData(); }, {}},
        {"a scroll to a row as it turns, then a reload",
         [](UITestDriver&, UITableView& table, WrappingRows&) {
             table.scrollToRowAtIndexPath({0, 200}, UITableViewScrollPositionTop, false);
             table.reloadData();
         },
         {}},
        {"a row added at the end", {},
         [](UITestDriver& driver, UITableView& table, WrappingRows& rows) {
             rows.lengths.push_back(1000);
             table.insertRowsAtIndexPaths({{0, long(rows.lengths.size()) - 1}}, UITableViewRowAnimationNone);
             driver.advanceClock(1);
         }},
        {"a row on screen deleted", {},
         [](UITestDriver& driver, UITableView& table, WrappingRows& rows) {
             rows.lengths.erase(rows.lengths.begin() + 601);
             table.deleteRowsAtIndexPaths({{0, 601}}, UITableViewRowAnimationNone);
             driver.advanceClock(1);
         }},
        {"a row above deleted, then a reload", {},
         [&](UITestDriver& driver, UITableView& table, WrappingRows& rows) {
             rows.lengths.erase(rows.lengths.begin() + 10);
             table.deleteRowsAtIndexPaths({{0, 10}}, UITableViewRowAnimationNone);
             driver.advanceClock(1);
             reload(driver, table);
         }},
        {"a row above grown, then a reload", {},
         [&](UITestDriver& driver, UITableView& table, WrappingRows& rows) {
             rows.lengths[10] = 5000;
             table.beginUpdates();
             table.endUpdates();
             driver.runUntilIdle();
             reload(driver, table);
         }},
        {"a drag of 1200 points", {}, [&](UITestDriver& driver, UITableView&, WrappingRows&) { drag(driver, 1200); }},
        {"a drag, then a reload", {},
         [&](UITestDriver& driver, UITableView& table, WrappingRows&) {
             drag(driver, 300);
             reload(driver, table);
         }},
        {"a fling", {},
         [](UITestDriver& driver, UITableView&, WrappingRows&) {
             driver.drag({160, 420}, {160, 120}, 6, 0.06);
             driver.advanceClock(4);
         }},
        {"a scroll to a row below, animated", {},
         [](UITestDriver& driver, UITableView& table, WrappingRows&) {
             table.scrollToRowAtIndexPath({0, 900}, UITableViewScrollPositionMiddle, true);
             driver.advanceClock(1);
         }},
        {"a scroll to a row above, then a reload", {},
         [&](UITestDriver& driver, UITableView& table, WrappingRows&) {
             table.scrollToRowAtIndexPath({0, 200}, UITableViewScrollPositionTop, false);
             driver.runUntilIdle();
             reload(driver, table);
         }},
    };
    // The table laid out at `first`, the top of its screen 30% into row
    // 600, then at `then` (a turn when the widths differ), then what the
    // case does.
    auto shown = [](const Case& c, CGRect first, CGRect then) {
        UITestDriver driver(manualClock());
        auto app = make<TableApp>(UITableViewStylePlain);
        auto rows = make<WrappingRows>(mixedLengths(1000));
        app->rows = rows;
        driver.start(app);
        UITableView& table = *app->table;
        table.setFrame(first);
        table.reloadData();
        driver.runUntilIdle();
        showRowAtTop(table, 600, 0.3);
        driver.runUntilIdle();
        table.setFrame(then);
        if (c.asItTurns) c.asItTurns(driver, table, *rows);
        driver.runUntilIdle();
        if (c.then) c.then(driver, table, *rows);
        driver.runUntilIdle();
        return screenOf(table);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string neverTurned = shown(c, kPortrait, kPortrait);
        ASSERT_NE(neverTurned, "");
        EXPECT_EQ(shown(c, kLandscape, kPortrait), neverTurned);
    }
}

// Turned and turned back, a table shows what it showed before, wherever the
// top of the screen was: in a row, at the very top over a header view,
// part way into that header, above a grouped table's first row. Turned,
// the row at the top keeps the top, as far into it as before.
TEST(TableView, ATurnAndBackShowsTheSameRows) {
    struct Case {
        const char* name;
        UITableViewStyle style;
        // The top of the screen, from the rows at the first width.
        std::function<CGFloat(UITableView&)> top;
        // The row at the top, and how far into it the top lies: a share of
        // its height, or points above it.
        long row;
        CGFloat share;
        CGFloat above;
    };
    auto into = [](long row, CGFloat share) {
        return [row, share](UITableView& table) {
            const CGRect r = table.rectForRowAtIndexPath({0, row});
            return r.origin.y + share * r.size.height;
        };
    };
    const Case cases[] = {
        {"a row, 30% in", UITableViewStylePlain, into(600, 0.3), 600, 0.3, 0},
        {"a row's very top", UITableViewStylePlain, into(37, 0), 37, 0, 0},
        {"grouped, 90% into a row", UITableViewStyleGrouped, into(12, 0.9), 12, 0.9, 0},
        {"the very top, over the header", UITableViewStylePlain, [](UITableView&) { return CGFloat(0); }, 0, 0, 44},
        {"part way into the header", UITableViewStylePlain, [](UITableView&) { return CGFloat(30); }, 0, 0, 14},
        {"grouped, above the first row", UITableViewStyleGrouped, [](UITableView&) { return CGFloat(50); }, 0, 0, 4},
    };
    for (const Case& c : cases) {
        for (const bool fromLandscape : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (fromLandscape ? ", from landscape" : ", from portrait"));
            UITestDriver driver(manualClock());
            auto app = make<TableApp>(c.style);
            app->rows = make<WrappingRows>(mixedLengths(1000));
            driver.start(app);
            UITableView& table = *app->table;
            table.setTableHeaderView(make<UIView>(CGRectMake(0, 0, 320, 44)));
            const CGRect first = fromLandscape ? kLandscape : kPortrait, other = fromLandscape ? kPortrait : kLandscape;
            table.setFrame(first);
            table.reloadData();
            driver.runUntilIdle();
            table.setContentOffset(CGPointMake(0, c.top(table)));
            driver.runUntilIdle();
            const std::string before = screenOf(table);

            table.setFrame(other);
            driver.runUntilIdle();
            const CGRect row = table.rectForRowAtIndexPath({0, c.row});
            EXPECT_NEAR(table.contentOffset().y, row.origin.y + c.share * row.size.height - c.above, 0.01)
                << screenOf(table);

            table.setFrame(first);
            driver.runUntilIdle();
            EXPECT_EQ(screenOf(table), before);
        }
    }
}
