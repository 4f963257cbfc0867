// Opening screens by path through a headless application: the modes of the
// URL map, parents, modal and pop-up presentation, fragments, relative and
// external addresses, the delegate and delays.
#include "lattice/navigator/LTNavigatorDelegate.h"
#include "lattice/navigator/LTNavigatorEntryPoints.h"
#include "lattice/navigator/tests/NavigatorFixtures.h"
#include "lattice/network/LTURLRequestQueue.h"
#include "platform/ui/UIButton.h"

using namespace zd;
using namespace zd::test;

namespace {

// Drives the global navigator by address and checks which controller comes back, what is on top
// and how the containers nest. The tests mostly use open(), which performs the action and then
// runs the driver until idle, so the expectations see a settled screen. Those that need a parent,
// a delay or a look at a transition under way call openURLAction themselves. asScreen narrows a
// result to TestScreen so its name and counters can be read, and gives null for a controller of
// another class.
Ref<TestScreen> asScreen(const Ref<UIViewController>& controller) {
    return std::dynamic_pointer_cast<TestScreen>(controller);
}

} // namespace

// The caller gets the screen itself back, not the navigation controller made around it, and the
// address is recorded on that screen.
TEST_F(NavigatorTest, FirstPlainScreenLandsInANewNavigationControllerThatBecomesTheRoot) {
    Ref<UIViewController> home = open("zd://shared/home");
    ASSERT_TRUE(asScreen(home));
    EXPECT_EQ(stack(), "LTNavigationController > TestScreen");
    EXPECT_TRUE(std::dynamic_pointer_cast<LTNavigationController>(navigator->rootViewController()));
    EXPECT_EQ(navigator->topViewController(), home);
    EXPECT_EQ(navigator->visibleViewController(), home);
    EXPECT_EQ(navigator->URL(), "zd://shared/home");
    EXPECT_EQ(lt::originalNavigatorURL(*home), "zd://shared/home");
    EXPECT_TRUE(driver->findView("home")); // the navigation bar's title
}

TEST_F(NavigatorTest, AContainerOpenedFirstBecomesTheRootItself) {
    Ref<UIViewController> tabs = open("zd://tabs");
    EXPECT_EQ(navigator->rootViewController(), tabs);
    // The path that names nothing leaves a tab out; plain screens sit in
    // navigation controllers.
    auto tabBar = std::dynamic_pointer_cast<UITabBarController>(tabs);
    ASSERT_EQ(tabBar->viewControllers().size(), 2u);
    for (const auto& tab : tabBar->viewControllers())
        EXPECT_TRUE(std::dynamic_pointer_cast<LTNavigationController>(tab));
    // The top controller is found by going down through the tab bar and the selected tab's
    // navigation controller to the first tab's screen.
    ASSERT_TRUE(asScreen(navigator->topViewController()));
    EXPECT_EQ(asScreen(navigator->topViewController())->name, "a");
    // The static function goes down one level, to the selected tab. The member frontViewController
    // goes on to the screen at the end of the chain.
    EXPECT_EQ(LTBaseNavigator::frontViewControllerForController(tabs), tabBar->selectedViewController());
    EXPECT_EQ(navigator->frontViewController(), navigator->topViewController());

    // A new screen opens in the selected tab's stack.
    open("zd://screen/c");
    // The description names one controller per level, so screen a below c in the tab's stack does
    // not show up in it.
    EXPECT_EQ(stack(), "TestTabs > LTNavigationController > TestScreen");
    EXPECT_EQ(asScreen(navigator->topViewController())->name, "c");
    EXPECT_EQ(tabBar->selectedViewController(), navigator->frontNavigationController());
}

