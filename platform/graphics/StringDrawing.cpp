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

bool wraps(UILineBreakMode mode) { return mode == UILineBreakMode::WordWrap || mode == UILineBreakMode::CharacterWrap; }

// Whether a text is laid out whole in one Pango layout, as it always was,
// rather than in windows or pieces: Pango's time for it is small or grows
// with its length, and windows could not show what it does (see
// LineWindows), or the box could show most of it anyway. `wrapped` says
// whether its lines wrap in a width; `boxBytes`, how much text the box
// could show at most; `plain`, whether it is plain (see isPlain: read only
// past 4 KB, where it counts).
bool laidOutWhole(std::string_view text, bool wrapped, double boxBytes, bool plain) {
    if (detail::WholeLayoutScope::active()) return true;
    if (text.size() <= LineWindows::kWholeTextBytes) return !(wrapped && LineWindows::hasUnbrokenRun(text));
    if (plain) {
        if (!wrapped || text.size() > LineWindows::kWholeUnlimitedBytes || boxBytes < double(text.size())) return false;
        return !LineWindows::hasUnbrokenRun(text);
    }
    if (!wrapped) return text.size() <= LineWindows::kWholeUnlimitedBytes;
    return !LineWindows::hasUnbrokenRun(text);
}

// isPlain where laidOutWhole reads it.
bool plainPast4KB(std::string_view text) {
    return text.size() > LineWindows::kWholeTextBytes && LineWindows::isPlain(text);
}

// How much text a box could show at most: its lines full of narrow letters.
double bytesInBox(CGSize box, const UIFont& font) {
    const double narrowest = std::max(font.pointSize(), CGFloat(1)) * 0.25;
    const double lines = std::floor(box.height / std::max(font.lineHeight(), CGFloat(1))) + 1;
    return lines * std::ceil(std::max(box.width, CGFloat(0)) / narrowest);
}

// The logical extents of a layout's first line, in points.
PangoRectangle firstLineExtents(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_line_get_extents(pango_layout_get_line_readonly(layout, 0), nullptr, &logical);
    return logical;
}

// One line of text fitted into a width by a line-break mode.
struct SingleLine {
    Layout layout;
    CGFloat width = 0;           // drawn width
    CGFloat height = 0;          // of the line drawn
    bool firstLineOnly = false;  // the layout wrapped; show its first line
    bool inPieces = false;       // too long for one layout: drawn piece by piece
};

SingleLine lineOf(Layout layout, bool firstLineOnly = false) {
    SingleLine line;
    line.layout = std::move(layout);
    const PangoRectangle logical = firstLineOnly ? firstLineExtents(line.layout.get()) : [&] {
        PangoRectangle all;
        pango_layout_get_extents(line.layout.get(), nullptr, &all);
        return all;
    }();
    line.width = pango_units_to_double(logical.width);
    line.height = pango_units_to_double(logical.height);
    line.firstLineOnly = firstLineOnly;
    return line;
}

