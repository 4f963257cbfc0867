// The search form against the demo forum: the rows and choices each engine
// and add-on version gets, the fields the forum's "search" receives,
// the alert for an empty search, "Your Last Visit", Clear, the free
// edition, and the Search tab of a forum finding threads.
#include "platform/foundation/tests/support/TestPictures.h"
#include "screens/search/SearchViewController.h"
#include "screens/search/tests/support/SearchScreenFixture.h"

#include "screens/forum/ForumTableViewController.h"

namespace zd::test {
namespace {

// Shared steps for the form's tests: opening it by address, running a search through the bar
// button, and reading a row's choices from the same query its picker would receive.
class SearchFormTest : public SearchScreenFixture {
protected:
    Ref<SearchViewController> openForm() {
        open("zd://search");
        return top<SearchViewController>();
    }

    // Types the keywords, presses Search and waits for the results.
    Value searchFor(SearchViewController& form, const std::string& keywords, const std::string& user = {}) {
        form.keywordField()->setText(keywords);
        form.usernameField()->setText(user);
        // The count from before the tap tells a new request from an old one. If the search sends
        // nothing, an empty Value comes back instead of the previous search's fields.
        size_t before = requestsFor("search").size();
        EXPECT_TRUE(tapBarButton("Search"));
        // The request has to reach the demo forum before the list is read again.
        settle();
        std::vector<Value> sent = requestsFor("search");
        return sent.size() > before ? sent.back() : Value();
    }

