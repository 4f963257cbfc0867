// Text of any length: a paragraph laid out a window or a piece at a time
// shows what Pango laying it out whole would, and in a box it stays inside
// the box, cut and marked as the line-break mode says.
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/tests/support/DrawnTexts.h"
#include "platform/graphics/detail/FontImpl.h"
#include "platform/graphics/detail/LayoutCache.h"
#include "platform/graphics/detail/LinePieces.h"
#include "platform/graphics/detail/LineWindows.h"
#include "platform/graphics/detail/Paragraph.h"
#include "platform/graphics/detail/PreparedText.h"
#include "platform/graphics/detail/TextBlock.h"
#include "platform/graphics/tests/support/ReferenceLayout.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace zd;
using detail::LayoutShape;
using test::drawnTexts;
using detail::LineWindows;
using detail::PreparedText;

namespace {

std::string repeated(std::string_view piece, size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += piece;
    return text;
}

// Where each line starts, its width, and its runs left to right: the
// bytes each holds and where it stands on the line.
struct Run {
    size_t start, length;
    double x;
    bool operator==(const Run&) const = default;
};

struct Line {
    size_t start;
    double width;
    std::vector<Run> runs;
    bool operator==(const Line&) const = default;
};

// A shown line: where it starts, its width, and its runs as they stand on it.
Line lineOf(const detail::ParagraphLine& shown) {
    Line read{shown.start, shown.width, {}};
    int x = 0;
    for (GSList* run = shown.line->runs; run; run = run->next) {
        auto* glyphs = static_cast<PangoGlyphItem*>(run->data);
        read.runs.push_back({shown.start + size_t(glyphs->item->offset - shown.line->start_index),
                             size_t(glyphs->item->length), pango_units_to_double(x)});
        x += pango_glyph_string_get_width(glyphs->glyphs);
    }
    return read;
}

std::ostream& operator<<(std::ostream& out, const Line& line) {
    out << "{" << line.start << ", width " << line.width << ", runs";
    for (const Run& run : line.runs) out << " " << run.start << "+" << run.length << " at " << run.x;
    return out << "}";
}

// The lines a window gives, each read back from the window's layout.
void addLines(std::vector<Line>& lines, const LineWindows& window) {
    for (int i = 0; i < window.lines(); ++i) {
        PangoLayoutLine* line = window.line(i);
        PangoRectangle logical;
        pango_layout_line_get_extents(line, nullptr, &logical);
        const size_t start = window.lineStart(i);
        Line read{start, pango_units_to_double(logical.width), {}};
        int x = 0;
        for (GSList* run = line->runs; run; run = run->next) {
            auto* glyphs = static_cast<PangoGlyphItem*>(run->data);
            read.runs.push_back({start + size_t(glyphs->item->offset - line->start_index), size_t(glyphs->item->length),
                                 pango_units_to_double(x)});
            x += pango_glyph_string_get_width(glyphs->glyphs);
        }
        lines.push_back(std::move(read));
    }
}

// The lines of Pango's own layout of the whole paragraph.
std::vector<Line> wholeLines(const std::string& text, const UIFont& font, LayoutShape shape) {
    const test::ReferenceLayout reference(
        text, font,
        {.width = pango_units_to_double(shape.width),
         .wrapCharacters = shape.wrap == PANGO_WRAP_CHAR,
         .direction = shape.direction == PANGO_DIRECTION_RTL ? test::ReferenceDirection::RightToLeft
                                                             : test::ReferenceDirection::LeftToRight});
    std::vector<Line> lines;
    for (const test::ReferenceLine& line : reference.lines()) {
        Line read{line.start, line.width, {}};
        for (const test::ReferenceRun& run : line.runs) read.runs.push_back({run.start, run.length, run.x});
        lines.push_back(std::move(read));
    }
    return lines;
}

// A paragraph's lines as its windows give them, from its start or from
// each window's start in turn.
std::vector<Line> windowedLines(const std::string& text, const UIFont& font, LayoutShape shape, bool anyStart,
                                int* windows) {
    std::vector<Line> lines;
    PreparedText prepared(text, /*singleLine=*/false);
    LineWindows walk(prepared, 0, font, shape, anyStart, /*keep=*/false);
    *windows = 0;
    while (walk.next()) {
        ++*windows;
        addLines(lines, walk);
    }
    return lines;
}

} // namespace

