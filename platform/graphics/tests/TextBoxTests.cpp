// Text in a box, in every script and at every length, from a line to a
// megabyte, in paragraphs and as one. Every line stands at its font's line
// height, so a text of N lines measures N line heights and a box sized for
// N lines shows N lines; a longer text never measures shorter than one it
// starts with; what is drawn is what Pango's own layout of the whole text
// draws, pixel for pixel, while each of its paragraphs is short enough to
// lay out whole; no line after the box's last is drawn, nor is any line cut
// at its top or bottom: marks above and below letters are drawn whole, out
// of the box as far as real scripts' marks reach, and cut only beyond.
#include "platform/foundation/tests/support/Sanitizers.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/tests/support/MarkedWords.h"
#include "platform/graphics/detail/LineWindows.h"
#include "platform/graphics/detail/Paragraph.h"
#include "platform/graphics/tests/support/ReferenceLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace zd;

namespace {

constexpr CGFloat kWidth = 230;
constexpr CGFloat kMargin = 12;
constexpr CGFloat kUnlimited = std::numeric_limits<CGFloat>::max();

// The megabyte rows take seconds each under the sanitizers, whose build
// runs every other row.
constexpr bool kSanitized = test::kUnderAddressSanitizer;

struct Script {
    const char* name;
    std::string words;    // with places to break
    std::string unbroken; // one word, where the script has such
    // Whether its letters join: a window that starts inside such a word
    // sets its first letter unjoined (the one place, beside a paragraph
    // too long to lay out whole, where a line may differ).
    bool joins = false;
};

const std::vector<Script>& scripts() {
    static const std::vector<Script> all = {
        {"Latin", "Forum AVATAR Tomorrow, Yes: (test) 15 3.5 quoted \"words\" ", "abcdefghijklmnopqrstuvwxyzAVATAR"},
        {"Chinese", "論壇的每一個帖子都按屏幕的寬度排版，（測試）15 3.5。", ""},
        {"Japanese", "日本語のテキストは「テスト」です。カタカナも15 3.5。", ""},
        {"Hebrew with digits", "שלום עולם (test) 15 3.5 זה טקסט ארוך. ", "שלוםעולם(test)15-3.5זהטקסט"},
        {"Arabic with digits", "مرحبا بالعالم (test) 15 3.5 هذا نص ١٢٣ ", "مرحبابالعالم(test)15-3.5هذانص١٢٣", true},
        {"Thai", "ภาษาไทยเป็นภาษาที่สวยงาม (ทดสอบ) 15 3.5 ", ""},
        {"emoji and mixed directions",
         "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ok \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xF0\x9F\x8E\x89 great 12 ", ""},
        // Stacked as high as a real script's marks reach: higher ones are
        // cut at the ink reach, as Pango alone would not cut them.
        {"combining marks", "e\xCC\x81\xCC\x81\xCC\x81te cafe\xCC\x81 Z\xCD\x91\xCD\x92\xCD\x93o ",
         "e\xCC\x81\xCC\x81\xCC\x81tZ\xCD\x91\xCD\x92\xCD\x93o"},
        {"CRLF", "A line of text\r\nAnother, a little longer than a line is in this box\r\n\r\n", ""},
        {"tabs", "col\tumn\tthree\twords and more ", ""},
    };
    return all;
}

// The end of a cut at or before `at` that splits no character.
size_t characterCut(const std::string& text, size_t at) {
    at = std::min(at, text.size());
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
}

// `piece` again and again to about `bytes`, a line break after every
// `paragraph` bytes or so (0: one paragraph), ending with a letter so that
// the last line has ink. A number every 300 bytes or so makes each stretch
// of it new, so that none finds the layout of another.
std::string textOf(std::string_view piece, size_t bytes, size_t paragraph) {
    std::string text;
    size_t sinceBreak = 0, sinceNumber = 0, numbers = 0;
    while (text.size() < bytes) {
        text += piece;
        sinceBreak += piece.size();
        sinceNumber += piece.size();
        if (paragraph > 0 && sinceBreak >= paragraph) {
            text += '\n';
            sinceBreak = 0;
        }
        if (sinceNumber >= 300) {
            text += std::to_string(++numbers) + " ";
            sinceNumber = 0;
        }
    }
    text.resize(characterCut(text, bytes));
    return text + "z";
}

std::string sizeName(size_t bytes) {
    return bytes >= (1 << 20) ? std::to_string(bytes >> 20) + " MB" : std::to_string(bytes >> 10) + " KB";
}

// A drawing on a transparent image: its pixels, and where its ink lies.
struct Drawing {
    std::vector<std::uint8_t> pixels;
    CGSize returned{};
    size_t width = 0, bytesPerRow = 0;
    int inkTop = -1, inkBottom = -1, inkLeft = -1, inkRight = -1; // pixel rows and columns, bottom and right past

