// What a row draws, read back from its pixels for tests: the view drawn
// alone at one pixel a point, and the bands of pixel rows that hold dark
// ink, between rows that hold none. Text whose letters do not reach below
// the line (no g, j, p, q or y) draws one band a line.
//
// The lines a label shows in its row (labelLines, and lineFaults, which
// says what is wrong with them: a line out of its slot, a line above or
// below the box, ink beside it; the marks of a line may reach out of the
// box above and below as far as they need), whether the row draws each
// line whole, marks and all (markFaults), texts in the scripts a forum
// sends, long enough to overflow any row's box (scriptTexts), and
// savePicture, which keeps a view's drawing as a PNG for a person to look
// at.
#pragma once

#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/tests/support/MarkedWords.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace zd::test {

struct InkBand {
    int top = 0;
    int height = 0;
    int bottom() const { return top + height; }
};

inline std::vector<InkBand> inkBands(UIView& view) {
    const CGSize size = view.bounds().size;
    auto context = CGContext::createImageContext(size, /*opaque=*/false, /*scale=*/1);
    view.layer()->renderInContext(*context);
    std::vector<InkBand> bands;
    bool inBand = false;
    for (size_t y = 0; y < context->pixelHeight(); ++y) {
        bool ink = false;
        for (size_t x = 0; x < context->pixelWidth() && !ink; ++x) {
            const RGBA8 pixel = context->pixelAt(x, y);
            ink = pixel.a > 0 && pixel.r < 160 && pixel.g < 160 && pixel.b < 160;
        }
        if (ink && !inBand) bands.push_back({int(y), 0});
        if (ink) ++bands.back().height;
        inBand = ink;
    }
    return bands;
}

// A row as high as the table makes it, and what it draws.
struct DrawnRow {
    CGFloat height = 0;
    std::vector<InkBand> bands;
};

// A row capped at the tallest a row grows (`text` points and `padding`
// above and below it) ends on a whole line: it holds whole lines of its
// font, and its last line stands as close to the row's foot, and its first
// to its head, as a one-line row's do, with no blank left of a line that
// did not fit.
inline void expectCappedRowEndsOnAWholeLine(const DrawnRow& capped, const DrawnRow& oneLine, CGFloat lineHeight,
                                            CGFloat text = 2000, CGFloat padding = 10) {
    ASSERT_LE(capped.height, text + 2 * padding);
    ASSERT_GT(capped.height, text + 2 * padding - lineHeight) << "not capped";
    EXPECT_NEAR(std::remainder(capped.height - 2 * padding, lineHeight), 0, 0.01)
        << "a row of " << capped.height << " holds no whole number of lines of " << lineHeight;
    ASSERT_GT(capped.bands.size(), 50u);
    ASSERT_EQ(oneLine.bands.size(), 1u);
    const InkBand& last = capped.bands.back();
    EXPECT_GE(last.height, oneLine.bands[0].height - 1) << "the last line is cut";
    EXPECT_LE(capped.height - last.bottom(), oneLine.height - oneLine.bands[0].bottom() + 1)
        << "a blank taller than a row's foot below the last line";
    EXPECT_LE(capped.bands.front().top, oneLine.bands[0].top + 1) << "a blank taller than a row's head above the first line";
}

// The lines a label shows in a row. A label sets the lines it shows in the
// middle of its box, each its font's lineHeight high: the slot of line n
// runs from `top` + n * lineHeight (in the row's points). Each slot counts
// the pixels of the label's ink in its middle band (0.3 to 0.7 of the
// line) and at its edges (the tenth of the line at its top and the tenth
// at its bottom): a line drawn in its slot inks the middle more than the
// edges, a line drawn half a line off the other way round. The label's ink
// is what it changes in the row's picture (the row drawn at one pixel a
// point with the label and without), so a view over the label hides it.
struct LabelLines {
    CGFloat lineHeight = 0;
    CGFloat top = 0;
    struct Slot {
        int middle = 0, edges = 0;
        // The edges together are half as high as the middle, so even ink
        // spread evenly over the slot passes.
        bool inked() const { return middle > 0 && middle > edges; }
    };
    std::vector<Slot> slots;
    // The pixels of ink in the middle band of the slot above the first line
    // and of the one below the last: a line outside the box (the marks of
    // the box's own lines reach no further than the edges of those slots).
    int lineAbove = 0, lineBelow = 0;
    // The pixels of ink more than a pixel beside the box (in the row), and
    // every pixel the label draws, alone, more than a pixel beside its own
    // bounds (where the row would cut it off); null when there is none. A
    // glyph that fits may lean a fraction of a pixel out of the box.
    int inkBeside = 0;
    CGRect inkBesideBounds = CGRectNull;
    // The first and last pixel rows of ink in the box, in lines from `top`:
    // lines that fill their slots start in the first one's upper part and
    // end in the last one's lower part. Negative when there is none.
    double firstInk = -1, lastInk = -1;
};

