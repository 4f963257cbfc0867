// The containment interface and side properties of view controllers, and
// the base classes: frozen state over a memory warning, keyboard hooks,
// bar styling, and pops that undo the transition a screen came in with.
#include "lattice/navigator/LTBaseNavigationController.h"
#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/navigator/tests/NavigatorFixtures.h"
#include "lattice/network/LTURLRequestQueue.h"
#include "platform/foundation/LoopClock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UINavigationController.h"

using namespace zd;
using namespace zd::test;

// A key is the screen's index in the stack written in decimal: with three screens the bottom one
// is "0" and the top one "2". Turning a screen into a key and back must give the same screen,
// since saved paths are built from such keys.
TEST_F(NavigatorTest, NavigationKeysAndSubcontrollersAreInverse) {
    open("zd://shared/home");
    open("zd://screen/b");
    open("zd://screen/c");
    auto& navigation = *navigator->rootViewController();
    auto stack = std::dynamic_pointer_cast<UINavigationController>(navigator->rootViewController())->viewControllers();
    ASSERT_EQ(stack.size(), 3u);
    for (size_t i = 0; i < stack.size(); ++i) {
        std::optional<std::string> key = lt::keyForSubcontroller(navigation, *stack[i]);
        ASSERT_EQ(key, std::to_string(i));
        EXPECT_EQ(lt::subcontrollerForKey(navigation, *key), stack[i]);
    }
    // "7" is past the end of a stack of three, "-1" is below it, "1x" starts with a valid index
    // but has text after it, and the empty key holds no number. All four must give null and not
    // the nearest screen.
    for (const char* bad : {"7", "-1", "1x", ""}) EXPECT_EQ(lt::subcontrollerForKey(navigation, bad), nullptr) << bad;
    // A controller outside the stack has no key at all, which differs from having key "0".
    EXPECT_EQ(lt::keyForSubcontroller(navigation, *make<TestScreen>()), std::nullopt);

    EXPECT_EQ(lt::previousViewController(*stack[1]), stack[0]);
    EXPECT_EQ(lt::nextViewController(*stack[1]), stack[2]);
    EXPECT_EQ(lt::previousViewController(*stack[0]), nullptr);
    EXPECT_EQ(lt::nextViewController(*stack[2]), nullptr);
    EXPECT_TRUE(lt::canContainControllers(navigation));
    EXPECT_FALSE(lt::canContainControllers(*stack[0]));

    // A controller in a navigation controller answers with it, whatever
    // its side property says.
    lt::setSuperController(*stack[1], stack[0]);
    EXPECT_EQ(lt::superController(*stack[1]), navigator->rootViewController());
    // Removing the top screen, here without animation, pops it, which leaves the middle one on
    // top.
    lt::removeFromSupercontroller(*stack[2], false);
    driver->runUntilIdle();
    EXPECT_EQ(navigator->topViewController(), stack[1]);
}

TEST_F(NavigatorTest, SidePropertiesGoWithTheirController) {
    // The count covers every controller alive, not just those made below, so later checks compare
    // with this starting value and not with zero.
    size_t before = lt::sidePropertyCount();
    auto plain = make<UIViewController>();
    auto parent = make<UIViewController>();
    lt::setSuperController(*plain, parent);
    lt::setOriginalNavigatorURL(*plain, "zd://screen/plain");
    EXPECT_EQ(lt::superController(*plain), parent);
    EXPECT_EQ(lt::originalNavigatorURL(*plain), "zd://screen/plain");
    EXPECT_TRUE(lt::isSweepScheduled());

    // Gone: a new controller, even at the same address, starts with none.
    const UIViewController* address = plain.get();
    // Drops the last reference. A bare UIViewController leaves its entries behind, so the lookups
    // below must tell a dead owner from a new one.
    plain = nullptr;
    auto next = make<UIViewController>();
    (void)address;
    EXPECT_EQ(lt::superController(*next), nullptr);
    EXPECT_EQ(lt::originalNavigatorURL(*next), "");

    // The sweep removes what is left and stops once nothing is.
    lt::doNavigatorGarbageCollection();
    // Both collectors run, as in LTViewController::doGarbageCollection(), before the count is
    // compared.
    lt::doCommonGarbageCollection();
    EXPECT_EQ(lt::sidePropertyCount(), before);

    // The base classes remove theirs when freed; setting none removes too.
    auto screen = make<TestScreen>("s");
    lt::setPopupViewController(*screen, parent);
    EXPECT_EQ(lt::popupViewController(*screen), parent);
    lt::setPopupViewController(*screen, nullptr);
    EXPECT_EQ(lt::sidePropertyCount(), before);
    lt::setOriginalNavigatorURL(*screen, "zd://screen/s");
    screen = nullptr;
    EXPECT_EQ(lt::sidePropertyCount(), before);
    // The sweep stops only when the whole table is empty, so this can be checked only if nothing
    // else had a property at the start.
    if (before == 0) {
        EXPECT_FALSE(lt::isSweepScheduled());
    }
}

