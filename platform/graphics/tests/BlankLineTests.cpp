// Lines of what no reader sees (NUL, tabs, spaces) cost what their shown
// part needs at every length: a line in a width lays out about what it
// shows, a line with no width hands Pango no more tabs at a time than it
// sets quickly, and a line read from its front, or set in pieces, draws
// and measures what Pango's layout of the whole line does.
#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/detail/LayoutCache.h"
#include "platform/graphics/detail/LinePieces.h"
#include "platform/graphics/tests/support/DrawnTexts.h"
#include "platform/graphics/tests/support/Pixels.h"
#include "platform/graphics/tests/support/ReferenceLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace zd;
using detail::LinePieces;

namespace {

std::string repeated(std::string_view piece, size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += piece;
    return text;
}

struct Fill {
    const char* name;
    std::string piece;
};

const Fill kFills[] = {
    {"NUL", std::string(1, '\0')},
    {"tabs", "\t"},
    {"spaces", " "},
    {"a word and tabs", "Forum\t\t\t\t\t\t\t\t"},
};

const char* nameOf(UILineBreakMode mode) {
    switch (mode) {
    case UILineBreakMode::WordWrap: return "word wrap";
    case UILineBreakMode::CharacterWrap: return "character wrap";
    case UILineBreakMode::Clip: return "clip";
    case UILineBreakMode::HeadTruncation: return "head";
    case UILineBreakMode::TailTruncation: return "tail";
    case UILineBreakMode::MiddleTruncation: return "middle";
    }
    return "";
}

constexpr UILineBreakMode kModes[] = {UILineBreakMode::WordWrap,       UILineBreakMode::CharacterWrap,
                                      UILineBreakMode::Clip,           UILineBreakMode::HeadTruncation,
                                      UILineBreakMode::TailTruncation, UILineBreakMode::MiddleTruncation};

constexpr CGFloat kWidth = 230;

std::vector<std::uint8_t> pixelsOf(CGSize size, const std::function<void()>& draw) {
    return test::pixelsDrawnBy(size, 1, draw);
}

} // namespace

// A label's line, a line that shrinks to fit and a box of three lines,
// each measured and drawn in a 230-point width in every mode, over 8 KB to
// 64 KB of NUL (three bytes each once prepared), tabs (each set from the
// width of the line before it), spaces (which hang past the width) or a
// word and tabs: a couple of lines' worth is handed to Pango, however long
// the text, where it was all of it (and Pango took seconds) up to 16 KB.
TEST(BlankLines, ALineInAWidthLaysOutAboutWhatItShows) {
    auto font = UIFont::systemFontOfSize(14);
    const CGRect box = CGRectMake(0, 0, kWidth, 3 * font->lineHeight());
    for (const Fill& fill : kFills)
        for (size_t bytes : {size_t(8) << 10, size_t(12) << 10, size_t(16) << 10, size_t(24) << 10, size_t(64) << 10}) {
            const std::string text = repeated(fill.piece, bytes);
            for (UILineBreakMode mode : kModes) {
                SCOPED_TRACE(std::string(fill.name) + ", " + std::to_string(bytes >> 10) + " KB, " + nameOf(mode));
                struct Form {
                    const char* name;
                    std::function<void()> use;
                };
                const Form forms[] = {
                    {"one line",
                     [&] {
                         sizeWithFontForWidthLineBreakMode(text, font, kWidth, mode);
                         drawAtPoint(text, CGPointZero, kWidth, font, mode);
                     }},
                    {"one line that shrinks",
                     [&] {
                         CGFloat size = 0;
                         sizeWithFont(text, font, 10, &size, kWidth, mode);
                         drawAtPoint(text, CGPointZero, kWidth, font, 10, &size, mode, UIBaselineAdjustment::AlignBaselines);
                     }},
                    {"a box of three lines",
                     [&] {
                         sizeWithFontConstrainedToSizeLineBreakMode(text, font, box.size, mode);
                         drawInRect(text, box, font, mode);
                     }},
                };
                for (const Form& form : forms) {
                    // A paragraph of words and tabs is laid out whole in a box, as any is.
                    if (&form == &forms[2] && fill.piece.size() > 1) continue;
                    SCOPED_TRACE(form.name);
                    const size_t before = detail::bytesLaidOut();
                    test::drawnTexts(form.use);
                    EXPECT_LT(detail::bytesLaidOut() - before, size_t(4) << 10);
                }
            }
        }
}

