// The keyboard as a person without a touch screen uses it: Tab and
// Shift-Tab walk the fields, Escape gives the top alert or sheet its safe
// answer and Return its default unless that destroys something (a sheet
// answers Return for itself), the arrows, Home and End move the caret in a
// field and an editor, a tap on the focused field brings back keys that
// something took away, and the drawn keyboard types digits, capitals,
// line ends and deletions by mouse.
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/tests/support/EmptyWindowApp.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zd;

namespace {

class Recorder : public Object, public UITextFieldDelegate, public UIAlertViewDelegate, public UIActionSheetDelegate {
public:
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField&, NSRange range,
                                                                const std::string& text) override {
        ranges.push_back(std::to_string(range.location) + "+" + std::to_string(range.length) + ":" + text);
        return true;
    }
    bool textFieldShouldReturn(UITextField&) override {
        ++returns;
        return false;
    }
    void alertViewClickedButtonAtIndex(UIAlertView&, long index) override { clicks.push_back("alert " + std::to_string(index)); }
    void actionSheetClickedButtonAtIndex(UIActionSheet&, long index) override {
        clicks.push_back("sheet " + std::to_string(index));
    }
    void actionSheetCancel(UIActionSheet&) override { clicks.push_back("sheet Escape"); }
    std::vector<std::string> ranges;
    std::vector<std::string> clicks;
    int returns = 0;
};

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver.start(app);
        for (int i = 0; i < 3; ++i) {
            auto field = make<UITextField>(CGRectMake(10, 30 + 40 * i, 300, 30));
            field->setBorderStyle(UITextBorderStyleRoundedRect);
            field->setDelegate(Weak<UITextFieldDelegate>(recorder));
            app->window->addSubview(field);
            fields.push_back(field);
        }
        editor = make<UITextView>(CGRectMake(10, 160, 300, 80));
        editor->setFont(UIFont::systemFontOfSize(17));
        app->window->addSubview(editor);
        driver.runUntilIdle();
    }
    Ref<UIResponder> focused() const { return app->window->firstResponder(); }

    UITestDriver driver;
    Ref<test::EmptyWindowApp> app = make<test::EmptyWindowApp>();
    Ref<Recorder> recorder = make<Recorder>();
    std::vector<Ref<UITextField>> fields;
    Ref<UITextView> editor;
};

TEST_F(KeyboardTest, TabWalksTheFieldsInOrderAndShiftTabWalksBack) {
    fields[1]->setHidden(true);
    driver.pressKey(UIKey::Tab);
    EXPECT_EQ(focused(), fields[0]) << "with nothing focused, Tab starts at the first field";
    driver.pressKey(UIKey::Tab);
    EXPECT_EQ(focused(), fields[2]) << "a hidden field is passed over";
    driver.pressKey(UIKey::Tab);
    EXPECT_EQ(focused(), editor);
    driver.pressKey(UIKey::Tab);
    EXPECT_EQ(focused(), fields[0]) << "after the last comes the first";
    driver.pressKey(UIKey::BackTab);
    EXPECT_EQ(focused(), editor);
    driver.typeText("typed after Tab");
    EXPECT_EQ(editor->text(), "typed after Tab");
}

// A form's rows, as the toolkit's forms keep them: each row's fields live
// beside the table and go into whatever cell shows the row. A row with two
// fields adds the right one first, so adding order is not reading order.
class FormRows : public Object, public UITableViewDataSource {
public:
    using Row = std::vector<Ref<UITextField>>;
    long numberOfSectionsInTableView(UITableView&) override { return long(sections.size()); }
    long tableViewNumberOfRowsInSection(UITableView&, long section) override {
        return long(sections[size_t(section)].size());
    }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath path) override {
        auto cell = make<UITableViewCell>();
        const Row& fields = row(path);
        for (auto field = fields.rbegin(); field != fields.rend(); ++field) cell->contentView()->addSubview(*field);
        if (fields.empty()) cell->textLabel()->setText("a row to read");
        return cell;
    }
    bool tableViewRowHoldsFieldAtIndexPath(UITableView&, NSIndexPath path) override { return !row(path).empty(); }
    const Row& row(NSIndexPath path) const { return sections[size_t(path.section)][size_t(path.row)]; }

    std::vector<std::vector<Row>> sections;
};