inline LabelLines labelLines(UILabel& label, int lines, UIView& row) {
    LabelLines result;
    result.lineHeight = label.font()->lineHeight();
    const CGRect box = label.convertRectToView(label.bounds(), &row);
    result.top = box.origin.y + std::floor((box.size.height - lines * result.lineHeight) / 2);
    result.slots.resize(size_t(std::max(lines, 0)));

    auto draw = [&](UIView& view, CGSize size, CGFloat room) {
        auto context = CGContext::createImageContext(size, /*opaque=*/false, /*scale=*/1);
        context->translateCTM(room, room);
        view.layer()->renderInContext(*context);
        return context;
    };
    const CGSize rowSize = row.bounds().size;
    const Ref<CGContext> with = draw(row, rowSize, 0);
    label.setHidden(true);
    const Ref<CGContext> without = draw(row, rowSize, 0);
    label.setHidden(false);
    for (size_t y = 0; y < with->pixelHeight(); ++y) {
        int inRow = 0;
        for (size_t x = 0; x < with->pixelWidth(); ++x) {
            const RGBA8 a = with->pixelAt(x, y), b = without->pixelAt(x, y);
            const int change = std::max({std::abs(int(a.r) - int(b.r)), std::abs(int(a.g) - int(b.g)),
                                         std::abs(int(a.b) - int(b.b)), std::abs(int(a.a) - int(b.a))});
            if (change < 32) continue;
            ++inRow;
            if (CGFloat(x) + 0.5 < CGRectGetMinX(box) - 1 || CGFloat(x) + 0.5 > CGRectGetMaxX(box) + 1)
                ++result.inkBeside;
        }
        const double at = (double(y) + 0.5 - result.top) / result.lineHeight;
        if (inRow && double(y) + 0.5 >= box.origin.y && double(y) + 0.5 <= CGRectGetMaxY(box)) {
            if (result.firstInk < 0) result.firstInk = at;
            result.lastInk = at + 1 / result.lineHeight;
        }
        const double part = at - std::floor(at);
        if (inRow && part > 0.3 && part < 0.7) {
            if (at >= -1 && at < 0) result.lineAbove += inRow;
            if (at >= lines && at < lines + 1) result.lineBelow += inRow;
        }
        if (!inRow || at < 0 || at >= lines) continue;
        LabelLines::Slot& slot = result.slots[size_t(at)];
        if (part > 0.3 && part < 0.7) slot.middle += inRow;
        else if (part < 0.1 || part > 0.9) slot.edges += inRow;
    }

    // Alone, with room around it, on whole pixels.
    constexpr CGFloat kRoom = 24;
    const CGRect bounds = label.bounds();
    const Ref<CGContext> alone =
        draw(label, CGSizeMake(bounds.size.width + 2 * kRoom, bounds.size.height + 2 * kRoom), kRoom);
    for (size_t y = 0; y < alone->pixelHeight(); ++y)
        for (size_t x = 0; x < alone->pixelWidth(); ++x) {
            const CGPoint at = CGPointMake(CGFloat(x) - kRoom + 0.5, CGFloat(y) - kRoom + 0.5);
            if (alone->pixelAt(x, y).a == 0 || (at.x >= CGRectGetMinX(bounds) - 1 && at.x <= CGRectGetMaxX(bounds) + 1))
                continue;
            result.inkBesideBounds =
                CGRectUnion(result.inkBesideBounds, CGRectMake(at.x - 0.5, at.y - 0.5, 1, 1));
        }
    return result;
}

