// The data manager on a real forum store and user-defaults file in a
// temporary folder: creation, restarts, preferences, options, favourites,
// addresses and the service hooks.
#include "core/database/SQLDatabase.h"
#include "core/state/DataManager.h"
#include "core/state/ForumStore.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/UIColor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace zd {
namespace {

namespace fs = std::filesystem;

// Records what the data manager asks of the subsystems above it.
class RecordingServices : public DataManagerServices {
public:
    void installDefaultStyleSheet() override { calls.push_back("default sheet"); }
    // The sheet itself is not recorded, so a test can tell a branded sheet from the default one
    // but not two branded sheets apart.
    void installStyleSheet(const Ref<Object>&) override { calls.push_back("branded sheet"); }
    void startTracker(const std::string& account, double period) override {
        // The period is rounded to whole units, so 60.0 gives "start UA-1 60".
        calls.push_back(format("start %s %.0f", account.c_str(), period));
    }
    void stopTracker() override { calls.push_back("stop"); }
    void setCustomVariable(int index, const std::string& name, const std::string& value) override {
        // Recording whether the value is empty, and not the value, keeps the expected lists
        // independent of the device and the program version.
        calls.push_back(format("var %d %s %s", index, name.c_str(), value.empty() ? "(empty)" : "set"));
    }
    void trackPageview(const std::string& page) override { calls.push_back("page " + page); }
    Ref<SocialNetSession> makeSocialNetSession(const std::string& id) override {
        // Every call makes a new session and leaves an entry, so a test can see from the list
        // whether a second session was asked for.
        calls.push_back("session " + id);
        return make<SocialNetSession>();
    }

    // Requests in the order they came. SetUp already leaves entries here, so tests that look at a
    // later stretch clear the list first.
    std::vector<std::string> calls;
};

// Gives each test its own folder, user defaults and recorder beneath the shared data manager. As
// that manager is global state, SetUp and TearDown must put it in place and take it away around
// every test, and restart() swaps it in the middle of one.
class DataManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test programs running at the same time out of
        // each other's folders.
        root = fs::temp_directory_path() /
               ("zd-datamanager-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an interrupted run with the same process id would otherwise supply an
        // old store and old settings.
        fs::remove_all(root);
        fs::create_directories(root);
        ::setenv("ZENDREL_DOCUMENTS_DIR", (root / "documents").c_str(), 1);
        // The recorder is registered before restart() creates the data manager, so the requests
        // made during creation are recorded as well. ServicesRegisteredLateCatchUp reverses this
        // order on purpose.
        services = std::make_shared<RecordingServices>();
        DataManager::setServices(services);
        restart();
    }

    void TearDown() override {
        // The data manager goes first, while its defaults, services and folder still exist; the
        // folder is removed last.
        DataManager::releaseSharedDataManager();
        DataManager::setUserDefaults(nullptr);
        DataManager::setServices(nullptr);
        ::unsetenv("ZENDREL_DOCUMENTS_DIR");
        fs::remove_all(root);
    }

    // Ends the data manager and its user defaults as the end of the program
    // would, and starts both again from their files.
    DataManager& restart() {
        // The first call comes from SetUp, when there are no defaults yet. On later calls the
        // settings have to reach defaults.json before the new UserDefaults reads that file.
        if (defaults) defaults->synchronize();
        // References obtained from dm() or an earlier restart() must not be used after this point.
        DataManager::releaseSharedDataManager();
        defaults = make<UserDefaults>((root / "defaults.json").string());
        // The new defaults are set while no data manager exists, so the one created on the next
        // line starts with them.
        DataManager::setUserDefaults(defaults);
        return *DataManager::sharedDataManager();
    }

    // Asks for the shared instance on each use, so it stays right after a restart, where a stored
    // reference would not.
    DataManager& dm() { return *DataManager::sharedDataManager(); }
    // The tests that damage, lock or block the store depend on this path matching the place the
    // data manager chooses below ZENDREL_DOCUMENTS_DIR.
    fs::path storePath() const { return root / "documents/Zendrel/Zendrel.db"; }

