// The URL map start-up builds, whole: every zd:// pattern with the class it
// makes, how (pushed, shared, modal), its initialiser and transition, and
// the patterns that links in content may open. Where each address is
// declared may move; what the program maps may not change unseen.
#include "app/ZendrelApplicationServices.h"
#include "app/ZendrelDelegate.h"
#include "core/addon/ZendrelApplication.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTParsedURL.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/views/LTContentLinks.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UITestDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>

namespace zd {
namespace {

namespace fs = std::filesystem;

std::string describe(const URLMapRegistration& r) {
    const char* kind = r.kind == URLMapRegistration::Kind::Shared ? "shared"
                       : r.kind == URLMapRegistration::Kind::Modal ? "modal"
                                                                    : "pushed";
    std::string line = std::string(r.pattern) + " -> " + std::string(r.className) + " " + kind;
    if (!r.selector.empty()) line += " " + std::string(r.selector);
    if (r.transition) line += " transition " + std::to_string(r.transition);
    return line;
}

// The real services, noting each address start-up maps.
class RecordingServices : public ZendrelApplicationServices {
public:
    // Notes the registration and then passes it on, so the program's own map is filled as usual.
    // An address registered twice is noted twice, and the comparison with the table then fails.
    void registerURLMapping(const URLMapRegistration& registration) override {
        mapped.push_back(describe(registration));
        ZendrelApplicationServices::registerURLMapping(registration);
    }
    std::vector<std::string> mapped;
};

// Sets up process-wide state (services, user defaults, the documents folder) before each test and
// undoes it after. The driver is left for the test to make, because a test may first have to add a
// registration or capture stderr.
class URLMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("zd-url-map-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        ::setenv("ZENDREL_DOCUMENTS_DIR", (root / "documents").c_str(), 1);
        // The services go in before the application starts, since mappings made during start-up
        // are recorded only by the object installed at that time.
        ZendrelApplication::setServices(services);
        defaults = make<UserDefaults>((root / "defaults.json").string());
        DataManager::setUserDefaults(defaults);
    }

    void TearDown() override {
        // The driver is still null if a test ends before making one, hence the check. Screens are
        // removed and the global navigator cleared while the driver is alive; the shared objects
        // go after it.
        if (driver) driver->application()->terminate();
        if (Ref<LTBaseNavigator> navigator = LTBaseNavigator::globalNavigator()) navigator->removeAllViewControllers();
        LTBaseNavigator::setGlobalNavigator(nullptr);
        driver.reset();
        ZendrelApplication::releaseApplication();
        DataManager::releaseSharedDataManager();
        DataManager::setUserDefaults(nullptr);
        ZendrelApplication::setServices(nullptr);
        ::unsetenv("ZENDREL_DOCUMENTS_DIR");
        fs::remove_all(root);
    }

