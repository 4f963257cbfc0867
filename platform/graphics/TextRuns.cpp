#include "platform/graphics/TextRuns.h"

#include "platform/graphics/HardBreak.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/detail/FontImpl.h"
#include "platform/graphics/detail/LayoutCache.h"
#include "platform/graphics/detail/Paragraph.h"
#include "platform/graphics/detail/PreparedText.h"
#include "platform/graphics/detail/TextBlock.h"

#include <pango/pango.h>

#include <algorithm>
#include <array>
#include <string>

namespace zd {

namespace {

// ---- Shaping a run among its neighbours

// The glyphs Pango set for the bytes from `from` to `to` of a one-line
// layout, in the order it draws them, and the room they take.
struct ShapedPart {
    double width = 0;
    std::vector<PangoGlyph> glyphs;
};

ShapedPart shapedPart(PangoLayout* layout, size_t from, size_t to) {
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    ShapedPart part;
    int* ranges = nullptr;
    int count = 0;
    pango_layout_line_get_x_ranges(line, int(from), int(to), &ranges, &count);
    for (int i = 0; i < count; ++i) part.width += pango_units_to_double(ranges[2 * i + 1] - ranges[2 * i]);
    g_free(ranges);
    for (GSList* run = line->runs; run; run = run->next) {
        const auto* glyphs = static_cast<PangoGlyphItem*>(run->data);
        if (size_t(glyphs->item->offset) < from || size_t(glyphs->item->offset) >= to) continue;
        for (int i = 0; i < glyphs->glyphs->num_glyphs; ++i) part.glyphs.push_back(glyphs->glyphs->glyphs[i].glyph);
    }
    return part;
}

// `text` laid out on one line between `before` and `after`, which are set
// in a font a hair larger than the run's: items of their own, as the
// neighbours of a run set in another font are in a paragraph, so that
// Pango shapes the run alone with them as its context.
ShapedPart shapedBetween(std::string_view before, std::string_view text, std::string_view after, const UIFont& font) {
    std::string all;
    all.reserve(before.size() + text.size() + after.size());
    all.append(before).append(text).append(after);
    detail::LayoutRef layout = detail::makeLayout(all, font);
    PangoAttrList* attributes = pango_attr_list_copy(pango_layout_get_attributes(layout.get()));
    if (!attributes) attributes = pango_attr_list_new();
    const PangoFontDescription* description = font.impl().description;
    const int size = pango_font_description_get_size(description) + 1;
    const bool absolute = pango_font_description_get_size_is_absolute(description);
    auto aside = [&](size_t from, size_t to) {
        if (from == to) return;
        PangoAttribute* attribute = absolute ? pango_attr_size_new_absolute(size) : pango_attr_size_new(size);
        attribute->start_index = guint(from);
        attribute->end_index = guint(to);
        pango_attr_list_insert(attributes, attribute);
    };
    aside(0, before.size());
    aside(before.size() + text.size(), all.size());
    pango_layout_set_attributes(layout.get(), attributes);
    pango_attr_list_unref(attributes);
    return shapedPart(layout.get(), before.size(), before.size() + text.size());
}

// ---- Reading a paragraph

// The text made what the algorithm reads, in place and of the same
// length: each broken byte a neutral '?', each hard break as many spaces
// as it has bytes. The caller ends a line at the break; the algorithm
// reads it as the string drawing has it read a break inside a paragraph,
// a U+2028: white space, across which embeddings and the letters on
// either side run on (NEL, a paragraph separator to it, would end them).
void makeReadable(std::string& text) {
    const char* end = nullptr;
    size_t from = 0;
    while (from < text.size() && !g_utf8_validate(text.data() + from, gssize(text.size() - from), &end)) {
        const size_t bad = size_t(end - text.data());
        text[bad] = '?';
        from = bad + 1;
    }
    for (size_t at = findBreakStart(text); at != std::string::npos; at = findBreakStart(text, at)) {
        const HardBreak found = hardBreakAt(text, at);
        const size_t length = std::max<size_t>(found.length, 1);
        if (found) text.replace(at, length, length, ' ');
        at += length;
    }
}

bool isWhite(char c) { return c == ' ' || c == '\t'; }

} // namespace

CGFloat runWidth(std::string_view text, const Ref<UIFont>& font) {
    if (!font) return 0;
    // Longer than a paragraph laid out whole, a run is a word wider than
    // any line, which is cut between characters and measured so.
    if (text.size() > detail::Paragraph::kMaxWholeBytes) return sizeWithFont(text, font).width;
    detail::PreparedText prepared(text, /*singleLine=*/true);
    const detail::LayoutRef layout = detail::layoutCache().layout(prepared.rest(0), *font);
    PangoRectangle logical;
    pango_layout_line_get_extents(pango_layout_get_line_readonly(layout.get(), 0), nullptr, &logical);
    return pango_units_to_double(logical.width);
}

RunExtent& RunExtent::operator|=(RunExtent other) {
    ascent = std::max(ascent, other.ascent);
    descent = std::max(descent, other.descent);
    return *this;
}

RunExtent runExtent(std::string_view text, const Ref<UIFont>& font) {
    if (!font) return {};
    // As drawing lays the run out, on one line: the same layout, kept.
    if (text.empty() || text.size() > detail::Paragraph::kMaxWholeBytes) return {font->ascender(), -font->descender()};
    detail::PreparedText prepared(text, /*singleLine=*/true);
    const detail::LayoutRef layout = detail::layoutCache().layout(prepared.rest(0), *font);
    PangoRectangle logical;
    pango_layout_line_get_extents(pango_layout_get_line_readonly(layout.get(), 0), nullptr, &logical);
    const CGFloat ascent = -pango_units_to_double(logical.y);
    return {ascent, pango_units_to_double(logical.height) - ascent};
}

CGFloat runBaseline(RunExtent extent, const Ref<UIFont>& font) {
    return font ? detail::baselineIn(extent.ascent, extent.descent, font->lineHeight()) : 0;
}

RunShape shapeRunBetween(std::string_view before, std::string_view text, std::string_view after,
                         const Ref<UIFont>& font) {
    if (!font) return {};
    if ((before.empty() && after.empty()) || text.empty() || text.size() > detail::Paragraph::kMaxWholeBytes)
        return {runWidth(text, font)};
    // What the run shows alone, and with each neighbour: a side whose
    // neighbour changes a glyph is one its letters join across.
    const ShapedPart alone = shapedBetween({}, text, {}, *font);
    RunShape shape;
    shape.joinsBefore = !before.empty() && shapedBetween(before, text, {}, *font).glyphs != alone.glyphs;
    shape.joinsAfter = !after.empty() && shapedBetween({}, text, after, *font).glyphs != alone.glyphs;
    shape.width = shapedBetween(before, text, after, *font).width;
    return shape;
}

bool whiteSpaceGoesWith(std::string_view before, std::string_view after) {
    if (after.empty()) return false;
    if (before.empty()) return true;
    const GUnicodeScript from = g_unichar_get_script(g_utf8_get_char_validated(before.data(), gssize(before.size())));
    const GUnicodeScript to = g_unichar_get_script(g_utf8_get_char_validated(after.data(), gssize(after.size())));
    // A digit or a sign takes the script of what comes before it, which
    // this one character does not tell: it goes with the letters after.
    return from == to || from == G_UNICODE_SCRIPT_COMMON || from == G_UNICODE_SCRIPT_INHERITED;
}

bool hasNoScriptOfItsOwn(std::string_view text) {
    for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at)) {
        const auto lead = static_cast<unsigned char>(*at);
        if (lead < 0x80) {
            if (g_ascii_isalpha(char(lead))) return false;
            continue;
        }
        const GUnicodeScript script = g_unichar_get_script(g_utf8_get_char(at));
        if (script != G_UNICODE_SCRIPT_COMMON && script != G_UNICODE_SCRIPT_INHERITED) return false;
    }
    return true;
}