    fs::path root;
    Ref<UserDefaults> defaults;
    std::shared_ptr<RecordingServices> services;
};

TEST_F(DataManagerTest, CreationPlacesAndMigratesTheShippedStore) {
    ASSERT_TRUE(fs::exists(storePath()));
    EXPECT_EQ(dm().forumStore().schemaVersion(), ForumStore::CurrentVersion);
    // The version number alone would not show that the schema was really changed, so a column is
    // looked up too.
    EXPECT_TRUE(dm().forumStore().database().columnExists("forums", "favs"));
    EXPECT_EQ(dm().exitURL(), "zd://home");
    EXPECT_TRUE(dm().options().isDictionary());
    EXPECT_EQ(dm().options().size(), 0u);
    EXPECT_EQ(dm().defaultPreferences(), DataManager::realDefaultPreferences());
    ASSERT_TRUE(dm().navbarTint());
    EXPECT_TRUE(dm().navbarTint()->isEqual(*UIColor::colorWithRed(40 / 255.0, 109 / 255.0, 160 / 255.0, 1)));
    // This is everything asked since SetUp registered the recorder, so an extra or missing request
    // during creation fails here.
    EXPECT_EQ(services->calls, (std::vector<std::string>{"default sheet", "default sheet"}));
}

TEST_F(DataManagerTest, ForumsAndPreferencesSurviveARestart) {
    dm().readPreferences();
    dm().cacheForumInfo(7, "Seven", "http://seven.example", "-1", nullptr);
    // Written to the defaults and not through the data manager, so the value has to travel through
    // defaults.json to reach the next one.
    defaults->setInteger(25, "ZD_POSTS_PER_PAGE");
    defaults->setBool(true, "ZD_RESTORE_SESSION");

    DataManager& again = restart();
    again.readPreferences();
    EXPECT_EQ(again.pPostsPerPage(), 25);
    EXPECT_TRUE(again.pRestoreSession());
    // This key was not set above, so the default of 10 shows that stored settings and defaults are
    // combined key by key.
    EXPECT_EQ(again.pThreadsPerFetch(), 10);
    EXPECT_EQ(again.getForumInfoForForumID(7)["name"], Value("Seven"));
}

TEST_F(DataManagerTest, AFreshInstallReadsEveryDefault) {
    dm().readPreferences();
    EXPECT_TRUE(dm().pPollFavorites());
    EXPECT_TRUE(dm().pIncludePMs());
    EXPECT_TRUE(dm().pIncludeSubs());
    EXPECT_TRUE(dm().pShowAttachments());
    EXPECT_EQ(dm().pJumpToWhere(), 1);
    EXPECT_EQ(dm().pCurrentDaysBack(), 3);
    EXPECT_EQ(dm().pThreadsPerFetch(), 10);
    EXPECT_EQ(dm().pPostsPerPage(), 15);
    EXPECT_EQ(dm().pImageAttachmentQuality(), 3);
    EXPECT_EQ(dm().pImageAttachmentType(), 1);
    EXPECT_FALSE(dm().pRestoreSession());
    EXPECT_TRUE(dm().pShowThreadPreview());
    EXPECT_FALSE(dm().pShowSignatures());
    EXPECT_TRUE(dm().pShowAvatars());
    EXPECT_FALSE(dm().pSendSignature());
    EXPECT_EQ(dm().pPreviewType(), 2);
    EXPECT_FALSE(dm().pUseRemoteThumbnailer());
    EXPECT_FALSE(dm().pLockPortrait());
    EXPECT_FALSE(dm().pSocialNet());
    EXPECT_FALSE(dm().pRefreshLogin());
    EXPECT_EQ(dm().pFontSize(), 2);
    EXPECT_FALSE(dm().pShowSmilies());

    // The signature's placeholders are filled in and written back for good.
    const std::string signature = dm().pDefaultSignature();
    EXPECT_TRUE(signature.starts_with("Sent from my ")) << signature;
    EXPECT_TRUE(signature.ends_with(" using Zendrel")) << signature;
    // No brace left means that no placeholder was missed, whatever the device is called.
    EXPECT_EQ(signature.find('{'), std::string::npos);
    EXPECT_EQ(defaults->stringForKey("ZD_DEFAULT_SIGNATURE"), signature);
    EXPECT_FALSE(defaults->stringForKey("ZD_VERSION").empty());
    EXPECT_TRUE(defaults->objectForKey("ZD_COOKIES").isDictionary());

    // A signature the person wrote afterwards is kept as written.
    defaults->setString("Typed on {device}", "ZD_DEFAULT_SIGNATURE");
    dm().readPreferences();
    EXPECT_EQ(dm().pDefaultSignature().find("{device}"), std::string::npos);
}

