// The mouse wheel over each kind of view a list's row can hold, with the
// real web engine under the Xvfb that with-display.sh starts: the view
// under the pointer moves while it can still move that way, and otherwise
// the list beneath it does, as in a desktop browser.
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDatePicker.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWebView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/Wheel.h"
#include "platform/ui/tests/support/ScriptAnswer.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

using namespace zd;

namespace {

// Pages and scroll views sit at y 20 and are at most 150 tall, so they end by 170 and the row
// shows a strip of itself above and below them.
constexpr CGFloat kRowHeight = 240;

// A row of the list: the view it holds, where that view stands (a page's
// or a scroll view's offset, a picker's row) and the point of the view the
// pointer rests on (null: its middle).
struct Row {
    // The key by which the cases find their row, so a tested row needs a name of its own: the
    // search stops at the first match.
    std::string what;
    Ref<UIView> view;
    // Called just before and just after a turn, and only the difference is compared. A view with
    // nothing to move answers a constant 0.
    std::function<double()> position;
    // Called at the moment of the turn, not when the row is built, because the list has scrolled
    // the view elsewhere by then.
    std::function<CGPoint()> pointer;
    // Null until the list first asks for the row.
    Ref<UITableViewCell> cell;
};

// Serves both the outer list and the small table inside one of its rows, so the height it answers
// goes to both.
class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return long(rows.size()); }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath indexPath) override {
        Row& row = rows[size_t(indexPath.row)];
        // The cell is built once and kept instead of being drawn from a reuse queue. Each view
        // thus stays in its own cell, and the web page or offset it carries survives the row
        // leaving and returning to sight.
        if (!row.cell) {
            row.cell = make<UITableViewCell>(UITableViewCellStyleDefault, "");
            row.cell->contentView()->addSubview(row.view);
        }
        return row.cell;
    }
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(UITableView&, NSIndexPath) override { return kRowHeight; }

    std::vector<Row> rows;
};

// One column of five rows, 0 to 4. All three option pickers share one object, so their selections
// land in a single list in the order they happen.
class Options : public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    long numberOfComponentsInPickerView(UIPickerView&) override { return 1; }
    long pickerViewNumberOfRowsInComponent(UIPickerView&, long) override { return 5; }
    std::string pickerViewTitleForRowForComponent(UIPickerView&, long row, long) override {
        return "Option " + std::to_string(row);
    }
    void pickerViewDidSelectRowInComponent(UIPickerView&, long row, long) override { picked.push_back(row); }
    std::vector<long> picked;
};

class ListApp : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication& app) override {
        app.setStatusBarHidden(true);
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        list = make<UITableView>(window->bounds(), UITableViewStylePlain);
        window->addSubview(list);
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<UITableView> list;
};

// One delegate for every page; the test compares its count with the number of pages it started.
class Loads : public UIWebViewDelegate {
public:
    void webViewDidFinishLoad(UIWebView&) override { ++finished; }
    int finished = 0;
};

// An empty script answer becomes -1, so the checks on a page's offset fail plainly instead of
// std::stod throwing.
double number(const std::string& text) { return text.empty() ? -1 : std::stod(text); }

class WheelTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = make<ListApp>();
        driver.start(app);
    }

    // The delegate is set before loading starts so that no finish goes uncounted. The zero margin
    // matters to the banner: with a browser's default body margin, its 50px link would overflow
    // the 50-point view and the page could scroll.
    Ref<UIWebView> page(const std::string& body, CGFloat height) {
        auto view = make<UIWebView>(CGRectMake(0, 20, 320, height));
        view->setDelegate(loads);
        view->loadHTMLString("<!doctype html><html><body style=\"margin:0\">" + body + "</body></html>", std::nullopt);
        ++pages;
        return view;
    }

    // Asks the page itself where it stands. The closure holds its own Ref to the view, as it
    // outlives this call.
    static std::function<double()> scrollOf(const Ref<UIWebView>& view) {
        return [view] { return number(test::scriptAnswer(*view, "window.scrollY")); };
    }

    UITestDriver driver;
    Ref<ListApp> app;
    Ref<Loads> loads = make<Loads>();
    int pages = 0;
};

// In a view 150 tall this leaves 3000 - 150 = 2850 to scroll.
const char* const kTall = "<div style=\"height:3000px;background:linear-gradient(#fff,#000)\"></div>";

