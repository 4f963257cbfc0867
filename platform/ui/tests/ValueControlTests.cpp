/*
 * Starts a small app through the test driver, then works its value controls by taps, drags and
 * direct calls, and checks values, notifications, layout and drawn pixels. The app object builds a
 * window with a segmented control, a switch, a slider and a two-wheel picker, and each control's
 * action appends a name to one shared list, so a test can tell how many changes were reported and
 * in what order. The picker reports its picks to a separate list on its data source. Tests must
 * start the driver before touching the controls, because they are built in the launch callback.
 * Wheel tests also advance a manual clock before reading the result.
 */
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIDatePicker.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UIProgressView.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <ctime>

using namespace zd;

namespace {

// Two wheels: fruits and counts.
class Fruits : public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    long numberOfComponentsInPickerView(UIPickerView&) override { return 2; }
    long pickerViewNumberOfRowsInComponent(UIPickerView&, long component) override { return component == 0 ? 5 : 100; }
    std::string pickerViewTitleForRowForComponent(UIPickerView&, long row, long component) override {
        // The row indexes this array directly, so its five names must stay in step with the five
        // rows reported for component 0. The other wheel needs no table, since its title is the
        // row number itself.
        static const char* names[] = {"Apple", "Banana", "Cherry", "Date", "Elder"};
        return component == 0 ? names[row] : std::to_string(row);
    }
    // Records a pick as "component:row", so "0:2" is Cherry on the first wheel and "1:3" is the
    // number 3 on the second. Tests compare this list to see both which rows were picked and how
    // many times the delegate was called.
    void pickerViewDidSelectRowInComponent(UIPickerView&, long row, long component) override {
        picks.push_back(std::to_string(component) + ":" + std::to_string(row));
    }
    std::vector<std::string> picks;
};

// The app under test. The controls stay null until launch finishes, and the tests reach them
// through the public fields. The fixed frames matter: several tests tap or drag at screen
// coordinates worked out from them.
class Controls : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication& app) override {
        app.setStatusBarHidden(true);
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        window->setBackgroundColor(UIColor::whiteColor());
        segments = make<UISegmentedControl>(std::vector<std::string>{"Day", "Week", "Month"});
        segments->setFrame(CGRectMake(10, 10, 300, 44));
        segments->addTarget(UIAction([this](Object*) { changes.push_back("segments"); }), UIControlEventValueChanged);
        window->addSubview(segments);
        // The size is given as zero because the switch brings its own; the first test checks that
        // the frame ends up at the switch's fixed size.
        toggle = make<UISwitch>(CGRectMake(10, 70, 0, 0));
        toggle->addTarget(UIAction([this](Object*) { changes.push_back("switch"); }), UIControlEventValueChanged);
        window->addSubview(toggle);
        slider = make<UISlider>(CGRectMake(10, 110, 300, 23));
        slider->setMinimumValue(10);
        slider->setMaximumValue(20);
        slider->addTarget(UIAction([this](Object*) { changes.push_back("slider"); }), UIControlEventValueChanged);
        window->addSubview(slider);
        picker = make<UIPickerView>(CGRectMake(0, 150, 320, 0));
        picker->setDataSource(fruits);
        picker->setDelegate(fruits);
        picker->setShowsSelectionIndicator(true);
        window->addSubview(picker);
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<UISegmentedControl> segments;
    Ref<UISwitch> toggle;
    Ref<UISlider> slider;
    Ref<UIPickerView> picker;
    // Made together with the app object, so it already exists when the launch callback hands it to
    // the picker as both data source and delegate.
    Ref<Fruits> fruits = make<Fruits>();
    std::vector<std::string> changes;
};

} // namespace

