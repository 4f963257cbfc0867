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

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
// A font's measures: texts' sizes, and runs' widths within a line.
struct Measures {
    std::unordered_map<std::string, CGSize, TextHash, std::equal_to<>> sizes;
    std::unordered_map<std::string, CGFloat, TextHash, std::equal_to<>> runs;
};

struct Cache {
    std::unordered_map<std::string, Measures> byFont;
    size_t entries = 0;
    // The fonts asked lately, and their tables: a layout switches between
    // a few fonts (plain, bold, italic) all the time.
    struct Recent {
        Weak<UIFont> font;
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
    std::string key = font->fontName() + "/" + std::to_string(font->pointSize());
    Measures& measures = c.byFont[key];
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
        forgetMeasuredTexts();
        return measureText(text, font);
    }
    ++c.entries;
    sizes.emplace(std::string(text), size);
    return size;
}

CGFloat measureRun(std::string_view text, const Ref<UIFont>& font) {
    if (!font) return 0;
    Cache& c = cache();
    auto& widths = measuresFor(c, font).runs;
    if (auto found = widths.find(text); found != widths.end()) return found->second;
    const CGFloat width = runWidth(text, font);
    if (c.entries >= kMaxMeasuredTexts) {
        forgetMeasuredTexts();
        return measureRun(text, font);
    }
    ++c.entries;
    widths.emplace(std::string(text), width);
    return width;
}

Ref<UIFont> boldSystemFontLike(const UIFont& font) {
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
