// Fonts and string measuring and drawing.
#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/TextBoundaries.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"

#include <gtest/gtest.h>

#include <string>

using namespace zd;

namespace {

// Draws with `draw` into a fresh white top-left context and returns it.
template <typename Draw>
Ref<CGContext> render(CGFloat w, CGFloat h, Draw&& draw) {
    // The scale of 1 makes one pixel of one point, so the tests can read pixels at the same
    // coordinates they drew with.
    auto c = CGContext::createImageContext(CGSizeMake(w, h), false, 1);
    c->setRGBFillColor(1, 1, 1, 1);
    c->fillRect(CGRectMake(0, 0, w, h));
    // The fill goes back to black after the white background: text drawn without a colour of its
    // own comes out dark, and the checks for ink look for dark pixels.
    c->setRGBFillColor(0, 0, 0, 1);
    // The string functions take no context and draw into the current one, so `c` has to be pushed
    // before `draw` runs and popped after it.
    UIGraphicsPushContext(c);
    draw();
    UIGraphicsPopContext();
    return c;
}

// Compares columns [x1, x2) over the full height of `a`, exactly and without tolerance. `b` must
// be at least as large as `a`, and x2 no more than either width.
bool samePixels(CGContext& a, CGContext& b, size_t x1, size_t x2) {
    for (size_t y = 0; y < a.pixelHeight(); ++y)
        for (size_t x = x1; x < x2; ++x)
            if (!(a.pixelAt(x, y) == b.pixelAt(x, y))) return false;
    return true;
}

// Columns that hold any ink.
std::pair<int, int> inkColumns(CGContext& c) {
    // Both stay -1 when the picture is blank. Otherwise they are the first and last inked columns,
    // both inclusive.
    int first = -1, last = -1;
    for (size_t x = 0; x < c.pixelWidth(); ++x)
        for (size_t y = 0; y < c.pixelHeight(); ++y)
            if (c.pixelAt(x, y).r < 128) {
                if (first < 0) first = int(x);
                last = int(x);
                // One dark pixel is enough for a column. This leaves the row loop only, and the
                // scan goes on with the next column, so `last` ends at the rightmost one.
                break;
            }
    return {first, last};
}

// The trailing space keeps words apart when the paragraph is appended to itself.
const std::string kParagraph =
    "Forum threads are read post by post, and every post body is laid out in the width of the screen. ";

} // namespace

TEST(UIFont, SystemAndNamedFontsMapToNimbusSans) {
    auto system = UIFont::systemFontOfSize(14);
    ASSERT_TRUE(system);
    EXPECT_EQ(system->pointSize(), 14);
    EXPECT_EQ(system->familyName(), "Helvetica");
    EXPECT_GT(system->ascender(), 9);
    EXPECT_LT(system->descender(), -2);
    // The descender is negative, so subtracting it adds its depth: an ascender of 10 and a
    // descender of -3 give a line height of 13.
    EXPECT_DOUBLE_EQ(system->lineHeight(), system->ascender() - system->descender());
    EXPECT_GT(system->capHeight(), system->xHeight());

    auto helvetica = UIFont::fontWithName("Helvetica", 14);
    ASSERT_TRUE(helvetica);
    // Compares measured sizes and not pointers, so the two lookups may return different objects
    // for the same face.
    EXPECT_EQ(sizeWithFont("Zendrel", helvetica), sizeWithFont("Zendrel", system));

    auto bold = UIFont::fontWithName("Helvetica-Bold", 14);
    ASSERT_TRUE(bold);
    EXPECT_TRUE(bold->isBold());
    EXPECT_EQ(sizeWithFont("Zendrel", bold), sizeWithFont("Zendrel", UIFont::boldSystemFontOfSize(14)));
    // Guards against a bold name that quietly resolves to the regular face, which would pass the
    // lookup but measure the same.
    EXPECT_GT(sizeWithFont("Zendrel", bold).width, sizeWithFont("Zendrel", system).width);
    EXPECT_TRUE(UIFont::italicSystemFontOfSize(12)->isItalic());

    // An unknown family gives null and no substitute face, so callers have to check the result.
    EXPECT_EQ(UIFont::fontWithName("NoSuchFamilyAnywhere", 12), nullptr);
    EXPECT_DOUBLE_EQ(system->fontWithSize(28)->lineHeight(), 2 * system->lineHeight());
}

