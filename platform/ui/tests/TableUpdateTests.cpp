/*
 * Runs a table against an editable data source and checks that its cells, geometry and selection
 * follow each edit. Model holds sections of row names, and TableApp puts a table over it in a
 * window once the driver starts the app. A test fills the model, starts the app, edits the model
 * and then announces the edit to the table, since the table compares the two. Once movement has
 * settled, a shared check compares the visible cells with the model. Heights adds a delegate whose
 * answer can change between measurements.
 */
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/Animator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zd;

namespace {

// Sections of named rows the tests edit before telling the table.
class Model : public UITableViewDataSource {
public:
    long numberOfSectionsInTableView(UITableView&) override { return long(sections.size()); }
    long tableViewNumberOfRowsInSection(UITableView&, long section) override {
        // The count is read from the live vectors, so an edit to them is what the table finds the
        // next time it asks.
        return long(sections[size_t(section)].size());
    }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& table, NSIndexPath path) override {
        Ref<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier("row");
        // A new cell is made just when the reuse queue has none to give, so created counts cells
        // built, not rows shown.
        if (!cell) {
            cell = make<UITableViewCell>(UITableViewCellStyleSubtitle, "row");
            ++created;
        }
        // The text is set on reused cells too, which would otherwise still show the row they last
        // stood for. The indexes are not checked, so a path must lie within the current sections.
        cell->textLabel()->setText(sections[size_t(path.section)][size_t(path.row)]);
        cell->detailTextLabel()->setText("second line");
        return cell;
    }

    std::vector<std::vector<std::string>> sections;
    int created = 0;
};

// The table exists once launching has finished, so tests take their reference to it after starting
// the driver. The model exists from construction and can be filled before that.
class TableApp : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        table = make<UITableView>(CGRectMake(0, 20, 320, 460));
        table->setDataSource(model);
        window->addSubview(table);
        window->makeKeyAndVisible();
    }
    Ref<Model> model = make<Model>();
    Ref<UIWindow> window;
    Ref<UITableView> table;
};

std::vector<std::string> rows(const char* prefix, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

// Every cell on screen shows what the data source has at its row, and is
// placed at that row.
void expectCellsMatchTheModel(UITableView& table, const Model& model) {
    // Call this after animations have ended: it wants full opacity and exact positions. A failed
    // ASSERT_NE leaves this helper, not the calling test.
    for (NSIndexPath path : table.indexPathsForVisibleRows()) {
        auto cell = table.cellForRowAtIndexPath(path);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->textLabel()->text(), model.sections[size_t(path.section)][size_t(path.row)]);
        EXPECT_EQ(cell->frame().origin.y, table.rectForRowAtIndexPath(path).origin.y) << cell->textLabel()->text();
        EXPECT_EQ(cell->alpha(), 1);
    }
}

int cellSubviews(UITableView& table) {
    int n = 0;
    // The cast gives null for subviews that are not cells, so each cell adds one and anything else
    // adds zero.
    for (const auto& v : table.subviews()) n += dynamic_cast<UITableViewCell*>(v.get()) != nullptr;
    return n;
}

// With a manual clock a test can stop part way through an animation and look at it, by advancing
// time in chosen amounts.
UITestDriver::Options manualClock() {
    UITestDriver::Options options;
    options.manualClock = true;
    return options;
}

} // namespace

TEST(TableScrolling, AThousandRowsScrollThroughAFewReusedCells) {
    UITestDriver driver(manualClock());
    auto app = make<TableApp>();
    app->model->sections = {rows("Row ", 1000)};
    driver.start(app);
    const Ref<UITableView>& table = app->table;
    std::set<std::string> seen;
    // The content is 1000 * 44 = 44000 points and the table 460 high, so the last offset is 43540.
    // Strokes of 250 points need about 175 rounds without any glide; the limit of 400 ends the
    // loop if scrolling stalls.
    for (int i = 0; i < 400 && table->contentOffset().y < table->maximumContentOffset().y; ++i) {
        driver.drag({160, 400}, {160, 150}, 8, 0.4);
        driver.advanceClock(0.1);
        for (const auto& cell : table->visibleCells()) seen.insert(cell->textLabel()->text());
    }
    // Lets any glide left from the last stroke finish before the offset is compared exactly.
    driver.advanceClock(5);
    EXPECT_EQ(table->contentOffset().y, table->maximumContentOffset().y) << "reached the bottom";
    EXPECT_TRUE(seen.count("Row 999"));
    // Rows are sampled once per stroke, so some may pass between two samples; hence 900 and not
    // all 1000.
    EXPECT_GT(seen.size(), 900u) << "rows were shown on the way down";
    // At most 12 rows of 44 points can touch 460 points at once, when both the top and bottom ones
    // are cut. That leaves two cells to spare.
    EXPECT_LE(app->model->created, 14) << "cells are reused, not made per row";
    expectCellsMatchTheModel(*table, *app->model);
}

