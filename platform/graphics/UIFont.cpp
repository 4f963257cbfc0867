/*
 * Turns font names and sizes into measured fonts through Pango. A requested name is split into
 * family and style, mapped to an installed family and checked; the system font constructors skip
 * those steps because they name their family outright. Both routes, and resizing, end in
 * makeFont(), which answers from a per-thread store or has createFont() build the description and
 * measure it. Measuring uses this thread's Pango context, set up without hinting or rounding so
 * that lengths stay fractional.
 */
#include "platform/graphics/UIFont.h"

#include "platform/graphics/detail/FontImpl.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>
#include <unordered_map>

namespace zd {

namespace detail {

namespace {

// The caller owns the returned context. A neutral base leaves the context's direction at Pango's
// default.
PangoContext* makeContext(PangoDirection base) {
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    // The context took its own copy of the options, so these can go at once.
    cairo_font_options_destroy(options);
    // At 72 dots per inch one point is one unit, so sizes given in points need no scaling.
    pango_cairo_context_set_resolution(context, 72);
    pango_context_set_round_glyph_positions(context, FALSE);
    if (base != PANGO_DIRECTION_NEUTRAL) pango_context_set_base_dir(context, base);
    return context;
}

} // namespace

PangoContext* pangoContext() { return pangoContext(PANGO_DIRECTION_NEUTRAL); }

// Contexts are kept per thread because Pango's default cairo font map is itself per thread and its
// objects are not for sharing between threads. The caller borrows the pointer: Holder releases it
// when the thread ends, so it must be neither unreferenced nor passed to another thread.
PangoContext* pangoContext(PangoDirection base) {
    struct Holder {
        explicit Holder(PangoDirection base) : context(makeContext(base)) {}
        ~Holder() { g_object_unref(context); }
        PangoContext* context;
    };
    thread_local Holder automatic(PANGO_DIRECTION_NEUTRAL);
    if (base == PANGO_DIRECTION_LTR) {
        thread_local Holder leftToRight(PANGO_DIRECTION_LTR);
        return leftToRight.context;
    }
    if (base == PANGO_DIRECTION_RTL) {
        thread_local Holder rightToLeft(PANGO_DIRECTION_RTL);
        return rightToLeft.context;
    }
    // Any direction other than plain LTR or RTL, the weak ones included, ends up here.
    return automatic.context;
}

} // namespace detail

namespace {

constexpr const char* kSansFamily = "Nimbus Sans";

// Makes a key for comparing names, dropping case and spaces but keeping hyphens: "Times New Roman"
// becomes "timesnewroman". The lambda takes unsigned char because tolower() is undefined for
// negative values, which bytes above 127 could be.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
    return out;
}

// The installed family that stands for a name the phone knows.
std::string mappedFamily(std::string_view family) {
    const std::string key = lower(family);
    if (key == "helvetica" || key == "helveticaneue" || key == "arial" || key == "arialmt" ||
        key == ".helveticaneueui" || key == "system")
        return kSansFamily;
    if (key == "times" || key == "timesnewroman" || key == "timesnewromanpsmt" || key == "georgia")
        return "Nimbus Roman";
    if (key == "courier" || key == "couriernew" || key == "couriernewpsmt") return "Nimbus Mono PS";
    // A name outside the table keeps its own spelling, as Pango is to look it up.
    return std::string(family);
}

// The set is shared by all threads, hence the lock around both filling and reading. It is filled
// once, so a family installed later is not noticed while the process runs; only an empty result is
// asked for again.
bool familyInstalled(const std::string& family) {
    static std::mutex mutex;
    static std::set<std::string> families;
    std::lock_guard lock(mutex);
    if (families.empty()) {
        PangoFontFamily** list = nullptr;
        int count = 0;
        pango_font_map_list_families(pango_cairo_font_map_get_default(), &list, &count);
        for (int i = 0; i < count; ++i) families.insert(lower(pango_font_family_get_name(list[i])));
        // Only the array is the caller's to free; the families in it belong to the font map.
        g_free(list);
    }
    return families.count(lower(family)) > 0;
}

Ref<UIFont> createFont(std::string family, std::string familyName, std::string fontName, CGFloat size, bool bold,
                       bool italic) {
    auto impl = std::make_unique<UIFont::Impl>();
    // A size of zero or less falls back to the system size, so the description never gets an
    // unusable one.
    impl->pointSize = size > 0 ? size : UIFont::systemFontSize();
    impl->bold = bold;
    impl->italic = italic;
    impl->familyName = std::move(familyName);
    impl->fontName = std::move(fontName);
    impl->description = pango_font_description_new();
    pango_font_description_set_family(impl->description, family.c_str());
    pango_font_description_set_weight(impl->description, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(impl->description, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // Absolute sizes are in Pango units, 1024 to the unit: 17 points becomes 17408.
    pango_font_description_set_absolute_size(impl->description, impl->pointSize * PANGO_SCALE);

    PangoContext* context = detail::pangoContext();
    PangoFontMetrics* metrics = pango_context_get_metrics(context, impl->description, nullptr);
    impl->ascender = pango_units_to_double(pango_font_metrics_get_ascent(metrics));
    // Pango gives the descent as a positive distance; it is stored negative, as a position below
    // the baseline, and lineHeight() relies on that sign.
    impl->descender = -pango_units_to_double(pango_font_metrics_get_descent(metrics));
    pango_font_metrics_unref(metrics);
    // Cap and x heights from the ink of "H" and "x".
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, impl->description);
    PangoRectangle ink;
    pango_layout_set_text(layout, "H", 1);
    pango_layout_get_extents(layout, &ink, nullptr);
    impl->capHeight = pango_units_to_double(ink.height);
    pango_layout_set_text(layout, "x", 1);
    pango_layout_get_extents(layout, &ink, nullptr);
    impl->xHeight = pango_units_to_double(ink.height);
    g_object_unref(layout);
    return make<UIFont>(std::move(impl));
}

// Fonts are immutable and their metrics cost a fontset load and two
// layouts, more than a whole table row's drawing: each thread keeps the
// ones it made, so a view that asks for its font on every draw (the status
// bar) or every new cell pays for it once.
constexpr size_t MaxKeptFonts = 256;

// The strings are taken by value so that a miss can move them into createFont().
Ref<UIFont> makeFont(std::string family, std::string familyName, std::string fontName, CGFloat size, bool bold,
                     bool italic) {
    thread_local std::unordered_map<std::string, Ref<UIFont>> kept;
    // The zero bytes keep neighbouring names apart, so "ab" with "c" cannot match "a" with "bc".
    // to_string() writes six decimals, so 12.5 is keyed as "12.500000" and sizes differing only
    // beyond that share a font. The key must be built before the strings are moved from below.
    std::string key = family + '\0' + familyName + '\0' + fontName + '\0' + std::to_string(size) + (bold ? "b" : "") +
                      (italic ? "i" : "");
    if (auto found = kept.find(key); found != kept.end()) return found->second;
    Ref<UIFont> font = createFont(std::move(family), std::move(familyName), std::move(fontName), size, bold, italic);
    // A full store is emptied whole rather than trimmed. Fonts still held elsewhere live on
    // through their own references; asking for one again makes a new object.
    if (kept.size() >= MaxKeptFonts) kept.clear();
    kept.emplace(std::move(key), font);
    return font;
}

} // namespace

UIFont::UIFont(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is a complete type, as deleting it through a unique_ptr requires.
UIFont::~UIFont() = default;

// The font reports the phone's name, Helvetica, while the face that draws is kSansFamily.
Ref<UIFont> UIFont::systemFontOfSize(CGFloat size) { return makeFont(kSansFamily, "Helvetica", "Helvetica", size, false, false); }
Ref<UIFont> UIFont::boldSystemFontOfSize(CGFloat size) {
    return makeFont(kSansFamily, "Helvetica", "Helvetica-Bold", size, true, false);
}
Ref<UIFont> UIFont::italicSystemFontOfSize(CGFloat size) {
    return makeFont(kSansFamily, "Helvetica", "Helvetica-Oblique", size, false, true);
}

// Answers null for an empty name or a family that is not installed, so callers must check.
// "Helvetica-BoldOblique" splits into "Helvetica" with bold and italic set, and is then drawn in
// Nimbus Sans.
Ref<UIFont> UIFont::fontWithName(std::string_view name, CGFloat size) {
    if (name.empty()) return nullptr;
    std::string family(name);
    bool bold = false, italic = false;
    // "Family-Style" names, as PostScript names are written.
    if (auto dash = name.rfind('-'); dash != std::string_view::npos && dash > 0) {
        const std::string style = lower(name.substr(dash + 1));
        static const std::set<std::string> known = {"bold", "italic", "oblique", "bolditalic", "boldoblique",
                                                    "roman", "regular", "boldmt", "italicmt", "bolditalicmt"};
        // Only a known style is cut off; any other ending stays part of the family name, since a
        // family may itself contain a hyphen. "Roman" and "Regular" are cut off but set neither
        // flag.
        if (known.count(style)) {
            family = std::string(name.substr(0, dash));
            bold = style.find("bold") != std::string::npos;
            italic = style.find("italic") != std::string::npos || style.find("oblique") != std::string::npos;
        }
    }
    const std::string installed = mappedFamily(family);
    if (!familyInstalled(installed)) return nullptr;
    // The font keeps the family and name as requested, not the installed family they were mapped
    // to.
    return makeFont(installed, family, std::string(name), size, bold, italic);
}

std::vector<std::string> UIFont::familyNames() {
    PangoFontFamily** list = nullptr;
    int count = 0;
    pango_font_map_list_families(pango_cairo_font_map_get_default(), &list, &count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.emplace_back(pango_font_family_get_name(list[i]));
    g_free(list);
    // Pango promises no order, so the names are sorted by byte value, capitals before small
    // letters.
    std::sort(names.begin(), names.end());
    return names;
}

Ref<UIFont> UIFont::fontWithSize(CGFloat size) const {
    // The description already holds the mapped, installed family, so the name lookup is not
    // repeated.
    return makeFont(pango_font_description_get_family(impl_->description), impl_->familyName, impl_->fontName, size,
                    impl_->bold, impl_->italic);
}

const std::string& UIFont::familyName() const { return impl_->familyName; }
const std::string& UIFont::fontName() const { return impl_->fontName; }
CGFloat UIFont::pointSize() const { return impl_->pointSize; }
CGFloat UIFont::ascender() const { return impl_->ascender; }
CGFloat UIFont::descender() const { return impl_->descender; }
CGFloat UIFont::capHeight() const { return impl_->capHeight; }
CGFloat UIFont::xHeight() const { return impl_->xHeight; }
CGFloat UIFont::leading() const { return 0; }
// Subtracting the negative descender adds the two distances: 12 and -4 give 16.
CGFloat UIFont::lineHeight() const { return impl_->ascender - impl_->descender; }
bool UIFont::isBold() const { return impl_->bold; }
bool UIFont::isItalic() const { return impl_->italic; }

} // namespace zd

// fontconfig, cairo and Pango keep their font caches for the life of the
// process, which LeakSanitizer reports as lost at exit. Every program that
// uses fonts links this file, so it is told here rather than by each test.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this function by its C name and reads one pattern per line; a leak whose
    // stack passes through a matching library is not reported.
    return "leak:libfontconfig.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libpangocairo-1.0.so\n";
}
