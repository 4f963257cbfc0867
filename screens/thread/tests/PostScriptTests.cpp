// Posts in a right-to-left script on the thread screen, as a member posts
// them through the add-on and the screen shows them on a phone and a
// tablet, with the posters' signatures hidden and shown: set from the
// right of the post's text, the full stop at the left end of the line,
// while a Latin post beside them starts at the left. Posts with a bold
// word, a link, a smiley or a quote read as Pango sets the whole
// paragraph, and a link in one opens where it is drawn.
#include "core/addon/ZDFormDataRequest.h"
#include "core/codecs/JSONAdditions.h"
#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/text/LTStyledFrame.h"
#include "lattice/text/LTStyledLinkNode.h"
#include "lattice/text/tests/ParagraphPlaces.h"
#include "lattice/views/LTContentLinks.h"
#include "lattice/views/LTStyledTextLabel.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UITableView.h"
#include "screens/thread/PostTableItem.h"
#include "screens/thread/PostTableItemCell.h"
#include "screens/thread/tests/support/ThreadScreenFixture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zd::test {
namespace {

namespace seed = demo_seed;

const std::string kShortHebrew = "שלום עולם, זה פוסט בעברית.";
const std::string kLongHebrew =
    "זהו פוסט ארוך בעברית שנכתב כדי לבדוק איך נראות כמה שורות של טקסט מימין לשמאל בשרשור. "
    "כל שורה צריכה להתחיל בקצה הימני של הפוסט ולהסתיים בצד השמאלי שלו, כמו שקוראים אותה. "
    "הנקודה שבסוף המשפט האחרון עומדת בקצה השמאלי של השורה.";
const std::string kSecondParagraph = "ופסקה שנייה אחרי ירידת שורה.";
const std::string kLatin = "Hello world, this is a post in English.";

// Where dark ink lies in a band of the screen, in points; -1 for none.
struct Ink {
    double left = -1, right = -1;
    bool any() const { return left >= 0; }
};

Ink inkIn(const CGContext& shot, CGRect band) {
    const double scale = shot.scaleFactor();
    auto pixels = [&](CGFloat at, size_t limit) {
        return std::min(limit, size_t(std::max<CGFloat>(0, at) * scale));
    };
    Ink ink;
    for (size_t y = pixels(band.origin.y, shot.pixelHeight()); y < pixels(CGRectGetMaxY(band), shot.pixelHeight()); ++y)
        for (size_t x = pixels(band.origin.x, shot.pixelWidth()); x < pixels(CGRectGetMaxX(band), shot.pixelWidth()); ++x) {
            const RGBA8 pixel = shot.pixelAt(x, y);
            if (pixel.a < 128 || pixel.r > 110 || pixel.g > 110 || pixel.b > 110) continue;
            const double at = double(x) / scale;
            ink.left = ink.left < 0 ? at : std::min(ink.left, at);
            ink.right = std::max(ink.right, at + 1 / scale);
        }
    return ink;
}

// Where a post's body shows on the thread screen.
class PostScriptFixture : public ThreadScreenFixture {
protected:
    // The body's text on screen: the label less its inset.
    static CGRect textArea(PostTableItemCell& cell) {
        const Ref<LTStyledTextLabel>& label = cell.postBodyLabel();
        return UIEdgeInsetsInsetRect(lt::screenFrame(*label), label->contentInset());
    }
};

class PostScriptTest : public PostScriptFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { setUpWith(GetParam() ? UIDeviceProfile::tablet() : UIDeviceProfile::phone()); }
};

