// The launcher worked by a finger through the UI test driver on its manual
// clock: holding starts editing and drags, drops reorder and overflow, the
// edges turn pages, and the spotlight passes taps in its hole to the icon.
// An icon dropped while editing settles in its slot and rocks with the
// rest from then on, whenever the test runs: the status bar's clock turns
// on the wall clock's minute, and a turn that falls while the icon
// settles changes nothing of what the launcher does.
#include "lattice/launcher/LTLauncherButton.h"
#include "lattice/launcher/LTLauncherHighlightView.h"
#include "lattice/launcher/LTLauncherItem.h"
#include "lattice/launcher/LTLauncherView.h"
#include "lattice/style/LTDefaultStyleSheet.h"
#include "lattice/style/tests/Canvas.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/tests/support/TestNames.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace zd {
namespace {

// Where the launcher sits on the screen: room above it for a finger.
constexpr CGFloat kTop = 100;

class RecordingDelegate : public Object, public LTLauncherViewDelegate {
public:
    void launcherViewDidMoveItem(LTLauncherView&, LTLauncherItem& item) override { calls.push_back("move " + item.title()); }
    void launcherViewDidSelectItem(LTLauncherView&, LTLauncherItem& item) override {
        calls.push_back("select " + item.title());
    }
    std::vector<std::string> calls;
};

class App : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        window->setBackgroundColor(UIColor::colorWithWhite(0.2, 1));
        launcher = make<LTLauncherView>(CGRectMake(0, kTop, 320, 206 + LTLauncherView::kPagerHeight));
        window->addSubview(launcher);
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<LTLauncherView> launcher;
};

class LauncherTouchTest : public ::testing::Test {
protected:
    void SetUp() override {
        LTStyleSheet::setGlobalStyleSheet(make<LTDefaultStyleSheet>());
        driver.start(app);
        launcher()->setDelegate(delegate);
    }
    void TearDown() override { LTStyleSheet::setGlobalStyleSheet(nullptr); }

    const Ref<LTLauncherView>& launcher() { return app->launcher; }

    // Pages of items named by their letters; c is deletable, the rest not.
    void showPages(const std::vector<std::string>& pages, int page = 0) {
        std::vector<LTLauncherView::Page> model;
        for (const std::string& letters : pages) {
            LTLauncherView::Page& items = model.emplace_back();
            for (char letter : letters) {
                const std::string name(1, letter);
                items.push_back(make<LTLauncherItem>(name, "", "zd://forum/" + name, letter == 'c'));
            }
        }
        launcher()->setPages(std::move(model));
        launcher()->setCurrentPageIndex(page);
        driver.runUntilIdle();
    }
    std::vector<std::string> pageLetters() {
        std::vector<std::string> pages;
        for (const auto& page : launcher()->pages()) {
            std::string& letters = pages.emplace_back();
            for (const Ref<LTLauncherItem>& item : page) letters += item->title();
        }
        return pages;
    }
    // The middle of a slot of the page on screen (3 columns of 107, rows of 103).
    static CGPoint slot(int index) {
        return CGPointMake(107 * (index % 3) + 53.5, kTop + 103 * (index / 3) + 51.5);
    }
    Ref<LTLauncherButton> button(const std::string& URL) {
        return launcher()->buttonForItem(*launcher()->itemWithURL("zd://forum/" + URL));
    }
    // An icon standing in its slot of the scroller (page 0 on the left) at
    // its own size while editing: it rocks, so its frame is turned, and its
    // centre and bounds say where it stands.
    static void expectRockingIn(const LTLauncherButton& icon, CGRect slotFrame) {
        EXPECT_EQ(icon.center(), CGPointMake(CGRectGetMidX(slotFrame), CGRectGetMidY(slotFrame)));
        EXPECT_EQ(icon.bounds().size, slotFrame.size);
        const CGAffineTransform turn = icon.transform();
        EXPECT_NEAR(std::hypot(turn.a, turn.b), 1, 1e-6) << "an icon at rest is not scaled";
        EXPECT_NEAR(std::fabs(std::atan2(turn.b, turn.a)), 1.5 * M_PI / 180, 1e-6) << "it rocks with the rest";
    }
    void finger(UITouchPhase phase, CGPoint point) { driver.sendTouches(phase, {point}); }
    // Lands on the slot and holds until editing starts.
    void hold(int index) {
        finger(UITouchPhaseBegan, slot(index));
        driver.advanceClock(1.0);
        ASSERT_TRUE(launcher()->isEditing());
    }
    void lift(CGPoint point) {
        finger(UITouchPhaseEnded, point);
        driver.advanceClock(0.5);
    }

    Ref<App> app = make<App>();
    Ref<RecordingDelegate> delegate = make<RecordingDelegate>();
    UITestDriver driver{UITestDriver::Options{.manualClock = true, .launchOptions = {}}};
};

// Where the wall clock stands in its minute when the launcher starts: the
// status bar's clock turns at the next minute, on the loop's clock, here
// 30 s after the start, or while the dropped icon settles (1.1 s), or once
// it has landed (1.3 s).
struct WallClockAtStart {
    const char* name;
    double secondsIntoMinute;
};