// A character of a right-to-left block (Hebrew, Arabic, Syriac, Thaana,
// N'Ko and their presentation forms, the right-to-left scripts beyond the
// first plane), or a mark, embedding or isolate that asks for right to
// left.
bool mayHaveRightToLeft(std::string_view text) {
    // Every sequence of one starts with a byte of 0xD6 or more; Latin text
    // has none.
    if (std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xD6; }))
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    for (size_t i = 0; i < size; ++i) {
        const unsigned char lead = bytes[i];
        if (lead < 0xD6) continue;
        if (lead <= 0xDF) return true; // U+0580 to U+07FF
        if (i + 2 >= size) return false;
        const unsigned char second = bytes[i + 1], third = bytes[i + 2];
        if (lead == 0xE0 && second >= 0xA0 && second <= 0xA3) return true; // U+0800 to U+08FF
        if (lead == 0xE2 && second == 0x80 && (third == 0x8F || third == 0xAB || third == 0xAE)) return true;
        if (lead == 0xE2 && second == 0x81 && third == 0xA7) return true; // RLI
        if (lead == 0xEF && second >= 0xAC && second <= 0xBB) return true; // U+FB00 to U+FEFF
        if (lead == 0xF0 && i + 3 < size && ((second == 0x90 && third >= 0xA0) || second == 0x9E)) return true;
    }
    return false;
}

