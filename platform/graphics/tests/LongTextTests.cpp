// Text of any length: laid out a window or a piece at a time, it shows
// what Pango laying it out whole would, and in a box it stays inside the
// box, cut and marked as the line-break mode says.
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/detail/FontImpl.h"
#include "platform/graphics/detail/LayoutCache.h"
#include "platform/graphics/detail/LinePieces.h"
#include "platform/graphics/detail/LineWindows.h"
#include "platform/graphics/detail/PreparedText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace zd;
using detail::LayoutShape;
using detail::LineWindows;
using detail::PreparedText;

namespace {

std::string repeated(std::string_view piece, size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += piece;
    return text;
}

// Where each line starts, its top and its width.
struct Line {
    size_t start;
    double top, width, x;
    bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Line& line) {
    return out << "{" << line.start << ", top " << line.top << ", width " << line.width << ", x " << line.x << "}";
}

void addLines(std::vector<Line>& lines, PangoLayout* layout, int count, size_t start, double top) {
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    for (int i = 0; i < count; ++i) {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        lines.push_back({start + size_t(pango_layout_iter_get_line_readonly(iter)->start_index),
                         top + pango_units_to_double(logical.y), pango_units_to_double(logical.width),
                         pango_units_to_double(logical.x)});
        pango_layout_iter_next_line(iter);
    }
    pango_layout_iter_free(iter);
}

std::vector<Line> wholeLines(const std::string& text, const UIFont& font, LayoutShape shape) {
    std::vector<Line> lines;
    detail::LayoutRef layout = detail::makeLayout(text, font, shape);
    addLines(lines, layout.get(), pango_layout_get_line_count(layout.get()), 0, 0);
    return lines;
}

std::vector<Line> windowedLines(const std::string& text, const UIFont& font, LayoutShape shape, int* windows) {
    std::vector<Line> lines;
    PreparedText prepared(text, /*singleLine=*/false);
    LineWindows walk(prepared, font, shape, LineWindows::isPlain(text));
    *windows = 0;
    while (walk.next(std::numeric_limits<int>::max())) {
        ++*windows;
        addLines(lines, walk.layout(), walk.lines(), walk.start(), walk.top());
    }
    return lines;
}

} // namespace

// The window rule: every line of a window but its last is the whole text's
// own, so a text laid out window by window has the lines, places and
// widths Pango gives it laid out whole, whatever its words, scripts and
// paragraphs.
TEST(LongText, WindowsLayOutTheLinesOfTheWholeText) {
    auto font = UIFont::systemFontOfSize(15);
    struct Case {
        const char* name;
        std::string text;
        PangoAlignment alignment = PANGO_ALIGN_LEFT;
        PangoWrapMode wrap = PANGO_WRAP_WORD_CHAR;
        bool windowed = true;
    };
    const std::string hebrew = repeated("שלום עולם זה טקסט ארוך hello world מאוד ", 3000);
    const std::vector<Case> cases = {
        {"words", repeated("Every post body is laid out in the width of the screen. ", 5000)},
        {"a word longer than a line, among words",
         repeated("see https://forum.example.com/threads/a-very-long-address-that-goes-on-and-on/page/12 here ", 5000)},
        {"one word", repeated("abcdefghijklmnopqrstuvwxyz", 3000)},
        {"one word, cut anywhere", repeated("abcdefghijklmnopqrstuvwxyz", 3000), PANGO_ALIGN_LEFT, PANGO_WRAP_CHAR},
        {"one word of kerned capitals", repeated("AVATARWAVEToYoLTAVwaffle", 3000)},
        {"one word of letters with marks", repeated("e\xCC\x81" "a\xCC\x8A" "u\xCC\x88", 3000)},
        {"one word, centred", repeated("abcdefghijklmnopqrstuvwxyz", 3000), PANGO_ALIGN_CENTER},
        {"paragraphs and blank lines", repeated("A short paragraph.\n\nAnother one, a little longer than a line is.\r\n", 5000)},
        {"a line break at every byte", std::string(3000, '\n')},
        {"right-to-left, aligned left", hebrew, PANGO_ALIGN_LEFT, PANGO_WRAP_WORD_CHAR, false},
        {"right-to-left, centred", hebrew, PANGO_ALIGN_CENTER, PANGO_WRAP_WORD_CHAR, false},
        {"right-to-left, aligned right", hebrew, PANGO_ALIGN_RIGHT, PANGO_WRAP_WORD_CHAR, false},
        {"paragraphs of both directions",
         repeated(repeated("שלום עולם זה טקסט ארוך מאוד ", 600) + "\n" +
                      repeated("Every post body is laid out in the width. ", 600) + "\n", 6000)},
        {"words, centred", repeated("Every post body is laid out in the width of the screen. ", 5000), PANGO_ALIGN_CENTER},
        {"ideographs", repeated("論壇的每一個帖子都按屏幕的寬度排版。", 4000), PANGO_ALIGN_LEFT, PANGO_WRAP_WORD_CHAR, false},
        {"letters with marks", repeated("e\xCC\x81te\xCC\x81 cafe\xCC\x81 n\xCC\x83o ", 4000)},
        {"emoji", repeated("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ok ", 4000), PANGO_ALIGN_LEFT, PANGO_WRAP_WORD_CHAR, false},
    };
    for (const Case& c : cases) {
        const LayoutShape shape{230 * PANGO_SCALE, c.wrap, c.alignment};
        int windows = 0;
        const std::vector<Line> windowed = windowedLines(c.text, *font, shape, &windows);
        // Windows start inside a paragraph only in plain text at a letter, or inside a word.
        if (c.windowed) {
            EXPECT_GT(windows, 2) << c.name;
        }
        EXPECT_EQ(windowed, wholeLines(c.text, *font, shape)) << c.name;
    }
}