TEST_F(DataManagerTest, BrandedOptionsOverrideDefaultsAndTint) {
    dm().setOptions(Dictionary{{"ZD_BRANDED_FORUM_NAME", "Branded"},
                               {"ZD_DEFAULT_PREFERENCE_OVERRIDE", Dictionary{{"ZD_POSTS_PER_PAGE", 25}}},
                               {"ZD_NAVBAR_TINT", "#FF000080"}});
    dm().readPreferences();
    // The override replaces the table's 15 with 25, while the next check shows that keys it does
    // not name keep their defaults.
    EXPECT_EQ(dm().pPostsPerPage(), 25);
    EXPECT_EQ(dm().defaultPreferences()["ZD_THREADS_PER_FETCH"], Value(10));
    EXPECT_EQ(dm().options()["ZD_BRANDED_FORUM_NAME"], Value("Branded"));
    // The tint reads as red, green, blue, alpha: FF is 1, the two 00 are 0, and 80 is 128 of 255.
    EXPECT_TRUE(dm().navbarTint()->isEqual(*UIColor::colorWithRed(1, 0, 0, 128 / 255.0)));

    // The person's own setting wins over the build's default.
    defaults->setInteger(30, "ZD_POSTS_PER_PAGE");
    // Three layers now hold a value for this key: 15 in the table, 25 in the override and 30 in
    // the user defaults. The last one wins.
    dm().readPreferences();
    EXPECT_EQ(dm().pPostsPerPage(), 30);
}

// A build whose override is not a dictionary starts with the default table
// and says why, rather than ending at start-up.
TEST_F(DataManagerTest, AnOverrideThatIsNoDictionaryIsRefused) {
    // One value of each other kind. The null at the end shows that a key present without a value
    // is refused as well, not treated as absent.
    const Value overrides[] = {"ZD_POSTS_PER_PAGE=25", Array{25}, 25, true, Value()};
    for (const Value& override : overrides) {
        SCOPED_TRACE(override.description());
        // The capture is ended before the checks, so that a failing one can print the log.
        testing::internal::CaptureStderr();
        EXPECT_NO_THROW(dm().setOptions(Dictionary{{"ZD_DEFAULT_PREFERENCE_OVERRIDE", override},
                                                   {"ZD_BRANDED_FORUM_NAME", "Branded"}}));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("ZD_DEFAULT_PREFERENCE_OVERRIDE is not a dictionary"), std::string::npos) << log;
        // The same data manager serves all rounds, so this also shows that a refused override
        // leaves nothing behind for the next.
        EXPECT_EQ(dm().defaultPreferences(), DataManager::realDefaultPreferences());
        // The refusal covers the one entry; the rest of the same options dictionary still takes
        // effect.
        EXPECT_EQ(dm().options()["ZD_BRANDED_FORUM_NAME"], Value("Branded"));
        dm().readPreferences();
        EXPECT_EQ(dm().pPostsPerPage(), 15);
    }
}