TEST(TableUpdates, InsertsDeletesAndReloadsAnimateIntoPlace) {
    UITestDriver driver(manualClock());
    auto app = make<TableApp>();
    app->model->sections = {rows("A", 6), rows("B", 4)};
    driver.start(app);
    const Ref<UITableView>& table = app->table;
    // Both cells are held from before the update, because afterwards no index path leads to the
    // deleted A1.
    auto a2 = table->cellForRowAtIndexPath({0, 2});
    auto a1 = table->cellForRowAtIndexPath({0, 1});
    CGFloat a2Before = a2->frame().origin.y;

    auto& a = app->model->sections[0];
    // The section goes from A0 A1 A2 A3 A4 A5 to new, A0, A2, also new, A3 again, A4, A5.
    a.erase(a.begin() + 1);                 // A1 goes
    a.insert(a.begin(), "new");             // a row at the top
    a.insert(a.begin() + 3, "also new");    // and one after A2
    a[4] = "A3 again";                      // A3 is reloaded (old row 3)
    table->beginUpdates();
    // Deletions and reloads name rows by their place before the block, insertions by their place
    // after it. So {0, 3} is the old A3 in the reload but "also new" in the insertion.
    table->deleteRowsAtIndexPaths({{0, 1}}, UITableViewRowAnimationLeft);
    table->insertRowsAtIndexPaths({{0, 0}, {0, 3}}, UITableViewRowAnimationTop);
    table->reloadRowsAtIndexPaths({{0, 3}}, UITableViewRowAnimationFade);
    table->endUpdates();

    // A2 keeps its cell and moves from row 2 to row 2 (one in, one out above it).
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2}), a2);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2})->textLabel()->text(), "A2");
    driver.advanceClock(0.15);
    // Reads the values the animation has reached at this moment, which differ from the cell's
    // final frame while it is moving.
    auto shown = [](const Ref<UITableViewCell>& cell) { return detail::Animator::shared().presentation(*cell); };
    // a2Before is a top edge, and half a row of 44 added to it gives the centre.
    EXPECT_EQ(shown(a2).center.y, a2Before + 22) << "one row in and one out above it: A2 stays";
    // A cell at rest in the 320 wide table has its centre at 160, so this is how far A1 has moved
    // sideways.
    CGFloat a1x = shown(a1).center.x - 160;
    EXPECT_LT(a1x, -20) << "the deleted row slides out to the left";
    EXPECT_GT(a1x, -300);
    auto a4 = table->cellForRowAtIndexPath({0, 5});
    EXPECT_EQ(a4->textLabel()->text(), "A4");
    // A4 goes from row 4 to row 5, its centre from 198 to 242; strictly between the two means it
    // is still on its way.
    EXPECT_GT(shown(a4).center.y, 4 * 44 + 22) << "A4 moves down a row";
    EXPECT_LT(shown(a4).center.y, 5 * 44 + 22);
    auto inserted = table->cellForRowAtIndexPath({0, 0});
    EXPECT_GT(shown(inserted).alpha, 0) << "the new top row fades in from above";
    EXPECT_LT(shown(inserted).alpha, 1);
    EXPECT_LT(shown(inserted).center.y, 22);
    driver.advanceClock(0.3);
    expectCellsMatchTheModel(*table, *app->model);
    // Cells of deleted and replaced rows must have left the table by now, or there would be more
    // cell subviews than visible rows.
    EXPECT_EQ(cellSubviews(*table), int(table->indexPathsForVisibleRows().size()));

    EXPECT_EQ(table->numberOfRowsInSection(0), 7);
}

