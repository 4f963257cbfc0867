#include "platform/graphics/StringDrawing.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/detail/ContextImpl.h"
#include "platform/graphics/detail/FontImpl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace zd {

namespace {

struct LayoutDeleter {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using Layout = std::unique_ptr<PangoLayout, LayoutDeleter>;

// Valid UTF-8 (broken sequences replaced), with line breaks turned into
// spaces for single-line forms.
std::string prepare(std::string_view text, bool singleLine) {
    gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
    std::string out(valid);
    g_free(valid);
    if (singleLine) std::replace_if(out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return out;
}

Layout makeLayout(const std::string& text, const UIFont& font) {
    Layout layout(pango_layout_new(detail::pangoContext()));
    pango_layout_set_font_description(layout.get(), font.impl().description);
    pango_layout_set_text(layout.get(), text.data(), int(text.size()));
    return layout;
}

CGFloat naturalWidth(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return pango_units_to_double(logical.width);
}

int pangoWidth(CGFloat width) {
    const double clamped = std::clamp(width, 0.0, 1e6);
    return pango_units_from_double(clamped);
}

// Whole points up, with a little slack so a width measured at 57.0000001 stays 57.
CGFloat roundUp(CGFloat v) { return std::ceil(v - 1e-6); }

PangoEllipsizeMode ellipsizeFor(UILineBreakMode mode) {
    switch (mode) {
    case UILineBreakMode::HeadTruncation: return PANGO_ELLIPSIZE_START;
    case UILineBreakMode::MiddleTruncation: return PANGO_ELLIPSIZE_MIDDLE;
    case UILineBreakMode::TailTruncation: return PANGO_ELLIPSIZE_END;
    default: return PANGO_ELLIPSIZE_NONE;
    }
}

// One line of text fitted into a width by a line-break mode.
struct SingleLine {
    Layout layout;
    CGFloat width = 0;      // drawn width
    bool firstLineOnly = false;  // the layout wrapped; show its first line
    bool clip = false;           // clip at the given width
};

SingleLine fitLine(const std::string& text, const UIFont& font, CGFloat width, UILineBreakMode mode) {
    SingleLine line{makeLayout(text, font)};
    const CGFloat natural = naturalWidth(line.layout.get());
    if (natural <= width) {
        line.width = natural;
        return line;
    }
    PangoLayout* layout = line.layout.get();
    pango_layout_set_width(layout, pangoWidth(width));
    switch (mode) {
    case UILineBreakMode::Clip:
        pango_layout_set_width(layout, -1);
        line.width = std::max(width, CGFloat(0));
        line.clip = true;
        return line;
    case UILineBreakMode::WordWrap:
    case UILineBreakMode::CharacterWrap: {
        pango_layout_set_wrap(layout, mode == UILineBreakMode::WordWrap ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_CHAR);
        PangoRectangle logical;
        pango_layout_line_get_extents(pango_layout_get_line_readonly(layout, 0), nullptr, &logical);
        line.width = pango_units_to_double(logical.width);
        line.firstLineOnly = true;
        return line;
    }
    default:
        pango_layout_set_ellipsize(layout, ellipsizeFor(mode));
        line.width = naturalWidth(layout);
        return line;
    }
}

// The largest size from the font's own down to minFontSize at which the
// text fits the width on one line (minFontSize when none does).
CGFloat shrunkSize(const std::string& text, const UIFont& font, CGFloat minFontSize, CGFloat width) {
    CGFloat size = font.pointSize();
    if (minFontSize <= 0 || minFontSize >= size) return size;
    const CGFloat natural = naturalWidth(makeLayout(text, font).get());
    if (natural <= width) return size;
    // Widths grow almost linearly with the size: start from the estimate, then step down.
    CGFloat candidate = std::floor(size * width / std::max(natural, CGFloat(1)));
    candidate = std::clamp(candidate, minFontSize, size);
    while (candidate > minFontSize) {
        if (naturalWidth(makeLayout(text, *font.fontWithSize(candidate)).get()) <= width) break;
        candidate = std::max(minFontSize, candidate - 1);
    }
    return candidate;
}

// A paragraph laid out in a width, with the lines that fit a height.
struct Block {
    Layout layout;
    int lines = 0;
    CGSize size{};
};

Block layBlock(const std::string& text, const UIFont& font, CGSize box, UILineBreakMode mode,
               UITextAlignment alignment) {
    Block block{makeLayout(text, font)};
    PangoLayout* layout = block.layout.get();
    const bool unlimitedWidth = !(box.width < 1e6);
    if (!unlimitedWidth) {
        pango_layout_set_width(layout, pangoWidth(box.width));
        pango_layout_set_wrap(layout, mode == UILineBreakMode::CharacterWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    }
    pango_layout_set_alignment(layout, alignment == UITextAlignment::Center  ? PANGO_ALIGN_CENTER
                                       : alignment == UITextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                             : PANGO_ALIGN_LEFT);
    const CGFloat lineHeight = font.lineHeight();
    int maxLines = std::numeric_limits<int>::max();
    if (box.height < 1e6 && lineHeight > 0) maxLines = std::max(1, int(std::floor(box.height / lineHeight + 1e-6)));
    int count = pango_layout_get_line_count(layout);
    if (count > maxLines && ellipsizeFor(mode) != PANGO_ELLIPSIZE_NONE) {
        // Pango shortens the last line that fits.
        pango_layout_set_height(layout, -maxLines);
        pango_layout_set_ellipsize(layout, ellipsizeFor(mode));
        count = pango_layout_get_line_count(layout);
    }
    block.lines = std::min(count, maxLines);
    CGFloat width = 0;
    for (int i = 0; i < block.lines; ++i) {
        PangoRectangle logical;
        pango_layout_line_get_extents(pango_layout_get_line_readonly(layout, i), nullptr, &logical);
        width = std::max(width, pango_units_to_double(logical.width));
    }
    block.size = {roundUp(width), roundUp(block.lines * lineHeight)};
    return block;
}

// Paints a layout with the context's fill colour and everything in force,
// leaving the caller's current path alone. `draw` gets a cairo context
// whose current point is the text's top left.
template <typename Draw>
void paintText(CGContext& context, CGPoint origin, CGRect clip, Draw&& draw) {
    CGContext::Impl& d = context.impl();
    cairo_path_t* saved = cairo_copy_path(d.cr);
    cairo_new_path(d.cr);
    const CGColor color = d.state.fill;
    d.render([&](cairo_t* cr, double alpha) {
        cairo_save(cr);
        if (!CGRectIsNull(clip)) {
            cairo_rectangle(cr, clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
            cairo_clip(cr);
        }
        d.setSource(cr, color, alpha);
        cairo_move_to(cr, origin.x, origin.y);
        draw(cr);
        cairo_restore(cr);
    });
    cairo_new_path(d.cr);
    if (saved->status == CAIRO_STATUS_SUCCESS) cairo_append_path(d.cr, saved);
    cairo_path_destroy(saved);
}

CGSize drawLine(const SingleLine& line, CGPoint point, CGFloat lineHeight, CGFloat width) {
    CGContext* context = UIGraphicsGetCurrentContext();
    const CGSize size{roundUp(line.width), roundUp(lineHeight)};
    if (!context) return size;
    CGRect clip = line.clip ? CGRectMake(point.x, point.y, std::max(width, CGFloat(0)), lineHeight) : CGRectNull;
    PangoLayout* layout = line.layout.get();
    const bool firstOnly = line.firstLineOnly;
    paintText(*context, point, clip, [&](cairo_t* cr) {
        if (!firstOnly) return pango_cairo_show_layout(cr, layout);
        // A layout line is drawn from its baseline.
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        const double baseline = pango_units_to_double(pango_layout_iter_get_baseline(iter));
        pango_layout_iter_free(iter);
        cairo_rel_move_to(cr, 0, baseline);
        pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(layout, 0));
    });
    return size;
}

} // namespace

CGSize sizeWithFont(std::string_view text, const Ref<UIFont>& font) {
    if (!font) return CGSizeZero;
    Layout layout = makeLayout(prepare(text, true), *font);
    return {roundUp(naturalWidth(layout.get())), roundUp(font->lineHeight())};
}

CGSize sizeWithFont(std::string_view text, const Ref<UIFont>& font, CGSize constrainedToSize) {
    return sizeWithFontConstrainedToSizeLineBreakMode(text, font, constrainedToSize, UILineBreakMode::WordWrap);
}

CGSize sizeWithFontConstrainedToSizeLineBreakMode(std::string_view text, const Ref<UIFont>& font,
                                                   CGSize constrainedToSize, UILineBreakMode mode) {
    if (!font) return CGSizeZero;
    return layBlock(prepare(text, false), *font, constrainedToSize, mode, UITextAlignment::Left).size;
}

CGSize sizeWithFontForWidthLineBreakMode(std::string_view text, const Ref<UIFont>& font, CGFloat width,
                                         UILineBreakMode mode) {
    if (!font) return CGSizeZero;
    SingleLine line = fitLine(prepare(text, true), *font, width, mode);
    return {roundUp(line.width), roundUp(font->lineHeight())};
}

CGSize sizeWithFont(std::string_view text, const Ref<UIFont>& font, CGFloat minFontSize, CGFloat* actualFontSize,
                    CGFloat width, UILineBreakMode mode) {
    if (!font) return CGSizeZero;
    const std::string prepared = prepare(text, true);
    const CGFloat size = shrunkSize(prepared, *font, minFontSize, width);
    if (actualFontSize) *actualFontSize = size;
    Ref<UIFont> used = size == font->pointSize() ? font : font->fontWithSize(size);
    SingleLine line = fitLine(prepared, *used, width, mode);
    return {roundUp(line.width), roundUp(used->lineHeight())};
}

CGSize drawAtPoint(std::string_view text, CGPoint point, const Ref<UIFont>& font) {
    if (!font) return CGSizeZero;
    SingleLine line = fitLine(prepare(text, true), *font, std::numeric_limits<CGFloat>::max(), UILineBreakMode::Clip);
    return drawLine(line, point, font->lineHeight(), line.width);
}

CGSize drawAtPoint(std::string_view text, CGPoint point, CGFloat width, const Ref<UIFont>& font,
                   UILineBreakMode mode) {
    if (!font) return CGSizeZero;
    SingleLine line = fitLine(prepare(text, true), *font, width, mode);
    return drawLine(line, point, font->lineHeight(), width);
}

CGSize drawAtPoint(std::string_view text, CGPoint point, CGFloat width, const Ref<UIFont>& font,
                   CGFloat minFontSize, CGFloat* actualFontSize, UILineBreakMode mode,
                   UIBaselineAdjustment adjustment) {
    if (!font) return CGSizeZero;
    const std::string prepared = prepare(text, true);
    const CGFloat size = shrunkSize(prepared, *font, minFontSize, width);
    if (actualFontSize) *actualFontSize = size;
    Ref<UIFont> used = size == font->pointSize() ? font : font->fontWithSize(size);
    if (used != font) {
        switch (adjustment) {
        case UIBaselineAdjustment::AlignBaselines: point.y += font->ascender() - used->ascender(); break;
        case UIBaselineAdjustment::AlignCenters: point.y += (font->lineHeight() - used->lineHeight()) / 2; break;
        case UIBaselineAdjustment::None: break;
        }
    }
    SingleLine line = fitLine(prepared, *used, width, mode);
    return drawLine(line, point, used->lineHeight(), width);
}

CGSize drawInRect(std::string_view text, CGRect rect, const Ref<UIFont>& font, UILineBreakMode mode,
                  UITextAlignment alignment) {
    if (!font) return CGSizeZero;
    rect = CGRectStandardize(rect);
    Block block = layBlock(prepare(text, false), *font, rect.size, mode, alignment);
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context || block.lines == 0) return block.size;
    PangoLayout* layout = block.layout.get();
    const int lines = block.lines;
    const CGFloat lineHeight = font->lineHeight();
    // Lines past those that fit are left out; clip mode also cuts at the sides.
    CGRect clip = CGRectMake(rect.origin.x - 1e4, rect.origin.y, rect.size.width + 2e4, lines * lineHeight);
    if (mode == UILineBreakMode::Clip) clip = CGRectIntersection(clip, rect);
    paintText(*context, rect.origin, clip, [&](cairo_t* cr) { pango_cairo_show_layout(cr, layout); });
    return block.size;
}

} // namespace zd