TEST_F(DataManagerTest, ChangeNotesShowOncePerVersion) {
    // Reduces the notes to their version numbers, which makes lists comparable and failures
    // readable.
    auto versions = [](const std::vector<ReleaseNotes>& notes) {
        std::vector<std::string> list;
        for (const ReleaseNotes& release : notes) list.push_back(release.version);
        return list;
    };
    const std::vector<std::string> all = {"1.4.5", "1.4.7", "1.5.0", "1.5.4", "1.5.5", "1.5.7"};

    // No last launched version is stored yet, so every release counts as new.
    std::vector<ReleaseNotes> first = takeReleaseNotesToShow(*defaults, "1.5.7");
    EXPECT_EQ(versions(first), all);
    // Index 2 is release 1.5.0 in the list above.
    EXPECT_EQ(first[2].changelog.size(), 9u);
    // The call above stored 1.5.7 as the last launched version, so asking has a side effect and
    // the same question now yields nothing.
    EXPECT_TRUE(takeReleaseNotesToShow(*defaults, "1.5.7").empty()) << "the same version again";

    defaults->setString("1.5.4", "ZD_LAST_LAUNCHED_VERSION");
    // The comparison is strict: 1.5.4 itself is left out and the releases after it remain.
    EXPECT_EQ(versions(takeReleaseNotesToShow(*defaults, "1.5.7")), (std::vector<std::string>{"1.5.5", "1.5.7"}));
    // Whatever the running version's number, every release newer than the
    // last launched one is told.
    defaults->removeObjectForKey("ZD_LAST_LAUNCHED_VERSION");
    // The running version is no upper bound: 1.5.0 still gets the notes of 1.5.4 and later.
    EXPECT_EQ(versions(takeReleaseNotesToShow(*defaults, "1.5.0")), all);
    defaults->setString("1.4.7", "ZD_LAST_LAUNCHED_VERSION");
    EXPECT_EQ(versions(takeReleaseNotesToShow(*defaults, "0.1.0")),
              (std::vector<std::string>{"1.5.0", "1.5.4", "1.5.5", "1.5.7"}));

    // Through the data manager, with the program's own version: the first
    // launch presents all of them, the second nothing.
    defaults->removeObjectForKey("ZD_LAST_LAUNCHED_VERSION");
    // Holds one inner list per call of the callback, so a call with no notes would show up as an
    // empty list.
    std::vector<std::vector<std::string>> presented;
    auto present = [&](const std::vector<ReleaseNotes>& notes) { presented.push_back(versions(notes)); };
    dm().showChanged(present);
    dm().showChanged(present);
    // One inner list after two calls of showChanged: with nothing new the callback is not called
    // at all, so no empty notice appears.
    EXPECT_EQ(presented, (std::vector<std::vector<std::string>>{all}));
    EXPECT_EQ(defaults->stringForKey("ZD_LAST_LAUNCHED_VERSION"), Bundle::main().shortVersion());
}

