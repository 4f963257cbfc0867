// The moderation screen against the demo forum, pushed from a test screen
// as the thread screen and the profile push it, with a moderator signed
// in: the delete form with and without the spam right, the spam and ban
// switches, XenForo's refusal and its ban switch, the fields of each
// command, choices that share a title, a move without forums, a refusal,
// and where the screen returns.
#include "core/addon/tests/support/DemoForumSetUp.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "screens/moderation/ModerationScreens.h"
#include "screens/moderation/ModerationViewController.h"
#include "screens/search/SearchDetailPath.h"
#include "screens/search/SearchDetailViewController.h"
#include "screens/search/SearchViewController.h"
#include "screens/search/tests/support/SearchScreenFixture.h"

#include "core/addon/AddonReply.h"
#include "core/addon/ZDAddonRequests.h"
#include "core/database/SQLDatabase.h"
#include "core/database/SQLResultSet.h"
#include "lattice/navigator/LTViewController.h"
#include "platform/graphics/CGContext.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UISwitch.h"
#include "lattice/navigator/LTViewAdditions.h"

#include <algorithm>

namespace zd::test {
namespace {

constexpr int LongThreadID = demo_seed::LongThreadID;   // started by a member
constexpr int StaffThreadID = 101;                       // started by staff
constexpr int AllRights = 0xff;
// 0xff without the spam bit: 0x7f & 0x80 is 0, so the form leaves out the spam controls.
constexpr int NoSpamRight = 0x7f;

// An empty screen with a title. It takes the opener's place in the navigation stack, so a test can
// tell by type or title where the moderation screen returned to.
class OpenerScreen : public LTViewController {
public:
    explicit OpenerScreen(std::string name) { setTitle(std::move(name)); }
};

// Holds the steps the tests share: moderate() makes and pushes a screen, flip() works its
// switches, done() sends the form, and expectFields() compares the fields that done() hands back.
class ModerationTest : public SearchScreenFixture {
protected:
    void SetUp() override {
        // Set before the base SetUp so that the options are complete when it runs; logIn() signs
        // in with this same password.
        forumOptions.memberPassword = "moderation-test-member";
        SearchScreenFixture::SetUp();
        logIn(demo_seed::ModeratorName);
    }

    void registerMoreScreens() override { registerModerationScreens(); }

    void logIn(const char* name) { logInMember(name, forumOptions.memberPassword); }

    void useEngine(const char* engine) { data().setForumPlatform(engine); }

    // Made by name, as the thread screen and the profile make it, and pushed.
    Ref<ModerationViewController> moderate(int mode, int permissions, Value subject) {
        ClassRegistry& registry = ClassRegistry::shared();
        auto screen = std::dynamic_pointer_cast<ModerationViewController>(registry.create("ModerationViewController", "init"));
        EXPECT_TRUE(screen);
        // ASSERT_TRUE works only in a void function, so a failed cast is reported by the check
        // above and then left by hand before the null screen is used.
        if (!screen) return nullptr;
        // The mode, the permissions and the subject are all set before the push, because they
        // decide which form is built and whether the forum is asked anything first.
        registry.perform(screen, "ModerationViewController", "setModerationMode:", {Value(mode)});
        registry.perform(screen, "ModerationViewController", "setPermissions:", {Value(permissions)});
        registry.perform(screen, "ModerationViewController", "setData:", {std::move(subject)});
        push(screen);
        // Some forms are built only from the forum's reply, so the screen is handed back after
        // that exchange and callers can read its rows at once.
        settle();
        return screen;
    }

    Ref<ModerationViewController> deleteThread(int permissions, int threadID = LongThreadID) {
        return moderate(ModerationViewController::DeleteThread, permissions,
                        Dictionary{{"threadid", std::to_string(threadID)}});
    }

    void pushOpener(const char* name) { push(make<OpenerScreen>(name)); }

    size_t sections(const Ref<ModerationViewController>& screen) const {
        return static_cast<size_t>(screen->tableView()->numberOfSections());
    }

    static void flip(const Ref<UISwitch>& control, bool on) {
        // A missing switch ends only this helper; the calling test runs on with the failure
        // recorded.
        ASSERT_TRUE(control);
        control->setOn(on);
        // In UIKit a setOn made in code sends no event, and the form grows or shrinks on the
        // switch's action, so the event is sent by hand after the state is set. Without it the
        // section counts would not change.
        control->sendActionsForControlEvents(UIControlEventValueChanged);
    }

    bool hasDone(const Ref<ModerationViewController>& screen) const {
        const Ref<UIBarButtonItem>& done = screen->navigationItem()->rightBarButtonItem();
        // Only the system's Done item counts; no button, or a button of another kind, gives false.
        return done && done->isSystemItem() && done->systemItem() == UIBarButtonSystemItemDone;
    }