Ref<UITextField> namedField(const std::string& name, CGRect frame) {
    auto field = make<UITextField>(frame);
    field->setPlaceholder(name);
    return field;
}

// A long form in a table, under two fields side by side: the rows past the
// table's bottom have no cells until they come on screen.
TEST_F(KeyboardTest, TabWalksAFormAsItShowsAndScrollsToTheRowsBelow) {
    for (const auto& field : fields) field->removeFromSuperview();
    editor->removeFromSuperview();
    // Added right first, on a line whose two tops differ by a point.
    app->window->addSubview(namedField("top right", CGRectMake(165, 21, 145, 30)));
    app->window->addSubview(namedField("top left", CGRectMake(10, 20, 145, 31)));
    auto rows = make<FormRows>();
    std::vector<std::string> expected = {"top left", "top right"};
    for (int section = 0; section < 2; ++section) {
        std::vector<FormRows::Row> list;
        for (int row = 0; row < 8; ++row) {
            std::string name = std::to_string(section) + "." + std::to_string(row);
            if (row == 2) {
                list.push_back({});
            } else if (row == 4) {
                list.push_back({namedField(name + " left", CGRectMake(10, 7, 130, 30)),
                                namedField(name + " right", CGRectMake(150, 7, 130, 30))});
                expected.insert(expected.end(), {name + " left", name + " right"});
            } else {
                list.push_back({namedField(name, CGRectMake(10, 7, 280, 30))});
                expected.push_back(name);
            }
        }
        rows->sections.push_back(std::move(list));
    }
    auto table = make<UITableView>(CGRectMake(0, 60, 320, 300), UITableViewStyleGrouped);
    table->setDataSource(Weak<UITableViewDataSource>(rows));
    app->window->addSubview(table);
    driver.runUntilIdle();
    ASSERT_FALSE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(7, 1))) << "the last row starts off screen";

    auto name = [&] {
        auto field = std::dynamic_pointer_cast<UITextField>(focused());
        return field ? field->placeholder() : std::string("(none)");
    };
    auto shows = [&](const std::string& step) {
        auto field = std::dynamic_pointer_cast<UITextField>(focused());
        ASSERT_TRUE(field && field->window()) << step << ": the focused field is on screen";
        if (field->superviewPointer() == app->window.get()) return;
        CGRect inTable = field->convertRectToView(field->bounds(), table.get());
        EXPECT_TRUE(CGRectEqualToRect(CGRectIntersection(table->bounds(), inTable), inTable))
            << step << ": " << name() << " shows in the table";
    };
    std::vector<std::string> walked;
    for (size_t i = 0; i < expected.size(); ++i) {
        driver.pressKey(UIKey::Tab);
        walked.push_back(name());
        shows("Tab to " + name());
    }
    EXPECT_EQ(walked, expected);
    driver.typeText("typed");
    EXPECT_EQ(rows->sections[1][7][0]->text(), "typed") << "typing goes to the field Tab reached";
    driver.pressKey(UIKey::Tab);
    EXPECT_EQ(name(), "top left") << "after the last comes the first";

    walked.clear();
    for (size_t i = 0; i < expected.size(); ++i) {
        driver.pressKey(UIKey::BackTab);
        walked.insert(walked.begin(), name());
        shows("Shift-Tab to " + name());
    }
    EXPECT_EQ(walked, expected) << "Shift-Tab walks the same way back, up through rows scrolled away";
}

// The cell of a row scrolled away goes back to the pool, but not while a
// field in it is typed into: the field would leave the window and lose the
// keyboard (as it did when the keyboard came up over a form's lower rows
// and the table scrolled the field up into sight).
TEST_F(KeyboardTest, AFieldKeepsTheKeyboardWhileItsRowIsScrolledAway) {
    for (const auto& field : fields) field->removeFromSuperview();
    editor->removeFromSuperview();
    auto rows = make<FormRows>();
    std::vector<FormRows::Row> list;
    for (int row = 0; row < 20; ++row) list.push_back({namedField(std::to_string(row), CGRectMake(10, 7, 280, 30))});
    rows->sections.push_back(std::move(list));
    auto table = make<UITableView>(CGRectMake(0, 0, 320, 300), UITableViewStyleGrouped);
    table->setDataSource(Weak<UITableViewDataSource>(rows));
    app->window->addSubview(table);
    driver.runUntilIdle();
    const Ref<UITextField>& first = rows->sections[0][0][0];
    ASSERT_TRUE(driver.tap(Ref<UIView>(first)));
    ASSERT_EQ(focused(), first);

    table->setContentOffset(table->maximumContentOffset(), false);
    driver.runUntilIdle();
    EXPECT_EQ(focused(), first) << "the field keeps the focus off screen";
    EXPECT_TRUE(driver.application()->isKeyboardVisible());
    driver.typeText("kept");
    EXPECT_EQ(first->text(), "kept");
    const Ref<UITextField>& last = rows->sections[0][19][0];
    ASSERT_TRUE(driver.tap(Ref<UIView>(last)));
    table->setContentOffset(CGPointZero, false);
    driver.runUntilIdle();
    EXPECT_EQ(focused(), last);
    EXPECT_FALSE(first->isFirstResponder());
    EXPECT_EQ(table->visibleCells().size(), table->indexPathsForRowsInRect(table->bounds()).size() + 1)
        << "only the typed-into row's cell is kept";
}

