// The navigator's history: what is saved into the user defaults at
// background and termination, and what a relaunch opens again from the
// same file.
#include "lattice/navigator/tests/NavigatorFixtures.h"
#include "platform/foundation/Clock.h"

using namespace zd;
using namespace zd::test;

namespace {

class HistoryTest : public NavigatorTest {
protected:
    // Reads the stored defaults and not the navigator, so the tests see what a relaunch would
    // find.
    Array savedHistory() const { return defaults->objectForKey(LTBaseNavigator::HistoryKey).array(); }

    // Builds an entry as the navigator stores it. The URL is set last, so it wins over one passed
    // in `extra`.
    static Value entry(const char* URL, Dictionary extra = {}) {
        extra.set(LTBaseNavigator::NavigatorURLKey, URL);
        return Value(std::move(extra));
    }
};

std::vector<std::string> names(const Array& history) {
    std::vector<std::string> out;
    for (const Value& e : history) out.push_back(e[LTBaseNavigator::NavigatorURLKey].stringValue());
    return out;
}

} // namespace

TEST_F(HistoryTest, TheOpenScreensSurviveARelaunch) {
    navigator->setPersistenceMode(1);
    open("zd://shared/home");
    open("zd://screen/list");
    auto thread = std::dynamic_pointer_cast<TestScreen>(open("zd://screen/thread"));
    // One important screen is enough to mark the whole saved list, which is why the key below
    // reads 1.
    thread->important = true;
    // Going to the background is what makes the navigator save; nothing here calls for it
    // directly.
    driver->enterBackground();

    // A root without a URL (the navigation controller) is not saved, the
    // screens stacked in it are, with what each added.
    EXPECT_EQ(names(savedHistory()),
              (std::vector<std::string>{"zd://shared/home", "zd://screen/list", "zd://screen/thread"}));
    // Index 1 is the list screen, between home at 0 and the thread at 2, and its entry holds its
    // own state beside the URL.
    EXPECT_EQ(savedHistory()[1]["name"].stringValue(), "list");
    EXPECT_EQ(defaults->objectForKey(LTBaseNavigator::HistoryImportantKey).integerValue(), 1);
    EXPECT_FALSE(defaults->objectForKey(LTBaseNavigator::HistoryTimeKey).isNull());

    relaunch();
    Ref<UIViewController> last = navigator->restoreViewControllers();
    driver->runUntilIdle();
    auto restored = std::dynamic_pointer_cast<TestScreen>(last);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->name, "thread");
    // The saved state arrives twice over: it is handed to the screen as it is restored and also
    // kept as its frozen state.
    EXPECT_EQ(restored->restored["name"].stringValue(), "thread");
    EXPECT_EQ(lt::frozenState(*restored)["name"].stringValue(), "thread");
    EXPECT_EQ(stack(), "LTNavigationController > TestScreen");
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(navigator->rootViewController());
    // All three screens are back in the stack, not just the last one that the restore returned.
    ASSERT_EQ(navigation->viewControllers().size(), 3u);
    EXPECT_TRUE(navigator->window()->isKeyWindow());
}

TEST_F(HistoryTest, ModeOneStopsAtTheFirstScreenOpenedAfterAContainer) {
    navigator->setPersistenceMode(1);
    defaults->setObject(Array{entry("zd://tabs"), entry("zd://screen/list"), entry("zd://screen/thread")},
                        LTBaseNavigator::HistoryKey);
    // The first entry makes the tab bar, a container, and the second opens a screen in it, where
    // mode 1 stops. The thread entry is never reached, so the list is both returned and on top.
    auto list = std::dynamic_pointer_cast<TestScreen>(navigator->restoreViewControllers());
    driver->runUntilIdle();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->name, "list");
    EXPECT_EQ(stack(), "TestTabs > LTNavigationController > TestScreen");
    EXPECT_EQ(std::dynamic_pointer_cast<TestScreen>(navigator->topViewController())->name, "list");

    // Any other mode opens everything.
    quit();
    // A fresh launch, so the screens opened in mode 1 can't affect the result. The list is written
    // again to give both modes the same input.
    launch();
    navigator->setPersistenceMode(2);
    defaults->setObject(Array{entry("zd://tabs"), entry("zd://screen/list"), entry("zd://screen/thread")},
                        LTBaseNavigator::HistoryKey);
    EXPECT_EQ(std::dynamic_pointer_cast<TestScreen>(navigator->restoreViewControllers())->name, "thread");
}

TEST_F(HistoryTest, HomeHidesItsNavigationBarForTheScreenPushedAfterIt) {
    navigator->setPersistenceMode(1);
    // The extra key belongs to home's entry alone; the tabs' entry has none.
    defaults->setObject(Array{entry("zd://shared/home", {{LTBaseNavigator::HideNavigationBarKey, 1}}),
                              entry("zd://tabs")},
                        LTBaseNavigator::HistoryKey);
    Ref<UIViewController> tabs = navigator->restoreViewControllers();
    driver->runUntilIdle();
    // Home is no container, so the walk goes on to the end.
    ASSERT_TRUE(std::dynamic_pointer_cast<UITabBarController>(tabs));
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(navigator->rootViewController());
    ASSERT_TRUE(navigation);
    // The bar stays hidden with the tabs on top, although only the entry below them asked for it.
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_EQ(navigation->topViewController(), tabs);
}

