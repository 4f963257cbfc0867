#include "platform/graphics/StringDrawing.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/detail/ContextImpl.h"
#include "platform/graphics/detail/FontImpl.h"
#include "platform/graphics/detail/LayoutCache.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace zd {

namespace {

// Layouts come shared from the thread's cache and are only read; the
// trial layouts of a search are made on their own, as they are not drawn.
using Layout = detail::LayoutRef;
using detail::LayoutShape;

// Valid UTF-8 (broken sequences replaced), with line breaks turned into
// spaces for single-line forms.
std::string prepare(std::string_view text, bool singleLine) {
    gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
    std::string out(valid);
    g_free(valid);
    if (singleLine) std::replace_if(out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return out;
}

Layout shaped(std::string_view text, const UIFont& font, LayoutShape shape = {}) {
    return detail::layoutCache().layout(text, font, shape);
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

bool truncates(UILineBreakMode mode) {
    return mode == UILineBreakMode::HeadTruncation || mode == UILineBreakMode::MiddleTruncation ||
           mode == UILineBreakMode::TailTruncation;
}

// Offsets of the code point boundaries of a UTF-8 string, 0 and size included.
std::vector<size_t> boundaries(const std::string& text) {
    std::vector<size_t> at{0};
    for (const char* p = text.c_str(); *p;) {
        p = g_utf8_next_char(p);
        at.push_back(size_t(p - text.c_str()));
    }
    return at;
}

std::string trimEnd(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string trimStart(std::string s) {
    size_t n = 0;
    while (n < s.size() && s[n] == ' ') ++n;
    return s.substr(n);
}

// The text shortened with "…" at its head, middle or tail so that it fits
// the width on one line: as many characters kept as fit.
std::string ellipsize(const std::string& text, const UIFont& font, CGFloat width, UILineBreakMode mode) {
    static const std::string ellipsis = "\u2026";
    const std::vector<size_t> at = boundaries(text);
    const size_t count = at.size() - 1;
    auto candidate = [&](size_t keep) {
        switch (mode) {
        case UILineBreakMode::HeadTruncation: return ellipsis + trimStart(text.substr(at[count - keep]));
        case UILineBreakMode::MiddleTruncation: {
            const size_t front = (keep + 1) / 2, back = keep / 2;
            return trimEnd(text.substr(0, at[front])) + ellipsis + trimStart(text.substr(at[count - back]));
        }
        default: return trimEnd(text.substr(0, at[keep])) + ellipsis;
        }
    };
    auto fits = [&](size_t keep) {
        Layout layout = detail::makeLayout(candidate(keep), font);
        return naturalWidth(layout.get()) <= width;
    };
    // Widths grow with what is kept: search for the most that fits.
    size_t lo = 0, hi = count;
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (fits(mid)) lo = mid; else hi = mid - 1;
    }
    return candidate(lo);
}

// One line of text fitted into a width by a line-break mode.
struct SingleLine {
    Layout layout;
    CGFloat width = 0;      // drawn width
    bool firstLineOnly = false;  // the layout wrapped; show its first line
    bool clip = false;           // clip at the given width
};

SingleLine fitLine(const std::string& text, const UIFont& font, CGFloat width, UILineBreakMode mode) {
    SingleLine line{shaped(text, font)};
    const CGFloat natural = naturalWidth(line.layout.get());
    if (natural <= width) {
        line.width = natural;
        return line;
    }
    switch (mode) {
    case UILineBreakMode::Clip:
        line.width = std::max(width, CGFloat(0));
        line.clip = true;
        return line;
    case UILineBreakMode::WordWrap:
    case UILineBreakMode::CharacterWrap: {
        line.layout = shaped(text, font,
                             {pangoWidth(width), mode == UILineBreakMode::WordWrap ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_CHAR});
        PangoRectangle logical;
        pango_layout_line_get_extents(pango_layout_get_line_readonly(line.layout.get(), 0), nullptr, &logical);
        line.width = pango_units_to_double(logical.width);
        line.firstLineOnly = true;
        return line;
    }
    default:
        line.layout = shaped(ellipsize(text, font, width, mode), font);
        line.width = naturalWidth(line.layout.get());
        return line;
    }
}

// The largest size from the font's own down to minFontSize at which the
// text fits the width on one line (minFontSize when none does).
CGFloat shrunkSize(const std::string& text, const UIFont& font, CGFloat minFontSize, CGFloat width) {
    CGFloat size = font.pointSize();
    if (minFontSize <= 0 || minFontSize >= size) return size;
    const CGFloat natural = naturalWidth(shaped(text, font).get());
    if (natural <= width) return size;
    // Widths grow almost linearly with the size: start from the estimate, then step down.
    CGFloat candidate = std::floor(size * width / std::max(natural, CGFloat(1)));
    candidate = std::clamp(candidate, minFontSize, size);
    while (candidate > minFontSize) {
        if (naturalWidth(detail::makeLayout(text, *font.fontWithSize(candidate)).get()) <= width) break;
        candidate = std::max(minFontSize, candidate - 1);
    }
    return candidate;
}

// The text's one-line layout, when it is already shaped and a layout in
// `shape` would be the same: one left-to-right line that fits the width,
// left-aligned. A label measured on one line is then drawn from the layout
// its measure made.
Layout fittingLine(std::string_view text, const UIFont& font, LayoutShape shape) {
    if (shape.width < 0 || shape.alignment != PANGO_ALIGN_LEFT) return nullptr;
    Layout natural = detail::layoutCache().find(text, font);
    if (!natural || pango_layout_get_line_count(natural.get()) != 1) return nullptr;
    PangoLayoutLine* line = pango_layout_get_line_readonly(natural.get(), 0);
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    if (line->resolved_dir != PANGO_DIRECTION_LTR || logical.width > shape.width) return nullptr;
    return natural;
}

// A paragraph laid out in a width, with the lines that fit a height. When
// a truncation mode cuts the text, the last line shown is the rest of the
// text shortened on its own.
struct Block {
    Layout layout;
    int layoutLines = 0;     // lines shown from `layout`
    CGFloat lastLineTop = 0; // where `last` goes
    Layout last;             // the shortened last line, if any
    CGFloat lastOffset = 0;  // its x offset for the alignment
    CGSize size{};
};

Block layBlock(const std::string& text, const UIFont& font, CGSize box, UILineBreakMode mode,
               UITextAlignment alignment) {
    Block block;
    const bool unlimitedWidth = !(box.width < 1e6);
    const LayoutShape shape{unlimitedWidth ? -1 : pangoWidth(box.width),
                            mode == UILineBreakMode::CharacterWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR,
                            alignment == UITextAlignment::Center  ? PANGO_ALIGN_CENTER
                            : alignment == UITextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                  : PANGO_ALIGN_LEFT};
    block.layout = fittingLine(text, font, shape);
    if (!block.layout) block.layout = shaped(text, font, shape);
    PangoLayout* layout = block.layout.get();
    const CGFloat lineHeight = font.lineHeight();
    int maxLines = std::numeric_limits<int>::max();
    if (box.height < 1e6 && lineHeight > 0) maxLines = std::max(1, int(std::floor(box.height / lineHeight + 1e-6)));
    const int count = pango_layout_get_line_count(layout);
    const bool cut = count > maxLines && truncates(mode) && !unlimitedWidth;
    const int shown = std::min(count, maxLines);
    block.layoutLines = cut ? shown - 1 : shown;
    CGFloat width = 0;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    for (int i = 0; i < shown; ++i) {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        if (i < block.layoutLines) {
            width = std::max(width, pango_units_to_double(logical.width));
        } else {
            block.lastLineTop = pango_units_to_double(logical.y);
            PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
            std::string rest = text.substr(size_t(line->start_index));
            std::replace_if(rest.begin(), rest.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
            block.last = shaped(ellipsize(rest, font, box.width, mode), font);
            const CGFloat lastWidth = naturalWidth(block.last.get());
            width = std::max(width, lastWidth);
            block.lastOffset = alignment == UITextAlignment::Center  ? (box.width - lastWidth) / 2
                               : alignment == UITextAlignment::Right ? box.width - lastWidth
                                                                     : 0;
        }
        pango_layout_iter_next_line(iter);
    }
    pango_layout_iter_free(iter);
    block.size = {roundUp(width), roundUp(shown * lineHeight)};
    return block;
}

// Paints a layout with the context's fill colour and everything in force,
// leaving the caller's current path alone. `draw` gets a cairo context
// whose current point is the text's top left.
template <typename Draw>
void paintText(CGContext& context, CGPoint origin, CGRect clip, PangoLayout* layout, Draw&& draw) {
    CGContext::Impl& d = context.impl();
    if (d.recording()) {
        int w = 0, h = 0;
        pango_layout_get_pixel_size(layout, &w, &h);
        d.recordPaint("showText", d.state.fill,
                      context.convertRectToDeviceSpace(CGRectMake(origin.x, origin.y, w, h)), {origin.x, origin.y})
            .text = pango_layout_get_text(layout);
    }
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
    paintText(*context, point, clip, layout, [&](cairo_t* cr) {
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
    Layout layout = shaped(prepare(text, true), *font);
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
    if (!context) return block.size;
    const CGFloat lineHeight = font->lineHeight();
    // Lines past those that fit are left out; clip mode also cuts at the sides.
    auto clipFor = [&](CGFloat top, CGFloat height) {
        CGRect clip = CGRectMake(rect.origin.x - 1e4, rect.origin.y + top, rect.size.width + 2e4, height);
        return mode == UILineBreakMode::Clip ? CGRectIntersection(clip, rect) : clip;
    };
    if (block.layoutLines > 0) {
        PangoLayout* layout = block.layout.get();
        const CGFloat height = block.last ? block.lastLineTop : block.layoutLines * lineHeight;
        paintText(*context, rect.origin, clipFor(0, height), layout, [&](cairo_t* cr) { pango_cairo_show_layout(cr, layout); });
    }
    if (block.last) {
        PangoLayout* last = block.last.get();
        paintText(*context, {rect.origin.x + block.lastOffset, rect.origin.y + block.lastLineTop},
                  clipFor(block.lastLineTop, lineHeight), last, [&](cairo_t* cr) { pango_cairo_show_layout(cr, last); });
    }
    return block.size;
}

} // namespace zd