TEST_F(DataManagerTest, FavoritesOfTheCurrentForum) {
    dm().cacheForumInfo(3, "Three", "http://three.example", "-1,12,7", nullptr);
    dm().setCurrentForumID(3);
    // Passing true leaves out the -1 entry, which stands for the forum as a whole. The others keep
    // their stored order, 12 before 7, and are not sorted.
    EXPECT_EQ(dm().getCurrentForumFavorites(true), (std::vector<std::string>{"12", "7"}));
    EXPECT_EQ(dm().getCurrentForumFavorites(false), (std::vector<std::string>{"-1", "12", "7"}));
    EXPECT_TRUE(dm().isFavoriteForum(12));
    EXPECT_TRUE(dm().isFavoriteForum(-1));
    EXPECT_FALSE(dm().isFavoriteForum(8));

    std::vector<Value> posted;
    ObservationToken token = NotificationCenter::defaultCenter().observe(
        "favoriteChanged", [&](const Notification& note) { posted.push_back(note.userInfo); });

    // Caching forum 3 again replaces the record from above, so the changes below start from an
    // empty favourites list.
    dm().cacheForumInfo(3, "Three", "http://three.example", "", nullptr);
    dm().setFavoriteForum(12, true, "Twelve");
    // Adding the same favourite twice must not give "12,12", though the repeated call still posts
    // its notification.
    dm().setFavoriteForum(12, true, "Twelve");
    EXPECT_EQ(dm().getCurrentForumInfo()["favs"], Value("12"));
    dm().setFavoriteForum(-1, true, "Whole forum");
    // A new favourite goes to the end of the list, so the whole-forum entry has no fixed place.
    EXPECT_EQ(dm().getCurrentForumInfo()["favs"], Value("12,-1"));
    dm().setFavoriteForum(12, false, "");
    dm().setFavoriteForum(-1, false, "");
    // Taking out the last favourite leaves an empty string, not a null.
    EXPECT_EQ(dm().getCurrentForumInfo()["favs"], Value(""));
    EXPECT_FALSE(dm().isFavoriteForum(12));

    // One notification for each of the five setFavoriteForum calls, the repeated one included.
    ASSERT_EQ(posted.size(), 5u);
    // The forum id travels as a number but the sub-forum id as a string, and observers have to
    // read them that way.
    EXPECT_EQ(posted[0], Value(Dictionary{{"forumID", 3}, {"subforumID", "12"}, {"favorite", 1}, {"name", "Twelve"}}));
    // Index 2 is the call that added -1. It was given a name, and the notification drops it.
    EXPECT_FALSE(posted[2].contains("name")) << "the whole forum carries no sub-forum name";
    EXPECT_EQ(posted[3]["favorite"], Value(0));
}

TEST_F(DataManagerTest, NoCurrentForumMeansNoRecordAndNoAddress) {
    EXPECT_TRUE(dm().getCurrentForumInfo().isNull());
    EXPECT_EQ(dm().forumRequestURL(), std::nullopt);

    // A null address is stored as a valid record, so having a current forum does not guarantee
    // that there is a request address.
    dm().cacheForumInfo(4, "No address", nullptr, nullptr, nullptr);
    dm().cacheForumInfo(5, "Five", "http://five.example", nullptr, nullptr);
    dm().setCurrentForumID(4);
    EXPECT_EQ(dm().getCurrentForumInfo()["name"], Value("No address"));
    EXPECT_EQ(dm().forumRequestURL(), std::nullopt) << "a record without an address yields none";
    EXPECT_EQ(DataManager::noForumAddressError().localizedDescription(), "This forum has no address.");

    dm().setCurrentForumID(5);
    EXPECT_EQ(dm().forumRequestURL(), "http://five.example");
    // The static function appends the script path to the address it is given, while the member
    // call above returns the stored address unchanged.
    EXPECT_EQ(DataManager::getForumRequestURL("http://five.example"), "http://five.example/mobile/request.php");
    EXPECT_EQ(DataManager::getForumRequestURL(""), std::nullopt);

    dm().setCurrentForumID(0);
    EXPECT_TRUE(dm().getCurrentForumInfo().isNull()) << "ids of 0 or less name no forum";

    dm().setCurrentForumID(5);
    dm().setLoggedIn(true);
    // Logging out clears the current forum as well as the login flag, so code that runs afterwards
    // has to cope with having no forum.
    dm().forumLogout();
    EXPECT_EQ(dm().currentForumID(), std::nullopt);
    EXPECT_TRUE(dm().getCurrentForumInfo().isNull());
    EXPECT_FALSE(dm().loggedIn());

    // Without a current forum a favourite has nowhere to go.
    dm().setFavoriteForum(12, true, "Twelve");
    // Forum 5 was current last and was cached with null favourites. They are still null, so the
    // call did not fall back to it.
    EXPECT_EQ(dm().getForumInfoForForumID(5)["favs"], Value());
}

