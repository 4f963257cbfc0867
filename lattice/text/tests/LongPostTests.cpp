// Posts of any length: a post of one run of text is one frame as wide as
// the post, as tall as its lines, and drawing it draws what is in sight
// rather than every line; a long right-to-left paragraph among other
// nodes is read once, however many nodes it has.
#include "lattice/text/tests/TextTestSupport.h"

#include "lattice/text/LTStyledFrame.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/tests/support/ReferenceLayout.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <random>
#include <set>

using namespace zd;
using namespace zd::test;

namespace {

constexpr CGFloat kWidth = 300;

std::string repeated(std::string_view piece, size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += piece;
    return text;
}

class LongPostTest : public StyledTextTest {
protected:
    Ref<LTStyledText> laidOut(std::string_view markup) {
        Ref<LTStyledText> text = LTStyledText::textFromXHTML(markup, false, false);
        text->setFont(font);
        text->setWidth(kWidth);
        return text;
    }

    Ref<UIFont> font = UIFont::systemFontOfSize(14);
};

// The calls drawing makes with the post's top at `y` on a phone's screen.
std::vector<CGDrawingRecord> drawingCalls(LTStyledText& text, CGFloat y) {
    auto context = CGContext::createRecording(CGSizeMake(320, 480));
    UIGraphicsPushContext(context);
    text.drawAtPoint(CGPointMake(0, y), false);
    UIGraphicsPopContext();
    return *context->recordedCalls();
}

// What `draw` paints in black on a clear picture of the size.
Ref<CGContext> drawnInto(CGSize size, const std::function<void()>& draw) {
    auto context = CGContext::createImageContext(size, false, 1);
    context->setRGBFillColor(0, 0, 0, 1);
    UIGraphicsPushContext(context);
    draw();
    UIGraphicsPopContext();
    return context;
}

Ref<UIImage> picture() {
    UIGraphicsBeginImageContextWithOptions(CGSize{18, 18}, false, 1);
    UIGraphicsGetCurrentContext()->setRGBFillColor(1, 0.8, 0.1, 1);
    UIGraphicsGetCurrentContext()->fillRect(CGRect{{0, 0}, {18, 18}});
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// A sheet whose "counted" class is looked up anew each time (it builds no
// style, so none is kept), and counts how often.
class CountingSheet : public MarkupStyleSheet {
public:
    static const StyleTable& table() {
        static const StyleTable counting(&MarkupStyleSheet::table(), {{"counted", method(&CountingSheet::counted)}});
        return counting;
    }
    const StyleTable& styleTable() const override { return table(); }
    Ref<LTStyle> counted() {
        ++lookups;
        return nullptr;
    }
    size_t lookups = 0;
};

} // namespace

TEST_F(LongPostTest, ALongPlainPostIsOneFrameOfWholeLines) {
    const std::string body = repeated("Every post body is laid out in the width of the screen, line by line. ", 20 << 10);
    Ref<LTStyledText> text = laidOut(body);
    ASSERT_EQ(dump(text), "'" + body + "'");
    const CGSize whole = sizeWithFont(body, font, CGSizeMake(kWidth, 1e9));
    EXPECT_EQ(text->height(), whole.height);
    LTStyledFrame* frame = text->rootFrame().get();
    ASSERT_TRUE(dynamic_cast<LTStyledTextFrame*>(frame));
    EXPECT_FALSE(frame->nextFrame());
    EXPECT_EQ(frame->bounds(), CGRectMake(0, 0, kWidth, whole.height));
    const double lines = frame->height() / font->lineHeight();
    EXPECT_EQ(lines, std::round(lines));
}

TEST_F(LongPostTest, DrawingALongPostDrawsWhatIsInSight) {
    const std::string body = repeated("Every post body is laid out in the width of the screen, line by line. ", 200 << 10);
    for (const std::string& markup : {body, "<b>Bold</b> " + body}) {
        SCOPED_TRACE(markup.substr(0, 12));
        Ref<LTStyledText> text = laidOut(markup);
        ASSERT_GT(text->height(), 50000);
        for (CGFloat y : {CGFloat(0), -text->height() / 2, 480 - text->height()}) {
            size_t bytes = 0;
            for (const CGDrawingRecord& call : drawingCalls(*text, y))
                if (call.op == "showText") bytes += call.text.size();
            // A screenful is some 30 lines of 50 letters: drawn, and little more.
            EXPECT_GT(bytes, 1000u) << y;
            EXPECT_LT(bytes, 12000u) << y;
        }
    }

    // Text with a picture on every line: the pictures in sight are drawn.
    Ref<UIImage> image = picture();
    Ref<LTStyledNode> first, last;
    for (int i = 0; i < 3000; ++i) {
        auto words = make<LTStyledTextNode>("a line of words beside a picture ");
        auto smiley = make<LTStyledImageNode>();
        smiley->setImage(image);
        smiley->setWidth(18);
        smiley->setHeight(18);
        words->setNextSibling(smiley);
        if (last) last->setNextSibling(words);
        else first = words;
        last = smiley;
    }
    auto pictures = make<LTStyledText>(first);
    pictures->setFont(font);
    pictures->setWidth(kWidth);
    ASSERT_GT(pictures->height(), 20000);
    int drawn = 0;
    for (const CGDrawingRecord& call : drawingCalls(*pictures, -pictures->height() / 2)) drawn += call.op == "drawImage";
    EXPECT_GT(drawn, 10);
    EXPECT_LT(drawn, 100);
}

// A long post of every kind of paragraph (both directions, bold words,
// links, quotes, pictures in a line and floating beside it) drawn with its
// top anywhere draws each run and picture whose frame lies in sight once,
// and nothing else, however many frames lie before it.
TEST_F(LongPostTest, DrawingDrawsEveryRunInSightAndNoOther) {
    LTStyleSheet::setGlobalStyleSheet(make<FloatSheet>());
    const char* const kinds[] = {
        "<div class=\"quoted0\"><b>member</b> wrote:\nשלום לכולם, זה <b>פוסט</b> קצר על עבודה בעץ אלון.</div>",
        "Every <b>post</b> body is laid out in the <a href=\"zd://t/1\">width of the screen</a>, line by line.",
        "مرحبا <b>بالجميع</b>، هذه <zdimg src=\"bundle://s.png\" width=\"18\" height=\"18\"></zdimg> مشاركة "
        "<a href=\"zd://t/2\">قصيرة</a> باللغة العربية.",
        "<zdimg class=\"floatLeft\" src=\"bundle://f.png\" width=\"40\" height=\"60\"></zdimg>A picture floats "
        "beside these words, שלום עולם, while they wrap.",
    };
    std::string markup;
    for (int i = 0; i < 400; ++i) markup += std::string(kinds[i % 4]) + "\n";
    Ref<LTStyledText> text = LTStyledText::textFromXHTML(markup, /*lineBreaks=*/true, /*urls=*/false);
    // Every picture there, so each draws.
    const Ref<UIImage> image = picture();
    std::vector<LTStyledNode*> nodes{text->rootNode().get()};
    while (!nodes.empty()) {
        LTStyledNode* node = nodes.back();
        nodes.pop_back();
        if (!node) continue;
        nodes.push_back(node->nextSibling().get());
        if (auto* element = dynamic_cast<LTStyledElement*>(node)) nodes.push_back(element->firstChild().get());
        if (auto* smiley = dynamic_cast<LTStyledImageNode*>(node)) smiley->setImage(image);
    }
    text->setFont(font);
    text->setWidth(kWidth);
    ASSERT_GT(text->height(), 10000);

    // Every leaf frame, and what drawing it paints: a run one line of text,
    // a picture itself.
    std::vector<const LTStyledFrame*> leaves;
    std::vector<const LTStyledFrame*> pending{text->rootFrame().get()};
    while (!pending.empty()) {
        const LTStyledFrame* frame = pending.back();
        pending.pop_back();
        if (!frame) continue;
        pending.push_back(frame->nextFrame().get());
        pending.push_back(frame->firstChildFrame().get());
        auto* words = dynamic_cast<const LTStyledTextFrame*>(frame);
        if (dynamic_cast<const LTStyledImageFrame*>(frame) ||
            (words && words->text().find_first_not_of(" \n") != std::string::npos))
            leaves.push_back(frame);
    }
    // What stands on the screen is drawn; what stands within a glyph's
    // reach of it may be, as its ink may show; nothing further is.
    constexpr CGFloat kInk = 20, kScreen = 480;
    for (CGFloat top : {CGFloat(0), CGFloat(1000), text->height() / 3, text->height() / 2, text->height() - 300}) {
        SCOPED_TRACE(top);
        std::multiset<std::string> onScreen;
        size_t near = 0;
        for (const LTStyledFrame* leaf : leaves) {
            auto* words = dynamic_cast<const LTStyledTextFrame*>(leaf);
            const std::string shown = words ? words->text() : "(picture)";
            if (leaf->y() < top + kScreen - 1 && leaf->y() + leaf->height() > top + 1) onScreen.insert(shown);
            near += leaf->y() < top + kScreen + kInk && leaf->y() + leaf->height() > top - kInk;
        }
        std::multiset<std::string> painted;
        for (const CGDrawingRecord& call : drawingCalls(*text, -top)) {
            std::string shown = call.op == "drawImage" ? "(picture)" : call.text;
            if (call.op != "drawImage" && call.op != "showText") continue;
            // Without the marks a run is drawn with to give it its direction
            // and join its letters to the next run's.
            for (std::string_view mark : {"\xE2\x80\x8E", "\xE2\x80\x8F", "\xE2\x80\x8D"})
                for (size_t at; (at = shown.find(mark)) != std::string::npos;) shown.erase(at, mark.size());
            painted.insert(shown);
        }
        EXPECT_GT(onScreen.size(), 20u);
        EXPECT_TRUE(std::includes(painted.begin(), painted.end(), onScreen.begin(), onScreen.end()))
            << "everything on the screen is drawn";
        EXPECT_LE(painted.size(), near);
    }
}

// A long post in a script whose lines a fallback font sets taller than the
// post's font: its lines stand at the font's line height all the same, so
// the post is as tall as it draws, and it draws what Pango's own layout of
// its whole text draws, pixel for pixel.
TEST_F(LongPostTest, ALongChinesePostIsAsTallAsItDraws) {
    std::string body = repeated("論壇的每一個帖子都按屏幕的寬度排版，（測試）15 3.5。\n天氣很好。\n", 4300);
    body += "完";
    Ref<LTStyledText> text = laidOut(body);
    ASSERT_EQ(dump(text), "'" + body + "'");

    const CGSize whole = sizeWithFont(body, font, CGSizeMake(kWidth, 1e9));
    EXPECT_EQ(text->height(), whole.height);
    EXPECT_EQ(std::fmod(whole.height, font->lineHeight()), 0);

    const CGSize size = CGSizeMake(kWidth, whole.height + 20);
    auto post = drawnInto(size, [&] { text->drawAtPoint(CGPointZero, false); });
    if (auto png = UIImagePNGRepresentation(UIImage::imageWithCGImage(post->makeImage())))
        std::ofstream(test::picturePath("long-chinese-post.png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    // Pango's own layout of the whole text, its lines a line height apart.
    const test::ReferenceLayout reference(body, *font, {.width = kWidth});
    ASSERT_EQ(double(reference.lines().size()) * font->lineHeight(), whole.height);
    auto all = drawnInto(size, [&] {
        reference.draw(*UIGraphicsGetCurrentContext(), CGPointZero, font->lineHeight(), CGRectMake(0, 0, kWidth, whole.height));
    });
    const std::span<const std::uint8_t> postPixels = post->pixelData(), allPixels = all->pixelData();
    EXPECT_TRUE(std::equal(postPixels.begin(), postPixels.end(), allPixels.begin(), allPixels.end()))
        << "the post draws as its whole text";
    size_t inkBottom = 0;
    for (size_t y = 0; y < post->pixelHeight(); ++y)
        for (size_t x = 0; x < post->pixelWidth(); ++x)
            if (post->pixelAt(x, y).a != 0) inkBottom = y + 1;
    EXPECT_LE(CGFloat(inkBottom), whole.height) << "nothing drawn below the post";
    EXPECT_GT(CGFloat(inkBottom), whole.height - font->lineHeight()) << "its last line drawn";
}

// A post in a right-to-left script is set from the right edge of the post,
// its full stop at the left end of the line, as its readers read it; a
// paragraph of the other direction beside it keeps its own.
TEST_F(LongPostTest, ARightToLeftPostStartsAtTheRight) {
    const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D.";
    Ref<LTStyledText> text = laidOut(hebrew + "\nHello.");
    auto context =
        drawnInto(CGSizeMake(kWidth, 2 * font->lineHeight()), [&] { text->drawAtPoint(CGPointZero, false); });
    auto inkColumns = [&](int line) {
        std::pair<int, int> columns{-1, -1};
        for (size_t y = size_t(line * font->lineHeight()); y < size_t((line + 1) * font->lineHeight()); ++y)
            for (size_t x = 0; x < context->pixelWidth(); ++x)
                if (context->pixelAt(x, y).a > 128) {
                    columns.first = columns.first < 0 ? int(x) : std::min(columns.first, int(x));
                    columns.second = std::max(columns.second, int(x) + 1);
                }
        return columns;
    };
    const auto [hebrewLeft, hebrewRight] = inkColumns(0);
    const auto [latinLeft, latinRight] = inkColumns(1);
    EXPECT_GT(hebrewRight, kWidth - 3) << "right to left, from the right edge";
    EXPECT_GT(hebrewLeft, kWidth / 2);
    EXPECT_LT(latinLeft, 3) << "left to right, from the left edge";
    EXPECT_LT(latinRight, kWidth / 2);
    // The full stop ends the line at its left: the leftmost ink is a dot, low on the line.
    int dotTop = -1;
    for (size_t y = 0; y < size_t(font->lineHeight()); ++y)
        for (int x = hebrewLeft; x < hebrewLeft + 2; ++x)
            if (context->pixelAt(size_t(x), y).a > 128 && dotTop < 0) dotTop = int(y);
    EXPECT_GT(dotTop, font->lineHeight() / 2) << "the full stop at the left end";
}

// A right-to-left paragraph among other nodes (a line break, a quote, a
// signature) is set from the right edge of its lines too, its full stop at
// the left end, however many lines it wraps to; the Latin paragraphs
// beside it still start at the left.
TEST_F(LongPostTest, ARightToLeftParagraphAmongOtherNodesStartsAtTheRight) {
    const std::string hebrew = "שלום עולם, זה פוסט בעברית.";
    const std::string longHebrew = "זהו פוסט ארוך בעברית שנכתב כדי לבדוק איך נראות כמה שורות של טקסט מימין לשמאל, "
                                   "וכל שורה צריכה להתחיל בקצה הימני של הפוסט. הנקודה עומדת בקצה השמאלי.";
    const struct {
        const char* what;
        std::string markup;
        CGFloat hebrewRight; // where the Hebrew paragraph's lines start
    } cases[] = {
        {"before a line break", hebrew + "\nHello there.", kWidth},
        {"after a line break", "Hello there.\n" + hebrew, kWidth},
        {"lines of it, then a signature", longHebrew + "\n\n<span class=\"signature\">Hello there.</span>", kWidth},
        {"in a quote", "<div class=\"quoted0\">" + hebrew + "</div>Hello there.", kWidth - 13},
        {"two paragraphs", hebrew + "\n" + longHebrew + "\nHello there.", kWidth},
    };
    const CGFloat line = font->lineHeight();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<LTStyledText> text = LTStyledText::textFromXHTML(c.markup, /*lineBreaks=*/true, /*urls=*/false);
        text->setFont(font);
        text->setWidth(kWidth);
        auto context = drawnInto(CGSizeMake(kWidth, text->height()), [&] { text->drawAtPoint(CGPointZero, false); });
        // Dark ink only: a quote's box is light.
        auto inkIn = [&](CGFloat top, CGFloat height, CGFloat left, CGFloat right) {
            std::pair<int, int> columns{-1, -1};
            for (size_t y = size_t(top); y < std::min(context->pixelHeight(), size_t(top + height)); ++y)
                for (size_t x = size_t(left); x < size_t(right); ++x) {
                    const RGBA8 pixel = context->pixelAt(x, y);
                    if (pixel.a < 128 || pixel.r > 110 || pixel.g > 110 || pixel.b > 110) continue;
                    columns.first = columns.first < 0 ? int(x) : std::min(columns.first, int(x));
                    columns.second = std::max(columns.second, int(x) + 1);
                }
            return columns;
        };

        int hebrewLines = 0, latinLines = 0;
        std::function<void(LTStyledFrame*)> visit = [&](LTStyledFrame* frame) {
            for (; frame; frame = frame->nextFrame().get()) {
                visit(frame->firstChildFrame().get());
                auto* run = dynamic_cast<LTStyledTextFrame*>(frame);
                if (!run) continue;
                const bool rightToLeft = startsRightToLeft(run->text());
                const int lines = int(std::lround(run->height() / line));
                for (int i = 0; i < lines; ++i) {
                    SCOPED_TRACE(run->text().substr(0, 20) + " line " + std::to_string(i));
                    const CGFloat top = run->y() + i * line;
                    const auto [left, right] = inkIn(top, line, 0, kWidth);
                    ASSERT_GE(left, 0);
                    if (!rightToLeft) {
                        EXPECT_LT(left, 3) << "left to right, from the left edge";
                        ++latinLines;
                        continue;
                    }
                    ++hebrewLines;
                    EXPECT_GT(right, c.hebrewRight - 3) << "right to left, from the right edge";
                    EXPECT_LE(right, c.hebrewRight + 1);
                    if (i + 1 < lines) continue;
                    // The full stop ends the paragraph at its left: the
                    // leftmost ink is a dot, low on the line.
                    EXPECT_LT(inkIn(top, line / 2, left, left + 2).first, 0) << "nothing above the full stop";
                    EXPECT_GE(inkIn(top + line / 2, line / 2, left, left + 2).first, 0) << "the full stop at the left end";
                }
            }
        };
        visit(text->rootFrame().get());
        EXPECT_GT(hebrewLines, 0);
        EXPECT_GT(latinLines, 0);
    }
}

// A paragraph of a script written without spaces among other nodes breaks
// its lines where the platform breaks them (never before a closing mark,
// at a Thai word's end), and draws as the platform draws it alone (but in
// its first and last rows of pixels, where the ink of the Latin lines above
// and below it, drawn whole, may lean in); the Latin paragraphs beside it
// keep their word frames.
TEST_F(LongPostTest, AParagraphWithoutSpacesAmongOtherNodesBreaksWhereThePlatformDoes) {
    const std::string latin = "Hello there, these words wrap at the spaces between them, line by line.";
    const struct {
        const char* what;
        std::string paragraph;
    } cases[] = {
        {"Chinese", "我自己的经验是：橡木在我们这里一年之中宽度会变化大约百分之二，胡桃木稍微小一点，松木则更大。"
                    "建议大家在开料之前先把木材在工作室里放上两三个星期，让它适应环境的湿度，再开始加工。"},
        {"Japanese", "木材は湿度によって伸び縮みします。天板を作るときは、板が動ける余裕を残しておきましょう。"},
        {"Thai", "สวัสดีครับทุกคน ผมมีเศษไม้วอลนัทเหลือจากการทำโต๊ะกินข้าวเป็นจำนวนมาก "
                 "ชิ้นส่วนใหญ่ยาวประมาณสามสิบเซนติเมตรและหนาประมาณสองเซนติเมตร"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<LTStyledText> text =
            LTStyledText::textFromXHTML(latin + "\n" + c.paragraph + "\n" + latin, /*lineBreaks=*/true, /*urls=*/false);
        text->setFont(font);
        text->setWidth(kWidth);
        LTStyledTextFrame* paragraph = nullptr;
        int latinFrames = 0;
        for (LTStyledFrame* frame = text->rootFrame().get(); frame; frame = frame->nextFrame().get()) {
            auto* run = dynamic_cast<LTStyledTextFrame*>(frame);
            if (!run) continue;
            if (run->text() == c.paragraph) paragraph = run;
            else latinFrames += 1;
        }
        ASSERT_TRUE(paragraph) << "the paragraph is one frame";
        const CGSize alone = sizeWithFont(c.paragraph, font, CGSizeMake(kWidth, 1e9));
        EXPECT_EQ(paragraph->bounds(), CGRectMake(0, paragraph->y(), kWidth, alone.height));
        EXPECT_GT(alone.height, font->lineHeight()) << "lines of it";
        EXPECT_GT(latinFrames, 2) << "the Latin paragraphs keep their word frames";

        const CGSize size = CGSizeMake(kWidth, text->height());
        auto post = drawnInto(size, [&] { text->drawAtPoint(CGPointZero, false); });
        auto platform = drawnInto(size, [&] { drawInRect(c.paragraph, paragraph->bounds(), font); });
        size_t differing = 0;
        for (size_t y = size_t(paragraph->y()) + 1; y + 1 < size_t(paragraph->y() + alone.height); ++y)
            for (size_t x = 0; x < post->pixelWidth(); ++x) differing += post->pixelAt(x, y) == platform->pixelAt(x, y) ? 0 : 1;
        EXPECT_EQ(differing, 0u) << "drawn as the platform draws the paragraph alone";
    }
}

// A Hebrew paragraph of ordinary words in which every third word is an
// element of its own reads its nodes once when it starts, and the layout
// then takes each node's place in that reading: each element is looked
// at twice (laid out, and read ahead with the paragraph), however long
// the paragraph, never once more for each node the layout meets.
TEST_F(LongPostTest, AParagraphOfManyNodesIsReadOnce) {
    const std::vector<std::string> words = {"שלום", "לכולם", "זה", "פוסט", "ארוך", "בעברית", "על", "עבודה",
                                            "בעץ", "אלון", "ואגוז", "מהסדנה", "היום", "גמרתי", "את", "השולחן"};
    auto sheet = make<CountingSheet>();
    LTStyleSheet::setGlobalStyleSheet(sheet);
    std::mt19937 pick(6);
    for (const size_t count : {size_t(30), size_t(300)}) {
        SCOPED_TRACE(std::to_string(count) + " words");
        std::string markup;
        size_t elements = 0;
        for (size_t i = 0; i < count; ++i) {
            const std::string& word = words[pick() % words.size()];
            if (i % 3 == 1) {
                markup += "<span class=\"counted\">" + word + "</span> ";
                ++elements;
            } else {
                markup += i % 3 == 2 ? "<b>" + word + "</b> " : word + " ";
            }
        }
        Ref<LTStyledText> text = LTStyledText::textFromXHTML(markup, /*lineBreaks=*/true, /*urls=*/false);
        text->setFont(font);
        text->setWidth(kWidth);
        sheet->lookups = 0;
        ASSERT_TRUE(text->rootFrame());
        EXPECT_GT(text->height(), font->lineHeight() * CGFloat(count) / 30) << "lines of it";
        EXPECT_EQ(sheet->lookups, 2 * elements);
    }
}
