// The page strip on a headless phone or tablet: which tabs a list gets by
// device, orientation and page, that only taps and jumps report a page (a
// rebuild never does), and the jump dialog's answers, with a picture of it.
#include "lattice/controls/LTTab.h"
#include "lattice/views/TextAlertView.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "screens/thread/PageTabStrip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zd {
namespace {

// Drives a page strip in a headless window and checks its tabs, its selection and the pages it
// reports. Pages appends each page the strip hands its delegate to a list that grows until a test
// clears it, so an empty list proves silence. StripHost starts the driver, lays the screen out for
// an orientation and puts the strip on it. A test then gives the strip a total, a page size and a
// current page, taps tabs or answers the dialog, and compares the tab titles, the selected index
// and that list.
class Pages : public Object, public PageTabStripDelegate {
public:
    void pageChanged(PageTabStrip&, long page) override { chosen.push_back(page); }
    std::vector<long> chosen;
};

// A screen showing the strip at its top, as the thread view does.
struct StripHost {
    // The window keeps the upright screen size even for landscape. The orientation reaches the
    // controller's view before the strip is made, and the strip is then expected to be as wide as
    // the turned screen.
    explicit StripHost(UITestDriver::Options options) : driver(options) {
        driver.start(make<UIApplicationDelegate>());
        controller = make<UIViewController>();
        window = make<UIWindow>(CGRectMake(0, 0, options.profile.screenSize.width, options.profile.screenSize.height));
        window->addSubview(controller->view());
        controller->layoutForInterfaceOrientation(options.orientation);
        window->makeKeyAndVisible();
        strip = make<PageTabStrip>(controller);
        strip->setPageDelegate(pages);
        controller->view()->addSubview(strip);
        driver.runUntilIdle();
    }
    // The window is hidden here, while the driver and the strip still exist, because a
    // destructor's body runs before its members go.
    ~StripHost() { window->setHidden(true); }

    std::vector<std::string> titles() const {
        std::vector<std::string> result;
        for (const Ref<LTTabItem>& item : strip->tabItems()) result.push_back(item->title());
        return result;
    }
    // Runs the driver until idle after building, so the new tabs are ready to be tapped. Tests
    // that read just the titles or the selection call buildPager directly, since those are right
    // as soon as it returns.
    void build(long total, long perPage, long current) {
        strip->buildPager(total, perPage, current);
        driver.runUntilIdle();
    }
    // Null when no dialog is up, which is how a test sees that it has closed.
    Ref<TextAlertView> alert() const { return driver.findView<TextAlertView>(); }
    // The clock is manual, so one second is played in four steps of a quarter to let the dialog
    // come or go.
    void settle() {
        for (int i = 0; i < 4; ++i) driver.advanceClock(0.25);
    }

