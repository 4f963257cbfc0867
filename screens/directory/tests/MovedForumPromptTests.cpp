// A forum the directory moved, while the keyring's own unlock prompt is up:
// a real keyring daemon shows its prompts on a private display, where a test
// person lets each wait until the test releases them. A read of another
// forum's login, kept in the person's keyring "Vault", locked, raises the
// prompt; the keychain's queue stands behind it meanwhile. Nothing on the
// screen waits for it: the moved forum opens at once at its new address, as
// a guest, with the old site's login left behind; other rows open too; and
// the keyring's answer, when it comes, opens nothing.
#include "core/state/DataManager.h"
#include "core/state/KeychainCredentials.h"
#include "core/state/Preferences.h"
#include "lattice/tables/LTListDataSource.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/tests/support/KeyringPerson.h"
#include "platform/security/tests/support/LockedCollection.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "screens/directory/CategoryTableItem.h"
#include "screens/directory/CategoryTableViewController.h"
#include "screens/directory/DirectoryScreens.h"
#include "screens/directory/tests/support/OpeningHarness.h"
#include "screens/forum/ForumScreens.h"
#include "screens/forum/ForumTabBarController.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace zd {
namespace {

namespace seed = demo_seed;

constexpr const char* NewSite = "tidewater";
constexpr const char* MemberPassword = "harbour-demo";
// The password of every collection makeLockedCollection makes.
constexpr const char* CollectionPassword = "other-password";
// How long the keyring's prompter may take to show on a loaded machine.
constexpr double PromptLimit = 60;

class MovedForumPromptTest : public test::OpeningHarness {
protected:
    void registerScreens() override {
        registerForumScreens();
        registerDirectoryScreens();
    }

    void TearDown() override {
        // Whatever the test left up is answered, so the harness's last
        // wait for the keychain ends.
        person.release();
        for (const Ref<UIAlertView>& alert : UIAlertView::visibleAlertViews()) alert->dismissWithClickedButtonIndex(0, false);
        forum->moveDirectoryForum(seed::DirectoryForumID, "");
        OpeningHarness::TearDown();
    }

    static std::string forumID() { return std::to_string(seed::DirectoryForumID); }
    static std::string oldAddress() { return forum->baseURL(); }
    static std::string newAddress() { return forum->baseURL() + "/sites/" + NewSite; }
    static DataManager& data() { return *DataManager::sharedDataManager(); }

    // The forum's saved login, with copies of its items in the locked
    // collection named, and another forum's login there alone, whose read
    // raises the prompt.
    void keepLogins(const char* collection, bool copyOfTheForumsLogin) {
        const std::string service = Bundle::main().identifier();
        std::vector<std::pair<std::string, std::string>> items = {{KeychainCredentials::forumUserAccount("99"), "elsewhere"}};
        if (copyOfTheForumsLogin) {
            items.push_back({KeychainCredentials::forumUserAccount(forumID()), seed::MemberName});
            items.push_back({KeychainCredentials::forumPasswordAccount(forumID()), MemberPassword});
        }
        ASSERT_NO_FATAL_FAILURE(testing::makeLockedCollection(collection, service, items));
    }

    // Raises the prompt: a read that meets the locked collection, which
    // the held person leaves up until released.
    void raiseThePrompt(const std::string& how) {
        ASSERT_NO_FATAL_FAILURE(person.start(how, how == "unlock" ? CollectionPassword : "", /*held=*/true));
        data().credentials().forumLoginsInBackground({"99"}, [this](ForumLogins) { promptAnswered = true; });
        ASSERT_TRUE(runUntil([&] { return person.promptsAnswered() > 0; }, PromptLimit)) << "no keyring prompt showed";
    }

    // The person answers the prompt; then the keychain's queue runs dry.
    void answerThePrompt() {
        person.release();
        ASSERT_TRUE(runUntil([&] { return promptAnswered; }, PromptLimit));
        ASSERT_TRUE(driver->runUntilIdle());
    }

    Ref<CategoryTableViewController> openTheDirectory() {
        forum->moveDirectoryForum(seed::DirectoryForumID, newAddress());
        auto list = std::dynamic_pointer_cast<CategoryTableViewController>(open("zd://categoryTableView/popular"));
        EXPECT_TRUE(list);
        if (!list || !runUntil([&] { return !list->request(); }) || !driver->runUntilIdle()) return nullptr;
        return list;
    }

    static long rowOf(CategoryTableViewController& list, std::int64_t forum) {
        const auto& rows = std::dynamic_pointer_cast<LTListDataSource>(list.dataSource())->items();
        for (size_t row = 0; row < rows.size(); ++row)
            if (auto item = std::dynamic_pointer_cast<CategoryTableItem>(rows[row]))
                if ((*item->query())["forumID"].integerValue() == forum) return long(row);
        return -1;
    }

    // A finger on the row and off again. The driver's own taps wait until
    // the keychain has nothing left to do, which is not while the prompt is up.
    void tapRow(CategoryTableViewController& list, long row) {
        UITableView& table = *list.tableView();
        table.layoutIfNeeded();
        Ref<UITableViewCell> cell = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
        ASSERT_TRUE(cell) << "row " << row << " is not on screen";
        const CGPoint point = driver->screenCenter(*cell);
        ASSERT_TRUE(driver->reaches(cell, point));
        driver->application()->handleTouch(UITouchPhaseBegan, point);
        driver->application()->handleTouch(UITouchPhaseEnded, point);
    }

    std::vector<Ref<ForumTabBarController>> forumsOnTheStack() const {
        std::vector<Ref<ForumTabBarController>> forums;
        for (const Ref<UIViewController>& screen : driver->viewControllerStack())
            if (auto tabs = std::dynamic_pointer_cast<ForumTabBarController>(screen)) forums.push_back(tabs);
        return forums;
    }

