/*
 * Lays a text out with Pango in the constructor and answers from that one layout where its lines,
 * runs, characters and cursors stand, which byte a point hits, and how its lines look when drawn
 * at a given pitch. Places in the text are byte offsets in UTF-8; x is worked out in Pango units
 * and handed out in points. The lines read at the start keep Pango's own order, so an index into
 * them is also Pango's line index, which the drawing relies on. The questions about many
 * characters at once read the first line only.
 */
#include "platform/graphics/tests/support/ReferenceLayout.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/detail/ContextImpl.h"
#include "platform/graphics/tests/support/detail/ReferencePango.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace zd::test {

namespace {

PangoDirection baseOf(ReferenceDirection direction) {
    switch (direction) {
    case ReferenceDirection::LeftToRight: return PANGO_DIRECTION_LTR;
    case ReferenceDirection::RightToLeft: return PANGO_DIRECTION_RTL;
    case ReferenceDirection::Found: break;
    }
    return PANGO_DIRECTION_NEUTRAL;
}

PangoAlignment alignmentOf(const ReferenceShape& shape) {
    // Pango turns left and right about for a paragraph that finds itself
    // right to left, but not for one set so: there a line starts at the right.
    const bool flip = shape.direction == ReferenceDirection::RightToLeft;
    switch (shape.alignment) {
    case UITextAlignment::Center: return PANGO_ALIGN_CENTER;
    case UITextAlignment::Right: return flip ? PANGO_ALIGN_LEFT : PANGO_ALIGN_RIGHT;
    case UITextAlignment::Left: break;
    }
    // Left ends here as well: set right to left it becomes Pango's right, while a direction that
    // is left to right or found keeps Pango's left.
    return flip ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
}

double points(int units) { return pango_units_to_double(units); }

} // namespace

struct ReferenceLayout::Impl {
    ~Impl() {
        if (layout) g_object_unref(layout);
        if (context) g_object_unref(context);
    }
    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;
};

ReferenceLayout::ReferenceLayout(std::string_view text, const UIFont& font, ReferenceShape shape)
    : impl_(std::make_unique<Impl>()) {
    impl_->context = detail::newReferenceContext(baseOf(shape.direction));
    PangoLayout* layout = impl_->layout = detail::newReferenceLayout(
        impl_->context, font, shape.width, shape.wrapCharacters ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout, alignmentOf(shape));
    pango_layout_set_single_paragraph_mode(layout, shape.singleParagraph);
    pango_layout_set_text(layout, text.data(), int(text.size()));

    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    // Pango gives even an empty text one line, so the body may run before the first step, and
    // there is always a front line for the methods that add its x.
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        ReferenceLine read{size_t(line->start_index), size_t(line->length), points(logical.x), points(logical.width),
                           line->resolved_dir == PANGO_DIRECTION_RTL, {}};
        // Runs come in the order they are seen, left to right, so adding up widths places them
        // from the line's left: widths of 10 and 6 start at 0 and 10.
        int x = 0;
        for (GSList* run = line->runs; run; run = run->next) {
            auto* glyphs = static_cast<PangoGlyphItem*>(run->data);
            const int width = pango_glyph_string_get_width(glyphs->glyphs);
            read.runs.push_back({size_t(glyphs->item->offset), size_t(glyphs->item->length), points(x), points(width),
                                 glyphs->item->analysis.level % 2 == 1});
            x += width;
        }
        lines_.push_back(std::move(read));
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
}

ReferenceLayout::~ReferenceLayout() = default;

std::vector<size_t> ReferenceLayout::cursorPositions() const {
    const char* text = pango_layout_get_text(impl_->layout);
    int count = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(impl_->layout, &count);
    std::vector<size_t> places;
    const char* at = text;
    // Pango gives one attribute a character and one for the end, so the text is walked in step
    // with them. An e with U+0301 after it yields 0 and 3, not 1. The walk stops on the closing
    // zero, before it could step past it.
    for (int character = 0; character < count; ++character, at = g_utf8_next_char(at)) {
        if (attrs[character].is_cursor_position) places.push_back(size_t(at - text));
        if (!*at) break;
    }
    return places;
}

int ReferenceLayout::lineOf(size_t byte) const {
    int line = 0, x = 0;
    pango_layout_index_to_line_x(impl_->layout, int(byte), /*trailing=*/FALSE, &line, &x);
    return line;
}