    bool inkInRows(int from, int to) const {
        for (int y = std::max(from, 0); y < to && size_t(y) * bytesPerRow < pixels.size(); ++y)
            for (size_t x = 0; x < width; ++x) {
                const std::uint8_t* word = pixels.data() + size_t(y) * bytesPerRow + 4 * x;
                if ((word[0] | word[1] | word[2] | word[3]) != 0) return true;
            }
        return false;
    }
};

// What `draw` paints on a clear image, within `clip` when it is not null.
Drawing drawn(CGSize image, const std::function<CGSize()>& draw, CGRect clip = CGRectNull) {
    auto context = CGContext::createImageContext(image, false, 1);
    context->setRGBFillColor(0, 0, 0, 1);
    if (!CGRectIsNull(clip)) context->clipToRect(clip);
    UIGraphicsPushContext(context);
    Drawing drawing;
    drawing.returned = draw();
    UIGraphicsPopContext();
    const std::span<const std::uint8_t> data = context->pixelData();
    drawing.pixels.assign(data.begin(), data.end());
    drawing.width = context->pixelWidth();
    drawing.bytesPerRow = context->bytesPerRow();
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

// Nothing beside the box, and no line after its last: the middle of the
// line height under the box holds no ink (the marks of the box's last line
// may reach into its top; those of its first line reach above the box as
// high as they are stacked).
void expectNoLineOutside(const Drawing& drawing, CGRect box, CGFloat lineHeight) {
    if (drawing.inkTop < 0) return;
    const double bottom = CGRectGetMaxY(box);
    EXPECT_FALSE(drawing.inkInRows(int(std::ceil(bottom + 0.35 * lineHeight)), int(bottom + 0.65 * lineHeight)))
        << "a line below the box";
    EXPECT_GE(drawing.inkLeft, std::floor(CGRectGetMinX(box))) << "nothing left of the box";
    EXPECT_LE(drawing.inkRight, std::ceil(CGRectGetMaxX(box))) << "nothing right of the box";
}

struct Case {
    std::string what;
    std::string text;
    bool everyParagraphWhole; // every paragraph short enough to lay out whole
    bool comparedWhole;       // drawn beside the text laid out in one piece
};

class TextBoxTest : public testing::TestWithParam<size_t> {
protected:
    const Script& script() const { return scripts()[GetParam()]; }

    std::vector<Case> cases() const {
        std::vector<size_t> sizes = {1 << 10, 4 << 10, 16 << 10, 64 << 10};
        if (!kSanitized) sizes.insert(sizes.end(), {256 << 10, 1 << 20});
        std::vector<Case> made;
        for (size_t bytes : sizes) {
            // In paragraphs of a few lines, as posts are written, and as one.
            made.push_back({sizeName(bytes) + " in paragraphs", textOf(script().words, bytes, 300), true,
                            bytes <= (16 << 10)});
            made.push_back({sizeName(bytes) + " in one paragraph", textOf(script().words, bytes, 0),
                            bytes <= detail::Paragraph::kMaxWholeBytes, bytes <= (4 << 10)});
        }
        // Runs no line may break, either side of two windows, among words.
        if (!script().unbroken.empty())
            for (size_t run : {2 * detail::LineWindows::kMaxWindowBytes - 40, 2 * detail::LineWindows::kMaxWindowBytes + 40})
                made.push_back({"words and a run of " + std::to_string(run) + " bytes",
                                textOf(script().words, 600, 0) + textOf(script().unbroken, run, 0) + " " +
                                    textOf(script().words, 600, 0),
                                true, !script().joins});
        return made;
    }

    Ref<UIFont> font = UIFont::systemFontOfSize(15);
    CGFloat lineHeight = font->lineHeight();
};

std::string boxName(int lines, UILineBreakMode mode) {
    const char* how = mode == UILineBreakMode::TailTruncation ? "the last cut at its tail"
                      : mode == UILineBreakMode::Clip         ? "clipped"
                                                              : "wrapped";
    return "a box of " + std::to_string(lines) + " lines, " + how;
}

} // namespace

// Heights are whole lines, and a box of N lines holds N of them: measured,
// and drawn, one per line height, with no line outside the box.
TEST_P(TextBoxTest, ABoxSizedForNLinesShowsNLines) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(std::string(script().name) + ", " + c.what);
        const CGSize all = sizeWithFont(c.text, font, CGSizeMake(kWidth, kUnlimited));
        const double lines = all.height / lineHeight;
        ASSERT_EQ(lines, std::round(lines)) << "a whole number of lines";
        ASSERT_GT(lines, 1);
        EXPECT_LE(all.width, kWidth);