TEST(ValueControls, SegmentsSwitchAndSliderFollowTaps) {
    UITestDriver driver;
    auto app = make<Controls>();
    driver.start(app);
    EXPECT_EQ(app->segments->selectedSegmentIndex(), UISegmentedControlNoSegment);
    ASSERT_TRUE(driver.tap("Week"));
    EXPECT_EQ(app->segments->selectedSegmentIndex(), 1);
    ASSERT_TRUE(driver.tap("Week"));
    EXPECT_EQ(app->changes, (std::vector<std::string>{"segments"})) << "the selected segment again changes nothing";
    app->segments->setSelectedSegmentIndex(2);
    EXPECT_EQ(app->changes.size(), 1u) << "setting it in code sends nothing";
    // Inserting at index 0 pushes Month, the selected segment, from index 2 to 3. The selection
    // has to move with it, or it would now mark Week.
    app->segments->insertSegmentWithTitleAtIndex("Year", 0, false);
    EXPECT_EQ(app->segments->selectedSegmentIndex(), 3) << "the selection stays with its segment";
    app->segments->setEnabledForSegmentAtIndex(false, 0);
    driver.runUntilIdle();
    driver.tap("Year");
    EXPECT_EQ(app->segments->selectedSegmentIndex(), 3) << "a disabled segment does not take the tap";
    // In momentary mode a tap still reports a change but leaves nothing selected. That makes the
    // second entry in the list; the refused tap on Year and the calls made in code added none.
    app->segments->setMomentary(true);
    driver.tap("Day");
    EXPECT_EQ(app->segments->selectedSegmentIndex(), UISegmentedControlNoSegment) << "momentary lets go";
    EXPECT_EQ(app->changes.size(), 2u);

    app->changes.clear();
    driver.tap(app->toggle);
    EXPECT_TRUE(app->toggle->isOn());
    driver.tap(app->toggle);
    EXPECT_FALSE(app->toggle->isOn());
    EXPECT_EQ(app->toggle->frame().size, UISwitch::kSize);

    // The thumb's centre travels from 11 points inside one end of the 300-point slider to 11
    // points inside the other, which is 278 points. Three quarters of that travel across the range
    // 10 to 20 is 10 + 0.75 * 10 = 17.5.
    driver.tapAt({10 + 11 + 278 * 0.75, 121});
    EXPECT_NEAR(app->slider->value(), 17.5, 0.05);
    // The drag ends at x = 0, left of the slider and of the travel's start at x = 21, so the value
    // must stop at 10 instead of running below it.
    driver.drag({10 + 11 + 278 * 0.75, 121}, {0, 121}, 5, 0.1);
    EXPECT_EQ(app->slider->value(), 10) << "held at the minimum";
    app->slider->setValue(99);
    EXPECT_EQ(app->slider->value(), 20);
    // The two switch taps fill entries 0 and 1, so the slider's first report is entry 2.
    EXPECT_EQ(app->changes[0], "switch");
    EXPECT_EQ(app->changes[2], "slider");
}

// The clock moves here when the test says so. After each tap or drag one second is passed to let
// the wheel come to rest before its row is read.
TEST(ValueControls, PickerWheelsTurnToTappedAndDraggedRows) {
    UITestDriver::Options options;
    options.manualClock = true;
    UITestDriver driver(options);
    auto app = make<Controls>();
    driver.start(app);
    const Ref<UIPickerView>& picker = app->picker;
    EXPECT_EQ(picker->numberOfComponents(), 2);
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    ASSERT_TRUE(driver.tap("Banana"));
    driver.advanceClock(1);
    EXPECT_EQ(picker->selectedRowInComponent(0), 1);
    ASSERT_TRUE(driver.tap("Cherry"));
    driver.advanceClock(1);
    EXPECT_EQ(app->fruits->picks, (std::vector<std::string>{"0:1", "0:2"}));

    // Dragging the numbers up by three rows and a bit settles on row 3.
    CGPoint centre = driver.screenCenter(*picker);
    // 80 points right of the centre lies on the second wheel, and 80 points left of it on the
    // first.
    CGPoint start{centre.x + 80, centre.y};
    // Rows are 44 points high, so this moves 3 * 44 + 10 = 142 points, about 3.2 rows, and the
    // nearest whole row is 3. Dragging up goes to higher rows.
    driver.drag(start, {start.x, start.y - 3 * 44 - 10}, 10, 0.3);
    driver.advanceClock(1);
    EXPECT_EQ(picker->selectedRowInComponent(1), 3);
    EXPECT_EQ(app->fruits->picks.back(), "1:3");
    // Far past the end the wheel stops at the last row.
    picker->selectRowInComponent(2, 0, false);
    // 400 points is about nine rows, but from row 2 there are two left, so the wheel ends on row
    // 4, the last of five.
    driver.drag({centre.x - 80, centre.y}, {centre.x - 80, centre.y - 400}, 10, 0.3);
    driver.advanceClock(1);
    EXPECT_EQ(picker->selectedRowInComponent(0), 4);
    picker->selectRowInComponent(99, 1, false);
    EXPECT_EQ(picker->selectedRowInComponent(1), 99);
    // The four picks are the two taps and the two drags; the two rows selected in code are missing
    // from the list.
    EXPECT_EQ(app->fruits->picks.size(), 4u) << "selecting in code tells nobody";
}

