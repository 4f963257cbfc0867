#include "platform/graphics/StringDrawing.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/detail/ContextImpl.h"
#include "platform/graphics/detail/FontImpl.h"
#include "platform/graphics/detail/LayoutCache.h"
#include "platform/graphics/detail/LinePieces.h"
#include "platform/graphics/detail/LineWindows.h"
#include "platform/graphics/detail/PreparedText.h"
#include "platform/graphics/detail/Shortening.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zd {

namespace {

// Layouts come shared from the thread's cache and are only read; the
// trial layouts of a search are made on their own, as they are not drawn.
using Layout = detail::LayoutRef;
using detail::frontWiderThan;
using detail::LayoutShape;
using detail::LinePart;
using detail::LinePieces;
using detail::LineWindows;
using detail::naturalWidth;
using detail::PreparedText;
using detail::shortened;

// A width or height from here on is no limit: the box takes what the text needs.
constexpr CGFloat kNoLimit = 1e6;

Layout shaped(std::string_view text, const UIFont& font, LayoutShape shape = {}) {
    return detail::layoutCache().layout(text, font, shape);
}

int pangoWidth(CGFloat width) {
    const double clamped = std::clamp(width, 0.0, kNoLimit);
    return pango_units_from_double(clamped);
}

// Whole points up, with a little slack so a width measured at 57.0000001 stays 57.
CGFloat roundUp(CGFloat v) { return std::ceil(v - 1e-6); }

// A box's side as given: NaN is no room at all.
CGFloat side(CGFloat v) { return std::isnan(v) ? 0 : v; }

// A measured width as reported: in whole points, and never wider than a
// box that has a width (a glyph or "…" wider than the box is cut by it).
CGFloat reportedWidth(CGFloat width, CGFloat boxWidth) {
    if (boxWidth < kNoLimit) width = std::min(width, std::max(boxWidth, CGFloat(0)));
    return roundUp(std::max(width, CGFloat(0)));
}

bool truncates(UILineBreakMode mode) {
    return mode == UILineBreakMode::HeadTruncation || mode == UILineBreakMode::MiddleTruncation ||
           mode == UILineBreakMode::TailTruncation;
}

// One line of text fitted into a width by a line-break mode.
struct SingleLine {
    Layout layout;
    CGFloat width = 0;           // drawn width
    bool firstLineOnly = false;  // the layout wrapped; show its first line
    bool clip = false;           // clip at the given width
    bool inPieces = false;       // too long for one layout: drawn piece by piece
};

SingleLine fitLine(PreparedText& text, const UIFont& font, CGFloat width, UILineBreakMode mode) {
    SingleLine line;
    if (!(width < kNoLimit)) {
        // No width: all of the line.
        const std::string_view all = text.read(0, LinePieces::kPieceBytes);
        if (text.endsAt(all.size())) {
            line.layout = shaped(all, font);
            line.width = naturalWidth(line.layout.get());
        } else {
            line.inPieces = true;
            line.width = LinePieces(text, font).lineWidth();
        }
        return line;
    }
    // Read as far as the line reaches, and an em beyond for glyphs that
    // lean over its edge.
    LinePart front = frontWiderThan(text, 0, font, width + font.pointSize(), /*trim=*/false);
    if (front.whole) {
        line.layout = shaped(front.text, font);
        const CGFloat natural = naturalWidth(line.layout.get());
        if (natural <= width) {
            line.width = natural;
            return line;
        }
    }
    switch (mode) {
    case UILineBreakMode::Clip:
        if (!front.whole) line.layout = detail::makeLayout(front.text, font);
        line.width = std::max(width, CGFloat(0));
        line.clip = true;
        return line;
    case UILineBreakMode::WordWrap:
    case UILineBreakMode::CharacterWrap: {
        LineWindows windows(text, font,
                            {pangoWidth(width), mode == UILineBreakMode::WordWrap ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_CHAR});
        windows.next(1);
        line.layout = detail::shareLayout(windows.layout());
        PangoRectangle logical;
        pango_layout_line_get_extents(pango_layout_get_line_readonly(line.layout.get(), 0), nullptr, &logical);
        line.width = pango_units_to_double(logical.width);
        line.firstLineOnly = true;
        return line;
    }
    default:
        line.layout = shaped(shortened(text, 0, font, width, mode), font);
        line.width = naturalWidth(line.layout.get());
        return line;
    }
}

// The largest size from the font's own down to minFontSize at which the
// text fits the width on one line (minFontSize when none does).
CGFloat shrunkSize(PreparedText& text, const UIFont& font, CGFloat minFontSize, CGFloat width) {
    CGFloat size = font.pointSize();
    if (minFontSize <= 0 || minFontSize >= size || !(width < kNoLimit)) return size;
    // Widths grow with the size, nearly in proportion: a text wider than
    // this at the font's own size is wider than `width` at the minimum too.
    LinePart front = frontWiderThan(text, 0, font, std::max(width, CGFloat(0)) * size / minFontSize * 1.05 + size,
                                /*trim=*/false);
    if (!front.whole) return minFontSize;
    const std::string& all = front.text;
    const CGFloat natural = naturalWidth(shaped(all, font).get());
    if (natural <= width) return size;
    // Widths grow almost linearly with the size: start from the estimate, then step down.
    CGFloat candidate = std::floor(size * width / std::max(natural, CGFloat(1)));
    candidate = std::clamp(candidate, minFontSize, size);
    while (candidate > minFontSize) {
        if (naturalWidth(detail::makeLayout(all, *font.fontWithSize(candidate)).get()) <= width) break;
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

// The rows of a block that drawing must lay out: those within the clip,
// in the block's coordinates.
struct Sight {
    CGFloat top, bottom, left, right;
    bool seesRows(CGFloat from, CGFloat to) const { return to > top && from < bottom; }
};

// A paragraph laid out in a width, with the lines that fit a height. When
// a truncation mode cuts the text, the last line shown is the rest of the
// text shortened on its own. Drawing keeps the lines in sight: the windows
// of wrapped text that hold them (each drawn within its band of rows), or
// the rows of text that is not wrapped (drawn in pieces).
struct Block {
    struct Band {
        Layout layout;
        CGFloat top = 0, bottom = 0;
    };
    struct Row {
        size_t start = 0; // in the prepared text
        CGFloat top = 0, width = 0;
    };
    std::vector<Band> bands;
    std::vector<Row> rows;
    CGFloat lastLineTop = 0; // where `last` goes
    Layout last;             // the shortened last line, if any
    CGFloat lastOffset = 0;  // its x offset for the alignment
    CGSize size{};
};

Block layBlock(PreparedText& text, const UIFont& font, CGSize box, UILineBreakMode mode, UITextAlignment alignment,
               const Sight* sight = nullptr) {
    Block block;
    box = {side(box.width), side(box.height)};
    const bool unlimitedWidth = !(box.width < kNoLimit);
    const CGFloat lineHeight = font.lineHeight();
    int maxLines = std::numeric_limits<int>::max();
    if (box.height < kNoLimit && lineHeight > 0)
        maxLines = int(std::clamp(std::floor(box.height / lineHeight + 1e-6), 1.0, double(maxLines)));
    const LayoutShape shape{unlimitedWidth ? -1 : pangoWidth(box.width),
                            mode == UILineBreakMode::CharacterWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR,
                            alignment == UITextAlignment::Center  ? PANGO_ALIGN_CENTER
                            : alignment == UITextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                  : PANGO_ALIGN_LEFT};
    const std::string_view start = text.read(0, LineWindows::kWholeTextBytes);
    const bool short_ = text.endsAt(start.size()) && LineWindows::laidOutWhole(start);
    CGFloat width = 0;

    if (unlimitedWidth && !short_) {
        // A line per paragraph, each as long as it is: measured in pieces.
        int shown = 0;
        for (size_t from = 0; shown < maxLines && from != LinePieces::kNoLine; ++shown) {
            LinePieces pieces(text, font, from);
            const CGFloat lineWidth = pieces.lineWidth();
            const CGFloat top = shown * lineHeight;
            if (sight && sight->seesRows(top, top + lineHeight)) block.rows.push_back({from, top, lineWidth});
            width = std::max(width, lineWidth);
            from = pieces.following();
        }
        block.size = {roundUp(width), roundUp(shown * lineHeight)};
        return block;
    }

    // Wrapped (or short): the lines of each window in turn, until the box is full.
    int shown = 0;
    auto take = [&](PangoLayout* layout, int lines, bool last, CGFloat top, size_t windowStart) {
        const int taken = std::min(lines, maxLines - shown);
        const bool more = lines > taken || !last;
        const bool full = shown + taken == maxLines;
        const bool cut = more && full && truncates(mode) && !unlimitedWidth;
        Block::Band band{nullptr, top, 0};
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        for (int i = 0; i < taken; ++i) {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            if (cut && i == taken - 1) {
                block.lastLineTop = top + pango_units_to_double(logical.y);
                const PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
                block.last = shaped(shortened(text, windowStart + size_t(line->start_index), font, box.width, mode), font);
                const CGFloat lastWidth = naturalWidth(block.last.get());
                width = std::max(width, lastWidth);
                block.lastOffset = alignment == UITextAlignment::Center  ? (box.width - lastWidth) / 2
                                   : alignment == UITextAlignment::Right ? box.width - lastWidth
                                                                         : 0;
            } else {
                width = std::max(width, pango_units_to_double(logical.width));
            }
            pango_layout_iter_next_line(iter);
        }
        // The band ends where the next window's rows begin, or below the
        // rows shown.
        if (cut) {
            band.bottom = block.lastLineTop;
        } else if (full || last) {
            band.bottom = (shown + taken) * lineHeight;
        } else {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            band.bottom = top + pango_units_to_double(logical.y);
        }
        pango_layout_iter_free(iter);
        shown += taken;
        if (sight && band.bottom > band.top && sight->seesRows(band.top, band.bottom)) {
            band.layout = detail::shareLayout(layout);
            block.bands.push_back(std::move(band));
        }
    };
    if (short_) {
        Layout layout = fittingLine(start, font, shape);
        if (!layout) layout = shaped(start, font, shape);
        take(layout.get(), pango_layout_get_line_count(layout.get()), /*last=*/true, 0, 0);
    } else {
        LineWindows windows(text, font, shape);
        while (shown < maxLines && windows.next(maxLines - shown))
            take(windows.layout(), windows.lines(), windows.last(), windows.top(), windows.start());
    }
    block.size = {reportedWidth(width, box.width), roundUp(shown * lineHeight)};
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

// Where drawing shows in user space, with a line's height to spare for
// glyphs that reach beyond their line, and the reach of a shadow.
Sight sightOf(CGContext& context, CGPoint origin, CGFloat margin) {
    const CGRect clip = context.getClipBoundingBox();
    if (const auto& state = context.impl().state; state.shadow)
        margin += std::abs(state.shadowOffset.width) + std::abs(state.shadowOffset.height) + 3 * state.shadowBlur;
    return {clip.origin.y - origin.y - margin, CGRectGetMaxY(clip) - origin.y + margin,
            clip.origin.x - origin.x - margin, CGRectGetMaxX(clip) - origin.x + margin};
}

// A line too long for one layout, piece by piece: those in sight.
void paintPieces(CGContext& context, PreparedText& text, const UIFont& font, size_t from, CGPoint origin, CGRect clip) {
    const Sight sight = sightOf(context, origin, font.lineHeight());
    LinePieces pieces(text, font, from);
    while (pieces.next() && pieces.x() < sight.right) {
        if (pieces.x() + pieces.width() <= sight.left) continue;
        PangoLayout* layout = pieces.layout();
        paintText(context, {origin.x + pieces.x(), origin.y}, clip, layout,
                  [&](cairo_t* cr) { pango_cairo_show_layout(cr, layout); });
    }
}

CGSize drawLine(PreparedText& text, const SingleLine& line, CGPoint point, const UIFont& font, CGFloat width) {
    CGContext* context = UIGraphicsGetCurrentContext();
    const CGFloat lineHeight = font.lineHeight();
    const CGSize size{reportedWidth(line.width, width), roundUp(lineHeight)};
    if (!context) return size;
    CGRect clip = line.clip ? CGRectMake(point.x, point.y, std::max(width, CGFloat(0)), lineHeight) : CGRectNull;
    if (line.inPieces) {
        paintPieces(*context, text, font, 0, point, clip);
        return size;
    }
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

// Whether a part may start with the line at `at` of a window
// (`windowStartsParagraph` when the window starts a paragraph): laid out
// alone, the part's first paragraph must take the direction its line has
// in the whole. It does at a paragraph's start, and in a left-to-right
// paragraph where the line's first character is a letter of a
// left-to-right script. (Right-to-left paragraphs are not cut: the white
// space a part's last line ends with would move that line, whose alignment
// is the right edge, to the left.) A part holds text: the empty line after
// a last line break, whose place follows the paragraph before it, stays
// with that paragraph.
bool partMayStart(std::string_view window, size_t at, bool windowStartsParagraph, PangoDirection direction) {
    if (at >= window.size()) return false;
    if (at == 0 ? windowStartsParagraph
                : window[at - 1] == '\n' || window[at - 1] == '\r' ||
                      (at >= 3 && window.substr(at - 3, 3) == "\xE2\x80\xA9"))
        return true;
    if (direction != PANGO_DIRECTION_LTR) return false;
    const gunichar first = g_utf8_get_char_validated(window.data() + at, gssize(window.size() - at));
    if (first == gunichar(-1) || first == gunichar(-2) || !g_unichar_isalpha(first)) return false;
    switch (g_unichar_get_script(first)) {
    case G_UNICODE_SCRIPT_LATIN:
    case G_UNICODE_SCRIPT_CYRILLIC:
    case G_UNICODE_SCRIPT_GREEK:
    case G_UNICODE_SCRIPT_HAN:
    case G_UNICODE_SCRIPT_HIRAGANA:
    case G_UNICODE_SCRIPT_KATAKANA:
    case G_UNICODE_SCRIPT_HANGUL: return true;
    default: return false;
    }
}

} // namespace

CGSize sizeWithFont(std::string_view text, const Ref<UIFont>& font) {
    if (!font) return CGSizeZero;
    PreparedText prepared(text, /*singleLine=*/true);
    return {roundUp(LinePieces(prepared, *font).lineWidth()), roundUp(font->lineHeight())};
}

CGSize sizeWithFont(std::string_view text, const Ref<UIFont>& font, CGSize constrainedToSize) {
    return sizeWithFontConstrainedToSizeLineBreakMode(text, font, constrainedToSize, UILineBreakMode::WordWrap);
}

CGSize sizeWithFontConstrainedToSizeLineBreakMode(std::string_view text, const Ref<UIFont>& font,
                                                   CGSize constrainedToSize, UILineBreakMode mode) {
    if (!font) return CGSizeZero;
    PreparedText prepared(text, /*singleLine=*/false);
    return layBlock(prepared, *font, constrainedToSize, mode, UITextAlignment::Left).size;
}

CGSize sizeWithFontForWidthLineBreakMode(std::string_view text, const Ref<UIFont>& font, CGFloat width,
                                         UILineBreakMode mode) {
    if (!font) return CGSizeZero;
    PreparedText prepared(text, /*singleLine=*/true);
    width = side(width);
    SingleLine line = fitLine(prepared, *font, width, mode);
    return {reportedWidth(line.width, width), roundUp(font->lineHeight())};
}

CGSize sizeWithFont(std::string_view text, const Ref<UIFont>& font, CGFloat minFontSize, CGFloat* actualFontSize,
                    CGFloat width, UILineBreakMode mode) {
    if (!font) return CGSizeZero;
    PreparedText prepared(text, /*singleLine=*/true);
    width = side(width);
    const CGFloat size = shrunkSize(prepared, *font, minFontSize, width);
    if (actualFontSize) *actualFontSize = size;
    Ref<UIFont> used = size == font->pointSize() ? font : font->fontWithSize(size);
    SingleLine line = fitLine(prepared, *used, width, mode);
    return {reportedWidth(line.width, width), roundUp(used->lineHeight())};
}

CGSize drawAtPoint(std::string_view text, CGPoint point, const Ref<UIFont>& font) {
    if (!font) return CGSizeZero;
    PreparedText prepared(text, /*singleLine=*/true);
    SingleLine line = fitLine(prepared, *font, kNoLimit, UILineBreakMode::Clip);
    return drawLine(prepared, line, point, *font, line.width);
}

CGSize drawAtPoint(std::string_view text, CGPoint point, CGFloat width, const Ref<UIFont>& font,
                   UILineBreakMode mode) {
    if (!font) return CGSizeZero;
    PreparedText prepared(text, /*singleLine=*/true);
    width = side(width);
    SingleLine line = fitLine(prepared, *font, width, mode);
    return drawLine(prepared, line, point, *font, width);
}

CGSize drawAtPoint(std::string_view text, CGPoint point, CGFloat width, const Ref<UIFont>& font,
                   CGFloat minFontSize, CGFloat* actualFontSize, UILineBreakMode mode,
                   UIBaselineAdjustment adjustment) {
    if (!font) return CGSizeZero;
    PreparedText prepared(text, /*singleLine=*/true);
    width = side(width);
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
    return drawLine(prepared, line, point, *used, width);
}

CGSize drawInRect(std::string_view text, CGRect rect, const Ref<UIFont>& font, UILineBreakMode mode,
                  UITextAlignment alignment) {
    if (!font) return CGSizeZero;
    rect = CGRectStandardize(rect);
    PreparedText prepared(text, /*singleLine=*/false);
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return layBlock(prepared, *font, rect.size, mode, alignment).size;
    const CGFloat lineHeight = font->lineHeight();
    // Only the rows within the clip are drawn, however tall the box.
    const Sight sight = sightOf(*context, rect.origin, lineHeight);
    Block block = layBlock(prepared, *font, rect.size, mode, alignment, &sight);
    // Lines past those that fit are left out; clip mode also cuts at the sides.
    auto clipFor = [&](CGFloat top, CGFloat height) {
        CGRect clip = CGRectMake(rect.origin.x - 1e4, rect.origin.y + top, rect.size.width + 2e4, height);
        return mode == UILineBreakMode::Clip ? CGRectIntersection(clip, rect) : clip;
    };
    for (const Block::Band& band : block.bands) {
        PangoLayout* layout = band.layout.get();
        paintText(*context, {rect.origin.x, rect.origin.y + band.top}, clipFor(band.top, band.bottom - band.top), layout,
                  [&](cairo_t* cr) { pango_cairo_show_layout(cr, layout); });
    }
    for (const Block::Row& row : block.rows) {
        const CGFloat offset = alignment == UITextAlignment::Center  ? (block.size.width - row.width) / 2
                               : alignment == UITextAlignment::Right ? block.size.width - row.width
                                                                     : 0;
        paintPieces(*context, prepared, *font, row.start, {rect.origin.x + offset, rect.origin.y + row.top},
                    clipFor(row.top, lineHeight));
    }
    if (block.last) {
        PangoLayout* last = block.last.get();
        paintText(*context, {rect.origin.x + block.lastOffset, rect.origin.y + block.lastLineTop},
                  clipFor(block.lastLineTop, lineHeight), last, [&](cairo_t* cr) { pango_cairo_show_layout(cr, last); });
    }
    return block.size;
}

std::vector<UITextPart> partsOfWrappedText(std::string_view text, const Ref<UIFont>& font, CGFloat width,
                                           UILineBreakMode mode, int lines) {
    std::vector<UITextPart> parts;
    if (!font) return parts;
    const bool mayCut = g_utf8_validate(text.data(), gssize(text.size()), nullptr);
    PreparedText prepared(text, /*singleLine=*/false);
    LineWindows windows(prepared, *font,
                        {pangoWidth(side(width)), mode == UILineBreakMode::CharacterWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR});
    parts.push_back({});
    while (windows.next(std::numeric_limits<int>::max())) {
        PangoLayout* layout = windows.layout();
        const std::string_view window = pango_layout_get_text(layout);
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        for (int i = 0; i < windows.lines(); ++i, pango_layout_iter_next_line(iter)) {
            const PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
            const size_t at = size_t(line->start_index);
            if (mayCut && parts.back().lines >= lines &&
                partMayStart(window, at, windows.startsParagraph(), PangoDirection(line->resolved_dir)))
                parts.push_back({windows.start() + at, 0, 0});
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            parts.back().width = std::max(parts.back().width, pango_units_to_double(logical.width));
            ++parts.back().lines;
        }
        pango_layout_iter_free(iter);
    }
    return parts;
}

} // namespace zd