void PrintTo(const WallClockAtStart& moment, std::ostream* out) { *out << moment.name; }

class LauncherDropTest : public LauncherTouchTest, public ::testing::WithParamInterface<WallClockAtStart> {
protected:
    void SetUp() override {
        // Any whole minute will do: 2027-01-15 08:00:00 UTC.
        Clock::setFixedNow(Date{1800000000.0 + GetParam().secondsIntoMinute});
        LauncherTouchTest::SetUp();
    }
    void TearDown() override {
        LauncherTouchTest::TearDown();
        Clock::setFixedNow(std::nullopt);
    }
};

TEST_P(LauncherDropTest, AHoldOfOneSecondStartsEditingAndDragsTheIcon) {
    showPages({"abcde"});
    Ref<LTLauncherButton> a = button("a");
    finger(UITouchPhaseBegan, slot(0));
    driver.advanceClock(0.9);
    EXPECT_FALSE(launcher()->isEditing());
    driver.advanceClock(0.1);
    ASSERT_TRUE(launcher()->isEditing());
    EXPECT_EQ(launcher()->dragButton(), a);
    EXPECT_TRUE(a->isDragging());
    EXPECT_FALSE(a->isHighlighted());
    EXPECT_EQ(a->superview(), launcher());
    EXPECT_FALSE(launcher()->scrollView()->isScrollEnabled());
    // A non-deletable icon has no close button but wobbles with the rest.
    EXPECT_FALSE(a->closeButton());
    EXPECT_TRUE(button("c")->closeButton());
    EXPECT_FALSE(CGAffineTransformIsIdentity(button("b")->transform()));

    finger(UITouchPhaseMoved, slot(2));
    EXPECT_EQ(pageLetters(), (std::vector<std::string>{"bcade", ""}));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"move a"}));
    // The icon follows the finger, enlarged.
    EXPECT_NEAR(a->center().x, slot(2).x, 0.5);
    EXPECT_NEAR(a->frame().size.width, 107 * 1.4, 0.5);

    lift(slot(2));
    EXPECT_FALSE(launcher()->dragButton());
    EXPECT_EQ(a->superview(), launcher()->scrollView());
    expectRockingIn(*a, CGRectMake(214, 0, 107, 103));
    EXPECT_TRUE(launcher()->scrollView()->isScrollEnabled());
    launcher()->endEditing();
    driver.advanceClock(0.5);
    EXPECT_EQ(pageLetters(), (std::vector<std::string>{"bcade"}));
    EXPECT_FALSE(button("c")->closeButton() && button("c")->closeButton()->superview());
}

TEST_P(LauncherDropTest, AFingerAboveTheGridSendsTheIconToTheEndOfThePage) {
    showPages({"abcde"});
    hold(1);
    finger(UITouchPhaseMoved, CGPointMake(slot(1).x, kTop - 80));
    EXPECT_EQ(pageLetters(), (std::vector<std::string>{"acdeb", ""}));
    lift(CGPointMake(slot(1).x, kTop - 80));
    expectRockingIn(*button("b"), CGRectMake(107, 103, 107, 103));
}

INSTANTIATE_TEST_SUITE_P(WheneverTheTestRuns, LauncherDropTest,
                         ::testing::Values(WallClockAtStart{"mid-minute", 30},
                                           WallClockAtStart{"the minute turns as the icon settles", 58.9},
                                           WallClockAtStart{"the minute turns once it has landed", 58.7}),
                         [](const ::testing::TestParamInfo<WallClockAtStart>& info) {
                             return test::testNameFromWords(info.param.name);
                         });

TEST_F(LauncherTouchTest, ADropOntoAFullPageCascadesTheLastIconOnward) {
    showPages({"abcdef", "ghijkl"});
    hold(2);
    // Near the right edge for half a second: the next page comes.
    finger(UITouchPhaseMoved, CGPointMake(slot(2).x + 30, slot(2).y));
    driver.advanceClock(0.4);
    EXPECT_EQ(launcher()->currentPageIndex(), 0);
    driver.advanceClock(0.1);
    driver.advanceClock(0.5);
    EXPECT_EQ(launcher()->currentPageIndex(), 1);
    finger(UITouchPhaseMoved, slot(0));
    EXPECT_EQ(pageLetters(), (std::vector<std::string>{"abdef", "cghijk", "l"}));
    lift(slot(0));
    // Both wobble once they stand (at once on a busy machine): their centres
    // say where they stand, not their turned frames.
    EXPECT_EQ(button("c")->center(), CGPointMake(320 + 53.5, 51.5));
    EXPECT_EQ(button("l")->center(), CGPointMake(640 + 53.5, 51.5));
    launcher()->endEditing();
    EXPECT_EQ(pageLetters(), (std::vector<std::string>{"abdef", "cghijk", "l"}));
}

