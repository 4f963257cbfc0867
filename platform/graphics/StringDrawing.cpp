#include "platform/graphics/StringDrawing.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/detail/ContextImpl.h"
#include "platform/graphics/detail/EditorLines.h"
#include "platform/graphics/detail/FontImpl.h"
#include "platform/graphics/detail/LayoutCache.h"
#include "platform/graphics/detail/LinePieces.h"
#include "platform/graphics/detail/LineWindows.h"
#include "platform/graphics/detail/Paragraph.h"
#include "platform/graphics/detail/PreparedText.h"
#include "platform/graphics/detail/Shortening.h"
#include "platform/graphics/detail/TextBlock.h"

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
using detail::kNoLimit;
using detail::LayoutShape;
using detail::LinePart;
using detail::LinePieces;
using detail::naturalWidth;
using detail::Paragraph;
using detail::PreparedText;
using detail::shortened;
using detail::Sight;
using detail::TextBlock;

Layout shaped(std::string_view text, const UIFont& font, LayoutShape shape = {}) {
    return detail::layoutCache().layout(text, font, shape);
}

int pangoWidth(CGFloat width) {
    const double clamped = std::clamp(width, 0.0, kNoLimit);
    return pango_units_from_double(clamped);
}

// Whole points up, with a little slack so a width measured at 57.0000001 stays 57.
CGFloat roundUp(CGFloat v) { return std::ceil(v - 1e-6); }

// A box's side as given: NaN is no room at all, and none is negative.
CGFloat side(CGFloat v) { return std::isnan(v) ? 0 : std::max(v, CGFloat(0)); }

// A measured width as reported: in whole points up, and never wider than a
// box that has a width (a glyph or "…" wider than the box is cut by it),
// so that text drawn in a box of its reported width lays out the same
// lines, and a box of a fractional width is not overrun by its text.
CGFloat reportedWidth(CGFloat width, CGFloat boxWidth) {
    const CGFloat whole = roundUp(std::max(width, CGFloat(0)));
    return boxWidth < kNoLimit ? std::min(whole, std::max(boxWidth, CGFloat(0))) : whole;
}

// Whether a line is laid out in one layout, as Pango lays out a paragraph
// it handles well, rather than read in part or in pieces: no longer than a
// paragraph laid out whole once prepared (a NUL is three bytes there),
// with no more tabs than Pango sets in time near their number
// (LinePieces::setsQuickly); and in a width, with no long run of blanks
// (hasLongBlankRun) nor, to be `wrapped`, a run no line may break longer
// than two windows, both of which Pango wraps in time that grows with
// their square. Of any other line in a width only the front is read, as
// far as it shows.
bool laidOutWhole(PreparedText& text, bool inWidth, bool wrapped) {
    // Longer as given: read in part, whatever preparing would leave of it.
    if (text.original().size() > Paragraph::kMaxWholeBytes) return false;
    const std::string_view head = text.read(0, Paragraph::kMaxWholeBytes + 1);
    if (head.size() > Paragraph::kMaxWholeBytes || !text.endsAt(head.size()) || !LinePieces::setsQuickly(head))
        return false;
    return !inWidth || !(detail::hasLongBlankRun(head) || (wrapped && detail::LineWindows::hasUnbrokenRun(head)));
}

bool wraps(UILineBreakMode mode) { return mode == UILineBreakMode::WordWrap || mode == UILineBreakMode::CharacterWrap; }

// The logical extents of a layout's first line, in points.
PangoRectangle firstLineExtents(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_line_get_extents(pango_layout_get_line_readonly(layout, 0), nullptr, &logical);
    return logical;
}

// One line of text fitted into a width by a line-break mode. It stands at
// the font's line height, as every line does.
struct SingleLine {
    Layout layout;         // its first line is the line
    CGFloat width = 0;     // drawn width
    bool inPieces = false; // too long for one layout: drawn piece by piece
};

SingleLine lineOf(Layout layout) {
    SingleLine line;
    line.layout = std::move(layout);
    line.width = pango_units_to_double(firstLineExtents(line.layout.get()).width);
    return line;
}

// The direction a line is set in: its first letter's that has one, as
// Pango sets the whole line. A part of it cut to the width keeps it, where
// alone it would find its own in what is left.
PangoDirection lineDirection(PreparedText& text) {
    return text.firstStrongDirection(0, /*withinParagraph=*/false) == PANGO_DIRECTION_RTL ? PANGO_DIRECTION_RTL
                                                                                         : PANGO_DIRECTION_LTR;
}

