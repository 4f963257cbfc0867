// A new thread's subject as a person types and taps it, on a phone and a
// tablet: a Hebrew subject longer than its field shows the caret beside
// the letter last typed, inside the field, with the whole line drawn (no
// "…"), and a tap on the subject puts the caret where it lands.
#include "lattice/compose/LTMessageField.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/tests/support/DrawnField.h"
#include "platform/ui/tests/support/TurnSupport.h"
#include "screens/compose/ZDMessageController.h"
#include "screens/compose/tests/ComposeScreenFixtures.h"

#include <string>
#include <vector>

namespace zd {
namespace {

// The characters of a UTF-8 text, one string each.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> found;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80 && !found.empty()) found.back() += c;
        else found.emplace_back(1, c);
    }
    return found;
}

using Drawn = test::DrawnField;
Drawn drawn(UITextField& field) { return test::drawnField(field); }

class SubjectFieldTest : public test::ComposeScreenTest {
protected:
    void SetUp() override {
        ComposeScreenTest::SetUp();
        root = make<test::TurningRoot>();
        app->window->addSubview(root->view());
    }
    void TearDown() override {
        if (composer) composer->discardDraft();
        ComposeScreenTest::TearDown();
    }
    // A new thread's composer, its subject taking the typing.
    Ref<UITextField> newThread() {
        composer = make<ZDMessageController>(Value(std::int64_t(demo_seed::WoodworkingForumID)), Value());
        composer->setFields({make<LTMessageSubjectField>("Subject", true)});
        root->presentModalViewController(make<UINavigationController>(composer), true);
        driver->runUntilIdle();
        auto subject = cast<UITextField>(composer->viewForFieldAtIndex(0));
        EXPECT_TRUE(subject && subject->isFirstResponder());
        return subject;
    }

    void aLongHebrewSubjectShowsItsCaretByTheLetterLastTyped(const std::string& picture) {
        Ref<UITextField> subject = newThread();
        ASSERT_TRUE(subject);
        const std::string sentence = "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD, \u05D6\u05D5 \u05D4\u05D5\u05D3\u05E2\u05D4 "
                                     "\u05D0\u05E8\u05D5\u05DB\u05D4 \u05DE\u05D0\u05D5\u05D3 \u05E9\u05D0\u05D9\u05E0\u05D4 "
                                     "\u05E0\u05DB\u05E0\u05E1\u05EA \u05D1\u05E9\u05D5\u05E8\u05D4 \u05D0\u05D7\u05EA ";
        const std::string typed = sentence + sentence + sentence;
        const CGRect area = subject->editingRectForBounds(subject->bounds());
        ASSERT_GT(sizeWithFont(typed, subject->font()).width, area.size.width) << "the subject fits its field";
        std::string sofar;
        for (const std::string& letter : characters(typed)) {
            sofar += letter;
            driver->typeText(letter);
            if (letter == " ") continue; // a space at the end of a line stands at no letter
            const Drawn shown = drawn(*subject);
            SCOPED_TRACE(std::to_string(sofar.size()) + " bytes typed");
            ASSERT_EQ(shown.text, sofar) << "the subject is drawn whole";
            // The letter last typed is the line's leftmost: the caret stands at its left.
            ASSERT_NEAR(shown.caretX(), shown.line.origin.x, 1) << "the caret stands apart from the letter typed";
            ASSERT_GE(shown.caretX(), area.origin.x - 1) << "the caret left the field";
            ASSERT_LE(shown.caretX() + 3, CGRectGetMaxX(area)) << "the caret left the field";
        }
        EXPECT_EQ(composer->subject(), typed);
        EXPECT_TRUE(driver->savePNG(test::picturePath(picture)));
    }

    Ref<test::TurningRoot> root;
    Ref<ZDMessageController> composer;
};

class TabletSubjectFieldTest : public SubjectFieldTest {
protected:
    UITestDriver::Options driverOptions() const override {
        UITestDriver::Options options;
        options.profile = UIDeviceProfile::tablet();
        return options;
    }
};

} // namespace

TEST_F(SubjectFieldTest, ALongHebrewSubjectShowsItsCaretByTheLetterLastTyped) {
    aLongHebrewSubjectShowsItsCaretByTheLetterLastTyped("subject-long-hebrew-phone.png");
}

TEST_F(TabletSubjectFieldTest, ALongHebrewSubjectShowsItsCaretByTheLetterLastTyped) {
    aLongHebrewSubjectShowsItsCaretByTheLetterLastTyped("subject-long-hebrew-tablet.png");
}

// A tap between two letters of the subject puts the caret there, in a
// Latin subject and a Hebrew one, wherever the caret stood before.
TEST_F(SubjectFieldTest, ATapOnTheSubjectPutsTheCaretWhereItLands) {
    Ref<UITextField> subject = newThread();
    ASSERT_TRUE(subject);
    struct Case {
        const char* what;
        const char* text;
        bool rightToLeft;
    };
    const Case cases[] = {
        {"Latin", "hello world foo bar", false},
        {"Hebrew", "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD \u05D6\u05D5 \u05D4\u05D5\u05D3\u05E2\u05D4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        composer->setSubject(c.text);
        driver->runUntilIdle();
        const std::string text = c.text;
        const Drawn shown = drawn(*subject);
        ASSERT_EQ(shown.text, text);
        // Where the place after `count` characters stands, from the widths
        // of the text before it.
        const std::vector<std::string> letters = characters(text);
        auto placeX = [&](size_t count) {
            std::string before;
            for (size_t i = 0; i < count; ++i) before += letters[i];
            const CGFloat width = sizeWithFont(before, subject->font()).width;
            return c.rightToLeft ? CGRectGetMaxX(shown.line) - width : shown.line.origin.x + width;
        };
        const size_t count = letters.size();
        for (const size_t place : {size_t(1), size_t(6), count / 2, count - 2, size_t(3)}) {
            const CGFloat x = placeX(place);
            driver->tapAt(subject->convertPointToView(CGPointMake(x, subject->bounds().size.height / 2), nullptr));
            EXPECT_EQ(subject->caretPosition(), place) << "a tap at " << x;
            EXPECT_NEAR(drawn(*subject).caretX(), x, 1.5) << "a tap at " << x;
        }
    }
}

} // namespace zd
