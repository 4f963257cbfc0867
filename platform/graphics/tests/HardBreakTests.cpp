// Every hard break (LF, CR, CR LF, U+2028, U+2029, and NEL, VT and FF,
// which Pango's layout runs past) shows on a shortened or single line as
// one space, as a line feed does, and in a box ends its line, as U+2028
// does, with no box of hex digits; a last line that shows all that is
// left gets no "…"; and a box of two lines lays out and prepares about
// what it shows, whatever fills the rest of a long text: breaks, digits,
// NUL, tabs or spaces. One definition says which the breaks are
// (HardBreak.h).
#include "platform/foundation/tests/support/Sanitizers.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/HardBreak.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/tests/support/DrawnTexts.h"
#include "platform/graphics/detail/LayoutCache.h"
#include "platform/graphics/detail/PreparedText.h"
#include "platform/graphics/detail/TextBlock.h"
#include "platform/graphics/tests/support/Pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace zd;
using test::drawnTexts;

namespace {

std::string repeated(std::string_view piece, size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += piece;
    return text;
}

struct NamedBreak {
    const char* name;
    const char* text;
};

// The line feed first: the others show what it shows.
const NamedBreak kBreaks[] = {
    {"LF", "\n"},
    {"CR", "\r"},
    {"CR LF", "\r\n"},
    {"U+2028", "\xE2\x80\xA8"},
    {"U+2029", "\xE2\x80\xA9"},
    {"NEL", "\xC2\x85"},
    {"VT", "\x0B"},
    {"FF", "\x0C"},
};

const char* nameOf(UILineBreakMode mode) {
    switch (mode) {
    case UILineBreakMode::HeadTruncation: return "head";
    case UILineBreakMode::MiddleTruncation: return "middle";
    default: return "tail";
    }
}

constexpr UILineBreakMode kTruncations[] = {UILineBreakMode::TailTruncation, UILineBreakMode::HeadTruncation,
                                            UILineBreakMode::MiddleTruncation};

const std::string kEllipsis = "\u2026";

} // namespace

// A word and a break again and again, cut in a box of two lines and on one
// line: every break shows the line a line feed shows ("Forum Forum Forum
// F…" at the tail), the same text with the same "…", in a text short
// enough to be shortened whole and in one read only at its ends.
TEST(HardBreaks, EveryBreakShowsAsOneSpaceWhereALineIsShortened) {
    auto font = UIFont::systemFontOfSize(14);
    const CGFloat width = 230;
    const CGRect box = CGRectMake(0, 0, width, 2 * font->lineHeight());
    for (size_t bytes : {size_t(300), size_t(32) << 10}) {
        for (UILineBreakMode mode : kTruncations) {
            std::string boxLine, oneLine;
            CGSize oneLineSize{};
            for (const NamedBreak& hardBreak : kBreaks) {
                SCOPED_TRACE(std::string(hardBreak.name) + ", " + std::to_string(bytes) + " bytes, " + nameOf(mode));
                const std::string text = repeated(std::string("Forum") + hardBreak.text, bytes);
                const std::vector<std::string> inBox = drawnTexts([&] { drawInRect(text, box, font, mode); });
                ASSERT_EQ(inBox.size(), 2u);
                const std::vector<std::string> onLine = drawnTexts([&] { drawAtPoint(text, {0, 0}, width, font, mode); });
                ASSERT_EQ(onLine.size(), 1u);
                const CGSize size = sizeWithFontForWidthLineBreakMode(text, font, width, mode);
                if (boxLine.empty()) {
                    for (const std::string& line : {inBox.back(), onLine.back()}) {
                        EXPECT_NE(line.find("Forum Forum"), std::string::npos) << line;
                        EXPECT_NE(line.find(kEllipsis), std::string::npos) << line;
                    }
                    if (mode == UILineBreakMode::TailTruncation) {
                        EXPECT_EQ(inBox.back().substr(0, 12), "Forum Forum ");
                        EXPECT_EQ(inBox.back().substr(inBox.back().size() - kEllipsis.size()), kEllipsis);
                    }
                    boxLine = inBox.back();
                    oneLine = onLine.back();
                    oneLineSize = size;
                    continue;
                }
                EXPECT_EQ(inBox.back(), boxLine);
                EXPECT_EQ(onLine.back(), oneLine);
                EXPECT_EQ(size, oneLineSize);
            }
        }
    }
}

