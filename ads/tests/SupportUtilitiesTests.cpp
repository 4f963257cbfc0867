/*
 * Checks the ad code's helpers one at a time: naming the network type, measuring and storing
 * timings, wording request errors, building and reading URL queries, and tying a private object to
 * a public one. Several helpers keep process-wide state, so the tests that swap in a reachability
 * source or a device profile undo that at their end. The network test is driven by the main run
 * loop, the timing test by real sleeps.
 */
#include "ads/AKNetworkChecker.h"
#include "ads/AKNetworkUtilities.h"
#include "ads/AKPrivateUtilities.h"
#include "ads/AKRequestError.h"
#include "ads/AKSettings.h"
#include "ads/AKTiming.h"
#include "ads/AKTimingManager.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/tests/support/TestFolder.h"
#include "platform/net/Reachability.h"
#include "platform/net/tests/support/FakeReachabilitySource.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

namespace zd {
namespace {

using FakeSource = test::FakeReachabilitySource;

// Runs the main loop in slices of at most 0.05 s, so the condition is looked at again even when no
// event arrives. Running out of time is not reported here; the caller's next expectations show it.
void runMainLoopUntil(const std::function<bool()>& done, double seconds = 120) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline) RunLoop::main().runMode(DefaultRunLoopMode, 0.05);
}

TEST(AdsNetworkChecker, NamesTheNetworkTypeFromReachabilityChanges) {
    auto source = std::make_shared<FakeSource>();
    ReachabilitySource::setShared(source);
    AKSettings::shared().reachabilityHostName = "ads.test.invalid";
    source->flags["ads.test.invalid"] = 0;

    auto checker = make<AKNetworkChecker>();
    checker->setEnabled(true);
    EXPECT_TRUE(checker->isEnabled());
    EXPECT_EQ(checker->networkTypeString(), std::nullopt) << "nothing before the first change";

    // Reachable alone reads as "wi", together with IsWWAN as "ed". IsWWAN without Reachable counts
    // as no network and so has no name.
    const std::pair<std::uint32_t, std::optional<std::string>> steps[] = {
        {ReachabilityFlagReachable, "wi"},
        {ReachabilityFlagReachable | ReachabilityFlagIsWWAN, "ed"},
        {ReachabilityFlagIsWWAN, std::nullopt},
    };
    std::uint32_t changes = 0;
    for (const auto& [flags, name] : steps) {
        source->flags["ads.test.invalid"] = flags;
        // Waiting for the counter to pass its last value, 0, then 1, then 2, keeps a step from
        // reading the name left by the step before.
        runMainLoopUntil([&] { return checker->changeCount() > changes; });
        changes = checker->changeCount();
        EXPECT_EQ(checker->networkTypeString(), name) << flags;
    }
    EXPECT_EQ(checker->networkType(), AKNetworkChecker::NoNetwork);
    EXPECT_EQ(changes, 3u);

    checker->setEnabled(false);
    EXPECT_FALSE(checker->isEnabled());
    // Disabled is told apart from offline: the type goes back to Unknown and does not stay at the
    // NoNetwork of the last step.
    EXPECT_EQ(checker->networkType(), AKNetworkChecker::Unknown);
    ReachabilitySource::setShared(nullptr);
}

TEST(AdsTiming, MeasuresOnlyWhatWasStarted) {
    auto timing = AKTiming::timingWithCategory("prl");
    ASSERT_TRUE(timing);
    EXPECT_FALSE(AKTiming::timingWithCategory(""));
    EXPECT_EQ(timing->elapsedMilliseconds(), 0u);
    timing->end();
    EXPECT_EQ(timing->endSeconds(), 0) << "end on a timing never started changes nothing";
    EXPECT_FALSE(timing->isActive());

    timing->start();
    EXPECT_TRUE(timing->isActive());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(timing->elapsedMilliseconds(), 20u) << "a running timing counts up to now";
    timing->end();
    EXPECT_FALSE(timing->isActive());
    const auto ended = timing->elapsedMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(timing->elapsedMilliseconds(), ended) << "an ended timing stays put";
    EXPECT_EQ(timing->elapsedMillisecondsString(), std::to_string(ended));

    timing->setValue(Value("7"), "pai");
    // A null value is not stored under its key, as the contains check on the copy confirms.
    timing->setValue(Value(), "ignored");
    auto copy = timing->copy();
    EXPECT_EQ(copy->dictionaryRepresentation(), timing->dictionaryRepresentation());
    EXPECT_EQ(copy->valueForKey("pai"), Value("7"));
    EXPECT_FALSE(copy->keysAndValues().contains("ignored"));
    timing->reset();
    EXPECT_EQ(timing->elapsedMilliseconds(), 0u);
}

