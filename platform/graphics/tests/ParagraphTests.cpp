// What a text's paragraphs take from each other, and no more: a paragraph
// with no letter of a direction takes the direction of the one before it
// (or the text's first), every paragraph is aligned in the width of the
// box or, with none, of the widest line; so a text drawn paragraph by
// paragraph is the text drawn in one piece. And a letter under any number
// of marks costs what one under a few does.
#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/detail/Paragraph.h"
#include "platform/graphics/detail/PreparedText.h"
#include "platform/graphics/detail/TextBlock.h"
#include "platform/graphics/tests/support/Pixels.h"
#include "platform/graphics/tests/support/ReferenceLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace zd;

namespace {

std::vector<std::uint8_t> pixels(CGSize size, const std::function<void()>& draw) {
    return test::pixelsDrawnBy(size, 1, draw);
}

const char* const kHebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D.";

} // namespace

TEST(Paragraphs, EachTakesFromTheOthersWhatTheWholeTextGivesIt) {
    const std::string hebrew = kHebrew;
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"digits after right to left", hebrew + "\n12:30 (3)\n" + hebrew},
        {"digits after left to right", "Hello.\n12:30 (3)\n" + hebrew},
        {"digits first, right to left after", "12:30 (3)\n\n" + hebrew + "\nHello."},
        {"digits first, left to right after", "12:30 (3)\nHello.\n" + hebrew},
        {"nothing but digits and marks", "12:30\n(3) 4.5\n-- !!"},
        {"an empty paragraph between", hebrew + "\n\n\n" + hebrew},
        {"emoji only after right to left", hebrew + "\n\xF0\x9F\x91\x8D\xF0\x9F\x8E\x89\nHello."},
        {"a carriage return alone", hebrew + "\r(12)\rHello.\r"},
        {"a paragraph separator", hebrew + "\xE2\x80\xA9(12)\xE2\x80\xA9Hello."},
        {"a line separator inside a paragraph", hebrew + "\xE2\x80\xA8(12) " + hebrew + "\nHello."},
    };
    auto font = UIFont::systemFontOfSize(15);
    const CGSize image = CGSizeMake(260, 140);
    for (const auto& c : cases) {
        for (UITextAlignment alignment : {UITextAlignment::Left, UITextAlignment::Center, UITextAlignment::Right}) {
            for (CGFloat width : {CGFloat(230), std::numeric_limits<CGFloat>::max()}) {
                SCOPED_TRACE(std::string(c.what) + ", aligned " + std::to_string(int(alignment)) +
                             (width < 1e6 ? ", wrapped" : ", no width"));
                auto draw = [&] { drawInRect(c.text, CGRectMake(10, 10, width, 120), font, UILineBreakMode::WordWrap, alignment); };
                const auto alone = pixels(image, draw), again = pixels(image, draw);
                // Pango's layout of the whole text, its lines a line height apart.
                const bool wrapped = width < 1e6;
                const test::ReferenceLayout reference(c.text, *font, {.width = wrapped ? width : -1, .alignment = alignment});
                const double lines = double(reference.lines().size());
                const auto whole = pixels(image, [&] {
                    const CGRect clip = wrapped ? CGRectMake(10, 10, width, lines * font->lineHeight())
                                                : CGRectMake(-1e4, 10, 2e4, lines * font->lineHeight());
                    reference.draw(*UIGraphicsGetCurrentContext(), CGPointMake(10, 10), font->lineHeight(), clip);
                });
                EXPECT_TRUE(std::any_of(whole.begin(), whole.end(), [](std::uint8_t byte) { return byte != 0; }));
                EXPECT_TRUE(alone == whole);
                EXPECT_TRUE(again == whole);
            }
        }
    }
}

// Marks past 30 on one letter are left out before layout, as Unicode's
// stream-safe form bounds them: fifty thousand measure and draw as thirty.
TEST(Paragraphs, ALetterKeepsAtMostThirtyMarks) {
    auto font = UIFont::systemFontOfSize(15);
    auto marked = [](size_t marks) {
        std::string text = "Z";
        for (size_t i = 0; i < marks; ++i) text += "\xCC\x81"; // U+0301
        return text + "o and more";
    };
    const std::string thirty = marked(30), many = marked(50000);
    EXPECT_EQ(sizeWithFont(many, font), sizeWithFont(thirty, font));
    EXPECT_EQ(sizeWithFont(many, font, CGSizeMake(100, 1e6)), sizeWithFont(thirty, font, CGSizeMake(100, 1e6)));
    const CGSize image = CGSizeMake(120, 60);
    EXPECT_TRUE(pixels(image, [&] { drawInRect(many, CGRectMake(5, 5, 100, 45), font); }) ==
                pixels(image, [&] { drawInRect(thirty, CGRectMake(5, 5, 100, 45), font); }));
}