// What keeps a label from showing `lines` lines in their slots in the row,
// and no line above or below its box, nor ink beside it; empty when nothing
// does. The row must hold the box whole.
inline std::string lineFaults(UILabel& label, int lines, UIView& row) {
    std::string faults;
    auto n = [](double v) {
        std::string s = std::to_string(v);
        return s.substr(0, s.find('.') + 3);
    };
    auto text = [&](CGRect r) {
        return "(" + n(r.origin.x) + ", " + n(r.origin.y) + ", " + n(r.size.width) + " x " + n(r.size.height) + ")";
    };
    const CGRect box = label.convertRectToView(label.bounds(), &row);
    const CGRect all = row.bounds();
    constexpr CGFloat e = 1e-6;
    if (CGRectGetMinX(box) < CGRectGetMinX(all) - e || CGRectGetMinY(box) < CGRectGetMinY(all) - e ||
        CGRectGetMaxX(box) > CGRectGetMaxX(all) + e || CGRectGetMaxY(box) > CGRectGetMaxY(all) + e)
        faults += "the row " + text(row.bounds()) + " cuts the box " + text(box) + "; ";
    const LabelLines drawn = labelLines(label, lines, row);
    for (size_t n = 0; n < drawn.slots.size(); ++n) {
        const LabelLines::Slot& slot = drawn.slots[n];
        if (!slot.inked())
            faults += "line " + std::to_string(n + 1) + " of " + std::to_string(lines) + " is not in its slot (ink " +
                      std::to_string(slot.middle) + " in its middle, " + std::to_string(slot.edges) +
                      " at its edges); ";
    }
    if (lines > 0 && (drawn.firstInk < 0 || drawn.firstInk > 0.4 || drawn.lastInk < lines - 0.4)) {
        faults += "the ink runs from line " + n(drawn.firstInk) + " to line " + n(drawn.lastInk) + " of " +
                  std::to_string(lines) + "; ";
    }
    if (drawn.lineAbove > 0)
        faults += "a line above the box " + text(box) + " (" + std::to_string(drawn.lineAbove) + " pixels); ";
    if (drawn.lineBelow > 0)
        faults += "a line below the box " + text(box) + " (" + std::to_string(drawn.lineBelow) + " pixels); ";
    if (drawn.inkBeside > 0)
        faults += std::to_string(drawn.inkBeside) + " pixels of ink beside the box " + text(box) + "; ";
    if (!CGRectIsNull(drawn.inkBesideBounds))
        faults += "drawn alone, ink at " + text(drawn.inkBesideBounds) + " beside the bounds " +
                  text(label.bounds()) + "; ";
    return faults;
}

// The row drawn at one pixel a point, as the table draws it.
inline Ref<CGContext> rowDrawing(UIView& row) {
    auto context = CGContext::createImageContext(row.bounds().size, /*opaque=*/false, /*scale=*/1);
    row.layer()->renderInContext(*context);
    return context;
}

// How dark a drawing is: the darkness of its pixels added up.
inline size_t darknessOf(const CGContext& drawing) {
    size_t dark = 0;
    for (size_t y = 0; y < drawing.pixelHeight(); ++y)
        for (size_t x = 0; x < drawing.pixelWidth(); ++x) {
            const RGBA8 pixel = drawing.pixelAt(x, y);
            dark += size_t(pixel.a) * 3 - std::min<size_t>(size_t(pixel.a) * 3, size_t(pixel.r) + pixel.g + pixel.b);
        }
    return dark;
}

