// What the profile screens' tests share: a demo forum started in-process
// on files of a temporary folder (engine and add-on version of the test's
// choosing) as the current forum, a headless application with the
// program's URL map and the profile screens registered, a plain first
// screen ("zd://start") in a tab bar for screens to be pushed over, stand-ins
// for the forum list's search results and the home screen, and ways to log
// in, shape a member's profile in the forum's database, and read back what
// the forum received.
#pragma once

#include "core/addon/ZDAddonRequests.h"
#include "core/addon/ZDFormDataRequest.h"
#include "core/addon/ZendrelApplication.h"
#include "core/addon/tests/support/DemoForumSetUp.h"
#include "core/database/SQLDatabase.h"
#include "core/database/SQLResultSet.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/navigator/LTURLExports.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/navigator/LTViewController.h"
#include "lattice/network/LTURLCache.h"
#include "lattice/tables/LTSectionedDataSource.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/views/LTContentLinks.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIImage.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/common/tests/support/ScreenTestEnd.h"
#include "screens/profile/ProfileScreens.h"
#include "tools/demo-forum/DemoForum.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace zd::test {

inline constexpr const char* MemberPassword = "profile-test-member";
// Seeded members: the demo member (id 7, two albums), a moderator (1) and
// another member (3, one album).
inline constexpr int DemoMemberID = 7;
inline constexpr int ModeratorID = 1;
inline constexpr int JuniperID = 3;

class StartScreen : public LTViewController {
public:
    StartScreen() { setTitle("Start"); }
};

// Stands in for the screens other folders provide: it keeps the path's
// argument and query.
class OpenedScreen : public LTViewController {
public:
    OpenedScreen(std::string argument, Value query) : argument(std::move(argument)), query(std::move(query)) {}
    std::string argument;
    Value query;
};

// The home screen the forum is left to: it counts "backPressed:".
class HomeStandIn : public LTViewController {
public:
    void backPressed(Value) { ++leaves; }
    int leaves = 0;
};

class ProfileScreenFixture : public ::testing::Test {
protected:
    // Before SetUp: how the forum runs.
    std::string engine = "vb41";
    std::string addonVersion = "1.7.0";
    bool albums = true;
    bool membersOnly = false;
    UITestDriver::Options driverOptions;

    void SetUp() override {
        testFolder.emplace("profile");
        DemoForum::Options options;
        options.memberPassword = MemberPassword;
        options.engine = engine;
        options.addonVersion = addonVersion;
        options.membersOnly = membersOnly;
        ASSERT_TRUE(startDemoForum(forum, *testFolder, options));
        defaults = useFolderDefaults(*testFolder);
        DataManager& manager = data();
        manager.readPreferences();
        makeDemoForumCurrent(manager, forum->baseURL());
        manager.setForumPlatform(engine);
        manager.setForumVersion(addonVersion);
        manager.setAlbumsEnabled(albums);
        manager.setExitURL("zd://home");
        DefaultStyleSheet::install();

        driver.emplace(driverOptions);
        driver->start(make<UIApplicationDelegate>());
        LTURLCache::sharedCache()->setDisableDiskCache(true);
        LTBaseNavigator::setGlobalNavigator(make<LTNavigator>());
        navigator = LTNavigator::navigator();
        navigator->setDefaults(defaults);
        registerScreens();
        open("zd://start");
    }

    void TearDown() override {
        // The picker's pictures and the temporary folder as they were.
        auto putBack = [this] {
            UIImagePickerController::setPicturesDirectory("");
            if (!savedTemporaryFolder) return;
            if (savedTemporaryFolder->empty()) unsetenv("TMPDIR");
            else setenv("TMPDIR", savedTemporaryFolder->c_str(), 1);
        };
        endScreenTest(driver, forum.get(), {.navigator = &navigator, .folder = &testFolder, .extras = putBack});
    }

    DataManager& data() { return *DataManager::sharedDataManager(); }

    // Logs the member in as the forum tab bar would.
    void logIn(const char* name = demo_seed::MemberName) { logInMember(name, MemberPassword); }

    Ref<UIViewController> open(const std::string& URL) {
        Ref<UIViewController> opened = navigator->openURLAction(LTURLAction::actionWithURLPath(URL));
        driver->runUntilIdle();
        return opened;
    }