SingleLine fitLine(PreparedText& text, const UIFont& font, CGFloat width, UILineBreakMode mode) {
    const std::string_view original = text.original();
    const bool plain = plainPast4KB(original);
    if (!(width < kNoLimit)) {
        // No width: all of the line, in pieces past what one layout holds.
        if (laidOutWhole(original, /*wrapped=*/false, 0, plain) ||
            original.size() <= LineWindows::kWholeUnlimitedBytes)
            return lineOf(shaped(text.rest(0), font));
        SingleLine line;
        LinePieces pieces(text, font);
        line.inPieces = true;
        line.width = pieces.lineWidth();
        line.height = pieces.height();
        return line;
    }
    if (laidOutWhole(original, wraps(mode), 0, plain)) {
        // As it always was: the text's own layout, cut to the width by the mode.
        const std::string_view all = text.rest(0);
        SingleLine line = lineOf(shaped(all, font));
        if (line.width <= width) return line;
        switch (mode) {
        case UILineBreakMode::Clip:
            line.width = std::max(width, CGFloat(0));
            return line;
        case UILineBreakMode::WordWrap:
        case UILineBreakMode::CharacterWrap:
            return lineOf(shaped(all, font,
                                 {pangoWidth(width), mode == UILineBreakMode::WordWrap ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_CHAR}),
                          /*firstLineOnly=*/true);
        default: return lineOf(shaped(shortened(text, 0, font, width, mode), font));
        }
    }
    // Plain text read as far as the line reaches, and an em beyond for
    // glyphs that lean over its edge: its front shows as in the whole.
    LinePart front = frontWiderThan(text, 0, font, width + font.pointSize(), /*trim=*/false);
    if (front.whole) {
        SingleLine line = lineOf(shaped(front.text, font));
        if (line.width <= width) return line;
    }
    switch (mode) {
    case UILineBreakMode::Clip: {
        SingleLine line = lineOf(detail::makeLayout(front.text, font));
        line.width = std::max(width, CGFloat(0));
        return line;
    }
    case UILineBreakMode::WordWrap:
    case UILineBreakMode::CharacterWrap: {
        LineWindows windows(text, font,
                            {pangoWidth(width), mode == UILineBreakMode::WordWrap ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_CHAR},
                            plain || (original.size() <= LineWindows::kWholeTextBytes && LineWindows::isPlain(original)));
        windows.next(1);
        return lineOf(detail::shareLayout(windows.layout()), /*firstLineOnly=*/true);
    }
    default: return lineOf(shaped(shortened(text, 0, font, width, mode), font));
    }
}