TEST_F(NavigatorTest, EachModeOfTheMapPresentsAsItSays) {
    Ref<UIViewController> shared = open("zd://shared/kept");
    // Mode 1 on top: a second copy is pushed.
    Ref<UIViewController> first = open("zd://screen/x");
    Ref<UIViewController> second = open("zd://screen/x");
    EXPECT_NE(first, second);
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(navigator->rootViewController());
    ASSERT_EQ(navigation->viewControllers().size(), 3u);

    // Mode 2 deeper in the stack: popped back to, the same controller.
    EXPECT_EQ(open("zd://shared/kept", true), shared);
    // Going back to the kept screen drops both copies of x, which takes the stack from 3 to 1.
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(navigation->topViewController(), shared);

    // Mode 2 on top: nothing is presented and the kept controller comes back.
    EXPECT_EQ(open("zd://shared/kept"), shared);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);

    // Mode 3: a plain screen is shown inside a new navigation controller.
    Ref<UIViewController> modal = open("zd://modal/m");
    // The modal screen gets its own navigation controller, so two of them appear in the chain. As
    // with the root, open returns the inner screen and not the wrapper, and the root's navigation
    // controller presents the wrapper.
    EXPECT_EQ(stack(), "LTNavigationController > TestScreen > LTNavigationController > TestScreen");
    ASSERT_TRUE(modal->navigationController());
    EXPECT_EQ(navigation->modalViewController(), modal->navigationController());
    EXPECT_EQ(navigator->visibleViewController(), modal);
    EXPECT_EQ(navigator->topViewController(), modal);
}

TEST_F(NavigatorTest, AModalNavigationControllerIsShownUnwrapped) {
    open("zd://shared/home");
    Ref<UIViewController> modal = open("zd://modalNav");
    ASSERT_TRUE(std::dynamic_pointer_cast<TestModalNavigation>(modal));
    EXPECT_EQ(navigator->rootViewController()->modalViewController(), modal);
    EXPECT_EQ(asScreen(navigator->visibleViewController())->name, "in modal nav");
}

// Nothing is open yet, so opening the parent is also what creates the root navigation controller;
// the child is then pushed on top of it.
TEST_F(NavigatorTest, AParentPathIsOpenedFirst) {
    Ref<UIViewController> child = open("zd://child/c");
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(navigator->rootViewController());
    ASSERT_TRUE(navigation);
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(asScreen(navigation->viewControllers()[0])->name, "parent");
    EXPECT_EQ(navigation->viewControllers()[1], child);

    // The action's parent wins over the pattern's.
    open("zd://shared/other");
    Ref<UIViewController> under = navigator->openURLAction(
        LTURLAction::actionWithURLPath("zd://screen/under")->applyParentURLPath("zd://shared/parent"));
    driver->runUntilIdle();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(navigation->viewControllers()[1], under);
}

// TestPopup answers false to canBeTopViewController, so home stays on top while the pop-up is
// open. The two are linked in both directions, and the pop-up's view is placed inside the view of
// home.
TEST_F(NavigatorTest, PopupsShowOverTheirParentAndAreNeverTop) {
    Ref<UIViewController> home = open("zd://shared/home");
    Ref<UIViewController> popup = open("zd://popup");
    EXPECT_EQ(lt::popupViewController(*home), popup);
    EXPECT_EQ(lt::superController(*popup), home);
    EXPECT_TRUE(popup->view()->isDescendantOfView(home->view().get()));
    EXPECT_EQ(navigator->topViewController(), home);

    // On a phone the screen rotates as its pop-up allows.
    auto screen = asScreen(home);
    // The flag is switched both ways so that the refusal can be traced to the pop-up and not to a
    // rule of the screen itself.
    std::dynamic_pointer_cast<TestPopup>(popup)->allowsRotation = false;
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeLeft));
    std::dynamic_pointer_cast<TestPopup>(popup)->allowsRotation = true;
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeLeft));
}

TEST_F(NavigatorTest, FragmentsCallTheVisibleScreenAndOpenNothingNew) {
    auto post = asScreen(open("zd://screen/post"));
    // A fragment alone is applied to the visible screen. It runs refresh because
    // registerTestScreens exports that action for TestScreen, and the screen it was called on is
    // returned.
    EXPECT_EQ(open("#refresh"), post);
    EXPECT_EQ(post->refreshes, 1);
    EXPECT_EQ(open("zd://screen/post#refresh"), post);
    EXPECT_EQ(post->refreshes, 2);
    // Not an exported action: nothing is called, nothing opens.
    EXPECT_EQ(open("#dealloc"), post);
    EXPECT_EQ(post->refreshes, 2);
    EXPECT_EQ(stack(), "LTNavigationController > TestScreen");
}

TEST_F(NavigatorTest, AddressesWithoutSchemeAndUnknownPathsReachTheCatchAll) {
    open("zd://shared/home");
    auto web = std::dynamic_pointer_cast<TestWebScreen>(open("example.com/page"));
    ASSERT_TRUE(web);
    EXPECT_EQ(web->URL, "http://example.com/page");
    auto unknown = std::dynamic_pointer_cast<TestWebScreen>(open("zd://no/such/screen"));
    ASSERT_TRUE(unknown);
    // An address that already has a scheme reaches the catch-all unchanged.
    EXPECT_EQ(unknown->URL, "zd://no/such/screen");
}

