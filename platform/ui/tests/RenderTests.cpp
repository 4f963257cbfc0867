/*
 * Starts small apps in a UITestDriver, renders the screen and checks single pixels of the result.
 * driver.start runs the delegate's applicationDidFinishLaunching, which has to build the window
 * before renderScreen can show anything. The samples are given in screen points and at() converts
 * them to pixels, so the checks do not depend on the screen's scale. Flat colours are compared
 * with a small tolerance, while bars are judged by how their channels relate.
 */
#include "platform/ui/tests/TestApp.h"

#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITestDriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <numbers>

using namespace zd;
using namespace zd::test;

namespace {

struct Pixel {
    int r, g, b;
};

// The pixel at a point in screen points.
Pixel at(const Ref<CGContext>& screen, CGFloat x, CGFloat y) {
    // At scale 2 the point (10, 10) reads pixel (20, 20). The cast to size_t cuts fractions off
    // and cannot hold negatives, so points must lie on the screen.
    CGFloat scale = screen->scaleFactor();
    RGBA8 p = screen->pixelAt(size_t(x * scale), size_t(y * scale));
    return {p.r, p.g, p.b};
}

// The tolerance of 12 per channel absorbs rounding in blending. EXPECT carries on after a miss, so
// the text in where tells which sample failed.
void expectColour(Pixel p, int r, int g, int b, const char* where) {
    EXPECT_NEAR(p.r, r, 12) << where;
    EXPECT_NEAR(p.g, g, 12) << where;
    EXPECT_NEAR(p.b, b, 12) << where;
}

class Boxes : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication& app) override {
        // With the status bar left on, the sample at (10, 10) would hit the bar and not the
        // window's background.
        app.setStatusBarHidden(true);
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        window->setBackgroundColor(UIColor::whiteColor());
        auto clip = make<UIView>(CGRectMake(50, 50, 100, 100));
        clip->setBackgroundColor(UIColor::redColor());
        clip->setClipsToBounds(true);
        // The frame is in clip's coordinates, so on screen it spans 130 to 230 both ways. The clip
        // ends at 150, which leaves just the square from 130 to 150 visible.
        auto spill = make<UIView>(CGRectMake(80, 80, 100, 100));
        spill->setBackgroundColor(UIColor::greenColor());
        clip->addSubview(spill);
        window->addSubview(clip);
        // Half-transparent blue, turned a quarter about its centre: 40 wide
        // and 100 high becomes 100 wide and 40 high around (250, 100).
        auto turned = make<UIView>(CGRectMake(230, 50, 40, 100));
        turned->setBackgroundColor(UIColor::blueColor());
        turned->setAlpha(0.5);
        turned->setTransform(CGAffineTransformMakeRotation(std::numbers::pi / 2));
        window->addSubview(turned);
        auto hidden = make<UIView>(CGRectMake(0, 300, 320, 100));
        hidden->setBackgroundColor(UIColor::blackColor());
        hidden->setHidden(true);
        window->addSubview(hidden);
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
};

} // namespace

TEST(Rendering, TheScreenShowsClipsTransformsAlphaAndHiddenViews) {
    UITestDriver::Options options;
    // A scale of 2 makes the 320 by 480 point screen 640 by 960 pixels.
    options.profile = UIDeviceProfile::phone(2);
    UITestDriver driver(options);
    driver.start(make<Boxes>());
    Ref<CGContext> screen = driver.renderScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->pixelWidth(), 640u);
    EXPECT_EQ(screen->pixelHeight(), 960u);
    expectColour(at(screen, 10, 10), 255, 255, 255, "window background");
    expectColour(at(screen, 60, 60), 255, 0, 0, "clipping view");
    expectColour(at(screen, 140, 140), 0, 255, 0, "subview inside the clip");
    // (175, 175) lies in the subview's own area but beyond the clip's edge at 150, so white proves
    // that the clipping works.
    expectColour(at(screen, 175, 175), 255, 255, 255, "subview clipped away");
    // This point is left of the unturned frame, which starts at x 230, so it is coloured only if
    // the rotation took place. Half blue over white gives 255 * 0.5, about 128, in red and green,
    // and full blue.
    expectColour(at(screen, 205, 100), 128, 128, 255, "turned, half transparent");
    // The unturned frame would cover this point; the turned one begins at y 80.
    expectColour(at(screen, 250, 60), 255, 255, 255, "outside the turned view");
    expectColour(at(screen, 160, 350), 255, 255, 255, "hidden view draws nothing");
}

TEST(Rendering, TheTabbedAppDrawsBarsAndContentAndSavesAPNG) {
    UITestDriver driver;
    auto app = make<TestAppDelegate>();
    driver.start(app);
    Ref<CGContext> screen = driver.renderScreen();
    ASSERT_NE(screen, nullptr);
    Pixel statusBar = at(screen, 5, 10), navigationBar = at(screen, 5, 44), content = at(screen, 300, 300),
          tabBar = at(screen, 5, 470);
    EXPECT_NEAR(statusBar.r, statusBar.b, 10) << "the status bar is grey";
    EXPECT_GT(navigationBar.b, navigationBar.r + 20) << "the navigation bar is blue-grey";
    expectColour(content, 0, 0, 255, "the list screen's background");
    // The sum of the channels stays below 240, an average under 80 each, whatever the exact shade.
    EXPECT_LT(tabBar.r + tabBar.g + tabBar.b, 3 * 80) << "the tab bar is dark";

    const std::string path = test::picturePath("render-test.png");
    ASSERT_TRUE(driver.savePNG(path));
    std::optional<Error> error;
    Ref<UIImage> image = UIImage::decodeFile(path, &error);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), CGSizeMake(320, 480));
    // pixelAt takes raw pixels here, without the scaling that at() does.
    EXPECT_EQ(image->CGImage()->pixelAt(300, 300).b, 255);
}

TEST(Rendering, LabelsDrawTheirTextInTheirColour) {
    UITestDriver driver;
    struct LabelApp : UIApplicationDelegate {
        void applicationDidFinishLaunching(UIApplication&) override {
            window = make<UIWindow>(UIScreen::mainScreen()->bounds());
            window->setBackgroundColor(UIColor::whiteColor());
            label = make<UILabel>(CGRectMake(0, 100, 320, 60));
            label->setText("WWWWWWWW");
            label->setFont(UIFont::boldSystemFontOfSize(40));
            label->setTextColor(UIColor::blackColor());
            label->setTextAlignment(UITextAlignment::Center);
            window->addSubview(label);
            window->makeKeyAndVisible();
        }
        Ref<UIWindow> window;
        Ref<UILabel> label;
    };
    auto app = make<LabelApp>();
    driver.start(app);
    Ref<CGContext> screen = driver.renderScreen();
    int dark = 0;
    // Walks the row at y 130, halfway down the label's 100 to 160, and counts the columns where
    // black text darkens the white.
    for (int x = 0; x < 320; ++x) dark += at(screen, x, 130).r < 100;
    EXPECT_GT(dark, 40) << "the text crosses the label's middle line";
    int darkOutside = 0;
    // Five points above the label's top edge no glyph may leave a mark.
    for (int x = 0; x < 320; ++x) darkOutside += at(screen, x, 95).r < 100;
    EXPECT_EQ(darkOutside, 0);
    EXPECT_EQ(driver.findView("WWWWWWWW"), app->label);
}
