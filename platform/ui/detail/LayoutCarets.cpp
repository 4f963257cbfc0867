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

std::vector<LineExtent> lineExtents(PangoLayout* layout) {
    std::vector<LineExtent> lines;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        lines.push_back({pango_layout_iter_get_line_readonly(iter), points(logical.x), points(logical.width),
                         points(logical.y), points(logical.height)});
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return lines;
}

double caretX(PangoLayout* layout, int index, bool leansBack) {
    if (leansBack) return caretX(layout, lineExtent(layout, lineOfIndex(layout, index)), index, leansBack);
    PangoRectangle strong;
    pango_layout_get_cursor_pos(layout, index, &strong, nullptr);
    return points(strong.x);
}

double caretX(PangoLayout* layout, const LineExtent& line, int index, bool leansBack) {
    if (leansBack && index > line.line->start_index) {
        const char* text = pango_layout_get_text(layout);
        int x = 0; // from the line's logical left edge
        pango_layout_line_index_to_x(line.line, int(g_utf8_prev_char(text + index) - text), /*trailing=*/TRUE, &x);
        return points(x) + line.left;
    }
    PangoRectangle strong;
    pango_layout_get_cursor_pos(layout, index, &strong, nullptr);
    return points(strong.x);
}

CaretHit caretAtX(PangoLayout* layout, int lineIndex, double x) { return caretAtX(layout, lineExtent(layout, lineIndex), x); }

CaretHit caretAtX(PangoLayout* layout, const LineExtent& extent, double x) {
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(layout, pango_units_from_double(x), pango_units_from_double(extent.top + extent.height / 2),
                             &index, &trailing);
    return {advanced(layout, index, trailing), trailing > 0};
}

std::vector<CaretPlace> visualPlaces(PangoLayout* layout, const LineExtent& extent, int from, int to) {
    std::vector<CaretPlace> places;
    PangoLayoutLine* line = extent.line;
    if (!line) return places;
    const char* text = pango_layout_get_text(layout);
    const int start = line->start_index, length = line->length;
    const bool rightToLeft = line->resolved_dir == PANGO_DIRECTION_RTL;
    // Each character's leading and trailing edge and its level, by its
    // byte in the line, from the runs, which stand in visual order; whether
    // a cluster of glyphs starts with it, or else which cluster of several
    // characters it lies inside.
    struct Edges {
        int leading = 0, trailing = 0, level = 0;
        bool startsCluster = false;
        int cluster = -1;
    };
    struct Cluster {
        PangoGlyphItem* run;
        int begin, end;         // bytes of the layout's text
        int firstGlyph, glyphs; // of the run's, in visual order
        int left;               // of its first glyph, from the line's left
    };
    std::vector<Edges> edges(size_t(length) + 1);
    std::vector<Cluster> clusters;
    std::vector<int> widths;
    int x = 0;
    for (GSList* item = line->runs; item; item = item->next) {
        PangoGlyphItem* run = static_cast<PangoGlyphItem*>(item->data);
        const int runWidth = pango_glyph_string_get_width(run->glyphs);
        widths.resize(size_t(run->item->num_chars) + 1);
        pango_glyph_item_get_logical_widths(run, text, widths.data());
        const bool odd = run->item->analysis.level % 2 == 1;
        int before = 0; // the widths of the run's characters logically before
        const char* at = text + run->item->offset;
        for (int i = 0; i < run->item->num_chars; ++i, at = g_utf8_next_char(at)) {
            Edges& e = edges[size_t(at - text - start)];
            e.leading = odd ? x + runWidth - before : x + before;
            e.trailing = odd ? e.leading - widths[size_t(i)] : e.leading + widths[size_t(i)];
            e.level = run->item->analysis.level;
            before += widths[size_t(i)];
        }
        // The glyphs of a cluster stand together, its text's start rising
        // along the run's glyphs where it runs left to right, falling
        // where it runs right to left.
        const PangoGlyphString* glyphs = run->glyphs;
        const int offset = run->item->offset;
        for (int g = 0, left = x; g < glyphs->num_glyphs;) {
            const int first = g, begin = glyphs->log_clusters[g];
            const int clusterLeft = left;
            for (; g < glyphs->num_glyphs && glyphs->log_clusters[g] == begin; ++g) left += glyphs->glyphs[g].geometry.width;
            const int end = odd ? (first > 0 ? glyphs->log_clusters[first - 1] : run->item->length)
                                : (g < glyphs->num_glyphs ? glyphs->log_clusters[g] : run->item->length);
            edges[size_t(offset + begin - start)].startsCluster = true;
            const char* second = g_utf8_next_char(text + offset + begin);
            if (second >= text + offset + end) continue;
            for (const char* c = second; c < text + offset + end; c = g_utf8_next_char(c))
                edges[size_t(c - text - start)].cluster = int(clusters.size());
            clusters.push_back({run, offset + begin, offset + end, first, g - first, clusterLeft});
        }
        x += runWidth;
    }
    // Where Pango shows a place inside a cluster of several characters: it
    // divides the cluster among the places in it, where the runs divide it
    // among its characters (a Thai tone mark and SARA AM make one cluster,
    // with one place inside). Its own division, over the cluster's glyphs.
    auto insideCluster = [&](const Cluster& c, int index, const PangoLogAttr* attrs, long clusterCharacter) {
        PangoGlyphString* glyphs = pango_glyph_string_new();
        pango_glyph_string_set_size(glyphs, c.glyphs);
        for (int i = 0; i < c.glyphs; ++i) {
            glyphs->glyphs[i] = c.run->glyphs->glyphs[c.firstGlyph + i];
            glyphs->log_clusters[i] = 0;
        }
        int within = 0;
        pango_glyph_string_index_to_x_full(glyphs, text + c.begin, c.end - c.begin, &c.run->item->analysis,
                                           const_cast<PangoLogAttr*>(attrs) + clusterCharacter, index - c.begin,
                                           /*trailing=*/FALSE, &within);
        pango_glyph_string_free(glyphs);
        return c.left + within;
    };
    const int lineWidth = x, lineLevel = rightToLeft ? 1 : 0;
    const int textLength = int(strlen(text));
    int attrCount = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout, &attrCount);
    long character = g_utf8_pointer_to_offset(text, text + start);
    long clusterCharacter = character; // where the last cluster started
    from = std::max(from, start);
    to = std::min(to, start + length);
    for (const char* at = text + start;; at = g_utf8_next_char(at), ++character) {
        const int index = int(at - text);
        if (index > to) break;
        const int b = index - start;
        if (b < length && edges[size_t(b)].startsCluster) clusterCharacter = character;
        if (index >= from && character < attrCount && attrs[character].is_cursor_position) {
            // At the ends of a right-to-left line, where a separator (a
            // tab, NEL) or a bidi control stands in its paragraph, Pango's
            // strong cursor shows apart from the edges the runs give the
            // place: there Pango is asked (each answer costs a walk of the
            // line). A wrapped line's end is the next line's start, whose
            // caret Pango shows there.
            const bool atEnd = b == length && index == textLength;
            const bool inRuns = b < length && (edges[size_t(b)].startsCluster || edges[size_t(b)].cluster >= 0);
            if ((rightToLeft && (b == 0 || atEnd)) || (b < length && !inRuns)) {
                PangoRectangle strong;
                pango_layout_get_cursor_pos(layout, index, &strong, nullptr);
                places.push_back({index, points(strong.x) - extent.left});
            } else if (b < length && edges[size_t(b)].cluster >= 0) {
                places.push_back({index, points(insideCluster(clusters[size_t(edges[size_t(b)].cluster)], index, attrs, clusterCharacter))});
            } else {
                // Elsewhere, as Pango finds it: the trailing edge of the
                // character before, where it runs the line's way (and is
                // not embedded deeper than the one after it, unless that
                // one runs against the line); else the leading edge of
                // the character after.
                int x1 = rightToLeft ? lineWidth : 0, level1 = lineLevel;
                if (b > 0) {
                    const Edges& e = edges[size_t(g_utf8_prev_char(at) - text - start)];
                    x1 = e.trailing;
                    level1 = e.level;
                }
                int x2 = rightToLeft ? 0 : lineWidth, level2 = lineLevel;
                if (b < length) {
                    x2 = edges[size_t(b)].leading;
                    level2 = edges[size_t(b)].level;
                }
                places.push_back({index, points(strongAtTrailingEdge(level1, level2, rightToLeft) ? x1 : x2)});
            }
        }
        if (index >= start + length) break;
    }
    std::stable_sort(places.begin(), places.end(), [&](const CaretPlace& a, const CaretPlace& b) {
        if (a.x != b.x) return a.x < b.x;
        return rightToLeft ? a.index > b.index : a.index < b.index;
    });
    return places;
}