    // Held here with its own type as well as handed to the application, so that a test can read
    // the recorded lines.
    std::shared_ptr<RecordingServices> services = std::make_shared<RecordingServices>();
    fs::path root;
    Ref<UserDefaults> defaults;
    std::unique_ptr<UITestDriver> driver;
};

TEST_F(URLMapTest, StartUpMapsEveryAddressAsBeforeAndMarksTheSameForContentLinks) {
    driver = std::make_unique<UITestDriver>();
    driver->start(make<ZendrelDelegate>());

    std::vector<std::string> mapped = services->mapped;
    // Sorting makes the order of registration irrelevant, but the table below must itself stay in
    // byte order: "*" before "z", capitals before small letters (PMs before categoryBrowser), and
    // a space before "/" (loginView before loginView/modal). A new address has to be put in its
    // sorted place.
    std::sort(mapped.begin(), mapped.end());
    const std::vector<std::string> expected = {
        "* -> LTWebController pushed",
        "zd://PMs -> PMTableViewController pushed",
        "zd://PMs/(initWithPMID:) -> PMDetailTableViewController pushed",
        "zd://categoryBrowser -> CategoryTabController shared",
        "zd://categoryTableView/(initWithCategoryID:) -> CategoryTableViewController shared",
        "zd://conversations -> ConversationViewController pushed",
        "zd://forumTabBar/(initWithForumID:) -> ForumTabBarController pushed",
        "zd://forumTableView/(initWithForumID:) -> ForumTableViewController pushed",
        "zd://forumTableViewJump/(initWithForumIDJump:) -> ForumTableViewController pushed",
        "zd://help -> HelpViewController pushed",
        "zd://home -> HomeViewController shared",
        "zd://loginView -> LoginViewController pushed",
        "zd://loginView/modal -> LoginViewController modal initModalLogin:",
        "zd://newsSection/(initWithSectionID:) -> NewsSectionTableViewController pushed",
        "zd://notificationSettings -> NotificationSettingsViewController shared",
        "zd://online -> OnlineTableViewController pushed",
        "zd://photoView -> PhotoViewController pushed initWithQuery:",
        "zd://postView/(initWithPostID:) -> PostViewController pushed",
        "zd://profile -> ProfileViewController pushed",
        "zd://profile/(initWithUserID:) -> ProfileViewController pushed transition 1",
        "zd://profileNormal/(initWithUserID:) -> ProfileViewController pushed",
        "zd://registerRulesView -> RegisterRulesViewController pushed",
        "zd://registerTableView -> RegisterTableViewController pushed",
        "zd://search -> SearchViewController pushed",
        "zd://settings -> SettingsViewController pushed",
        "zd://subscriptions -> SubscriptionViewController pushed",
        "zd://threadTableView/(initWithThreadID:) -> ThreadTableViewController pushed",
    };
    EXPECT_EQ(mapped, expected);

    // The navigator's map holds each address, and a path of each reaches
    // its class.
    const Ref<LTURLMap>& map = LTNavigator::navigator()->URLMap();
    for (const std::string& line : services->mapped) {
        const std::string pattern = line.substr(0, line.find(" -> "));
        // The catch-all is no address that a sample path could be made from.
        if (pattern == "*") continue;
        const std::string path = std::regex_replace(pattern, std::regex(R"(\([^)]*\))"), "7");
        std::optional<LTParsedURL> parsed = LTParsedURL::parse(path);
        ASSERT_TRUE(parsed) << path;
        Ref<LTURLNavigatorPattern> found = map->matchObjectPattern(*parsed);
        ASSERT_TRUE(found) << path;
        EXPECT_EQ(found->URL(), pattern) << path;
        // A registration holds its class as a name, so a mapped pattern does not prove that the
        // class exists; the registry is asked for it.
        EXPECT_TRUE(ClassRegistry::shared().hasClass(found->targetClass())) << "no screen yet for " << pattern;
    }

    std::vector<std::string> marked = LTContentLinkTargets();
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, (std::vector<std::string>{
                          "*",
                          "zd://forumTableView/(initWithForumID:)",
                          "zd://forumTableViewJump/(initWithForumIDJump:)",
                          "zd://likes/(otherLikesClicked:)",
                          "zd://postView/(initWithPostID:)",
                          "zd://profile",
                          "zd://profile/(initWithUserID:)",
                          "zd://profileNormal/(initWithUserID:)",
                          "zd://search",
                          "zd://threadTableView/(initWithThreadID:)",
                      }));
}

// Declared before its screen is built, an address is mapped (a link to it
// opens nothing rather than the web page) and named once in the log.
TEST_F(URLMapTest, AnAddressWithoutItsScreenIsMappedAndLoggedOnce) {
    // Added before the driver starts, because start-up is when registrations are turned into
    // mappings.
    ZendrelApplication::addURLMapRegistration({.pattern = "zd://planned", .className = "PlannedViewController"});
    ::testing::internal::CaptureStderr();
    driver = std::make_unique<UITestDriver>();
    driver->start(make<ZendrelDelegate>());
    // Ends the capture before the first assertion, so the text holds what start-up wrote and later
    // output goes to stderr again.
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_NE(std::find(services->mapped.begin(), services->mapped.end(),
                        "zd://planned -> PlannedViewController pushed"),
              services->mapped.end());
    const std::string line = "No screen yet for zd://planned (PlannedViewController)";
    const size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    // The search goes on one character past the first hit, so a second copy of the line anywhere
    // later in the log fails the test.
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "once";
    EXPECT_EQ(log.find("No screen yet for zd://home"), std::string::npos) << "a built screen is not named";
    EXPECT_EQ(LTNavigator::navigator()->openURLAction(LTURLAction::actionWithURLPath("zd://planned")), nullptr);
}

} // namespace
} // namespace zd