// The window rule: every line of a window but its last is the paragraph's
// own, and a window that starts inside a word no line may break starts
// where the whole paragraph's line does, so a paragraph with such words
// laid out window by window has the lines, widths and runs Pango gives it
// laid out whole, whatever its words and direction. (Not in a script
// whose letters join, where the letter a window starts with is set
// unjoined: LineWindows.h.)
TEST(LongText, WindowsInsideUnbrokenRunsLayOutTheLinesOfTheWholeParagraph) {
    auto font = UIFont::systemFontOfSize(15);
    struct Case {
        const char* name;
        std::string text;
        PangoWrapMode wrap = PANGO_WRAP_WORD_CHAR;
    };
    const std::string address = "see https://forum.example.com/threads/" + repeated("averylongaddress", 1200) + " here ";
    const std::vector<Case> cases = {
        {"a word longer than a line, among words", repeated("Every post body is laid out. " + address, 12000)},
        {"one word", repeated("abcdefghijklmnopqrstuvwxyz", 12000)},
        {"one word, cut anywhere", repeated("abcdefghijklmnopqrstuvwxyz", 12000), PANGO_WRAP_CHAR},
        {"one word of kerned capitals", repeated("AVATARWAVEToYoLTAVwaffle", 12000)},
        {"one word of letters with marks", repeated("e\xCC\x81" "a\xCC\x8A" "u\xCC\x88", 12000)},
        {"right to left, with a long address", repeated("שלום עולם זה טקסט ארוך " + address, 12000)},
        {"one word right to left", repeated("שלוםעולםזהטקסטארוך", 12000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LineWindows::hasUnbrokenRun(c.text));
        const PangoDirection found = detail::firstStrongDirection(c.text);
        const LayoutShape shape{230 * PANGO_SCALE, c.wrap, found == PANGO_DIRECTION_RTL ? found : PANGO_DIRECTION_LTR};
        int windows = 0;
        const std::vector<Line> windowed = windowedLines(c.text, *font, shape, /*anyStart=*/false, &windows);
        EXPECT_GT(windows, 2);
        EXPECT_EQ(windowed, wholeLines(c.text, *font, shape));
    }
}

// A paragraph too long to lay out whole is laid out in windows that start
// at any line: it has the whole paragraph's number of lines, or nearly,
// every line within the width and no text lost or repeated between them.
TEST(LongText, ALongParagraphInWindowsKeepsEveryLetterOnce) {
    auto font = UIFont::systemFontOfSize(15);
    for (const std::string& text : {repeated("Every post body is laid out in the width of the screen. ", 64 << 10),
                                    repeated("論壇的每一個帖子都按屏幕的寬度排版，（測試）15 3.5。", 64 << 10),
                                    repeated("שלום עולם (test) 15 3.5 זה טקסט ארוך. ", 64 << 10)}) {
        SCOPED_TRACE(text.substr(0, 20));
        const LayoutShape shape{230 * PANGO_SCALE, PANGO_WRAP_WORD_CHAR,
                                detail::firstStrongDirection(text) == PANGO_DIRECTION_RTL ? PANGO_DIRECTION_RTL
                                                                                          : PANGO_DIRECTION_LTR};
        int windows = 0;
        const std::vector<Line> windowed = windowedLines(text, *font, shape, /*anyStart=*/true, &windows);
        const std::vector<Line> whole = wholeLines(text, *font, shape);
        EXPECT_GT(windows, 10);
        EXPECT_NEAR(double(windowed.size()), double(whole.size()), whole.size() * 0.01);
        for (size_t i = 1; i < windowed.size(); ++i) ASSERT_GT(windowed[i].start, windowed[i - 1].start) << i;
        for (const Line& line : windowed) ASSERT_LE(line.width, 230.0 + 1e-6);
    }
}

namespace {

// Where each line of a text in a box `width` wide starts, as the block
// keeps them for drawing when it sees all of it.
std::vector<size_t> lineStarts(const std::string& text, const UIFont& font, CGFloat width) {
    PreparedText prepared(text, /*singleLine=*/false);
    const detail::Sight all{-1e9, 1e9, -1e9, 1e9};
    detail::TextBlock block(prepared, font, CGSizeMake(width, detail::kNoLimit), UILineBreakMode::WordWrap, &all);
    std::vector<size_t> starts;
    for (const detail::TextLine& line : block.inSight()) starts.push_back(line.start);
    return starts;
}

// The lines a block keeps in sight, by their index.
std::map<int, size_t> linesInSight(const std::string& text, const UIFont& font, CGSize box, UILineBreakMode mode,
                                   const detail::Sight& sight, std::string* shortened = nullptr) {
    PreparedText prepared(text, /*singleLine=*/false);
    detail::TextBlock block(prepared, font, box, mode, &sight);
    std::map<int, size_t> lines;
    for (const detail::TextLine& line : block.inSight()) lines[int(std::lround(line.top / block.lineHeight()))] = line.start;
    if (shortened && block.shortenedLast()) *shortened = pango_layout_get_text(block.shortenedLast());
    return lines;
}

} // namespace

// A paragraph short enough to lay out whole but for a run no line may
// break is laid out in windows that start only inside such runs: a window
// that started at a line's start elsewhere would set what begins it as
// though nothing came before, and a number after right-to-left words in a
// left-to-right paragraph would stand on the wrong side of them. It draws
// what Pango's layout of the whole paragraph draws, pixel for pixel.
TEST(LongText, AShortParagraphsWindowsStartOnlyInsideItsUnbrokenRuns) {
    auto font = UIFont::systemFontOfSize(15);
    const CGFloat width = 230, lineHeight = font->lineHeight();
    std::string words = "Forum ";
    for (int n = 10; words.size() < 2500; ++n) words += "שלום " + std::to_string(n) + " עולם reply ";
    const std::string text = words + repeated("abcdefghijklmnopqrstuvwxyz", 700) + " " + words;
    ASSERT_LT(text.size(), detail::Paragraph::kMaxWholeBytes);
    ASSERT_TRUE(LineWindows::hasUnbrokenRun(text));

    const test::ReferenceLayout reference(text, *font, {.width = width});
    int numbersFirst = 0;
    for (const test::ReferenceLine& line : reference.lines()) numbersFirst += std::isdigit(text[line.start]) ? 1 : 0;
    ASSERT_GT(numbersFirst, 3) << "lines that start with a number after right-to-left words";

    const CGFloat height = reference.lines().size() * lineHeight;
    EXPECT_EQ(sizeWithFont(text, font, CGSizeMake(width, 1e9)).height, std::ceil(height));
    auto drawn = [&](const std::function<void(CGContext&)>& draw) {
        auto context = CGContext::createImageContext(CGSizeMake(width, height), false, 1);
        context->setRGBFillColor(0, 0, 0, 1);
        UIGraphicsPushContext(context);
        draw(*context);
        UIGraphicsPopContext();
        const std::span<const std::uint8_t> pixels = context->pixelData();
        return std::vector<std::uint8_t>(pixels.begin(), pixels.end());
    };
    const CGRect box = CGRectMake(0, 0, width, height);
    const auto engine = drawn([&](CGContext&) { drawInRect(text, box, font); });
    const auto pango = drawn([&](CGContext& context) { reference.draw(context, CGPointZero, lineHeight, box); });
    EXPECT_TRUE(engine == pango) << "drawn as Pango lays the whole paragraph out";
}

namespace {

// A paragraph's lines as the engine gives them: its runs read back from
// the layout each line stands in.
std::vector<Line> engineLines(const std::string& text, const UIFont& font, double width) {
    PreparedText prepared(text, /*singleLine=*/false);
    detail::Paragraph paragraph(prepared, 0, font, {int(width * PANGO_SCALE), PANGO_WRAP_WORD_CHAR},
                                [] { return PANGO_DIRECTION_LTR; }, /*keep=*/false);
    std::vector<Line> lines;
    paragraph.visit(0, [&](const detail::ParagraphLine& shown) {
        lines.push_back(lineOf(shown));
        return true;
    });
    return lines;
}

// `piece(n)` for n = 1, 2, ... until the text is `bytes` long: no stretch
// repeats another, so a window cannot be taken for one laid out before.
std::string numbered(const std::function<std::string(int)>& piece, size_t bytes) {
    std::string text;
    for (int n = 1; text.size() < bytes; ++n) text += piece(n);
    return text;
}

} // namespace

// A paragraph too long to lay out whole, in any mix of directions, is set
// as Pango sets the whole paragraph: each window carries in what the
// bidirectional algorithm read before it (embeddings and isolates open,
// the last strong letter, the Arabic letter before a number) and what
// comes after it, so every line starts where the whole paragraph's does,
// holds the same runs in the same order at the same places, and draws the
// same pixels. (Before, a window read as a paragraph of its own: a number
// at a window's start after Hebrew stood on the wrong side of the words
// after it, and a window inside an embedding lost it.)
TEST(LongText, AParagraphInWindowsIsSetAsTheWholeParagraphSetsIt) {
    auto font = UIFont::systemFontOfSize(15);
    const double lineHeight = font->lineHeight();
    const std::string rle = "\u202B", lre = "\u202A", pdf = "\u202C", rli = "\u2067", lri = "\u2066", pdi = "\u2069";
    struct Case {
        const char* name;
        std::string text;
        CGFloat width = 230;
    };
    const std::vector<Case> cases = {
        {"Hebrew with numbers and Latin words",
         numbered([](int n) { return "שלום " + std::to_string(n) + " עולם 2024 John 3,500 נפלאות (test) 15 גדולות. "; },
                  24 << 10)},
        {"Hebrew in a wide box, numbers after Latin words",
         numbered([](int n) { return "שלום John 2024 Mary (test) " + std::to_string(n) + " עולם Dan 3,500 ועוד. "; },
                  40 << 10),
         600},
        {"Arabic with numbers and Latin words of any length",
         numbered([](int n) {
             static const char* names[] = {"Jo", "Mary", "Alexander", "Dan", "Christopher", "Eve", "Bartholomew"};
             return "مرحبا " + std::string(names[n % 7]) + " (a) " + std::to_string(n) + " بالعالم ٣٥٠٠ " +
                    names[(n + 3) % 7] + " (c) 3,500 (هذا) نص. ";
         }, 32 << 10)},
        {"an Arabic word before every number",
         numbered([](int n) { return "Forum " + std::to_string(n) + " كلمة 1234567 15-3 reply "; }, 20 << 10)},
        {"Latin with embeddings",
         numbered([&](int n) {
             return "Reply " + std::to_string(n) + " said " + rle + "שלום עולם 2024 John 3,500 טקסט ארוך" + pdf + " and " +
                    lre + "then 15 words" + pdf + ". ";
         }, 24 << 10)},
        {"Hebrew with embeddings spanning lines",
         numbered([&](int n) {
             return "שלום " + std::to_string(n) + " " + lre + "a long quote שלום עולם of many words, 2024 and (more) " +
                    std::to_string(n) + pdf + " עולם 15. ";
         }, 20 << 10)},
        {"Latin with isolates",
         numbered([&](int n) {
             return "User " + rli + "שלום עולם " + std::to_string(n) + pdi + " wrote 3,500 words; " + lri + "John " +
                    std::to_string(n) + pdi + " answered " + rli + "2024 נפלאות" + pdi + ". ";
         }, 32 << 10)},
        {"Hebrew with isolates spanning lines",
         numbered([&](int n) {
             return "שלום " + std::to_string(n) + " " + lri + "a quote of many words that runs on past a line 2024" + pdi +
                    " עולם " + rli + "2024 " + pdi + "ועוד. ";
         }, 24 << 10)},
        {"Latin with Hebrew words between runs of punctuation longer than a line",
         "Forum " + numbered([](int n) {
             std::string dashes;
             for (int i = 0; i < 20 + n % 30; ++i) dashes += "-. ";
             return "שלום " + std::to_string(n) + " " + dashes + "עולם " + dashes + "reply ";
         }, 24 << 10)},
        {"an unbroken run of Hebrew with numbers",
         "John שלום 2024 " + numbered([](int n) { return "אבגדהוזח" + std::to_string(n) + "טיכלמנ2024"; }, 20 << 10) +
             " סוף"},
        {"a shorter paragraph with an unbroken run of Hebrew with numbers",
         "John שלום 2024 " + numbered([](int n) { return "אבגדהוזח" + std::to_string(n) + "טיכלמנ2024"; }, 10 << 10) +
             " סוף"},
        {"a shorter paragraph with an unbroken run of Hebrew, Latin and brackets",
         "שלום עולם " + numbered([](int n) { return "אבגדהוזחabc(def)" + std::to_string(n); }, 10 << 10) + " סוף"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.text.size() > detail::Paragraph::kMaxWholeBytes || LineWindows::hasUnbrokenRun(c.text));
        const test::ReferenceLayout reference(c.text, *font, {.width = c.width});
        std::vector<Line> whole;
        for (const test::ReferenceLine& line : reference.lines()) {
            Line read{line.start, line.width, {}};
            for (const test::ReferenceRun& run : line.runs) read.runs.push_back({run.start, run.length, run.x});
            whole.push_back(std::move(read));
        }
        const std::vector<Line> windowed = engineLines(c.text, *font, c.width);
        ASSERT_EQ(windowed.size(), whole.size());
        int differing = 0;
        for (size_t i = 0; i < whole.size(); ++i) {
            if (windowed[i] == whole[i]) continue;
            if (++differing <= 3) ADD_FAILURE() << "line " << i << ": " << windowed[i] << " where the whole has " << whole[i];
        }
        EXPECT_EQ(differing, 0) << "lines set otherwise than in the whole paragraph";

        const double height = double(whole.size()) * lineHeight;
        auto drawn = [&](const std::function<void(CGContext&)>& draw) {
            auto context = CGContext::createImageContext(CGSizeMake(c.width, height), false, 1);
            context->setRGBFillColor(0, 0, 0, 1);
            UIGraphicsPushContext(context);
            draw(*context);
            UIGraphicsPopContext();
            const std::span<const std::uint8_t> pixels = context->pixelData();
            return std::vector<std::uint8_t>(pixels.begin(), pixels.end());
        };
        const CGRect box = CGRectMake(0, 0, c.width, height);
        const auto engine = drawn([&](CGContext&) { drawInRect(c.text, box, font); });
        const auto pango = drawn([&](CGContext& context) { reference.draw(context, CGPointZero, lineHeight, box); });
        EXPECT_TRUE(engine == pango) << "drawn as Pango draws the whole paragraph";

        // Measured, then visited from the start of any window kept, as a
        // box deep in the paragraph draws it: the state kept with the start
        // sets its lines as the whole paragraph does.
        PreparedText prepared(c.text, /*singleLine=*/false);
        detail::Paragraph paragraph(prepared, 0, *font, {int(c.width * PANGO_SCALE), PANGO_WRAP_WORD_CHAR},
                                    [] { return PANGO_DIRECTION_LTR; }, /*keep=*/false);
        const std::vector<detail::LineMark> marks = paragraph.metrics()->marks;
        ASSERT_GT(marks.size(), 2u);
        for (size_t m = 1; m < marks.size(); m += 1 + marks.size() / 16) {
            std::vector<Line> from;
            paragraph.visit(marks[m].line, [&](const detail::ParagraphLine& shown) {
                from.push_back(lineOf(shown));
                return from.size() < 4;
            });
            for (size_t i = 0; i < from.size(); ++i)
                EXPECT_EQ(from[i], whole[size_t(marks[m].line) + i]) << "from the window kept at line " << marks[m].line;
        }
    }
}

// A paragraph too long to lay out whole shows the lines it measures, in a
// box of any height and drawn from any line, whatever was asked of it
// before: its windows are the same from wherever a walk starts. So a box
// shows one line after another, and a tail cut at a box's last line takes
// the text from where that line starts. (Words longer than a line of a
// narrow box, in a script whose letters join, lay out differently when a
// window starts elsewhere.)
TEST(LongText, ALongParagraphShowsTheLinesItMeasuresWhateverIsAskedFirst) {
    auto font = UIFont::systemFontOfSize(14);
    const double lineHeight = font->lineHeight();
    const std::string arabicWord = repeated("مرحبابالعالمهذانص", 200);
    const struct {
        const char* name;
        std::string piece;
    } scripts[] = {
        {"Latin", "Every post body is laid out in the width of the screen, line by line. "},
        {"Hebrew", "שלום עולם (test) 15 3.5 זה טקסט ארוך. "},
        {"Arabic", "مرحبا بالعالم (test) 15 3.5 هذا نص ١٢٣ "},
        {"Arabic words longer than a line", arabicWord},
        {"Chinese", "論壇的每一個帖子都按屏幕的寬度排版，（測試）15 3.5。"},
    };
    for (const auto& script : scripts) {
        for (CGFloat width : {CGFloat(150), CGFloat(290)}) {
            for (bool measuredFirst : {true, false}) {
                SCOPED_TRACE(std::string(script.name) + " in " + std::to_string(int(width)) +
                             (measuredFirst ? ", measured first" : ", drawn first"));
                // A text of its own for each order, so that nothing is kept from another.
                // Numbered pieces, so that no stretch repeats another.
                std::string text;
                for (int n = 1; text.size() < (20 << 10); ++n) text += script.piece + std::to_string(n) + " ";
                text += measuredFirst ? "end" : "fin";
                ASSERT_GT(text.size(), detail::Paragraph::kMaxWholeBytes);
                if (measuredFirst) sizeWithFont(text, font, CGSizeMake(width, detail::kNoLimit));
                const int count = int(std::lround(sizeWithFont(text, font, CGSizeMake(width, 1e9)).height / lineHeight));
                std::vector<std::pair<int, size_t>> seen; // line, start
                std::vector<std::pair<int, std::string>> cut; // box's last line, its shortened text
                auto box = [&](int lines) {
                    std::string shortened;
                    const detail::Sight all{0, lines * lineHeight, 0, width};
                    for (auto [index, start] : linesInSight(text, *font, CGSizeMake(width, lines * lineHeight),
                                                            UILineBreakMode::TailTruncation, all, &shortened))
                        seen.push_back({index, start});
                    cut.push_back({lines - 1, shortened});
                };
                // Boxes of a line or two, then of more lines, each cut at its tail.
                for (int lines = 1; lines <= 40; ++lines) box(lines);
                // One line in sight, deep in a box with no height limit.
                for (int line = 0; line < count; line += 1 + count / 9) {
                    const detail::Sight one{line * lineHeight, (line + 1) * lineHeight, 0, width};
                    for (auto [index, start] : linesInSight(text, *font, CGSizeMake(width, detail::kNoLimit),
                                                            UILineBreakMode::WordWrap, one))
                        if (index == line) seen.push_back({line, start});
                }
                for (int lines = 1; lines <= 40; ++lines) box(lines);
                const std::vector<size_t> starts = lineStarts(text, *font, width);
                ASSERT_EQ(int(starts.size()), count) << "as many lines drawn as measured";
                // A walk from any line on meets the lines measured, however far it goes.
                PreparedText prepared(text, /*singleLine=*/false);
                detail::Paragraph paragraph(prepared, 0, *font, {int(width * PANGO_SCALE), PANGO_WRAP_WORD_CHAR},
                                            [] { return PANGO_DIRECTION_LTR; }, /*keep=*/false);
                ASSERT_EQ(paragraph.metrics()->lines, count);
                for (int first = 0; first < count; first += 1 + count / 13) {
                    int walked = 0;
                    paragraph.visit(first, [&](const detail::ParagraphLine& line) {
                        EXPECT_EQ(line.start, starts[size_t(line.index)]) << "line " << line.index << " from " << first;
                        return ++walked < 30;
                    });
                }
                for (auto [line, start] : seen) EXPECT_EQ(start, starts[size_t(line)]) << "line " << line;
                for (const auto& [line, shortened] : cut) {
                    ASSERT_GE(shortened.size(), 3u) << "line " << line;
                    const std::string front = shortened.substr(0, std::min<size_t>(shortened.size() - 3, 12));
                    EXPECT_EQ(text.compare(starts[size_t(line)], front.size(), front), 0)
                        << "the cut line " << line << " starts where the line does: " << shortened;
                }
            }
        }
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

// Boxes of any size, the senseless ones included: no size is negative or
// NaN, none is wider than a box with a width (not by the fraction of a
// point a width in whole points would add), and a box lower than a line
// still takes one line.
TEST(LongText, BoxesOfAnySizeGiveSizesInsideThem) {
    auto font = UIFont::systemFontOfSize(15);
    const CGFloat infinity = std::numeric_limits<CGFloat>::infinity(), nan = std::numeric_limits<CGFloat>::quiet_NaN();
    const CGFloat lineHeight = std::ceil(font->lineHeight());
    const std::string texts[] = {"", "Hi", repeated("forum thread reply quote ", 20 << 10),
                                 repeated("abcdefghijklmnopqrstuvwxyz", 20 << 10)};
    const CGFloat widths[] = {-infinity, -50, 0, 0.5, nan, 230, 300.5, 1e7, infinity};
    const CGFloat heights[] = {-infinity, -10, 0, nan, 36};
    for (const std::string& text : texts) {
        for (CGFloat width : widths) {
            SCOPED_TRACE(std::to_string(text.size()) + " bytes in " + std::to_string(width));
            for (UILineBreakMode mode : kModes) {
                SCOPED_TRACE(nameOf(mode));
                const CGSize line = sizeWithFontForWidthLineBreakMode(text, font, width, mode);
                EXPECT_GE(line.width, 0);
                if (width < 1e6) {
                    EXPECT_LE(line.width, std::max(width, CGFloat(0)));
                }
                EXPECT_EQ(line.height, lineHeight);
                for (CGFloat height : heights) {
                    const CGSize box = sizeWithFontConstrainedToSizeLineBreakMode(text, font, CGSizeMake(width, height), mode);
                    EXPECT_GE(box.width, 0) << height;
                    if (width < 1e6) {
                        EXPECT_LE(box.width, std::max(width, CGFloat(0))) << height;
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
