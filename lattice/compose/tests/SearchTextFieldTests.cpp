// The live-search field in a scroll view: one deferred search per burst of
// typing, Return and clearing when searching is not automatic, the results
// table laid just below the field and taken away when nothing matches, the
// shadow only over a table with separators, redraws on the model's
// messages, a replaced data source followed at once, and chosen rows
// reported unless their cells cannot be selected.
#include "lattice/compose/LTSearchTextField.h"
#include "lattice/compose/tests/ComposeFixtures.h"
#include "lattice/tables/LTTableView.h"
#include "lattice/views/LTView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIScrollView.h"

namespace zd {
namespace {

// Counts on the way in and then runs the real reload, so the field behaves as usual while a test
// reads how many redraws a message caused.
class CountingField : public LTSearchTextField {
public:
    using LTSearchTextField::LTSearchTextField;
    void reloadTable() override {
        ++reloads;
        LTSearchTextField::reloadTable();
    }
    int reloads = 0;
};

// Keeps the texts of chosen rows in order. An object that is not a text item is kept as "?", so an
// unexpected choice shows up in the comparison instead of being lost.
class ChoiceRecorder : public Object, public LTSearchTextFieldDelegate {
public:
    void textFieldDidSelectObject(LTSearchTextField&, const Ref<Object>& object) override {
        auto item = cast<LTTableTextItem>(object);
        chosen.push_back(item ? item->text() : "?");
    }
    std::vector<std::string> chosen;
};

class SearchTextFieldTest : public test::ComposeTest {
protected:
    // The field is in the scroll view and the window before it gets its data source, and the
    // driver runs until idle, so a test begins with no work left over from the set-up.
    void SetUp() override {
        ComposeTest::SetUp();
        scroll->addSubview(field);
        window()->addSubview(scroll);
        field->setDataSource(directory);
        driver.runUntilIdle();
    }
    // A failed assertion here leaves only this helper, not the test that called it, so the test's
    // own checks still run afterwards.
    void focus() {
        ASSERT_TRUE(field->becomeFirstResponder());
        driver.runUntilIdle();
    }

