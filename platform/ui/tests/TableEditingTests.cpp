// Editing rows: swipe to delete, the per-row editing controls and their
// indentation, and moving rows by their grip.
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zd;

namespace {

// A list of named items the user may delete, insert after and reorder.
// Row 0 cannot be edited by style (None), row 1 inserts, row 2 keeps its
// content in place while editing.
class Items : public UITableViewDataSource, public UITableViewDelegate {
public:
    Items() {
        // Twenty rows of 44 points make 880, more than the table's 460, so it could scroll and the
        // checks for an offset of 0 mean something.
        for (int i = 0; i < 20; ++i) names.push_back("Item " + std::to_string(i));
    }
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return long(names.size()); }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& table, NSIndexPath path) override {
        Ref<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier("item");
        if (!cell) cell = make<UITableViewCell>(UITableViewCellStyleDefault, "item");
        // A reused cell still carries the text of its former row, so the text is set on both
        // paths.
        cell->textLabel()->setText(names[size_t(path.row)]);
        return cell;
    }
    void tableViewCommitEditingStyleForRowAtIndexPath(UITableView& table, UITableViewCellEditingStyle style,
                                                      NSIndexPath path) override {
        if (style == UITableViewCellEditingStyleDelete) {
            // Logged first, since the name is gone from the list after the erase.
            log.push_back("delete " + names[size_t(path.row)]);
            // The list changes before the table is told, so that the table finds the new row count
            // when it updates. The insert branch keeps the same order.
            names.erase(names.begin() + path.row);
            table.deleteRowsAtIndexPaths({path}, UITableViewRowAnimationFade);
        } else {
            log.push_back("insert after " + names[size_t(path.row)]);
            // The new name goes below the row whose control was tapped: for row 1 it lands at row
            // 2, and the table gets that same path.
            names.insert(names.begin() + path.row + 1, "New");
            table.insertRowsAtIndexPaths({{0, path.row + 1}}, UITableViewRowAnimationFade);
        }
    }
    bool tableViewCanMoveRowAtIndexPath(UITableView&, NSIndexPath) override { return movable; }
    void tableViewMoveRowAtIndexPathToIndexPath(UITableView&, NSIndexPath from, NSIndexPath to) override {
        log.push_back("move " + std::to_string(from.row) + " to " + std::to_string(to.row));
        // Copied first because the erase destroys the original. The target counts rows after the
        // removal: for 0 to 3, erasing Item 0 leaves Item 1, 2, 3, 4, and inserting at 3 puts it
        // between Item 3 and Item 4.
        std::string name = names[size_t(from.row)];
        names.erase(names.begin() + from.row);
        names.insert(names.begin() + to.row, name);
    }
    UITableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UITableView&, NSIndexPath path) override {
        // Without styled every row can be deleted, which is what the swipe test needs.
        if (!styled) return UITableViewCellEditingStyleDelete;
        return path.row == 0   ? UITableViewCellEditingStyleNone
               : path.row == 1 ? UITableViewCellEditingStyleInsert
                               : UITableViewCellEditingStyleDelete;
    }
    bool tableViewShouldIndentWhileEditingRowAtIndexPath(UITableView&, NSIndexPath path) override {
        return !styled || path.row != 2;
    }
    void tableViewWillBeginEditingRowAtIndexPath(UITableView&, NSIndexPath path) override {
        log.push_back("will edit " + std::to_string(path.row));
    }
    void tableViewDidEndEditingRowAtIndexPath(UITableView&, NSIndexPath path) override {
        log.push_back("did end " + std::to_string(path.row));
    }

    std::vector<std::string> names;
    std::vector<std::string> log;
    bool styled = false;
    bool movable = false;
};

class App : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        table = make<UITableView>(CGRectMake(0, 20, 320, 460));
        table->setDataSource(items);
        table->setDelegate(items);
        window->addSubview(table);
        window->makeKeyAndVisible();
    }
    // Created with the app object and not during launch, so a test can set styled or movable
    // before driver.start.
    Ref<Items> items = make<Items>();
    Ref<UIWindow> window;
    Ref<UITableView> table;
};

UITestDriver::Options manualClock() {
    UITestDriver::Options options;
    options.manualClock = true;
    return options;
}

std::vector<std::string> shownNames(UITableView& table, long rows) {
    std::vector<std::string> out;
    for (long r = 0; r < rows; ++r) {
        Ref<UITableViewCell> cell = table.cellForRowAtIndexPath({0, r});
        // A row without a cell becomes "?", so the comparison fails with a readable list and no
        // null cell is used.
        out.push_back(cell ? cell->textLabel()->text() : "?");
    }
    return out;
}

} // namespace