ParagraphDirection readParagraph(std::string& paragraph, std::vector<std::uint8_t>& levels) {
    ParagraphDirection direction;
    if (!mayHaveRightToLeft(paragraph)) {
        levels.assign(paragraph.size(), 0);
        return direction;
    }
    makeReadable(paragraph);
    direction.rightToLeft = detail::firstStrongLetter(paragraph).direction == PANGO_DIRECTION_RTL;
    PangoDirection base = direction.rightToLeft ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR;
    levels.assign(paragraph.size(), direction.rightToLeft ? 1 : 0);
    guint8* characterLevels = pango_log2vis_get_embedding_levels(paragraph.data(), int(paragraph.size()), &base);
    if (!characterLevels) return direction;
    const char* const start = paragraph.data();
    const char* const end = start + paragraph.size();
    size_t character = 0;
    for (const char* at = start; at < end; ++character) {
        const char* next = std::min<const char*>(g_utf8_next_char(at), end);
        const std::uint8_t level = characterLevels[character];
        std::fill(levels.begin() + (at - start), levels.begin() + (next - start), level);
        direction.setsRightToLeft = direction.setsRightToLeft || level != 0;
        at = next;
    }
    g_free(characterLevels);
    return direction;
}

void visualOrder(std::span<const std::uint8_t> levels, std::vector<size_t>& order) {
    order.resize(levels.size());
    // A line of one level reads in one direction: most lines are so.
    if (std::all_of(levels.begin(), levels.end(), [&](std::uint8_t level) { return level == levels.front(); })) {
        for (size_t i = 0; i < order.size(); ++i) order[i] = levels.front() % 2 ? order.size() - 1 - i : i;
        return;
    }
    // Pango orders its items by their levels; each run stands for one here,
    // its offset the run's logical index.
    GList* items = nullptr;
    for (size_t i = levels.size(); i-- > 0;) {
        PangoItem* item = pango_item_new();
        item->offset = int(i);
        item->length = 1;
        item->num_chars = 1;
        item->analysis.level = levels[i];
        items = g_list_prepend(items, item);
    }
    GList* visual = pango_reorder_items(items);
    size_t v = 0;
    for (GList* link = visual; link; link = link->next) order[v++] = size_t(static_cast<PangoItem*>(link->data)->offset);
    g_list_free(visual);
    g_list_free_full(items, [](gpointer item) { pango_item_free(static_cast<PangoItem*>(item)); });
}

// ---- Line breaks

void LineBreaks::reset(std::string_view paragraph) {
    text_ = paragraph;
    windowFrom_ = windowTo_ = trustedTo_ = 0;
    windowBreaks_.clear();
}

namespace {

// The kind of a character from its line-break class.
template <typename Kind> Kind kindOf(gunichar c) {
    if (c == ' ' || c == '\t') return Kind::White;
    switch (g_unichar_break_type(c)) {
    case G_UNICODE_BREAK_ALPHABETIC:
    case G_UNICODE_BREAK_HEBREW_LETTER:
    case G_UNICODE_BREAK_NUMERIC: return Kind::Plain;
    case G_UNICODE_BREAK_COMBINING_MARK:
    case G_UNICODE_BREAK_ZERO_WIDTH_JOINER: return Kind::Mark;
    case G_UNICODE_BREAK_OPEN_PUNCTUATION: return Kind::Open;
    case G_UNICODE_BREAK_CLOSE_PUNCTUATION:
    case G_UNICODE_BREAK_CLOSE_PARANTHESIS:
    case G_UNICODE_BREAK_EXCLAMATION:
    case G_UNICODE_BREAK_INFIX_SEPARATOR: return Kind::Close;
    default: return Kind::Other;
    }
}

} // namespace

