// The token picker: the Backspace sequence over tokens, typing over a
// selected token, a typed grave accent as plain text, results that become
// tokens, removal by identity, and the layout that wraps tokens, keeps room
// for typing and grows the field.
#include "lattice/compose/LTPickerTextField.h"
#include "lattice/compose/tests/ComposeFixtures.h"
#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/tables/LTTableView.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"

namespace zd {
namespace {

// Keeps the callbacks as strings in one list, in the order they arrive, so a single comparison
// checks kind, index and order together.
class TokenRecorder : public Object, public LTPickerTextFieldDelegate {
public:
    void textFieldDidAddCellAtIndex(LTPickerTextField&, long index) override {
        events.push_back("add " + std::to_string(index));
    }
    void textFieldDidRemoveCellAtIndex(LTPickerTextField&, long index) override {
        events.push_back("remove " + std::to_string(index));
    }
    void textFieldDidResize(LTPickerTextField&) override { events.push_back("resize"); }
    std::vector<std::string> events;
};

class PickerTextFieldTest : public test::ComposeTest {
protected:
    // The field starts with height 0 and gets its real height from sizeToFit. Running until idle
    // lets pending layout finish, so each test starts from a settled field. The recorder is
    // attached before sizeToFit, so a test that compares the whole event list clears it first.
    void SetUp() override {
        ComposeTest::SetUp();
        scroll->addSubview(field);
        window()->addSubview(scroll);
        field->setDataSource(directory);
        field->setDelegate(recorder);
        field->sizeToFit();
        driver.runUntilIdle();
    }
    // Reads the names from the cell views in their own order, so comparing the result checks the
    // order of the tokens as well as their text.
    std::vector<std::string> labels() const {
        std::vector<std::string> names;
        for (const auto& cell : field->cellViews()) names.push_back(cell->label());
        return names;
    }
    // Makes a new person on every call, even for a repeated name, and returns it so that a test
    // can later refer to that very object.
    Ref<test::Person> add(const std::string& name) {
        auto person = make<test::Person>(name);
        field->addCellWithObject(person);
        return person;
    }