    // The last login the forum received.
    static Value lastLogin() {
        std::vector<Value> requests = forum->requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if ((*it)["cmd"].stringValue() == "login") return *it;
        return {};
    }
    static bool aGuestLoggedInAtTheNewSite() {
        const Value login = lastLogin();
        return login["(site)"].stringValue() == NewSite && login["username"].isNull();
    }

    bool leftBehind() const {
        const Array marked = defaults->arrayForKey(preference_keys::LoginsLeftBehind);
        return std::any_of(marked.begin(), marked.end(),
                           [](const Value& id) { return id.stringValue() == forumID(); });
    }

    static std::string alerts() {
        std::string text;
        for (const Ref<UIAlertView>& alert : UIAlertView::visibleAlertViews()) text += alert->title() + "\n";
        return text;
    }

    testing::KeyringPerson person;
    bool promptAnswered = false;
};

// How the person answers the prompt, and what follows: unlocked, "Vault"
// lets the deletion reach every copy of the old login, which takes the
// mark back; refused, a copy stays there, left behind, and the person is
// told.
struct Answer {
    const char* how;
    bool markStays;
    const char* told;
};

void PrintTo(const Answer& answer, std::ostream* out) { *out << answer.how; }

class MovedForumAnswerTest : public MovedForumPromptTest, public ::testing::WithParamInterface<Answer> {};

TEST_P(MovedForumAnswerTest, TheMovedForumOpensAtOnceWhileThePromptIsUpAndItsAnswerOpensNothing) {
    const Answer& answer = GetParam();
    data().cacheForumInfo(seed::DirectoryForumID, seed::ForumName, oldAddress(), "", Value());
    data().credentials().storeForumCredentials(forumID(), {seed::MemberName, MemberPassword});
    ASSERT_NO_FATAL_FAILURE(keepLogins("Vault", /*copyOfTheForumsLogin=*/true));
    Ref<CategoryTableViewController> list = openTheDirectory();
    ASSERT_TRUE(list);
    const long moved = rowOf(*list, seed::DirectoryForumID);
    ASSERT_GE(moved, 0);
    const long other = moved == 0 ? 1 : 0;
    ASSERT_NO_FATAL_FAILURE(raiseThePrompt(answer.how));

    ASSERT_NO_FATAL_FAILURE(tapRow(*list, moved));
    ASSERT_EQ(forumsOnTheStack().size(), 1u) << "opened by the tap itself";
    EXPECT_TRUE(leftBehind());
    EXPECT_EQ(data().getForumInfoForForumID(seed::DirectoryForumID)["forumURL"].stringValue(), newAddress());
    ASSERT_TRUE(runUntil(aGuestLoggedInAtTheNewSite)) << "the forum waited for its login";
    EXPECT_FALSE(promptAnswered) << "while the prompt is up";

    // Back in the directory, another row opens its forum at once.
    list->navigationController()->popToViewController(list, false);
    ASSERT_TRUE(runUntil([&] { return forumsOnTheStack().empty(); }));
    ASSERT_NO_FATAL_FAILURE(tapRow(*list, other));
    const std::vector<Ref<ForumTabBarController>> opened = forumsOnTheStack();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_FALSE(promptAnswered);

    ASSERT_NO_FATAL_FAILURE(answerThePrompt());
    EXPECT_EQ(forumsOnTheStack(), opened) << "the answer opened nothing";
    EXPECT_EQ(alerts(), answer.told);
    EXPECT_EQ(leftBehind(), answer.markStays);
    EXPECT_EQ(person.promptsAnswered(), 1);
}

INSTANTIATE_TEST_SUITE_P(EveryAnswer, MovedForumAnswerTest,
                         ::testing::Values(Answer{"unlock", false, ""}, Answer{"refuse", true, "Login Not Cleared\n"}),
                         [](const ::testing::TestParamInfo<Answer>& info) {
                             return std::string(info.param.how == std::string("unlock") ? "Unlocked" : "Refused");
                         });

// Left behind, the forum's login is never read: no prompt asks to unlock
// the keyring "Attic" that holds it, and the forum does not wait behind the
// prompt another read raised.
TEST_F(MovedForumPromptTest, AMarkedForumsLoginIsNeverRead) {
    data().cacheForumInfo(seed::DirectoryForumID, seed::ForumName, newAddress(), "", Value());
    ASSERT_NO_FATAL_FAILURE(keepLogins("Vault", /*copyOfTheForumsLogin=*/false));
    const std::string service = Bundle::main().identifier();
    ASSERT_NO_FATAL_FAILURE(testing::makeLockedCollection(
        "Attic", service,
        {{KeychainCredentials::forumUserAccount(forumID()), seed::MemberName},
         {KeychainCredentials::forumPasswordAccount(forumID()), MemberPassword}}));
    data().credentials().leaveLoginBehind(forumID());
    ASSERT_NO_FATAL_FAILURE(raiseThePrompt("unlock"));

    navigator->openURLAction(LTURLAction::actionWithURLPath("zd://forumTabBar/" + forumID())->applyAnimated(false));
    ASSERT_TRUE(runUntil(aGuestLoggedInAtTheNewSite)) << "the forum waited for a login";
    EXPECT_FALSE(promptAnswered) << "while the prompt is up";

    ASSERT_NO_FATAL_FAILURE(answerThePrompt());
    EXPECT_EQ(person.promptsAnswered(), 1) << "a second prompt asked for the login left behind";
    EXPECT_TRUE(leftBehind());
    EXPECT_EQ(forumsOnTheStack().size(), 1u);
}

} // namespace
} // namespace zd