// The strong cursor is where a character of the base direction would go in; the weak one is not
// asked for.
double ReferenceLayout::strongCursorX(size_t byte) const {
    PangoRectangle strong;
    pango_layout_get_cursor_pos(impl_->layout, int(byte), &strong, nullptr);
    return points(strong.x);
}

namespace {

// Each character's edges and level on a layout's first line, by its first
// byte, in Pango units from the line's left; and the line's width.
struct LineEdges {
    struct Edges {
        int leading = 0, trailing = 0, level = 0;
    };
    // Only the first byte of a character gets an entry of its own; the other bytes, and the one
    // place more for the line's end, stay zero.
    std::vector<Edges> edges;
    int width = 0;
};

LineEdges edgesOf(PangoLayout* layout) {
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    const char* text = pango_layout_get_text(layout);
    LineEdges found;
    found.edges.resize(size_t(line->start_index + line->length) + 1);
    std::vector<int> widths;
    for (GSList* item = line->runs; item; item = item->next) {
        auto* run = static_cast<PangoGlyphItem*>(item->data);
        const int runWidth = pango_glyph_string_get_width(run->glyphs);
        widths.resize(size_t(run->item->num_chars) + 1);
        // The widths come in the order of the text, and characters that share a cluster share its
        // width evenly.
        pango_glyph_item_get_logical_widths(run, text, widths.data());
        const bool odd = run->item->analysis.level % 2 == 1;
        int before = 0;
        const char* at = text + run->item->offset;
        for (int i = 0; i < run->item->num_chars; ++i, at = g_utf8_next_char(at)) {
            LineEdges::Edges& e = found.edges[size_t(at - text)];
            // An odd level runs right to left, so its characters are measured from the run's right
            // edge. In a run from 10 to 40 with widths 10 and 20, the first goes from 40 to 30 and
            // the second from 30 to 10; at an even level they go from 10 to 20 and from 20 to 40.
            e.leading = odd ? found.width + runWidth - before : found.width + before;
            e.trailing = odd ? e.leading - widths[size_t(i)] : e.leading + widths[size_t(i)];
            e.level = run->item->analysis.level;
            before += widths[size_t(i)];
        }
        found.width += runWidth;
    }
    return found;
}

} // namespace

// Works out the edges of the line once for all the places, instead of asking Pango for each. Every
// place must be the start of a character on the first line, or that line's end.
std::vector<double> ReferenceLayout::strongCursorXs(const std::vector<size_t>& places) const {
    PangoLayoutLine* line = pango_layout_get_line_readonly(impl_->layout, 0);
    const char* text = pango_layout_get_text(impl_->layout);
    const int length = line->start_index + line->length;
    const LineEdges found = edgesOf(impl_->layout);
    const bool rightToLeft = line->resolved_dir == PANGO_DIRECTION_RTL;
    const int lineLevel = rightToLeft ? 1 : 0;
    std::vector<double> xs;
    xs.reserve(places.size());
    for (const size_t place : places) {
        const int index = int(place);
        // Where no character stands before or after the place, the line's own start or end takes
        // its part, at the line's level.
        int x1 = rightToLeft ? found.width : 0, level1 = lineLevel, x2 = rightToLeft ? 0 : found.width, level2 = lineLevel;
        if (index > line->start_index) {
            const LineEdges::Edges& e = found.edges[size_t(g_utf8_prev_char(text + index) - text)];
            x1 = e.trailing;
            level1 = e.level;
        }
        if (index < length) {
            x2 = found.edges[size_t(index)].leading;
            level2 = found.edges[size_t(index)].level;
        }
        // The side that runs the line's way wins, and of two such sides the lower level. Left to
        // right, between Latin at 0 and Hebrew at 1 the cursor takes the Latin's trailing edge;
        // after the Hebrew, the next Latin's leading edge; between levels 2 and 0, the leading
        // edge of the second.
        const bool first = level1 % 2 == lineLevel, second = level2 % 2 == lineLevel;
        xs.push_back(lines_.front().x + points(first && (level1 <= level2 || !second) ? x1 : x2));
    }
    return xs;
}

// Indexed by byte: an entry that starts no character has both edges at the line's left, so read
// only those at character starts.
std::vector<ReferenceLayout::CharacterEdges> ReferenceLayout::charactersOfLine() const {
    const LineEdges found = edgesOf(impl_->layout);
    std::vector<CharacterEdges> characters(found.edges.size());
    for (size_t i = 0; i < found.edges.size(); ++i)
        characters[i] = {0, lines_.front().x + points(found.edges[i].leading), lines_.front().x + points(found.edges[i].trailing)};
    return characters;
}

