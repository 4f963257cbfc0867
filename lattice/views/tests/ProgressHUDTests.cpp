// The progress overlay: the box and captions as laid out over a phone
// screen, its grace and minimum-show times on the driver's manual clock,
// the background task, the pie of the round indicator, and mode changes.
#include "lattice/views/ProgressHUD.h"
#include "lattice/views/RoundProgressView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/tests/support/EmptyWindowApp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace zd {
namespace {

class ProgressHUDTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = make<test::EmptyWindowApp>();
        driver.start(app);
        // The overlay takes its frame from the view it is given, here the window, and is added to
        // that window in a separate step.
        hud = make<ProgressHUD>(std::static_pointer_cast<UIView>(app->window));
        app->window->addSubview(hud);
    }
    void layout() {
        // Marks the layout as due, so that it runs even when the preceding setter did not ask for
        // one.
        hud->setNeedsLayout();
        hud->layoutIfNeeded();
    }

    // The options are built in a static function because the driver is a member initialised before
    // SetUp runs, and it receives its clock setting on construction.
    static UITestDriver::Options manualClock() {
        UITestDriver::Options options;
        options.manualClock = true;
        return options;
    }

    // Declared first and so destroyed last, after the fixture has let go of its overlay and app.
    UITestDriver driver{manualClock()};
    Ref<test::EmptyWindowApp> app;
    Ref<ProgressHUD> hud;
};

TEST_F(ProgressHUDTest, StartsHiddenOverItsViewWithTheStockLook) {
    EXPECT_EQ(hud->frame(), app->window->bounds());
    EXPECT_EQ(hud->alpha(), 0);
    EXPECT_EQ(hud->mode(), ProgressHUDMode::Indeterminate);
    EXPECT_TRUE(std::dynamic_pointer_cast<UIActivityIndicatorView>(hud->indicator()));
    EXPECT_FLOAT_EQ(hud->opacity(), 0.9);
    EXPECT_EQ(hud->labelFont()->pointSize(), 22);
    EXPECT_EQ(hud->detailsLabelFont()->pointSize(), 16);
    EXPECT_FALSE(hud->labelText());
    EXPECT_EQ(hud->label()->superview(), nullptr) << "captions join only once there is text";
    // A hidden overlay lets touches through to what lies below.
    EXPECT_NE(app->window->hitTest(CGPointMake(160, 240), nullptr), hud);
    hud->show(false);
    // The overlay covers the whole window, so while it is shown a point in the corner, far from
    // the box, hits it as well.
    EXPECT_EQ(app->window->hitTest(CGPointMake(5, 5), nullptr), hud) << "outside the box it still takes touches";
}

TEST_F(ProgressHUDTest, OverANilViewIsAProgrammingError) {
    try {
        make<ProgressHUD>(Ref<UIView>());
        FAIL() << "no exception";
    } catch (const ProgressHUDViewIsNilException& e) {
        EXPECT_STREQ(e.name(), "ProgressHUDViewIsNillException");
        EXPECT_STREQ(e.what(), "The view used in the ProgressHUD initializer is nil.");
    }
    // A null window is a different argument type and must end in the same exception.
    EXPECT_THROW(make<ProgressHUD>(Ref<UIWindow>()), ProgressHUDViewIsNilException);
}