TEST_F(WheelTest, TheViewUnderThePointerTakesTheWheelOnlyWhileItCanMoveThatWay) {
    auto rows = make<Rows>();
    auto add = [&](std::string what, Ref<UIView> view, std::function<double()> position,
                   std::function<CGPoint()> pointer = {}) {
        rows->rows.push_back({std::move(what), std::move(view), std::move(position), std::move(pointer), nullptr});
    };

    // Each row has room to move the list either way.
    add("the list's start", make<UIView>(CGRectMake(0, 20, 320, 100)), [] { return 0.0; });
    add("a plain row", make<UIView>(CGRectMake(0, 20, 320, 100)), [] { return 0.0; });
    // A banner: a page no taller than its view.
    Ref<UIWebView> banner = page("<a href=\"#\" style=\"display:block;height:50px;background:#36c\">Ad</a>", 50);
    add("a page that does not scroll", banner, scrollOf(banner));
    // The content is as tall as in the scrolling pages, so the overflow style alone makes the
    // difference.
    Ref<UIWebView> hidden = page(std::string("<style>body{overflow:hidden}</style>") + kTall, 150);
    add("a page whose overflow is hidden", hidden, scrollOf(hidden));
    Ref<UIWebView> top = page(kTall, 150), middle = page(kTall, 150), bottom = page(kTall, 150);
    add("a page at its top", top, scrollOf(top));
    add("a page in its middle", middle, scrollOf(middle));
    add("a page at its bottom", bottom, scrollOf(bottom));

    auto scrollView = [&](CGSize content, CGFloat offsetY, bool enabled) {
        auto scroll = make<UIScrollView>(CGRectMake(0, 20, 320, 150));
        scroll->setContentSize(content);
        scroll->setContentOffset(CGPointMake(0, offsetY));
        scroll->setScrollEnabled(enabled);
        return scroll;
    };
    // The capture must be a copy: the table is passed as a Ref to its base class, so the parameter
    // may be bound to a temporary that is gone once this returns.
    auto offsetOf = [](const Ref<UIScrollView>& scroll) {
        return [scroll] { return double(scroll->contentOffset().y); };
    };
    // Content 600 tall in a view of 150 ends at offset 450, the second view's start. The third is
    // wider than its view but no taller. The fourth stands at 100 with room both ways, so only its
    // disabled scrolling holds it still.
    Ref<UIScrollView> scrollTop = scrollView({320, 600}, 0, true), scrollBottom = scrollView({320, 600}, 450, true),
                      sideways = scrollView({900, 150}, 0, true), fixed = scrollView({320, 600}, 100, false);
    add("a scroll view at its top", scrollTop, offsetOf(scrollTop));
    add("a scroll view at its bottom", scrollBottom, offsetOf(scrollBottom));
    add("a scroll view that moves sideways", sideways, offsetOf(sideways));
    add("a scroll view that does not scroll", fixed, offsetOf(fixed));
    // These rows need no name or position, as no case looks them up. Even at 44 each, twelve make
    // 528, well over the table's 150.
    auto innerRows = make<Rows>();
    for (int i = 0; i < 12; ++i)
        innerRows->rows.push_back({"", make<UIView>(CGRectMake(0, 0, 320, 10)), {}, {}, nullptr});
    auto table = make<UITableView>(CGRectMake(0, 20, 320, 150), UITableViewStylePlain);
    table->setDataSource(innerRows);
    table->setDelegate(innerRows);
    table->setRowHeight(44);
    add("a table at its top", table, offsetOf(table));

    auto options = make<Options>();
    auto picker = [&](long row) {
        auto view = make<UIPickerView>(CGRectMake(0, 12, 320, 0));
        view->setDataSource(options);
        view->setDelegate(options);
        // Chosen without animation, and the final check on the picked rows expects no report to
        // the delegate from it.
        view->selectRowInComponent(row, 0, false);
        return view;
    };
    auto rowOf = [](const Ref<UIPickerView>& view) {
        return [view] { return double(view->selectedRowInComponent(0)); };
    };
    Ref<UIPickerView> first = picker(0), second = picker(2), last = picker(4);
    add("an option picker at its first row", first, rowOf(first));
    add("an option picker in between", second, rowOf(second));
    add("an option picker at its last row", last, rowOf(last));
    // A birthday in December, the month wheel's last row; a date reads as
    // year × 100 + month.
    auto datePicker = [&](const char* what, long component) {
        auto view = make<UIDatePicker>(CGRectMake(0, 12, 320, 0));
        view->setDatePickerMode(UIDatePickerModeDate);
        std::tm day{};
        day.tm_year = 1984 - 1900;
        day.tm_mon = 11;
        day.tm_mday = 9;
        // Noon, with daylight saving left for mktime to settle, keeps an hour's shift from
        // changing the day.
        day.tm_hour = 12;
        day.tm_isdst = -1;
        view->setDate(Date{double(std::mktime(&day))});
        add(
            what, view,
            [view] {
                std::time_t t = std::time_t(view->date().seconds);
                std::tm shown{};
                localtime_r(&t, &shown);
                // The month stays zero-based: December 1984 reads 198411, a year later 198511
                // (+100), a month earlier 198410 (-1).
                return double((shown.tm_year + 1900) * 100 + shown.tm_mon);
            },
            [view, component] {
                const Ref<UIView>& wheel = view->pickerView()->subviews()[size_t(component)];
                const CGRect b = wheel->bounds();
                return wheel->convertPointToView(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)), nullptr);
            });
    };
    datePicker("a date picker's year", 2);
    datePicker("a date picker's month in December", 0);
    // No case turns the wheel here; the row keeps the one before it from being the end of the
    // list.
    add("the list's end", make<UIView>(CGRectMake(0, 20, 320, 100)), [] { return 0.0; });

    app->list->setDataSource(rows);
    app->list->setDelegate(rows);
    app->list->reloadData();
    // A page must have its content before the scripts below can scroll it.
    ASSERT_TRUE(driver.runUntil([&] { return loads->finished >= pages; }, 60));
    ASSERT_EQ(number(test::scriptAnswer(*middle, "window.scrollTo(0,1000);window.scrollY")), 1000);
    // The browser stops the huge offset at the page's end, so the exact height need not be known
    // here.
    ASSERT_GT(number(test::scriptAnswer(*bottom, "window.scrollTo(0,1e6);window.scrollY")), 2000);

    auto pointFor = [](const Row& row) {
        if (row.pointer) return row.pointer();
        const CGRect b = row.view->bounds();
        return row.view->convertPointToView(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)), nullptr);
    };

    // In order: each case finds its view where the one before left it.
    struct Case {
        const char* row;
        CGFloat notches; // positive: away from the person, up the list
        // In the units of the row's position: points for pages and scroll views, rows for option
        // pickers, 100 a year for dates.
        double moves;    // how far the view under the pointer moves; 0: the list moves instead
    };
    // The picker in between goes from 2 up to 1, then two notches down to 3; the middle page goes
    // from 1000 to 1040 and back.
    const Case cases[] = {
        {"a plain row", -1, 0},
        {"a plain row", 1, 0},
        {"a page that does not scroll", -1, 0},
        {"a page that does not scroll", 1, 0},
        {"a page whose overflow is hidden", -1, 0},
        {"a page at its top", 1, 0},
        {"a page at its top", -1, 40},
        {"a page in its middle", -1, 40},
        {"a page in its middle", 1, -40},
        {"a page at its bottom", -1, 0},
        {"a page at its bottom", 1, -40},
        {"a scroll view at its top", 1, 0},
        {"a scroll view at its top", -1, 40},
        {"a scroll view at its bottom", -1, 0},
        {"a scroll view at its bottom", 1, -40},
        {"a scroll view that moves sideways", -1, 0},
        {"a scroll view that does not scroll", -1, 0},
        {"a table at its top", 1, 0},
        {"a table at its top", -1, 40},
        {"an option picker at its first row", 1, 0},
        {"an option picker at its first row", -1, 1},
        {"an option picker in between", 1, -1},
        {"an option picker in between", -2, 2},
        {"an option picker at its last row", -1, 0},
        {"an option picker at its last row", 1, -1},
        {"a date picker's year", -1, 100},
        {"a date picker's year", 1, -100},
        {"a date picker's month in December", -1, 0},
        {"a date picker's month in December", 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + (c.notches > 0 ? ", turned up" : ", turned down"));
        long index = 0;
        while (rows->rows[size_t(index)].what != c.row) ++index;
        Row& row = rows->rows[size_t(index)];
        // The row in the list's middle, with room to move either way.
        CGRect rect = app->list->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(index, 0));
        app->list->setContentOffset(CGPointMake(0, rect.origin.y - 100));
        // Lets the list lay out at its new offset, which brings the row's view into the window
        // before its point is converted.
        driver.runUntilIdle();
        ASSERT_TRUE(row.view->window()) << "the row is in sight";
        const CGFloat listBefore = app->list->contentOffset().y;
        const double before = row.position();
        detail::turnWheel(pointFor(row), c.notches);
        // Nothing runs the loop to idle after the turn, so the movement has to be in place
        // already, not still animating.
        const double moved = row.position() - before;
        const CGFloat listMoved = app->list->contentOffset().y - listBefore;
        EXPECT_EQ(moved, c.moves);
        // Exactly one of the two moves. A turn down has negative notches and so raises the list's
        // offset; when the view takes the turn, the list must not move at all.
        EXPECT_EQ(listMoved, c.moves == 0 ? -c.notches * detail::kWheelStep : 0);
    }
    // The first picker reports 1, the middle one 1 and then 3, the last 3. Two notches in one turn
    // make one report, and a turn against the end makes none.
    EXPECT_EQ(options->picked, (std::vector<long>{1, 1, 3, 3})) << "each turn tells the picker's delegate";
}

} // namespace