TEST_F(LauncherTouchTest, TheLeftEdgeTurnsBackButNotBeforeTheFirstPage) {
    struct Case {
        int startPage;
        int endPage;
    };
    for (const Case c : {Case{1, 0}, Case{0, 0}}) {
        SCOPED_TRACE(c.startPage);
        showPages({"abc", "def"}, c.startPage);
        hold(0);
        const CGPoint edge = CGPointMake(slot(0).x - 30, slot(0).y);
        finger(UITouchPhaseMoved, edge);
        driver.advanceClock(0.4);
        EXPECT_EQ(launcher()->currentPageIndex(), c.startPage);
        driver.advanceClock(1.0);
        EXPECT_EQ(launcher()->currentPageIndex(), c.endPage);
        lift(edge);
        launcher()->endEditing();
        driver.advanceClock(0.5);
    }
}

TEST_F(LauncherTouchTest, ATapOpensAndAQuickSwipeScrolls) {
    showPages({"abc", "def"});
    ASSERT_TRUE(driver.tap(button("b")));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"select b"}));
    EXPECT_TRUE(button("b")->isSelected());
    driver.advanceClock(0.3);
    EXPECT_FALSE(button("b")->isSelected());
    // A swipe that starts on an icon pages the launcher and never edits.
    driver.drag(slot(1), CGPointMake(slot(1).x - 200, slot(1).y));
    driver.advanceClock(2);
    EXPECT_EQ(launcher()->currentPageIndex(), 1);
    EXPECT_FALSE(launcher()->isEditing());
    EXPECT_EQ(delegate->calls.size(), 1u);
}

TEST_F(LauncherTouchTest, PicturesOfTwoPagesAndOfEditing) {
    showPages({"abcdef", "g"});
    Ref<CGContext> screen = driver.renderScreen();
    // Two dots under the pages, the first lit.
    const CGFloat dots = kTop + 206 + 10;
    EXPECT_TRUE(test::pixelNear(screen->pixelAt(152, size_t(dots)), test::kWhite, 20));
    EXPECT_TRUE(test::pixelNear(screen->pixelAt(168, size_t(dots)), RGBA8{77, 77, 77, 255}, 20));
    EXPECT_TRUE(driver.savePNG(test::picturePath("launcher-pages.png")));

    hold(0);
    finger(UITouchPhaseMoved, CGPointMake(slot(4).x, slot(4).y));
    screen = driver.renderScreen();
    // A third dot for the spare page.
    EXPECT_TRUE(test::pixelNear(screen->pixelAt(160, size_t(dots)), RGBA8{77, 77, 77, 255}, 20));
    EXPECT_TRUE(driver.savePNG(test::picturePath("launcher-editing.png")));
    lift(slot(4));
}

TEST_F(LauncherTouchTest, TheSpotlightPutsItsTextAwayFromTheHoleAndPassesTapsInIt) {
    struct Case {
        int slot;
        bool textAbove;
        bool tapInside;
    };
    const Case cases[] = {{0, false, true}, {4, true, false}};
    showPages({"abcdef"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        delegate->calls.clear();
        Ref<LTLauncherItem> item = launcher()->pages()[0][static_cast<size_t>(c.slot)];
        launcher()->beginHighlightItem(item, "Tap to open your forum");
        // The zoom, then the text's fade.
        driver.advanceClock(0.5);
        driver.advanceClock(0.5);
        Ref<LTLauncherHighlightView> spotlight = launcher()->highlightView();
        ASSERT_TRUE(spotlight);
        EXPECT_EQ(spotlight->frame(), app->window->bounds());
        const CGRect hole = spotlight->highlightRect();
        EXPECT_EQ(hole, CGRectMake(107 * (c.slot % 3) + 2, kTop + 103 * (c.slot / 3) + 8, 103, 99));
        const CGRect text = spotlight->textLabel()->frame();
        if (c.textAbove) {
            EXPECT_EQ(CGRectGetMaxY(text) + 20, hole.origin.y);
        } else {
            EXPECT_EQ(text.origin.y, CGRectGetMaxY(hole) + 20);
        }

        Ref<CGContext> screen = driver.renderScreen();
        const CGPoint middle = CGPointMake(CGRectGetMidX(hole), CGRectGetMidY(hole));
        const RGBA8 inHole = screen->pixelAt(size_t(middle.x), size_t(middle.y) + 30);
        const RGBA8 veiled = screen->pixelAt(5, 470);
        EXPECT_TRUE(test::pixelNear(veiled, RGBA8{15, 15, 15, 255}, 12));
        EXPECT_GT(inHole.r, veiled.r + 20);
        if (c.slot == 0) {
            EXPECT_TRUE(driver.savePNG(test::picturePath("launcher-spotlight.png")));
        }

        driver.tapAt(c.tapInside ? middle : CGPointMake(5, 470));
        driver.advanceClock(0.5);
        EXPECT_FALSE(launcher()->highlightView());
        EXPECT_FALSE(spotlight->superview());
        EXPECT_EQ(delegate->calls, c.tapInside ? std::vector<std::string>{"select " + item->title()}
                                               : std::vector<std::string>{});
    }
}

} // namespace
} // namespace zd