SingleLine fitLine(PreparedText& text, const UIFont& font, CGFloat width, UILineBreakMode mode) {
    const bool whole = laidOutWhole(text, width < kNoLimit, wraps(mode));
    if (!(width < kNoLimit)) {
        // No width: all of the line, in pieces past what one layout holds.
        if (whole) return lineOf(shaped(text.rest(0), font));
        SingleLine line;
        LinePieces pieces(text, font);
        line.inPieces = true;
        line.width = pieces.lineWidth();
        return line;
    }
    if (whole) {
        // The text's own layout, cut to the width by the mode.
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
                                 {pangoWidth(width), mode == UILineBreakMode::WordWrap ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_CHAR}));
        default: return lineOf(shortened(text, 0, font, width, mode, lineDirection(text), /*mayFit=*/false));
        }
    }
    // A line longer than a paragraph laid out whole: its front, read as
    // far as the line reaches and an em beyond for glyphs that lean over
    // its edge.
    LinePart front = frontWiderThan(text, 0, font, width + font.pointSize(), /*trim=*/false);
    if (front.whole) {
        SingleLine line = lineOf(shaped(front.text, font));
        if (line.width <= width) return line;
    }
    const PangoDirection direction = lineDirection(text);
    switch (mode) {
    case UILineBreakMode::Clip: {
        SingleLine line = lineOf(detail::makeLayout(front.text, font, {-1, PANGO_WRAP_WORD_CHAR, direction}));
        line.width = std::max(width, CGFloat(0));
        return line;
    }
    case UILineBreakMode::WordWrap:
    case UILineBreakMode::CharacterWrap:
        return lineOf(detail::makeLayout(
            front.text, font,
            {pangoWidth(width), mode == UILineBreakMode::WordWrap ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_CHAR, direction}));
    default: return lineOf(shortened(text, 0, font, width, mode, direction, /*mayFit=*/false));
    }
}