        for (int n : {1, 2, 3, 5}) {
            for (UILineBreakMode mode : {UILineBreakMode::WordWrap, UILineBreakMode::TailTruncation, UILineBreakMode::Clip}) {
                SCOPED_TRACE(boxName(n, mode));
                const CGFloat shown = std::min<double>(n, lines) * lineHeight;
                // Sized exactly, or with part of a line to spare.
                for (CGFloat height : {n * lineHeight, n * lineHeight + lineHeight / 2})
                    EXPECT_EQ(sizeWithFontConstrainedToSizeLineBreakMode(c.text, font, CGSizeMake(kWidth, height), mode).height,
                              shown);
                const CGRect box = CGRectMake(kMargin, kMargin, kWidth, n * lineHeight);
                const Drawing drawing = drawn(CGSizeMake(kWidth + 2 * kMargin, box.size.height + 2 * kMargin),
                                              [&] { return drawInRect(c.text, box, font, mode); });
                EXPECT_EQ(drawing.returned.height, shown);
                expectNoLineOutside(drawing, box, lineHeight);
                // Every line of the box has ink in the middle of its line height.
                if (c.text.find("\r\n\r\n") == std::string::npos)
                    for (int line = 0; line < int(shown / lineHeight); ++line) {
                        const double top = box.origin.y + line * lineHeight;
                        EXPECT_TRUE(drawing.inkInRows(int(top + 0.35 * lineHeight), int(top + 0.65 * lineHeight)))
                            << "line " << line + 1 << " is drawn";
                    }
            }
        }
    }
}

// Adding text never takes a line away: each start of a text measures no
// taller than a longer start, in a width and on one line alike.
TEST_P(TextBoxTest, ALongerTextNeverMeasuresShorter) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(std::string(script().name) + ", " + c.what);
        // Cuts all through a short text, and near both ends of a long one.
        std::vector<size_t> cuts;
        const size_t steps = c.text.size() > (64 << 10) ? 4 : 12;
        for (size_t i = 1; i <= steps; ++i) cuts.push_back(characterCut(c.text, c.text.size() * i / steps));
        cuts.insert(cuts.begin(), {characterCut(c.text, 40), characterCut(c.text, 700)});
        std::sort(cuts.begin(), cuts.end());
        CGFloat before = 0;
        for (size_t cut : cuts) {
            const std::string start = c.text.substr(0, cut);
            const CGFloat height = sizeWithFont(start, font, CGSizeMake(kWidth, kUnlimited)).height;
            EXPECT_GE(height, before) << cut << " bytes";
            EXPECT_EQ(std::fmod(height, lineHeight), 0) << cut << " bytes";
            before = height;
        }
    }
}