namespace {

struct LongCase {
    std::string name;
    std::string text;
};

// 20 KB, 200 KB and 1 MB, as one word and as words.
const std::vector<LongCase>& longTexts() {
    static const std::vector<LongCase> cases = [] {
        std::vector<LongCase> made;
        for (size_t bytes : {size_t(20) << 10, size_t(200) << 10, size_t(1) << 20}) {
            const std::string size = std::to_string(bytes >> 10) + " KB";
            std::string word = repeated("abcdefghijklmnopqrstuvwxyz", bytes), words = repeated("forum thread reply quote ", bytes);
            word.resize(bytes);
            words.resize(bytes);
            made.push_back({size + " word", std::move(word)});
            made.push_back({size + " of words", std::move(words)});
        }
        return made;
    }();
    return cases;
}

constexpr UILineBreakMode kModes[] = {UILineBreakMode::WordWrap,       UILineBreakMode::CharacterWrap,
                                      UILineBreakMode::Clip,           UILineBreakMode::HeadTruncation,
                                      UILineBreakMode::TailTruncation, UILineBreakMode::MiddleTruncation};
constexpr UILineBreakMode kTruncations[] = {UILineBreakMode::HeadTruncation, UILineBreakMode::TailTruncation,
                                            UILineBreakMode::MiddleTruncation};

const char* nameOf(UILineBreakMode mode) {
    switch (mode) {
    case UILineBreakMode::WordWrap: return "word wrap";
    case UILineBreakMode::CharacterWrap: return "character wrap";
    case UILineBreakMode::Clip: return "clip";
    case UILineBreakMode::HeadTruncation: return "head";
    case UILineBreakMode::TailTruncation: return "tail";
    case UILineBreakMode::MiddleTruncation: return "middle";
    }
    return "?";
}

// The texts drawn, in order.
std::vector<std::string> drawnTexts(const std::function<void()>& draw) {
    auto context = CGContext::createRecording(CGSizeMake(320, 100));
    UIGraphicsPushContext(context);
    draw();
    UIGraphicsPopContext();
    std::vector<std::string> texts;
    for (const CGDrawingRecord& call : *context->recordedCalls())
        if (call.op == "showText") texts.push_back(call.text);
    return texts;
}

const std::string kEllipsis = "\u2026";

} // namespace

// However long the text, its size in a box is inside the box and never
// negative: two whole lines in a two-line box, one line on a line, and
// with no height limit as many lines as its length needs, no more, no less.
TEST(LongText, SizesStayInsideTheBox) {
    auto font = UIFont::systemFontOfSize(15);
    const CGFloat width = 230, lineHeight = std::ceil(font->lineHeight());
    const CGFloat twoLines = std::ceil(2 * font->lineHeight());
    // The height of 20 KB of each kind, wrapped: longer texts of the same
    // pattern take lines in proportion.
    CGFloat heightOf20KB[2] = {0, 0};
    for (const LongCase& c : longTexts()) {
        SCOPED_TRACE(c.name);
        const bool words = c.name.find("words") != std::string::npos;
        for (UILineBreakMode mode : kModes) {
            SCOPED_TRACE(nameOf(mode));
            const CGSize box = sizeWithFontConstrainedToSizeLineBreakMode(c.text, font, CGSizeMake(width, 36), mode);
            EXPECT_GT(box.width, 0);
            EXPECT_LE(box.width, width);
            EXPECT_EQ(box.height, twoLines);
            const CGSize line = sizeWithFontForWidthLineBreakMode(c.text, font, width, mode);
            EXPECT_GT(line.width, 0);
            EXPECT_LE(line.width, width);
            EXPECT_EQ(line.height, lineHeight);
        }
        const CGSize wrapped = sizeWithFont(c.text, font, CGSizeMake(width, std::numeric_limits<CGFloat>::max()));
        EXPECT_GT(wrapped.width, width / 2);
        EXPECT_LE(wrapped.width, width);
        if (c.text.size() == size_t(20) << 10) {
            heightOf20KB[words] = wrapped.height;
        } else {
            const double ratio = double(c.text.size()) / double(size_t(20) << 10);
            EXPECT_NEAR(wrapped.height / heightOf20KB[words], ratio, ratio * 0.01);
        }
        // On one line with no width: as wide as its length makes it.
        const CGFloat natural = sizeWithFont(c.text, font).width;
        const CGFloat perByte = sizeWithFont(c.text.substr(0, 1000), font).width / 1000;
        EXPECT_NEAR(natural / double(c.text.size()), perByte, perByte * 0.01);
    }
}