TEST_F(NavigatorTest, OnlyTheOutsideSchemesLeaveTheApplication) {
    // sms is listed here on purpose: the application could open it, so its refusal below has to
    // come from the navigator's own choice of schemes.
    driver->application()->setExternalURLSchemes({"http", "https", "mailto", "tel", "sms"});
    open("zd://shared/home");
    // These go to the system and not to the catch-all's web screen. No controller is made, so the
    // result is null.
    EXPECT_EQ(open("mailto:someone@example.com"), nullptr);
    EXPECT_EQ(open("tel:+15550100"), nullptr);
    EXPECT_EQ(driver->openedURLs(), (std::vector<std::string>{"mailto:someone@example.com", "tel:+15550100"}));
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "sms:123"})
        EXPECT_FALSE(LTBaseNavigator::openExternalURL(refused)) << refused;
    // The count still stands at the two accepted addresses, so a refused one never got as far as
    // the application.
    EXPECT_EQ(driver->openedURLs().size(), 2u);
    EXPECT_EQ(stack(), "LTNavigationController > TestScreen");
}

namespace {

// Covers the three points where a delegate takes part in an open: a yes or no, a replacement
// address, and a notice once a controller is about to be shown. Only the notice is recorded, so
// the list holds the opens that passed the first two.
class Gatekeeper : public LTNavigatorDelegate {
public:
    bool navigatorShouldOpenURL(LTBaseNavigator&, const LTParsedURL& URL) override {
        return URL.absoluteString() != "zd://screen/forbidden";
    }
    // An empty optional drops the open, and any other text is opened in place of the original.
    // Addresses that need no change must therefore be handed back as they came.
    std::optional<std::string> navigatorURLToOpen(LTBaseNavigator&, const LTParsedURL& URL) override {
        if (URL.absoluteString() == "zd://screen/old") return "zd://screen/new";
        if (URL.absoluteString() == "zd://screen/gone") return std::nullopt;
        return URL.absoluteString();
    }
    void navigatorWillOpenURLInViewController(LTBaseNavigator&, const LTParsedURL& URL,
                                              UIViewController* controller) override {
        // A null controller marks an address that is not shown in a screen, and the suffix keeps
        // such entries apart.
        opened.push_back(URL.absoluteString() + (controller ? "" : " (outside)"));
    }
    std::vector<std::string> opened;
};

} // namespace

TEST_F(NavigatorTest, TheDelegateVetoesOrRewritesEachOpen) {
    auto gatekeeper = std::make_shared<Gatekeeper>();
    navigator->setDelegate(gatekeeper);
    open("zd://shared/home");
    EXPECT_EQ(open("zd://screen/forbidden"), nullptr);
    EXPECT_EQ(open("zd://screen/gone"), nullptr);
    EXPECT_EQ(asScreen(open("zd://screen/old"))->name, "new");
    EXPECT_EQ(gatekeeper->opened, (std::vector<std::string>{"zd://shared/home", "zd://screen/new"}));
}

TEST_F(NavigatorTest, DelaysNotifyTheScreensMadeMeanwhileOnceTheyEnd) {
    Ref<UIViewController> home = open("zd://shared/home");
    // The delay begun for a screen already on top is cancelled again.
    navigator->openURLAction(LTURLAction::actionWithURLPath("zd://shared/home")->applyWithDelay(true));
    EXPECT_FALSE(navigator->isDelayed());
    EXPECT_EQ(asScreen(home)->delayEnds, 0);

    // Delays are counted. This call makes 1 and opening b with a delay makes 2; the first endDelay
    // brings it to 1 and the second to 0. Only then are a and b told, once each, although a was
    // opened without a delay of its own.
    navigator->beginDelay();
    auto a = asScreen(open("zd://screen/a"));
    auto b = asScreen(navigator->openURLAction(LTURLAction::actionWithURLPath("zd://screen/b")->applyWithDelay(true)));
    EXPECT_TRUE(navigator->isDelayed());
    navigator->endDelay();
    EXPECT_TRUE(navigator->isDelayed()); // b's delay still runs
    EXPECT_EQ(a->delayEnds, 0);
    navigator->endDelay();
    EXPECT_FALSE(navigator->isDelayed());
    EXPECT_EQ(a->delayEnds, 1);
    EXPECT_EQ(b->delayEnds, 1);
    navigator->endDelay(); // below zero is no count
    EXPECT_FALSE(navigator->isDelayed());

    // Cancelled: nobody hears of it.
    navigator->beginDelay();
    auto c = asScreen(open("zd://screen/c"));
    // A cancel ends the delay without the notice that endDelay gives, so c's counter stays at 0.
    navigator->cancelDelay();
    EXPECT_EQ(c->delayEnds, 0);
}

