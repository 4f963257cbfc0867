// A line shortened with "…" keeps its paragraph's direction (on one line,
// the text's): a Hebrew or Arabic paragraph whose cut line starts with a
// Latin word is still set right to left, with "…" at the logical end of
// the tail, its left, and the order and places drawn are those of Pango's
// own layout of the same line set in that direction.
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/tests/support/DrawnTexts.h"
#include "platform/graphics/detail/FontImpl.h"

#include <gtest/gtest.h>

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace zd;

namespace {

const char* const kHebrewWords[] = {"שלום", "עולם", "זה", "טקסט", "ארוך", "מאוד", "בפורום", "היום"};
const char* const kArabicWords[] = {"مرحبا", "بالعالم", "هذا", "نص", "طويل", "جدا", "في", "المنتدى"};
const char* const kLatinWords[] = {"Forum", "thread", "reply", "quoted", "words", "today", "avatar", "post"};

std::string words(const char* const (&list)[8], size_t count, size_t from = 0) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += std::string(i ? " " : "") + list[(from + i) % 8];
    return text;
}

struct Case {
    const char* name;
    const char* const (&script)[8];
    // Where the second line starts, and the text's end: wider than the
    // line in the mixed cases, so that the head keeps only the other
    // direction's words and digits.
    std::string middle, end;
    bool rightToLeft;
};

const std::string kEllipsis = "\u2026";

// A line laid out by Pango alone, in the given base direction.
struct PangoLine {
    PangoLayout* layout;
    PangoLayoutLine* line;
    PangoRectangle logical;
};

PangoLine layOut(const std::string& text, const UIFont& font, bool rightToLeft) {
    PangoLayout* layout = pango_layout_new(detail::pangoContext(rightToLeft ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR));
    pango_layout_set_font_description(layout, font.impl().description);
    pango_layout_set_auto_dir(layout, FALSE);
    pango_layout_set_text(layout, text.data(), int(text.size()));
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    return {layout, line, logical};
}

// The text of `text`'s second line in a width, laid out by Pango alone
// wrapped as a box wraps it; empty when it has none.
size_t secondLineStart(const std::string& text, const UIFont& font, double width, bool rightToLeft) {
    PangoLayout* layout = pango_layout_new(detail::pangoContext(rightToLeft ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR));
    pango_layout_set_font_description(layout, font.impl().description);
    pango_layout_set_auto_dir(layout, FALSE);
    pango_layout_set_width(layout, pango_units_from_double(width));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_text(layout, text.data(), int(text.size()));
    const size_t start = pango_layout_get_line_count(layout) > 1
                             ? size_t(pango_layout_get_line_readonly(layout, 1)->start_index)
                             : std::string::npos;
    g_object_unref(layout);
    return start;
}

// A drawing's coverage, one byte a pixel.
struct Coverage {
    size_t width, height;
    std::vector<int> alpha;
    int at(size_t x, size_t y) const { return alpha[y * width + x]; }
};

Coverage coverageOf(const CGContext& context) {
    Coverage c{context.pixelWidth(), context.pixelHeight(), {}};
    for (size_t y = 0; y < c.height; ++y)
        for (size_t x = 0; x < c.width; ++x) c.alpha.push_back(context.pixelAt(x, y).a);
    return c;
}

// `line` drawn by Cairo alone with the left end of its logical extents at
// `x` and its extents centred in the line height that starts at `top`.
Coverage drawnByPango(const PangoLine& line, size_t width, size_t height, double x, double top, double lineHeight) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 0);
    const double baseline = top + (lineHeight - pango_units_to_double(line.logical.height)) / 2 -
                            pango_units_to_double(line.logical.y);
    cairo_move_to(cr, x - pango_units_to_double(line.logical.x), baseline);
    pango_cairo_show_layout_line(cr, line.line);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    Coverage c{width, height, {}};
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, data + y * size_t(stride) + x * 4, 4);
            c.alpha.push_back(int(pixel >> 24));
        }
    cairo_surface_destroy(surface);
    return c;
}

// Pixels of rows [from, to) that differ by more than a rounding.
int differing(const Coverage& a, const Coverage& b, size_t from, size_t to) {
    int count = 0;
    for (size_t y = from; y < to; ++y)
        for (size_t x = 0; x < a.width; ++x) count += std::abs(a.at(x, y) - b.at(x, y)) > 8;
    return count;
}

void savePicture(const Coverage& drawn, const Coverage& expected, const std::string& name) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(drawn.width), int(drawn.height * 2 + 4));
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (size_t y = 0; y < drawn.height * 2 + 4; ++y)
        for (size_t x = 0; x < drawn.width; ++x) {
            int value = 0x80;
            if (y < drawn.height) value = 255 - drawn.at(x, y);
            else if (y >= drawn.height + 4) value = 255 - expected.at(x, y - drawn.height - 4);
            const std::uint32_t pixel = 0x010101u * std::uint32_t(value);
            std::memcpy(data + y * size_t(stride) + x * 4, &pixel, 4);
        }
    cairo_surface_mark_dirty(surface);
    cairo_surface_write_to_png(surface, test::picturePath(name).c_str());
    cairo_surface_destroy(surface);
}

const char* nameOf(UILineBreakMode mode) {
    switch (mode) {
    case UILineBreakMode::HeadTruncation: return "head";
    case UILineBreakMode::MiddleTruncation: return "middle";
    default: return "tail";
    }
}

} // namespace