// A box of two lines over a long text lays out some windows and a
// shortened line, whatever the rest of the text holds: a paragraph with
// no letter of a direction is not prepared to find that out, the "…"
// search reads no further than the line could keep, and a run of blanks,
// which Pango lets hang past the width, is not laid out to find where its
// line ends (it is read, in place, to its end).
TEST(HardBreaks, ATwoLineBoxLaysOutAndPreparesAboutWhatItShows) {
    auto font = UIFont::systemFontOfSize(14);
    const CGSize box = CGSizeMake(230, 2 * font->lineHeight());
    const size_t bytes = test::kUnderAddressSanitizer ? size_t(64) << 10 : size_t(1) << 20;
    struct Fill {
        std::string name, piece;
        bool blank = false;
    };
    std::vector<Fill> fills;
    for (const NamedBreak& hardBreak : kBreaks) fills.push_back({std::string("a word and ") + hardBreak.name, std::string("Forum") + hardBreak.text});
    fills.push_back({"digits", "1"});
    fills.push_back({"NUL", std::string(1, '\0')});
    fills.push_back({"digits and punctuation", "12:30 (3) -- "});
    fills.push_back({"tabs", "\t", true});
    fills.push_back({"spaces", " ", true});
    fills.push_back({"a word and tabs", "Forum\t\t\t\t\t\t\t\t"});
    for (const Fill& fill : fills) {
        const std::string text = repeated(fill.piece, bytes);
        for (UILineBreakMode mode : kTruncations) {
            SCOPED_TRACE(fill.name + ", " + nameOf(mode));
            detail::PreparedText prepared(text, /*singleLine=*/false);
            const size_t before = detail::bytesLaidOut();
            detail::TextBlock block(prepared, *font, box, mode);
            EXPECT_LT(detail::bytesLaidOut() - before, size_t(16) << 10);
            if (!fill.blank) {
                EXPECT_LT(prepared.bytesPrepared(), size_t(64) << 10);
            }
        }
    }
}

namespace {

std::vector<std::uint8_t> pixelsOf(CGSize size, const std::function<void()>& draw) {
    return test::pixelsDrawnBy(size, 2, draw);
}

} // namespace

// On one line, with no width or in one, every break draws and measures as
// one space does: a title with breaks in it, with one at its start and its
// end, in either direction.
TEST(HardBreaks, EveryBreakIsOneSpaceOnOneLine) {
    auto font = UIFont::systemFontOfSize(14);
    const CGSize image = CGSizeMake(320, 2 * font->lineHeight());
    for (const std::string& words : {std::string("Forum|reply|quoted"), std::string("|Forum reply|"),
                                     std::string("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D|Forum|\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D")})
        for (const NamedBreak& hardBreak : kBreaks) {
            SCOPED_TRACE(std::string(hardBreak.name) + " in " + words);
            std::string text = words, spaced = words;
            for (size_t at; (at = text.find('|')) != std::string::npos;) text.replace(at, 1, hardBreak.text);
            std::replace(spaced.begin(), spaced.end(), '|', ' ');
            EXPECT_EQ(sizeWithFont(text, font), sizeWithFont(spaced, font));
            EXPECT_TRUE(pixelsOf(image, [&] { drawAtPoint(text, CGPointZero, font); }) ==
                        pixelsOf(image, [&] { drawAtPoint(spaced, CGPointZero, font); }));
            for (UILineBreakMode mode : {UILineBreakMode::Clip, UILineBreakMode::WordWrap, UILineBreakMode::TailTruncation}) {
                EXPECT_EQ(sizeWithFontForWidthLineBreakMode(text, font, 90, mode),
                          sizeWithFontForWidthLineBreakMode(spaced, font, 90, mode));
                EXPECT_TRUE(pixelsOf(image, [&] { drawAtPoint(text, CGPointZero, 90, font, mode); }) ==
                            pixelsOf(image, [&] { drawAtPoint(spaced, CGPointZero, 90, font, mode); }))
                    << nameOf(mode);
            }
        }
}

// In a box of several lines, NEL, VT and FF end their line as U+2028 does,
// inside the paragraph, which keeps its direction: the box has the lines
// and the pixels it has with U+2028 in their place, and no box of hex
// digits is drawn.
TEST(HardBreaks, NelVtAndFfEndALineInABoxAsALineSeparatorDoes) {
    auto font = UIFont::systemFontOfSize(14);
    const CGRect box = CGRectMake(10, 10, 230, 6 * font->lineHeight());
    const CGSize image = CGSizeMake(250, box.size.height + 20);
    const std::string separator = "\xE2\x80\xA8";
    for (const std::string& words :
         {std::string("Forum|reply|quoted words"), std::string("|Forum||reply|"),
          std::string("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D|12 Forum|\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D\nForum|reply")})
        for (const char* pangoRunsPast : {"\xC2\x85", "\x0B", "\x0C"}) {
            SCOPED_TRACE(words);
            std::string text = words, separated = words;
            for (size_t at; (at = text.find('|')) != std::string::npos;) text.replace(at, 1, pangoRunsPast);
            for (size_t at; (at = separated.find('|')) != std::string::npos;) separated.replace(at, 1, separator);
            EXPECT_EQ(sizeWithFont(text, font, CGSizeMake(230, 1e4)), sizeWithFont(separated, font, CGSizeMake(230, 1e4)));
            EXPECT_GE(sizeWithFont(text, font, CGSizeMake(230, 1e4)).height, 3 * font->lineHeight());
            for (UILineBreakMode mode : {UILineBreakMode::WordWrap, UILineBreakMode::TailTruncation}) {
                EXPECT_TRUE(pixelsOf(image, [&] { drawInRect(text, box, font, mode); }) ==
                            pixelsOf(image, [&] { drawInRect(separated, box, font, mode); }))
                    << nameOf(mode);
                const CGRect twoLines = CGRectMake(10, 10, 230, 2 * font->lineHeight());
                EXPECT_TRUE(pixelsOf(image, [&] { drawInRect(text, twoLines, font, mode); }) ==
                            pixelsOf(image, [&] { drawInRect(separated, twoLines, font, mode); }))
                    << nameOf(mode) << ", two lines";
            }
        }
}