TEST_F(DataManagerTest, EngineTestsFollowTheLoginReply) {
    dm().cacheForumInfo(8, "Eight", "http://eight.example", nullptr, nullptr);
    dm().setCurrentForumID(8);
    EXPECT_FALSE(dm().isVB());
    EXPECT_EQ(dm().whichVB(), -1);
    // Even the lowest requirements fail while the platform is unknown, so callers must not rely on
    // this before the login reply.
    EXPECT_FALSE(dm().featureSupported("1.0", "1.0", "1.0", "1.0", "1.0")) << "no engine known yet";

    dm().setForumPlatform("vb41");
    dm().setForumVersion("1.6.2");
    EXPECT_TRUE(dm().isVB());
    // The digits after "vb" become the number, so "vb41" gives 41; before the platform was set the
    // answer was -1.
    EXPECT_EQ(dm().whichVB(), 41);
    EXPECT_FALSE(dm().isPHPBB() || dm().isXEN() || dm().isMYBB() || dm().isIPB());
    // With a vb platform the first argument is the one that counts, and an equal version is
    // enough: 1.6.2 meets 1.6.2.
    EXPECT_TRUE(dm().featureSupported("1.6.2", "1.2.2", "1.0.4", "1.0.0", "1.0.0"));
    // Only the first requirement is above 1.6.2 here, so the refusal shows that the other four do
    // not decide.
    EXPECT_FALSE(dm().featureSupported("1.7.0", "1.3.0", "1.1.0", "1.1.0", "1.0.0"));
    EXPECT_EQ(dm().generatePostURL(42), "http://eight.example/showthread.php?p=42");
    // The same platform yields an empty string once a second number is given, so callers have to
    // check for that.
    EXPECT_EQ(dm().generatePostURL(42, 7), "");

    dm().setForumPlatform("ipb3");
    EXPECT_TRUE(dm().isIPB());
    // On this platform the second argument fills the topic part and the first the post part: 7 and
    // 42.
    EXPECT_EQ(dm().generatePostURL(42, 7), "http://eight.example/index.php?/topic/7-/page__view__findpost__p__42");
}

TEST_F(DataManagerTest, ServicesAreCalledAsTheSessionGoes) {
    // Drops the default sheet requests that SetUp caused, so the list below starts with this
    // test's own calls.
    services->calls.clear();
    dm().analyticsPageview("/forum/1");
    EXPECT_TRUE(services->calls.empty()) << "no page views without an analytics account";

    dm().initSocialNet("app-1");
    // The second call changes the stored id but makes no new session, which is why "session app-2"
    // is missing from the expected list.
    dm().initSocialNet("app-2");
    EXPECT_EQ(dm().socialNetApplicationID(), "app-2");
    EXPECT_TRUE(dm().socialNet());

    dm().analyticsStart("UA-1");
    dm().analyticsPageview("/forum/1");
    dm().forumLogout();
    EXPECT_TRUE(dm().analyticsID().empty());
    // The analytics id is already empty, so a second logout must not add another "stop".
    dm().forumLogout();

    const std::vector<std::string> expected = {
        "session app-1",
        "start UA-1 60",
        "var 1 device_type set",
        "var 2 device_version set",
        "var 3 zendrel_version set",
        "page /forum/1",
        "stop",
    };
    EXPECT_EQ(services->calls, expected);

    // A branded sheet stays: the tint no longer replaces it.
    services->calls.clear();
    // A plain Object is enough, as the recorder does not look into the sheet.
    auto sheet = make<Object>();
    dm().setDefaultStyleSheet(sheet);
    dm().setNavbarTint(UIColor::redColor());
    EXPECT_EQ(services->calls, (std::vector<std::string>{"branded sheet"}));
}