    // Declared first and so destroyed last, after the views that were made while it ran. The
    // delegate at the end has an initializer, so it already exists when the constructor's body
    // hands it to the strip.
    UITestDriver driver;
    Ref<UIViewController> controller;
    Ref<UIWindow> window;
    Ref<PageTabStrip> strip;
    Ref<Pages> pages = make<Pages>();
};

UITestDriver::Options device(UIDeviceProfile profile, UIInterfaceOrientation orientation = UIInterfaceOrientationPortrait) {
    UITestDriver::Options options;
    options.profile = profile;
    options.orientation = orientation;
    options.manualClock = true;
    return options;
}

using Titles = std::vector<std::string>;

TEST(PageTabStripTest, TabsByDeviceOrientationAndPage) {
    const auto phone = UIDeviceProfile::phone(), tablet = UIDeviceProfile::tablet();
    const auto landscape = UIInterfaceOrientationLandscapeRight;
    struct Case {
        const char* name;
        UITestDriver::Options options;
        long total, perPage, current;
        std::optional<Titles> titles; // unset: only whether gaps show
        bool gaps;
        // An index among the tabs, where a gap counts as a tab too. With -1 the index is left
        // unchecked and just the selected tab's title is compared.
        long selected;
    };
    // In the first row 200 posts at 10 a page make 20 pages, and page 7 is tab 4, after "Page 1",
    // "2", "..." and "6". 71 posts round up to 8 pages, a page size of 0 gives one page, and page
    // 9 of 3 selects page 3. The neighbouring rows 14 and 15, 20 and 21, 28 and 29 pin the page
    // count at which gaps begin.
    const Case cases[] = {
        {"20 pages at page 7", device(phone), 200, 10, 7, Titles{"Page 1", "2", "...", "6", "7", "8", "...", "20"}, true, 4},
        {"8 pages", device(phone), 80, 10, 3, Titles{"Page 1", "2", "3", "4", "5", "6", "7", "8"}, false, 2},
        {"a short last page", device(phone), 71, 10, 8, std::nullopt, false, 7},
        {"phone portrait at 9", device(phone), 90, 10, 1, std::nullopt, true, 0},
        {"phone landscape at 14", device(phone, landscape), 140, 10, 14, std::nullopt, false, 13},
        {"phone landscape at 15", device(phone, landscape), 150, 10, 15, std::nullopt, true, -1},
        {"tablet portrait at 20", device(tablet), 200, 10, 20, std::nullopt, false, 19},
        {"tablet portrait at 21", device(tablet), 210, 10, 1, std::nullopt, true, 0},
        {"tablet landscape at 28", device(tablet, landscape), 280, 10, 2, std::nullopt, false, 1},
        {"tablet landscape at 29", device(tablet, landscape), 290, 10, 2, std::nullopt, true, 1},
        {"no page size", device(phone), 35, 0, 1, Titles{"Page 1"}, false, 0},
        {"a page past the end", device(phone), 30, 10, 9, Titles{"Page 1", "2", "3"}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StripHost host(c.options);
        host.strip->buildPager(c.total, c.perPage, c.current);
        const Titles titles = host.titles();
        if (c.titles) {
            EXPECT_EQ(titles, *c.titles);
        }
        EXPECT_EQ(std::find(titles.begin(), titles.end(), "...") != titles.end(), c.gaps);
        if (c.selected >= 0) {
            EXPECT_EQ(host.strip->selectedTabIndex(), c.selected);
        }
        // The title names the page whatever the gaps do to the index. For page 9 of 3 the smaller
        // number is taken, so "3" is expected.
        EXPECT_EQ(titles[static_cast<size_t>(host.strip->selectedTabIndex())],
                  c.current == 1 ? "Page 1" : std::to_string(std::min(c.current, host.strip->pageCount())));
        EXPECT_EQ(host.strip->frame().size.width, c.options.orientation == landscape ? c.options.profile.screenSize.height
                                                                                     : c.options.profile.screenSize.width);
        EXPECT_TRUE(host.pages->chosen.empty()) << "building reports no page";
    }
}

TEST(PageTabStripTest, AnyTotalGetsAFewTabsEndingAtTheLastPage) {
    constexpr long most = std::numeric_limits<long>::max();
    struct Case {
        long total, perPage, current;
        long pages;   // what the jump dialog offers
        long shownPage; // the page of the selected tab
    };
    // Page counts must round up without overflowing. The largest long ends in 7, so at 10 a page
    // it needs one page beyond the whole quotient. A current page of -5 becomes 1, one past the
    // end becomes the last page, and a page size of zero or less gives a single page.
    const Case cases[] = {
        {1'000'000'000, 1, 500'000'000, 1'000'000'000, 500'000'000},
        {10'000'000'000, 1, 1, 10'000'000'000, 1},
        {1'000'000'000'000, 10, most, 100'000'000'000, 100'000'000'000},
        {most, 1, 2, most, 2},
        {most, 1, most, most, most},
        {most, 10, -5, most / 10 + 1, 1},
        {most, most, 1, 1, 1},
        {most - 1, most, 1, 1, 1},
        {most, 0, 9, 1, 1},
        {most, -3, 9, 1, 1},
    };
    for (auto orientation : {UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeRight}) {
        // One strip takes the whole table in turn, so each build must fully replace the list
        // before it, from billions of tabs' worth of pages down to one.
        StripHost host(device(UIDeviceProfile::phone(), orientation));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.total) + " at " + std::to_string(c.perPage) + ", page " + std::to_string(c.current));
            host.strip->buildPager(c.total, c.perPage, c.current);
            EXPECT_EQ(host.strip->pageCount(), c.pages);
            EXPECT_EQ(host.strip->currentPage(), c.shownPage);
            const Titles titles = host.titles();
            ASSERT_FALSE(titles.empty());
            EXPECT_LE(titles.size(), 64u) << "a few for each pass over the width, never one a page";
            EXPECT_EQ(titles.front(), "Page 1");
            EXPECT_EQ(titles.back(), c.pages == 1 ? "Page 1" : std::to_string(c.pages));
            EXPECT_EQ(titles[static_cast<size_t>(host.strip->selectedTabIndex())],
                      c.shownPage == 1 ? "Page 1" : std::to_string(c.shownPage));
        }
        // Rotation passes no numbers: the strip has to remember those of the last build, here the
        // row with page size -3, whose list is a lone "Page 1".
        host.strip->pagerRotated();
        EXPECT_EQ(host.titles().back(), "Page 1") << "the last list, rebuilt";
    }
}