TEST(AdsTimingManager, TimingsSurviveAManagerAndTheApplicationsEnd) {
    // The defaults write their file as they go, the last time when they
    // end: a folder of the test's own takes it away after them.
    test::TestFolder folder("ads");
    UserDefaults defaults(folder.file("defaults"));
    {
        // The inner scope ends this manager before the next one is made, so whatever the second
        // one knows has come through the defaults.
        AKTimingManager manager("test", &defaults);
        manager.addTimingWithCategory("ptime")->start();
        manager.addTimingWithCategory("prl")->setValue(Value(3), "x");
        // A null timing is ignored: the list still has two names, sorted and not in the order
        // added.
        manager.addTiming(nullptr);
        EXPECT_EQ(manager.categories(), (std::vector<std::string>{"prl", "ptime"}));
    }
    AKTimingManager reloaded("test", &defaults);
    ASSERT_TRUE(reloaded.timingForCategory("ptime"));
    EXPECT_TRUE(reloaded.timingForCategory("ptime")->isActive());
    EXPECT_EQ(reloaded.timingForCategory("prl")->valueForKey("x").integerValue(), 3);

    reloaded.removeTimingsForCategories({"prl", "ptime"});
    reloaded.addTimingWithCategory("pcl");
    // The stored dictionary is read while the manager is still alive, so its destructor cannot be
    // what wrote "pcl".
    NotificationCenter::defaultCenter().post(UIApplicationWillTerminateNotification, nullptr);
    EXPECT_EQ(defaults.dictionaryForKey("ak_timing_test").keys(), std::vector<std::string>{"pcl"});
}

TEST(AdsRequestError, FixedTextsByCode) {
    // Code 42 shares the text of 0 yet keeps its own number in code(). Code 4 is absent because
    // its text depends on the device's system version; it is checked below.
    const std::pair<int, const char*> texts[] = {
        {0, "Invalid ad request parameter(s).  Check the Xcode console for details."},
        {1, "No ad to show."},
        {2, "A network error occurred."},
        {3, "Server error processing the request."},
        {5, "The ad network's ad request was unable to be fulfilled before a timeout occurred."},
        {42, "Invalid ad request parameter(s).  Check the Xcode console for details."},
    };
    for (const auto& [code, text] : texts) {
        const Error error = AKRequestError::errorWithCode(code);
        EXPECT_EQ(error.domain(), kAKErrorDomain);
        EXPECT_EQ(error.code(), code);
        EXPECT_EQ(error.localizedDescription(), std::string("Request Error: ") + text);
        EXPECT_EQ(error.localizedFailureReason(), error.localizedDescription());
    }

    const UIDeviceProfile saved = UIDevice::currentDevice()->profile();
    UIDeviceProfile old = saved;
    old.systemVersion = "2.2.1";
    UIDevice::setProfile(old);
    EXPECT_EQ(AKRequestError::localizedStringForErrorCode(4),
              "Request Error: This device's OS is 2.2.1.  It is below the minimum of 3.0.");
    // A version with missing parts is filled up to three: "2" is shown as "2.0.0".
    old.systemVersion = "2";
    UIDevice::setProfile(old);
    EXPECT_EQ(AKRequestError::localizedStringForErrorCode(4),
              "Request Error: This device's OS is 2.0.0.  It is below the minimum of 3.0.");
    UIDevice::setProfile(saved);
}