// Each damaged store is kept for recovery under a name of its own, even
// when two are set aside within the same second.
// The program's entry makes the data manager before the subsystems above it
// register: until then the stand-in does nothing and says so once per call
// it is asked; what it was asked reaches the services registered later.
TEST_F(DataManagerTest, ServicesRegisteredLateCatchUp) {
    DataManager::releaseSharedDataManager();
    // Undoes what SetUp arranged, so that the restart below creates a data manager with no
    // services registered.
    DataManager::setServices(nullptr);
    // The stand-in's lines are a developer's: they show at the debug level.
    ::setenv("ZENDREL_LOG", "debug", 1);
    testing::internal::CaptureStderr();
    restart();
    dm().setNavbarTint(UIColor::redColor());
    dm().initSocialNet("app-1");
    dm().analyticsStart("UA-1");
    const std::string log = testing::internal::GetCapturedStderr();
    ::unsetenv("ZENDREL_LOG");
    auto count = [&](std::string_view text) {
        int found = 0;
        // The search goes on one character after each match, and ends when find returns npos.
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
        return found;
    };
    EXPECT_EQ(count("installDefaultStyleSheet does nothing"), 1) << log;
    EXPECT_EQ(count("makeSocialNetSession does nothing"), 1) << log;
    EXPECT_EQ(count("startTracker does nothing"), 1) << log;
    EXPECT_FALSE(dm().socialNet());

    // The recorder still holds the entries from SetUp, which would hide what registration itself
    // causes.
    services->calls.clear();
    DataManager::setServices(services);
    // Registration passes on the present state in a fixed order: sheet, session, tracker.
    EXPECT_EQ(services->calls, (std::vector<std::string>{"default sheet", "session app-1", "start UA-1 60"}));
    EXPECT_TRUE(dm().socialNet());

    // A branded sheet set meanwhile is the one installed.
    DataManager::setServices(nullptr);
    auto sheet = make<Object>();
    dm().setDefaultStyleSheet(sheet);
    services->calls.clear();
    DataManager::setServices(services);
    // The tracker is started again for the newly registered services, but no session is asked for,
    // since one exists already.
    EXPECT_EQ(services->calls, (std::vector<std::string>{"branded sheet", "start UA-1 60"}))
        << "the session made earlier is kept";
}

TEST_F(DataManagerTest, ADamagedStoreIsSetAsideAndReplaced) {
    // The clock stands still through both rounds, so a set-aside name made from the time alone
    // would come out the same twice and fail the count below.
    Clock::setFixedNow(Clock::now());
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        dm().cacheForumInfo(7, "Seven", "http://seven.example", nullptr, nullptr);
        // The data manager has to let go of the store before its file is overwritten from outside.
        DataManager::releaseSharedDataManager();
        {
            std::fstream file(storePath(), std::ios::in | std::ios::out | std::ios::binary);
            // Overwrites the first 512 bytes, which include the header that SQLite recognises a
            // database by. The rest of the file stays, and the stream closes with the block,
            // before the restart.
            file << std::string(512, '\xff');
        }

        DataManager& again = restart();
        EXPECT_TRUE(again.forumStore().isReadable());
        EXPECT_EQ(again.forumStore().schemaVersion(), ForumStore::CurrentVersion);
        // The replacement starts from the shipped store, so the forum cached in this round is
        // gone.
        EXPECT_TRUE(again.getForumInfoForForumID(7).isNull());

        int setAside = 0;
        for (const auto& entry : fs::directory_iterator(storePath().parent_path()))
            setAside += entry.path().filename().string().starts_with("Zendrel.db.damaged-");
        // Round 2 expects two files, so the one kept in round 1 must not have been overwritten.
        EXPECT_EQ(setAside, round);
    }
    // The fixed time is global and would otherwise carry over into later tests of the same
    // program.
    Clock::setFixedNow(std::nullopt);
}