    template <typename Screen> Ref<Screen> top() const {
        std::vector<Ref<UIViewController>> stack = driver->viewControllerStack();
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            if (auto screen = std::dynamic_pointer_cast<Screen>(*it)) return screen;
        return nullptr;
    }

    // Serves the loop until the condition holds and the application is idle.
    bool settle(const std::function<bool()>& done) { return driver->runUntil(done) && driver->runUntilIdle(); }

    // A key of a member's "get_profile" reply, as JSON ("null" removes it).
    void setProfileKey(int userID, const std::string& key, const std::string& json) {
        run("INSERT OR REPLACE INTO profile_settings (user_id, key, value) VALUES (?, ?, ?)",
            {Value(userID), Value(key), Value(json)});
    }
    // SQL on the forum's database, beside the running forum.
    void run(const std::string& sql, const Array& arguments = {}) {
        Ref<SQLDatabase> db = forumDatabase();
        ASSERT_TRUE(db->executeUpdateWithArgumentsInArray(sql, arguments)) << sql;
        db->close();
    }
    // Width and height of each kept upload of the kind, oldest first, with its caption.
    struct Upload {
        int width = 0, height = 0;
        std::optional<std::string> caption;
    };
    std::vector<Upload> uploads(const std::string& kind) {
        std::vector<Upload> found;
        Ref<SQLDatabase> db = forumDatabase();
        Ref<SQLResultSet> rows = db->executeQueryWithArgumentsInArray(
            "SELECT width, height, caption FROM profile_uploads WHERE kind = ? ORDER BY id", Array{Value(kind)});
        while (rows && rows->next())
            found.push_back({rows->intForColumnIndex(0), rows->intForColumnIndex(1), rows->stringForColumnIndex(2)});
        db->close();
        return found;
    }

    // The fields of the add-on requests of a command, oldest first.
    std::vector<Value> requestsFor(const std::string& command) const {
        std::vector<Value> found;
        for (const Value& request : forum->requests())
            if (request["cmd"].stringValue() == command) found.push_back(request);
        return found;
    }
    static std::string field(const Value& request, const char* key) {
        const Value* value = request.dictionary().find(key);
        return value ? std::string{value->stringValue()} : std::string("(absent)");
    }

    // Section titles and the rows' texts of a sectioned list.
    static std::vector<std::pair<std::string, std::vector<std::string>>> sectionsOf(const Ref<Object>& source) {
        std::vector<std::pair<std::string, std::vector<std::string>>> result;
        auto sections = std::dynamic_pointer_cast<LTSectionedDataSource>(source);
        if (!sections) return result;
        for (size_t i = 0; i < sections->items().size(); ++i) {
            std::vector<std::string> rows;
            for (const Ref<Object>& row : sections->items()[i])
                if (auto item = std::dynamic_pointer_cast<LTTableTextItem>(row)) rows.push_back(item->text());
            result.emplace_back(sections->sections() ? sections->sections()->at(i) : std::string(), rows);
        }
        return result;
    }

    static std::string alerts() {
        std::string text;
        for (const Ref<UIAlertView>& alert : UIAlertView::visibleAlertViews())
            text += alert->title() + ": " + alert->message() + "\n";
        return text;
    }
    bool press(const std::string& title) {
        driver->runUntilIdle();
        bool pressed = driver->pressAlertButton(title);
        driver->runUntilIdle();
        return pressed;
    }
    bool pressSheet(const std::string& title) {
        driver->runUntilIdle();
        bool pressed = driver->pressSheetButton(title);
        driver->runUntilIdle();
        return pressed;
    }

    // Names of the app-wide notifications posted while the test runs.
    void recordNotifications(const std::vector<std::string>& names) {
        for (const std::string& name : names)
            observers.push_back(NotificationCenter::defaultCenter().observe(
                name, [this, name](const Notification&) { posted.push_back(name); }));
    }

    // A picture in a pictures folder of the test's own, for the image picker.
    std::string placePicture(const std::string& name, int width, int height) {
        auto folder = std::filesystem::path(testFolder->file("pictures"));
        std::filesystem::create_directories(folder);
        UIImagePickerController::setPicturesDirectory(folder.string());
        Ref<CGContext> context = CGContext::createBitmap(static_cast<size_t>(width), static_cast<size_t>(height));
        context->setRGBFillColor(0.2, 0.5, 0.8, 1);
        context->fillRect(CGRectMake(0, 0, width, height));
        std::optional<Data> png = UIImagePNGRepresentation(UIImage::imageWithCGImage(context->makeImage()));
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
        return (folder / name).string();
    }