// A box whose last line shows all that is left of its text, its breaks as
// spaces, puts no "…" there: a title that starts with a break (its first
// line empty), or a last paragraph that fits beside the one before it. It
// draws that line as the single-line form draws the text, in every
// truncation mode; a text that does not fit still gets its "…".
TEST(HardBreaks, ALastLineThatShowsAllThatIsLeftGetsNoEllipsis) {
    auto font = UIFont::boldSystemFontOfSize(17);
    const CGRect oneLine = CGRectMake(0, 0, 230, font->lineHeight());
    for (const NamedBreak& hardBreak : kBreaks)
        for (const std::string& words : {std::string("|Title"), std::string("Hello|World"), std::string("|Title|")})
            for (UILineBreakMode mode : kTruncations) {
                std::string text = words;
                for (size_t at; (at = text.find('|')) != std::string::npos;) text.replace(at, 1, hardBreak.text);
                SCOPED_TRACE(std::string(hardBreak.name) + " in " + words + ", " + nameOf(mode));
                const std::vector<std::string> inBox = drawnTexts([&] { drawInRect(text, oneLine, font, mode); });
                const std::vector<std::string> onLine = drawnTexts([&] { drawAtPoint(text, CGPointZero, 230, font, mode); });
                ASSERT_EQ(inBox.size(), 1u);
                EXPECT_EQ(inBox[0].find(kEllipsis), std::string::npos) << inBox[0];
                if (words.back() != '|') {
                    EXPECT_EQ(inBox, onLine);
                }
            }
    const std::string tooLong = "\xE2\x80\xA8" + repeated("Forum reply ", 100);
    for (UILineBreakMode mode : kTruncations) {
        const std::vector<std::string> inBox = drawnTexts([&] { drawInRect(tooLong, oneLine, font, mode); });
        ASSERT_EQ(inBox.size(), 1u);
        EXPECT_NE(inBox[0].find(kEllipsis), std::string::npos) << nameOf(mode);
    }
}

// Where the one definition finds hard breaks, at the edges of a text and
// of a character: "\r\n" is one break, from its "\r"; a sequence cut
// short, or one that only starts like a break, is none.
TEST(HardBreaks, TheOneDefinitionFindsEachBreakAndItsKind) {
    struct Case {
        const char* text;
        size_t at, length;
        bool endsParagraph;
    };
    const Case cases[] = {
        {"a\nb", 1, 1, true},         {"a\r\nb", 1, 2, true},     {"a\r\nb", 2, 1, true},
        {"a\r", 1, 1, true},          {"a\rb", 1, 1, true},        {"a\xE2\x80\xA9", 1, 3, true},
        {"a\xE2\x80\xA8" "b", 1, 3, false}, {"a\x0B" "b", 1, 1, false}, {"a\x0C" "b", 1, 1, false},
        {"a\xC2\x85", 1, 2, false},   {"a\xC2", 1, 0, false},      {"a\xC2\xA0", 1, 0, false},
        {"a\xE2\x80", 1, 0, false},   {"\xE2\x80\xA7", 0, 0, false}, {"a\tb", 1, 0, false},
        {"a", 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)) + " at " + std::to_string(c.at));
        const HardBreak found = hardBreakAt(c.text, c.at);
        EXPECT_EQ(found.length, c.length);
        if (found) {
            EXPECT_EQ(found.endsParagraph, c.endsParagraph);
            // Read back from its end, the same break (the LF of a CR LF
            // ends the two).
            const HardBreak before = hardBreakBefore(c.text, c.at + found.length);
            EXPECT_EQ(before.length, standsInsideBreak(c.text, c.at) ? 2 : found.length);
            EXPECT_EQ(before.endsParagraph, found.endsParagraph);
        }
    }
    EXPECT_FALSE(hardBreakBefore("a\r\nb", 2)) << "none ends inside a CR LF";
    EXPECT_FALSE(hardBreakBefore("a\xE2\x80\xA7", 4)) << "U+2027 is none";
    // A paragraph's break is found past those inside paragraphs, which are
    // found too when asked for.
    const std::string text = "ab\xE2\x80\xA8\x0B\xC2\x85" "cd\r\nef";
    EXPECT_EQ(nextHardBreak(text, 0).at, 10u);
    EXPECT_EQ(nextHardBreak(text, 0).next, 12u);
    EXPECT_EQ(nextHardBreak(text, 0, /*insideParagraphs=*/true).at, 2u);
    EXPECT_EQ(nextHardBreak(text, 6, /*insideParagraphs=*/true).next, 8u);
    EXPECT_FALSE(nextHardBreak(text, 12, /*insideParagraphs=*/true).found());
}