TEST_F(NavigatorTest, EntryPointsOpenAnimatedAndCarryTheButton) {
    Ref<UIViewController> home = open("zd://shared/home");
    auto button = make<UIButton>();
    Ref<Object> seenTarget;
    // The initialiser runs in the middle of the open, the one moment when openingAction is set.
    // Reading it here shows that a screen can find the button that opened it while it is being
    // made.
    ClassRegistry::shared().registerInitializer("TargetScreen", "init", [&] {
        seenTarget = LTNavigator::navigator()->openingAction()->queryObject(LTURLAction::TargetKey);
        return make<TestScreen>("target");
    });
    navigator->URLMap()->fromToViewControllerSelector("zd://target", "TargetScreen", "init");
    ASSERT_TRUE(LTOpenURLFromButton("zd://target", button));
    EXPECT_EQ(seenTarget, button);
    // The action is held only while the open runs, so it is gone once the call returns.
    EXPECT_EQ(navigator->openingAction(), nullptr);
    // The entry points animate, so the transition is run to its end before the next open starts.
    driver->runUntilIdle();
    EXPECT_EQ(asScreen(LTOpenURL("zd://screen/next"))->name, "next");
    // For a shared path the value is the controller already kept, not a new one.
    EXPECT_EQ(LTObjectValue("zd://shared/home"), home);
}

// Reloading on a shake is off until the navigator is told to support it. The same gesture is sent
// before and after, so the setting alone makes the difference.
TEST_F(NavigatorTest, ShakingReloadsAModelScreenOnlyWhenAskedTo) {
    auto model = std::dynamic_pointer_cast<TestModelScreen>(open("zd://model"));
    ASSERT_TRUE(model);
    driver->shake();
    EXPECT_EQ(model->reloads, 0);
    navigator->setSupportsShakeToReload(true);
    driver->shake();
    EXPECT_EQ(model->reloads, 1);
}

TEST_F(NavigatorTest, ASharedScreenThatGoesAwayLeavesTheMap) {
    Ref<UIViewController> first = open("zd://shared/once");
    Weak<UIViewController> weakFirst = first;
    // The test's own reference has to go first; otherwise the weak one could not expire, whatever
    // the navigator let go of.
    first = nullptr;
    navigator->removeAllViewControllers();
    driver->runUntilIdle();
    // Expiry shows that the map's record of a shared screen does not keep it alive, so the next
    // open has to make a new one.
    EXPECT_TRUE(weakFirst.expired());
    Ref<UIViewController> second = open("zd://shared/once");
    EXPECT_TRUE(second);
    EXPECT_EQ(lt::originalNavigatorURL(*second), "zd://shared/once");
}

TEST_F(NavigatorTest, TheLoaderWaitsWhileAScreenAnimatesIn) {
    open("zd://shared/home");
    const Ref<LTURLRequestQueue>& queue = LTURLRequestQueue::mainQueue();
    EXPECT_FALSE(queue->suspended());
    // open() would run the driver until idle, and the animation would be over before the queue
    // could be looked at. The action is therefore performed directly, and the driver runs only
    // after the check.
    navigator->openURLAction(LTURLAction::actionWithURLPath("zd://screen/next")->applyAnimated(true));
    EXPECT_TRUE(queue->suspended());
    driver->runUntilIdle();
    EXPECT_FALSE(queue->suspended());

    // A curl holds it too, and so does the pop that curls back down.
    navigator->openURLAction(LTURLAction::actionWithURLPath("zd://curl/c")->applyAnimated(true));
    EXPECT_TRUE(queue->suspended());
    driver->runUntilIdle();
    EXPECT_FALSE(queue->suspended());
}
