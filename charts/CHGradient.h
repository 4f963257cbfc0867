// CHGradient: a multi-stop colour gradient that paints rectangles and paths.
//
// Stops are kept in ascending position (a stop added at a position already
// taken goes after the existing ones, so the colour jumps there). Between
// stops the colour blends linearly in RGBA or around the hue circle in HSV,
// one way (chromatic) or the other (inverse chromatic). Drawing goes through
// a shading driven by the gradient's colour function, along an axis at any
// angle or outward from the rectangle's centre. The stop operations return
// new gradients and leave the receiver as it was.
#pragma once

#include "charts/CHDefinitions.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/CGColor.h"
#include "platform/graphics/Geometry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zd {

class CGContext;
class CGShading;
class CHColor;
class CHColorSpace;

struct CHGradientElement {
    CHRGBAColor color;  // straight, not premultiplied
    CGFloat position = 0;
};

enum CHGradientBlendingMode : int {
    CHLinearBlendingMode = 0,
    CHChromaticBlendingMode = 1,
    CHInverseChromaticBlendingMode = 2,
};

enum CHGradientType : int { CHGradientTypeAxial = 0, CHGradientTypeRadial = 1 };

class CHGradient : public Object, public NSCoding {
public:
    CHGradient();

    static Ref<CHGradient> gradientWithBeginningColor(const Ref<CHColor>& begin, const Ref<CHColor>& end);
    static Ref<CHGradient> gradientWithBeginningColor(const Ref<CHColor>& begin, const Ref<CHColor>& end,
                                                      CGFloat beginningPosition, CGFloat endingPosition);
    static Ref<CHGradient> aquaSelectedGradient();
    static Ref<CHGradient> aquaNormalGradient();
    static Ref<CHGradient> aquaPressedGradient();
    static Ref<CHGradient> unifiedSelectedGradient();
    static Ref<CHGradient> unifiedNormalGradient();
    static Ref<CHGradient> unifiedPressedGradient();
    static Ref<CHGradient> unifiedDarkGradient();
    static Ref<CHGradient> sourceListSelectedGradient();
    static Ref<CHGradient> sourceListUnselectedGradient();
    static Ref<CHGradient> rainbowGradient();
    static Ref<CHGradient> hydrogenSpectrumGradient();
    // Keyed archives only; the stop count is checked against the stops there.
    static Ref<CHGradient> initWithCoder(NSCoder& coder);

    // New gradients; the receiver is left as it was. The removals raise
    // NSRangeException when there is no such stop.
    Ref<CHGradient> gradientWithAlphaComponent(CGFloat alpha) const;
    Ref<CHGradient> gradientWithBlendingMode(int mode) const;
    Ref<CHGradient> addColorStop(const Ref<CHColor>& color, CGFloat position) const;
    Ref<CHGradient> removeColorStopAtPosition(CGFloat position) const;
    Ref<CHGradient> removeColorStopAtIndex(std::size_t index) const;

    // The stop's colour as stored; raises NSRangeException past the last.
    CGColor newColorStopAtIndex(std::size_t index) const;
    // The blended colour at a position, straight.
    CGColor newColorAtPosition(CGFloat position) const;
    // The colour function: premultiplied red, green, blue and alpha. A
    // blending mode the gradient does not know blends linearly.
    std::array<CGFloat, 4> evaluate(CGFloat position) const;

    void fillRect(CGRect rect, CGContext& context) const;
    void fillPathInContext(CGContext& context) const;
    void drawSwatchInRect(CGRect rect, CGContext& context) const { fillRect(rect, context); }
    Ref<CGShading> newAxialGradientInRect(CGRect rect) const;
    // Scales the context so the circles become the rectangle's inscribed
    // ellipse; callers save and restore the graphics state around it.
    Ref<CGShading> newRadialGradientInRect(CGRect rect, CGContext& context) const;

    int blendingMode() const { return blendingMode_; }
    void setBlendingMode(int mode) { blendingMode_ = mode; }
    CGFloat angle() const { return angle_; }
    void setAngle(CGFloat angle) { angle_ = angle; }
    int gradientType() const { return gradientType_; }
    void setGradientType(int type) { gradientType_ = type; }
    const Ref<CHColorSpace>& colorspace() const { return colorspace_; }
    void setColorspace(Ref<CHColorSpace> space) { colorspace_ = std::move(space); }

    void addElement(const CHGradientElement& element);
    // The removed stop, or one with position NaN when there is none.
    CHGradientElement removeElementAtIndex(std::size_t index);
    CHGradientElement removeElementAtPosition(CGFloat position);
    void removeAllElements() { elements_->clear(); }
    const CHGradientElement* elementAtIndex(std::size_t index) const;
    std::size_t elementCount() const { return elements_->size(); }

    bool isEqual(const CHGradient* other) const;
    std::uint32_t hash() const;
    Ref<CHGradient> copy() const;

    std::string classForCoder() const override { return "CHGradient"; }
    // Raises NSInvalidArchiveOperationException on a coder without keys.
    void encodeWithCoder(NSCoder& coder) const override;

private:
    // Shared with the shading functions made from this gradient, which read
    // the stops as they are when drawn.
    std::shared_ptr<std::vector<CHGradientElement>> elements_;
    Ref<CHColorSpace> colorspace_;
    int blendingMode_ = CHLinearBlendingMode;
    CGFloat angle_ = 0;
    int gradientType_ = CHGradientTypeAxial;
};

} // namespace zd
