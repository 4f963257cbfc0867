// Every hard break ends its line in the text view as it does in a label
// (platform/graphics/HardBreak.h): a draft of ordinary words in several
// paragraphs, Latin and Hebrew, typed with U+2028, NEL, VT or FF where a
// line feed could stand (between words, at a paragraph's start and end,
// two in a row, beside a CR LF) shows the lines, and every caret where
// the same draft with line feeds there shows them, no box of hex digits;
// the caret goes to the next line's start once a break is typed, the
// arrows walk every place once and stop at the far end, and the view
// holds the text as typed, byte for byte.
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/tests/support/CharacterCount.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

using namespace zd;

namespace {

class Composer : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication& app) override {
        app.setStatusBarHidden(true);
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        text = make<UITextView>(CGRectMake(10, 10, 300, 400));
        text->setFont(UIFont::systemFontOfSize(17));
        window->addSubview(text);
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<UITextView> text;
};

struct NamedBreak {
    const char* name;
    std::string text;
};

const NamedBreak kBreaks[] = {
    {"U+2028", "\xE2\x80\xA8"},
    {"NEL", "\xC2\x85"},
    {"VT", "\x0B"},
    {"FF", "\x0C"},
};

const std::vector<std::string> kLatin = {"the",  "bench", "was",  "planed", "from", "old",  "oak",  "and",
                                         "oiled", "twice", "before", "the", "winter", "came", "into", "the", "shed"};
const std::vector<std::string> kHebrew = {"שלום", "לכולם", "זה", "פוסט", "קצר", "על", "עבודה", "בעץ",
                                          "אלון", "ואגוז", "מהסדנה", "היום", "גמרתי", "את", "השולחן"};

// A draft of four paragraphs of `words`, chosen by `pick`, with `mark`
// where a break goes: between words, at the second paragraph's start, at
// the third's end, two in a row in the fourth, and before the CR LF that
// ends the first.
std::string draftWith(const std::string& mark, const std::vector<std::string>& words, std::mt19937 pick) {
    std::string draft;
    for (int paragraph = 0; paragraph < 4; ++paragraph) {
        const size_t count = 6 + pick() % 6;
        if (paragraph == 1) draft += mark;
        for (size_t i = 0; i < count; ++i) {
            if (i > 0) draft += i == count / 2 ? mark : paragraph == 3 && i == 1 ? mark + mark : " ";
            draft += words[pick() % words.size()];
        }
        if (paragraph == 2) draft += mark;
        if (paragraph == 0) draft += mark + "\r\n";
        else if (paragraph < 3) draft += "\n";
    }
    return draft;
}

struct TextViewBreakTest : ::testing::Test {
    TextViewBreakTest() {
        driver.start(app);
        EXPECT_TRUE(app->text->becomeFirstResponder());
    }
    // Where each caret shows, place by place.
    std::vector<CGRect> carets() const {
        std::vector<CGRect> all;
        const size_t count = test::characterOf(app->text->text(), app->text->text().size());
        for (size_t at = 0; at <= count; ++at) all.push_back(app->text->caretRectForPosition(at));
        return all;
    }
    // Where the view draws its caret, which may lean back from the strong
    // caret onto the letter typed last.
    CGRect shownCaret() const {
        auto context = CGContext::createRecording(app->text->bounds().size);
        UIGraphicsPushContext(context);
        app->text->drawRect(app->text->bounds());
        UIGraphicsPopContext();
        CGRect caret = CGRectNull;
        for (const CGDrawingRecord& call : *context->recordedCalls())
            if (call.op == "fillPath" && call.color == CGColor::rgb(0.26, 0.42, 0.95)) caret = call.deviceBounds;
        return caret;
    }
    // The places one key meets from where the caret stands, until it stops.
    std::vector<size_t> walk(UIKey key) {
        std::vector<size_t> met;
        const size_t count = test::characterOf(app->text->text(), app->text->text().size());
        for (size_t press = 0; press <= count + 2; ++press) {
            const size_t before = app->text->selectedRange().location;
            driver.pressKey(key);
            const size_t now = app->text->selectedRange().location;
            if (now == before) break;
            met.push_back(now);
        }
        return met;
    }
    UITestDriver driver;
    Ref<Composer> app = make<Composer>();
};

} // namespace

TEST_F(TextViewBreakTest, EveryBreakEndsItsLineAsALineFeedDoesAndTheDraftStaysAsTyped) {
    struct Script {
        const char* name;
        const std::vector<std::string>& words;
        bool rightToLeft;
    };
    for (const Script& script : {Script{"Latin", kLatin, false}, Script{"Hebrew", kHebrew, true}})
    for (const NamedBreak& hard : kBreaks) {
        for (const unsigned seed : {1u, 2u}) {
            SCOPED_TRACE(std::string(script.name) + ", " + hard.name + ", draft " + std::to_string(seed));
            const std::string draft = draftWith(hard.text, script.words, std::mt19937(seed));
            // The same draft with line feeds where the breaks are.
            app->text->setText(draftWith("\n", script.words, std::mt19937(seed)));
            driver.runUntilIdle();
            const size_t lines = app->text->numberOfLines();
            const std::vector<CGRect> expected = carets();

            app->text->setText("");
            driver.runUntilIdle();
            // Typed a character at a time; after a break the caret stands at
            // the next line's start, below where it stood.
            for (size_t at = 0; at < draft.size();) {
                size_t end = at + 1;
                while (end < draft.size() && (static_cast<unsigned char>(draft[end]) & 0xC0) == 0x80) ++end;
                const std::string typed = draft.substr(at, end - at);
                const CGRect before = shownCaret();
                driver.typeText(typed);
                if (typed == hard.text) {
                    const CGRect after = shownCaret();
                    EXPECT_GT(after.origin.y, before.origin.y) << "after byte " << at;
                    EXPECT_EQ(after, app->text->caretRectForPosition(app->text->selectedRange().location))
                        << "at the line's start, after byte " << at;
                }
                at = end;
            }
            EXPECT_EQ(app->text->text(), draft) << "held as typed, byte for byte";
            EXPECT_EQ(app->text->numberOfLines(), lines);
            const std::vector<CGRect> shown = carets();
            ASSERT_EQ(shown.size(), expected.size());
            for (size_t at = 0; at < shown.size(); ++at) {
                EXPECT_EQ(shown[at].origin.y, expected[at].origin.y) << "the caret at " << at;
                EXPECT_NEAR(shown[at].origin.x, expected[at].origin.x, 0.5) << "the caret at " << at;
            }

            // Each key from its end of the text meets every place once (a
            // CR LF is one) and stops at the other end.
            const size_t count = shown.size() - 1;
            size_t places = count;
            for (size_t at = draft.find("\r\n"); at != std::string::npos; at = draft.find("\r\n", at + 2)) --places;
            for (const bool right : {true, false}) {
                SCOPED_TRACE(right ? "Right" : "Left");
                const bool fromStart = right != script.rightToLeft;
                app->text->setSelectedRange(NSMakeRange(fromStart ? 0 : count, 0));
                const std::vector<size_t> met = walk(right ? UIKey::Right : UIKey::Left);
                EXPECT_EQ(met.size(), places);
                EXPECT_EQ(std::set<size_t>(met.begin(), met.end()).size(), met.size()) << "no place twice";
                EXPECT_EQ(met.empty() ? size_t(-1) : met.back(), fromStart ? count : 0);
            }
            EXPECT_EQ(app->text->text(), draft);
        }
    }
}