TEST(TableUpdates, SectionsComeAndGoAndSelectionFollowsItsRow) {
    UITestDriver driver;
    auto app = make<TableApp>();
    app->model->sections = {rows("A", 2), rows("B", 2), rows("C", 2)};
    driver.start(app);
    const Ref<UITableView>& table = app->table;
    table->selectRowAtIndexPath(NSIndexPath{2, 1}, false, UITableViewScrollPositionNone);
    auto& s = app->model->sections;
    s.erase(s.begin());
    s.insert(s.begin() + 1, rows("N", 3));
    table->beginUpdates();
    // Section 0 is A by the old numbering, and section 1 is N by the new. C loses one section
    // above it and gains one, so it stays at 2 and its selected row keeps the path {2, 1}.
    table->deleteSections({0}, UITableViewRowAnimationFade);
    table->insertSections({1}, UITableViewRowAnimationRight);
    table->endUpdates();
    driver.runUntilIdle();
    expectCellsMatchTheModel(*table, *app->model);
    EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{2, 1})) << "C1 is still selected where it now is";
    s.erase(s.begin() + 2);
    // A deletion outside an update block is checked against the data source at once, so the model
    // is edited first here too.
    table->deleteSections({2}, UITableViewRowAnimationNone);
    driver.runUntilIdle();
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt) << "its section went";
    EXPECT_EQ(table->numberOfSections(), 2);
    expectCellsMatchTheModel(*table, *app->model);
}

TEST(TableUpdates, ChangesThatDoNotAddUpAreRefused) {
    UITestDriver driver;
    auto app = make<TableApp>();
    app->model->sections = {rows("A", 3)};
    driver.start(app);
    const Ref<UITableView>& table = app->table;
    app->model->sections[0].push_back("extra");
    // One row was added but the table is told of a deletion.
    EXPECT_THROW(table->deleteRowsAtIndexPaths({{0, 0}}, UITableViewRowAnimationFade), std::logic_error);
    driver.runUntilIdle();
    EXPECT_EQ(table->numberOfRowsInSection(0), 4) << "the table follows the data source afterwards";
    expectCellsMatchTheModel(*table, *app->model);
    app->model->sections.push_back(rows("B", 1));
    // Reloading a section keeps the number of sections, yet the data source has gone from one to
    // two.
    EXPECT_THROW(table->reloadSections({0}, UITableViewRowAnimationFade), std::logic_error);
}

namespace {

// Rows as tall as the delegate says at the moment it is asked.
class Heights : public UITableViewDelegate {
public:
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(UITableView&, NSIndexPath path) override {
        // Row 1 takes the adjustable height in whichever section it is; the other rows stay at 44.
        return path.row == 1 ? second : 44;
    }
    CGFloat second = 44;
};

} // namespace

// An update block without changes measures the rows again, as a row whose
// content grew asks: the row and the rows below it move, the cells stay.
TEST(TableUpdates, AnEmptyUpdateBlockMeasuresTheRowsAgain) {
    UITestDriver driver(manualClock());
    auto app = make<TableApp>();
    app->model->sections = {rows("A", 4)};
    auto heights = make<Heights>();
    driver.start(app);
    const Ref<UITableView>& table = app->table;
    table->setDelegate(heights);
    table->reloadData();
    driver.runUntilIdle();
    auto a1 = table->cellForRowAtIndexPath({0, 1});
    auto a2 = table->cellForRowAtIndexPath({0, 2});
    ASSERT_TRUE(a1 && a2);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}).origin.y, 88);

    heights->second = 100;
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}).size.height, 44) << "measured once until told";
    table->beginUpdates();
    table->endUpdates();
    driver.runUntilIdle();
    // Row 1 now spans 44 to 144, which pushes row 2 from 88 to 144 and makes the content 232 high.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}).size.height, 100);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}).origin.y, 144);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1}), a1);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2}), a2);
    EXPECT_EQ(a2->frame().origin.y, 144);
    EXPECT_EQ(table->contentSize().height, 44 * 3 + 100);
    expectCellsMatchTheModel(*table, *app->model);
}