TEST(PageTabStripTest, TheWidthEstimateCountsTabsAndGaps) {
    EXPECT_EQ(PageTabStrip::getTotalWidth({true}), 66 + 32);
    // Page 1, a gap of three, pages 5 and 6, a gap, page 12.
    std::vector<bool> shown(12, false);
    shown[0] = shown[4] = shown[5] = shown[11] = true;
    // Page 1 counts 66, a gap 33, a one-digit tab 30, a two-digit tab 37, and the strip's end 32,
    // which comes to 261.
    EXPECT_EQ(PageTabStrip::getTotalWidth(shown), 66 + 33 + 30 + 30 + 33 + 37 + 32);
    std::vector<bool> far(10001, false);
    // Page 1 is not shown, so its 66 is missing and the row starts with a gap. Digits are those of
    // the index counted from zero: 999 takes 44 and 1000 takes 51. Index 10000 is the last, so no
    // gap follows it.
    far[999] = far[1000] = far[10000] = true;
    EXPECT_EQ(PageTabStrip::getTotalWidth(far), 33 + 44 + 51 + 33 + 58 + 32);

    // A tab widens by 7 for each digit, however many: page 1, a gap, the
    // one tab of the index and a gap after it unless it is the last page.
    constexpr long most = std::numeric_limits<long>::max();
    // Index 9 is still 30 wide although its page is 10. Index 1'000'000'000 has ten digits, so 30
    // + 9 * 7 = 93. The last row expects nineteen digits, which holds where long has 64 bits.
    const std::pair<long, CGFloat> tabs[] = {
        {1, 30},          {9, 30},          {10, 37},           {9'999, 51},   {10'000, 58},
        {99'999, 58},     {100'000, 65},    {1'000'000'000, 93}, {most - 1, 156},
    };
    for (auto [index, tab] : tabs) {
        SCOPED_TRACE(index);
        // Takes the shown indexes and the page count instead of a flag for each page, which could
        // not be held for a count this large. Index 1 directly follows page 1, so a gap comes
        // before it only from index 2 on.
        EXPECT_EQ(PageTabStrip::estimatedWidth({0, index}, most),
                  66 + (index > 1 ? 33 : 0) + tab + (index < most - 1 ? 33 : 0) + 32);
    }
}

TEST(PageTabStripTest, TapsReportTheirPageAndRebuildsStaySilent) {
    StripHost host(device(UIDeviceProfile::phone()));
    host.build(200, 10, 7);
    ASSERT_TRUE(host.driver.tap("8"));
    ASSERT_TRUE(host.driver.tap("Page 1"));
    ASSERT_TRUE(host.driver.tap("20"));
    EXPECT_EQ(host.pages->chosen, (std::vector<long>{8, 1, 20}));

    host.pages->chosen.clear();
    // The last tap was on 20, so this build has to move the selection to page 12 by itself, and
    // that move must not be taken for a tap.
    host.strip->buildPager(200, 10, 12);
    EXPECT_EQ(host.titles(), (Titles{"Page 1", "2", "...", "11", "12", "13", "...", "20"}));
    EXPECT_EQ(host.strip->selectedTabIndex(), 4);
    // The same page again, another page and a rotation are different ways to rebuild. The last
    // build also runs the driver until idle, so a report sent late would be caught as well.
    host.strip->buildPager(200, 10, 12);
    host.strip->buildPager(200, 10, 1);
    host.strip->pagerRotated();
    host.build(200, 10, 12);
    EXPECT_TRUE(host.pages->chosen.empty());
    // The tap lands, but the page is already selected, so the list below holds 13 alone.
    ASSERT_TRUE(host.driver.tap("12")) << "the page shown";
    ASSERT_TRUE(host.driver.tap("13"));
    EXPECT_EQ(host.pages->chosen, std::vector<long>{13});
}

TEST(PageTabStripTest, TheJumpDialogTakesOnlyAPageOfTheList) {
    struct Case {
        const char* typed;
        const char* button;
        std::optional<long> page;
        bool error;
    };
    // The ends of the range are tried on both sides: 20 is taken and 21 refused, as are 0 and an
    // empty field. Cancel drops even a valid 15, and without an error.
    const Case cases[] = {
        {"12", "OK", 12, false}, {"20", "OK", 20, false}, {"0", "OK", std::nullopt, true},
        {"21", "OK", std::nullopt, true}, {"", "OK", std::nullopt, true}, {"15", "Cancel", std::nullopt, false},
    };
    StripHost host(device(UIDeviceProfile::phone()));
    host.build(200, 10, 7);
    bool pictured = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " after \"" + c.typed + "\"");
        host.pages->chosen.clear();
        // Tab 2 is the first gap, after "Page 1" and "2". Tapping a gap opens the dialog instead
        // of reporting a page.
        ASSERT_TRUE(host.driver.tap(host.strip->tabViews()[2]));
        host.settle();
        Ref<TextAlertView> alert = host.alert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Jump to Page (1 to 20):");
        EXPECT_EQ(alert->inputTextField()->keyboardType(), UIKeyboardTypeNumberPad);
        // Typed text goes to the field that has the focus, so the dialog must have given it to its
        // own field before the next step.
        ASSERT_TRUE(alert->inputTextField()->isFirstResponder());
        host.driver.typeText(c.typed);
        if (!pictured) {
            EXPECT_TRUE(host.driver.savePNG(test::picturePath("jump-dialog.png")));
            pictured = true;
        }
        ASSERT_TRUE(host.driver.tap(host.driver.findView(c.button)));
        host.settle();
        EXPECT_FALSE(host.alert());
        EXPECT_EQ(host.pages->chosen, c.page ? std::vector<long>{*c.page} : std::vector<long>{});
        // The error is an alert of its own, shown after the dialog has gone. It is dismissed below
        // so that it does not cover the strip in the next case.
        const auto errors = UIAlertView::visibleAlertViews();
        ASSERT_EQ(errors.size(), c.error ? 1u : 0u);
        if (c.error) {
            EXPECT_EQ(errors[0]->title(), "Error");
            EXPECT_EQ(errors[0]->message(), "You must enter a valid value.");
            ASSERT_TRUE(host.driver.pressAlertButton("OK"));
            host.settle();
        }
        if (!c.page) {
            EXPECT_EQ(host.strip->selectedTabIndex(), 4) << "the page shown is selected again";
        }
        // The screen rebuilds once the page it asked for arrives.
        host.build(200, 10, 7);
    }
}

} // namespace
} // namespace zd