TEST(StringDrawing, SingleLineSizeGrowsWithTheText) {
    auto font = UIFont::systemFontOfSize(14);
    CGSize one = sizeWithFont("Thread", font), two = sizeWithFont("Thread Thread", font);
    // Two words and a space are more than twice as wide as one word; 1.8 leaves slack for
    // rounding.
    EXPECT_GT(two.width, one.width * 1.8);
    EXPECT_EQ(one.height, two.height);
    // A measured height is the line height rounded up to a whole point, while lineHeight() itself
    // may be fractional.
    EXPECT_EQ(one.height, std::ceil(font->lineHeight()));
    EXPECT_EQ(sizeWithFont("line\nbreak", font).height, one.height);  // one line whatever the text
    EXPECT_EQ(sizeWithFont("anything", nullptr), CGSizeZero);
    EXPECT_EQ(sizeWithFont("", font).width, 0);
}

TEST(StringDrawing, WrappedParagraphGrowsWithItsText) {
    auto font = UIFont::systemFontOfSize(14);
    // The height is in effect unlimited, so only the width of 200 shapes the result.
    const CGSize box{200, 1e9};
    CGFloat previous = 0;
    std::string text;
    for (int i = 1; i <= 4; ++i) {
        // The text grows by one paragraph a pass. The four copies left at the end are what the
        // limited-height check below measures.
        text += kParagraph;
        CGSize size = sizeWithFont(text, font, box);
        EXPECT_LE(size.width, 200);
        EXPECT_GT(size.height, previous);
        previous = size.height;
    }
    // Lines are whole: the height is a multiple of the line height.
    CGSize size = sizeWithFont(kParagraph, font, box);
    // The total is rounded up, so the quotient can lie a little above a whole number. With a line
    // height of 16.2, two lines are 32.4, measured as 33, and 33 / 16.2 is about 2.04; hence the
    // tolerance of 0.1.
    const double lines = size.height / font->lineHeight();
    EXPECT_NEAR(lines, std::round(lines), 0.1);
    EXPECT_GE(lines, 2);
    // A limited height keeps only the lines that fit.
    CGSize two = sizeWithFontConstrainedToSizeLineBreakMode(text, font, {200, font->lineHeight() * 2.5},
                                                            UILineBreakMode::TailTruncation);
    // The total is rounded once, not line by line: at 16.2 a line, two lines give 33 and not 34.
    EXPECT_EQ(two.height, std::ceil(2 * font->lineHeight()));
}

TEST(StringDrawing, CharacterWrapBreaksInsideWordsWordWrapBetweenThem) {
    auto font = UIFont::systemFontOfSize(14);
    const std::string text = "aaaa bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
    const CGFloat first = sizeWithFont("aaaa ", font).width;
    CGSize word = sizeWithFontForWidthLineBreakMode(text, font, 120, UILineBreakMode::WordWrap);
    CGSize chars = sizeWithFontForWidthLineBreakMode(text, font, 120, UILineBreakMode::CharacterWrap);
    EXPECT_LE(word.width, std::ceil(first));  // only the first word fits
    EXPECT_GT(chars.width, first);             // the long word is cut to fill the line
    EXPECT_LE(chars.width, 120);
    // Clipping does not look for a character boundary: text that runs past the edge takes up the
    // whole width.
    EXPECT_EQ(sizeWithFontForWidthLineBreakMode(text, font, 120, UILineBreakMode::Clip).width, 120);
}