    Ref<UIScrollView> scroll = make<UIScrollView>(CGRectMake(0, 20, 320, 400));
    Ref<CountingField> field = make<CountingField>(CGRectMake(0, 0, 320, 44));
    Ref<test::Directory> directory = make<test::Directory>();
};

TEST_F(SearchTextFieldTest, SearchesOncePerBurstOrOnReturnAndClearing) {
    struct Case {
        const char* what;
        bool automatic;
        std::string typed;
        int backspaces;
        std::vector<std::string> searches;
    };
    // The expected list is the whole record of searches. For "Bar" typed automatically, a search
    // per key would give three entries and fail, just as no search at all would. In the last case
    // typing "B" records nothing and the backspace records one search for the empty text.
    const Case cases[] = {
        {"fast typing searches once, after the last key", true, "Bar", 0, {"Bar"}},
        {"blanks at the ends are not searched for", true, " Bar\t", 0, {"Bar"}},
        {"typing alone does not search", false, "Bar", 0, {}},
        {"Return searches", false, "Bar\n", 0, {"Bar"}},
        {"deleting the last character searches for nothing", false, "B", 1, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        field->setSearchesAutomatically(c.automatic);
        // The qualified call runs UITextField's own setText without virtual dispatch, so the text
        // of the case before is emptied without going through the search field's class.
        field->UITextField::setText("");
        focus();
        // Emptied after focusing, so that a search set off by the reset or by gaining focus is not
        // counted against the case.
        directory->searches.clear();
        driver.typeText(c.typed);
        for (int i = 0; i < c.backspaces; ++i) driver.pressBackspace();
        EXPECT_EQ(directory->searches, c.searches);
        // With nothing left pending, the list just compared is final and no late search can spill
        // into the next case.
        EXPECT_FALSE(field->hasPendingSearch());
        field->resignFirstResponder();
    }
}

TEST_F(SearchTextFieldTest, ClearingWithTheClearButtonSearchesForNothing) {
    field->setSearchesAutomatically(false);
    focus();
    driver.typeText("Gr");
    // Forgets what typing did, so the single empty search expected below can come only from
    // clear().
    directory->searches.clear();
    field->clear();
    driver.runUntilIdle();
    EXPECT_EQ(directory->searches, std::vector<std::string>{""});
    EXPECT_EQ(field->searchText(), "");
}

TEST_F(SearchTextFieldTest, ResultsLieBelowTheFieldAndGoWhenNothingMatches) {
    focus();
    // "A" matches two of the directory's names, Alan among them. Adding "x" below makes "Ax",
    // which matches none, and the backspace returns to "A".
    driver.typeText("A");
    const Ref<LTTableView>& table = field->tableView();
    ASSERT_EQ(table->superview(), scroll);
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    // The field spans 0 to 44, so a table at 43 overlaps its last point, and the shadow starts one
    // point higher still, at 42.
    EXPECT_EQ(table->frame().origin.y, 43);
    EXPECT_EQ(table->frame().size.width, 320);
    ASSERT_TRUE(field->shadowView());
    EXPECT_EQ(field->shadowView()->superview(), scroll);
    EXPECT_EQ(field->shadowView()->frame().origin.y, 42);
    EXPECT_TRUE(driver.findView("Alan"));

    driver.typeText("x");
    EXPECT_FALSE(table->superview());
    // The shadow view is taken out of the scroll view but still held by the field, which is why
    // its superview can be asked for here.
    EXPECT_FALSE(field->shadowView()->superview());

    // Changed while the table is off the screen, so the backspace has to bring the table back
    // under the new style.
    table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    driver.pressBackspace();
    EXPECT_EQ(table->superview(), scroll);
    EXPECT_FALSE(field->shadowView()->superview()) << "no shadow over a table without separators";
}

// The model's messages are sent by hand. When searching automatically, the start adds no reload
// and the change, failure and finish add three between them. When searching on Return, the start
// adds one at once, which makes four.
TEST_F(SearchTextFieldTest, ALoadingModelRedrawsAtOnceOnlyWhenSearchingOnReturn) {
    directory->holdsLoads = true;
    for (bool automatic : {true, false}) {
        SCOPED_TRACE(automatic);
        field->setSearchesAutomatically(automatic);
        field->reloads = 0;
        directory->didStartLoad();
        EXPECT_EQ(field->reloads, automatic ? 0 : 1);
        directory->didChange();
        directory->didFailLoadWithError(Error::withDescription("Test", 1, "offline"));
        directory->didFinishLoad();
        EXPECT_EQ(field->reloads, automatic ? 3 : 4);
    }
}

TEST_F(SearchTextFieldTest, AReplacedDataSourceServesTheTableAtOnce) {
    // Taken before the swap, so the check below shows that the table already in use now asks the
    // new source, not that another table was made.
    Ref<UITableView> table = field->tableView();
    auto other = make<test::Directory>(std::vector<std::string>{"Zoe"});
    field->setDataSource(other);
    EXPECT_EQ(table->dataSource().lock(), other);
    EXPECT_TRUE(directory->delegates().empty()) << "the old model no longer reports to the field";
    focus();
    driver.typeText("Z");
    EXPECT_EQ(other->searches, std::vector<std::string>{"Z"});
    EXPECT_TRUE(directory->searches.empty());
    EXPECT_TRUE(driver.findView("Zoe"));
}

TEST_F(SearchTextFieldTest, AChosenRowIsReportedUnlessItsCellCannotBeSelected) {
    auto recorder = make<ChoiceRecorder>();
    field->setDelegate(recorder);
    // The tap must succeed in both rounds; what differs is whether the delegate hears of it. The
    // recorder is emptied first, so a choice from the first round cannot pass for one in the
    // second.
    for (bool unselectable : {false, true}) {
        SCOPED_TRACE(unselectable);
        recorder->chosen.clear();
        directory->unselectable = unselectable;
        field->UITextField::setText("");
        focus();
        driver.typeText("Gr");
        ASSERT_TRUE(driver.tap("Grace"));
        EXPECT_EQ(recorder->chosen, unselectable ? std::vector<std::string>{} : std::vector<std::string>{"Grace"});
        field->resignFirstResponder();
    }
}

// The dark screen is asked for from the start, so its absence in the first half is due to the
// missing data source alone. The second half repeats the same steps with a source and expects the
// opposite.
TEST_F(SearchTextFieldTest, WithoutADataSourceEditingLeavesTheScreenAlone) {
    field->setDataSource(nullptr);
    field->setShowsDarkScreen(true);
    focus();
    EXPECT_TRUE(scroll->isScrollEnabled());
    EXPECT_FALSE(field->screenView());
    field->resignFirstResponder();

    field->setDataSource(directory);
    focus();
    EXPECT_FALSE(scroll->isScrollEnabled()) << "the scroll view holds still while searching";
    ASSERT_TRUE(field->screenView());
    EXPECT_EQ(field->screenView()->alpha(), 1);
    field->resignFirstResponder();
    // The driver runs until idle before the scroll view and the dark screen are checked, so work
    // begun by resigning has ended by then.
    driver.runUntilIdle();
    EXPECT_TRUE(scroll->isScrollEnabled());
    EXPECT_FALSE(field->screenView()->superview());
}

} // namespace
} // namespace zd