bool strongAtTrailingEdge(int before, int after, bool rightToLeftLine) {
    const int lineLevel = rightToLeftLine ? 1 : 0;
    const bool firstRunsWithLine = before % 2 == lineLevel, secondRunsWithLine = after % 2 == lineLevel;
    return firstRunsWithLine && (before <= after || !secondRunsWithLine);
}

int visualStep(const std::vector<CaretPlace>& places, int index, double shownX, bool leansBack, bool right) {
    constexpr double kSameX = 0.01;
    auto found = std::find_if(places.begin(), places.end(), [&](const CaretPlace& p) { return p.index == index; });
    if (found != places.end() && (!leansBack || std::abs(found->x - shownX) < kSameX)) {
        if (right) return found + 1 == places.end() ? -1 : (found + 1)->index;
        return found == places.begin() ? -1 : (found - 1)->index;
    }
    if (!leansBack && found == places.end()) {
        // Inside a letter with its marks: out to the letter's edge the
        // arrow points to (the later one where both show at one x).
        const CaretPlace* before = nullptr;
        const CaretPlace* after = nullptr;
        for (const CaretPlace& p : places) {
            if (p.index < index && (!before || p.index > before->index)) before = &p;
            if (p.index > index && (!after || p.index < after->index)) after = &p;
        }
        if (before && after) {
            if (before->x == after->x) return after->index;
            return (after->x > before->x) == right ? after->index : before->index;
        }
    }
    // A caret that leans back: the nearest place that shows past it.
    if (right) {
        auto next = std::find_if(places.begin(), places.end(), [&](const CaretPlace& p) { return p.x > shownX + kSameX; });
        return next == places.end() ? -1 : next->index;
    }
    auto next = std::find_if(places.rbegin(), places.rend(), [&](const CaretPlace& p) { return p.x < shownX - kSameX; });
    return next == places.rend() ? -1 : next->index;
}

std::vector<std::pair<double, double>> visualRanges(PangoLayout* layout, int lineIndex, int from, int to) {
    return visualRanges(lineExtent(layout, lineIndex), from, to);
}

std::vector<std::pair<double, double>> visualRanges(const LineExtent& extent, int from, int to) {
    std::vector<std::pair<double, double>> spans;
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
