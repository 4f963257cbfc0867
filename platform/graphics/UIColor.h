// UIColor: the interface layer's colour object.
//
// Views, styles and style sheets hold colours as Ref<UIColor>, where a null
// reference means "no colour" as nil does on the phone. A UIColor is
// immutable and wraps one CGColor; the named colours are shared instances
// made on first use. set(), setFill() and setStroke() act on the current
// graphics context (UIGraphics.h).
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/CGColor.h"

namespace zd {

class UIColor : public Object {
public:
    explicit UIColor(const zd::CGColor& color) : color_(color) {}

    static Ref<UIColor> colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    static Ref<UIColor> colorWithWhite(CGFloat white, CGFloat alpha);
    // Hue, saturation and brightness from 0 to 1 (hue 1 is a full turn).
    static Ref<UIColor> colorWithHue(CGFloat hue, CGFloat saturation, CGFloat brightness, CGFloat alpha);
    static Ref<UIColor> colorWithCGColor(const zd::CGColor& color);

    static Ref<UIColor> blackColor();
    static Ref<UIColor> darkGrayColor();
    static Ref<UIColor> lightGrayColor();
    static Ref<UIColor> whiteColor();
    static Ref<UIColor> grayColor();
    static Ref<UIColor> redColor();
    static Ref<UIColor> greenColor();
    static Ref<UIColor> blueColor();
    static Ref<UIColor> cyanColor();
    static Ref<UIColor> yellowColor();
    static Ref<UIColor> magentaColor();
    static Ref<UIColor> orangeColor();
    static Ref<UIColor> purpleColor();
    static Ref<UIColor> brownColor();
    static Ref<UIColor> clearColor();
    static Ref<UIColor> lightTextColor();
    static Ref<UIColor> darkTextColor();
    static Ref<UIColor> groupTableViewBackgroundColor();
    static Ref<UIColor> viewFlipsideBackgroundColor();

    const zd::CGColor& CGColor() const { return color_; }
    Ref<UIColor> colorWithAlphaComponent(CGFloat alpha) const;

    // False when the colour is not in a space that converts (never here).
    bool getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const;
    // False for RGB colours, as on the phone.
    bool getWhite(CGFloat* white, CGFloat* alpha) const;

    // Fill and stroke colour of the current context; no-ops without one.
    void set() const;
    void setFill() const;
    void setStroke() const;

    bool isEqual(const UIColor& other) const { return color_ == other.color_; }

private:
    zd::CGColor color_;
};

} // namespace zd
