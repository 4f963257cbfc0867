// Who's Online, against the demo forum.
#include "screens/profile/tests/support/ProfileScreenFixture.h"

#include "platform/foundation/tests/support/TestPictures.h"
#include "screens/common/ForumTableItem.h"
#include "screens/profile/OnlineTableViewController.h"
#include "platform/ui/UITabBarItem.h"

#include <ctime>
#include <set>

namespace zd {
namespace {

// Runs the Who's Online screen against the demo forum and reads back the section titles, captions
// and links it builds. SetUp clears each user's last activity, so a test's addMember and addGuest
// calls decide who is online; they come before openOnline, which opens the screen and waits for
// its load to end. Some tests instead hand a made-up reply to readReply, which replaces what that
// load showed. Section 0 carries the summary line as its title, and the sections from 1 on hold
// the members by initial.
class OnlineTest : public test::ProfileScreenFixture {
protected:
    void SetUp() override {
        test::ProfileScreenFixture::SetUp();
        // Nobody of the seed is on the forum: each test says who is.
        run("UPDATE users SET last_active = 0");
    }
    // Stamps last_active with the present time, the same column SetUp sets to 0, so the new member
    // counts as online.
    void addMember(const std::string& name) {
        run("INSERT INTO users (name, password_hash, title, joined, last_active) VALUES (?, 'x', 'Member', 0, ?)",
            Array{Value(name), Value(static_cast<std::int64_t>(std::time(nullptr)))});
    }
    // A guest is a session row whose user_id is NULL. The running number gives each one its own
    // token_hash, guest-1 and then guest-2, and it keeps counting when a test empties the sessions
    // table.
    void addGuest() {
        const auto now = static_cast<std::int64_t>(std::time(nullptr));
        run("INSERT INTO sessions (token_hash, site, user_id, created, last_seen) VALUES (?, '', NULL, ?, ?)",
            Array{Value("guest-" + std::to_string(++guests)), Value(now), Value(now)});
    }
    // Returns null, with a failure recorded, when the address opens some other screen, so callers
    // assert the result before using it. The checks are EXPECT because the fatal ASSERT forms only
    // work in functions that return void.
    Ref<OnlineTableViewController> openOnline() {
        auto screen = std::dynamic_pointer_cast<OnlineTableViewController>(open("zd://online"));
        EXPECT_TRUE(screen);
        if (screen) {
            EXPECT_TRUE(settle([&] { return !screen->requests()->isLoading(); }));
        }
        return screen;
    }
    int guests = 0;
};

TEST_F(OnlineTest, MembersAreGroupedByTheirInitialWithOtherCharactersUnderHash) {
    // The bytes C3 89 are the UTF-8 form of an accented capital E: a letter, but outside A to Z,
    // so it belongs under # beside the digit.
    for (const char* name : {"bob", "Alice", "9lives", "\xC3\x89mile"}) addMember(name);
    Ref<OnlineTableViewController> screen = openOnline();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "Who's Online");
    EXPECT_EQ(screen->navigationItem()->title(), "Who's Online");
    EXPECT_EQ(screen->tabBarItem()->title(), "Online") << "the tab keeps its own name";
    auto sections = sectionsOf(screen->dataSource());
    ASSERT_EQ(sections.size(), 4u);
    EXPECT_EQ(sections[0].first, "4 members");
    EXPECT_TRUE(sections[0].second.empty());
    std::vector<std::string> captions;
    auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(screen->dataSource());
    // Starts at 1 to pass over the summary section. Each line joins a section's title and its
    // captions, as in "A: Alice".
    for (size_t s = 1; s < source->items().size(); ++s) {
        std::string line = source->sections()->at(s) + ":";
        for (const Ref<Object>& row : source->items()[s]) line += " " + std::dynamic_pointer_cast<ForumTableItem>(row)->caption();
        captions.push_back(line);
    }
    ASSERT_EQ(captions.size(), 3u);
    EXPECT_EQ(captions[0].substr(0, 2), "#:");
    // Looking for each name separately leaves the order of the two within the # section open.
    EXPECT_NE(captions[0].find("9lives"), std::string::npos);
    EXPECT_NE(captions[0].find("\xC3\x89mile"), std::string::npos);
    EXPECT_EQ(captions[1], "A: Alice");
    EXPECT_EQ(captions[2], "B: bob");
    driver->runUntilIdle();
    ASSERT_TRUE(driver->savePNG(test::picturePath("online.png")));
}

TEST_F(OnlineTest, NoMembersLeaveOneEmptyRowAndTheWholeIndex) {
    Ref<OnlineTableViewController> screen = openOnline();
    ASSERT_TRUE(screen);
    auto sections = sectionsOf(screen->dataSource());
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].first, "0 members");
    // An empty list still gets one row under the summary, whereas the summary section of a filled
    // list has none.
    EXPECT_EQ(sections[0].second, std::vector<std::string>{""});
    std::vector<std::string> index = screen->dataSource()->sectionIndexTitlesForTableView(*screen->tableView());
    // 27 is # plus the 26 letters, offered in full although no letter has a section here.
    ASSERT_EQ(index.size(), 27u);
    EXPECT_EQ(index.front(), "#");
    EXPECT_EQ(index.back(), "Z");
}