// A text drawn in its paragraphs, from what was kept or afresh, draws
// what Pango's own layout of the whole text draws, its lines one line
// height apart, wherever each paragraph is short enough to be laid out
// whole: in boxes of lines, wrapped or clipped, with no height limit (seen
// at its top and its bottom), and on one line clipped. Boxes whose last
// line is cut with "…" are held to it above that line (the cut is the
// truncation tests' to check).
TEST_P(TextBoxTest, DrawsWhatPangosLayoutOfTheWholeTextDraws) {
    for (const Case& c : cases()) {
        if (!c.comparedWhole || !c.everyParagraphWhole) continue;
        SCOPED_TRACE(std::string(script().name) + ", " + c.what);
        const test::ReferenceLayout reference(c.text, *font, {.width = kWidth});
        const int count = int(reference.lines().size());
        const CGFloat five = 5 * lineHeight;
        const CGFloat tall = sizeWithFont(c.text, font, CGSizeMake(kWidth, kUnlimited)).height;
        ASSERT_EQ(tall, std::ceil(count * lineHeight)) << "as many lines as Pango's";
        struct Box {
            const char* name;
            UILineBreakMode mode;
            CGFloat height; // 0: one line
        };
        const Box boxes[] = {
            {"five lines", UILineBreakMode::WordWrap, five},
            {"five lines, the last cut at its tail", UILineBreakMode::TailTruncation, five},
            {"five lines, cut in the middle", UILineBreakMode::MiddleTruncation, five},
            {"five lines, clipped", UILineBreakMode::Clip, five},
            {"no height limit", UILineBreakMode::WordWrap, kUnlimited},
            {"one line cut at its head", UILineBreakMode::HeadTruncation, 0},
            {"one line cut at its tail", UILineBreakMode::TailTruncation, 0},
            {"one line clipped", UILineBreakMode::Clip, 0},
        };
        for (const Box& box : boxes) {
            // One line of a text longer than a paragraph laid out whole is read in part.
            if (box.height == 0 && c.text.size() > detail::Paragraph::kMaxWholeBytes) continue;
            SCOPED_TRACE(box.name);
            const bool cut = box.mode != UILineBreakMode::WordWrap && box.mode != UILineBreakMode::Clip;
            const CGFloat height = box.height == kUnlimited ? tall : box.height == 0 ? lineHeight : box.height;
            const int lines = box.height == 0 ? 1 : std::min(count, int(std::lround(height / lineHeight)));
            const CGFloat view = std::min(height, CGFloat(300));
            std::vector<CGFloat> shifts = {0};
            if (height > view) shifts.push_back(view - height);
            for (CGFloat shift : shifts) {
                SCOPED_TRACE(shift == 0 ? "at its top" : "at its bottom");
                const CGRect shown = CGRectMake(kMargin, kMargin + shift, kWidth, height);
                auto draw = [&] {
                    if (box.height == 0) return drawAtPoint(c.text, shown.origin, kWidth, font, box.mode);
                    CGRect rect = shown;
                    if (box.height == kUnlimited) rect.size.height = kUnlimited;
                    return drawInRect(c.text, rect, font, box.mode);
                };
                const CGSize image = CGSizeMake(kWidth + 2 * kMargin, view + 2 * kMargin);
                const Drawing cold = drawn(image, draw), again = drawn(image, draw);
                EXPECT_TRUE(again.pixels == cold.pixels) << "drawn again as at first";
                ASSERT_GE(cold.inkTop, 0) << "something is drawn";
                expectNoLineOutside(cold, shown, lineHeight);
                if (cut && box.height == 0) continue;

                // Pango's lines, each in its line height, both drawings held
                // to the box's sides; marks reach above and below freely. A
                // cut box is compared above its shortened line and the one
                // before it, whose marks may reach into it.
                const double reach = 4 * lineHeight;
                const CGRect clip = CGRectMake(shown.origin.x, shown.origin.y - reach, kWidth,
                                               reach + (cut ? (lines - 2) * lineHeight : lines * lineHeight + reach));
                Drawing whole;
                if (box.height == 0) {
                    // On one line, each hard break is a space.
                    std::string line;
                    for (size_t at = 0; at < c.text.size(); ++at) {
                        if (c.text.compare(at, 2, "\r\n") == 0) ++at;
                        const bool separator = c.text.compare(at, 3, "\xE2\x80\xA8") == 0 || c.text.compare(at, 3, "\xE2\x80\xA9") == 0;
                        if (separator) at += 2;
                        line += separator || c.text[at] == '\n' || c.text[at] == '\r' ? ' ' : c.text[at];
                    }
                    const test::ReferenceLayout natural(line, *font);
                    whole = drawn(image, [&] {
                        natural.draw(*UIGraphicsGetCurrentContext(), shown.origin, lineHeight, clip, 0, 1);
                        return CGSizeMake(std::min(CGFloat(kWidth), std::ceil(natural.lines()[0].width - 1e-6)), std::ceil(lineHeight));
                    });
                } else {
                    whole = drawn(image, [&] {
                        reference.draw(*UIGraphicsGetCurrentContext(), shown.origin, lineHeight, clip, 0, lines);
                        double widest = 0;
                        for (int i = 0; i < lines; ++i) widest = std::max(widest, reference.lines()[size_t(i)].width);
                        return CGSizeMake(std::ceil(std::min(widest, double(kWidth)) - 1e-6), std::ceil(lines * lineHeight - 1e-6));
                    });
                }
                const Drawing held = drawn(image, draw, clip);
                EXPECT_TRUE(held.pixels == whole.pixels) << "drawn as Pango lays the whole text out";
                EXPECT_EQ(cold.returned.height, whole.returned.height);
                if (!cut) {
                    EXPECT_EQ(cold.returned.width, whole.returned.width);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScript, TextBoxTest, testing::Range(size_t(0), scripts().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             std::string name = scripts()[info.param].name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

namespace {

using test::linesOf;
using test::markedWords;
using Marked = test::MarkedWords;

size_t inkOf(const Drawing& drawing) {
    size_t ink = 0;
    for (size_t i = 3; i < drawing.pixels.size(); i += 4) ink += drawing.pixels[i];
    return ink;
}

// The drawing on white, its box tinted, at twice its size, as a PNG.
bool keepPicture(const std::string& name, CGSize image, CGRect box, const std::function<void()>& draw) {
    auto context = CGContext::createImageContext(image, /*opaque=*/true, /*scale=*/2);
    context->setGrayFillColor(1, 1);
    context->fillRect(CGRectMake(0, 0, image.width, image.height));
    context->setRGBFillColor(0.88, 0.92, 1, 1);
    context->fillRect(box);
    context->setRGBFillColor(0, 0, 0, 1);
    UIGraphicsPushContext(context);
    draw();
    UIGraphicsPopContext();
    const std::optional<Data> png = UIImagePNGRepresentation(UIImage::imageWithCGImage(context->makeImage()));
    if (!png) return false;
    std::ofstream file(test::picturePath(name), std::ios::binary);
    file.write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    return bool(file);
}

constexpr CGFloat kRoom = 40; // around the box, for the marks that reach out of it

class MarkedTextTest : public testing::Test {
protected:
    Ref<UIFont> font = UIFont::systemFontOfSize(15);
    CGFloat lineHeight = font->lineHeight();
    CGSize image = CGSizeMake(kWidth + 2 * kRoom, 3 * lineHeight + 2 * kRoom);

    CGRect boxOf(int lines) const { return CGRectMake(kRoom, kRoom, kWidth, lines * lineHeight); }
};

} // namespace

// A box draws each of its lines whole: a line has in its box exactly the
// ink it has as the middle line of a taller box, marks reaching out of the
// box above the first line and below the last included. Drawn at a point
// on one line too, and in every mode.
TEST_F(MarkedTextTest, ALineInItsBoxHasTheInkItHasAmidATallerBox) {
    const UILineBreakMode modes[] = {UILineBreakMode::WordWrap, UILineBreakMode::Clip, UILineBreakMode::TailTruncation};
    for (const Marked& words : markedWords())
        for (int lines = 1; lines <= 3; ++lines)
            for (UILineBreakMode mode : modes) {
                SCOPED_TRACE(std::string(words.script) + ", " + boxName(lines, mode));
                const std::string text = linesOf(words, lines, -1);
                const CGRect box = boxOf(lines);
                const Drawing inBox = drawn(image, [&] { return drawInRect(text, box, font, mode); });
                // The same lines with an empty line above them and below.
                const Drawing amid = drawn(image, [&] {
                    return drawInRect("\n" + text + "\n", CGRectInset(box, 0, -lineHeight), font, mode);
                });
                EXPECT_TRUE(inBox.pixels == amid.pixels);
                EXPECT_TRUE(inBox.inkTop < kRoom || inBox.inkBottom > CGRectGetMaxY(box))
                    << "no mark out of the box: a line is cut at its top or bottom";
                if (lines == 1) {
                    // A line drawn at a point starts at it, in either direction.
                    const Drawing atPoint = drawn(image, [&] { return drawAtPoint(text, box.origin, kWidth, font, mode); });
                    const UITextAlignment start = startsRightToLeft(text) ? UITextAlignment::Right : UITextAlignment::Left;
                    const Drawing startsAmid = drawn(image, [&] {
                        return drawInRect("\n" + text + "\n", CGRectInset(box, 0, -lineHeight), font, mode, start);
                    });
                    EXPECT_TRUE(atPoint.pixels == startsAmid.pixels) << "one line drawn at a point";
                }
            }
    // For a person to look at: three lines of each, on their box.
    for (const Marked& words : markedWords()) {
        std::string name = std::string("marks-") + words.script + ".png";
        std::replace(name.begin(), name.end(), ' ', '-');
        EXPECT_TRUE(keepPicture(name, image, boxOf(3), [&] { drawInRect(linesOf(words, 3, -1), boxOf(3), font); }));
    }
}

// Marks are ink of their own on every line of a box, the first and the
// last too: a line with them has more ink than the same line without.
TEST_F(MarkedTextTest, MarksAddInkOnEveryLineOfABox) {
    for (const Marked& words : markedWords())
        for (int lines = 1; lines <= 3; ++lines) {
            const Drawing bare = drawn(image, [&] { return drawInRect(linesOf(words, lines, lines), boxOf(lines), font); });
            for (int line = 0; line < lines; ++line) {
                SCOPED_TRACE(std::string(words.script) + ", line " + std::to_string(line + 1) + " of " +
                             std::to_string(lines));
                const Drawing marked =
                    drawn(image, [&] { return drawInRect(linesOf(words, lines, line), boxOf(lines), font); });
                EXPECT_GT(inkOf(marked), inkOf(bare));
            }
        }
}

// A box shows the lines it holds and none after them: however far the
// marks of the next line would reach up into the box, nothing of it is
// drawn, in every mode that wraps or clips.
TEST_F(MarkedTextTest, NoLineAfterTheBoxsLastIsDrawn) {
    const UILineBreakMode modes[] = {UILineBreakMode::WordWrap, UILineBreakMode::CharacterWrap, UILineBreakMode::Clip};
    for (const Marked& words : markedWords())
        for (int lines = 1; lines <= 3; ++lines)
            for (UILineBreakMode mode : modes) {
                SCOPED_TRACE(std::string(words.script) + ", " + boxName(lines, mode));
                const std::string shown = linesOf(words, lines, -1);
                const CGRect box = boxOf(lines);
                const Drawing alone = drawn(image, [&] { return drawInRect(shown, box, font, mode); });
                // As a box half a line taller, which holds no more whole lines.
                for (CGFloat extra : {CGFloat(0), lineHeight / 2}) {
                    const CGRect taller = CGRectMake(box.origin.x, box.origin.y, box.size.width, box.size.height + extra);
                    const Drawing more =
                        drawn(image, [&] { return drawInRect(shown + "\n" + words.marked + "\n" + words.marked, taller, font, mode); });
                    EXPECT_TRUE(more.pixels == alone.pixels) << "box " << extra << " points taller than its lines";
                }
            }
}

// Drawing in a clip lays out only the lines in sight, and those beside it
// whose ink reaches in: the marks of the lines above and below a band of
// the box, and of the box's first line above the box, are drawn there as
// they are when the whole box is drawn.
TEST_F(MarkedTextTest, LinesOutsideTheClipDrawTheMarksThatReachIn) {
    for (const Marked& words : markedWords()) {
        SCOPED_TRACE(words.script);
        const std::string text = linesOf(words, 3, -1);
        const CGRect box = boxOf(3);
        const Drawing whole = drawn(image, [&] { return drawInRect(text, box, font); });
        // The band of the middle line, the rows above the box, and below it.
        const std::pair<int, int> bands[] = {
            {int(std::ceil(box.origin.y + lineHeight)), int(box.origin.y + 2 * lineHeight)},
            {0, int(box.origin.y)},
            {int(std::ceil(CGRectGetMaxY(box))), int(image.height)},
        };
        for (const std::pair<int, int>& band : bands) {
            const int from = band.first, to = band.second;
            SCOPED_TRACE("rows " + std::to_string(from) + " to " + std::to_string(to));
            if (!whole.inkInRows(from, to)) continue; // no mark reaches below the box
            const Drawing clipped = drawn(image, [&] {
                UIGraphicsGetCurrentContext()->clipToRect(CGRectMake(0, from, image.width, to - from));
                return drawInRect(text, box, font);
            });
            bool same = true;
            for (int y = from; y < to && same; ++y)
                for (size_t b = size_t(y) * whole.bytesPerRow; b < size_t(y + 1) * whole.bytesPerRow; ++b)
                    same = same && whole.pixels[b] == clipped.pixels[b];
            EXPECT_TRUE(same) << "drawn in the band as in the whole box";
        }
    }
}

namespace {

// The words whose marks reach farthest out of their line in each script
// the fonts here draw, as measured at the interface's sizes: an alef with
// a hamza and a damma, shadda and a dagger alef, a Thai tone mark over a
// vowel and a letter's foot, Vietnamese capitals with two marks, Latin
// capitals with a ring and an acute, Hebrew points.
const std::vector<std::string>& tallestMarks() {
    static const std::vector<std::string> all = {
        "\xD8\xA3\xD9\x8F \xD9\x83\xD9\x8F\xD9\x84\xD9\x8F\xD9\x91 \xD9\xB1\xD9\x84\xD9\x84\xD9\x8E\xD9\x91\xD9\xB0\xD9\x87\xD9\x90 "
        "\xD8\xA8\xD9\x90\xD8\xB3\xD9\x92\xD9\x85\xD9\x90 \xD8\xA5\xD9\x90",
        "\xE0\xB8\x9B\xE0\xB8\xB1\xE0\xB9\x89\xE0\xB8\x99 \xE0\xB8\x9F\xE0\xB8\xB7\xE0\xB9\x89\xE0\xB8\x99 "
        "\xE0\xB8\x9B\xE0\xB9\x8B\xE0\xB8\xB5 \xE0\xB8\x8E\xE0\xB8\xB9 \xE0\xB8\x8F\xE0\xB8\xB9",
        "\xE1\xBA\xB2 \xE1\xBA\xA8 \xE1\xBB\x82 \xE1\xBA\xAA \xE1\xBB\x96 \xE1\xBA\xB4",
        "\xC7\xBA \xC7\x97 \xC7\x99 \xC7\x9B \xC3\x85\xC3\x85",
        "\xD7\x91\xD6\xBC\xD6\xB0\xD7\xA8\xD6\xB5\xD7\x90\xD7\xA9\xD7\x81\xD6\xB4\xD7\x99\xD7\xAA \xD7\xA6\xD6\xB0\xD6\xBC",
    };
    return all;
}

} // namespace

// The lines of every script keep every pixel of ink Pango draws for them,
// marks reaching out of the line included, at every size the interface
// sets text in, regular and bold, on each line of a box and on one line:
// the ink reach holds the tallest marks real text stacks.
TEST_F(MarkedTextTest, RealScriptsKeepEveryPixelOfTheirMarks) {
    std::vector<std::string> lines = tallestMarks();
    for (const Marked& words : markedWords()) lines.push_back(words.marked);
    for (const std::string& line : lines)
        for (bool bold : {false, true})
            for (CGFloat size : {11, 12, 13, 14, 15, 16, 17, 18, 20, 22}) {
                SCOPED_TRACE(line + (bold ? ", bold " : ", ") + std::to_string(int(size)) + " points");
                Ref<UIFont> font = bold ? UIFont::boldSystemFontOfSize(size) : UIFont::systemFontOfSize(size);
                const CGFloat height = font->lineHeight();
                const std::string text = line + "\n" + line + "\n" + line;
                // Wide enough for each on one line at every size.
                const CGFloat width = 400;
                const CGRect box = CGRectMake(kRoom, kRoom, width, 3 * height);
                const CGSize picture = CGSizeMake(width + 2 * kRoom, box.size.height + 2 * kRoom);
                const test::ReferenceLayout reference(text, *font, {.width = width});
                ASSERT_EQ(reference.lines().size(), 3u);
                const Drawing pangos = drawn(picture, [&] {
                    reference.draw(*UIGraphicsGetCurrentContext(), box.origin, height);
                    return CGSizeZero;
                });
                ASSERT_GT(inkOf(pangos), 0u);
                EXPECT_TRUE(drawn(picture, [&] { return drawInRect(text, box, font); }).pixels == pangos.pixels);
                const test::ReferenceLayout alone(line, *font);
                EXPECT_TRUE(drawn(picture, [&] { return drawAtPoint(line, box.origin, font); }).pixels ==
                            drawn(picture, [&] {
                                alone.draw(*UIGraphicsGetCurrentContext(), box.origin, height);
                                return CGSizeZero;
                            }).pixels)
                    << "on one line";
            }
}

// Marks stacked past what any script needs are cut at the ink reach: a
// line paints nothing farther than the reach above or below its line
// height (on whole pixels), in a box of any number of lines, in every
// mode, and on one line; but its marks still reach out of the line as far
// as real ones do.
TEST_F(MarkedTextTest, MarksStackedPastTheReachAreCutThere) {
    const std::vector<test::StackedMarks>& hostile = test::stackedMarks();
    const UILineBreakMode modes[] = {UILineBreakMode::WordWrap, UILineBreakMode::Clip, UILineBreakMode::TailTruncation};
    const CGFloat reach = inkReach(lineHeight);
    const CGSize picture = CGSizeMake(kWidth + 2 * kRoom, 3 * lineHeight + 2 * kRoom + 20 * lineHeight);
    for (const test::StackedMarks& text : hostile)
        for (int lines = 1; lines <= 3; ++lines)
            for (UILineBreakMode mode : modes) {
                SCOPED_TRACE(std::string(text.name) + ", " + boxName(lines, mode));
                std::string shown = text.line;
                for (int i = 1; i < lines; ++i) shown += "\n" + text.line;
                const CGRect box = CGRectMake(kRoom, kRoom + 10 * lineHeight, kWidth, lines * lineHeight);
                const Drawing drawing = drawn(picture, [&] { return drawInRect(shown, box, font, mode); });
                ASSERT_GE(drawing.inkTop, 0);
                EXPECT_GE(drawing.inkTop, std::floor(box.origin.y - reach));
                EXPECT_LE(drawing.inkBottom, std::ceil(CGRectGetMaxY(box) + reach));
                EXPECT_TRUE(drawing.inkTop < box.origin.y - reach / 2 || drawing.inkBottom > CGRectGetMaxY(box) + reach / 2)
                    << "the marks reach out of the box";
                if (lines > 1) continue;
                const Drawing atPoint = drawn(picture, [&] { return drawAtPoint(shown, box.origin, kWidth, font, mode); });
                EXPECT_GE(atPoint.inkTop, std::floor(box.origin.y - reach));
                EXPECT_LE(atPoint.inkBottom, std::ceil(CGRectGetMaxY(box) + reach));
            }
    // For a person to look at: the hostile lines between real ones.
    for (size_t i = 0; i < hostile.size(); ++i) {
        const std::string text = markedWords()[0].marked + "\n" + hostile[i].line + "\n" + markedWords()[1].marked;
        const CGSize image = CGSizeMake(kWidth + 2 * kRoom, 3 * lineHeight + 2 * kRoom);
        EXPECT_TRUE(keepPicture("stacked-marks-" + std::to_string(i + 1) + ".png", image, boxOf(3),
                                [&] { drawInRect(text, boxOf(3), font); }));
    }
}