TEST(ValueControls, DatePickerComposesAndClampsTheDate) {
    UITestDriver::Options options;
    options.manualClock = true;
    UITestDriver driver(options);
    auto app = make<Controls>();
    driver.start(app);
    auto picker = make<UIDatePicker>(CGRectMake(0, 150, 320, 0));
    picker->setDatePickerMode(UIDatePickerModeDate);
    int changes = 0;
    picker->addTarget(UIAction([&](Object*) { ++changes; }), UIControlEventValueChanged);
    // The date picker takes over the place of the fruit picker, which would otherwise lie in the
    // same spot.
    app->picker->removeFromSuperview();
    app->window->addSubview(picker);
    std::tm day{};
    day.tm_year = 2024 - 1900;
    day.tm_mon = 0;
    day.tm_mday = 31;
    day.tm_hour = 12;
    // A negative flag makes mktime work out whether daylight saving applies, so noon is local noon
    // in whichever zone the test runs.
    day.tm_isdst = -1;
    Date jan31{double(std::mktime(&day))};
    picker->setDate(jan31);
    driver.advanceClock(1);
    EXPECT_EQ(changes, 0);
    // Turning the month wheel from 31 January asks for 31 February 2024, which does not exist. The
    // day is cut to 29, and this counts as one change although two wheels end up moving.
    ASSERT_TRUE(driver.tap("February"));
    driver.advanceClock(1);
    EXPECT_EQ(changes, 1);
    std::time_t t = std::time_t(picker->date().seconds);
    std::tm shown{};
    localtime_r(&t, &shown);
    EXPECT_EQ(shown.tm_mon, 1);
    EXPECT_EQ(shown.tm_mday, 29) << "31 February is the month's last day in a leap year";
    EXPECT_EQ(picker->pickerView()->selectedRowInComponent(1), 28) << "the day wheel turned back";

    // The date is now 29 February, past the new maximum, so setting the limit alone must pull it
    // back to exactly 31 January.
    picker->setMaximumDate(jan31);
    EXPECT_EQ(picker->date(), jan31) << "kept before the maximum";
    picker->setDatePickerMode(UIDatePickerModeCountDownTimer);
    // 60 divided by 7 leaves 4 over, so the interval stays at 1. The 15 set next divides the hour
    // into four rows: 0, 15, 30 and 45.
    picker->setMinuteInterval(7);
    EXPECT_EQ(picker->minuteInterval(), 1) << "an interval that does not divide the hour is ignored";
    picker->setMinuteInterval(15);
    // 6300 seconds is 1 hour 45 minutes: row 1 on the hour wheel and, at 15 minutes a row, 45 / 15
    // = row 3 on the minute wheel.
    picker->setCountDownDuration(3600 + 45 * 60);
    EXPECT_EQ(picker->pickerView()->selectedRowInComponent(0), 1);
    EXPECT_EQ(picker->pickerView()->selectedRowInComponent(1), 3);
}

// A date picker's wheels are as wide as a phone's in any wider picker (a
// tablet's keys' place, a phone turned) and stand centred in it; in a
// narrower one the numbers give way. A day of two digits never spans the
// screen.
TEST(ValueControls, DatePickerWheelsKeepAPhonesWidthsCentred) {
    UITestDriver driver;
    auto app = make<Controls>();
    driver.start(app);
    // In date and time mode the missing 20 points are shared by the three 40-point number wheels,
    // which shrink to about 33.3 each. The date mode takes all 20 from its day wheel, 88 to 68.
    constexpr CGFloat third = 20.0 / 3;
    struct Case {
        UIDatePickerMode mode;
        std::vector<CGFloat> widths; // at a phone's width, and at any wider
        std::vector<CGFloat> narrow; // 20 points narrower
    };
    const Case cases[] = {
        {UIDatePickerModeDate, {130, 88, 70}, {130, 68, 70}},
        {UIDatePickerModeDateAndTime, {90, 40, 70, 40, 40}, {90, 40 - third, 70, 40 - third, 40 - third}},
        {UIDatePickerModeTime, {146, 146}, {136, 136}},
        {UIDatePickerModeCountDownTimer, {146, 146}, {136, 136}},
    };
    for (const Case& c : cases) {
        for (CGFloat width : {320.0, 480.0, 768.0, 1024.0, 300.0}) {
            SCOPED_TRACE(std::to_string(int(c.mode)) + " at " + std::to_string(int(width)));
            auto picker = make<UIDatePicker>(CGRectMake(0, 150, width, 0));
            picker->setDatePickerMode(c.mode);
            app->window->addSubview(picker);
            driver.runUntilIdle();
            // The wheels are expected to be the picker view's sole subviews, in order from left to
            // right. The size is asserted first because the loop indexes the expected widths by
            // wheel.
            const auto& wheels = picker->pickerView()->subviews();
            ASSERT_EQ(wheels.size(), c.widths.size());
            for (size_t i = 0; i < wheels.size(); ++i)
                EXPECT_NEAR(wheels[i]->frame().size.width, width < 320 ? c.narrow[i] : c.widths[i], 0.01) << i;
            // Left is the gap before the first wheel and right the gap after the last, so
            // near-equal gaps mean the group is centred whatever the space between wheels.
            const CGFloat left = wheels.front()->frame().origin.x;
            const CGFloat right = width - CGRectGetMaxX(wheels.back()->frame());
            EXPECT_NEAR(left, right, 1) << "centred";
            EXPECT_GE(left, 12) << "inside the picker's frame";
            picker->removeFromSuperview();
        }
    }
}