TEST_F(ProgressHUDTest, TheBoxGrowsAroundTheIndicatorAndItsCaptions) {
    const CGRect b = hud->bounds();
    const Ref<UIFont> font = hud->labelFont(), small = hud->detailsLabelFont();

    // The bare spinner.
    layout();
    const CGSize spinner = hud->indicator()->bounds().size;
    // The box keeps a margin of 20 on each side of the indicator, hence 40 in both directions.
    EXPECT_EQ(hud->width(), spinner.width + 40);
    EXPECT_EQ(hud->height(), spinner.height + 40);
    const CGFloat bareY = hud->indicator()->frame().origin.y;
    EXPECT_EQ(bareY, std::floor((b.size.height - spinner.height) / 2));

    // Mode 1 with a short caption: 77 wide unless the caption needs more.
    hud->setMode(ProgressHUDMode::Determinate);
    hud->setLabelText("Go");
    layout();
    const CGSize go = sizeWithFont("Go", font);
    // Guards the next checks: the round indicator sets the width, 37 + 40 = 77, only while the
    // caption needs less than that.
    ASSERT_LT(go.width + 40, 77);
    EXPECT_EQ(hud->indicator()->bounds().size, CGSizeMake(37, 37));
    EXPECT_EQ(hud->width(), 77);
    EXPECT_EQ(hud->height(), 77 + go.height + 4);
    const CGFloat roundY = std::floor((b.size.height - 37) / 2);
    // The indicator moves up by half of the caption and its gap of 4, so the pair stays centred.
    // In a view 480 high with a caption 26 high it goes from 221 to 206, and the caption starts at
    // 206 + 37 + 4 = 247.
    EXPECT_EQ(hud->indicator()->frame().origin.y, roundY - std::floor(go.height / 2 + 2));
    EXPECT_EQ(hud->label()->frame(),
              CGRectMake(std::floor((b.size.width - go.width) / 2),
                         std::floor(hud->indicator()->frame().origin.y + 37 + 4), go.width, go.height));
    EXPECT_EQ(hud->label()->superview(), hud);

    // A caption wider than the view less 40 is cut to the view less 80; the
    // box is then the view less 40.
    const std::string wide(60, 'W');
    hud->setLabelText(wide);
    layout();
    // In a view 320 wide the caption is cut to 240, and the usual margin of 40 makes the box 280.
    EXPECT_EQ(hud->label()->frame().size.width, b.size.width - 80);
    EXPECT_EQ(hud->width(), b.size.width - 40);

    // A details caption lifts the indicator and the caption by half its height.
    hud->setLabelText("Sending");
    layout();
    // The positions without details are kept here as the base for the comparison after the next
    // layout.
    const CGRect labelAlone = hud->label()->frame();
    const CGRect indicatorAlone = hud->indicator()->frame();
    hud->setDetailsLabelText("3 of 4");
    layout();
    const CGSize details = sizeWithFont("3 of 4", small);
    // Details 20 high with their gap of 4 give a lift of 12.
    const CGFloat lift = std::floor(details.height / 2 + 2);
    EXPECT_EQ(hud->indicator()->frame().origin.y, indicatorAlone.origin.y - lift);
    EXPECT_EQ(hud->label()->frame().origin.y, labelAlone.origin.y - lift);
    EXPECT_EQ(hud->detailsLabel()->frame().origin.y, labelAlone.origin.y - lift + labelAlone.size.height + 4);
    EXPECT_EQ(hud->detailsLabel()->superview(), hud);

    // No caption: neither shows, whatever the details say.
    hud->setLabelText(std::nullopt);
    layout();
    EXPECT_EQ(hud->label()->superview(), nullptr);
    EXPECT_EQ(hud->detailsLabel()->superview(), nullptr);
    // The details text is still set, yet it takes no room: the height is back to 37 + 40.
    EXPECT_EQ(hud->height(), 77);
}

TEST_F(ProgressHUDTest, OffsetsMoveTheBoxAndItsContents) {
    hud->setLabelText("Loading...");
    hud->setXOffset(12);
    hud->setYOffset(-30);
    layout();
    const CGRect b = hud->bounds();
    const CGRect box = hud->boxRect();
    // The box is not rounded to whole points, unlike the caption: a box 135 wide in a view of 320
    // starts at 92.5 + 12 = 104.5. A positive offset moves right or down, so -30 moves the box up.
    EXPECT_EQ(box.origin.x, (b.size.width - hud->width()) / 2 + 12);
    EXPECT_EQ(box.origin.y, (b.size.height - hud->height()) / 2 - 30);
    const CGFloat labelWidth = hud->label()->frame().size.width;
    EXPECT_EQ(hud->label()->frame().origin.x, std::floor((b.size.width - labelWidth) / 2) + 12);
}