TEST_F(OnlineTest, TheSummaryCountsMembersAndGuestsInTheRightNumber) {
    struct Case {
        int members, guests;
        const char* summary;
    };
    const Case cases[] = {{3, 0, "3 members"}, {1, 1, "1 member; 1 guest"}, {2, 2, "2 members; 2 guests"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        // The cases share one database, so each first clears the one before it. Without this the
        // second case would count 3 + 1 = 4 members.
        run("UPDATE users SET last_active = 0");
        run("DELETE FROM sessions");
        // Members of earlier cases stay in the table as offline users, so the case's own count
        // goes into the name to keep names apart: member3-0, then member1-0.
        for (int i = 0; i < c.members; ++i) addMember("member" + std::to_string(c.members) + "-" + std::to_string(i));
        for (int i = 0; i < c.guests; ++i) addGuest();
        Ref<OnlineTableViewController> screen = openOnline();
        ASSERT_TRUE(screen);
        EXPECT_EQ(sectionsOf(screen->dataSource()).front().first, c.summary);
        navigator->removeAllViewControllers();
        open("zd://start");
    }
}

// A busy forum's whole list: every member the forum names is counted and
// listed, each once, however many there are.
TEST_F(OnlineTest, EveryMemberOfALongListIsCountedAndListed) {
    constexpr int members = 2500;
    // The recursive query counts i from 1 up to the first bound value, so one statement adds
    // crowd1 to crowd2500. The second bound value is the activity time.
    run("INSERT INTO users (name, password_hash, title, joined, last_active) "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "SELECT 'crowd' || i, 'x', 'Member', 0, ? FROM n",
        Array{Value(members), Value(static_cast<std::int64_t>(std::time(nullptr)))});
    Ref<OnlineTableViewController> screen = openOnline();
    ASSERT_TRUE(screen);
    auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(screen->dataSource());
    ASSERT_TRUE(source);
    EXPECT_EQ(source->sections()->front(), "2500 members");
    // The set drops repeats, so the two counts catch different errors: one name listed twice in
    // place of another still gives 2500 rows, but only 2499 captions.
    std::set<std::string> listed;
    size_t rows = 0;
    for (size_t s = 1; s < source->items().size(); ++s)
        for (const Ref<Object>& row : source->items()[s]) {
            ++rows;
            listed.insert(std::dynamic_pointer_cast<ForumTableItem>(row)->caption());
        }
    EXPECT_EQ(rows, size_t(members));
    EXPECT_EQ(listed.size(), size_t(members)) << "each member once";
    EXPECT_TRUE(listed.contains("crowd1") && listed.contains("crowd2500"));
}

TEST_F(OnlineTest, ARowOpensTheMembersProfileOrTheOwnAndANullAvatarShowsTheStandIn) {
    // No addMember call is made for demo, yet its row is expected below: being logged in is what
    // puts it online.
    logIn();
    addMember("quiet");
    Ref<OnlineTableViewController> screen = openOnline();
    ASSERT_TRUE(screen);
    std::map<std::string, std::string> paths;
    auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(screen->dataSource());
    for (size_t s = 1; s < source->items().size(); ++s)
        for (const Ref<Object>& row : source->items()[s]) {
            auto item = std::dynamic_pointer_cast<ForumTableItem>(row);
            paths[item->caption()] = item->URL();
        }
    // Indexing the map with a missing caption gives an empty path, so a row that was not listed
    // fails the comparison.
    EXPECT_EQ(paths["demo"], "zd://profile");
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test; the id behind it is whatever the database gave.
    EXPECT_EQ(paths["quiet"].rfind("zd://profileNormal/", 0), 0u);

    // The reply's own values, straight: a null avatar, an id that needs escaping.
    Value member = Dictionary{{"userid", "12/../x"}, {"username", "odd"}, {"avatarurl", nullptr}};
    // Each slash becomes %2F, so the id stays one segment of the address and cannot change its
    // path.
    EXPECT_EQ(OnlineTableViewController::profilePathFor(member), "zd://profileNormal/12%2F..%2Fx");
    // The me flag decides here: the id 7 does not appear in the result.
    EXPECT_EQ(OnlineTableViewController::profilePathFor(Dictionary{{"userid", 7}, {"me", true}}), "zd://profile");
}

TEST_F(OnlineTest, ANullAvatarShowsTheStandIn) {
    Ref<OnlineTableViewController> screen = openOnline();
    ASSERT_TRUE(screen);
    screen->readReply(Dictionary{{"users", Array{Dictionary{{"userid", 4}, {"username", "tomasz"}, {"avatarurl", nullptr}}}},
                                 {"num_guests", 0}});
    auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(screen->dataSource());
    // The summary section plus the one section for tomasz.
    ASSERT_TRUE(source && source->items().size() == 2);
    auto item = std::dynamic_pointer_cast<ForumTableItem>(source->items()[1].front());
    EXPECT_EQ(item->imageURL(), "bundle://noavatar.png");
    EXPECT_TRUE(item->largeImage());
}

// The reply's guest count read as every count is: whole, never negative,
// never past what a count holds, and shown as read.
TEST_F(OnlineTest, TheGuestCountReadsAsEveryCountDoes) {
    Ref<OnlineTableViewController> screen = openOnline();
    ASSERT_TRUE(screen);
    struct Case {
        Value guests;
        const char* summary;
    };
    // 4294967297 is 2^32 + 1, and both it and -4294967295 would turn into 1 if cut to 32 bits.
    // Expecting 2147483647 and no guests shows that values are held to the range, not wrapped. 1.5
    // loses its fraction and takes the singular, and a count of zero drops the guest part of the
    // line.
    const Case cases[] = {
        {Value(std::int64_t{2147483647}), "0 members; 2147483647 guests"},
        {Value(std::int64_t{4294967297}), "0 members; 2147483647 guests"},
        {Value(std::numeric_limits<std::int64_t>::max()), "0 members; 2147483647 guests"},
        {Value::decimal("1e12"), "0 members; 2147483647 guests"},
        {Value::decimal("1.5"), "0 members; 1 guest"},
        {Value("42"), "0 members; 42 guests"},
        {Value("NaN"), "0 members"},
        {Value(std::int64_t{-4294967295}), "0 members"},
        {Value(1), "0 members; 1 guest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        screen->readReply(Dictionary{{"users", Array{}}, {"num_guests", c.guests}});
        EXPECT_EQ(sectionsOf(screen->dataSource()).front().first, c.summary);
    }
}

// Members that are no objects are no members.
TEST_F(OnlineTest, OnlyObjectsInTheListAreMembers) {
    Ref<OnlineTableViewController> screen = openOnline();
    ASSERT_TRUE(screen);
    // Six entries, of which only the last is a dictionary, so the summary takes the singular.
    screen->readReply(Dictionary{
        {"users", Array{1, "x", Array{}, nullptr, true, Dictionary{{"userid", 4}, {"username", "tomasz"}}}}, {"num_guests", 0}});
    EXPECT_EQ(sectionsOf(screen->dataSource()).front().first, "1 member");
}

} // namespace
} // namespace zd