// A word cut at the edge breaks between two characters: no hyphen is
// added, so a file name wraps as the characters it has.
TEST(StringDrawing, AWordCutAtTheEdgeGetsNoHyphen) {
    auto font = UIFont::systemFontOfSize(14);
    const std::string text = "redsquare.png";
    const std::string firstLine = "redsquare.p";
    // At most two points more than the first line needs, which is too little for the "n" that
    // follows. The cut must therefore fall right after "redsquare.p".
    const CGFloat width = std::ceil(sizeWithFont(firstLine, font).width) + 1;
    const CGFloat lineHeight = std::ceil(font->lineHeight());
    auto alone = render(width, lineHeight, [&] { drawAtPoint(firstLine, {0, 0}, font); });
    // The name has no space and is wider than the line, so word wrap also has to cut inside it,
    // and both modes must give the same picture.
    for (UILineBreakMode mode : {UILineBreakMode::CharacterWrap, UILineBreakMode::WordWrap}) {
        CGSize drawn;
        auto wrapped = render(width, lineHeight, [&] { drawn = drawInRect(text, CGRectMake(0, 0, width, 3 * lineHeight), font, mode); });
        // The rectangle has room for three lines, so a height of two shows that the rest, "ng",
        // went to a second line. The image is one line tall and shows only the first.
        EXPECT_EQ(drawn.height, std::ceil(2 * font->lineHeight())) << int(mode);
        EXPECT_TRUE(samePixels(*wrapped, *alone, 0, size_t(width))) << int(mode);
    }
}

TEST(StringDrawing, TruncationPutsTheEllipsisWhereTheModeSays) {
    auto font = UIFont::systemFontOfSize(14);
    const std::string text = "Beginning of a rather long thread title that ends here";
    const CGFloat width = 150;
    // What each mode should show: the most of the text that fits beside
    // "…", without the spaces next to it.
    auto fits = [&](const std::string& s) { return sizeWithFont(s, font).width <= width; };
    auto trimmed = [](std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        while (!s.empty() && s.front() == ' ') s.erase(0, 1);
        return s;
    };
    std::string tail, head;
    // Goes from the longest prefix down and stops at the first that fits, which is the most text
    // the mode can keep. Cutting by bytes is fine here because the text is ASCII.
    for (size_t n = text.size(); n > 0 && tail.empty(); --n)
        if (fits(trimmed(text.substr(0, n)) + "…")) tail = trimmed(text.substr(0, n)) + "…";
    for (size_t n = text.size(); n > 0 && head.empty(); --n)
        if (fits("…" + trimmed(text.substr(text.size() - n)))) head = "…" + trimmed(text.substr(text.size() - n));
    ASSERT_FALSE(tail.empty());
    ASSERT_FALSE(head.empty());

    // The image is 200 wide and the limit 150, so ink past the limit would show up in the
    // comparison and not be lost at the image's edge.
    auto drawn = [&](UILineBreakMode mode) {
        return render(200, 20, [&] { drawAtPoint(text, {0, 0}, width, font, mode); });
    };
    auto plain = [&](const std::string& s) { return render(200, 20, [&] { drawAtPoint(s, {0, 0}, font); }); };
    EXPECT_TRUE(samePixels(*drawn(UILineBreakMode::TailTruncation), *plain(tail), 0, 200));
    EXPECT_TRUE(samePixels(*drawn(UILineBreakMode::HeadTruncation), *plain(head), 0, 200));

    // The middle mode keeps both ends.
    auto middle = drawn(UILineBreakMode::MiddleTruncation);
    auto [first, last] = inkColumns(*middle);
    // "Beginn" is enough to cover the 30 columns compared; further right the shortened text may
    // already differ.
    auto startOnly = plain(text.substr(0, 6));
    EXPECT_TRUE(samePixels(*middle, *startOnly, 0, 30));
    auto endCols = inkColumns(*plain(text));
    EXPECT_GE(endCols.second, 199);  // the whole text would not fit
    EXPECT_LE(last, int(width));
    EXPECT_EQ(first, inkColumns(*startOnly).first);

    CGSize measured = sizeWithFontForWidthLineBreakMode(text, font, width, UILineBreakMode::TailTruncation);
    EXPECT_LE(measured.width, width);
    EXPECT_EQ(measured.width, std::ceil(sizeWithFont(tail, font).width));
}

