// The keyboard as a person without a touch screen uses it: Tab and
// Shift-Tab walk the fields, Escape gives the top alert or sheet its safe
// answer and Return its default unless that destroys something, the
// arrows, Home and End move the caret in a field and an editor, and the
// drawn keyboard types digits, capitals, line ends and deletions by mouse.
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/tests/support/EmptyWindowApp.h"

#include <gtest/gtest.h>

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
    driver.typeText("abcd\nef");
    driver.pressKey(UIKey::Up);
    EXPECT_EQ(editor->selectedRange().location, 2u) << "up keeps the place on the line";
    driver.typeText("X");
    EXPECT_EQ(editor->text(), "abXcd\nef");
    driver.pressKey(UIKey::End);
    driver.typeText("Y");
    EXPECT_EQ(editor->text(), "abXcdY\nef");
    driver.pressKey(UIKey::Down);
    driver.pressKey(UIKey::Home);
    driver.typeText("Z");
    EXPECT_EQ(editor->text(), "abXcdY\nZef");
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
    // and a sheet without Cancel stays for a choice.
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
                                            : std::vector<std::string>{});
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
