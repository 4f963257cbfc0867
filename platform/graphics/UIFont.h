// UIFont: a font face at a size, with its metrics.
//
// Fonts are found through fontconfig. The system fonts and the names of the
// phone's Helvetica family ("Helvetica", "Helvetica-Bold", "HelveticaNeue",
// ...) map to Nimbus Sans from the URW base fonts, Times and Courier to
// their Nimbus counterparts; other names are looked up as font family
// names, with a "-Bold", "-Italic", "-Oblique" or "-BoldItalic" suffix
// choosing the style. fontWithName answers nullptr for a family fontconfig
// does not know. Fonts are immutable and shared as Ref<UIFont>; metrics are
// in points, the descender negative.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

class UIFont : public Object {
public:
    static Ref<UIFont> systemFontOfSize(CGFloat size);
    static Ref<UIFont> boldSystemFontOfSize(CGFloat size);
    static Ref<UIFont> italicSystemFontOfSize(CGFloat size);
    static Ref<UIFont> fontWithName(std::string_view name, CGFloat size);

    static CGFloat systemFontSize() { return 14; }
    static CGFloat smallSystemFontSize() { return 12; }
    static CGFloat labelFontSize() { return 17; }
    static CGFloat buttonFontSize() { return 18; }
    static std::vector<std::string> familyNames();

    Ref<UIFont> fontWithSize(CGFloat size) const;

    // The names as the caller knows them ("Helvetica", "Helvetica-Bold").
    const std::string& familyName() const;
    const std::string& fontName() const;
    CGFloat pointSize() const;
    CGFloat ascender() const;
    CGFloat descender() const;
    CGFloat capHeight() const;
    CGFloat xHeight() const;
    CGFloat leading() const;
    // Ascender minus descender: the distance between two lines of text.
    CGFloat lineHeight() const;

    bool isBold() const;
    bool isItalic() const;

    struct Impl;
    explicit UIFont(std::unique_ptr<Impl> impl);
    ~UIFont() override;
    const Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace zd
