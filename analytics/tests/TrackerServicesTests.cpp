// The data manager's analytics calls reach the demo forum's collector
// through the tracker service, and stay on the machine without a collector.
#include "analytics/ANPersistentHitStore.h"
#include "analytics/ANTracker.h"
#include "analytics/ANTrackerServices.h"
#include "analytics/tests/AnalyticsTestSupport.h"
#include "core/state/DataManager.h"
#include "tools/demo-forum/DemoForum.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace zd {
namespace {

using analytics_test::TemporaryFolder;

// Runs a demo forum per test, with the documents and library folders redirected to temporary ones.
// The tracker and the data manager are shared objects that outlive a test, so TearDown has to put
// them back.
class TrackerServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both folders are redirected before the test first asks for the data manager or starts
        // the tracker.
        setenv("ZENDREL_DOCUMENTS_DIR", documents.path().c_str(), 1);
        setenv("ZENDREL_LIBRARY_DIR", library.path().c_str(), 1);
        DemoForum::Options options;
        options.databasePath = documents.file("forum.sqlite");
        forum = std::make_unique<DemoForum>(options);
        // A true result from start() means failure, hence ASSERT_FALSE.
        ASSERT_FALSE(forum->start(0));
    }
    void TearDown() override {
        // The tracker stops while its library folder still exists, and the data manager goes
        // before the services it was using.
        ANTracker::sharedTracker()->stopTracker();
        DataManager::releaseSharedDataManager();
        DataManager::setServices(nullptr);
        unsetenv("ZENDREL_DOCUMENTS_DIR");
        unsetenv("ZENDREL_LIBRARY_DIR");
    }

    // Members are destroyed in reverse order, so the forum goes before the folder holding its
    // database.
    TemporaryFolder documents, library;
    std::unique_ptr<DemoForum> forum;
};

TEST_F(TrackerServicesTest, PageViewsWithTheirVariablesReachTheCollector) {
    // The collector's port is known only from the running forum, so the services are made here and
    // not in SetUp.
    DataManager::setServices(
        std::make_shared<ANTrackerServices>(ANCollectorAddress{"127.0.0.1", forum->collectorPort()}));
    DataManager& data = *DataManager::sharedDataManager();
    data.analyticsStart("ZA-1042-1");
    data.analyticsPageview("/forum/7");
    data.analyticsPageview("/thread/9");
    // Waits up to ten seconds for the delivery, so the collector's list can be read straight away.
    ASSERT_TRUE(ANTracker::sharedTracker()->dispatchSynchronous(10));

    auto received = forum->collectorHits();
    ASSERT_EQ(received.size(), 2u);
    // The page path is percent-encoded: "/forum/7" becomes "%2Fforum%2F7". Group 8 holds the
    // variable names and group 9 their values, each as slot number, "!" and text, joined by "*".
    EXPECT_NE(received[0].query.find("anp=%2Fforum%2F7&anac=ZA-1042-1&ane=8(1!device_type*2!device_version*3!"
                                     "zendrel_version)9(1!"),
              std::string::npos)
        << received[0].query;
    // A hit uses up the variables it carries, so finding them here shows that they are set again
    // for each page view.
    EXPECT_NE(received[1].query.find("anp=%2Fthread%2F9&anac=ZA-1042-1&ane=8(1!device_type"), std::string::npos);

    // Logging out stops the shared tracker; a page view after that is dropped without an error to
    // the caller.
    data.forumLogout();
    EXPECT_FALSE(ANTracker::sharedTracker()->isStarted());
    data.analyticsPageview("/forum/8");
    EXPECT_EQ(forum->collectorHits().size(), 2u);
}

TEST_F(TrackerServicesTest, WithoutACollectorNothingIsStoredOrSent) {
    DataManager::setServices(std::make_shared<ANTrackerServices>(std::nullopt));
    DataManager& data = *DataManager::sharedDataManager();
    data.analyticsStart("ZA-1042-1");
    data.analyticsPageview("/forum/7");
    EXPECT_FALSE(ANTracker::sharedTracker()->isStarted());
    // The library folder is new for this test, so a database file in it could only come from the
    // calls above.
    EXPECT_FALSE(std::filesystem::exists(library.file(ANPersistentHitStore::DatabaseFileName)));
    EXPECT_TRUE(forum->collectorHits().empty());
}

// A forum without a collector is an ordinary start: the line saying so is
// a developer's, written at the debug level only (and then once).
TEST_F(TrackerServicesTest, TheMissingCollectorIsToldOnlyAtTheDebugLevel) {
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug" : "default level");
        if (debug) setenv("ZENDREL_LOG", "debug", 1);
        else unsetenv("ZENDREL_LOG");
        ANTrackerServices services(std::nullopt);
        ::testing::internal::CaptureStderr();
        // Started twice with the same services: the second start must not write the line again.
        services.startTracker("ZA-1042-1", 10);
        services.startTracker("ZA-1042-1", 10);
        const std::string written = ::testing::internal::GetCapturedStderr();
        size_t first = written.find("No analytics collector is set");
        EXPECT_EQ(first != std::string::npos, debug) << written;
        if (first != std::string::npos) {
            // Searching from one past the first match finds a second copy if there is one.
            EXPECT_EQ(written.find("No analytics collector is set", first + 1), std::string::npos) << written;
        }
    }
    // The environment belongs to the whole process, so later tests would otherwise run at the
    // debug level.
    unsetenv("ZENDREL_LOG");
}

TEST(CollectorAddress, HostAndPortAreRead) {
    struct Case {
        std::string text;
        // No host means the text must be refused, and the port is then not compared.
        std::optional<std::string> host;
        int port;
    };
    // A missing port means 80. Brackets keep the colons of an IPv6 address apart from the port's
    // colon and are not part of the host. Ports 0 and 65536 lie just outside the accepted range,
    // and "12ab" is refused whole, not read as 12.
    const Case cases[] = {
        {"127.0.0.1:8125", "127.0.0.1", 8125}, {"collector.example", "collector.example", 80},
        {"[::1]:9000", "::1", 9000},           {"host:0", std::nullopt, 0},
        {"host:65536", std::nullopt, 0},       {"host:12ab", std::nullopt, 0},
        {"", std::nullopt, 0},                 {":80", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        auto address = ANCollectorAddress::parse(c.text);
        // Both sides must agree on presence before *c.host is read below.
        ASSERT_EQ(address.has_value(), c.host.has_value()) << c.text;
        if (address) {
            EXPECT_EQ(address->host, *c.host);
            EXPECT_EQ(address->port, c.port);
        }
    }
}

} // namespace
} // namespace zd