// Which way a text's first paragraph is set, asked of the text alone, is
// the way drawing sets it: from the right edge of a box aligned left when
// right to left.
TEST(Paragraphs, TheFirstParagraphsDirectionIsTheOneItIsDrawnIn) {
    const std::string hebrew = kHebrew;
    const std::string arabic = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD9\x83\xD9\x85.";
    const struct {
        const char* what;
        std::string text;
        bool rightToLeft;
    } cases[] = {
        {"Hebrew", hebrew, true},
        {"Arabic", arabic, true},
        {"Latin", "Hello.", false},
        {"digits before Hebrew", "12:30 (3) " + hebrew, true},
        {"a Latin word before Hebrew", "Zendrel " + hebrew, false},
        {"a first paragraph of digits takes the text's first letter", "12:30\n" + hebrew, true},
        {"Hebrew in the second paragraph only", "Hello.\n" + hebrew, false},
        {"nothing but digits", "12:30 (3)", false},
        {"broken bytes before Hebrew", "\xFF\xFE " + hebrew, true},
        {"nothing", "", false},
    };
    auto font = UIFont::systemFontOfSize(15);
    const CGSize image = CGSizeMake(300, 30);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(startsRightToLeft(c.text), c.rightToLeft);
        if (c.text.empty()) continue;
        auto context = CGContext::createImageContext(image, false, 1);
        context->setRGBFillColor(0, 0, 0, 1);
        UIGraphicsPushContext(context);
        drawInRect(c.text, CGRectMake(0, 0, image.width, 20), font);
        UIGraphicsPopContext();
        size_t leftmost = context->pixelWidth();
        for (size_t y = 0; y < context->pixelHeight(); ++y)
            for (size_t x = 0; x < context->pixelWidth(); ++x)
                if (context->pixelAt(x, y).a > 128) leftmost = std::min(leftmost, x);
        EXPECT_EQ(leftmost > 150, c.rightToLeft) << "leftmost ink at " << leftmost;
    }

    // A letter of a direction far into the text is found.
    EXPECT_TRUE(startsRightToLeft(std::string(20000, '-') + hebrew));
    EXPECT_FALSE(startsRightToLeft(std::string(20000, '-') + "Hello"));
    EXPECT_FALSE(startsRightToLeft(std::string(20000, '-')));
}

// A paragraph too long to lay out whole, laid out a window at a time, is
// set in its own direction in every window, however far into it its first
// letter of a direction stands: every line of a Hebrew paragraph of Latin
// words, and of one whose digits run on for kilobytes before its first
// Hebrew letter, stands at the right of a box aligned to the left, after a
// paragraph set left to right.
TEST(Paragraphs, ALongParagraphIsSetInItsOwnDirectionInEveryLine) {
    auto repeated = [](std::string_view piece, size_t bytes) {
        std::string text;
        while (text.size() < bytes) text += piece;
        return text;
    };
    const std::string hebrew = kHebrew;
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"Hebrew, then Latin words", "Hello.\n" + hebrew + " " + repeated("Forum avatar tomorrow, quoted words. ", 24 << 10)},
        {"digits for 8 KB, then Hebrew",
         "Hello.\n" + repeated("12:30 (3) 4.5 ", 8 << 10) + hebrew + " " + repeated("Forum avatar words. ", 16 << 10)},
    };
    auto font = UIFont::systemFontOfSize(15);
    const double lineHeight = font->lineHeight();
    const int lines = 12;
    const CGFloat width = 230;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.text.size(), detail::Paragraph::kMaxWholeBytes);
        auto context = CGContext::createImageContext(CGSizeMake(width, std::ceil(lines * lineHeight)), false, 1);
        context->setRGBFillColor(0, 0, 0, 1);
        UIGraphicsPushContext(context);
        drawInRect(c.text, CGRectMake(0, 0, width, lines * lineHeight), font);
        UIGraphicsPopContext();
        // The second paragraph's lines: the rightmost ink of each, in the
        // middle rows of its line height.
        for (int line = 1; line < lines; ++line) {
            int rightmost = -1;
            for (size_t y = size_t(std::ceil((line + 0.3) * lineHeight)); y < size_t((line + 0.7) * lineHeight); ++y)
                for (size_t x = 0; x < context->pixelWidth(); ++x)
                    if (context->pixelAt(x, y).a > 128) rightmost = std::max(rightmost, int(x));
            // (A line's last space may stand at its right.)
            EXPECT_GE(rightmost, int(width) - 8) << "line " << line;
        }
    }
}

// A text with no letter of a direction, in paragraph after paragraph or in
// one long one, is read looking for one about once: the first search that
// reads on to the text's end leaves word that none follows, which answers
// every paragraph after it, and the text's first direction that a
// paragraph with none takes, rather than each reading the rest again.
TEST(Paragraphs, ATextWithNoLetterOfADirectionIsReadForOneOnce) {
    auto repeated = [](std::string_view piece, size_t bytes) {
        std::string text;
        while (text.size() < bytes) text += piece;
        return text;
    };
    auto font = UIFont::systemFontOfSize(15);
    const struct {
        const char* what;
        std::string text;
        CGSize box;
    } cases[] = {
        {"lines of digits, measured whole", repeated("12:30 (3) 4.5\n", 64 << 10), CGSizeMake(230, 1e7)},
        {"lines of NUL, measured whole", repeated(std::string(40, '\0') + "\n", 64 << 10), CGSizeMake(230, 1e7)},
        {"lines of digits with no width", repeated("12:30 (3) 4.5\r\n", 64 << 10), CGSizeMake(1e7, 1e7)},
        {"one paragraph of digits in two lines", repeated("12:30 (3) 4.5 ", 1 << 20), CGSizeMake(230, 2 * font->lineHeight())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const detail::DirectionReadCount read;
        detail::PreparedText prepared(c.text, /*singleLine=*/false);
        const detail::TextBlock block(prepared, *font, c.box, UILineBreakMode::WordWrap);
        EXPECT_GT(block.lines(), 1);
        // Once, and some of it again as prepared (a NUL is three bytes there).
        EXPECT_LE(read.bytes(), c.text.size() * 5 / 4);
        EXPECT_FALSE(startsRightToLeft(c.text));
    }
}