    // Presses Done (and "Yes" when asked) and waits for the reply; the
    // fields of the command sent.
    Value done(const Ref<ModerationViewController>& screen, const std::string& cmd) {
        // Counted first so that an older command is never taken for the new one. In a move the
        // question for the forums has already gone out under "moderation", so the count starts at
        // 1 or more; if Done sends nothing the count stays put and the result is an empty Value.
        size_t before = requestsFor(cmd).size();
        EXPECT_TRUE(hasDone(screen));
        screen->doDone();
        driver.runUntilIdle();
        // The question is answered if it is there, not demanded: moves go through this helper too,
        // and the screen has confirmation tags only for deleting and banning.
        if (!UIAlertView::visibleAlertViews().empty()) {
            EXPECT_EQ(alerts(), ": Are you sure you wish to continue with this operation?\n");
            press("Yes");
        }
        settle();
        std::vector<Value> sent = requestsFor(cmd);
        return sent.size() > before ? sent.back() : Value();
    }

    static void expectFields(const Value& sent, std::initializer_list<std::pair<std::string, std::string>> fields) {
        // Only the listed fields are compared, so an extra field in the command passes unnoticed
        // unless it is listed as "(absent)", the text that stands for a missing key.
        for (const auto& [key, value] : fields) EXPECT_EQ(field(sent, key.c_str()), value) << key;
    }
};

TEST_F(ModerationTest, WithoutTheSpamRightTheDeleteFormIsBuiltAtOnce) {
    // Requests of every kind are counted, so any question to the forum while the screen opens
    // would fail the check, not just one for spam data.
    size_t before = forum->requests().size();
    Ref<ModerationViewController> screen = deleteThread(NoSpamRight);
    EXPECT_EQ(forum->requests().size(), before) << "nothing is asked of the forum";
    EXPECT_EQ(screen->title(), "Delete Thread");
    EXPECT_EQ(describe(screen), "[Delete Thread]\nHow would you like to delete this thread?\nSoft Delete\n"
                                "[]\nfield: Reason for deletion (optional)\n");
    back();

    screen = moderate(ModerationViewController::DeletePosts, NoSpamRight, Dictionary{{"postids", Array{"7", "8", "9"}}});
    EXPECT_EQ(screen->title(), "Delete Posts");
    EXPECT_EQ(describe(screen), "[Delete Posts]\nHow would you like to delete 3 post(s) from this thread?\nSoft Delete\n"
                                "[]\nfield: Reason for deletion (optional)\n");
    choose(screen->deleteModeRow(), "Physically Remove");
    screen->reasonField()->setText("duplicates");
    Value sent = done(screen, "moderation");
    // The list of three ids goes out as one text joined by commas, in the order given. "Physically
    // Remove" is sent as 2, where the untouched "Soft Delete" row of the spam test sends 1. The
    // fields of a spam deletion must be missing altogether, not merely empty.
    expectFields(sent, {{"do", "dodeleteposts"}, {"postids", "7,8,9"}, {"deletetype", "2"}, {"deletereason", "duplicates"},
                        {"keepattachments", "1"}, {"type", "(absent)"}, {"userids", "(absent)"}});
}

TEST_F(ModerationTest, TheSpamSwitchAddsFreshSectionsEachTimeItIsTurnedOn) {
    Ref<ModerationViewController> screen = deleteThread(AllRights);
    ASSERT_EQ(requestsFor("get_spam_data").size(), 1u);
    EXPECT_EQ(field(requestsFor("get_spam_data").back(), "threadid"), std::to_string(LongThreadID));
    // The three are the delete mode, the reason and the spam switch.
    EXPECT_EQ(sections(screen), 3u);
    EXPECT_TRUE(describe(screen).ends_with("[Delete Thread As Spam]\nswitch: Delete As Spam\n")) << describe(screen);

    flip(screen->deleteAsSpamSwitch(), true);
    // Delete As Spam adds two sections, one for deleting everything and one with the ban switch: 3
    // + 2 = 5.
    EXPECT_EQ(sections(screen), 5u);
    // Holding this reference keeps the first switch alive after its section is removed. Its
    // address can then not be reused by a later switch, which makes the comparison further down
    // reliable.
    Ref<UISwitch> firstBan = screen->banUsersSwitch();
    ASSERT_TRUE(firstBan && screen->deleteAllSwitch());
    flip(firstBan, true);
    flip(screen->deleteAllSwitch(), true);
    // The ban switch adds the usergroup, the period and the reason, 5 + 3 = 8; the delete-all
    // switch adds no section.
    EXPECT_EQ(sections(screen), 8u);

    flip(screen->banUsersSwitch(), false);
    EXPECT_EQ(sections(screen), 5u);
    flip(screen->deleteAsSpamSwitch(), false);
    EXPECT_EQ(sections(screen), 3u);
    flip(screen->deleteAsSpamSwitch(), true);
    EXPECT_EQ(sections(screen), 5u);
    EXPECT_NE(screen->banUsersSwitch(), firstBan) << "fresh switches";
    EXPECT_FALSE(screen->banUsersSwitch()->isOn());
    // This switch was still on when its section was removed, so finding it off shows that the
    // section was built anew and not just shown again.
    EXPECT_FALSE(screen->deleteAllSwitch()->isOn());
}

TEST_F(ModerationTest, ASpamDeletionWithBansSendsTheUsersGroupPeriodAndReason) {
    Ref<ModerationViewController> screen = deleteThread(AllRights);
    flip(screen->deleteAsSpamSwitch(), true);
    flip(screen->deleteAllSwitch(), true);
    flip(screen->banUsersSwitch(), true);
    const std::string form = describe(screen);
    EXPECT_NE(form.find("[Ban Users]\nswitch: Ban Affected Users\nAffected Users: "), std::string::npos) << form;
    EXPECT_NE(form.find("[Move Banned Users To Usergroup]\nBanned Users\n[Lift Ban When?]\nNever\n[]\n"
                        "field: Reason for banning (optional)\n"),
              std::string::npos)
        << form;
    EXPECT_EQ(screen->banTimeRow()->validSelections()["validSelections"].array().size(), 19u);
    // The picker is worked through the row the form holds. Both choices differ from the defaults,
    // "Banned Users" and "Never", so the fields checked below cannot come from an untouched form.
    choose(screen->moveUserToRow(), "Suspended Members");
    choose(screen->banTimeRow(), "2 Weeks");
    screen->banReasonField()->setText("spam run");
    // The tap finds the row by its text, so it succeeds only if the row already reads the new
    // group. Opening the picker and coming back makes the form appear again before the picture is
    // taken.
    ASSERT_TRUE(tapRow("Suspended Members"));
    back();
    EXPECT_TRUE(driver.savePNG(test::picturePath("spam-form-with-bans.png")));
    {
        Ref<CGContext> picture = driver.renderScreen();
        CGRect ban = lt::screenFrame(*screen->banUsersSwitch());
        // The point lies 6 in from the switch's left edge at half its height, on the part of the
        // track that the thumb leaves free when the switch is on. Blue must exceed red by more
        // than 60: with red at 50, blue has to be at least 111.
        RGBA8 on = picture->pixelAt(size_t(ban.origin.x + 6), size_t(ban.origin.y + ban.size.height / 2));
        EXPECT_GT(on.b, on.r + 60) << "the Ban Affected Users switch shows on";
        CGRect reason = lt::screenFrame(*screen->banReasonField());
        EXPECT_LT(reason.origin.y + reason.size.height, 480) << "the ban section was scrolled into view";
    }

    std::vector<Value> spamData = requestsFor("get_spam_data");
    Value sent = done(screen, "moderation");
    // "2 Weeks" is sent in days, 2 x 7 = 14, hence D_14, and 12 is the id behind "Suspended
    // Members". The ban's reason travels as "reason", apart from the "deletereason" of the
    // deletion.
    expectFields(sent, {{"do", "dodeletespam"}, {"threadid", std::to_string(LongThreadID)}, {"deletetype", "1"},
                        {"keepattachments", "1"}, {"type", "thread"}, {"deleteother", "1"}, {"banusers", "1"},
                        {"usergroupid", "12"}, {"period", "D_14"}, {"reason", "spam run"}});
    // The thread's authors but its staff, as the forum named them.
    const std::string users = "," + field(sent, "userids") + ",";
    // The commas put around the list make the search match whole ids: ",3," is found in ",3,12,"
    // but not in ",13,23,". Id 1 is the moderator, whom the forum must not name among the members
    // to ban.
    EXPECT_NE(users.find(",3,"), std::string::npos) << users;
    EXPECT_EQ(users.find(",1,"), std::string::npos) << users;
}

// Runs the same helpers against a XenForo forum. Engine and add-on version are set before
// ModerationTest::SetUp, so they are in place before the forum is used and the moderator signs in.
class XenForoModerationTest : public ModerationTest {
protected:
    void SetUp() override {
        forumOptions.engine = "xen10";
        forumOptions.addonVersion = "1.1.0";
        ModerationTest::SetUp();
    }
};

TEST_F(XenForoModerationTest, StaffContentIsNoSpamAndTheBanSwitchAddsNoRows) {
    Ref<ModerationViewController> screen = deleteThread(AllRights, StaffThreadID);
    // Only the delete mode and the reason are left. The moderator has the spam right here, so it
    // is the reply alone that keeps allowSpamControls false and the section out.
    EXPECT_EQ(sections(screen), 2u) << "the forum's \"no_spam\" leaves out the spam section";
    EXPECT_FALSE(screen->deleteAsSpamSwitch());
    back();

    screen = deleteThread(AllRights);
    flip(screen->deleteAsSpamSwitch(), true);
    EXPECT_NE(describe(screen).find("[Delete All Affected]\nIf you delete as spam, all threads and posts by the "
                                    "affected users will be soft deleted.\n[Ban Users]\nswitch: Ban Affected Users\n"),
              std::string::npos)
        << describe(screen);
    // A line of text stands where other engines have the delete-all switch, so the accessor stays
    // null and the command carries no "deleteother".
    EXPECT_FALSE(screen->deleteAllSwitch());
    EXPECT_EQ(sections(screen), 5u);
    flip(screen->banUsersSwitch(), true);
    // On vBulletin the same switch takes the form from 5 sections to 8.
    EXPECT_EQ(sections(screen), 5u) << "XenForo bans without choices";
    Value sent = done(screen, "moderation");
    // With no period row there is no label to translate, and banTimeCode() gives PERMANENT for
    // that. The group is left out, while the reason is sent as an empty text.
    expectFields(sent, {{"do", "dodeletespam"}, {"banusers", "1"}, {"usergroupid", "(absent)"}, {"period", "PERMANENT"},
                        {"reason", ""}, {"deleteother", "(absent)"}});
}

TEST_F(ModerationTest, AMoveSendsTheDestinationTheRedirectAndOnVBulletinTheTitle) {
    for (const char* engine : {"vb41", "phpbb30"}) {
        SCOPED_TRACE(engine);
        useEngine(engine);
        pushOpener("Thread");
        Ref<ModerationViewController> screen =
            moderate(ModerationViewController::MoveThread, NoSpamRight,
                     Dictionary{{"threadid", std::to_string(LongThreadID)}, {"thread_title", "Old title"}});
        // Must hold before the next line, since back() on an empty vector is undefined.
        ASSERT_FALSE(requestsFor("moderation").empty());
        // The list of forums is asked for under the same command as the move itself, and only "do"
        // tells the two apart. At this point the last request is still the question.
        EXPECT_EQ(field(requestsFor("moderation").back(), "do"), "getforums");
        const std::string form = describe(screen);
        // Comparing two truth values checks both directions: the rename section must be there on
        // vBulletin and must be missing on phpBB.
        EXPECT_EQ(form.find("[Rename Thread]") != std::string::npos, std::string(engine) == "vb41") << form;
        EXPECT_NE(form.find("[Move Thread]\nWhich forum do you want to move this thread into?\n"), std::string::npos);
        EXPECT_NE(form.find("[Leave Redirect]\nLeave No Redirect\n"), std::string::npos);
        if (screen->threadTitleField() && std::string(engine) == "vb41") {
            EXPECT_EQ(screen->threadTitleField()->text(), "Old title");
            screen->threadTitleField()->setText("New title");
            EXPECT_TRUE(driver.savePNG(test::picturePath("move-form.png")));
            Ref<CGContext> picture = driver.renderScreen();
            // Within this block the name "field" means the rectangle and hides the helper field();
            // the checks after the block use the helper again.
            CGRect field = lt::screenFrame(*screen->threadTitleField());
            // The point is 4 in from the top right corner, away from a title that starts at the
            // left. The sum of the three colours can reach 765, so more than 600 means an almost
            // white background: 240 for each gives 720, while 190 for each gives only 570.
            RGBA8 inside = picture->pixelAt(size_t(field.origin.x + field.size.width - 4), size_t(field.origin.y + 4));
            EXPECT_GT(inside.r + inside.g + inside.b, 600) << "the title field sits on a white row";
        }
        choose(screen->destinationForumRow(), "Hand Tools");
        choose(screen->redirectModeRow(), "Leave Permanent Redirect");
        Value sent = done(screen, "moderation");
        expectFields(sent, {{"do", "domovethread"}, {"threadid", std::to_string(LongThreadID)},
                            {"destforumid", std::to_string(demo_seed::HandToolsForumID)}, {"redirect", "perm"},
                            {"title", std::string(std::string(engine) == "vb41" ? "New title" : "(absent)")}});
        EXPECT_TRUE(top<OpenerScreen>()) << "a move goes back one screen: " << stack();
        // The move has closed only the moderation screen, so the opener is taken off as well and
        // the next engine starts from the same stack as the first.
        back();
    }
}

// A forum of many forums: the move form's picker lists every one the forum
// sends, and the last of them can be chosen and is sent.
TEST_F(ModerationTest, TheMoveFormListsEveryForum) {
    std::int64_t forums = 0, last = 0;
    {
        Ref<SQLDatabase> db = SQLDatabase::databaseWithPath(testFolder->file("demo-forum.sqlite"));
        ASSERT_TRUE(db->open());
        // The recursive query counts i from 1 to 1200 and adds "Crowd 1" at position 1001 up to
        // "Crowd 1200" at position 2200, all in one statement.
        ASSERT_TRUE(db->executeUpdate("INSERT INTO forums (position, name) WITH RECURSIVE n(i) AS "
                                      "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) SELECT 1000 + i, 'Crowd ' || i FROM n"));
        // Categories and link forums are left out of the count, as the picker is expected to leave
        // them out. Taking the number from the table keeps the test right when the demo forum's
        // own forums change.
        Ref<SQLResultSet> counted = db->executeQuery("SELECT COUNT(*), MAX(id) FROM forums WHERE is_category = 0 AND link IS NULL");
        ASSERT_TRUE(counted && counted->next());
        forums = counted->longLongIntForColumnIndex(0);
        last = counted->longLongIntForColumnIndex(1);
        // The result set and the database are closed before the screen is opened, so the test
        // holds no handle on the file while the forum answers from it.
        counted->close();
        db->close();
    }
    useEngine("vb41");
    pushOpener("Thread");
    Ref<ModerationViewController> screen = moderate(ModerationViewController::MoveThread, NoSpamRight,
                                                    Dictionary{{"threadid", std::to_string(LongThreadID)}});
    ASSERT_TRUE(screen && screen->destinationForumRow());
    ASSERT_TRUE(tapRow(screen->destinationForumRow()->text()));
    auto picker = top<SearchDetailViewController>();
    ASSERT_TRUE(picker && picker->dataSource());
    // The data source is asked, not the cells on the screen, because a table shows only the few
    // rows that fit.
    EXPECT_EQ(picker->dataSource()->tableViewNumberOfRowsInSection(*picker->tableView(), 0), forums);
    ASSERT_TRUE(tapRow("Crowd 1200"));
    back();
    EXPECT_EQ(screen->destinationForumRow()->text(), "Crowd 1200");
    // "Crowd 1200" was the last row inserted, so its id is the highest one read above.
    expectFields(done(screen, "moderation"), {{"do", "domovethread"}, {"destforumid", std::to_string(last)}});
}

TEST_F(ModerationTest, ABanSendsAGroupOnlyWhereTheEngineHasThem) {
    struct Case {
        const char* engine;
        const char* site; // the demo forum's site of that engine
        const char* form;
        const char* group;
    };
    const Case cases[] = {
        {"vb41", "", "[Ban User: juniper]\n[Move Banned User To Usergroup]\nBanned Users\n[Lift Ban When?]\nNever\n"
                 "[]\nfield: Reason for banning (optional)\n", "8"},
        {"mybb16", "copper-kettle", "[Ban User: juniper]\n[Move Banned User To Usergroup]\nBanned\n[Lift Ban When?]\nNever\n"
                   "[]\nfield: Reason for banning (optional)\n", "7"},
        {"phpbb30", "lathe-and-loom", "[Ban User: juniper]\n[Lift Ban When?]\nNever\n[]\nfield: Reason for banning (optional)\n",
         "(absent)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        // An empty site means the demo forum's base address; "copper-kettle" gives that address
        // followed by "/sites/copper-kettle".
        makeDemoForumCurrent(data(), forum->baseURL() + (*c.site ? std::string("/sites/") + c.site : ""));
        useEngine(c.engine);
        // The login comes after the change of forum, so that the moderator is signed in on the
        // site this case works with.
        logIn(demo_seed::ModeratorName);
        size_t asked = requestsFor("get_ban_data").size();
        Ref<ModerationViewController> screen =
            moderate(ModerationViewController::BanUser, NoSpamRight, Dictionary{{"userid", "3"}, {"username", "juniper"}});
        // Requests pile up over the cases, so only the difference counts: 1 - 0 and 2 - 1 for the
        // engines with ban groups, then 2 - 2 = 0 for phpBB, whose form needs no reply.
        EXPECT_EQ(requestsFor("get_ban_data").size() - asked, std::string(c.group) == "(absent)" ? 0u : 1u);
        EXPECT_EQ(describe(screen), c.form);
        choose(screen->banTimeRow(), "1 Year");
        Value sent = done(screen, "ban_user");
        expectFields(sent, {{"userid", "3"}, {"usergroupid", c.group}, {"period", "Y_1"}, {"reason", ""}});
        // No opener was pushed here, so the stack is too short to go back two levels and the ban
        // ends at the start screen.
        EXPECT_TRUE(top<StartScreen>()) << stack();
    }
}

TEST_F(ModerationTest, TheBanPeriodsMapToTheirCodes) {
    const std::pair<const char*, const char*> cases[] = {
        {"Never", "PERMANENT"}, {"1 Day", "D_1"},   {"10 Days", "D_10"}, {"2 Weeks", "D_14"}, {"3 Weeks", "D_21"},
        {"6 Months", "M_6"},    {"2 Years", "Y_2"}, {"", "PERMANENT"},   {"Forever", "PERMANENT"},
    };
    // Weeks turn into days, so "3 Weeks" is 3 x 7 = D_21, while months and years keep letters of
    // their own. The empty and the unknown label both fall back to a ban without end.
    for (const auto& [label, code] : cases) EXPECT_EQ(ModerationViewController::banTimeCode(label), code) << label;
    const std::vector<std::string> periods = ModerationViewController::banPeriods();
    ASSERT_EQ(periods.size(), 19u);
    EXPECT_EQ(periods.front(), "Never");
    EXPECT_EQ(periods.back(), "2 Years");
}

TEST_F(ModerationTest, AForumsReplyWithoutForumsLeavesTheScreenEmptyWithoutDone) {
    // No thread has this id, so the forum's own answer is a refusal and the screen is left without
    // a form. The replies further down then reach a screen that has no rows yet.
    Ref<ModerationViewController> screen = moderate(ModerationViewController::MoveThread, NoSpamRight,
                                                    Dictionary{{"threadid", "999999"}});
    EXPECT_EQ(alerts(), "Error: Invalid thread specified.\n");
    press("OK");
    // This request is never sent. It goes with the injected replies to tell the screen that they
    // answer the question for the forums.
    Ref<ZDFormDataRequest> request = ZDAddonRequests::makeRequest(ModerationViewController::ForumsRequest, "moderation");
    // An empty list and a missing list are different replies, and both have to end without a Done
    // button and without a destination row.
    for (const char* reply : {R"({"success":true,"data":{"forums":[]}})", R"({"success":true,"data":{}})"}) {
        screen->addonReplySucceeded(*request, AddonReply::parse(reply));
        EXPECT_FALSE(hasDone(screen)) << reply;
        EXPECT_FALSE(screen->destinationForumRow());
    }
}

// Sub-forums often share a title: the form sends the row picked, by its
// place in the list, and the picker marks that row alone.
TEST_F(ModerationTest, OfChoicesWithOneTitleThePickedRowIsSent) {
    struct Step {
        const char* tap;  // the title tapped in the picker, or none
        size_t copy;      // which row of that title, counted from the top
        const char* row;  // what the form's row reads afterwards
    };
    struct Case {
        const char* what;
        int mode;
        const char* reply;   // injected over the forum's own
        const char* command; // sent by Done
        const char* field;   // the chosen id's field
        std::vector<Step> steps;
        const char* sent;
    };
    // Ids 5 and 6 share a title on purpose. A form that looked the id up by title would send 5 for
    // either row, so only one that remembers the row's place can send 6.
    const char* forums = R"({"success":true,"data":{"forums":[
        {"id":5,"title":"Twin"},{"id":6,"title":"Twin"},{"id":7,"title":"Other"}]}})";
    // Here the groups are keyed by id with the title as the value, unlike the list of forums; the
    // picker's places follow the order of these entries.
    const char* groups = R"({"success":true,"data":{"ban_usergroups":{"20":"Banned","21":"Banned","30":"Other"}}})";
    // A case without steps sends the default, which is the first row. The one that goes to the
    // second twin and back ends with the same text throughout, so it fails if a tap on an equal
    // title is taken for no change.
    const Case cases[] = {
        {"a move left on the first row", ModerationViewController::MoveThread, forums, "moderation", "destforumid", {}, "5"},
        {"a move to another title", ModerationViewController::MoveThread, forums, "moderation", "destforumid",
         {{"Other", 0, "Other"}}, "7"},
        {"a move to the second twin", ModerationViewController::MoveThread, forums, "moderation", "destforumid",
         {{"Twin", 1, "Twin"}}, "6"},
        {"a move to the second twin and back to the first", ModerationViewController::MoveThread, forums, "moderation",
         "destforumid", {{"Twin", 1, "Twin"}, {"Twin", 0, "Twin"}}, "5"},
        {"a ban into another group", ModerationViewController::BanUser, groups, "ban_user", "usergroupid",
         {{"Other", 0, "Other"}}, "30"},
        {"a ban into the second twin group", ModerationViewController::BanUser, groups, "ban_user", "usergroupid",
         {{"Banned", 1, "Banned"}}, "21"},
    };
    // The picker's rows of that title, top first.
    auto cellsTitled = [&](const std::string& title) {
        std::vector<Ref<UIView>> cells = driver.findViews([&](const UIView& view) {
            auto* cell = dynamic_cast<const UITableViewCell*>(&view);
            // textLabel() cannot be called on a const cell; the cast is used only to read the
            // text.
            return cell && const_cast<UITableViewCell*>(cell)->textLabel()->text() == title;
        });
        // Sorted by height on the screen, so that index 0 is the upper twin and index 1 the lower
        // one whatever order the views are found in.
        std::sort(cells.begin(), cells.end(), [](const Ref<UIView>& a, const Ref<UIView>& b) {
            return lt::screenFrame(*a).origin.y < lt::screenFrame(*b).origin.y;
        });
        return cells;
    };
    auto markedRows = [&] {
        std::vector<std::string> marks;
        std::vector<Ref<UIView>> cells = driver.findViews([](const UIView& view) {
            auto* cell = dynamic_cast<const UITableViewCell*>(&view);
            return cell && cell->accessoryType() == UITableViewCellAccessoryCheckmark;
        });
        std::sort(cells.begin(), cells.end(), [](const Ref<UIView>& a, const Ref<UIView>& b) {
            return lt::screenFrame(*a).origin.y < lt::screenFrame(*b).origin.y;
        });
        // Titles cannot tell twins apart. The comparisons with this list prove that a single row
        // is marked and what it reads; which twin it is gets checked on the cell itself after the
        // picker is reopened.
        for (const Ref<UIView>& cell : cells) marks.push_back(std::static_pointer_cast<UITableViewCell>(cell)->textLabel()->text());
        return marks;
    };
    useEngine("vb41");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pushOpener("Opener");
        const bool move = c.mode == ModerationViewController::MoveThread;
        Ref<ModerationViewController> screen =
            moderate(c.mode, NoSpamRight,
                     move ? Dictionary{{"threadid", std::to_string(LongThreadID)}}
                          : Dictionary{{"userid", "3"}, {"username", "juniper"}});
        ASSERT_TRUE(screen);
        Ref<ZDFormDataRequest> request = ZDAddonRequests::makeRequest(
            move ? ModerationViewController::ForumsRequest : ModerationViewController::BanDataRequest, "moderation");
        // By now moderate() has waited for the forum's own reply, so the injected one comes second
        // and the form is taken from it.
        screen->addonReplySucceeded(*request, AddonReply::parse(c.reply));
        driver.runUntilIdle();
        // Read only after the injected reply, because a row taken earlier would belong to the form
        // built from the forum's own answer.
        const Ref<SearchDetailTableTextItem> row = move ? screen->destinationForumRow() : screen->moveUserToRow();
        ASSERT_TRUE(row);
        const std::string first = move ? "Twin" : "Banned";
        EXPECT_EQ(row->text(), first);
        for (const Step& step : c.steps) {
            ASSERT_TRUE(tapRow(row->text()));
            ASSERT_TRUE(top<SearchDetailViewController>()) << stack();
            EXPECT_EQ(markedRows().size(), 1u) << "one row carries the mark";
            std::vector<Ref<UIView>> titled = cellsTitled(step.tap);
            // Guards the index used next: copy 1 needs at least two cells with that title.
            ASSERT_GT(titled.size(), step.copy);
            // The cell itself is tapped, since tapRow() goes by text and could not choose between
            // the twins.
            ASSERT_TRUE(driver.tap(titled[step.copy]));
            driver.runUntilIdle();
            EXPECT_EQ(markedRows(), std::vector<std::string>{step.tap}) << "the tap moved the only mark";
            if (step.copy == 1 && move) {
                EXPECT_TRUE(driver.savePNG(test::picturePath("picker-twins.png")));
            }
            back();
            EXPECT_EQ(row->text(), step.row);
        }
        if (!c.steps.empty()) {
            // Opened again, the picker marks the row picked, not its twin.
            ASSERT_TRUE(tapRow(row->text()));
            std::vector<Ref<UIView>> titled = cellsTitled(c.steps.back().tap);
            ASSERT_GT(titled.size(), c.steps.back().copy);
            EXPECT_EQ(std::static_pointer_cast<UITableViewCell>(titled[c.steps.back().copy])->accessoryType(),
                      UITableViewCellAccessoryCheckmark);
            EXPECT_EQ(markedRows().size(), 1u);
            back();
        }
        EXPECT_EQ(field(done(screen, c.command), c.field), c.sent);
        driver.runUntilIdle();
        // The injected ids need not exist on the forum, so the command may be refused and leave an
        // alert with the form still open. Closing the alerts and returning to the root gives the
        // next case a clean start either way.
        for (const Ref<UIAlertView>& alert : UIAlertView::visibleAlertViews()) alert->dismissWithClickedButtonIndex(0, false);
        top<UIViewController>()->navigationController()->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(ModerationTest, ReturnInAFieldActsAsDoneAndARefusalKeepsTheForm) {
    Ref<ModerationViewController> screen =
        moderate(ModerationViewController::BanUser, NoSpamRight,
                 Dictionary{{"userid", "1"}, {"username", demo_seed::ModeratorName}});
    screen->banReasonField()->setText("testing");
    // False is the delegate's answer to the field; the question that follows shows that the call
    // went the way of Done.
    EXPECT_FALSE(screen->textFieldShouldReturn(*screen->banReasonField())) << "the field keeps its text";
    EXPECT_EQ(alerts(), ": Are you sure you wish to continue with this operation?\n");
    press("No");
    EXPECT_TRUE(requestsFor("ban_user").empty()) << "No sends nothing";

    screen->textFieldShouldReturn(*screen->banReasonField());
    press("Yes");
    settle();
    // One request in all: the first round ended with "No" and sent nothing, the second sent this
    // one.
    ASSERT_EQ(requestsFor("ban_user").size(), 1u);
    EXPECT_EQ(alerts(), "Error: You may not ban a member of staff.\n");
    press("OK");
    EXPECT_EQ(top<ModerationViewController>(), screen) << stack();
    EXPECT_EQ(screen->banReasonField()->text(), "testing");
    EXPECT_TRUE(hasDone(screen)) << "Done may be pressed again";
}