TEST(AdsNetworkUtilities, AppendsQueryParameters) {
    const URL plain = *URL::parse("http://a.example/x");
    const URL withQuery = *URL::parse("http://a.example/x?a=1");
    struct Case {
        const URL& url;
        const char* key;
        std::optional<std::string_view> value;
        const char* expected;
    };
    // The separator depends on whether a query is there already: & after ?a=1, otherwise ?. An
    // empty value and no value both leave the bare key without an equals sign. In the last case é
    // becomes its two UTF-8 bytes, %C3%A9.
    const Case cases[] = {
        {withQuery, "b", "2", "http://a.example/x?a=1&b=2"},
        {plain, "b", "2", "http://a.example/x?b=2"},
        {plain, "b", "", "http://a.example/x?b"},
        {plain, "b", std::nullopt, "http://a.example/x?b"},
        {plain, "q", "a b&c=d/é", "http://a.example/x?q=a%20b%26c%3Dd%2F%C3%A9"},
    };
    for (const Case& c : cases) EXPECT_EQ(AKNetworkUtilities::appendQueryKey(c.key, c.value, c.url), c.expected);
    EXPECT_EQ(AKNetworkUtilities::appendQueryParameters(Dictionary{{"seq_num", Value("1")}, {"n", Value(2)}}, withQuery),
              "http://a.example/x?a=1&seq_num=1&n=2");
    // Of this punctuation only - . _ ~ pass unescaped.
    EXPECT_EQ(AKNetworkUtilities::encodeURL("-._~!*'();:@&=+$,/?%#[]"),
              "-._~%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D");
}

TEST(AdsNetworkUtilities, ReadsQueries) {
    // Both ; and & separate pairs, and keys are unescaped and lowercased, so E%41 gives "ea". Left
    // out are c, which has no equals sign, d=1=2, which has two, and bad, whose %zz is no valid
    // escape.
    const Dictionary query = AKNetworkUtilities::dictionaryFromQueryString("A=1;b=%20&c&d=1=2&E%41=x&bad=%zz&e=%C3%A9");
    EXPECT_EQ(query, (Dictionary{{"a", Value("1")}, {"b", Value(" ")}, {"ea", Value("x")}, {"e", Value("\xc3\xa9")}}));
    EXPECT_TRUE(AKNetworkUtilities::dictionaryFromQueryString(std::nullopt).empty());

    // Unlike the dictionary above, this lookup keeps case and escapes: ai and AI are different
    // keys. A key without a value gives nothing, and so does "a", which is just the start of
    // another key.
    const URL url = *URL::parse("http://a.example/c?ai=x%20y&AI=2&flag&ai=3");
    EXPECT_EQ(AKNetworkUtilities::parameterValueForKey("ai", url), "x%20y") << "raw and the first";
    EXPECT_EQ(AKNetworkUtilities::parameterValueForKey("AI", url), "2");
    EXPECT_EQ(AKNetworkUtilities::parameterValueForKey("flag", url), std::nullopt);
    EXPECT_EQ(AKNetworkUtilities::parameterValueForKey("a", url), std::nullopt);

    AKNetworkUtilities::setUserAgentString("Agent/1");
    AKNetworkUtilities::setUserAgentString("");
    EXPECT_EQ(AKNetworkUtilities::userAgentString(), "Agent/1");
}

TEST(AdsPrivateUtilities, KeepsThePrivateObjectNotThePublicOne) {
    auto publicObject = make<Object>();
    auto privateObject = make<Object>();
    Weak<Object> watchPublic = publicObject;
    AKPrivateUtilities::setPrivateObject(privateObject, publicObject.get());
    Weak<Object> watchPrivate = privateObject;
    // With the test's own reference gone, the association alone keeps the private object alive.
    privateObject.reset();
    EXPECT_TRUE(AKPrivateUtilities::privateObjectForKey(publicObject.get()));
    EXPECT_FALSE(watchPrivate.expired());

    AKPrivateUtilities::removePrivateObjectForKey(publicObject.get());
    EXPECT_TRUE(watchPrivate.expired());
    EXPECT_FALSE(AKPrivateUtilities::privateObjectForKey(publicObject.get()));
    // Had a reference to the public object been left behind, the weak watch would not expire here.
    publicObject.reset();
    EXPECT_TRUE(watchPublic.expired());
}

} // namespace
} // namespace zd