    // Maps the program's paths of a class registered after set-up.
    void mapClass(const std::string& className) {
        for (const URLMapRegistration& r : ZendrelApplication::urlMapRegistrations())
            if (r.className == className) mapRegistration(r);
    }

    // The temporary folder the screens write their uploads to, one of the
    // test's own, so that what stays behind there can be counted.
    std::filesystem::path useOwnTemporaryFolder() {
        std::filesystem::path folder = testFolder->file("tmp");
        std::filesystem::create_directories(folder);
        const char* old = std::getenv("TMPDIR");
        savedTemporaryFolder = old ? old : "";
        setenv("TMPDIR", folder.c_str(), 1);
        return folder;
    }
    // The picture of the one upload in flight (its path) is the person's
    // alone, in the program's scratch folder that the next start sweeps.
    static void expectPrivateUploadFile(const ZDAddonRequests& requests, std::string& path) {
        std::vector<std::string> files;
        for (const Ref<ZDFormDataRequest>& request : requests.inFlight())
            for (const NKFormFilePart& part : request->fileData())
                if (part.isPath()) files.push_back(part.path());
        ASSERT_EQ(files.size(), 1u);
        path = files[0];
        EXPECT_EQ(Paths::deletingLastComponent(files[0]), Paths::scratchDirectory());
        struct stat info {};
        ASSERT_EQ(::stat(files[0].c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        ASSERT_EQ(::stat(Paths::scratchDirectory().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u);
    }
    // The pictures written for uploads that are still there.
    static size_t filesIn(const std::filesystem::path& folder) {
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().starts_with("image-")) ++count;
        return count;
    }

    std::optional<TestFolder> testFolder;
    std::unique_ptr<DemoForum> forum;
    Ref<UserDefaults> defaults;
    std::optional<UITestDriver> driver;
    Ref<LTBaseNavigator> navigator;
    std::vector<std::string> posted;
    std::vector<ObservationToken> observers;
    std::optional<std::string> savedTemporaryFolder;

private:
    Ref<SQLDatabase> forumDatabase() {
        Ref<SQLDatabase> db = SQLDatabase::databaseWithPath(testFolder->file("demo-forum.sqlite"));
        EXPECT_TRUE(db->open());
        return db;
    }

    void registerScreens() {
        registerProfileScreens();
        ClassRegistry& registry = ClassRegistry::shared();
        registry.registerInitializer("StartScreen", "init", [] { return make<StartScreen>(); });
        registry.registerInitializer("OpenedScreen", "initWithForumID:query:",
                                     [](std::string forumID, Dictionary query) { return make<OpenedScreen>(forumID, Value(std::move(query))); });
        registry.registerInitializer("HomeStandIn", "init", [] { return make<HomeStandIn>(); });
        registry.registerMethod("HomeStandIn", "backPressed:", &HomeStandIn::backPressed);
        LTURLExports::shared().exportClass<HomeStandIn>("HomeStandIn");
        const Ref<LTURLMap>& map = navigator->URLMap();
        map->fromToSharedViewController("zd://start", "StartScreen");
        map->fromToSharedViewController("zd://home", "HomeStandIn");
        map->fromParentToViewControllerSelectorTransition("zd://forumTableView/(initWithForumID:)", {}, "OpenedScreen", {}, 0);
        for (const URLMapRegistration& r : ZendrelApplication::urlMapRegistrations())
            if (registry.hasClass(r.className) && r.className != "ForumTableViewController" &&
                r.className != "HomeViewController")
                mapRegistration(r);
    }

    void mapRegistration(const URLMapRegistration& r) {
        const Ref<LTURLMap>& map = navigator->URLMap();
        using Kind = URLMapRegistration::Kind;
        switch (r.kind) {
        case Kind::Shared: map->from(r.pattern, {}, r.className, r.selector); break;
        case Kind::Modal:
            map->fromParentToModalViewControllerSelectorTransition(r.pattern, {}, r.className, r.selector, r.transition);
            break;
        case Kind::ViewController:
            map->fromParentToViewControllerSelectorTransition(r.pattern, {}, r.className, r.selector, r.transition);
            break;
        }
    }
};

} // namespace zd::test