TEST_F(HistoryTest, EntriesThatNoLongerMapAreSkipped) {
    // Without the "*" pattern the second URL below matches nothing; with it, that URL could still
    // open something.
    navigator->URLMap()->removeURL("*");
    // Two kinds of bad entry lie between good ones: a URL with no mapping and a value that is no
    // dictionary. The walk must pass over both and still open the last one.
    defaults->setObject(Array{entry("zd://shared/home"), entry("nowhere:at-all"), Value("not an entry"),
                              entry("zd://screen/last")},
                        LTBaseNavigator::HistoryKey);
    auto last = std::dynamic_pointer_cast<TestScreen>(navigator->restoreViewControllers());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->name, "last");
}

TEST_F(HistoryTest, AnOldListIsIgnoredUnlessImportant) {
    struct Case {
        double age;
        double savedSecondsAgo;
        bool important;
        bool restored;
    };
    // Age is the limit in seconds. With a limit of 60, a list saved 30 seconds ago is opened and
    // one saved 120 seconds ago is not, unless it is important.
    const Case cases[] = {
        {0, 1e9, false, true},      // age 0: never expires
        {60, 30, false, true},      // young enough
        {60, 120, false, false},    // too old
        {60, 120, true, true},      // too old but important
        {NAN, 1e9, false, true},    // not a number never expires
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "age " << c.age << ", saved " << c.savedSecondsAgo << " s ago");
        // Each case starts from a new launch, so screens restored by the case before can't count
        // for this one. The fixture has one running already, hence the quit first.
        quit();
        launch();
        navigator->setPersistenceExpirationAge(c.age);
        defaults->setObject(Array{entry("zd://screen/old")}, LTBaseNavigator::HistoryKey);
        // The time is worked back from the current clock, so the list's age is the case's number
        // whenever the test runs.
        defaults->setObject(Value(Date{Clock::now().seconds - c.savedSecondsAgo}), LTBaseNavigator::HistoryTimeKey);
        defaults->setObject(Value(static_cast<long long>(c.important)), LTBaseNavigator::HistoryImportantKey);
        EXPECT_EQ(navigator->restoreViewControllers() != nullptr, c.restored);
        // An expired list stays in the defaults.
        EXPECT_EQ(savedHistory().size(), 1u);
    }
}

TEST_F(HistoryTest, SavingNothingRemovesTheKeysAndModeZeroNeverSaves) {
    navigator->setPersistenceMode(1);
    // Old values are planted under all three keys, so finding them null later proves they were
    // removed and not just never written.
    defaults->setObject(Array{entry("zd://screen/stale")}, LTBaseNavigator::HistoryKey);
    defaults->setObject(Value(Date{1}), LTBaseNavigator::HistoryTimeKey);
    defaults->setObject(Value(0LL), LTBaseNavigator::HistoryImportantKey);
    auto home = std::dynamic_pointer_cast<TestScreen>(open("zd://shared/home"));
    // The only open screen declines to be saved, which leaves an empty list.
    home->saves = false;
    driver->enterBackground();
    for (const char* key :
         {LTBaseNavigator::HistoryKey, LTBaseNavigator::HistoryTimeKey, LTBaseNavigator::HistoryImportantKey})
        EXPECT_TRUE(defaults->objectForKey(key).isNull()) << key;

    navigator->setPersistenceMode(0);
    // Home would be saved again now, so a missing history can only come from mode 0.
    home->saves = true;
    driver->enterBackground();
    EXPECT_TRUE(defaults->objectForKey(LTBaseNavigator::HistoryKey).isNull());
}

TEST_F(HistoryTest, AModalScreenIsSavedAfterTheStackItCovers) {
    navigator->setPersistenceMode(1);
    open("zd://shared/home");
    open("zd://screen/list");
    open("zd://modal/login");
    // Saves by a direct call, without going to the background. The modal screen comes last, so a
    // restore would open it over the stack again.
    navigator->persistViewControllers();
    EXPECT_EQ(names(savedHistory()),
              (std::vector<std::string>{"zd://shared/home", "zd://screen/list", "zd://modal/login"}));
}

TEST_F(HistoryTest, PathsNameScreensByTheirPlaceInTheirContainers) {
    open("zd://shared/home");
    Ref<UIViewController> list = open("zd://screen/list");
    // Home is "0" at the bottom of the stack, so the list above it is "1", and the same path leads
    // back to the same screen.
    EXPECT_EQ(navigator->pathForObject(list), "1");
    EXPECT_EQ(navigator->objectForPath("1"), list);
    EXPECT_EQ(navigator->objectForPath("7"), nullptr);
    // An object that is in no container has no path, which is told apart from an empty one.
    EXPECT_EQ(navigator->pathForObject(make<Object>()), std::nullopt);

    quit();
    launch();
    open("zd://tabs");
    Ref<UIViewController> inTab = open("zd://screen/deep");
    // The tab bar names no child: only the stack index counts.
    EXPECT_EQ(navigator->pathForObject(inTab), "1");
}