// Each script, alone and with Latin words and digits, and a left-to-right
// paragraph with Hebrew words as the control; each truncation mode; in a
// box of two lines (whose second line starts where the table says), in a
// box of one line and on one line at a point. What is drawn of the cut
// line is Pango's own layout of that line's text in the paragraph's
// direction, placed at the box's start edge (the right for right to left),
// and "…" stands at the logical end of the tail, the start of the head,
// and at the end of the line that the direction gives.
TEST(TruncationDirection, ACutLineKeepsItsParagraphsDirection) {
    auto font = UIFont::systemFontOfSize(15);
    const double lineHeight = font->lineHeight();
    const double width = 230;
    const Case cases[] = {
        {"Hebrew", kHebrewWords, words(kHebrewWords, 3, 2), words(kHebrewWords, 2, 5) + " 2024", true},
        {"Hebrew with Latin and digits", kHebrewWords, "iPhone 15 Pro", "iPhone 15 Pro Max, a case and a charger 2024", true},
        {"Arabic", kArabicWords, words(kArabicWords, 3, 2), words(kArabicWords, 2, 5) + " 2024", true},
        {"Arabic with Latin and digits", kArabicWords, "iPhone 15 Pro", "iPhone 15 Pro Max, a case and a charger 2024", true},
        {"Latin with Hebrew (control)", kLatinWords, words(kHebrewWords, 3), words(kHebrewWords, 8, 3) + " 15", false},
    };
    bool saved = false;
    for (const Case& c : cases) {
        // As many words before the middle, the last of any length, as put it
        // at the start of the second line.
        std::string text;
        for (size_t count = 1; count < 40 && text.empty(); ++count)
            for (size_t last = 0; last < 8 && text.empty(); ++last) {
                const std::string front = words(c.script, count) + " " + c.script[last] + " ";
                const std::string candidate = front + c.middle + " " + words(c.script, 8, 3) + " " + c.end;
                if (secondLineStart(candidate, *font, width, c.rightToLeft) == front.size()) text = candidate;
            }
        ASSERT_FALSE(text.empty()) << c.name;
        for (UILineBreakMode mode : {UILineBreakMode::TailTruncation, UILineBreakMode::HeadTruncation,
                                     UILineBreakMode::MiddleTruncation}) {
            for (int form = 0; form < 3; ++form) { // two lines, one line, at a point
                const char* formName[] = {"two-line box", "one-line box", "one line at a point"};
                SCOPED_TRACE(std::string(c.name) + ", " + nameOf(mode) + ", " + formName[form]);
                const int lines = form == 0 ? 2 : 1;
                const CGSize size = CGSizeMake(width, std::ceil(lines * lineHeight));
                auto draw = [&] {
                    if (form == 2) drawAtPoint(text, {0, 0}, width, font, mode);
                    else drawInRect(text, CGRectMake(0, 0, width, lines * lineHeight), font, mode);
                };
                const std::vector<std::string> texts = test::drawnTexts(draw, size);
                ASSERT_EQ(texts.size(), size_t(lines));
                const std::string cut = texts.back();
                const size_t mark = cut.find(kEllipsis);
                ASSERT_NE(mark, std::string::npos) << cut;
                if (mode == UILineBreakMode::TailTruncation) {
                    EXPECT_EQ(mark, cut.size() - kEllipsis.size()) << cut;
                    if (form == 0) {
                        EXPECT_EQ(cut.rfind(c.middle, 0), 0u) << cut;
                    }
                }
                if (mode == UILineBreakMode::HeadTruncation) {
                    EXPECT_EQ(mark, 0u) << cut;
                }

                auto image = CGContext::createImageContext(size, false, 1);
                image->setRGBFillColor(0, 0, 0, 1);
                UIGraphicsPushContext(image);
                draw();
                UIGraphicsPopContext();
                const Coverage drawn = coverageOf(*image);

                const PangoLine line = layOut(cut, *font, c.rightToLeft);
                const double lineWidth = pango_units_to_double(line.logical.width);
                ASSERT_LE(lineWidth, width);
                const double x = c.rightToLeft && form != 2 ? width - lineWidth : 0;
                const double top = (lines - 1) * lineHeight;
                const Coverage expected = drawnByPango(line, drawn.width, drawn.height, x, top, lineHeight);
                // The cut line's rows, less the edges the line above may reach.
                const size_t from = size_t(std::ceil(top)) + (lines > 1 ? 4 : 0);
                EXPECT_EQ(differing(drawn, expected, from, drawn.height), 0);
                if (!saved && c.rightToLeft && form == 0 && mode == UILineBreakMode::TailTruncation &&
                    c.middle.rfind("iPhone", 0) == 0) {
                    savePicture(drawn, expected, "hebrew-tail-two-lines.png");
                    saved = true;
                }

                // Where the direction puts "…": the left end of a right-to-left tail, the right of a head.
                if (mode != UILineBreakMode::MiddleTruncation) {
                    PangoRectangle at;
                    pango_layout_index_to_pos(line.layout, int(mark), &at);
                    // (A right-to-left character's rectangle has a negative width.)
                    const int left = std::min(at.x, at.x + at.width), right = std::max(at.x, at.x + at.width);
                    const bool atLeft = std::abs(left - line.logical.x) < PANGO_SCALE / 2;
                    const bool atRight = std::abs(right - (line.logical.x + line.logical.width)) < PANGO_SCALE / 2;
                    const bool leftExpected = c.rightToLeft == (mode == UILineBreakMode::TailTruncation);
                    EXPECT_TRUE(leftExpected ? atLeft : atRight) << left << ".." << right << " in " << line.logical.x << "+"
                                                                 << line.logical.width;
                }
                g_object_unref(line.layout);
            }
        }
    }
}