TEST_F(KeyboardTest, ArrowsHomeAndEndMoveTheCaretInAField) {
    ASSERT_TRUE(driver.tap(Ref<UIView>(fields[0])));
    driver.typeText("helo");
    driver.pressKey(UIKey::Left);
    driver.typeText("l");
    EXPECT_EQ(fields[0]->text(), "hello");
    driver.pressKey(UIKey::Home);
    driver.typeText("¡");
    driver.pressKey(UIKey::End);
    driver.typeText("!");
    EXPECT_EQ(fields[0]->text(), "¡hello!");
    driver.pressKey(UIKey::Home);
    driver.pressKey(UIKey::Right);
    driver.pressKey(UIKey::Right);
    driver.pressBackspace();
    EXPECT_EQ(fields[0]->text(), "¡ello!") << "Backspace deletes before the caret, counted in characters";
    EXPECT_EQ(recorder->ranges.back(), "1+1:") << "the delegate hears the range at the caret";
    driver.pressKey(UIKey::Home);
    driver.pressBackspace();
    EXPECT_EQ(fields[0]->text(), "¡ello!") << "nothing lies before the start";
    driver.pressKey(UIKey::Left);
    EXPECT_EQ(fields[0]->caretPosition(), 0u);
    fields[0]->setText("new");
    driver.typeText("s");
    EXPECT_EQ(fields[0]->text(), "news") << "after setText the caret is at the end";
}

TEST_F(KeyboardTest, ArrowsHomeAndEndMoveTheCaretInAnEditor) {
    ASSERT_TRUE(driver.tap(Ref<UIView>(editor)));
    // The second line ends right below the first one's second letter.
    driver.typeText("abcd\nab");
    driver.pressKey(UIKey::Up);
    EXPECT_EQ(editor->selectedRange().location, 2u) << "up keeps the place on the line";
    driver.typeText("X");
    EXPECT_EQ(editor->text(), "abXcd\nab");
    driver.pressKey(UIKey::End);
    driver.typeText("Y");
    EXPECT_EQ(editor->text(), "abXcdY\nab");
    driver.pressKey(UIKey::Down);
    driver.pressKey(UIKey::Home);
    driver.typeText("Z");
    EXPECT_EQ(editor->text(), "abXcdY\nZab");
    driver.pressKey(UIKey::Down);
    EXPECT_EQ(editor->selectedRange().location, 10u) << "down on the last line goes to the end";
    editor->setSelectedRange(NSMakeRange(1, 3));
    driver.pressKey(UIKey::Left);
    EXPECT_EQ(editor->selectedRange(), NSMakeRange(1, 0)) << "a selection collapses to its start";
    driver.pressKey(UIKey::Up);
    EXPECT_EQ(editor->selectedRange().location, 0u) << "up on the first line goes to the start";
}