TEST(TableEditing, ASwipeBringsUpDeleteATouchElsewherePutsItAwayAndTheButtonDeletes) {
    UITestDriver driver(manualClock());
    auto app = make<App>();
    driver.start(app);
    UITableView& table = *app->table;
    Items& items = *app->items;
    // Taken once and used for both swipes; it stays valid because the table does not scroll in
    // between.
    CGPoint row2 = driver.screenCenter(*table.cellForRowAtIndexPath({0, 2}));

    driver.drag(row2, CGPointMake(row2.x - 150, row2.y), 10, 0.3);
    EXPECT_TRUE(table.cellForRowAtIndexPath({0, 2})->showingDeleteConfirmation());
    EXPECT_EQ(table.contentOffset().y, 0) << "a sideways swipe does not scroll";
    EXPECT_FALSE(table.indexPathForSelectedRow());

    // A tap on another row only puts the button away; it selects nothing.
    driver.tap(table.cellForRowAtIndexPath({0, 5}));
    EXPECT_FALSE(table.cellForRowAtIndexPath({0, 2})->showingDeleteConfirmation());
    EXPECT_FALSE(table.indexPathForSelectedRow());

    // Swiping the same row again shows that putting the button away left the row ready for another
    // swipe.
    driver.drag(row2, CGPointMake(row2.x - 150, row2.y), 10, 0.3);
    ASSERT_TRUE(driver.tap("Delete"));
    // Lets the row's removal finish before rows and buttons are counted.
    driver.advanceClock(1);
    // The first pair belongs to the swipe that was put away. In the second the deletion falls
    // between the two messages, so editing ends after the commit.
    EXPECT_EQ(items.log, (std::vector<std::string>{"will edit 2", "did end 2", "will edit 2", "delete Item 2", "did end 2"}));
    EXPECT_EQ(table.numberOfRowsInSection(0), 19);
    EXPECT_EQ(shownNames(table, 4), (std::vector<std::string>{"Item 0", "Item 1", "Item 3", "Item 4"}));
    EXPECT_TRUE(driver.findViews("Delete").empty());
}

TEST(TableEditing, EachRowShowsTheControlItsStyleAsksForAndIndentsUnlessToldNot) {
    UITestDriver driver(manualClock());
    auto app = make<App>();
    // Set before start, so the rows have their styles from the first layout.
    app->items->styled = true;
    driver.start(app);
    UITableView& table = *app->table;
    table.setEditing(true, false);
    // Lets the layout for editing settle before the frames are read.
    driver.runUntilIdle();

    struct Row {
        long row;
        UITableViewCellEditingStyle style;
        CGFloat contentX;
    };
    // Control and indentation are separate: row 0 has no control but still moves in by 32, while
    // row 2 has the delete style and keeps its content at 0.
    for (Row expected : {Row{0, UITableViewCellEditingStyleNone, 32}, Row{1, UITableViewCellEditingStyleInsert, 32},
                         Row{2, UITableViewCellEditingStyleDelete, 0}, Row{3, UITableViewCellEditingStyleDelete, 32}}) {
        Ref<UITableViewCell> cell = table.cellForRowAtIndexPath({0, expected.row});
        EXPECT_EQ(cell->editingStyle(), expected.style) << "row " << expected.row;
        EXPECT_EQ(cell->contentView()->frame().origin.x, expected.contentX) << "row " << expected.row;
    }
    // Row 1 alone has the insert style, so the tap below has one possible target.
    EXPECT_EQ(driver.findViews("Insert Row").size(), 1u);

    ASSERT_TRUE(driver.tap("Insert Row"));
    driver.advanceClock(1);
    // Editing the whole table sends no "will edit" or "did end" for the row, unlike a swipe.
    EXPECT_EQ(app->items->log, std::vector<std::string>{"insert after Item 1"});
    EXPECT_EQ(shownNames(table, 3), (std::vector<std::string>{"Item 0", "Item 1", "New"}));
}

TEST(TableEditing, DraggingTheGripMovesRowZeroToRowThree) {
    UITestDriver driver(manualClock());
    auto app = make<App>();
    app->items->movable = true;
    driver.start(app);
    UITableView& table = *app->table;
    EXPECT_FALSE(table.cellForRowAtIndexPath({0, 0})->reorderControl()) << "no grip outside editing";
    table.setEditing(true, false);
    driver.runUntilIdle();

    // Looked up after editing has begun, since the cell has no grip before that.
    Ref<UIView> grip = table.cellForRowAtIndexPath({0, 0})->reorderControl();
    ASSERT_TRUE(grip);
    CGPoint from = driver.screenCenter(*grip);
    // Three row heights, 3 * 44 = 132 points, carry row 0 to the place of row 3.
    driver.drag(from, CGPointMake(from.x, from.y + 3 * 44), 12, 0.5);
    // Gives the dropped row time to reach its slot before the frames are compared.
    driver.advanceClock(1);

    EXPECT_EQ(table.contentOffset().y, 0) << "the grip moves the row, not the content";
    // The rows passed on the way cause no messages; the data source hears of one move, from start
    // to end.
    EXPECT_EQ(app->items->log, std::vector<std::string>{"move 0 to 3"});
    EXPECT_EQ(std::vector<std::string>(app->items->names.begin(), app->items->names.begin() + 5),
              (std::vector<std::string>{"Item 1", "Item 2", "Item 3", "Item 0", "Item 4"}));
    // The table shows what the data source now holds, each row in its place.
    EXPECT_EQ(shownNames(table, 5), (std::vector<std::string>{"Item 1", "Item 2", "Item 3", "Item 0", "Item 4"}));
    // Checks the positions as well as the texts: row 3, for instance, must sit at 132.
    for (long r = 0; r < 5; ++r)
        EXPECT_EQ(table.cellForRowAtIndexPath({0, r})->frame().origin.y, 44 * r) << "row " << r;
}