// What keeps a label of `lines` lines in a row from drawing each of them
// whole, marks and all, as the row draws it: with `words` on each line
// (each its own paragraph), the row is drawn as with those lines amid a
// box a line taller above and below (an empty line in each), and the
// words with their marks on any one line darken the row more than without;
// a label that wraps shows no line after its box's last. Empty when
// nothing does. The label's text, frame and number of lines are as they
// were after.
inline std::string markFaults(UILabel& label, int lines, UIView& row, const MarkedWords& words) {
    const std::string text = label.text();
    const CGRect frame = label.frame();
    const int numberOfLines = label.numberOfLines();
    const CGFloat lineHeight = label.font()->lineHeight();
    auto textTop = [&] {
        return label.frame().origin.y +
               std::floor((label.bounds().size.height -
                           label.textRectForBounds(label.bounds(), label.numberOfLines()).size.height) /
                          2);
    };
    std::string faults;
    label.setText(linesOf(words, lines));
    const CGFloat top = textTop();
    const Ref<CGContext> shown = rowDrawing(row);

    label.setNumberOfLines(numberOfLines == 0 ? 0 : lines + 2);
    label.setText("\n" + linesOf(words, lines) + "\n");
    label.setFrame(CGRectMake(frame.origin.x, 0, frame.size.width, (lines + 2) * lineHeight));
    label.setFrame(CGRectOffset(label.frame(), 0, top - lineHeight - textTop()));
    if (!samePixels(*shown, *rowDrawing(row))) faults += "the lines differ from the same lines amid a taller box; ";
    label.setFrame(frame);
    label.setNumberOfLines(numberOfLines);

    label.setText(linesOf(words, lines, lines));
    const size_t bare = darknessOf(*rowDrawing(row));
    for (int line = 0; line < lines; ++line) {
        label.setText(linesOf(words, lines, line));
        if (darknessOf(*rowDrawing(row)) <= bare)
            faults += "line " + std::to_string(line + 1) + " is no darker with its marks; ";
    }
    const UILineBreakMode mode = label.lineBreakMode();
    if (numberOfLines != 1 &&
        (mode == UILineBreakMode::WordWrap || mode == UILineBreakMode::CharacterWrap || mode == UILineBreakMode::Clip)) {
        label.setText(linesOf(words, lines) + "\n" + words.marked + "\n" + words.marked);
        if (!samePixels(*shown, *rowDrawing(row))) faults += "a line after the box's last is drawn; ";
    }
    label.setText(text);
    return faults;
}

// The label's whole text, wrapped at its width, is taller than its box.
inline bool overflows(const UILabel& label) {
    const CGRect bounds = label.bounds();
    return sizeWithFont(label.text(), label.font(), CGSizeMake(bounds.size.width, 1e6)).height > bounds.size.height;
}

// Texts in the scripts a forum sends, each longer than any row's box holds
// at a tablet's width: Latin, Chinese and Japanese (Droid Sans Fallback),
// Hebrew with digits and Arabic (DejaVu Sans), Thai (Loma), and emoji
// (Noto Color Emoji) among words of both directions.
// The Chinese and Hebrew rows are kept as pictures, named by `picture`.
struct ScriptText {
    const char* script;
    std::string text;
    const char* picture = nullptr;
};

inline std::vector<ScriptText> scriptTexts() {
    auto times = [](const std::string& phrase, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += (i ? " " : "") + phrase;
        return text;
    };
    return {
        {"Latin", times("Fitting a new iron to the old plane took longer than the whole of the rest of the job,", 16)},
        {"Chinese", times("論壇的每一個帖子都按屏幕的寬度排版，這是一個很長的標題，還有更多的字。", 16), "chinese"},
        {"Japanese", times("日本語のテキストは「テスト」です。カタカナも長い題名になります。", 16)},
        {"Hebrew with digits", times("שלום עולם (test) 15 3.5 זה טקסט ארוך על 2024 מקצועות", 16), "hebrew"},
        {"Arabic", times("مرحبا بالعالم (test) 15 3.5 هذا نص ١٢٣ طويل جدا عن النجارة", 16)},
        {"Thai", times("ภาษาไทยเป็นภาษาที่สวยงาม (ทดสอบ) 15 3.5 งานไม้ที่ยาวมาก", 16)},
        {"emoji with mixed directions",
         times("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ok \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xF0\x9F\x8E\x89 great "
               "\xF0\x9F\xAA\x9A saw \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xF0\x9F\x94\xA8",
               24)},
    };
}

// The view drawn on white at twice its size, written as a PNG.
inline bool savePicture(UIView& view, const std::string& path) {
    auto context = CGContext::createImageContext(view.bounds().size, /*opaque=*/true, /*scale=*/2);
    context->setGrayFillColor(1, 1);
    context->fillRect(view.bounds());
    view.layer()->renderInContext(*context);
    const std::optional<Data> png = UIImagePNGRepresentation(UIImage::imageWithCGImage(context->makeImage()));
    if (!png) return false;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    return bool(file);
}

} // namespace zd::test