    Ref<UIScrollView> scroll = make<UIScrollView>(CGRectMake(0, 20, 320, 460));
    Ref<LTPickerTextField> field = make<LTPickerTextField>(CGRectMake(0, 0, 320, 0));
    Ref<test::Directory> directory = make<test::Directory>();
    Ref<TokenRecorder> recorder = make<TokenRecorder>();
};

TEST_F(PickerTextFieldTest, BackspaceSelectsThenRemovesTokensFromTheEnd) {
    add("Ada");
    add("Alan");
    ASSERT_TRUE(field->becomeFirstResponder());
    // Adding the two tokens has already been reported; clearing leaves only what the key presses
    // cause for the last check.
    recorder->events.clear();

    // The first press only selects: Alan is marked but both tokens stay. It takes a second press
    // to remove him.
    driver.pressBackspace();
    EXPECT_EQ(labels(), (std::vector<std::string>{"Ada", "Alan"}));
    ASSERT_TRUE(field->selectedCell());
    EXPECT_EQ(field->selectedCell()->label(), "Alan");
    EXPECT_TRUE(field->selectedCell()->selected());
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(field->hasText());
    // While a token is selected the text rectangle starts left of the field, at a negative x,
    // which keeps the text out of sight.
    EXPECT_LT(field->textRectForBounds(field->bounds()).origin.x, 0) << "nothing of the text shows";

    driver.pressBackspace();
    EXPECT_EQ(labels(), std::vector<std::string>{"Ada"});
    EXPECT_FALSE(field->selectedCell());
    EXPECT_EQ(field->text(), "");

    // Ada needs the same two presses, one to select and one to remove.
    driver.pressBackspace();
    driver.pressBackspace();
    EXPECT_TRUE(field->cellViews().empty());
    EXPECT_EQ(field->text(), "");
    driver.pressBackspace();
    EXPECT_TRUE(field->cellViews().empty()) << "Backspace with no tokens does nothing";
    // Alan goes first from index 1, then Ada from index 0. The comparison is exact, so the press
    // on the empty field must report nothing, and neither removal may report a resize, since both
    // tokens fit on one line.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"remove 1", "remove 0"}));
}

TEST_F(PickerTextFieldTest, TypingReplacesASelectedTokenAndAGraveAccentIsPlainText) {
    add("Ada");
    add("Alan");
    ASSERT_TRUE(field->becomeFirstResponder());
    driver.pressBackspace();
    // Drops the searches made so far, so that the last entry checked below can only come from the
    // typed letter.
    directory->searches.clear();
    // One keystroke does two things here: it removes the selected Alan and leaves G as the field's
    // text, which is then searched for.
    driver.typeText("G");
    EXPECT_EQ(labels(), std::vector<std::string>{"Ada"});
    EXPECT_EQ(field->text(), "G");
    ASSERT_FALSE(directory->searches.empty());
    EXPECT_EQ(directory->searches.back(), "G");

    // The accent has to appear in both text() and searchText(), and must neither select nor remove
    // the token that is left.
    driver.typeText("`");
    EXPECT_EQ(field->text(), "G`");
    EXPECT_EQ(field->searchText(), "G`");
    EXPECT_EQ(labels(), std::vector<std::string>{"Ada"});
    // Two characters take two presses. Only a press on empty text reaches the tokens, so Ada
    // stays.
    driver.pressBackspace();
    driver.pressBackspace();
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(labels(), std::vector<std::string>{"Ada"}) << "deleting typed text leaves the tokens";
}

TEST_F(PickerTextFieldTest, AChosenResultBecomesATokenAndLeavesTheSearch) {
    ASSERT_TRUE(field->becomeFirstResponder());
    driver.typeText("Gr");
    ASSERT_TRUE(driver.tap("Grace"));
    driver.runUntilIdle();
    EXPECT_EQ(labels(), std::vector<std::string>{"Grace"});
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(field->tableView()->superview()) << "the empty search hides the results";
    // Only the first event is checked, which leaves room for others, such as a resize, after it.
    EXPECT_EQ(recorder->events.front(), "add 0");
}

TEST_F(PickerTextFieldTest, RemovalIsByIdentityNotByEquality) {
    // Two separate objects share one name. A removal that looked for the name would stop at the
    // first, so the test removes the second and checks that the first is the one left.
    Ref<test::Person> first = add("Ada");
    Ref<test::Person> second = add("Ada");
    field->removeCellWithObject(second);
    ASSERT_EQ(field->cells().size(), 1u);
    EXPECT_EQ(field->cells().front(), first);
    field->removeCellWithObject(make<test::Person>("Ada"));
    EXPECT_EQ(field->cells().size(), 1u) << "an object without a token removes nothing";
}

TEST_F(PickerTextFieldTest, TokensWrapKeepRoomForTypingAndGrowTheField) {
    // The descender is negative, so subtracting it adds the part below the baseline; L is the
    // height of one line of text plus 1.
    const CGFloat L = field->font()->ascender() - field->font()->descender() + 1;
    const CGFloat oneLine = field->heightWithLines(1);
    EXPECT_EQ(lt::height(*field), oneLine);
    // With L at 20, for example, 20 / 1.75 is 11.4 and the margin is 11.
    EXPECT_EQ(field->marginY(), std::floor(L / 1.75));

    // Each name measures well under 250, so about three fit a line of 320.
    struct Case {
        std::vector<std::string> names;
        int lines;
    };
    const Case cases[] = {
        {{}, 1},
        {{"Ada"}, 1},
        {{"Barbara Liskov", "Grace Hopper"}, 2},           // too little room left to type: a fresh line
        {{"Barbara Liskov", "Grace Hopper", "Alan"}, 2},   // the third token wraps, typing follows it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.size());
        // All cases share one field, so each must start without the tokens of the case before.
        field->removeAllCells();
        for (const auto& name : c.names) add(name);
        EXPECT_EQ(field->lineCount(), c.lines);
        EXPECT_EQ(lt::height(*field), field->heightWithLines(c.lines));
        // On one line the cursor sits at the top margin; on two it sits one line height and one
        // gap lower. It is the line where typing goes on, not merely the line of the last token.
        EXPECT_EQ(field->cursorOrigin().y, field->marginY() + (c.lines - 1) * (L + LTPickerTextField::LineGap));
        // No token may end beyond 312, which keeps 8 points free at the right edge.
        for (const auto& cell : field->cellViews()) EXPECT_LE(lt::right(*cell) + 8, 320);
    }
    EXPECT_NE(std::find(recorder->events.begin(), recorder->events.end(), "resize"), recorder->events.end());
}

TEST_F(PickerTextFieldTest, LongLabelsAreCutAndAFieldWithoutWidthLaysNothingOut) {
    // Eighty wide letters measure more than a token may take, so the width must stop exactly at
    // the maximum and the label must cut its end.
    add(std::string(80, 'W'));
    const auto& cell = field->cellViews().front();
    EXPECT_EQ(lt::width(*cell), LTPickerViewCell::MaximumWidth);
    EXPECT_EQ(cell->labelView()->lineBreakMode(), UILineBreakMode::TailTruncation);

    // With no width no token can fit, and wrapping would give each its own line. The layout must
    // still answer the height of a single line, even with two tokens.
    auto narrow = make<LTPickerTextField>(CGRectZero);
    narrow->setDataSource(directory);
    narrow->addCellWithObject(make<test::Person>("Ada"));
    narrow->addCellWithObject(make<test::Person>("Alan"));
    EXPECT_EQ(narrow->layoutCells(), narrow->heightWithLines(1));
    EXPECT_EQ(narrow->lineCount(), 1);
}

TEST_F(PickerTextFieldTest, TappingATokenSelectsItAndTappingTheFieldLetsGo) {
    add("Ada");
    add("Alan");
    driver.runUntilIdle();
    // The test taps the first token because Backspace would pick the last. The field was never
    // made first responder here, so the tap must do that too.
    driver.tapAt(driver.screenCenter(*field->cellViews().front()));
    ASSERT_TRUE(field->selectedCell());
    EXPECT_EQ(field->selectedCell()->label(), "Ada");
    EXPECT_TRUE(field->isFirstResponder());
    // At x 300 the tap lands right of the two short tokens, on the field itself. That clears the
    // selection but removes no token.
    driver.tapAt(CGPointMake(300, lt::height(*field) - 5));
    EXPECT_FALSE(field->selectedCell());
    EXPECT_EQ(field->cellViews().size(), 2u);
}

} // namespace
} // namespace zd