// A long text shortened on a line shows what a short text with the same
// beginning and end shows: "…" where the mode puts it, the text's own
// beginning before it and its own end after it.
TEST(LongText, TruncationMarksSitWhereTheModeSaysWhateverTheLength) {
    auto font = UIFont::systemFontOfSize(15);
    const CGFloat width = 230;
    for (const LongCase& c : longTexts()) {
        // The same beginning and end in 600 bytes, which Pango lays out whole.
        const std::string short_ = c.text.substr(0, 300) + c.text.substr(c.text.size() - 300);
        for (UILineBreakMode mode : kTruncations) {
            SCOPED_TRACE(c.name + ", " + nameOf(mode));
            const std::vector<std::string> drawn = drawnTexts([&] { drawAtPoint(c.text, {0, 0}, width, font, mode); });
            ASSERT_EQ(drawn.size(), 1u);
            const std::string& shown = drawn[0];
            const size_t mark = shown.find(kEllipsis);
            ASSERT_NE(mark, std::string::npos);
            const size_t end = shown.size() - kEllipsis.size();
            switch (mode) {
            case UILineBreakMode::HeadTruncation: EXPECT_EQ(mark, 0u); break;
            case UILineBreakMode::TailTruncation: EXPECT_EQ(mark, end); break;
            default:
                EXPECT_GT(mark, 0u);
                EXPECT_LT(mark, end);
            }
            EXPECT_EQ(c.text.compare(0, mark, shown, 0, mark), 0);
            const size_t after = shown.size() - mark - kEllipsis.size();
            EXPECT_EQ(c.text.compare(c.text.size() - after, after, shown, mark + kEllipsis.size(), after), 0);
            EXPECT_EQ(drawn, drawnTexts([&] { drawAtPoint(short_, {0, 0}, width, font, mode); }));
            EXPECT_EQ(sizeWithFontForWidthLineBreakMode(c.text, font, width, mode),
                      sizeWithFontForWidthLineBreakMode(short_, font, width, mode));

            // In a two-line box the second line is the rest of the text, shortened.
            const CGRect box = CGRectMake(0, 0, width, 36);
            const std::vector<std::string> lines = drawnTexts([&] { drawInRect(c.text, box, font, mode); });
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines.back(), drawnTexts([&] { drawInRect(short_, box, font, mode); }).back());
            EXPECT_LE(lines.front().size(), LineWindows::kMaxWindowBytes);
        }
    }
}

