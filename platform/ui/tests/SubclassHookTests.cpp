// A subclass of the scroll and table views sees every change the platform
// makes to them: layout, a drag, a fling's deceleration and a tap's selection
// all go through the overridable setters.
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zd;

namespace {

class LoggingTable : public UITableView {
public:
    using UITableView::UITableView;

    void setContentSize(CGSize size) override {
        calls.push_back("size " + std::to_string(int(size.height)));
        UITableView::setContentSize(size);
    }
    void setContentOffset(CGPoint offset) override {
        calls.push_back("offset");
        UITableView::setContentOffset(offset);
    }
    void setContentOffset(CGPoint offset, bool animated) override {
        calls.push_back(animated ? "offset animated" : "offset instant");
        UITableView::setContentOffset(offset, animated);
    }
    void setContentInset(UIEdgeInsets insets) override {
        calls.push_back("inset " + std::to_string(int(insets.top)));
        UITableView::setContentInset(insets);
    }
    void reloadData() override {
        calls.push_back("reload");
        UITableView::reloadData();
    }
    void selectRowAtIndexPath(std::optional<NSIndexPath> path, bool animated, UITableViewScrollPosition position) override {
        calls.push_back(path ? "select " + std::to_string(path->row) : std::string("select none"));
        UITableView::selectRowAtIndexPath(path, animated, position);
    }

    long count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }
    std::vector<std::string> calls;
};

class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return 100; }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& table, NSIndexPath path) override {
        Ref<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) cell = make<UITableViewCell>(UITableViewCellStyleDefault, "row");
        cell->textLabel()->setText("Row " + std::to_string(path.row));
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(UITableView&, NSIndexPath path) override { selected.push_back(path.row); }
    std::vector<long> selected;
};

class App : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        table = make<LoggingTable>(CGRectMake(0, 20, 320, 460));
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
        window->makeKeyAndVisible();
    }
    Ref<Rows> rows = make<Rows>();
    Ref<UIWindow> window;
    Ref<LoggingTable> table;
};

UITestDriver::Options manualClock() {
    UITestDriver::Options options;
    options.manualClock = true;
    return options;
}

} // namespace

TEST(SubclassHooks, LayoutDragFlingAndTapGoThroughTheOverrides) {
    UITestDriver driver(manualClock());
    auto app = make<App>();
    driver.start(app);
    LoggingTable& table = *app->table;
    // Laying the rows out sets the content size through the override.
    EXPECT_EQ(table.count("reload"), 1);
    EXPECT_EQ(table.count("size 4400"), 1) << ::testing::PrintToString(table.calls);

    // A slow drag moves the offset step by step, each through the override.
    table.calls.clear();
    driver.drag(CGPointMake(160, 400), CGPointMake(160, 200), 10, 2);
    driver.advanceClock(1);
    // (The first step only hands the finger over to the scroll view.)
    EXPECT_GE(table.count("offset"), 9);
    EXPECT_EQ(table.contentOffset().y, 180);

    // A fling decelerates through the override too, to wherever it rests.
    table.calls.clear();
    driver.drag(CGPointMake(160, 400), CGPointMake(160, 100), 3, 0.06);
    long during = table.count("offset");
    driver.advanceClock(3);
    EXPECT_GT(table.count("offset"), during);
    EXPECT_GT(table.contentOffset().y, 500);

    // A tap selects through selectRowAtIndexPath, and the delegate hears it.
    table.calls.clear();
    Ref<UITableViewCell> cell = table.visibleCells().at(2);
    ASSERT_TRUE(driver.tap(cell));
    auto path = table.indexPathForCell(*cell);
    ASSERT_TRUE(path);
    EXPECT_EQ(table.calls, std::vector<std::string>{"select " + std::to_string(path->row)});
    EXPECT_EQ(app->rows->selected, std::vector<long>{path->row});

    // Setting the inset moves content resting at the top through the offset override.
    table.setContentOffset(CGPointZero, false);
    table.calls.clear();
    table.setContentInset(UIEdgeInsetsMake(60, 0, 0, 0));
    EXPECT_EQ(table.calls, (std::vector<std::string>{"inset 60", "offset"}));
    EXPECT_EQ(table.contentOffset().y, -60);
}