LineBreaks::Kind LineBreaks::kindAt(size_t at, size_t* length) const {
    // The kinds of the characters of one and two bytes (Latin, Greek,
    // Cyrillic, Hebrew, Arabic), found once.
    static const std::array<Kind, 0x800> shortOnes = [] {
        std::array<Kind, 0x800> kinds{};
        for (gunichar c = 0; c < kinds.size(); ++c) kinds[c] = kindOf<Kind>(c);
        return kinds;
    }();
    const auto lead = static_cast<unsigned char>(text_[at]);
    if (lead < 0x80) {
        if (length) *length = 1;
        return shortOnes[lead];
    }
    if (lead >= 0xC0 && lead < 0xE0 && at + 1 < text_.size()) {
        if (length) *length = 2;
        return shortOnes[((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(text_[at + 1]) & 0x3Fu)];
    }
    const char* next = g_utf8_next_char(text_.data() + at);
    if (length) *length = std::min(size_t(next - text_.data()), text_.size()) - at;
    return kindOf<Kind>(g_utf8_get_char(text_.data() + at));
}

LineBreaks::Kind LineBreaks::kindBefore(size_t at) const {
    // A few marks on a letter at most; a letter under more is left to Pango.
    for (int marks = 0; at > 0 && marks < 8; ++marks) {
        at = size_t(g_utf8_find_prev_char(text_.data(), text_.data() + at) - text_.data());
        if (const Kind kind = kindAt(at); kind != Kind::Mark) return kind;
    }
    return Kind::Other;
}

size_t LineBreaks::next(size_t from) {
    const size_t size = text_.size();
    size_t length = 1;
    Kind kind = from < size ? kindAt(from, &length) : Kind::White;
    for (size_t at = from + length; at < size; at += length) {
        const Kind previous = kind;
        kind = kindAt(at, &length);
        // Within a word of letters and a space, the answer is at hand.
        if (kind == Kind::White) continue;
        if (previous == Kind::Plain && (kind == Kind::Plain || kind == Kind::Mark || kind == Kind::Close)) continue;
        if (before(at)) return at;
    }
    return size;
}

bool LineBreaks::before(size_t at) {
    if (at == 0 || at >= text_.size()) return at != 0;
    const Kind kind = kindAt(at);
    if (kind == Kind::White) return false; // a space stays on the line it ends
    if (isWhite(text_[at - 1]) == false && kind == Kind::Mark) return false; // on the letter before it
    const Kind previous = kindBefore(at);
    if (previous != Kind::White) {
        // Inside a word of letters, digits and the punctuation round them,
        // nothing breaks.
        if (previous == Kind::Open) return false;
        if (previous == Kind::Plain && (kind == Kind::Plain || kind == Kind::Close)) return false;
        if (previous == Kind::Close && kind == Kind::Close) return false;
        return askPango(at);
    }
    // After spaces, between words that end and start with a letter, a
    // digit or the punctuation that closes and opens them, a line breaks.
    size_t last = at;
    while (last > 0 && isWhite(text_[last - 1])) --last;
    if (last == 0) return askPango(at);
    const Kind ending = kindBefore(last);
    if ((ending == Kind::Plain || ending == Kind::Close) && (kind == Kind::Plain || kind == Kind::Open)) return true;
    return askPango(at);
}

bool LineBreaks::askPango(size_t at) {
    const size_t size = text_.size();
    // The answers of the stretch analysed last hold for its places with a
    // word of text on either side.
    if (at > windowFrom_ && at <= trustedTo_) return windowBreaks_[at - windowFrom_];
    // From the start of the word before the one `at` is in, or begins, to
    // the end of the word after it; no more than a few hundred bytes either
    // way, so a paragraph of one endless word costs no more.
    constexpr size_t kMostContext = 256;
    auto back = [&](size_t p, bool white) {
        while (p > 0 && isWhite(text_[p - 1]) == white && at - p < kMostContext) --p;
        return p;
    };
    auto forward = [&](size_t p, bool white) {
        while (p < size && isWhite(text_[p]) == white && p - at < kMostContext) ++p;
        return p;
    };
    size_t from = back(back(back(at, false), true), false);
    size_t to = forward(forward(forward(at, false), true), false);
    // On whole characters.
    while (from > 0 && (static_cast<unsigned char>(text_[from]) & 0xC0) == 0x80) --from;
    while (to < size && (static_cast<unsigned char>(text_[to]) & 0xC0) == 0x80) ++to;

    const std::string_view window = text_.substr(from, to - from);
    const glong characters = g_utf8_strlen(window.data(), gssize(window.size()));
    std::vector<PangoLogAttr> attributes(size_t(characters) + 1);
    pango_get_log_attrs(window.data(), int(window.size()), -1, pango_language_get_default(), attributes.data(),
                        int(attributes.size()));
    windowBreaks_.assign(window.size() + 1, false);
    size_t character = 0;
    for (const char* p = window.data(); p < window.data() + window.size(); p = g_utf8_next_char(p))
        windowBreaks_[size_t(p - window.data())] = attributes[character++].is_line_break;
    windowBreaks_[window.size()] = attributes[character].is_line_break;
    windowFrom_ = from;
    windowTo_ = to;
    trustedTo_ = to;
    if (to < size)
        while (trustedTo_ > at && !isWhite(text_[trustedTo_ - 1])) --trustedTo_;
    return windowBreaks_[at - from];
}

} // namespace zd
