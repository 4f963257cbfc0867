// Gradients and shadings: colour ramps for the drawing context.
//
// A CGGradient is a list of colour stops (RGBA with locations from 0 to 1),
// drawn along an axis or between two circles by CGContext::drawLinearGradient
// and drawRadialGradient. A CGShading instead asks a CGFunction for the
// colour at each position of the domain, so callers can blend any way they
// like; CGContext::drawShading paints it. Both keep the platform's extend
// flags: without them nothing is painted before the start or after the end.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/CGColor.h"
#include "platform/graphics/Geometry.h"

#include <array>
#include <functional>
#include <span>
#include <vector>

namespace zd {

class CGGradient : public Object {
public:
    struct Stop {
        std::array<CGFloat, 4> rgba;
        CGFloat location;
    };

    // `components` holds count groups of the space's components and alpha
    // (4 per stop for RGB, 2 for grey); `locations` is empty (stops spread
    // evenly from 0 to 1) or holds count locations.
    static Ref<CGGradient> createWithColorComponents(const CGColorSpace& space, std::span<const CGFloat> components,
                                                     std::span<const CGFloat> locations, size_t count);
    static Ref<CGGradient> createWithColors(const CGColorSpace& space, std::span<const CGColor> colors,
                                            std::span<const CGFloat> locations = {});

    explicit CGGradient(std::vector<Stop> stops);
    // Ordered by location; equal locations keep their given order.
    const std::vector<Stop>& stops() const { return stops_; }

private:
    std::vector<Stop> stops_;
};

enum CGGradientDrawingOptions : unsigned {
    kCGGradientDrawsBeforeStartLocation = 1u << 0,
    kCGGradientDrawsAfterEndLocation = 1u << 1,
};

// One input, four outputs (red, green, blue, alpha, straight).
class CGFunction : public Object {
public:
    using Evaluate = std::function<void(CGFloat input, CGFloat* rgbaOut)>;

    CGFunction(CGFloat domainStart, CGFloat domainEnd, Evaluate evaluate)
        : domainStart_(domainStart), domainEnd_(domainEnd), evaluate_(std::move(evaluate)) {}

    CGFloat domainStart() const { return domainStart_; }
    CGFloat domainEnd() const { return domainEnd_; }
    // Clamps each output to 0..1, as the platform does with its range.
    std::array<CGFloat, 4> evaluate(CGFloat input) const;

private:
    CGFloat domainStart_, domainEnd_;
    Evaluate evaluate_;
};

class CGShading : public Object {
public:
    enum class Kind { Axial, Radial };

    static Ref<CGShading> createAxial(const CGColorSpace& space, CGPoint start, CGPoint end,
                                      Ref<CGFunction> function, bool extendStart, bool extendEnd);
    static Ref<CGShading> createRadial(const CGColorSpace& space, CGPoint start, CGFloat startRadius, CGPoint end,
                                       CGFloat endRadius, Ref<CGFunction> function, bool extendStart, bool extendEnd);

    Kind kind() const { return kind_; }
    CGPoint start() const { return start_; }
    CGPoint end() const { return end_; }
    CGFloat startRadius() const { return startRadius_; }
    CGFloat endRadius() const { return endRadius_; }
    const Ref<CGFunction>& function() const { return function_; }
    bool extendStart() const { return extendStart_; }
    bool extendEnd() const { return extendEnd_; }

    CGShading(Kind kind, CGPoint start, CGFloat startRadius, CGPoint end, CGFloat endRadius,
              Ref<CGFunction> function, bool extendStart, bool extendEnd);

private:
    Kind kind_;
    CGPoint start_, end_;
    CGFloat startRadius_, endRadius_;
    Ref<CGFunction> function_;
    bool extendStart_, extendEnd_;
};

} // namespace zd