// The largest size from the font's own down to minFontSize at which the
// text fits the width on one line (minFontSize when none does).
CGFloat shrunkSize(PreparedText& text, const UIFont& font, CGFloat minFontSize, CGFloat width) {
    CGFloat size = font.pointSize();
    if (minFontSize <= 0 || minFontSize >= size || !(width < kNoLimit)) return size;
    std::string all;
    if (laidOutWhole(text, /*inWidth=*/true, /*wrapped=*/false)) {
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

// The sides of its box at which a line is cut: those it runs past (a
// clipped line, a glyph wider than the box). Above and below, a line's ink
// is cut only beyond its reach (inkReach): its marks reach out of its line
// height, and out of its box, as far as real scripts need, as a phone's
// label draws them.
struct Cut {
    double left = -std::numeric_limits<double>::infinity();
    double right = std::numeric_limits<double>::infinity();
    bool operator==(const Cut&) const = default;
};

// Where a line `width` wide from `x` is cut in a box `boxWidth` wide from
// `boxLeft`; a box with no width cuts nothing.
Cut cutOf(double x, double width, double boxLeft, double boxWidth) {
    // A line that fills its box to the last fraction of a point is not
    // cut for it: its glyphs would lose the ink they lean out with.
    constexpr double kSlack = 1e-3;
    Cut cut;
    if (!(boxWidth < kNoLimit)) return cut;
    if (x < boxLeft - kSlack) cut.left = boxLeft;
    if (x + width > boxLeft + boxWidth + kSlack) cut.right = boxLeft + boxWidth;
    return cut;
}

// A line of a layout, drawn with the left end of its baseline at (x, baseline).
struct PlacedLine {
    PangoLayoutLine* line;
    double x, baseline;
};

// Where a placed line may paint, in user space: its logical box (its line
// height high) widened by the ink reach, and cut at the sides `cut` says,
// on whole pixels, so that a glyph is painted the same, with the same
// coverage, whichever box of a text draws its line.
CGRect paintableRect(CGContext& context, CGRect box, Cut cut, double reach) {
    const double left = std::isfinite(cut.left) ? cut.left : box.origin.x - reach;
    const double right = std::isfinite(cut.right) ? cut.right : CGRectGetMaxX(box) + reach;
    const CGRect device = context.convertRectToDeviceSpace(
        CGRectMake(left, box.origin.y - reach, std::max(right - left, 0.0), box.size.height + 2 * reach));
    const double x = std::floor(device.origin.x), y = std::floor(device.origin.y);
    return context.convertRectToUserSpace(
        CGRectMake(x, y, std::ceil(CGRectGetMaxX(device)) - x, std::ceil(CGRectGetMaxY(device)) - y));
}

// Lines of one layout, each where it is placed: one paint, with the
// context's fill colour and everything in force, leaving the caller's
// current path alone, which a recording context notes with the text of
// those lines in their logical box. Each line paints no further than its
// ink reach from its own logical box, whatever is stacked on its letters.
void paintLines(CGContext& context, Cut cut, PangoLayout* layout, const std::vector<PlacedLine>& lines,
                double lineHeight, std::pair<size_t, size_t> recorded = {std::string_view::npos, 0}) {
    if (lines.empty()) return;
    const double reach = inkReach(lineHeight);
    CGRect bounds = CGRectNull;
    std::vector<CGRect> paintable;
    paintable.reserve(lines.size());
    for (const PlacedLine& placed : lines) {
        PangoRectangle logical;
        pango_layout_line_get_extents(placed.line, nullptr, &logical);
        const double top = placed.baseline + pango_units_to_double(logical.y) +
                           (pango_units_to_double(logical.height) - lineHeight) / 2;
        const CGRect box =
            CGRectMake(placed.x + pango_units_to_double(logical.x), top, pango_units_to_double(logical.width), lineHeight);
        bounds = CGRectUnion(bounds, box);
        paintable.push_back(paintableRect(context, box, cut, reach));
    }
    CGContext::Impl& d = context.impl();
    if (d.recording()) {
        const std::string_view text = pango_layout_get_text(layout);
        const bool own = recorded.first == std::string_view::npos;
        const size_t from = own ? size_t(lines.front().line->start_index) : std::min(recorded.first, text.size());
        const size_t to = own ? size_t(lines.back().line->start_index + lines.back().line->length)
                              : std::min(recorded.second, text.size());
        d.recordPaint("showText", d.state.fill, context.convertRectToDeviceSpace(bounds), {bounds.origin.x, bounds.origin.y})
            .text = std::string(text.substr(from, std::max(to, from) - from));
    }
    cairo_path_t* saved = cairo_copy_path(d.cr);
    cairo_new_path(d.cr);
    const CGColor color = d.state.fill;
    d.render([&](cairo_t* cr, double alpha) {
        cairo_save(cr);
        d.setSource(cr, color, alpha);
        for (size_t i = 0; i < lines.size(); ++i) {
            const CGRect& clip = paintable[i];
            cairo_save(cr);
            cairo_rectangle(cr, clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
            cairo_clip(cr);
            cairo_move_to(cr, lines[i].x, lines[i].baseline);
            pango_cairo_show_layout_line(cr, lines[i].line);
            cairo_restore(cr);
        }
        cairo_restore(cr);
    });
    cairo_new_path(d.cr);
    if (saved->status == CAIRO_STATUS_SUCCESS) cairo_append_path(d.cr, saved);
    cairo_path_destroy(saved);
}

// A whole layout's first line, in the line height that starts at `top`.
void paintFirstLine(CGContext& context, CGFloat x, CGFloat top, Cut cut, PangoLayout* layout, double lineHeight) {
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    const PangoRectangle logical = firstLineExtents(layout);
    paintLines(context, cut, layout, {{line, x - pango_units_to_double(logical.x), top + detail::baselineIn(line, lineHeight)}},
               lineHeight);
}

// Where drawing shows, from `origin`, with `margin` to spare and the reach
// of a shadow.
Sight sightOf(CGContext& context, CGPoint origin, CGFloat margin) {
    const CGRect clip = context.getClipBoundingBox();
    if (const auto& state = context.impl().state; state.shadow)
        margin += std::abs(state.shadowOffset.width) + std::abs(state.shadowOffset.height) + 3 * state.shadowBlur;
    return {clip.origin.y - origin.y - margin, CGRectGetMaxY(clip) - origin.y + margin,
            clip.origin.x - origin.x - margin, CGRectGetMaxX(clip) - origin.x + margin};
}

// A line too long for one layout, piece by piece: those in sight, on the
// baseline the font's own letters take.
void paintPieces(CGContext& context, PreparedText& text, const UIFont& font, size_t from, CGPoint origin, Cut cut) {
    const Sight sight = sightOf(context, origin, font.lineHeight());
    LinePieces pieces(text, font, from);
    while (pieces.next() && pieces.x() < sight.right) {
        if (pieces.x() + pieces.width() <= sight.left) continue;
        PangoLayoutLine* line = pango_layout_get_line_readonly(pieces.layout(), 0);
        paintLines(context, cut, pieces.layout(), {{line, origin.x + pieces.x(), origin.y + font.ascender()}},
                   font.lineHeight());
    }
}

CGSize drawLine(PreparedText& text, const SingleLine& line, CGPoint point, const UIFont& font, CGFloat width) {
    CGContext* context = UIGraphicsGetCurrentContext();
    const CGFloat lineHeight = font.lineHeight();
    const CGSize size{reportedWidth(line.width, width), roundUp(lineHeight)};
    if (!context) return size;
    if (line.inPieces) {
        // Only a line with no width is drawn in pieces, and nothing cuts it.
        paintPieces(*context, text, font, 0, point, Cut{});
        return size;
    }
    // A line wider than its box (clipped, or a glyph wider than the box)
    // stops at the box's side; every other is drawn whole.
    const double natural = pango_units_to_double(firstLineExtents(line.layout.get()).width);
    paintFirstLine(*context, point.x, point.y, cutOf(point.x, natural, point.x, width), line.layout.get(), lineHeight);
    return size;
}

// A text's size in a box, as reported.
CGSize sizeOf(const TextBlock& block, CGFloat boxWidth) {
    return {reportedWidth(block.width(), boxWidth), roundUp(block.bottom())};
}

} // namespace

CGSize sizeWithFont(std::string_view text, const Ref<UIFont>& font) {
    if (!font) return CGSizeZero;
    PreparedText prepared(text, /*singleLine=*/true);
    SingleLine line = fitLine(prepared, *font, kNoLimit, UILineBreakMode::Clip);
    return {roundUp(line.width), roundUp(font->lineHeight())};
}

CGSize sizeWithFont(std::string_view text, const Ref<UIFont>& font, CGSize constrainedToSize) {
    return sizeWithFontConstrainedToSizeLineBreakMode(text, font, constrainedToSize, UILineBreakMode::WordWrap);
}

CGSize sizeWithFontConstrainedToSizeLineBreakMode(std::string_view text, const Ref<UIFont>& font,
                                                   CGSize constrainedToSize, UILineBreakMode mode) {
    if (!font) return CGSizeZero;
    PreparedText prepared(text, /*singleLine=*/false);
    const CGSize box{side(constrainedToSize.width), side(constrainedToSize.height)};
    return sizeOf(TextBlock(prepared, *font, box, mode), box.width);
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
    return drawLine(prepared, line, point, *font, kNoLimit);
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
    const CGSize box{side(rect.size.width), side(rect.size.height)};
    PreparedText prepared(text, /*singleLine=*/false);
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return sizeOf(TextBlock(prepared, *font, box, mode), box.width);
    // Only the lines in the clip are drawn, however tall the box, and those
    // near it whose ink reaches in; never a line after the box's last.
    const Sight sight = sightOf(*context, rect.origin, 0);
    TextBlock block(prepared, *font, box, mode, &sight);
    // Lines are aligned in the box's width, or with none in the widest line's.
    const double alignWidth = box.width < kNoLimit ? box.width : block.width();
    const double lineHeight = block.lineHeight();
    auto cutAt = [&](double x, double width) { return cutOf(x, width, rect.origin.x, box.width); };
    const std::vector<detail::TextLine>& lines = block.inSight();
    for (size_t i = 0; i < lines.size();) {
        const detail::TextLine& first = lines[i];
        const double x = rect.origin.x + detail::alignedX(alignment, first.direction, alignWidth, first.width);
        const Cut cut = cutAt(x, first.width);
        if (!first.line) {
            paintPieces(*context, block.text(), *font, first.start, {x, rect.origin.y + first.top}, cut);
            ++i;
            continue;
        }
        // The lines of one layout in a row, cut alike, are one paint.
        std::vector<PlacedLine> placed;
        size_t j = i;
        for (; j < lines.size() && lines[j].layout.get() == first.layout.get() && lines[j].line; ++j) {
            const detail::TextLine& line = lines[j];
            const double lineX = rect.origin.x + detail::alignedX(alignment, line.direction, alignWidth, line.width);
            if (!(cutAt(lineX, line.width) == cut)) break;
            PangoRectangle logical;
            pango_layout_line_get_extents(line.line, nullptr, &logical);
            placed.push_back({line.line, lineX - pango_units_to_double(logical.x),
                              rect.origin.y + line.top + detail::baselineIn(line.line, lineHeight)});
        }
        paintLines(*context, cut, first.layout.get(), placed, lineHeight);
        i = j;
    }
    if (PangoLayout* last = block.shortenedLast()) {
        PangoLayoutLine* line = pango_layout_get_line_readonly(last, 0);
        const double x = rect.origin.x +
                         detail::alignedX(alignment, PangoDirection(line->resolved_dir), alignWidth, block.shortenedWidth());
        paintFirstLine(*context, x, rect.origin.y + block.shortenedTop(), cutAt(x, block.shortenedWidth()), last,
                       lineHeight);
    }
    return sizeOf(block, box.width);
}

CGRect inkInRect(std::string_view text, CGRect rect, const Ref<UIFont>& font, UILineBreakMode mode,
                 UITextAlignment alignment) {
    if (!font || text.empty()) return CGRectNull;
    rect = CGRectStandardize(rect);
    const CGSize box{side(rect.size.width), side(rect.size.height)};
    PreparedText prepared(text, /*singleLine=*/false);
    const double lineHeight = font->lineHeight();
    const double reach = inkReach(lineHeight);
    // Every line the box shows, as drawing sees them when nothing is clipped.
    const double inf = std::numeric_limits<double>::infinity();
    const Sight sight{-reach, std::max<double>(box.height, lineHeight) + reach, -inf, inf};
    TextBlock block(prepared, *font, box, mode, &sight);
    const double alignWidth = box.width < kNoLimit ? box.width : block.width();
    CGRect ink = CGRectNull;
    // The ink of a line whose line height starts at `top`, at `x` and as
    // wide as `width` (logical), cut as drawing cuts it.
    auto add = [&](PangoLayoutLine* line, double x, double top, double width) {
        const Cut cut = cutOf(x, width, rect.origin.x, box.width);
        double left = x, right = x + width, above = top - reach, below = top + lineHeight + reach;
        if (line) {
            PangoRectangle glyphs, logical;
            pango_layout_line_get_extents(line, &glyphs, &logical);
            if (glyphs.width <= 0 || glyphs.height <= 0) return;
            const double baseline = top + detail::baselineIn(line, lineHeight);
            left = x + pango_units_to_double(glyphs.x - logical.x);
            right = left + pango_units_to_double(glyphs.width);
            above = std::max(above, baseline + pango_units_to_double(glyphs.y));
            below = std::min(below, baseline + pango_units_to_double(glyphs.y + glyphs.height));
        }
        left = std::max(left, std::isfinite(cut.left) ? cut.left : x - reach);
        right = std::min(right, std::isfinite(cut.right) ? cut.right : x + width + reach);
        if (right <= left || below <= above) return;
        ink = CGRectUnion(ink, CGRectMake(left, above, right - left, below - above));
    };
    for (const detail::TextLine& line : block.inSight())
        add(line.line, rect.origin.x + detail::alignedX(alignment, line.direction, alignWidth, line.width),
            rect.origin.y + line.top, line.width);
    if (PangoLayout* last = block.shortenedLast()) {
        PangoLayoutLine* line = pango_layout_get_line_readonly(last, 0);
        add(line,
            rect.origin.x + detail::alignedX(alignment, PangoDirection(line->resolved_dir), alignWidth,
                                             block.shortenedWidth()),
            rect.origin.y + block.shortenedTop(), block.shortenedWidth());
    }
    return ink;
}

bool startsRightToLeft(std::string_view text) {
    // A first paragraph with no letter of a direction takes the text's
    // first, so the text is read on until one is found, a piece at a time.
    PreparedText prepared(text, /*singleLine=*/false);
    return detail::firstStrongDirectionFrom(prepared, 0) == PANGO_DIRECTION_RTL;
}

namespace detail {

void paintEditorLines(CGContext& context, PangoLayout* layout, const std::vector<EditorLine>& lines,
                      double lineHeight, std::pair<size_t, size_t> shown) {
    std::vector<PlacedLine> placed;
    placed.reserve(lines.size());
    for (const EditorLine& line : lines) {
        PangoRectangle logical;
        pango_layout_line_get_extents(line.line, nullptr, &logical);
        placed.push_back({line.line, line.left - pango_units_to_double(logical.x), line.top + baselineIn(line.line, lineHeight)});
    }
    paintLines(context, Cut{}, layout, placed, lineHeight, shown);
}

} // namespace detail

} // namespace zd
