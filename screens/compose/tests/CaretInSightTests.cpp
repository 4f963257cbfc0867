// The post composer keeps the body's caret in sight as the keys move it:
// a reply quoting a long post, opened as the thread screen opens it, shows
// its caret where the person writes, and Up, Down, Home, End, and Left and
// Right across lines leave the caret on the part of the page that shows,
// under the navigation bar and above the keys, in drafts of Latin, Hebrew
// and Arabic paragraphs, on the phone (upright and turned) and the tablet,
// as does a key with nowhere to take it; Tab from a new thread's subject
// shows the body's caret on its line.
#include "lattice/navigator/LTBaseNavigationController.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/views/LTTextEditor.h"
#include "lattice/views/LTTextView.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/tests/support/CharacterCount.h"
#include "platform/ui/tests/support/TurnSupport.h"
#include "screens/compose/ZDMessageController.h"
#include "screens/compose/tests/ComposeScreenFixtures.h"

#include <random>
#include <string>
#include <vector>

namespace zd {
namespace {

struct Script {
    const char* name;
    std::vector<std::string> words;
};

const Script kScripts[] = {
    {"Latin",
     {"the", "glue", "clamps", "were", "set", "overnight", "and", "oak", "ribs", "bent", "in", "a", "steam", "box",
      "plans", "for", "workshop", "drawer", "walnut", "I", "think", "this", "is", "good", "idea", "thanks", "reply",
      "tomorrow", "morning", "with", "friends", "new", "book", "about", "joinery"}},
    {"Hebrew",
     {"שלום", "עולם", "היום", "אנחנו", "נפגשנו", "בפורום", "תודה", "רבה", "על", "התשובה", "המהירה", "אני", "חושב",
      "שזה", "רעיון", "טוב", "מאוד", "בבית", "עם", "החברים", "ספר", "חדש", "מחר", "בבוקר", "עבודה", "הדבק", "נגרות"}},
    {"Arabic",
     {"مرحبا", "بالعالم", "شكرا", "جزيلا", "على", "الرد", "السريع", "أنا", "أعتقد", "أن", "هذه", "فكرة", "جيدة",
      "جدا", "في", "البيت", "مع", "الأصدقاء", "كتاب", "جديد", "غدا", "صباحا", "العمل", "الخشب", "الورشة"}},
};

// Paragraphs of sentences of the script's words, now and then a number or
// a Latin word among them, as people write: at least `bytes` of them, the
// same for a seed on every run.
std::string paragraphsOf(const Script& script, size_t bytes, unsigned seed) {
    std::mt19937 random(seed);
    auto pick = [&](size_t n) { return size_t(random() % n); };
    const std::vector<std::string>& latin = kScripts[0].words;
    std::string text;
    while (text.size() < bytes) {
        const size_t sentences = 1 + pick(6);
        for (size_t s = 0; s < sentences; ++s) {
            const size_t words = 4 + pick(14);
            for (size_t w = 0; w < words; ++w) {
                if (w > 0) text += ' ';
                const size_t roll = pick(20);
                if (roll == 0) text += std::to_string(1 + pick(2024));
                else if (roll == 1) text += latin[pick(latin.size())];
                else text += script.words[pick(script.words.size())];
            }
            text += s + 1 < sentences ? ". " : ".";
        }
        text += '\n';
    }
    return text;
}

// A reply's body as the thread screen quotes a post.
std::string quoting(const std::string& post) { return "[QUOTE=\"mallory\"]" + post + "[/QUOTE]\n\n"; }

class CaretInSightTest : public test::ComposeScreenTest {
protected:
    void SetUp() override {
        ComposeScreenTest::SetUp();
        root = make<test::TurningRoot>();
        app->window->addSubview(root->view());
    }

