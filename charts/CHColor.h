// CHColor: the immutable colour every chart part draws with.
//
// A colour owns one platform colour, RGBA in the shared RGB space for every
// colour the library makes. The fifteen named colours are shared instances
// made on first use. A colour may also hold no platform colour at all (a
// null colour): it draws nothing, equals only other null colours and
// archives as no components, so code taking a colour never has to guard.
#pragma once

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/CGColor.h"

#include <cstdint>
#include <optional>

namespace zd {

class UIColor;

class CHColor : public Object, public NSCoding {
public:
    static Ref<CHColor> colorWithCGColor(std::optional<CGColor> color);
    static Ref<CHColor> colorWithComponentRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    static Ref<CHColor> colorWithGenericGray(CGFloat gray);
    // Refuses (NSCoder::failDecoding) a component count that is not the
    // RGB space's four, or components missing from the archive.
    static Ref<CHColor> initWithCoder(NSCoder& coder);

    static const Ref<CHColor>& clearColor();
    static const Ref<CHColor>& whiteColor();
    static const Ref<CHColor>& lightGrayColor();
    static const Ref<CHColor>& grayColor();
    static const Ref<CHColor>& darkGrayColor();
    static const Ref<CHColor>& blackColor();
    static const Ref<CHColor>& redColor();
    static const Ref<CHColor>& greenColor();
    static const Ref<CHColor>& blueColor();
    static const Ref<CHColor>& cyanColor();
    static const Ref<CHColor>& yellowColor();
    static const Ref<CHColor>& magentaColor();
    static const Ref<CHColor>& orangeColor();
    static const Ref<CHColor>& purpleColor();
    static const Ref<CHColor>& brownColor();

    explicit CHColor(std::optional<CGColor> color) : color_(std::move(color)) {}

    const std::optional<CGColor>& cgColor() const { return color_; }
    // A null colour stays null.
    Ref<CHColor> colorWithAlphaComponent(CGFloat alpha) const;
    Ref<CHColor> copy() const { return make<CHColor>(color_); }

    // Same space and identical components (two null colours are equal).
    bool isEqual(const CHColor* other) const;
    // The components weighted by powers of 256 in single precision,
    // saturated to 32 bits: every opaque colour hashes to 4294967295.
    std::uint32_t hash() const;
    Ref<UIColor> uiColor() const;

    std::string classForCoder() const override { return "CHColor"; }
    void encodeWithCoder(NSCoder& coder) const override;

private:
    std::optional<CGColor> color_;
};

// Whether two colour references are equal, a missing colour equal only to
// a missing one.
bool CHColorsEqual(const Ref<CHColor>& a, const Ref<CHColor>& b);

} // namespace zd
