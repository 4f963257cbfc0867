// The rating prompt with its own clock, version and reachability: when it
// first asks, Remind Me Later, No Thanks and Rate per version, a new
// version starting over, the flag that only counts, uses that come
// quickly, and the probe of the network against the demo forum.
#include "platform/foundation/tests/support/TestPictures.h"
#include "screens/account/tests/support/AccountScreenFixture.h"
#include "screens/settings/RatingPrompt.h"

#include "platform/graphics/CGContext.h"
#include "platform/net/Reachability.h"

#include <atomic>
#include <mutex>

namespace zd::test {
namespace {

// In seconds, the unit of the prompt's clock and of its limits.
constexpr double Day = 86400;
constexpr const char* ForumName = "Demo Forum";
constexpr const char* StoreID = "123";

// The prompt is the shared instance, so one object passes from test to test; SetUp therefore
// replaces its environment and the static settings before each of them.
class RatingPromptTest : public AccountScreenFixture {
protected:
    void SetUp() override {
        AccountScreenFixture::SetUp();
        prompt = RatingPrompt::sharedInstance();
        RatingPrompt::Environment environment;
        // The prompt's worker calls these functions while the test thread changes what they read,
        // hence the atomics, and a mutex for the string.
        environment.now = [this] { return clock.load(); };
        environment.version = [this] {
            std::lock_guard lock(versionMutex);
            return version;
        };
        environment.reachabilityFlags = [this]() -> std::optional<std::uint32_t> {
            if (!flagsReadable) return std::nullopt;
            return flags.load();
        };
        // The probe alone is the real one, so the test that sets a probe address goes over an
        // actual connection.
        environment.probe = RatingPrompt::standardEnvironment().probe;
        environment.phoneOnly = [this] { return phoneOnly.load(); };
        environment.defaults = defaults;
        prompt->setEnvironment(environment);
        RatingPrompt::setStorePageTemplates("https://store.example/reviews?id=APP_ID&page=0",
                                            "https://store.example/software?id=APP_ID");
        // The address is a static setting that an earlier test may have left behind. With it
        // empty, the flags above decide alone.
        RatingPrompt::setProbeURL({});
    }

    void TearDown() override {
        // The environment's functions point into this fixture, so the worker has to be finished
        // before the fixture goes away.
        prompt->waitUntilIdle();
        AccountScreenFixture::TearDown();
    }

    // One launch (or return); whether the alert came up.
    bool use(bool canPrompt = true) {
        // The order matters: the worker first counts and decides, and only then can the main
        // thread have an alert to show. Any visible alert counts as asked, so an earlier one must
        // be dismissed before the next use.
        RatingPrompt::appLaunched(canPrompt, ForumName, StoreID);
        prompt->waitUntilIdle();
        driver.runUntilIdle();
        return !UIAlertView::visibleAlertViews().empty();
    }
    void uses(int count) {
        // A failed assertion leaves only this helper, not the test that called it.
        for (int i = 0; i < count; ++i) ASSERT_FALSE(use()) << "use " << i + 1;
    }
    void setVersion(std::string v) {
        std::lock_guard lock(versionMutex);
        version = std::move(v);
    }
    std::int64_t useCount() { return defaults->integerForKey(RatingPrompt::UseCountKey); }