    // A reply with the body given, made and shown as the thread screen
    // makes and shows one.
    Ref<ZDMessageController> reply(const std::string& body) {
        auto composer = make<ZDMessageController>(Value(std::int64_t(demo_seed::WoodworkingForumID)),
                                                  Value(std::int64_t(demo_seed::LongThreadID)));
        composer->setFields({});
        composer->setBody(body);
        composer->setCanAttach(true);
        composer->setPostType(ZDMessageController::NewReply);
        auto navigation = make<LTBaseNavigationController>();
        navigation->pushViewController(composer, false);
        root->presentModalViewController(navigation, true);
        driver->runUntilIdle();
        return composer;
    }
    void close(ZDMessageController& composer) {
        composer.cancel(false);
        driver->runUntilIdle();
    }

    const Ref<LTTextView>& body(ZDMessageController& composer) { return composer.textEditor()->textView(); }

    // The caret's rectangle on the screen.
    CGRect caretOnScreen(ZDMessageController& composer) {
        const Ref<LTTextView>& text = body(composer);
        const NSRange at = text->selectedRange();
        const CGRect inWindow = text->convertRectToView(text->caretRectForPosition(at.location + at.length), nullptr);
        return CGRectApplyAffineTransform(inWindow, text->window()->transformToSuperview());
    }