TEST(StringDrawing, RectangleDrawingStopsAtTheLinesThatFit) {
    auto font = UIFont::systemFontOfSize(14);
    const CGFloat lineHeight = font->lineHeight();
    std::string text = kParagraph + kParagraph + kParagraph;
    // Filled in by the lambda, which render() runs before it returns.
    CGSize drawn;
    auto c = render(200, 200, [&] {
        drawn = drawInRect(text, CGRectMake(0, 0, 200, lineHeight * 2.5), font, UILineBreakMode::TailTruncation);
    });
    EXPECT_EQ(drawn.height, std::ceil(2 * lineHeight));
    int lastInkRow = -1;
    for (size_t y = 0; y < 200; ++y)
        for (size_t x = 0; x < 200; ++x)
            if (c->pixelAt(x, y).r < 128) lastInkRow = int(y);
    EXPECT_GT(lastInkRow, int(lineHeight));  // a second line was drawn...
    EXPECT_LT(lastInkRow, int(2 * lineHeight) + 1);  // ...and no third
}

TEST(StringDrawing, ShrinksToFitDownToTheMinimumSize) {
    auto font = UIFont::systemFontOfSize(20);
    const std::string text = "Forum list";
    const CGFloat natural = sizeWithFont(text, font).width;
    CGFloat actual = 0;
    // The limit is three quarters of the natural width, so a 20 point font has to shrink to about
    // 15, well above the minimum of 8. `actual` receives the size chosen.
    CGSize fitted = sizeWithFont(text, font, 8, &actual, natural * 0.75, UILineBreakMode::TailTruncation);
    EXPECT_LT(actual, 20);
    EXPECT_GE(actual, 8);
    EXPECT_LE(fitted.width, natural * 0.75);
    // One point more would overflow, so the size chosen is the largest that fits, to within a
    // point.
    EXPECT_GT(sizeWithFont(text, font->fontWithSize(actual + 1)).width, natural * 0.75);

    // Too narrow even at the minimum: the mode applies at the minimum size.
    sizeWithFont(text, font, 12, &actual, 10, UILineBreakMode::TailTruncation);
    EXPECT_EQ(actual, 12);
    // No shrinking needed: the font's own size.
    sizeWithFont(text, font, 8, &actual, 1000, UILineBreakMode::TailTruncation);
    EXPECT_EQ(actual, 20);
}

TEST(StringDrawing, AlignmentPlacesTheInk) {
    auto font = UIFont::systemFontOfSize(14);
    // The bounds are for the first inked column. In a width of 200, text about 50 wide starts near
    // 0, at (200 - 50) / 2 = 75, or at 200 - 50 = 150.
    struct Case { UITextAlignment alignment; int minFirst, maxFirst; };
    for (Case k : {Case{UITextAlignment::Left, 0, 3}, Case{UITextAlignment::Center, 70, 95},
                   Case{UITextAlignment::Right, 150, 200}}) {
        auto c = render(200, 20, [&] { drawInRect("Hi there", CGRectMake(0, 0, 200, 20), font, UILineBreakMode::WordWrap, k.alignment); });
        auto [first, last] = inkColumns(*c);
        EXPECT_GE(first, k.minFirst) << int(k.alignment);
        EXPECT_LE(first, k.maxFirst) << int(k.alignment);
        EXPECT_LT(last, 200);
    }
}

