// Text in a box, in every script and at lengths either side of the places
// where layout changes its way (laid out whole, in windows, in pieces):
// what is drawn is what laying the text out whole draws, pixel for pixel;
// the height measured is the height of the lines drawn; and no ink falls
// outside the box.
#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/detail/LayoutCache.h"
#include "platform/graphics/detail/LineWindows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace zd;

namespace {

constexpr CGFloat kWidth = 230;
constexpr CGFloat kMargin = 12;

struct Script {
    const char* name;
    std::string words;    // with places to break
    std::string unbroken; // one word, where the script has such
};

const std::vector<Script>& scripts() {
    static const std::vector<Script> all = {
        {"Latin", "Forum AVATAR Tomorrow, Yes: (test) 15 3.5 quoted \"words\" ", "abcdefghijklmnopqrstuvwxyzAVATAR"},
        {"Chinese", "論壇的每一個帖子都按屏幕的寬度排版，（測試）15 3.5。", ""},
        {"Japanese", "日本語のテキストは「テスト」です。カタカナも15 3.5。", ""},
        {"Hebrew with digits", "שלום עולם (test) 15 3.5 זה טקסט ארוך ", "שלוםעולם(test)15-3.5זהטקסט"},
        {"Arabic with digits", "مرحبا بالعالم (test) 15 3.5 هذا نص ١٢٣ ", "مرحبابالعالم(test)15-3.5هذانص١٢٣"},
        {"combining marks", "e\xCC\x81\xCC\x81\xCC\x81te cafe\xCC\x81 Z\xCD\x91\xCD\x92\xCD\x93\xCC\x80\xCC\x81\xCC\x82o ",
         "e\xCC\x81\xCC\x81\xCC\x81tZ\xCD\x91\xCD\x92\xCD\x93\xCC\x80\xCC\x81\xCC\x82o"},
        {"emoji", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ok \xF0\x9F\x8E\x89 great ", ""},
        {"CRLF", "A line of text\r\nAnother, a little longer than a line is in this box\r\n\r\n", ""},
        {"tabs", "col\tumn\tthree\twords and more ", ""},
    };
    return all;
}

// `piece` again and again to about `bytes`, cut between characters, ending
// with a letter so that its last line has ink.
std::string textOf(std::string_view piece, size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += piece;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text + "z";
}

enum class Box { Wrapped, TailTruncated, ClippedLines, Unbounded, Head, Middle, Tail, Clip };

const char* nameOf(Box box) {
    switch (box) {
    case Box::Wrapped: return "wrapped in a box of five lines";
    case Box::TailTruncated: return "five lines, the last cut at its tail";
    case Box::ClippedLines: return "five lines, clipped";
    case Box::Unbounded: return "wrapped with no height limit";
    case Box::Head: return "one line cut at its head";
    case Box::Middle: return "one line cut in its middle";
    case Box::Tail: return "one line cut at its tail";
    case Box::Clip: return "one line clipped";
    }
    return "?";
}

// A drawing on a transparent image: its pixels, and where its ink lies.
struct Drawing {
    std::vector<std::uint8_t> pixels;
    CGSize returned{};
    int inkTop = -1, inkBottom = -1, inkLeft = -1, inkRight = -1; // pixel rows and columns, bottom and right past
};

Drawing drawn(CGSize image, const std::function<CGSize()>& draw, CGRect clip = CGRectNull) {
    auto context = CGContext::createImageContext(image, false, 1);
    if (!CGRectIsNull(clip)) context->clipToRect(clip);
    context->setRGBFillColor(0, 0, 0, 1);
    UIGraphicsPushContext(context);
    Drawing drawing;
    drawing.returned = draw();
    UIGraphicsPopContext();
    const std::span<const std::uint8_t> data = context->pixelData();
    drawing.pixels.assign(data.begin(), data.end());
    // Premultiplied words: a pixel with no ink is all zero.
    for (size_t y = 0; y < context->pixelHeight(); ++y)
        for (size_t x = 0; x < context->pixelWidth(); ++x) {
            const std::uint8_t* word = data.data() + y * context->bytesPerRow() + 4 * x;
            if ((word[0] | word[1] | word[2] | word[3]) == 0) continue;
            if (drawing.inkTop < 0) drawing.inkTop = int(y);
            drawing.inkBottom = int(y) + 1;
            drawing.inkLeft = drawing.inkLeft < 0 ? int(x) : std::min(drawing.inkLeft, int(x));
            drawing.inkRight = std::max(drawing.inkRight, int(x) + 1);
        }
    return drawing;
}

// The height of the lines that Pango, given all of the text, sets within
// `height` (one at least), in points.
double wholeLinesHeight(const std::string& text, const UIFont& font, double height) {
    detail::LayoutRef layout = detail::makeLayout(text, font, {int(kWidth * PANGO_SCALE)});
    PangoLayoutIter* iter = pango_layout_get_iter(layout.get());
    double bottom = 0;
    bool first = true;
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        const double lineBottom = pango_units_to_double(logical.y + logical.height);
        if (!first && lineBottom > height + 1e-6) break;
        bottom = lineBottom;
        first = false;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return bottom;
}

struct Case {
    std::string what;
    std::string text;
    Box box;
};

void check(const Case& c, const Ref<UIFont>& font) {
    SCOPED_TRACE(c.what + ", " + nameOf(c.box));
    const CGFloat fiveLines = 5 * font->lineHeight() + 4;
    UILineBreakMode mode = UILineBreakMode::WordWrap;
    switch (c.box) {
    case Box::TailTruncated:
    case Box::Tail: mode = UILineBreakMode::TailTruncation; break;
    case Box::ClippedLines:
    case Box::Clip: mode = UILineBreakMode::Clip; break;
    case Box::Head: mode = UILineBreakMode::HeadTruncation; break;
    case Box::Middle: mode = UILineBreakMode::MiddleTruncation; break;
    default: break;
    }
    const bool singleLine = c.box >= Box::Head;
    // The box, and the image around it with a margin.
    CGSize measured;
    CGRect box;
    if (singleLine) {
        measured = sizeWithFontForWidthLineBreakMode(c.text, font, kWidth, mode);
        box = CGRectMake(kMargin, kMargin, kWidth, measured.height);
    } else if (c.box == Box::Unbounded) {
        measured = sizeWithFont(c.text, font, CGSizeMake(kWidth, std::numeric_limits<CGFloat>::max()));
        box = CGRectMake(kMargin, kMargin, kWidth, measured.height);
    } else {
        measured = sizeWithFontConstrainedToSizeLineBreakMode(c.text, font, CGSizeMake(kWidth, fiveLines), mode);
        box = CGRectMake(kMargin, kMargin, kWidth, fiveLines);
    }
    if (c.box == Box::Wrapped || c.box == Box::Unbounded) {
        const double limit = c.box == Box::Unbounded ? 1e9 : fiveLines;
        EXPECT_EQ(measured.height, std::ceil(wholeLinesHeight(c.text, *font, limit) - 1e-6))
            << "measured as the lines Pango sets";
    }

    // A tall box is seen at its top and at its bottom.
    const CGFloat viewHeight = std::min(box.size.height, CGFloat(300)) + 2 * kMargin;
    const CGSize image = CGSizeMake(kWidth + 2 * kMargin, viewHeight);
    std::vector<CGFloat> shifts = {0};
    if (box.size.height + 2 * kMargin > viewHeight) shifts.push_back(viewHeight - 2 * kMargin - box.size.height);
    for (CGFloat shift : shifts) {
        SCOPED_TRACE(shift == 0 ? "top" : "bottom");
        const CGRect shown = CGRectOffset(box, 0, shift);
        auto draw = [&] {
            if (singleLine) return drawAtPoint(c.text, shown.origin, kWidth, font, mode);
            CGRect rect = shown;
            if (c.box == Box::Unbounded) rect.size.height = std::numeric_limits<CGFloat>::max();
            return drawInRect(c.text, rect, font, mode);
        };
        const Drawing drawing = drawn(image, draw);
        Drawing whole;
        {
            detail::WholeLayoutScope scope;
            whole = drawn(image, draw);
        }
        EXPECT_TRUE(drawing.pixels == whole.pixels) << "drawn as laid out whole";
        if (c.box == Box::Clip) {
            const Drawing cut = drawn(image, [&] { return drawAtPoint(c.text, shown.origin, font); }, shown);
            EXPECT_TRUE(drawing.pixels == cut.pixels) << "the whole line, cut at the box";
        }
        EXPECT_EQ(drawing.returned, measured);
        EXPECT_EQ(whole.returned, measured);

        ASSERT_GE(drawing.inkTop, 0) << "something is drawn";
        EXPECT_GE(drawing.inkTop, std::floor(CGRectGetMinY(shown))) << "nothing above the box";
        EXPECT_GE(drawing.inkLeft, std::floor(CGRectGetMinX(shown))) << "nothing left of the box";
        EXPECT_LE(drawing.inkRight, std::ceil(CGRectGetMaxX(shown))) << "nothing right of the box";
        const CGFloat bottom = CGRectGetMinY(shown) + measured.height;
        if (shift != 0 || shifts.size() == 1) {
            EXPECT_LE(drawing.inkBottom, std::ceil(bottom)) << "nothing below the lines measured";
            EXPECT_GT(drawing.inkBottom, bottom - 1.5 * font->lineHeight()) << "the last line measured is drawn";
        }
    }
}

// Every kind of box at each length, for every script.
void checkAll(const std::vector<size_t>& wordSizes, const std::vector<size_t>& unbrokenSizes,
              const std::vector<Box>& boxes, bool onlyLatin = false) {
    auto font = UIFont::systemFontOfSize(15);
    for (const Script& script : scripts()) {
        if (onlyLatin && script.name != std::string("Latin")) continue;
        std::vector<Case> cases;
        for (size_t bytes : wordSizes)
            for (Box box : boxes) cases.push_back({std::string(script.name) + ", " + std::to_string(bytes) + " bytes", textOf(script.words, bytes), box});
        if (!script.unbroken.empty())
            for (size_t bytes : unbrokenSizes)
                for (Box box : boxes)
                    cases.push_back({std::string(script.name) + ", one word of " + std::to_string(bytes) + " bytes",
                                     textOf(script.unbroken, bytes), box});
        for (const Case& c : cases) check(c, font);
    }
}

} // namespace

// Lengths either side of the most laid out whole in any box, which is also
// the most a long post keeps as one frame, and of a word two windows long;
// a short line besides, which every box lays out whole. (Just under the
// most laid out whole, only the boxes whose heights and edges could differ
// are drawn: the text is laid out whole either way.)
TEST(TextBox, ShowsWhatTheWholeLayoutShowsInEveryScriptAndBox) {
    checkAll({75, detail::LineWindows::kWholeTextBytes + 100},
             {2 * detail::LineWindows::kMaxWindowBytes - 40, 2 * detail::LineWindows::kMaxWindowBytes + 40},
             {Box::Wrapped, Box::TailTruncated, Box::ClippedLines, Box::Unbounded, Box::Head, Box::Middle, Box::Tail,
              Box::Clip});
    checkAll({detail::LineWindows::kWholeTextBytes - 100}, {}, {Box::Wrapped, Box::Unbounded});
}

// Either side of the most laid out whole with no height limit, in Latin:
// windows start inside a paragraph only in plain text (the others are laid
// out whole at any length), and the table above holds plain text of every
// kind to them.
TEST(TextBox, ShowsWhatTheWholeLayoutShowsPastWhatTheCacheKeeps) {
    checkAll({detail::LineWindows::kWholeUnlimitedBytes - 600, detail::LineWindows::kWholeUnlimitedBytes + 600}, {},
             {Box::Unbounded}, /*onlyLatin=*/true);
}