TEST_F(KeyboardTest, EscapeCancelsTheTopAlertThenTheSheet) {
    auto sheet = make<UIActionSheet>("Sort", Weak<UIActionSheetDelegate>(recorder), "Cancel", "",
                                     std::vector<std::string>{"Newest"});
    sheet->showInView(app->window);
    driver.runUntilIdle();
    auto alert = make<UIAlertView>("Delete?", "", Weak<UIAlertViewDelegate>(recorder), "No",
                                   std::vector<std::string>{"Yes"});
    alert->show();
    auto notice = make<UIAlertView>("Saved", "", Weak<UIAlertViewDelegate>(recorder), "",
                                    std::vector<std::string>{"OK"});
    notice->show();
    driver.runUntilIdle();

    driver.pressKey(UIKey::Escape);
    EXPECT_FALSE(notice->isVisible()) << "an alert with one button closes with it";
    EXPECT_TRUE(alert->isVisible());
    driver.pressKey(UIKey::Escape);
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(sheet->isVisible()) << "one key, one popup";
    driver.pressKey(UIKey::Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(recorder->clicks, (std::vector<std::string>{"alert 0", "alert " + std::to_string(alert->cancelButtonIndex()),
                                                          "sheet " + std::to_string(sheet->cancelButtonIndex())}));
}

// A question whose yes destroys something names that button destructive,
// wherever its layout keeps it (as the cancel button, first of two without
// a cancel button, or among three): neither key presses it, and Escape
// never presses a button that acts.
TEST_F(KeyboardTest, NeitherKeyPressesTheButtonThatDestroys) {
    struct Case {
        const char* what;
        const char* cancel;
        std::vector<std::string> others;
        long cancelIndex;
        long destructive;
        long escape, enter; // the index each key presses, -1 for none
    };
    const Case cases[] = {
        {"yes as the cancel button", "Yes", {"No"}, 0, 0, 1, 1},
        {"yes first, no cancel button", "Yes", {"No"}, -1, 0, 1, 1},
        {"cancel, then two answers that act", "Cancel", {"Leave", "Remove"}, 0, 2, 0, 0},
        {"a harmless question", "No", {"Yes"}, 0, -1, 0, 1},
        {"two harmless answers, no cancel button", "Yes", {"No"}, -1, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool escape : {true, false}) {
            recorder->clicks.clear();
            auto alert = make<UIAlertView>("Sure?", "", Weak<UIAlertViewDelegate>(recorder), c.cancel, c.others);
            alert->setCancelButtonIndex(c.cancelIndex);
            alert->setDestructiveButtonIndex(c.destructive);
            alert->show();
            driver.runUntilIdle();
            if (escape) driver.pressKey(UIKey::Escape);
            else driver.typeText("\n");
            driver.runUntilIdle();
            const long pressed = escape ? c.escape : c.enter;
            EXPECT_EQ(alert->isVisible(), pressed < 0) << (escape ? "Escape" : "Return");
            EXPECT_EQ(recorder->clicks, pressed < 0 ? std::vector<std::string>{}
                                                    : std::vector<std::string>{"alert " + std::to_string(pressed)})
                << (escape ? "Escape" : "Return");
            if (pressed < 0) alert->dismissWithClickedButtonIndex(-1, false);
        }
    }

    // A sheet's destructive choice is an action too: Escape takes Cancel,
    // and a sheet without Cancel stays for a choice, Escape told to its
    // delegate (whose own controls in the sheet may cancel).
    for (const char* cancel : {"Cancel", ""}) {
        recorder->clicks.clear();
        auto sheet = make<UIActionSheet>("", Weak<UIActionSheetDelegate>(recorder), cancel, "Delete Thread",
                                         std::vector<std::string>{"Refresh Page"});
        sheet->showInView(app->window);
        driver.runUntilIdle();
        driver.pressKey(UIKey::Escape);
        driver.runUntilIdle();
        EXPECT_EQ(sheet->isVisible(), *cancel == 0);
        EXPECT_EQ(recorder->clicks, *cancel ? std::vector<std::string>{"sheet " + std::to_string(sheet->cancelButtonIndex())}
                                            : std::vector<std::string>{"sheet Escape"});
        if (sheet->isVisible()) sheet->dismissWithClickedButtonIndex(-1, false);
    }
}

TEST_F(KeyboardTest, ReturnPressesTheTopAlertsDefaultButtonNotTheFieldUnderIt) {
    ASSERT_TRUE(driver.tap(Ref<UIView>(fields[0])));
    struct Case {
        const char* cancel;
        std::vector<std::string> others;
        long pressed;
    };
    const Case cases[] = {
        {"No", {"Yes"}, 1}, // the first other button over Cancel
        {"", {"OK"}, 0},    // the only button
        {"OK", {}, 0},      // only Cancel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancel);
        recorder->clicks.clear();
        auto alert = make<UIAlertView>("Delete?", "", Weak<UIAlertViewDelegate>(recorder), c.cancel, c.others);
        alert->show();
        driver.runUntilIdle();
        driver.typeText("\n");
        driver.runUntilIdle();
        EXPECT_FALSE(alert->isVisible());
        EXPECT_EQ(recorder->clicks, (std::vector<std::string>{"alert " + std::to_string(c.pressed)}));
    }
    EXPECT_EQ(recorder->returns, 0) << "the field under the alerts heard no Return";
}

// A sheet whose owner gave it a default of its own, as a chooser's Done.
class SheetWithADefault : public UIActionSheet {
public:
    SheetWithADefault() : UIActionSheet("Choose", Weak<UIActionSheetDelegate>(), "", "") {}
    bool handleReturn() override {
        ++returns;
        return true;
    }
    int returns = 0;
};

// Return that no field takes reaches the top sheet, under no alert: one
// that answers it takes it, once per press; over it an alert answers first.
TEST_F(KeyboardTest, ReturnReachesTheTopSheetUnderNoAlert) {
    auto sheet = make<SheetWithADefault>();
    sheet->showInView(app->window);
    driver.runUntilIdle();
    driver.typeText("\n");
    EXPECT_EQ(sheet->returns, 1);

    auto alert = make<UIAlertView>("Saved", "", Weak<UIAlertViewDelegate>(recorder), "", std::vector<std::string>{"OK"});
    alert->show();
    driver.runUntilIdle();
    driver.typeText("\n");
    driver.runUntilIdle();
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(recorder->clicks, std::vector<std::string>{"alert 0"});
    EXPECT_EQ(sheet->returns, 1) << "the alert over the sheet took it";
    driver.typeText("\n");
    EXPECT_EQ(sheet->returns, 2);
    sheet->dismissWithClickedButtonIndex(-1, false);
    driver.runUntilIdle();
}

// A responder of another window takes the first responder and goes with its
// window, leaving the focused field or editor of this one without keys: a
// tap on it brings them back, and the keys type into it.
TEST_F(KeyboardTest, ATapOnTheFocusedFieldBringsBackItsKeys) {
    class Taker : public UIView {
    public:
        bool canBecomeFirstResponder() const override { return true; }
    };
    struct Case {
        const char* what;
        Ref<UIView> view;
        std::function<std::string()> text;
    };
    const Case cases[] = {
        {"a field", fields[1], [&] { return fields[1]->text(); }},
        {"an editor", editor, [&] { return editor->text(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(driver.tap(c.view));
        ASSERT_TRUE(driver.application()->isKeyboardVisible());
        {
            auto overlay = make<UIWindow>(app->window->bounds());
            auto taker = make<Taker>();
            overlay->addSubview(taker);
            overlay->makeKeyAndVisible();
            ASSERT_TRUE(taker->becomeFirstResponder());
            app->window->makeKeyWindow();
        }
        driver.runUntilIdle();
        ASSERT_FALSE(driver.application()->isKeyboardVisible());
        ASSERT_EQ(focused(), c.view) << "the caret stays";

        ASSERT_TRUE(driver.tap(c.view));
        EXPECT_TRUE(driver.application()->isKeyboardVisible());
        EXPECT_EQ(focused(), c.view);
        EXPECT_TRUE(driver.tapKeyboardKey("q"));
        EXPECT_EQ(c.text(), "q");
    }
}

TEST_F(KeyboardTest, TheDrawnKeyboardTypesDigitsCapitalsDeletionsAndReturn) {
    ASSERT_TRUE(driver.tap(Ref<UIView>(fields[0])));
    for (const char* key : {"4", "2", "Space", "Shift", "P", "a", "Backspace", "g", "e"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(driver.tapKeyboardKey(key));
    }
    EXPECT_EQ(fields[0]->text(), "42 Pge") << "Shift holds for one letter";
    ASSERT_TRUE(driver.tapKeyboardKey("Return"));
    EXPECT_EQ(recorder->returns, 1);

    driver.rotate(UIInterfaceOrientationLandscapeLeft);
    ASSERT_TRUE(driver.tapKeyboardKey("7")) << "the keys turn with the interface";
    EXPECT_EQ(fields[0]->text(), "42 Pge7");
    EXPECT_TRUE(driver.savePNG(test::picturePath("keyboard-landscape.png")));
    driver.rotate(UIInterfaceOrientationPortrait);
    EXPECT_TRUE(driver.savePNG(test::picturePath("keyboard.png")));
}

} // namespace