TEST_F(ProgressHUDTest, TheMinimumShowTimeKeepsAnEarlyHideWaiting) {
    struct Case {
        double minShowTime;
        double hideAfter;
        bool upAfterHide; // still fully shown just after hide()
    };
    // The same overlay goes through all three cases, and each leaves it hidden for the next. They
    // are a hide before the minimum time, one with no minimum, and one after the minimum has
    // passed.
    for (const Case& c : {Case{1.0, 0.1, true}, Case{0, 0.1, false}, Case{1.0, 1.5, false}}) {
        SCOPED_TRACE(c.minShowTime);
        hud->setMinShowTime(c.minShowTime);
        hud->show(false);
        EXPECT_EQ(hud->alpha(), 1);
        driver.advanceClock(c.hideAfter);
        hud->hide(false);
        driver.runUntilIdle();
        EXPECT_EQ(hud->alpha(), c.upAfterHide ? 1 : 0);
        if (!c.upAfterHide) continue;
        ASSERT_TRUE(hud->minShowTimer());
        // The hide came 0.1 s after the show, which leaves 0.9 s. This step reaches 0.95 s, still
        // inside the minimum, and the next reaches 1.05 s, past it.
        driver.advanceClock(0.85);
        EXPECT_EQ(hud->alpha(), 1) << "up for 0.9 s more, not less";
        driver.advanceClock(0.1);
        EXPECT_EQ(hud->alpha(), 0);
        EXPECT_FALSE(hud->minShowTimer());
    }
}

TEST_F(ProgressHUDTest, FadesInAndOutOverFourTenthsOfASecond) {
    hud->show(true);
    driver.advanceClock(0.2);
    EXPECT_EQ(hud->alpha(), 1) << "the model value is set at once";
    driver.advanceClock(0.3);
    hud->hide(true);
    // The fade aims at 0.02 and not at 0: UIKit's hit testing skips views with an alpha below
    // 0.01, so the overlay goes on taking touches until the fade is over.
    EXPECT_FLOAT_EQ(hud->alpha(), 0.02);
    driver.advanceClock(0.5);
    EXPECT_EQ(hud->alpha(), 0) << "the fade ends hidden";
    EXPECT_EQ(hud->superview(), app->window) << "the overlay stays in its view";

    // A show during the fade-out wins over the fade's end.
    hud->show(false);
    // The fade begun here would end at 0.4 s and hide the overlay. The show that follows must
    // cancel that effect, and the clock then runs to 0.5 s to get past the moment.
    hud->hide(true);
    hud->show(false);
    driver.advanceClock(0.5);
    EXPECT_EQ(hud->alpha(), 1);
}

TEST_F(ProgressHUDTest, TheGraceTimeShowsOnlyForARunningTask) {
    hud->setGraceTime(0.5);
    hud->show(false);
    driver.advanceClock(0.6);
    EXPECT_EQ(hud->alpha(), 0) << "no background task: never visible";

    // The task runs on another thread, so both flags are atomic. It waits for release, which makes
    // certain that it is still running when the grace time ends.
    std::atomic<bool> release = false, ran = false;
    hud->showWhileExecuting(
        [&] {
            while (!release) std::this_thread::yield();
            ran = true;
        },
        false);
    EXPECT_TRUE(hud->taskInProgress());
    driver.advanceClock(0.4);
    EXPECT_EQ(hud->alpha(), 0);
    // 0.4 + 0.2 = 0.6 s have now passed, more than the grace time of 0.5 s.
    driver.advanceClock(0.2);
    EXPECT_EQ(hud->alpha(), 1) << "the task still runs after the grace time";
    release = true;
    // The end of the task is dealt with on the main thread, so the driver has to run. The wait
    // also keeps the flags alive for as long as the task refers to them.
    ASSERT_TRUE(driver.runUntil([&] { return !hud->taskInProgress(); }));
    EXPECT_TRUE(ran);
    EXPECT_EQ(hud->alpha(), 0) << "hidden from the main thread once the task returned";
    EXPECT_TRUE(hud->indicator()) << "the indicator is kept for the next show";
}

TEST_F(ProgressHUDTest, TheTaskMayReportProgressAndCaptionsFromItsThread) {
    hud->setMode(ProgressHUDMode::Determinate);
    std::atomic<bool> done = false;
    hud->showWhileExecuting(
        [&] {
            // Both setters are called off the main thread, and done is set after them, so the wait
            // below cannot end before they were called.
            hud->setProgress(0.5f);
            hud->setLabelText("Half way");
            done = true;
        },
        false);
    ASSERT_TRUE(driver.runUntil([&] { return done && !hud->taskInProgress(); }));
    EXPECT_EQ(hud->labelText(), "Half way");
    auto round = std::dynamic_pointer_cast<RoundProgressView>(hud->indicator());
    ASSERT_TRUE(round);
    EXPECT_FLOAT_EQ(round->progress(), 0.5f);
}