    Ref<RatingPrompt> prompt;
    // Time stands still unless a test moves it, so limits can be checked to the second.
    std::atomic<double> clock{1'700'000'000};
    std::mutex versionMutex;
    std::string version = "1.0";
    std::atomic<bool> flagsReadable{true};
    std::atomic<std::uint32_t> flags{ReachabilityFlagReachable};
    std::atomic<bool> phoneOnly{false};
};

TEST_F(RatingPromptTest, TheFirstPromptWaitsFourteenDaysAndElevenUses) {
    // One more use follows the early ones, so 10 makes 11, which is more than the limit of 10,
    // while 9 makes exactly 10 and does not ask. The last row is one second short of the 14 days.
    struct Case {
        int earlyUses;
        double later;
        bool asks;
    } cases[] = {
        {10, 14 * Day, true},
        {9, 14 * Day, false},
        {10, 14 * Day - 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.earlyUses) + " uses, then one " + std::to_string(c.later / Day) + " days on");
        // Without these three values the next use counts as the first of its version, so each row
        // starts afresh on the same store.
        for (const char* key : {RatingPrompt::CurrentVersionKey, RatingPrompt::FirstUseDateKey, RatingPrompt::UseCountKey})
            defaults->removeObjectForKey(key);
        double start = clock.load();
        uses(c.earlyUses);
        clock = start + c.later;
        EXPECT_EQ(use(), c.asks);
        // Later uses must not move the date of the first one.
        EXPECT_EQ(defaults->doubleForKey(RatingPrompt::FirstUseDateKey), start);
        EXPECT_EQ(useCount(), c.earlyUses + 1);
        if (c.asks) {
            EXPECT_EQ(alerts(), "Rate Demo Forum: Thanks for using Demo Forum. If you enjoy using it, would you mind "
                                "taking a moment to rate it? It won't take more than a minute. Tap \"No Thanks\" to "
                                "disable this prompt for this version.\n");
            auto alert = UIAlertView::visibleAlertViews().front();
            EXPECT_EQ(alert->buttonTitleAtIndex(0), "No Thanks");
            EXPECT_EQ(alert->buttonTitleAtIndex(1), "Rate Demo Forum");
            EXPECT_EQ(alert->buttonTitleAtIndex(2), "Remind Me Later");
            // The alert's blue panel over the dimmed screen.
            Ref<CGContext> screen = driver.renderScreen();
            // The points are given for a screen 320 wide. On a picture 640 pixels wide the scale
            // is 2, and the point (26, 225) is read at pixel (52, 450).
            double scale = double(screen->pixelWidth()) / 320;
            auto at = [&](double x, double y) { return screen->pixelAt(size_t(x * scale), size_t(y * scale)); };
            RGBA8 panel = at(26, 225), dimmed = at(10, 440);
            EXPECT_GT(int(panel.b), int(panel.r) + 40) << "the panel is blue";
            EXPECT_LT(std::abs(int(dimmed.b) - int(dimmed.r)), 20) << "outside it the screen is grey";
            EXPECT_TRUE(driver.savePNG(test::picturePath("rating-alert.png")));
            ASSERT_TRUE(press("Remind Me Later"));
        }
        // The first row asks for a reminder on day 14. Going on to day 30 leaves that 16 days
        // back, beyond the 7-day wait, so it cannot hold back the next row.
        clock = start + 30 * Day;
    }
}

TEST_F(RatingPromptTest, RemindMeLaterWaitsSevenDays) {
    // Ten uses now and one on day 14 make the eleventh, the first that may ask.
    uses(10);
    clock = clock + 14 * Day;
    ASSERT_TRUE(use());
    ASSERT_TRUE(press("Remind Me Later"));
    double reminded = clock.load();
    EXPECT_EQ(defaults->doubleForKey(RatingPrompt::ReminderRequestDateKey), reminded);
    // Uses and days are already enough, so the reminder alone decides: a second short of 7 days is
    // silent, exactly 7 days asks.
    clock = reminded + 7 * Day - 1;
    EXPECT_FALSE(use());
    clock = reminded + 7 * Day;
    EXPECT_TRUE(use());
}

TEST_F(RatingPromptTest, NoThanksAndRateHoldForTheirVersionAndANewVersionStartsOver) {
    uses(10);
    clock = clock + 14 * Day;
    ASSERT_TRUE(use());
    ASSERT_TRUE(press("No Thanks"));
    // Sixty days are beyond both time limits, which leaves the refusal as the only thing that
    // keeps the alert away.
    clock = clock + 60 * Day;
    EXPECT_FALSE(use());

    // An update: counting starts again from one use, with a new first-use date.
    setVersion("1.1");
    double updated = clock.load();
    EXPECT_FALSE(use());
    EXPECT_EQ(useCount(), 1);
    EXPECT_EQ(defaults->doubleForKey(RatingPrompt::FirstUseDateKey), updated);
    EXPECT_FALSE(defaults->boolForKey(RatingPrompt::DeclinedToRateKey));
    // The use just made was the first of 1.1; nine more make ten, and the one on day 14 is the
    // eleventh.
    uses(9);
    clock = updated + 14 * Day;
    ASSERT_TRUE(use());
    ASSERT_TRUE(press("Rate Demo Forum"));
    EXPECT_TRUE(defaults->boolForKey(RatingPrompt::RatedCurrentVersionKey));
    clock = clock + 60 * Day;
    EXPECT_FALSE(use());

    // Rate handed the reviews page for the store id out of the application.
    std::vector<std::string> opened = driver.openedURLs();
    EXPECT_NE(std::find(opened.begin(), opened.end(), "https://store.example/reviews?id=123&page=0"), opened.end())
        << stack();
    // The same store id now goes into the software page's template instead of the reviews page's.
    phoneOnly = true;
    EXPECT_EQ(prompt->storePageURL(), "https://store.example/software?id=123");
}

TEST_F(RatingPromptTest, UsesAreCountedWhenNoAlertMayShow) {
    // From here each use would ask, were it not for the condition its row names.
    uses(10);
    clock = clock + 14 * Day;
    // A required connection cancels the reachable flag beside it, while a transient connection is
    // enough without that flag.
    struct Case {
        const char* name;
        bool canPrompt;
        bool readable;
        std::uint32_t flags;
        bool asks;
    } cases[] = {
        {"the flag off", false, true, ReachabilityFlagReachable, false},
        {"no reachability", true, false, 0, false},
        {"not reachable", true, true, 0, false},
        {"a connection still required", true, true, ReachabilityFlagReachable | ReachabilityFlagConnectionRequired,
         false},
        {"a transient connection", true, true, ReachabilityFlagTransientConnection, true},
    };
    std::int64_t count = useCount();
    for (const Case& c : cases) {
        flagsReadable = c.readable;
        flags = c.flags;
        EXPECT_EQ(use(c.canPrompt), c.asks) << c.name;
        // The count starts at 10 and rises by one per row, whether the alert shows or not, so it
        // ends at 15.
        EXPECT_EQ(useCount(), ++count) << c.name;
        if (c.asks) press("Remind Me Later");
    }

    // Without a store page there is nothing to rate: counted, never asked.
    RatingPrompt::setStorePageTemplates({}, "javascript:alert(1)");
    // This puts the reminder asked for in the last row out of the way, so only the missing address
    // can keep the prompt silent.
    clock = clock + 30 * Day;
    EXPECT_FALSE(use());
    EXPECT_EQ(useCount(), ++count);
}

TEST_F(RatingPromptTest, ReturnsInQuickSuccessionAreAllCounted) {
    // Nothing waits between the calls, so a new one can arrive while the worker still has earlier
    // ones to count.
    for (int i = 0; i < 5; ++i) RatingPrompt::appEnteredForeground(true, ForumName, StoreID);
    prompt->waitUntilIdle();
    EXPECT_EQ(useCount(), 5);
}

TEST_F(RatingPromptTest, TheProbePageDecidesWhenOneIsSet) {
    uses(10);
    clock = clock + 14 * Day;
    // The flags still say reachable, so silence here shows that a failed probe overrules them.
    RatingPrompt::setProbeURL("http://127.0.0.1:9/probe");
    EXPECT_FALSE(use()) << "a probe nobody answers";
    // The silent use asked for no reminder, so the very next one may ask.
    RatingPrompt::setProbeURL(forum->baseURL() + "/probe");
    EXPECT_TRUE(use());
}

} // namespace
} // namespace zd::test