TEST_F(NavigatorTest, TheSweepRunsEveryTwentySeconds) {
    auto plain = make<UIViewController>();
    auto popup = make<UIViewController>();
    // This entry outlives its owner, which gives the sweep something to remove when it comes due.
    lt::setPopupViewController(*plain, popup);
    plain = nullptr;
    ASSERT_TRUE(lt::isSweepScheduled());
    // On the loop's own clock, stopped here, so the test need not wait.
    LoopClock::setManual(true);
    // The destructor sets the clock going again however the test ends, even when a failed
    // assertion returns early. Otherwise later tests in the same process would run on a stopped
    // clock.
    struct Restore {
        ~Restore() { LoopClock::setManual(false); }
    } restore;
    // The two advances stop on either side of the due time: with an interval of 20 seconds, the
    // first reaches 19 and the second 21.
    LoopClock::advance(lt::SweepInterval - 1);
    driver->runUntilIdle();
    EXPECT_TRUE(lt::isSweepScheduled()) << "not before its time";
    LoopClock::advance(2);
    driver->runUntilIdle();
    EXPECT_FALSE(lt::isSweepScheduled());
}

TEST_F(NavigatorTest, AMemoryWarningFreezesOnlyAHiddenScreen) {
    auto bottom = std::dynamic_pointer_cast<TestScreen>(open("zd://shared/home"));
    // The screen is visible here, so the warning must neither save its state nor unload its view.
    driver->memoryWarning();
    EXPECT_TRUE(bottom->frozenState().isNull());
    EXPECT_TRUE(bottom->isViewLoaded());

    open("zd://screen/top");
    // Now the home screen is covered. Its state has to be captured as its view goes, because the
    // view can't be asked for it later, and the screen then counts as not having appeared.
    driver->memoryWarning();
    EXPECT_EQ(bottom->frozenState()["name"].stringValue(), "home");
    EXPECT_FALSE(bottom->hasViewAppeared());
    EXPECT_FALSE(bottom->isViewLoaded());
}

TEST_F(NavigatorTest, KeyboardHooksFollowTheNotificationsWhileAsked) {
    auto screen = std::dynamic_pointer_cast<TestScreen>(open("zd://shared/home"));
    auto keyboard = make<UIView>(CGRectMake(0, 0, 320, 216));
    // The hooks take the keyboard's size from this dictionary: the 216 in the expected strings is
    // the height of the frame above.
    Value info = lt::userInfoForKeyboardNotification(*keyboard);
    auto post = [&](const char* name) { NotificationCenter::defaultCenter().post(name, keyboard, info); };

    post(UIKeyboardWillShowNotification);
    EXPECT_TRUE(screen->keyboardCalls.empty()); // not asked to

    // The same will-show notification that was ignored a moment ago must now reach the hook, so
    // the setting alone makes the difference.
    screen->setAutoresizesForKeyboard(true);
    post(UIKeyboardWillShowNotification);
    post(UIKeyboardDidShowNotification);
    post(UIKeyboardWillHideNotification);
    post(UIKeyboardDidHideNotification);
    EXPECT_EQ(screen->keyboardCalls, (std::vector<std::string>{"willAppear animated 216", "didAppear animated 216",
                                                               "willDisappear animated 216",
                                                               "didDisappear animated 216"}));

    // Hidden under another screen, will-show calls no hook.
    screen->keyboardCalls.clear();
    open("zd://screen/over");
    post(UIKeyboardWillShowNotification);
    EXPECT_TRUE(screen->keyboardCalls.empty());

    // Will-show already gave no call while the screen was covered, so did-show is used to test
    // that turning the setting off works.
    screen->setAutoresizesForKeyboard(false);
    post(UIKeyboardDidShowNotification);
    EXPECT_TRUE(screen->keyboardCalls.empty());
}

