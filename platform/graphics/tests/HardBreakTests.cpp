// Every hard break Pango ends a line at (LF, CR, CR LF, U+2028, U+2029)
// shows on a shortened or single line as one space, as a line feed does;
// and a box of two lines lays out and prepares about what it shows,
// whatever fills the rest of a long text: breaks, digits, NUL, tabs or
// spaces.
#include "platform/foundation/tests/support/Sanitizers.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/tests/support/DrawnTexts.h"
#include "platform/graphics/detail/LayoutCache.h"
#include "platform/graphics/detail/PreparedText.h"
#include "platform/graphics/detail/TextBlock.h"

#include <gtest/gtest.h>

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

struct HardBreak {
    const char* name;
    const char* text;
};

// The line feed first: the others show what it shows.
const HardBreak kBreaks[] = {
    {"LF", "\n"}, {"CR", "\r"}, {"CR LF", "\r\n"}, {"U+2028", "\xE2\x80\xA8"}, {"U+2029", "\xE2\x80\xA9"},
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
            for (const HardBreak& hardBreak : kBreaks) {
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
    for (const HardBreak& hardBreak : kBreaks) fills.push_back({std::string("a word and ") + hardBreak.name, std::string("Forum") + hardBreak.text});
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