    // Whether a person sees the whole caret: a finger at its top and at its
    // bottom would reach the body, not the navigation bar, the keys or the
    // page's edge.
    ::testing::AssertionResult caretShows(ZDMessageController& composer) {
        const CGRect caret = caretOnScreen(composer);
        const Ref<UIView> text = body(composer);
        const CGPoint top = CGPointMake(CGRectGetMidX(caret), CGRectGetMinY(caret) + 0.5);
        const CGPoint bottom = CGPointMake(CGRectGetMidX(caret), CGRectGetMaxY(caret) - 0.5);
        if (driver->reaches(text, top) && driver->reaches(text, bottom)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the caret at " << NSStringFromCGRect(caret) << " is out of sight: the page shows "
               << NSStringFromCGRect(CGRectApplyAffineTransform(
                      composer.scrollView()->convertRectToView(composer.scrollView()->bounds(), nullptr),
                      text->window()->transformToSuperview()))
               << ", the keys lie at " << NSStringFromCGRect(driver->application()->keyboardFrame());
    }

    // Taps the body's first line, as a person does who scrolled the page
    // to its top with the wheel.
    void tapFirstLine(ZDMessageController& composer) {
        composer.scrollView()->setContentOffset(CGPointZero);
        driver->runUntilIdle();
        const Ref<LTTextView>& text = body(composer);
        const CGRect first = text->caretRectForPosition(0);
        const CGPoint inWindow = text->convertPointToView(CGPointMake(30, CGRectGetMidY(first)), nullptr);
        driver->tapAt(CGPointApplyAffineTransform(inWindow, text->window()->transformToSuperview()));
        driver->runUntilIdle();
    }

    // Presses the key and checks that the caret shows after it.
    void press(ZDMessageController& composer, UIKey key) {
        driver->pressKey(key);
        ++keys;
        EXPECT_TRUE(caretShows(composer)) << "after key " << keys << " (" << nameOf(key) << "), the caret at "
                                          << body(composer)->selectedRange().location;
    }
    static const char* nameOf(UIKey key) {
        switch (key) {
        case UIKey::Up: return "Up";
        case UIKey::Down: return "Down";
        case UIKey::Left: return "Left";
        case UIKey::Right: return "Right";
        case UIKey::Home: return "Home";
        case UIKey::End: return "End";
        default: return "another key";
        }
    }

    // A walk of the keys from where the caret stands: runs of Up and Down,
    // Home and End, and Left and Right over a line's edge to the line
    // before or after and back, checked after every key.
    void walk(ZDMessageController& composer, unsigned seed) {
        std::mt19937 random(seed);
        for (int run = 0; run < 24; ++run) {
            const int count = 1 + int(random() % 12);
            switch (random() % 6) {
            case 0:
                for (int i = 0; i < count; ++i) press(composer, UIKey::Down);
                break;
            case 1:
                for (int i = 0; i < count; ++i) press(composer, UIKey::Up);
                break;
            case 2: press(composer, UIKey::Home); break;
            case 3: press(composer, UIKey::End); break;
            case 4:
                press(composer, UIKey::End);
                for (int i = 0; i < 1 + count % 3; ++i) press(composer, UIKey::Right);
                for (int i = 0; i < 1 + count % 3; ++i) press(composer, UIKey::Left);
                break;
            case 5:
                press(composer, UIKey::Home);
                for (int i = 0; i < 1 + count % 3; ++i) press(composer, UIKey::Left);
                for (int i = 0; i < 1 + count % 3; ++i) press(composer, UIKey::Right);
                break;
            }
        }
    }

    // Drafts of several screens of paragraphs in each script, and one that
    // fits the page: walked from where the reply opens (the end), and from the
    // first line, tapped after the page was scrolled to its top. A page that
    // fits is never scrolled.
    void theKeysKeepTheCaretInSight(UIInterfaceOrientation orientation) {
        driver->rotate(orientation);
        for (const Script& script : kScripts) {
            for (const bool isShort : {false, true}) {
                SCOPED_TRACE(std::string(script.name) + (isShort ? ", a short reply" : ", a long quote"));
                const unsigned seed = unsigned(script.name[0]);
                const std::string words = script.words[0] + " " + script.words[1] + ".\n" + script.words[2];
                Ref<ZDMessageController> composer = reply(isShort ? words : quoting(paragraphsOf(script, 24 << 10, seed)));
                const Ref<UIScrollView>& page = composer->scrollView();
                // On the phone upright and on the tablet the page holds the short reply.
                const bool fits = page->contentSize().height <= page->bounds().size.height;
                if (!isShort) {
                    ASSERT_FALSE(fits);
                }
                ASSERT_TRUE(composer->textEditor()->isMultiline());
                EXPECT_TRUE(caretShows(*composer)) << "opened";
                walk(*composer, seed);
                tapFirstLine(*composer);
                ASSERT_EQ(body(*composer)->caretRectForPosition(body(*composer)->selectedRange().location).origin.y,
                          body(*composer)->caretRectForPosition(0).origin.y)
                    << "the tap put the caret on the first line";
                walk(*composer, seed + 1);
                if (fits) {
                    EXPECT_EQ(page->contentOffset().y, 0) << "a page that fits stays at its top";
                }
                close(*composer);
            }
        }
    }

    // A reply quoting a long post opens with the caret where the person
    // writes, after the quote, and the page scrolled the least that shows
    // it; from the quote's first line twenty presses of Down and twenty of
    // Up keep it in sight.
    void aLongQuoteOpensWithTheCaretInSight(const std::string& pictures) {
        for (const Script& script : kScripts) {
            SCOPED_TRACE(script.name);
            const std::string quote = quoting(paragraphsOf(script, 256 << 10, unsigned(script.name[0])));
            Ref<ZDMessageController> composer = reply(quote);
            const Ref<LTTextView>& text = body(*composer);
            ASSERT_TRUE(composer->textEditor()->isMultiline());
            EXPECT_EQ(text->selectedRange().location, test::characterOf(text->text(), text->text().size())) << "the caret after the quote";
            EXPECT_TRUE(caretShows(*composer)) << "opened";
            const Ref<UIScrollView>& page = composer->scrollView();
            EXPECT_LE(CGRectGetMaxY(text->convertRectToView(text->caretRectForPosition(text->selectedRange().location),
                                                            page.get())),
                      page->contentSize().height)
                << "the page reaches down to the caret";
            const bool drawn = script.name == std::string("Latin");
            if (drawn) {
                EXPECT_TRUE(driver->savePNG(test::picturePath("composer-long-quote-opened-" + pictures + ".png")));
            }
            tapFirstLine(*composer);
            for (int i = 0; i < 20; ++i) press(*composer, UIKey::Down);
            if (drawn) {
                EXPECT_TRUE(driver->savePNG(test::picturePath("composer-long-quote-down-twenty-" + pictures + ".png")));
            }
            for (int i = 0; i < 20; ++i) press(*composer, UIKey::Up);
            close(*composer);
        }
    }

    // The caret as it is drawn on the screen (the bounds of its colour)
    // within the area, in screen points; null when none shows there.
    static CGRect drawnCaret(const CGContext& screen, CGRect area) {
        const CGFloat s = screen.scaleFactor();
        area = CGRectIntersection(area, CGRectMake(0, 0, CGFloat(screen.pixelWidth()) / s, CGFloat(screen.pixelHeight()) / s));
        CGRect found = CGRectNull;
        for (long y = long(area.origin.y * s); y < long(CGRectGetMaxY(area) * s); ++y)
            for (long x = long(area.origin.x * s); x < long(CGRectGetMaxX(area) * s); ++x) {
                const RGBA8 p = screen.pixelAt(size_t(x), size_t(y));
                if (p.b > 200 && p.r < 120 && p.g < 150) found = CGRectUnion(found, CGRectMake(x / s, y / s, 1 / s, 1 / s));
            }
        return found;
    }

    // A new thread as the forum screen opens one, its body as given (a
    // draft put back holds one), the prefix chooser closed by Done where
    // it is a sheet; the subject is typed, then Tab takes the caret into
    // the body. It shows on the line of its place, as it does once a letter
    // is typed there and taken back.
    void tabFromTheSubjectShowsTheCaretOnItsLine() {
        struct Case {
            const char* what;
            std::string body;
            bool prefixes;
        };
        const Case cases[] = {
            {"an empty body", "", false},
            {"an empty body, after the prefix chooser", "", true},
            {"a quoting body", quoting(paragraphsOf(kScripts[0], 400, 3)), false},
            {"a quoting body, after the prefix chooser", quoting(paragraphsOf(kScripts[1], 400, 4)), true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            auto composer = make<ZDMessageController>(Value(std::int64_t(demo_seed::WoodworkingForumID)), Value());
            composer->setFields({make<LTMessageSubjectField>("Subject", true)});
            if (c.prefixes) {
                composer->setPrefixes(Array{Dictionary{{"prefixid", "7"}, {"prefixcaption", "Question"}},
                                            Dictionary{{"prefixid", "8"}, {"prefixcaption", "Finished"}}});
            }
            composer->setCanAttach(true);
            if (!c.body.empty()) composer->setBody(c.body);
            auto navigation = make<LTBaseNavigationController>();
            navigation->pushViewController(composer, false);
            root->presentModalViewController(navigation, true);
            driver->runUntilIdle();
            if (composer->isPrefixSheetShown()) {
                composer->doneActionSheet();
                driver->runUntilIdle();
            }
            ASSERT_EQ(composer->fieldIndexOfFirstResponder(), 0) << "the subject has the caret";
            driver->typeText("Steam box plans");
            driver->pressKey(UIKey::Tab);
            ASSERT_EQ(composer->fieldIndexOfFirstResponder(), 1) << "Tab took the caret into the body";

            EXPECT_TRUE(composer->textEditor()->isMultiline()) << "the body in the form a key gives it";
            if (composer->textEditor()->isMultiline()) {
                EXPECT_TRUE(caretShows(*composer));
            }
            const Ref<CGContext> tabbed = driver->renderScreen();
            if (c.prefixes && c.body.empty()) {
                EXPECT_TRUE(driver->savePNG(test::picturePath(std::string("composer-tab-into-the-body-") +
                                                              (LTIsPad() ? "tablet" : "phone") + ".png")));
            }

            driver->typeText("x");
            driver->pressBackspace();
            driver->runUntilIdle();
            const CGRect line = caretOnScreen(*composer);
            const CGRect around = CGRectInset(line, -20, -60);
            const CGRect shown = drawnCaret(*tabbed, around);
            ASSERT_FALSE(CGRectIsNull(shown)) << "a caret shows near its line " << NSStringFromCGRect(line);
            EXPECT_NEAR(shown.origin.y, line.origin.y, 0.5) << "on its line, not " << shown.origin.y - line.origin.y << " below";
            EXPECT_NEAR(shown.size.height, line.size.height, 0.5);
            EXPECT_NEAR(shown.origin.x, line.origin.x, 1);
            EXPECT_EQ(NSStringFromCGRect(drawnCaret(*driver->renderScreen(), around)), NSStringFromCGRect(shown))
                << "where a letter typed and taken back leaves it";
            composer->discardDraft();
            close(*composer);
        }
    }

    // A key that finds nowhere to take the caret (Down on the last line,
    // Up, Left or Home at the start) still shows it, wherever the page was
    // scrolled (by the wheel, say).
    void aKeyWithNowhereToGoShowsTheCaret() {
        struct Case {
            const char* what;
            bool atTheStart;
            UIKey key;
        };
        const Case cases[] = {
            {"Down at the end", false, UIKey::Down},
            {"End at the end", false, UIKey::End},
            {"Right at the end", false, UIKey::Right},
            {"Up at the start", true, UIKey::Up},
            {"Left at the start", true, UIKey::Left},
            {"Home at the start", true, UIKey::Home},
        };
        Ref<ZDMessageController> composer = reply(quoting(paragraphsOf(kScripts[0], 24 << 10, 5)));
        const Ref<UIScrollView>& page = composer->scrollView();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            if (c.atTheStart) {
                tapFirstLine(*composer);
                driver->pressKey(UIKey::Home);
            } else {
                body(*composer)->setSelectedRange(NSMakeRange(test::characterOf(body(*composer)->text(), 1 << 30), 0));
            }
            const NSRange before = body(*composer)->selectedRange();
            page->setContentOffset(
                CGPointMake(0, c.atTheStart ? page->contentSize().height - page->bounds().size.height : 0));
            driver->runUntilIdle();
            ASSERT_FALSE(caretShows(*composer));
            driver->pressKey(c.key);
            ASSERT_EQ(body(*composer)->selectedRange(), before) << "the key had nowhere to go";
            EXPECT_TRUE(caretShows(*composer));
        }
        close(*composer);
    }

    Ref<test::TurningRoot> root;
    int keys = 0;
};

class TabletCaretInSightTest : public CaretInSightTest {
protected:
    UITestDriver::Options driverOptions() const override {
        UITestDriver::Options options;
        options.profile = UIDeviceProfile::tablet();
        return options;
    }
};

} // namespace

TEST_F(CaretInSightTest, TheKeysKeepTheCaretInSight) { theKeysKeepTheCaretInSight(UIInterfaceOrientationPortrait); }
TEST_F(CaretInSightTest, TheKeysKeepTheCaretInSightTurned) {
    theKeysKeepTheCaretInSight(UIInterfaceOrientationLandscapeLeft);
}
TEST_F(TabletCaretInSightTest, TheKeysKeepTheCaretInSight) {
    theKeysKeepTheCaretInSight(UIInterfaceOrientationPortrait);
}

TEST_F(CaretInSightTest, AKeyWithNowhereToGoShowsTheCaret) { aKeyWithNowhereToGoShowsTheCaret(); }
TEST_F(CaretInSightTest, ALongQuoteOpensWithTheCaretInSight) { aLongQuoteOpensWithTheCaretInSight("phone"); }
TEST_F(TabletCaretInSightTest, ALongQuoteOpensWithTheCaretInSight) { aLongQuoteOpensWithTheCaretInSight("tablet"); }

TEST_F(CaretInSightTest, TabFromTheSubjectShowsTheCaretOnItsLine) { tabFromTheSubjectShowsTheCaretOnItsLine(); }
TEST_F(TabletCaretInSightTest, TabFromTheSubjectShowsTheCaretOnItsLine) { tabFromTheSubjectShowsTheCaretOnItsLine(); }

} // namespace zd
