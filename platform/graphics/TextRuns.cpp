#include "platform/graphics/TextRuns.h"

#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/detail/LayoutCache.h"
#include "platform/graphics/detail/Paragraph.h"
#include "platform/graphics/detail/PreparedText.h"

#include <pango/pango.h>

#include <algorithm>
#include <string>

namespace zd {

namespace {

// Whether the text has a character of a right-to-left block (Hebrew,
// Arabic, Syriac, Thaana, N'Ko and their presentation forms, the
// right-to-left scripts beyond the first plane) or a mark or control that
// asks for right to left. Only such a text is handed to the algorithm.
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

// The text as the algorithm is to read it: valid UTF-8 of the same length,
// each broken byte a neutral '?', white space a space.
std::string readable(std::string_view text) {
    std::string out(text);
    const char* end = nullptr;
    size_t from = 0;
    while (from < out.size() && !g_utf8_validate(out.data() + from, gssize(out.size() - from), &end)) {
        const size_t bad = size_t(end - out.data());
        out[bad] = '?';
        from = bad + 1;
    }
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') c = ' ';
    return out;
}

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

bool hasRightToLeft(std::string_view text) {
    if (!mayHaveRightToLeft(text)) return false;
    const std::vector<std::uint8_t> levels = embeddingLevels(text, /*rightToLeft=*/false);
    return std::any_of(levels.begin(), levels.end(), [](std::uint8_t level) { return level != 0; });
}

std::vector<std::uint8_t> embeddingLevels(std::string_view paragraph, bool rightToLeft) {
    if (!rightToLeft && !mayHaveRightToLeft(paragraph)) return std::vector<std::uint8_t>(paragraph.size(), 0);
    const std::string text = readable(paragraph);
    PangoDirection base = rightToLeft ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR;
    guint8* characterLevels = pango_log2vis_get_embedding_levels(text.data(), int(text.size()), &base);
    std::vector<std::uint8_t> levels(text.size(), rightToLeft ? 1 : 0);
    if (!characterLevels) return levels;
    size_t character = 0;
    for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at), ++character) {
        const char* next = g_utf8_next_char(at);
        std::fill(levels.begin() + (at - text.data()), levels.begin() + std::min<ptrdiff_t>(next - text.data(), ptrdiff_t(text.size())),
                  characterLevels[character]);
    }
    g_free(characterLevels);
    return levels;
}

std::vector<size_t> visualOrder(std::span<const std::uint8_t> levels) {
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
    std::vector<size_t> order;
    order.reserve(levels.size());
    for (GList* link = visual; link; link = link->next) order.push_back(size_t(static_cast<PangoItem*>(link->data)->offset));
    g_list_free(visual);
    g_list_free_full(items, [](gpointer item) { pango_item_free(static_cast<PangoItem*>(item)); });
    return order;
}

} // namespace zd