// A store that another program holds locked is not damaged: the start waits
// for it a while, then says so and stops, leaving the file as it was.
TEST_F(DataManagerTest, ALockedStoreIsWaitedForAndNeverSetAside) {
    dm().cacheForumInfo(7, "Seven", "http://seven.example", nullptr, nullptr);
    DataManager::releaseSharedDataManager();
    Ref<SQLDatabase> holder = SQLDatabase::databaseWithPath(storePath().string());
    ASSERT_TRUE(holder->open());
    // EXCLUSIVE takes the lock at once; a plain BEGIN would wait for the first access and leave
    // the store free until then.
    ASSERT_TRUE(holder->executeUpdate("BEGIN EXCLUSIVE"));

    // The restart runs in a child process, so its exit does not end the tests, and the holder
    // keeps its lock in this one.
    EXPECT_EXIT(restart(), ::testing::ExitedWithCode(1), "in use by another instance");

    // A lock let go while the start waits is no obstacle.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder->executeUpdate("COMMIT");
    });
    DataManager& again = restart();
    // The thread uses holder by reference, so it has to finish before the test leaves this scope.
    release.join();
    // Finding the forum shows that the original file was opened, not a fresh copy.
    EXPECT_EQ(again.getForumInfoForForumID(7)["name"], Value("Seven"));
    for (const auto& entry : fs::directory_iterator(storePath().parent_path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("Zendrel.db.damaged-")) << entry.path();
}

// Two data managers on one store folder would overwrite each other's
// changes: while one lives, another process's start is refused.
TEST_F(DataManagerTest, ASecondInstanceOnTheSameStoreIsRefused) {
    // This record is read back at the end, to show that the refused start did not disturb the
    // store.
    dm().cacheForumInfo(7, "Seven", "http://seven.example", nullptr, nullptr);
    EXPECT_EXIT(
        {
            // The child of the fork lets go of its copy; this process's own
            // still holds the store.
            DataManager::releaseSharedDataManager();
            DataManager::sharedDataManager();
        },
        ::testing::ExitedWithCode(1),
        // The person's line alone: no time stamp, no developer's tag.
        "(^|\n)zendrel: [^\n]+ is already running with the forums saved in [^\n]+/Zendrel\\.db; close it and start "
        "again\n");
    EXPECT_EQ(restart().getForumInfoForForumID(7)["name"], Value("Seven")) << "a restart in this process is no second instance";
}

TEST_F(DataManagerTest, AStoreThatCannotBePlacedEndsTheProgram) {
    // With an instance still alive, sharedDataManager() would return it and never try to place a
    // store.
    DataManager::releaseSharedDataManager();
    fs::remove_all(root / "documents");
    fs::create_directories(root / "documents");
    // A regular file with the folder's name makes it impossible to create the folder, whatever
    // rights the tests run with.
    std::ofstream(root / "documents/Zendrel") << "a file where the store's folder belongs";
    EXPECT_EXIT(DataManager::sharedDataManager(), ::testing::ExitedWithCode(1),
                "DBCopy: Could not initialize Zendrel Database");
}

TEST(DataManagerHelpers, PostCountsAndDigests) {
    struct Case {
        std::int64_t count;
        const char* text;
    };
    // Counts below 10000 are shown in full. Above that the thousands are cut off, not rounded:
    // 12345 gives 12K+ and 999999 gives 999K+. There is no unit for millions.
    const Case cases[] = {{0, "0"},        {9999, "9999"},     {10000, "10K+"},
                          {12345, "12K+"}, {999999, "999K+"}, {1000000, "1000K+"}};
    for (const Case& c : cases) EXPECT_EQ(DataManager::parsePosts(c.count), c.text) << c.count;

    // The digest is in capital letters, so comparing it with a lowercase one needs a conversion
    // first.
    EXPECT_EQ(DataManager::md5("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(DataManager::md5(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_FALSE(DataManager::getPlatformString().empty());
}

TEST(DeviceToken, ReadsAsHexadecimalInGroupsOfFourBytes) {
    EXPECT_EQ(DataManager::deviceTokenDescription({}), "<>");
    // Six bytes make one full group of four and a short one of two. Leading zeros stay, so 0x0a is
    // written "0a".
    EXPECT_EQ(DataManager::deviceTokenDescription({0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f}), "<0a1b2c3d 4e5f>");
}

} // namespace
} // namespace zd