TEST_F(NavigatorTest, AViewShownAsTheKeyboardSlidesInAndOut) {
    auto screen = std::dynamic_pointer_cast<TestScreen>(open("zd://shared/home"));
    screen->setAutoresizesForKeyboard(true);
    // The height of 200 differs from the 216 used for a keyboard elsewhere, so the hooks must be
    // reporting this view's own size.
    auto picker = make<UIView>(CGRectMake(0, 0, 320, 200));
    lt::presentAsKeyboardInView(picker, screen->view());
    driver->runUntilIdle();
    // Once the slide is over, the picker rests on the bottom edge of the view that holds it.
    EXPECT_EQ(lt::bottom(*picker), lt::height(*screen->view()));
    EXPECT_EQ(screen->keyboardCalls, (std::vector<std::string>{"willAppear animated 200", "didAppear animated 200"}));

    // Without animation the picker is gone when the call returns, so the loop need not run before
    // the checks.
    lt::dismissAsKeyboard(picker, false);
    EXPECT_EQ(picker->superview(), nullptr);
    EXPECT_EQ(screen->keyboardCalls.back(), "didDisappear animated 200");
}

TEST_F(NavigatorTest, ScreensStyleTheBarsAsTheyAppear) {
    auto first = make<TestScreen>("styled");
    first->setNavigationBarStyle(UIBarStyleBlack);
    first->setStatusBarStyle(UIStatusBarStyleBlackOpaque);
    // The initializer returns the screen made above, so its styles are set before it appears and
    // the test can go on asking it.
    ClassRegistry::shared().registerInitializer("StyledScreen", "init", [&] { return first; });
    navigator->URLMap()->fromToViewControllerSelector("zd://styled", "StyledScreen", "init");
    open("zd://styled");
    EXPECT_EQ(first->navigationController()->navigationBar()->barStyle(), UIBarStyleBlack);
    EXPECT_EQ(driver->application()->statusBarStyle(), UIStatusBarStyleBlackOpaque);
    EXPECT_TRUE(first->isViewAppearing());
    open("zd://screen/next");
    // Being covered ends only the appearing state. hasViewAppeared() stays true until the view is
    // unloaded, as the memory warning test shows.
    EXPECT_FALSE(first->isViewAppearing());
    EXPECT_TRUE(first->hasViewAppeared());

    // The unanimated call takes effect at once. The navigation bar is hidden through its alpha, so
    // that is what the test reads; the animated call further down needs the loop to run first.
    lt::showBars(*first, false, false);
    EXPECT_TRUE(driver->application()->isStatusBarHidden());
    EXPECT_EQ(first->navigationController()->navigationBar()->alpha(), 0.0);
    lt::showBars(*first, true, true);
    driver->runUntilIdle();
    EXPECT_FALSE(driver->application()->isStatusBarHidden());
    EXPECT_EQ(first->navigationController()->navigationBar()->alpha(), 1.0);
}

TEST(NavigationTransitions, InvertSwapsFlipsAndCurls) {
    // 1 pairs with 2 and 3 with 4. Any other value tried, such as 5 or -1, gives 0, which stands
    // for no custom transition.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 2}, {2, 1}, {3, 4}, {4, 3}, {5, 0}, {-1, 0}};
    for (auto [in, out] : cases) EXPECT_EQ(LTBaseNavigationController::invertTransition(in), out) << in;
}

namespace {
// Records the transitions a navigation controller runs.
class RecordingNavigation : public LTNavigationController {
public:
    int stops = 0;

protected:
    // The base class finishes its own work first, so a stop is counted only once the transition
    // has ended.
    void pushAnimationDidStop() override {
        LTNavigationController::pushAnimationDidStop();
        ++stops;
    }
};
} // namespace

TEST_F(NavigatorTest, AScreenThatCurledInCurlsBackOut) {
    auto navigation = make<RecordingNavigation>();
    // The recorder has to be the root before anything opens, so that the screens are pushed onto
    // it.
    navigator->setRootViewController(navigation);
    Ref<UIViewController> home = open("zd://shared/home");
    ASSERT_EQ(navigation->topViewController(), home);

    Ref<UIViewController> curled = open("zd://curl/c", true);
    EXPECT_EQ(navigation->topViewController(), curled);
    EXPECT_EQ(navigation->stops, 1);
    navigation->popViewControllerAnimated(true);
    // Checked before the loop runs, while the pop is still animating: the queue is held from the
    // start of the transition until it stops.
    EXPECT_TRUE(LTURLRequestQueue::mainQueue()->suspended());
    driver->runUntilIdle();
    EXPECT_EQ(navigation->stops, 2); // the pop ran the inverted transition
    EXPECT_FALSE(LTURLRequestQueue::mainQueue()->suspended());

    // A plain screen pops with the platform's slide.
    open("zd://screen/plain", true);
    navigation->popViewControllerAnimated(true);
    driver->runUntilIdle();
    // Still 2: neither the push nor the pop of the plain screen came through
    // pushAnimationDidStop().
    EXPECT_EQ(navigation->stops, 2);
    EXPECT_EQ(navigation->topViewController(), home);
}
