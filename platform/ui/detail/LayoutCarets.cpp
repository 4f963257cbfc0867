#include "platform/ui/detail/LayoutCarets.h"

#include "platform/graphics/detail/FontImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zd::detail {

namespace {

double points(int units) { return pango_units_to_double(units); }

// Pango's index plus the characters it says to move on by.
int advanced(PangoLayout* layout, int index, int characters) {
    const char* text = pango_layout_get_text(layout);
    const int length = int(strlen(text));
    while (characters-- > 0 && index < length) index = int(g_utf8_next_char(text + index) - text);
    return index;
}

int lineOfIndex(PangoLayout* layout, int index) {
    int line = 0, x = 0;
    pango_layout_index_to_line_x(layout, index, /*trailing=*/FALSE, &line, &x);
    return line;
}

} // namespace

LayoutRef paragraphLayout(std::string_view text, const UIFont& font, PangoDirection direction, double width) {
    // The direction is given, not found again: a window of a long
    // paragraph may start past its first letter of a direction.
    return makeLayout(text, font, {width > 0 ? pango_units_from_double(width) : -1, PANGO_WRAP_WORD_CHAR, direction});
}

LineExtent lineExtent(PangoLayout* layout, int lineIndex) {
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    for (int i = 0; i < lineIndex && pango_layout_iter_next_line(iter);) ++i;
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    LineExtent extent{pango_layout_iter_get_line_readonly(iter), points(logical.x), points(logical.width),
                      points(logical.y), points(logical.height)};
    pango_layout_iter_free(iter);
    return extent;
}

bool caretIsStrong(PangoLayout* layout, int index) {
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, lineOfIndex(layout, index));
    if (!line || index <= line->start_index) return true;
    const char* text = pango_layout_get_text(layout);
    const int before = int(g_utf8_prev_char(text + index) - text);
    for (GSList* run = line->runs; run; run = run->next) {
        const PangoItem* item = static_cast<PangoGlyphItem*>(run->data)->item;
        if (item->offset <= before && before < item->offset + item->length)
            return (item->analysis.level % 2 == 1) == (line->resolved_dir == PANGO_DIRECTION_RTL);
    }
    return true;
}

double caretX(PangoLayout* layout, int index) {
    PangoRectangle strong, weak;
    pango_layout_get_cursor_pos(layout, index, &strong, &weak);
    return points(caretIsStrong(layout, index) ? strong.x : weak.x);
}

int indexAtX(PangoLayout* layout, int lineIndex, double x) {
    const LineExtent extent = lineExtent(layout, lineIndex);
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(layout, pango_units_from_double(x), pango_units_from_double(extent.top + extent.height / 2),
                             &index, &trailing);
    return advanced(layout, index, trailing);
}

int movedVisually(PangoLayout* layout, int index, bool right) {
    // Pango moves its strong cursor (and its weak one misses a line's
    // end): a caret that shows as the weak one moves from the place whose
    // strong cursor stands where it shows.
    int from = index;
    if (!caretIsStrong(layout, index)) {
        const double x = caretX(layout, index);
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, lineOfIndex(layout, index));
        const char* text = pango_layout_get_text(layout);
        for (const char* at = text + line->start_index;; at = g_utf8_next_char(at)) {
            PangoRectangle strong;
            pango_layout_get_cursor_pos(layout, int(at - text), &strong, nullptr);
            if (std::abs(points(strong.x) - x) < 0.01) {
                from = int(at - text);
                break;
            }
            if (at >= text + line->start_index + line->length) break;
        }
    }
    int moved = 0, trailing = 0;
    pango_layout_move_cursor_visually(layout, /*strong=*/TRUE, from, 0, right ? 1 : -1, &moved, &trailing);
    if (moved < 0 || moved == G_MAXINT) return moved;
    return advanced(layout, moved, trailing);
}

std::vector<std::pair<double, double>> visualRanges(PangoLayout* layout, int lineIndex, int from, int to) {
    std::vector<std::pair<double, double>> spans;
    const LineExtent extent = lineExtent(layout, lineIndex);
    from = std::max(from, extent.line->start_index);
    to = std::min(to, extent.line->start_index + extent.line->length);
    if (from >= to) return spans;
    int* ranges = nullptr;
    int count = 0;
    pango_layout_line_get_x_ranges(extent.line, from, to, &ranges, &count);
    // Pango reaches a span that takes in a line's end to the layout's
    // edge; the selection shows the glyphs.
    for (int i = 0; i < count; ++i) {
        const double left = std::max(points(ranges[2 * i]), extent.left);
        const double right = std::min(points(ranges[2 * i + 1]), extent.left + extent.width);
        if (right <= left) continue;
        if (!spans.empty() && left <= spans.back().second) spans.back().second = std::max(spans.back().second, right);
        else spans.emplace_back(left, right);
    }
    g_free(ranges);
    return spans;
}

} // namespace zd::detail
