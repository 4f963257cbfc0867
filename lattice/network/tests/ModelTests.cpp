/*
 * Checks what a model tells its delegates, when it counts as outdated, what invalidating does to
 * its cache entry, and how it follows real requests to a local server. Observers append
 * "name:event" to a log owned by the test, which compares it in order. Time comes from Clock,
 * which a test moves itself, so ages and load times can be compared exactly.
 */
#include "lattice/network/LTModel.h"
#include "lattice/network/tests/NetworkTestSupport.h"
#include "platform/net/tests/support/TestHTTPServer.h"

using namespace zd;
using namespace zd::test;

namespace {

struct Observer : Object, LTModelDelegate {
    std::string name;
    // Not owned, and used unchecked by each callback: set it before the model tells its delegates
    // anything.
    std::vector<std::string>* log = nullptr;
    std::function<void()> onFinish;
    void modelDidStartLoad(LTModel&) override { log->push_back(name + ":start"); }
    void modelDidFinishLoad(LTModel&) override {
        log->push_back(name + ":finish");
        // Runs after the entry is logged, so a hook that empties the delegate list still leaves
        // its own observer's line.
        if (onFinish) onFinish();
    }
    void modelDidFailLoadWithError(LTModel&, const Error&) override { log->push_back(name + ":fail"); }
    void modelDidCancelLoad(LTModel&) override { log->push_back(name + ":cancel"); }
};

// Answers nothing of its own: only what it inherits.
struct Silent : Object, LTModelDelegate {};

// A model that loads one page through a request, or a further page.
class PageModel : public LTURLRequestModel {
public:
    explicit PageModel(std::string url) : url_(std::move(url)) {}
    void load(std::int32_t policy, bool more) override {
        // Set before send(), because a request the cache answers tells its delegates before send()
        // returns.
        isLoadingMore_ = more;
        auto request = LTURLRequest::requestWithURL(more ? url_ + "?more" : url_, weakSelf<PageModel>());
        request->setCachePolicy(policy);
        request->send();
    }

private:
    std::string url_;
};

} // namespace

using Model = LoaderTest;

TEST_F(Model, AFreshModelIsLoadedAndObserversMayLeaveWhileTold) {
    auto model = make<LTModel>();
    EXPECT_TRUE(model->isLoaded());
    EXPECT_FALSE(model->isLoading());
    EXPECT_FALSE(model->isLoadingMore());
    EXPECT_FALSE(model->isOutdated());

    std::vector<std::string> log;
    auto a = make<Observer>();
    auto b = make<Observer>();
    auto silent = make<Silent>();
    a->name = "a";
    b->name = "b";
    a->log = b->log = &log;
    // The first observer empties the list in the middle of the round; b must still hear of this
    // one, and the second didFinishLoad() reaches nobody, so the log stays at two lines.
    a->onFinish = [&] { model->delegates().clear(); };
    model->delegates() = {a, silent, b};
    model->didFinishLoad();
    EXPECT_EQ(log, (std::vector<std::string>{"a:finish", "b:finish"}));
    model->didFinishLoad();
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(Model, OutdatedByTheCacheKeyAndTheInvalidationAge) {
    auto model = make<LTURLRequestModel>();
    const Date now = Clock::now();
    struct Case {
        std::optional<std::string> key;
        std::optional<double> age;
        bool loaded;
        bool outdated;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, false, false},
        {std::nullopt, 0, true, true}, // loaded without a key: always outdated
        {"k", std::nullopt, false, false},
        {"k", 86400, true, false},
        {"k", 86401, true, true},
    };
    for (const Case& c : cases) {
        // Clears the previous case's loaded time; without it the third case, which sets no age,
        // would still look loaded.
        model->reset();
        model->setCacheKey(c.key);
        if (c.age) model->setLoadedTime(Date{now.seconds - *c.age});
        EXPECT_EQ(model->isLoaded(), c.loaded);
        EXPECT_EQ(model->isOutdated(), c.outdated) << c.key.value_or("-") << " " << c.age.value_or(-1);
    }
}

TEST_F(Model, InvalidateMarksOrErasesTheEntry) {
    cache->storeDataForKey({'x'}, "k1");
    cache->storeDataForKey({'y'}, "k2");
    auto model = make<LTURLRequestModel>();
    model->invalidate(false); // no key: nothing
    EXPECT_TRUE(cache->hasDataForKey("k1", 0));

    model->setCacheKey("k1");
    model->setLoadedTime(Clock::now());
    model->invalidate(false);
    EXPECT_FALSE(model->cacheKey());
    EXPECT_TRUE(model->isOutdated());
    // The entry stays but now looks exactly a day old: a lookup allowing 86399 seconds misses it,
    // one allowing 86400 finds it.
    EXPECT_FALSE(cache->hasDataForKey("k1", 86399));
    EXPECT_TRUE(cache->hasDataForKey("k1", 86400));

    model->setCacheKey("k2");
    model->invalidate(true);
    // An erased entry is missed even with a huge age allowed, unlike the merely aged one above.
    EXPECT_FALSE(cache->hasDataForURL("k2") || cache->hasDataForKey("k2", 1e9));
}

TEST_F(Model, FollowsItsRequestsAndKeepsTheFirstPagesTime) {
    TestHTTPServer server;
    server.route("/list", [](const RecordedRequest&) { return Reply::text("page"); });
    auto model = make<PageModel>(server.url("/list"));
    std::vector<std::string> log;
    auto observer = make<Observer>();
    observer->name = "m";
    observer->log = &log;
    model->delegates().push_back(observer);

    model->load(LTURLRequestCachePolicyNetwork, false);
    EXPECT_TRUE(model->isLoading());
    ASSERT_TRUE(runUntil([&] { return !model->isLoading(); }));
    EXPECT_EQ(log, (std::vector<std::string>{"m:start", "m:finish"}));
    EXPECT_EQ(model->loadedTime(), Clock::now());
    EXPECT_TRUE(model->cacheKey());
    const auto firstKey = model->cacheKey();

    Clock::advance(60);
    model->load(LTURLRequestCachePolicyNetwork, true);
    ASSERT_TRUE(runUntil([&] { return !model->isLoading(); }));
    // The further page arrived 60 seconds after the first, so a model that took its time would
    // show now instead of now minus 60.
    EXPECT_EQ(model->loadedTime()->seconds, Clock::now().seconds - 60);
    EXPECT_EQ(model->cacheKey(), firstKey);

    model->load(LTURLRequestCachePolicyNetwork, false);
    // Cancelled before the run loop turns, so the load is still under way; the delegates must hear
    // of it before cancel() returns, as nothing runs the loop afterwards.
    model->cancel();
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(log.back(), "m:cancel");
}