// A long text kept as parts draws as the whole: each part, laid out alone
// in the text's widest line, has the lines it has in the whole text, at
// the same places, whatever the scripts and directions of its paragraphs.
TEST(LongText, PartsOfAWrappedTextLayOutAsTheWholeDoes) {
    auto font = UIFont::systemFontOfSize(15);
    struct Case {
        const char* name;
        std::string text;
        bool cut = true;
    };
    const std::vector<Case> cases = {
        {"words", repeated("Every post body is laid out in the width of the screen. ", 6000)},
        {"one word", repeated("abcdefghijklmnopqrstuvwxyz", 6000)},
        {"paragraphs", repeated("A short paragraph.\n\nAnother one, a little longer than a line is.\r\n", 6000)},
        {"right-to-left with words of the other direction", repeated("שלום עולם זה טקסט ארוך hello world מאוד ", 6000), false},
        {"right-to-left paragraphs", repeated("שלום עולם זה טקסט ארוך hello world מאוד שלום עולם זה טקסט ארוך\n", 6000)},
        {"paragraphs of both directions",
         repeated(repeated("שלום עולם זה טקסט ארוך מאוד ", 600) + "\n" +
                      repeated("Every post body is laid out in the width. ", 600) + "\n", 6000)},
        {"left-to-right with words of the other direction", repeated("hello world שלום this is a long text ", 6000), false},
        {"ideographs", repeated("論壇的每一個帖子都按屏幕的寬度排版。", 6000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<UITextPart> parts = partsOfWrappedText(c.text, font, 230, UILineBreakMode::WordWrap, 20);
        ASSERT_FALSE(parts.empty());
        EXPECT_GT(parts.size(), c.cut ? 3u : 0u);
        CGFloat widest = 0;
        int lines = 0;
        for (const UITextPart& part : parts) {
            widest = std::max(widest, part.width);
            lines += part.lines;
        }
        const LayoutShape shape{int(std::ceil(widest) * PANGO_SCALE)};
        const std::vector<Line> whole = wholeLines(c.text, *font, shape);
        ASSERT_EQ(size_t(lines), whole.size());
        size_t line = 0;
        for (size_t i = 0; i < parts.size(); ++i) {
            const size_t end = i + 1 < parts.size() ? parts[i + 1].start : c.text.size();
            const std::vector<Line> alone = wholeLines(c.text.substr(parts[i].start, end - parts[i].start), *font, shape);
            // A part that ends with a line break has an empty line after it, which its box leaves out.
            ASSERT_GE(alone.size(), size_t(parts[i].lines)) << "part " << i;
            for (int k = 0; k < parts[i].lines; ++k) {
                const Line& expected = whole[line++];
                EXPECT_EQ(alone[k].start + parts[i].start, expected.start) << "part " << i;
                EXPECT_EQ(alone[k].x, expected.x) << "part " << i;
                if (k + 1 < parts[i].lines) {
                    EXPECT_EQ(alone[k].width, expected.width) << "part " << i;
                }
            }
        }
    }
    // Broken UTF-8 is not cut.
    const std::string broken = repeated("forum thread \xFF reply ", 6000);
    EXPECT_EQ(partsOfWrappedText(broken, font, 230, UILineBreakMode::WordWrap, 20).size(), 1u);
}

// Boxes of any size, the senseless ones included: no size is negative or
// NaN, none is wider than a box with a width, and a box lower than a line
// still takes one line.
TEST(LongText, BoxesOfAnySizeGiveSizesInsideThem) {
    auto font = UIFont::systemFontOfSize(15);
    const CGFloat infinity = std::numeric_limits<CGFloat>::infinity(), nan = std::numeric_limits<CGFloat>::quiet_NaN();
    const CGFloat lineHeight = std::ceil(font->lineHeight());
    const std::string texts[] = {"", "Hi", repeated("forum thread reply quote ", 20 << 10),
                                 repeated("abcdefghijklmnopqrstuvwxyz", 20 << 10)};
    const CGFloat widths[] = {-infinity, -50, 0, 0.5, nan, 230, 1e7, infinity};
    const CGFloat heights[] = {-infinity, -10, 0, nan, 36};
    for (const std::string& text : texts) {
        for (CGFloat width : widths) {
            SCOPED_TRACE(std::to_string(text.size()) + " bytes in " + std::to_string(width));
            for (UILineBreakMode mode : kModes) {
                SCOPED_TRACE(nameOf(mode));
                const CGSize line = sizeWithFontForWidthLineBreakMode(text, font, width, mode);
                EXPECT_GE(line.width, 0);
                if (width < 1e6) {
                    EXPECT_LE(line.width, std::ceil(std::max(width, CGFloat(0))));
                }
                EXPECT_EQ(line.height, lineHeight);
                for (CGFloat height : heights) {
                    const CGSize box = sizeWithFontConstrainedToSizeLineBreakMode(text, font, CGSizeMake(width, height), mode);
                    EXPECT_GE(box.width, 0) << height;
                    if (width < 1e6) {
                        EXPECT_LE(box.width, std::ceil(std::max(width, CGFloat(0)))) << height;
                    }
                    EXPECT_GE(box.height, lineHeight) << height;
                    EXPECT_LE(box.height, height == 36 ? std::ceil(2 * font->lineHeight()) : lineHeight) << height;
                }
            }
        }
    }
}

// Drawing lays out only the rows within the clip, and a row just outside
// it whose shadow falls inside is among them.
TEST(LongText, RowsOutsideTheClipCastTheirShadowsIn) {
    auto font = UIFont::boldSystemFontOfSize(20);
    auto context = CGContext::createImageContext(CGSizeMake(100, 120), false, 1);
    context->setRGBFillColor(1, 1, 1, 1);
    context->fillRect(CGRectMake(0, 0, 100, 120));
    UIGraphicsPushContext(context);
    context->clipToRect(CGRectMake(0, 70, 100, 50));
    context->setShadowWithColor(CGSizeMake(0, 60), 0, CGColor::gray(0, 1));
    context->setRGBFillColor(0, 0, 0, 1);
    drawInRect("MMMM", CGRectMake(0, 0, 100, 30), font);
    UIGraphicsPopContext();
    int dark = 0;
    for (size_t y = 70; y < 120; ++y)
        for (size_t x = 0; x < 100; ++x) dark += context->pixelAt(x, y).r < 128;
    EXPECT_GT(dark, 50);
}