// Titles stand out from their segments: light on a bar segment's tint
// (black or blue, as a sheet's Cancel and Done), dark on a plain segment.
TEST(ValueControls, SegmentTitlesContrastWithTheirSegments) {
    UITestDriver driver;
    auto app = make<Controls>();
    driver.start(app);
    struct Case {
        const char* what;
        UISegmentedControlStyle style;
        Ref<UIColor> tint;
        bool lightTitle;
    } cases[] = {
        {"bar, black", UISegmentedControlStyleBar, UIColor::blackColor(), true},
        {"bar, blue", UISegmentedControlStyleBar, UIColor::blueColor(), true},
        {"plain", UISegmentedControlStylePlain, nullptr, false},
    };
    for (const Case& c : cases) {
        auto control = make<UISegmentedControl>(std::vector<std::string>{"WWWW"});
        control->setSegmentedControlStyle(c.style);
        control->setTintColor(c.tint);
        control->setFrame(CGRectMake(100, 400, 80, 30));
        app->window->addSubview(control);
        driver.runUntilIdle();
        auto screen = driver.renderScreen();
        CGFloat s = screen->scaleFactor();
        // The lightest and darkest pixels across the title's middle.
        int lightest = 0, darkest = 255 * 3;
        // Samples every half point along y = 415, the middle of the 30-point control, keeping 10
        // points clear of either side edge. The wide letters make it likely that some samples land
        // fully inside a stroke. Points are multiplied by the scale factor to give pixels.
        for (CGFloat x = 110; x < 170; x += 0.5) {
            RGBA8 p = screen->pixelAt(size_t(x * s), size_t(415 * s));
            lightest = std::max(lightest, p.r + p.g + p.b);
            darkest = std::min(darkest, p.r + p.g + p.b);
        }
        // The sums run from 0 to 765. A light title needs a pixel above 660, an average of 220 a
        // channel; a dark one needs a pixel below 300, an average of 100.
        if (c.lightTitle) EXPECT_GT(lightest, 3 * 220) << c.what << ": no light title";
        else EXPECT_LT(darkest, 3 * 100) << c.what << ": no dark title";
        control->removeFromSuperview();
    }
}

TEST(ValueControls, ProgressIsClampedAndDrawn) {
    UITestDriver driver;
    auto app = make<Controls>();
    driver.start(app);
    auto bar = make<UIProgressView>(CGRectMake(10, 400, 300, 9));
    app->window->addSubview(bar);
    bar->setProgress(1.7f);
    EXPECT_EQ(bar->progress(), 1);
    bar->setProgress(0.5f);
    driver.runUntilIdle();
    auto screen = driver.renderScreen();
    CGFloat s = screen->scaleFactor();
    // At half progress the 300-point bar, starting at x = 10, is filled up to about x = 160. The
    // samples at 60 and 260 sit well inside the two halves, and y = 404 is near the middle of the
    // bar's height.
    RGBA8 done = screen->pixelAt(size_t(60 * s), size_t(404 * s));
    RGBA8 left = screen->pixelAt(size_t(260 * s), size_t(404 * s));
    // Filled is recognised by blue clearly outweighing red, and unfilled by both being near full,
    // so small changes of shade do not break the test.
    EXPECT_GT(done.b, done.r + 60) << "the done part is filled";
    EXPECT_GT(left.r, 230);
    EXPECT_GT(left.b, 230);
}