ReferenceLayout::CharacterEdges ReferenceLayout::characterAt(size_t byte) const {
    PangoRectangle box;
    pango_layout_index_to_pos(impl_->layout, int(byte), &box);
    // Pango gives a character that runs right to left a negative width.
    return {lineOf(byte), points(box.x), points(box.x + box.width)};
}

// The bytes are not cut to the line: where they reach past it, Pango takes the span to the
// layout's edge. Spans that touch stay apart.
std::vector<std::pair<double, double>> ReferenceLayout::spansOf(int line, size_t from, size_t to) const {
    std::vector<std::pair<double, double>> spans;
    int* ranges = nullptr;
    int count = 0;
    pango_layout_line_get_x_ranges(pango_layout_get_line_readonly(impl_->layout, line), int(from), int(to), &ranges, &count);
    for (int i = 0; i < count; ++i) spans.emplace_back(points(ranges[2 * i]), points(ranges[2 * i + 1]));
    g_free(ranges);
    return spans;
}

ReferenceLayout::Hit ReferenceLayout::hitOnLine(int line, double x) const {
    PangoLayoutIter* iter = pango_layout_get_iter(impl_->layout);
    // A line past the last one stops at the last.
    for (int i = 0; i < line && pango_layout_iter_next_line(iter);) ++i;
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    pango_layout_iter_free(iter);
    int index = 0, trailing = 0;
    // Half the line's height down, the point is sure to hit this line and not a neighbour.
    pango_layout_xy_to_index(impl_->layout, pango_units_from_double(x), logical.y + logical.height / 2, &index, &trailing);
    const char* text = pango_layout_get_text(impl_->layout);
    const char* at = text + index;
    // On the trailing half Pango counts the characters of the whole cluster, so an e with U+0301
    // at byte 0, hit there, gives byte 3.
    for (int i = 0; i < trailing && *at; ++i) at = g_utf8_next_char(at);
    return {size_t(at - text), trailing > 0};
}

void ReferenceLayout::draw(CGContext& context, CGPoint origin, double pitch, CGRect clip, int first, int count) const {
    const int end = count < 0 ? int(lines_.size()) : std::min(int(lines_.size()), first + count);
    if (!CGRectIsNull(clip)) {
        const CGRect device = context.convertRectToDeviceSpace(clip);
        // Rounded outwards to whole pixels, so that no pixel is clipped in part: an edge at 10.3
        // goes to 10, one at 20.6 to 21.
        const double left = std::floor(device.origin.x), top = std::floor(device.origin.y);
        clip = context.convertRectToUserSpace(CGRectMake(left, top, std::ceil(CGRectGetMaxX(device)) - left,
                                                         std::ceil(CGRectGetMaxY(device)) - top));
    }
    CGContext::Impl& d = context.impl();
    const CGColor color = d.state.fill;
    // Painting consumes the path: the caller's is kept aside.
    cairo_path_t* saved = cairo_copy_path(d.cr);
    cairo_new_path(d.cr);
    d.render([&](cairo_t* cr, double alpha) {
        cairo_save(cr);
        if (!CGRectIsNull(clip)) {
            cairo_rectangle(cr, clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
            cairo_clip(cr);
        }
        d.setSource(cr, color, alpha);
        for (int i = std::max(first, 0); i < end; ++i) {
            PangoLayoutLine* line = pango_layout_get_line_readonly(impl_->layout, i);
            PangoRectangle logical;
            pango_layout_line_get_extents(line, nullptr, &logical);
            const double top = origin.y + (i - first) * pitch;
            // The line's height is centred in the pitch, and its y is negative, the rise above the
            // baseline: pitch 20, height 16 and y -12 put the baseline 14 below the top.
            const double baseline = top + (pitch - points(logical.height)) / 2 - points(logical.y);
            cairo_move_to(cr, origin.x + lines_[size_t(i)].x - points(logical.x), baseline);
            pango_cairo_show_layout_line(cr, line);
        }
        cairo_restore(cr);
    });
    cairo_new_path(d.cr);
    // A failed copy has no path to give back, but still has to be destroyed.
    if (saved->status == CAIRO_STATUS_SUCCESS) cairo_append_path(d.cr, saved);
    cairo_path_destroy(saved);
}

} // namespace zd::test