TEST(StringDrawing, DrawsInTheFillColourAndReturnsTheDrawnSize) {
    auto font = UIFont::boldSystemFontOfSize(16);
    CGSize drawn;
    auto c = render(100, 30, [&] {
        // The colour belongs to the current context, so it is set inside the lambda, where it
        // replaces the black that render() left.
        UIColor::redColor()->setFill();
        drawn = drawAtPoint("IIII", {10, 5}, font);
    });
    EXPECT_EQ(drawn, sizeWithFont("IIII", font));
    // Looks for a single solid pixel, since the edges of the letters blend with the white behind
    // them.
    bool red = false;
    for (size_t x = 10; x < 30 && !red; ++x)
        for (size_t y = 5; y < 25 && !red; ++y) {
            RGBA8 p = c->pixelAt(x, y);
            red = p.r > 200 && p.g < 60 && p.b < 60;
        }
    EXPECT_TRUE(red);
    EXPECT_EQ(c->pixelAt(5, 5), (RGBA8{255, 255, 255, 255}));  // nothing left of the point
}

TEST(StringDrawing, BrokenUTF8IsDrawnNotRejected) {
    auto font = UIFont::systemFontOfSize(14);
    // 0xC3 opens a two-byte sequence, but "c" cannot continue it. The byte is joined on separately
    // because in "\xC3cd" the letters c and d would be read as more hex digits.
    const std::string broken = std::string("ab") + char(0xC3) + "cd";
    EXPECT_GT(sizeWithFont(broken, font).width, sizeWithFont("abcd", font).width);
}

TEST(TextBoundaries, CharactersAsTheReaderSeesThem) {
    using Cuts = std::vector<size_t>;
    // Boundaries are byte offsets and include both ends of the text; in an empty text the two are
    // the same 0.
    EXPECT_EQ(graphemeBoundaries(""), Cuts{0});
    EXPECT_EQ(graphemeBoundaries("ab"), (Cuts{0, 1, 2}));
    // The accent's two bytes stay with the "e": 1 + 2 = 3, and "x" ends at 4.
    EXPECT_EQ(graphemeBoundaries("e\xCC\x81x"), (Cuts{0, 3, 4}));                   // e + combining acute
    EXPECT_EQ(graphemeBoundaries("\xD7\xA9\xD6\xB8\xD7\x9C"), (Cuts{0, 4, 6}));     // shin + qamats, lamed
    // Two code points of four bytes each make one character, so there is no boundary at 4.
    EXPECT_EQ(graphemeBoundaries("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!"), (Cuts{0, 8, 9})); // thumbs up, skin tone
    EXPECT_EQ(graphemeBoundaries("a\xFF"), (Cuts{0, 1, 2}));                          // broken UTF-8: bytes
}

// Which texts have letters of a script written without spaces between its
// words, whose lines only the platform knows where to break.
TEST(TextBoundaries, ScriptsWrittenWithoutSpaces) {
    // The last rows test damaged input: a letter cut short does not count, but the scan has to go
    // on past broken bytes to a whole letter after them.
    const struct {
        const char* what;
        std::string text;
        bool unspaced;
    } cases[] = {
        {"Chinese", "木材会随着空气湿度的变化而收缩", true},
        {"Japanese kana", "ひらがなとカタカナ", true},
        {"Thai", "สวัสดีครับทุกคน", true},
        {"Lao", "ສະບາຍດີ", true},
        {"one Chinese letter in Latin", "Zendrel 论 forum", true},
        {"Latin", "Hello, world.", false},
        {"Hebrew", "שלום עולם.", false},
        {"Arabic", "مرحبا بكم", false},
        {"Korean, written with spaces", "안녕하세요 여러분", false},
        {"Chinese punctuation alone", "，。！？「」", false},
        {"emoji", "👍🏽🎉🔥🙏", false},
        {"full-width digits", "１２３", false},
        {"nothing", "", false},
        {"broken bytes before Chinese", "\xFF\xE6\x9C 木", true},
        {"a Chinese letter cut short", "ab\xE6\x9C", false},
    };
    for (const auto& c : cases) EXPECT_EQ(hasUnspacedScript(c.text), c.unspaced) << c.what;
}