TEST_P(PostScriptTest, AHebrewPostIsSetFromTheRightAndALatinOneFromTheLeft) {
    logIn();
    setPreference("ZD_JUMP_TO_WHERE", 2);
    const Value thread = send({{"cmd", "post_message"},
                               {"forumid", std::to_string(seed::ShowAndTellForumID)},
                               {"subject", "שרשור בעברית"},
                               {"message", kShortHebrew}});
    const std::string threadID = std::to_string(thread["threadid"].integerValue());
    auto reply = [&](const std::string& message) {
        return send({{"cmd", "post_reply"}, {"threadid", threadID}, {"message", message}})["postid"].integerValue();
    };
    const std::int64_t shortID = thread["postid"].integerValue();
    const std::int64_t longID = reply(kLongHebrew + "\n" + kSecondParagraph);
    const std::int64_t latinID = reply(kLatin);

    struct Post {
        const char* name;
        std::int64_t id;
        std::string firstParagraph;
        bool rightToLeft;
    };
    const Post posts[] = {
        {"one line of Hebrew", shortID, kShortHebrew, true},
        {"lines of Hebrew", longID, kLongHebrew, true},
        {"Latin", latinID, kLatin, false},
    };
    for (bool signatures : {false, true}) {
        SCOPED_TRACE(signatures ? "signatures shown" : "signatures hidden");
        setPreference("ZD_SHOW_SIGNATURES", signatures);
        auto screen = openThread("zd://threadTableView/" + threadID);
        ASSERT_TRUE(screen);
        const Ref<UIFont> font = UIFont::systemFontOfSize(PostTableItemCell::bodyFontSize(data().pFontSize()));
        const CGFloat line = font->lineHeight();
        for (const Post& post : posts) {
            SCOPED_TRACE(post.name);
            Ref<PostTableItemCell> cell = showPost(*screen, post.id);
            ASSERT_TRUE(cell);
            Ref<CGContext> shot = driver->renderScreen();
            EXPECT_TRUE(driver->savePNG(test::picturePath(std::string("post-script-") + (GetParam() ? "tablet-" : "phone-") +
                                                          (signatures ? "signed-" : "") + std::to_string(post.id) + ".png")));
            const CGRect area = textArea(*cell);
            const double start = CGRectGetMinX(area), end = CGRectGetMaxX(area);
            const int lines = int(std::lround(
                sizeWithFont(post.firstParagraph, font, CGSizeMake(area.size.width, std::numeric_limits<CGFloat>::max()))
                    .height /
                line));
            ASSERT_GE(lines, 1);
            if (post.id == longID) {
                EXPECT_GE(lines, 3);
            }
            for (int i = 0; i < lines; ++i) {
                SCOPED_TRACE("line " + std::to_string(i));
                // The ink of a fallback font's tall letters reaches into the
                // lines beside it, so the line is read between: its letters'
                // bodies, and the foot where a full stop sits. A pixel or
                // two of slack for ink beside the text's edges.
                const CGFloat top = area.origin.y + i * line;
                const CGRect bodies = CGRectMake(start - 2, top + line * 0.3, area.size.width + 4, line * 0.4);
                const CGRect feet = CGRectMake(start - 2, top + line * 0.7, area.size.width + 4, line * 0.16);
                const Ink ink = inkIn(*shot, CGRectUnion(bodies, feet));
                ASSERT_TRUE(ink.any());
                if (!post.rightToLeft) {
                    EXPECT_LT(ink.left, start + 3) << "from the left edge of the text";
                    EXPECT_LT(ink.right, end - 20);
                    continue;
                }
                EXPECT_GT(ink.right, end - 4) << "from the right edge of the text, " << start << " to " << end;
                EXPECT_LE(ink.right, end + 1);
                if (i + 1 < lines) continue;
                // The full stop ends the paragraph at the left: at the foot
                // of the line, apart from every letter.
                EXPECT_GT(ink.left, start + 3) << "a last line shorter than the text";
                EXPECT_LE(inkIn(*shot, feet).left + 2, inkIn(*shot, bodies).left) << "the full stop at the left end";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PhoneAndTablet, PostScriptTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tablet" : "Phone"; });

// The same sentence as a member writes it with a bold word first, in the
// middle and last, a link, a smiley, and quoted under its poster's name.
struct Markup {
    const char* name;
    std::string (*write)(const std::vector<std::string>& words);
    bool quote = false;
};

const Markup kMarkups[] = {
    {"a bold word first", [](const std::vector<std::string>& w) { return "[b]" + w[0] + "[/b] " + test::joinedWords(w, 1, w.size()); }},
    {"a bold word in the middle",
     [](const std::vector<std::string>& w) {
         return test::joinedWords(w, 0, 3) + " [b]" + test::joinedWords(w, 3, 5) + "[/b] " + test::joinedWords(w, 5, w.size());
     }},
    {"a bold word last",
     [](const std::vector<std::string>& w) { return test::joinedWords(w, 0, w.size() - 1) + " [b]" + w.back() + "[/b]"; }},
    {"a link",
     [](const std::vector<std::string>& w) {
         return test::joinedWords(w, 0, 2) + " [url=https://example.com/post]" + test::joinedWords(w, 2, 5) + "[/url] " + test::joinedWords(w, 5, w.size());
     }},
    {"a smiley", [](const std::vector<std::string>& w) { return test::joinedWords(w, 0, 4) + " :) " + test::joinedWords(w, 4, w.size()); }},
    {"a quote with its name",
     [](const std::vector<std::string>& w) { return "[quote=" + w[0] + "]" + test::joinedWords(w, 1, w.size()) + "[/quote]"; },
     /*quote=*/true},
};

// The quote box's padding in the app's style sheet.
constexpr CGFloat kQuotePadding = 13;

// The same posts on a phone, through the post rows as the screen wires them.
class PostMarkupScriptTest : public PostScriptFixture {
protected:
    void SetUp() override { setUpWith(UIDeviceProfile::phone()); }
    void TearDown() override {
        LTSetContentLinkHandler({});
        PostScriptFixture::TearDown();
    }

    // A thread of the member's posts, one a message; answers the thread's
    // address and each post's id.
    std::pair<std::string, std::vector<std::int64_t>> postThread(const std::vector<std::string>& messages) {
        const Value thread = send({{"cmd", "post_message"},
                                   {"forumid", std::to_string(seed::ShowAndTellForumID)},
                                   {"subject", "שרשור"},
                                   {"message", messages.front()}});
        const std::string threadID = std::to_string(thread["threadid"].integerValue());
        std::vector<std::int64_t> ids{thread["postid"].integerValue()};
        for (size_t i = 1; i < messages.size(); ++i)
            ids.push_back(send({{"cmd", "post_reply"}, {"threadid", threadID}, {"message", messages[i]}})["postid"].integerValue());
        return {"zd://threadTableView/" + threadID, ids};
    }
};

TEST_F(PostMarkupScriptTest, PostsWithMarkupReadAsPangoSetsTheWholeParagraph) {
    logIn();
    setPreference("ZD_JUMP_TO_WHERE", 2);
    setPreference("ZD_SHOW_SIGNATURES", false);
    struct Case {
        std::string name;
        const test::BidiSentence* script;
        const Markup* markup;
    };
    for (const test::BidiSentence& script : test::bidiSentences()) {
        // A thread a script, its posts on one page.
        std::vector<Case> cases;
        std::vector<std::string> messages;
        for (const Markup& markup : kMarkups) {
            cases.push_back({std::string(script.name) + ", " + markup.name, &script, &markup});
            messages.push_back(markup.write(script.words));
        }
        const auto [address, ids] = postThread(messages);
        auto screen = openThread(address);
        ASSERT_TRUE(screen);
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].name);
            Ref<PostTableItemCell> cell = showPost(*screen, ids[i]);
            ASSERT_TRUE(cell);
            const Ref<LTStyledText>& text = cell->postBodyLabel()->text();
            ASSERT_TRUE(text && text->rootFrame());
            const Ref<UIFont> font = text->font();
            ASSERT_TRUE(font);
            const LTStyledFrame* first = text->rootFrame().get();
            CGFloat left = 0, width = text->width();
            std::vector<const LTStyledFrame*> runs;
            if (cases[i].markup->quote) {
                // The name's line inside the quote: the quoted words after the
                // line break are a paragraph of one run, which the platform sets.
                for (; first && !first->firstChildFrame(); first = first->nextFrame().get()) {}
                ASSERT_TRUE(first);
                left = first->x() + kQuotePadding;
                width = first->width() - 2 * kQuotePadding;
                const std::string name = cases[i].script->words[0] + " wrote:";
                for (const LTStyledFrame* run : runsOf(first->firstChildFrame().get()))
                    if (paragraphOf(runs) != name) runs.push_back(run);
                ASSERT_EQ(paragraphOf(runs), name);
            } else {
                runs = runsOf(first);
                ASSERT_EQ(paragraphOf(runs), messages[i].find(":)") != std::string::npos
                                                 ? test::joinedWords(cases[i].script->words, 0, 4) + " \xEF\xBF\xBC " +
                                                       test::joinedWords(cases[i].script->words, 4, cases[i].script->words.size())
                                                 : test::joinedWords(cases[i].script->words, 0, cases[i].script->words.size()));
            }
            expectRunsWherePangoSetsThem(runs, left, width, font);
        }
        EXPECT_TRUE(driver->savePNG(test::picturePath(std::string("post-markup-") + script.name + ".png")));
    }
}

// A link in a Hebrew post opens where it is drawn: pressed, it lights
// round its words and nothing beside them; let go, it opens; a tap on the
// words beside it opens nothing.
TEST_F(PostMarkupScriptTest, ALinkInARightToLeftPostOpensWhereItIsDrawn) {
    logIn();
    setPreference("ZD_JUMP_TO_WHERE", 2);
    const std::string link = "https://example.com/hebrew";
    const auto [address, ids] = postThread({"שלום לכולם, ראו את [url=" + link + "]הקישור הזה[/url] בבקשה, תודה."});
    auto screen = openThread(address);
    ASSERT_TRUE(screen);
    Ref<PostTableItemCell> cell = showPost(*screen, ids[0]);
    ASSERT_TRUE(cell);
    const Ref<LTStyledTextLabel>& label = cell->postBodyLabel();
    // The runs before the link, the link's, and those after it.
    std::vector<const LTStyledFrame*> beforeRuns, linkRuns, afterRuns;
    for (const LTStyledFrame* run : runsOf(label->text()->rootFrame().get())) {
        auto* words = dynamic_cast<const LTStyledTextFrame*>(run);
        if (!words || words->text().find_first_not_of(' ') == std::string::npos) continue;
        if (dynamic_cast<LTStyledLinkNode*>(run->element().get())) linkRuns.push_back(run);
        else (linkRuns.empty() ? beforeRuns : afterRuns).push_back(run);
    }
    ASSERT_FALSE(linkRuns.empty());
    ASSERT_FALSE(beforeRuns.empty());
    ASSERT_FALSE(afterRuns.empty());
    std::vector<const LTStyledFrame*> otherRuns = beforeRuns;
    otherRuns.insert(otherRuns.end(), afterRuns.begin(), afterRuns.end());
    const UIEdgeInsets inset = label->contentInset();
    auto onScreen = [&](CGRect frame) {
        return label->convertRectToView(CGRectOffset(frame, inset.left, inset.top), nullptr);
    };
    auto middle = [&](const LTStyledFrame& run) {
        const CGRect rect = onScreen(run.bounds());
        return CGPointMake(CGRectGetMidX(rect), CGRectGetMidY(rect));
    };
    // The share of a rectangle's pixels in the pressed link's grey.
    auto lit = [&](const CGContext& shot, CGRect rect) {
        const double scale = shot.scaleFactor();
        size_t grey = 0, all = 0;
        for (size_t y = size_t(rect.origin.y * scale); y < size_t(CGRectGetMaxY(rect) * scale); ++y)
            for (size_t x = size_t(rect.origin.x * scale); x < size_t(CGRectGetMaxX(rect) * scale); ++x, ++all) {
                const RGBA8 pixel = shot.pixelAt(x, y);
                grey += std::abs(pixel.r - 191) < 6 && std::abs(pixel.g - 191) < 6 && std::abs(pixel.b - 191) < 6;
            }
        return all ? double(grey) / double(all) : 0.0;
    };
    std::vector<std::string> opened;
    LTSetContentLinkHandler([&](const std::string& URL) { opened.push_back(URL); });

    // The link's words stand left of the words before it and right of
    // those after it, as Hebrew reads.
    for (const LTStyledFrame* run : linkRuns) {
        EXPECT_LT(run->x() + run->width(), beforeRuns.back()->x() + 0.01);
        EXPECT_GT(run->x(), afterRuns.front()->x() + afterRuns.front()->width() - 0.01);
    }
    const CGPoint press = middle(*linkRuns.front());
    const double before = lit(*driver->renderScreen(), onScreen(linkRuns.front()->bounds()));
    driver->application()->handleTouches(UITouchPhaseBegan, {press});
    driver->runUntilIdle();
    Ref<CGContext> pressed = driver->renderScreen();
    EXPECT_TRUE(driver->savePNG(test::picturePath("post-link-pressed-hebrew.png")));
    for (const LTStyledFrame* run : linkRuns) EXPECT_GT(lit(*pressed, onScreen(run->bounds())), 0.5) << "lit round its words";
    for (const LTStyledFrame* run : otherRuns) EXPECT_LT(lit(*pressed, onScreen(run->bounds())), 0.1) << "nothing beside it lit";
    EXPECT_LT(before, 0.1);
    driver->application()->handleTouches(UITouchPhaseEnded, {press});
    driver->runUntilIdle();
    EXPECT_EQ(opened, std::vector<std::string>{link});

    opened.clear();
    for (const LTStyledFrame* run : otherRuns) {
        driver->application()->handleTouches(UITouchPhaseBegan, {middle(*run)});
        driver->runUntilIdle();
        driver->application()->handleTouches(UITouchPhaseEnded, {middle(*run)});
        driver->runUntilIdle();
    }
    EXPECT_TRUE(opened.empty()) << opened.front();
}

} // namespace
} // namespace zd::test
