/*
 * Answers each measurement from tables kept per thread, by font and then by text, and asks the
 * platform only for what they lack. The tables of all fonts share one count of entries; when it
 * reaches the limit all of them are emptied and the measuring function starts over, as its
 * reference into them no longer holds. System fonts made here outlast that.
 */
#include "lattice/text/detail/TextMeasurement.h"

#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/TextRuns.h"
#include "platform/graphics/UIFont.h"

#include <array>
#include <map>
#include <string>
#include <unordered_map>

namespace zd::detail {

namespace {

// Being transparent, it lets a lookup take a string_view without building a string.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
// A font's measures: texts' sizes, runs' widths within a line, and runs'
// shapes among the characters beside them (the key the three joined by
// NUL, which no text holds).
struct Measures {
    std::unordered_map<std::string, CGSize, TextHash, std::equal_to<>> sizes;
    std::unordered_map<std::string, WordWidth, TextHash, std::equal_to<>> runs;
    std::unordered_map<std::string, RunShape, TextHash, std::equal_to<>> between;
};

// What a word may end with: the layout ends a line at a hard break, which
// no word holds.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

struct Cache {
    std::unordered_map<std::string, Measures> byFont;
    size_t entries = 0;
    // The fonts asked lately, and their tables: a layout switches between
    // a few fonts (plain, bold, italic) all the time.
    struct Recent {
        // Weak, so the cache keeps no font alive; compared by ownership, so a new font at a dead
        // one's address is not mistaken for it.
        Weak<UIFont> font;
        // Points into byFont, whose elements stay in place as it grows; only clearing it ends
        // them, so `recent` must be reset with it.
        Measures* measures = nullptr;
    };
    std::array<Recent, 4> recent;
    size_t nextRecent = 0;
    std::map<CGFloat, Ref<UIFont>> bold, italic;
};

Cache& cache() {
    thread_local Cache instance;
    return instance;
}

Measures& measuresFor(Cache& c, const Ref<UIFont>& font) {
    for (const auto& recent : c.recent)
        if (recent.measures && !recent.font.owner_before(font) && !font.owner_before(recent.font))
            return *recent.measures;
    // Font objects of the same name and size share one table through this key.
    std::string key = font->fontName() + "/" + std::to_string(font->pointSize());
    Measures& measures = c.byFont[key];
    // The slots are filled in turn: a fifth font takes the place of the first.
    c.recent[c.nextRecent] = {font, &measures};
    c.nextRecent = (c.nextRecent + 1) % c.recent.size();
    return measures;
}

} // namespace

CGSize measureText(std::string_view text, const Ref<UIFont>& font) {
    if (!font) return {};
    Cache& c = cache();
    auto& sizes = measuresFor(c, font).sizes;
    if (auto found = sizes.find(text); found != sizes.end()) return found->second;
    const CGSize size = sizeWithFont(text, font);
    if (c.entries >= kMaxMeasuredTexts) {
        // This destroys the table `sizes` refers to, so the call is made again from the start;
        // with the count at zero it goes no deeper than once.
        forgetMeasuredTexts();
        return measureText(text, font);
    }
    ++c.entries;
    sizes.emplace(std::string(text), size);
    return size;
}

WordWidth measureWord(std::string_view word, const Ref<UIFont>& font) {
    if (!font) return {};
    Cache& c = cache();
    auto& widths = measuresFor(c, font).runs;
    if (auto found = widths.find(word); found != widths.end()) return found->second;
    size_t core = word.size();
    while (core > 0 && isBlank(word[core - 1])) --core;
    WordWidth width;
    width.advance = runWidth(word, font);
    width.extent = runExtent(word, font); // the same layout, kept
    // For "ab" and two spaces, core is 2 and the reach is the width of "ab"; blanks alone reach 0,
    // and a word without blanks at its end needs no second measurement.
    width.reach = core == word.size() ? width.advance : core == 0 ? 0 : runWidth(word.substr(0, core), font);
    if (c.entries >= kMaxMeasuredTexts) {
        forgetMeasuredTexts();
        return measureWord(word, font);
    }
    ++c.entries;
    widths.emplace(std::string(word), width);
    return width;
}

CGFloat measureRun(std::string_view text, const Ref<UIFont>& font) { return measureWord(text, font).advance; }

RunShape measureRunBetween(std::string_view before, std::string_view text, std::string_view after,
                           const Ref<UIFont>& font) {
    if (!font) return {};
    Cache& c = cache();
    auto& shapes = measuresFor(c, font).between;
    std::string key;
    key.reserve(before.size() + text.size() + after.size() + 2);
    // The separators keep "a" before "b" apart from "ab" with nothing before it.
    key.append(before).append(1, '\0').append(text).append(1, '\0').append(after);
    if (auto found = shapes.find(key); found != shapes.end()) return found->second;
    const RunShape shape = shapeRunBetween(before, text, after, font);
    if (c.entries >= kMaxMeasuredTexts) {
        forgetMeasuredTexts();
        return measureRunBetween(before, text, after, font);
    }
    ++c.entries;
    shapes.emplace(std::move(key), shape);
    return shape;
}

Ref<UIFont> boldSystemFontLike(const UIFont& font) {
    // A reference to the map's slot, null at first, so that assigning to it below stores the font
    // for later calls.
    Ref<UIFont>& made = cache().bold[font.pointSize()];
    if (!made) made = UIFont::boldSystemFontOfSize(font.pointSize());
    return made;
}

Ref<UIFont> italicSystemFontLike(const UIFont& font) {
    Ref<UIFont>& made = cache().italic[font.pointSize()];
    if (!made) made = UIFont::italicSystemFontOfSize(font.pointSize());
    return made;
}

void forgetMeasuredTexts() {
    Cache& c = cache();
    c.byFont.clear();
    c.entries = 0;
    c.recent = {};
}

} // namespace zd::detail