// The largest size from the font's own down to minFontSize at which the
// text fits the width on one line (minFontSize when none does).
CGFloat shrunkSize(PreparedText& text, const UIFont& font, CGFloat minFontSize, CGFloat width) {
    CGFloat size = font.pointSize();
    if (minFontSize <= 0 || minFontSize >= size || !(width < kNoLimit)) return size;
    std::string all;
    if (laidOutWhole(text.original(), /*wrapped=*/false, 0, plainPast4KB(text.original()))) {
        all = text.rest(0);
    } else {
        // Widths grow with the size, nearly in proportion: a text wider than
        // this at the font's own size is wider than `width` at the minimum too.
        LinePart front = frontWiderThan(text, 0, font, std::max(width, CGFloat(0)) * size / minFontSize * 1.05 + size,
                                        /*trim=*/false);
        if (!front.whole) return minFontSize;
        all = std::move(front.text);
    }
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

// A paragraph laid out in a width, with the lines whose real heights fit a
// height (one at least). When a truncation mode cuts the text, the last
// line shown is the rest of the text shortened on its own. Drawing keeps
// the lines in sight: runs of lines of the layouts that hold them (the
// whole text's, or its windows'), or the rows of a long text that is not
// wrapped (drawn in pieces).
struct Block {
    struct Run {
        Layout layout;
        int first = 0, count = 0;
        CGFloat top = 0; // of the layout, below the block's top
    };
    struct Row {
        size_t start = 0; // in the prepared text
        CGFloat top = 0, width = 0, height = 0;
    };
    std::vector<Run> runs;
    std::vector<Row> rows;
    CGFloat lastLineTop = 0; // where `last` goes
    Layout last;             // the shortened last line, if any
    CGFloat lastOffset = 0;  // its x offset for the alignment
    CGFloat bottom = 0;      // of the lines shown
    CGSize size{};
};

// `maxLines` (when above 0) holds the block to that many lines whatever
// their heights, as a label of so many lines asks.
Block layBlock(PreparedText& text, const UIFont& font, CGSize box, UILineBreakMode mode, UITextAlignment alignment,
               int maxLines = 0, const Sight* sight = nullptr) {
    Block block;
    box = {side(box.width), side(box.height)};
    const bool unlimitedWidth = !(box.width < kNoLimit);
    const bool unlimitedHeight = !(box.height < kNoLimit);
    // A line fits while its bottom is within the height.
    const CGFloat limit = unlimitedHeight ? std::numeric_limits<CGFloat>::infinity() : box.height + 1e-6;
    const LayoutShape shape{unlimitedWidth ? -1 : pangoWidth(box.width),
                            mode == UILineBreakMode::CharacterWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR,
                            alignment == UITextAlignment::Center  ? PANGO_ALIGN_CENTER
                            : alignment == UITextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                  : PANGO_ALIGN_LEFT};
    const std::string_view original = text.original();
    const bool plain = plainPast4KB(original);
    const int lineLimit = maxLines > 0 ? maxLines : std::numeric_limits<int>::max();
    const CGSize shownBox{box.width, maxLines > 0 ? std::min(box.height, maxLines * font.lineHeight()) : box.height};
    const bool whole = laidOutWhole(original, !unlimitedWidth, bytesInBox(shownBox, font), plain) ||
                       (unlimitedWidth && original.size() <= LineWindows::kWholeUnlimitedBytes);
    CGFloat width = 0;

    if (unlimitedWidth && !whole) {
        // A line per paragraph, each as long as it is: measured in pieces.
        int shown = 0;
        for (size_t from = 0; from != LinePieces::kNoLine; ++shown) {
            LinePieces pieces(text, font, from);
            const CGFloat lineWidth = pieces.lineWidth();
            const CGFloat top = block.bottom, bottom = top + pieces.height();
            if (shown > 0 && (bottom > limit || shown >= lineLimit)) break;
            block.bottom = bottom;
            if (sight && sight->seesRows(top, bottom)) block.rows.push_back({from, top, lineWidth, bottom - top});
            width = std::max(width, lineWidth);
            from = pieces.following();
        }
        block.size = {roundUp(width), roundUp(block.bottom)};
        return block;
    }

    // Wrapped (or whole): the lines of each layout in turn, while they fit.
    int shown = 0;
    bool full = false;
    struct Shown {
        size_t start = 0; // in the prepared text
        CGFloat top = 0, bottom = 0;
        bool inRun = false;
    } lastShown;
    auto take = [&](PangoLayout* layout, int lines, CGFloat top, size_t layoutStart) {
        Block::Run run{nullptr, 0, 0, top};
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        for (int i = 0; i < lines; ++i, pango_layout_iter_next_line(iter)) {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            const CGFloat lineTop = top + pango_units_to_double(logical.y);
            const CGFloat lineBottom = lineTop + pango_units_to_double(logical.height);
            if (shown > 0 && (lineBottom > limit || shown >= lineLimit)) {
                full = true;
                break;
            }
            ++shown;
            width = std::max(width, pango_units_to_double(logical.width));
            block.bottom = lineBottom;
            bool inSight = false;
            if (sight) {
                inSight = sight->seesRows(lineTop, lineBottom);
                // Marks stacked over a line may reach into sight from a few lines away.
                const CGFloat reach = 8 * font.lineHeight();
                if (!inSight && sight->seesRows(lineTop - reach, lineBottom + reach)) {
                    PangoRectangle ink;
                    pango_layout_iter_get_line_extents(iter, &ink, nullptr);
                    inSight = sight->seesRows(top + pango_units_to_double(ink.y),
                                              top + pango_units_to_double(ink.y + ink.height));
                }
            }
            if (inSight) {
                if (run.count == 0) run.first = i;
                if (run.first + run.count == i) {
                    ++run.count;
                } else { // a gap: the lines in sight so far are one run
                    run.layout = detail::shareLayout(layout);
                    block.runs.push_back(std::move(run));
                    run = {nullptr, i, 1, top};
                }
            }
            lastShown = {layoutStart + size_t(pango_layout_iter_get_line_readonly(iter)->start_index), lineTop, lineBottom,
                         inSight};
        }
        pango_layout_iter_free(iter);
        if (run.count > 0) {
            run.layout = detail::shareLayout(layout);
            block.runs.push_back(std::move(run));
        }
    };
    if (whole) {
        const std::string_view all = text.rest(0);
        Layout layout = fittingLine(all, font, shape);
        if (!layout) layout = shaped(all, font, shape);
        take(layout.get(), pango_layout_get_line_count(layout.get()), 0, 0);
    } else {
        LineWindows windows(text, font, shape,
                            plain || (original.size() <= LineWindows::kWholeTextBytes && LineWindows::isPlain(original)));
        auto wanted = [&] {
            int lines = std::numeric_limits<int>::max();
            if (!unlimitedHeight) {
                const double left = (limit - block.bottom) / std::max(font.lineHeight(), CGFloat(1));
                lines = int(std::clamp(std::ceil(left), 1.0, 1e6)) + 1;
            }
            if (maxLines > 0) lines = std::min(lines, std::max(lineLimit - shown, 0) + 1);
            return lines;
        };
        while (!full && windows.next(wanted())) take(windows.layout(), windows.lines(), windows.top(), windows.start());
    }
    if (full && truncates(mode) && !unlimitedWidth) {
        // The last line shown gives way to the rest of the text, shortened.
        if (lastShown.inRun && --block.runs.back().count == 0) block.runs.pop_back();
        block.lastLineTop = lastShown.top;
        block.last = shaped(shortened(text, lastShown.start, font, box.width, mode), font);
        PangoRectangle logical;
        pango_layout_get_extents(block.last.get(), nullptr, &logical);
        const CGFloat lastWidth = pango_units_to_double(logical.width);
        width = std::max(width, lastWidth);
        block.lastOffset = alignment == UITextAlignment::Center  ? (box.width - lastWidth) / 2
                           : alignment == UITextAlignment::Right ? box.width - lastWidth
                                                                 : 0;
        block.bottom = std::max(lastShown.bottom,
                                std::min(lastShown.top + pango_units_to_double(logical.height), limit));
    }
    block.size = {reportedWidth(width, box.width), roundUp(block.bottom)};
    return block;
}

// Paints with the context's fill colour and everything in force, leaving
// the caller's current path alone. `draw` gets a cairo context whose
// current point is `origin`. A recording context notes the text drawn in
// `bounds` (user space).
template <typename Draw>
void paintText(CGContext& context, CGPoint origin, CGRect clip, std::string_view recorded, CGRect bounds, Draw&& draw) {
    CGContext::Impl& d = context.impl();
    if (d.recording())
        d.recordPaint("showText", d.state.fill, context.convertRectToDeviceSpace(bounds), {bounds.origin.x, bounds.origin.y})
            .text = std::string(recorded);
    // The clip's edges on whole pixels: a glyph is painted the same, with
    // the same coverage, whichever box of a text draws its line.
    if (!CGRectIsNull(clip)) {
        const CGRect device = context.convertRectToDeviceSpace(clip);
        const double left = std::floor(device.origin.x), top = std::floor(device.origin.y);
        clip = context.convertRectToUserSpace(CGRectMake(left, top, std::ceil(CGRectGetMaxX(device)) - left,
                                                         std::ceil(CGRectGetMaxY(device)) - top));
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

// A whole layout with its top left at `origin`.
void paintLayout(CGContext& context, CGPoint origin, CGRect clip, PangoLayout* layout) {
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    paintText(context, origin, clip, pango_layout_get_text(layout), CGRectMake(origin.x, origin.y, w, h),
              [&](cairo_t* cr) { pango_cairo_show_layout(cr, layout); });
}

// Lines [first, first + count) of a layout whose top left is at `origin`,
// each where the whole layout sets it. All of a layout is drawn line by
// line too, so that a line is painted alike whichever layout holds it.
void paintLines(CGContext& context, CGPoint origin, CGRect clip, PangoLayout* layout, int first, int count) {
    const std::string_view text = pango_layout_get_text(layout);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    for (int i = 0; i < first; ++i) pango_layout_iter_next_line(iter);
    struct Placed {
        PangoLayoutLine* line;
        double x, baseline;
    };
    std::vector<Placed> placed;
    PangoRectangle logical, bounds{};
    for (int i = 0; i < count; ++i, pango_layout_iter_next_line(iter)) {
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        placed.push_back({pango_layout_iter_get_line_readonly(iter), pango_units_to_double(logical.x),
                          pango_units_to_double(pango_layout_iter_get_baseline(iter))});
        if (i == 0) {
            bounds = logical;
        } else {
            const int left = std::min(bounds.x, logical.x), top = std::min(bounds.y, logical.y);
            bounds.width = std::max(bounds.x + bounds.width, logical.x + logical.width) - left;
            bounds.height = std::max(bounds.y + bounds.height, logical.y + logical.height) - top;
            bounds.x = left;
            bounds.y = top;
        }
    }
    pango_layout_iter_free(iter);
    if (placed.empty()) return;
    const size_t from = size_t(placed.front().line->start_index);
    const size_t to = size_t(placed.back().line->start_index + placed.back().line->length);
    const CGRect rect = CGRectMake(origin.x + pango_units_to_double(bounds.x), origin.y + pango_units_to_double(bounds.y),
                                   pango_units_to_double(bounds.width), pango_units_to_double(bounds.height));
    paintText(context, origin, clip, text.substr(from, to - from), rect, [&](cairo_t* cr) {
        for (const Placed& line : placed) {
            cairo_move_to(cr, origin.x + line.x, origin.y + line.baseline);
            pango_cairo_show_layout_line(cr, line.line);
        }
    });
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
        paintLayout(context, {origin.x + pieces.x(), origin.y}, clip, pieces.layout());
    }
}

CGSize drawLine(PreparedText& text, const SingleLine& line, CGPoint point, const UIFont& font, CGFloat width) {
    CGContext* context = UIGraphicsGetCurrentContext();
    const CGSize size{reportedWidth(line.width, width), roundUp(line.height)};
    if (!context) return size;
    // Nothing outside the line's box: its width, when it has one, and its height.
    const CGRect clip = width < kNoLimit ? CGRectMake(point.x, point.y, std::max(width, CGFloat(0)), line.height)
                                         : CGRectMake(point.x - 1e4, point.y, std::max(line.width, CGFloat(0)) + 2e4, line.height);
    if (line.inPieces) {
        paintPieces(*context, text, font, 0, point, clip);
        return size;
    }
    paintLines(*context, point, clip, line.layout.get(), 0, line.firstLineOnly ? 1 : pango_layout_get_line_count(line.layout.get()));
    return size;
}

// Whether a part may start with the line at `at` of a window: where a
// window may (LineWindows), but never at the empty line after the text's
// last line break, whose place follows the paragraph before it.
bool partMayStart(PangoLayout* layout, std::string_view window, size_t at, bool windowStartsParagraph, bool plain) {
    if (at >= window.size()) return false;
    if (at == 0) return windowStartsParagraph;
    if (window[at - 1] == '\n' || window[at - 1] == '\r' || (at >= 3 && window.substr(at - 3, 3) == "\xE2\x80\xA9"))
        return true;
    if (!plain) return false;
    const gunichar first = g_utf8_get_char_validated(window.data() + at, gssize(window.size() - at));
    if (first != gunichar(-1) && first != gunichar(-2) && g_unichar_isalpha(first) &&
        g_unichar_get_script(first) == G_UNICODE_SCRIPT_LATIN)
        return true;
    int count = 0;
    const PangoLogAttr* attributes = pango_layout_get_log_attrs_readonly(layout, &count);
    const glong index = g_utf8_pointer_to_offset(window.data(), window.data() + at);
    return index < count && !attributes[index].is_line_break;
}

} // namespace

CGSize sizeWithFont(std::string_view text, const Ref<UIFont>& font) {
    if (!font) return CGSizeZero;
    PreparedText prepared(text, /*singleLine=*/true);
    SingleLine line = fitLine(prepared, *font, kNoLimit, UILineBreakMode::Clip);
    return {roundUp(line.width), roundUp(line.height)};
}

CGSize sizeWithFont(std::string_view text, const Ref<UIFont>& font, CGSize constrainedToSize) {
    return sizeWithFontConstrainedToSizeLineBreakMode(text, font, constrainedToSize, UILineBreakMode::WordWrap);
}

CGSize sizeWithFontConstrainedToSizeLineBreakMode(std::string_view text, const Ref<UIFont>& font,
                                                   CGSize constrainedToSize, UILineBreakMode mode, int maxLines) {
    if (!font) return CGSizeZero;
    PreparedText prepared(text, /*singleLine=*/false);
    return layBlock(prepared, *font, constrainedToSize, mode, UITextAlignment::Left, maxLines).size;
}

CGSize sizeWithFontForWidthLineBreakMode(std::string_view text, const Ref<UIFont>& font, CGFloat width,
                                         UILineBreakMode mode) {
    if (!font) return CGSizeZero;
    PreparedText prepared(text, /*singleLine=*/true);
    width = side(width);
    SingleLine line = fitLine(prepared, *font, width, mode);
    return {reportedWidth(line.width, width), roundUp(line.height)};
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
    return {reportedWidth(line.width, width), roundUp(line.height)};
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
                  UITextAlignment alignment, int maxLines) {
    if (!font) return CGSizeZero;
    rect = CGRectStandardize(rect);
    PreparedText prepared(text, /*singleLine=*/false);
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return layBlock(prepared, *font, rect.size, mode, alignment, maxLines).size;
    // Only the rows within the clip are drawn, however tall the box.
    const Sight sight = sightOf(*context, rect.origin, font->lineHeight());
    Block block = layBlock(prepared, *font, rect.size, mode, alignment, maxLines, &sight);
    // Nothing outside the box, nor below the lines that fit.
    const bool sides = rect.size.width < kNoLimit;
    const CGRect clip = CGRectMake(sides ? rect.origin.x : rect.origin.x - 1e4, rect.origin.y,
                                   sides ? std::max(rect.size.width, CGFloat(0)) : rect.size.width + 2e4, block.bottom);
    for (const Block::Run& run : block.runs)
        paintLines(*context, {rect.origin.x, rect.origin.y + run.top}, clip, run.layout.get(), run.first, run.count);
    for (const Block::Row& row : block.rows) {
        const CGFloat offset = alignment == UITextAlignment::Center  ? (block.size.width - row.width) / 2
                               : alignment == UITextAlignment::Right ? block.size.width - row.width
                                                                     : 0;
        paintPieces(*context, prepared, *font, row.start, {rect.origin.x + offset, rect.origin.y + row.top}, clip);
    }
    if (block.last)
        paintLayout(*context, {rect.origin.x + block.lastOffset, rect.origin.y + block.lastLineTop}, clip, block.last.get());
    return block.size;
}

std::vector<UITextPart> partsOfWrappedText(std::string_view text, const Ref<UIFont>& font, CGFloat width,
                                           UILineBreakMode mode, int lines) {
    std::vector<UITextPart> parts;
    if (!font) return parts;
    const bool mayCut = g_utf8_validate(text.data(), gssize(text.size()), nullptr);
    const bool plain = LineWindows::isPlain(text);
    PreparedText prepared(text, /*singleLine=*/false);
    LineWindows windows(prepared, *font,
                        {pangoWidth(side(width)), mode == UILineBreakMode::CharacterWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR},
                        plain);
    parts.push_back({});
    CGFloat bottom = 0;
    while (windows.next(std::numeric_limits<int>::max())) {
        PangoLayout* layout = windows.layout();
        const std::string_view window = pango_layout_get_text(layout);
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        for (int i = 0; i < windows.lines(); ++i, pango_layout_iter_next_line(iter)) {
            const PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
            const size_t at = size_t(line->start_index);
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            const CGFloat top = windows.top() + pango_units_to_double(logical.y);
            if (mayCut && parts.back().lines >= lines && partMayStart(layout, window, at, windows.startsParagraph(), plain)) {
                parts.back().height = top - parts.back().top;
                parts.push_back({windows.start() + at, 0, 0, top, 0});
            }
            parts.back().width = std::max(parts.back().width, pango_units_to_double(logical.width));
            ++parts.back().lines;
            bottom = top + pango_units_to_double(logical.height);
        }
        pango_layout_iter_free(iter);
    }
    parts.back().height = bottom - parts.back().top;
    return parts;
}

} // namespace zd