// A line with no width shows all of itself; Pango is handed no piece of
// it with more tabs than it sets quickly, the pieces cut at tab stops, so
// the line measures as Pango's layout of the whole line does and its
// letters stand where that layout's do.
TEST(BlankLines, ALineOfTabsWithNoWidthIsSetInPiecesAtItsTabStops) {
    auto font = UIFont::systemFontOfSize(14);
    const size_t many = LinePieces::kMaxTabs + 1;
    struct Line {
        const char* name;
        std::string text;
    };
    const Line lines[] = {
        {"tabs and a word", std::string(many, '\t') + "Forum"},
        {"a letter and a tab", repeated("a\t", 2 * many)},
        {"words and tabs", repeated("Forum reply\t\t", 3 * many)},
        {"4 KB of tabs and a word", std::string(4 << 10, '\t') + "Forum"},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.name);
        const test::ReferenceLayout whole(line.text, *font);
        ASSERT_EQ(whole.lines().size(), 1u);
        EXPECT_EQ(sizeWithFont(line.text, font).width, std::ceil(whole.lines()[0].width - 1e-6));
        EXPECT_EQ(sizeWithFont(line.text, font, CGSizeMake(1e7, 1e7)).width, std::ceil(whole.lines()[0].width - 1e-6))
            << "in a box with no width";
        const std::vector<std::string> painted = test::drawnTexts([&] { drawAtPoint(line.text, CGPointZero, font); });
        ASSERT_FALSE(painted.empty());
        for (const std::string& piece : painted)
            EXPECT_LE(size_t(std::count(piece.begin(), piece.end(), '\t')), LinePieces::kMaxTabs);
        // The line's end, where a tab stop missed would have moved the letters most.
        const CGSize image = CGSizeMake(1000, std::ceil(font->lineHeight()));
        const CGPoint origin = CGPointMake(std::round(image.width - 10 - whole.lines()[0].width), 0);
        EXPECT_TRUE(pixelsOf(image, [&] { drawAtPoint(line.text, origin, font); }) ==
                    pixelsOf(image, [&] { whole.draw(*UIGraphicsGetCurrentContext(), origin, font->lineHeight()); }))
            << "drawn as Pango draws the whole line";
    }
}

// A line in a width read only from its front, as a line of NUL, tabs or
// a long run of blanks now is whatever its length, draws what Pango's
// layout of the whole line does: clipped, the whole line's front, and
// wrapped, its first line.
TEST(BlankLines, ALineReadFromItsFrontDrawsWhatTheWholeLineDraws) {
    auto font = UIFont::systemFontOfSize(14);
    struct Line {
        const char* name;
        std::string text;
        std::string prepared; // as Pango is given it
    };
    const std::string replacement = "\xEF\xBF\xBD";
    const Line lines[] = {
        {"NUL", std::string(1 << 10, '\0'), repeated(replacement, 3 << 10)},
        {"a word and NUL", "Forum" + std::string(1 << 10, '\0'), "Forum" + repeated(replacement, 3 << 10)},
        {"tabs and words", repeated("Forum\t", LinePieces::kMaxTabs + 1), ""},
        {"words and spaces", "Forum reply" + std::string(1 << 10, ' ') + "quoted words", ""},
    };
    const CGSize image = CGSizeMake(kWidth + 40, std::ceil(font->lineHeight()));
    for (const Line& line : lines) {
        const std::string& pangos = line.prepared.empty() ? line.text : line.prepared;
        for (UILineBreakMode mode : {UILineBreakMode::Clip, UILineBreakMode::WordWrap, UILineBreakMode::CharacterWrap}) {
            SCOPED_TRACE(std::string(line.name) + ", " + nameOf(mode));
            const bool wraps = mode != UILineBreakMode::Clip;
            const test::ReferenceLayout whole(pangos, *font, {.width = wraps ? kWidth : -1, .wrapCharacters = mode == UILineBreakMode::CharacterWrap});
            // Clipped, the line stops at the width; wrapped, its first line fits it.
            const CGRect clip = wraps ? CGRectNull : CGRectMake(0, 0, kWidth, image.height);
            EXPECT_TRUE(pixelsOf(image, [&] { drawAtPoint(line.text, CGPointZero, kWidth, font, mode); }) ==
                        pixelsOf(image, [&] {
                            whole.draw(*UIGraphicsGetCurrentContext(), CGPointZero, font->lineHeight(), clip, 0, 1);
                        }));
            const double width = std::min(whole.lines()[0].width, double(kWidth));
            EXPECT_EQ(sizeWithFontForWidthLineBreakMode(line.text, font, kWidth, mode).width, std::ceil(width - 1e-6));
        }
    }
}