TEST_F(ProgressHUDTest, SettingTheSameDeterminateModeKeepsTheIndicator) {
    // This reference keeps the old spinner alive, so its replacement cannot have the same address,
    // and its removal from the overlay can still be checked.
    Ref<UIView> spinner = hud->indicator();
    hud->setMode(ProgressHUDMode::Indeterminate);
    EXPECT_NE(hud->indicator(), spinner) << "the spinner is rebuilt";
    EXPECT_EQ(spinner->superview(), nullptr);

    hud->setMode(ProgressHUDMode::Determinate);
    Ref<UIView> round = hud->indicator();
    hud->setMode(ProgressHUDMode::Determinate);
    EXPECT_EQ(hud->indicator(), round);
    EXPECT_EQ(round->superview(), hud);
}

TEST_F(ProgressHUDTest, AQuarterProgressDrawsAPieFromTwelveToThree) {
    hud->setMode(ProgressHUDMode::Determinate);
    hud->setProgress(0.25f);
    auto round = std::static_pointer_cast<RoundProgressView>(hud->indicator());
    EXPECT_FLOAT_EQ(round->progress(), 0.25f);

    // At scale 1 one pixel is one point, so the samples can be given in points. The context is not
    // opaque, which leaves everything outside the disc clear.
    UIGraphicsBeginImageContextWithOptions(round->bounds().size, false, 1);
    round->drawRect(round->bounds());
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    const CGImage& pixels = *image->CGImage();

    // 37 points: centre 18.5, radius 16.5. Sample at half the radius.
    struct Sample {
        int x, y;
        bool solid;
    };
    // Measured from pixel centres, (25, 12) lies 7 right of and 6 above the middle, in the quarter
    // that 0.25 fills. The other three samples fall in the remaining quarters.
    for (const Sample& s : {Sample{25, 12, true}, Sample{12, 12, false}, Sample{12, 25, false}, Sample{25, 25, false}}) {
        SCOPED_TRACE(testing::Message() << s.x << "," << s.y);
        const RGBA8 p = pixels.pixelAt(s.x, s.y);
        // Disc and pie are both white and differ in alpha alone: 255 for the pie, and about a
        // tenth of that, 26, for the rest.
        EXPECT_EQ(p.r, 255);
        if (s.solid)
            EXPECT_EQ(p.a, 255);
        else
            EXPECT_NEAR(p.a, 26, 2) << "the faint disc";
    }
    // Pixel (1, 1) is about 24 from the centre, beyond the radius of 16.5, while (18, 2) is 16
    // straight above it and so lies on the rim.
    EXPECT_EQ(pixels.pixelAt(1, 1).a, 0) << "outside the disc";
    EXPECT_EQ(pixels.pixelAt(18, 2).a, 255) << "the rim";
}

TEST_F(ProgressHUDTest, DrawsARoundedBlackBoxAtItsOpacity) {
    hud->setLabelText("Loading...");
    layout();
    const CGRect box = hud->boxRect();
    UIGraphicsBeginImageContextWithOptions(hud->bounds().size, false, 1);
    hud->drawRect(hud->bounds());
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    const CGImage& pixels = *image->CGImage();
    // Halfway across and 5 below the top edge, the sample is clear of the rounded corners and
    // inside the margin above the indicator.
    const RGBA8 inside = pixels.pixelAt(size_t(CGRectGetMidX(box)), size_t(box.origin.y + 5));
    EXPECT_EQ(inside.r, 0);
    // The opacity of 0.9 gives 0.9 * 255 = 229.5, and the tolerance of 1 covers rounding either
    // way.
    EXPECT_NEAR(inside.a, 230, 1);
    EXPECT_EQ(pixels.pixelAt(size_t(box.origin.x), size_t(box.origin.y)).a, 0) << "rounded corner";
    EXPECT_EQ(pixels.pixelAt(size_t(box.origin.x) - 2, size_t(CGRectGetMidY(box))).a, 0) << "outside is clear";
}

} // namespace
} // namespace zd