    // A null row gives an empty list, so a row missing by mistake shows up as a failed comparison
    // and not as a crash.
    static std::vector<std::string> choicesOf(const Ref<SearchDetailTableTextItem>& row) {
        std::vector<std::string> choices;
        if (row)
            for (const Value& choice : row->validSelections()["validSelections"].array())
                choices.emplace_back(choice.string());
        return choices;
    }
};

// One engine and add-on version with the form it should produce: the text describe() prints, the
// number of date choices, and the sort choices in their order.
struct EngineCase {
    const char *engine, *version;
    const char* form;
    size_t dateChoices;
    std::vector<std::string> sortChoices;
};

// GoogleTest finds this overload by the argument's type and prints a failing case as "vb41 1.7.0"
// instead of its raw bytes.
void PrintTo(const EngineCase& c, std::ostream* out) { *out << c.engine << " " << c.version; }

class SearchFormEngineTest : public SearchFormTest, public ::testing::WithParamInterface<EngineCase> {
protected:
    void SetUp() override {
        // The engine and version are set before the base SetUp runs, so that it finds them in
        // forumOptions.
        forumOptions.engine = GetParam().engine;
        forumOptions.addonVersion = GetParam().version;
        SearchFormTest::SetUp();
    }
};

TEST_P(SearchFormEngineTest, TheFormOffersTheOptionsTheEngineUnderstands) {
    const EngineCase& c = GetParam();
    Ref<SearchViewController> form = openForm();
    ASSERT_TRUE(form);
    // Compares titles, rows and starting texts in one string, so an extra row, a missing one or a
    // changed order fails as well.
    EXPECT_EQ(describe(form), c.form);
    EXPECT_EQ(choicesOf(form->postsDateRow()).size(), c.dateChoices);
    EXPECT_EQ(choicesOf(form->sortResultsByRow()), c.sortChoices);
    const std::vector<std::string> dates = choicesOf(form->postsDateRow());
    // Ties the count to its reason: kDays has eight labels, and the ninth choice can only be the
    // last visit. A list of eight must not contain it.
    EXPECT_EQ(std::find(dates.begin(), dates.end(), "Your Last Visit") != dates.end(), c.dateChoices == 9);
}

// The form with every option row present. The vb40 case below spells out its own text because
// add-on 1.6.1 is older than the 1.6.2 that buildForm asks for, so the titles row is missing.
constexpr const char* kVBForm = "[Search by Keyword]\nfield: Keyword(s)\nSearch Titles and Posts\n"
                            "[Search by User Name]\nfield: User Name\nFind Posts by User\n"
                            "[Find Posts From]\nAny Date\nAnd Newer\n[Show Results As]\nThreads\n"
                            "[Sort Results By]\nLast Posting Date\nIn Descending Order\n";

// The engine string also names the test, so it must be unique in this list and contain nothing but
// letters, digits and underscores. A second vb41 case would need another name.
INSTANTIATE_TEST_SUITE_P(
    Engines, SearchFormEngineTest,
    ::testing::Values(
        EngineCase{"vb41", "1.7.0", kVBForm, 9,
                   {"Last Posting Date", "Relevancy", "Title", "Number of Replies", "Number of Views",
                    "Thread Start Date", "User Name"}},
        EngineCase{"vb40", "1.6.1",
                   "[Search by Keyword]\nfield: Keyword(s)\n[Search by User Name]\nfield: User Name\nFind Posts by User\n"
                   "[Find Posts From]\nAny Date\nAnd Newer\n[Show Results As]\nThreads\n"
                   "[Sort Results By]\nLast Posting Date\nIn Descending Order\n",
                   9,
                   {"Last Posting Date", "Relevancy", "Title", "Number of Replies", "Number of Views",
                    "Thread Start Date", "User Name"}},
        EngineCase{"phpbb30", "1.3.0",
                   "[Search by Keyword]\nfield: Keyword(s)\nSearch Titles and Posts\n[Search by User Name]\n"
                   "field: User Name\n[Find Posts From]\nAny Date\n[Show Results As]\nThreads\n"
                   "[Sort Results By]\nPost Time\nIn Descending Order\n",
                   8, {"Post Time", "Author", "Forum", "Topic Title", "Post Subject"}},
        EngineCase{"xen10", "1.0.5",
                   "[Search by Keyword]\nfield: Keyword(s)\n[Search by User Name]\nfield: User Name\n"
                   "Find Posts by User\n[Find Posts From]\nAny Date\n[Show Results As]\nThreads\n"
                   "[Sort Results By]\nLast Posting Date\n",
                   8, {"Last Posting Date", "Number of Replies"}},
        EngineCase{"mybb16", "1.1.0",
                   "[Search by Keyword]\nfield: Keyword(s)\nSearch Titles and Posts\n[Search by User Name]\n"
                   "field: User Name\n[Find Posts From]\nAny Date\n[Show Results As]\nThreads\n"
                   "[Sort Results By]\nLast Posting Date\nIn Descending Order\n",
                   9, {"Last Posting Date", "Author"}},
        EngineCase{"ipb3", "1.0.0",
                   "[Search by Keyword]\nfield: Keyword(s)\nSearch Titles and Posts\n[Search by User Name]\n"
                   "field: User Name\n[Find Posts From]\nAny Date\n[Show Results As]\nThreads\n"
                   "[Sort Results By]\nLast Posting Date\nIn Descending Order\n",
                   8, {"Last Posting Date", "Topic Title", "Number of Replies", "Number of Views"}}),
    [](const ::testing::TestParamInfo<EngineCase>& info) { return std::string(info.param.engine); });

// Expected fields as pairs of key and value, where "(absent)" means the key must not be in the
// request at all. Keys that are not listed are not checked: the mybb16 case, for instance, says
// nothing about "sortby".
struct SentCase {
    const char *engine, *version;
    // The fields of "search" for the keyword "steam", form untouched.
    std::vector<std::pair<const char*, const char*>> fields;
};

void PrintTo(const SentCase& c, std::ostream* out) { *out << c.engine << " " << c.version; }

class SearchFieldsTest : public SearchFormTest, public ::testing::WithParamInterface<SentCase> {
protected:
    void SetUp() override {
        forumOptions.engine = GetParam().engine;
        forumOptions.addonVersion = GetParam().version;
        SearchFormTest::SetUp();
    }
};

// Searches with the form as it was built, so these values are what the starting texts translate
// to. On mybb16 and ipb3 "starteronly" is "1" since there is no row to read, while on xen10 the
// row exists and gives "0".
TEST_P(SearchFieldsTest, TheForumReceivesTheFieldsItsEngineTakes) {
    Ref<SearchViewController> form = openForm();
    Value sent = searchFor(*form, "steam");
    for (const auto& [key, value] : GetParam().fields) EXPECT_EQ(field(sent, key), value) << key;
    // The results screen must be on top; otherwise the stack is printed to show where the search
    // ended.
    EXPECT_TRUE(top<ForumTableViewController>()) << stack();
}

INSTANTIATE_TEST_SUITE_P(
    Engines, SearchFieldsTest,
    ::testing::Values(
        SentCase{"vb41", "1.7.0",
                 {{"query", "steam"}, {"searchuser", "(absent)"}, {"starteronly", "0"}, {"titleonly", "0"},
                  {"searchdate", "0"}, {"beforeafter", "after"}, {"showposts", "0"}, {"sortby", "lastpost"},
                  {"sortorder", "descending"}}},
        SentCase{"phpbb30", "1.3.0",
                 {{"starteronly", "(absent)"}, {"titleonly", "0"}, {"beforeafter", "(absent)"}, {"sortby", "posttime"},
                  {"sortorder", "descending"}}},
        SentCase{"xen10", "1.0.5",
                 {{"starteronly", "0"}, {"titleonly", "(absent)"}, {"beforeafter", "(absent)"}, {"sortby", "lastpost"},
                  {"sortorder", "(absent)"}}},
        SentCase{"mybb16", "1.1.0",
                 {{"starteronly", "1"}, {"titleonly", "0"}, {"beforeafter", "(absent)"}, {"sortorder", "descending"}}},
        SentCase{"ipb3", "1.0.0", {{"starteronly", "1"}, {"titleonly", "0"}, {"beforeafter", "(absent)"}}}),
    [](const ::testing::TestParamInfo<SentCase>& info) { return std::string(info.param.engine); });

// Moves every option row off its starting choice and checks that each field follows. It needs a
// forum with all seven rows, which the fixture's default settings provide.
TEST_F(SearchFormTest, EveryChoiceReachesTheForumAsItsField) {
    Ref<SearchViewController> form = openForm();
    choose(form->titleOnlyRow(), "Search Titles Only");
    choose(form->starterOnlyRow(), "Find Threads Started by User");
    choose(form->postsDateRow(), "A Month Ago");
    choose(form->beforeAfterRow(), "And Older");
    choose(form->showPostsRow(), "Posts");
    choose(form->sortResultsByRow(), "Number of Replies");
    choose(form->sortOrderRow(), "In Ascending Order");
    // A member name alone is enough to search. The empty keyword must leave "query" out rather
    // than send an empty string.
    Value sent = searchFor(*form, "", demo_seed::ModeratorName);
    const std::pair<const char*, const char*> expected[] = {
        {"query", "(absent)"},   {"searchuser", demo_seed::ModeratorName},
        {"titleonly", "1"},      {"starteronly", "1"},
        {"searchdate", "30"},    {"beforeafter", "before"},
        {"showposts", "1"},      {"sortby", "replycount"},
        {"sortorder", "ascending"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(field(sent, key), value) << key;

    // Returns to the same form, whose rows keep their choices. The next search replaces the
    // keywords, and its default argument clears the name typed before.
    back();
    choose(form->postsDateRow(), "Your Last Visit");
    sent = searchFor(*form, "steam");
    // The one date choice that is sent as a word and not as a number of days.
    EXPECT_EQ(field(sent, "searchdate"), "lastvisit");
}

TEST_F(SearchFormTest, WithoutKeywordsOrAUserNameNothingOpens) {
    Ref<SearchViewController> form = openForm();
    // Counts requests of every kind, so the check at the end also catches one that is not a
    // search.
    size_t before = forum->requests().size();
    form->keywordField()->setText("");
    form->usernameField()->setText("");
    ASSERT_TRUE(tapBarButton("Search"));
    EXPECT_EQ(alerts(), "Error: You must enter some keywords or a valid user name to search on.\n");
    press("OK");
    // Compares with the form opened above: the same screen must still be on top, not a new one of
    // the same class.
    EXPECT_EQ(top<SearchViewController>(), form) << stack();
    EXPECT_EQ(forum->requests().size(), before);
}

// Calls the delegate method directly, as the keyboard's key would. Only the name is filled in, so
// this also covers a search without keywords.
TEST_F(SearchFormTest, TheSearchKeyOfEitherFieldSearches) {
    Ref<SearchViewController> form = openForm();
    form->usernameField()->setText(demo_seed::MemberName);
    EXPECT_FALSE(form->textFieldShouldReturn(*form->usernameField())) << "the field keeps its text";
    settle();
    // Exactly one request: a key press that also triggered a second search would fail here.
    ASSERT_EQ(requestsFor("search").size(), 1u);
    EXPECT_EQ(field(requestsFor("search").back(), "searchuser"), demo_seed::MemberName);
}

TEST_F(SearchFormTest, ClearSetsTheSameFirstChoicesOnEveryEngine) {
    // The engine is switched after SetUp but before the form opens, because buildForm reads it
    // while the view loads.
    data().setForumPlatform("phpbb30");
    data().setForumVersion("1.3.0");
    Ref<SearchViewController> form = openForm();
    // Makes sure the phpBB form starts on its own sort choice, so that the change Clear makes to
    // it can be seen.
    ASSERT_EQ(form->sortResultsByRow()->text(), "Post Time");
    choose(form->showPostsRow(), "Posts");
    choose(form->titleOnlyRow(), "Search Titles Only");
    form->keywordField()->setText("steam");
    form->usernameField()->setText("demo");
    ASSERT_TRUE(tapBarButton("Clear"));
    EXPECT_EQ(form->keywordField()->text(), "");
    EXPECT_EQ(form->usernameField()->text(), "");
    // The sort row now reads "Last Posting Date" although this form opened with "Post Time". The
    // rows phpBB lacks are still absent, as Clear creates none.
    EXPECT_EQ(describe(form),
              "[Search by Keyword]\nfield: Keyword(s)\nSearch Titles and Posts\n[Search by User Name]\n"
              "field: User Name\n[Find Posts From]\nAny Date\n[Show Results As]\nThreads\n"
              "[Sort Results By]\nLast Posting Date\nIn Descending Order\n");
    EXPECT_EQ(form->showPostsRow()->defaultSelection(), "Threads") << "the picker starts on the new text";

    // phpBB's sort picker has no "Last Posting Date": nothing is marked,
    // and the search sends it as it reads.
    ASSERT_TRUE(tapRow("Last Posting Date"));
    // Gathers the cells that carry a checkmark in the picker just opened. The cast yields null for
    // views that are not cells, and those are passed over.
    auto checked = driver.findViews([](const UIView& view) {
        auto* cell = dynamic_cast<const UITableViewCell*>(&view);
        return cell && cell->accessoryType() == UITableViewCellAccessoryCheckmark;
    });
    EXPECT_TRUE(checked.empty());
    back();
    // The label is found in the table shared by all engines, so the field is sent even though
    // phpBB's own list lacks the label.
    EXPECT_EQ(field(searchFor(*form, "steam"), "sortby"), "lastpost");
}

TEST_F(SearchFormTest, TheBuildsOptionStartsOnTitlesOnlyUntilClear) {
    // Set before the form opens, since the option is read once, while the rows are being built.
    data().setOptions(Dictionary{{"ZD_SEARCH_TITLEONLY_DEFAULT", "1"}});
    Ref<SearchViewController> form = openForm();
    EXPECT_EQ(form->titleOnlyRow()->text(), "Search Titles Only");
    EXPECT_EQ(field(searchFor(*form, "steam"), "titleonly"), "1");
    back();
    ASSERT_TRUE(tapBarButton("Clear"));
    // Clear does not consult the option: it goes to the fixed first choice, even where the form
    // started on the other one.
    EXPECT_EQ(form->titleOnlyRow()->text(), "Search Titles and Posts");
}

// The free edition's form: searching opens nothing.
class FreeSearchViewController : public SearchViewController {
protected:
    // Replaces the answer taken from the build flag, so the free edition can be tested in whatever
    // build runs the tests.
    bool searchesNothing() const override { return true; }
};

TEST_F(SearchFormTest, TheFreeEditionSearchesNothing) {
    auto form = make<FreeSearchViewController>();
    push(form);
    size_t before = forum->requests().size();
    // With keywords typed in, the search is one that would otherwise be sent, so the missing
    // request is due to the edition and not to an empty form.
    form->keywordField()->setText("steam");
    ASSERT_TRUE(tapBarButton("Search"));
    EXPECT_EQ(alerts(), "");
    EXPECT_EQ(top<UIViewController>(), form);
    EXPECT_EQ(forum->requests().size(), before);
}

TEST_F(SearchFormTest, TheFormAsAPersonSeesIt) {
    // Two engines whose forms differ in their rows: vb41 has the "And Newer" and user name
    // options, phpbb30 has neither.
    for (const char* engine : {"vb41", "phpbb30"}) {
        data().setForumPlatform(engine);
        Ref<SearchViewController> form = openForm();
        ASSERT_TRUE(form);
        // Either a section title or a field with the keyword placeholder is enough to show that
        // the form was drawn.
        EXPECT_TRUE(driver.findView("Search by Keyword") || !driver.findViews("Keyword(s)").empty());
        // Each engine gets its own picture, such as "search-form-vb41.png"; a shared name would
        // leave just the last one.
        EXPECT_TRUE(driver.savePNG(test::picturePath(std::string("search-form-") + engine + ".png")));
        // Leaves the form, so that the next round opens one built for its own engine.
        back();
    }
}

} // namespace
} // namespace zd::test