TEST_F(ModerationTest, ADeleteReturnsBelowItsOpenerOrToTheRoot) {
    // A thread of its own for each case: the forum deletes what it is told to.
    struct Case {
        std::vector<const char*> openers; // pushed over the start screen before the moderation screen
        const char* landing;
        int threadID;
    };
    // From Start, Forum, Thread and the moderation screen, two levels are closed and Forum is on
    // top. With Thread alone as the opener the same two levels lead to Start, and without an
    // opener only one level can be closed, which also ends at Start.
    const Case cases[] = {
        {{}, "Start", demo_seed::LongThreadID},
        {{"Thread"}, "Start", demo_seed::PollThreadID},
        {{"Forum", "Thread"}, "Forum", demo_seed::MemberThreadID},
    };
    for (const Case& c : cases) {
        // The number is the depth of the stack: the openers plus the start and the moderation
        // screen, so 2, 3 and 4 for the three cases.
        SCOPED_TRACE(c.openers.size() + 2);
        for (const char* name : c.openers) pushOpener(name);
        Ref<ModerationViewController> screen = deleteThread(NoSpamRight, c.threadID);
        Value sent = done(screen, "moderation");
        EXPECT_EQ(field(sent, "do"), "dodeletethread");
        EXPECT_EQ(top<UIViewController>()->title(), c.landing) << stack();
        // The last case lands on Forum, not on the root, so the stack is cleared for whatever
        // follows.
        top<UIViewController>()->navigationController()->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(ModerationTest, ClosingAModerationScreenLeavesTheSearchFormsPickersWorking) {
    open("zd://search");
    Ref<SearchViewController> form = top<SearchViewController>();
    ASSERT_TRUE(form);
    {
        // The reference lives only inside these braces. Once it is gone and the screen is off the
        // stack, nothing in the test keeps the screen alive when the holders are counted.
        Ref<ModerationViewController> screen = deleteThread(NoSpamRight);
        ASSERT_TRUE(screen);
        back();
    }
    driver.runUntilIdle();
    // The search form below is still open and has to be the one holder left. If closing the
    // moderation screen took the shared picker path away, the tap on the next line would open
    // nothing.
    EXPECT_EQ(SearchDetailPath::holders(navigator->URLMap()), 1);
    ASSERT_TRUE(tapRow("Threads"));
    EXPECT_TRUE(top<SearchDetailViewController>()) << stack();
}

// The thread screen reads the rights from "get_thread": on one site the
// demo's moderators may also handle spam.
TEST_F(ModerationTest, OnTheTidewaterSiteAModeratorMayHandleSpam) {
    for (const char* site : {"", "tidewater"}) {
        SCOPED_TRACE(site);
        makeDemoForumCurrent(data(), forum->baseURL() + (*site ? std::string("/sites/") + site : ""));
        logIn(demo_seed::ModeratorName);
        auto request = ZDFormDataRequest::requestWithURL(URL::parse(*ZDFormDataRequest::forumEndpointURL()).value());
        // The value comes first and the field's name second, so this sends cmd=get_thread.
        request->setPostValue("get_thread", "cmd");
        request->setPostValue(std::to_string(LongThreadID), "threadid");
        request->startSynchronous();
        const std::int64_t rights = AddonReply::parse(*request).data()["mod"].integerValue();
        // Masking leaves either 0x80 or 0, so the check is exact whatever the other bits are.
        EXPECT_EQ(rights & ModerationViewController::SpamPermission, *site ? ModerationViewController::SpamPermission : 0);
        // The lower seven bits are set on both sites, which leaves the spam bit as the only
        // difference within the low byte: 0x7f on the plain site, 0xff on tidewater.
        EXPECT_EQ(rights & 0x7f, 0x7f);
    }
}

} // namespace
} // namespace zd::test
