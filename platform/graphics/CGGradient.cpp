/*
 * Turns caller-supplied colours into sorted gradient stops and wraps colour callbacks for
 * shadings. Both gradient factories end in the constructor, which does the sorting, so stops are
 * in order however they were given. A shading only records its geometry, extend flags and
 * function; colours come later, when evaluate() is called on that function.
 */
#include "platform/graphics/CGGradient.h"

#include <algorithm>

namespace zd {

Ref<CGGradient> CGGradient::createWithColorComponents(const CGColorSpace& space, std::span<const CGFloat> components,
                                                      std::span<const CGFloat> locations, size_t count) {
    const size_t per = space.numberOfComponents() + 1;
    std::vector<Stop> stops;
    stops.reserve(count);
    // Ends early when the components run out, so a short array gives fewer stops instead of a read
    // past its end. A count of 3 with 8 RGB values gives two stops.
    for (size_t i = 0; i < count && (i + 1) * per <= components.size(); ++i) {
        const CGFloat* c = components.data() + i * per;
        std::array<CGFloat, 4> rgba = per == 2 ? std::array<CGFloat, 4>{c[0], c[0], c[0], c[1]}
                                               : std::array<CGFloat, 4>{c[0], c[1], c[2], c[3]};
        // Missing locations are spread evenly: a count of 5 gives 0, 0.25, 0.5, 0.75 and 1. A lone
        // stop sits at 0, which also avoids dividing by zero.
        CGFloat location = i < locations.size() ? locations[i]
                           : count > 1          ? CGFloat(i) / CGFloat(count - 1)
                                                : 0;
        stops.push_back({rgba, location});
    }
    return make<CGGradient>(std::move(stops));
}

Ref<CGGradient> CGGradient::createWithColors(const CGColorSpace&, std::span<const CGColor> colors,
                                             std::span<const CGFloat> locations) {
    std::vector<Stop> stops;
    stops.reserve(colors.size());
    for (size_t i = 0; i < colors.size(); ++i) {
        CGFloat location = i < locations.size() ? locations[i]
                           : colors.size() > 1  ? CGFloat(i) / CGFloat(colors.size() - 1)
                                                : 0;
        stops.push_back({colors[i].rgba(), location});
    }
    return make<CGGradient>(std::move(stops));
}

CGGradient::CGGradient(std::vector<Stop> stops) : stops_(std::move(stops)) {
    // Stability matters for hard edges: with red then blue both at 0.5, swapping them would change
    // the colour each side meets.
    std::stable_sort(stops_.begin(), stops_.end(),
                     [](const Stop& a, const Stop& b) { return a.location < b.location; });
}

std::array<CGFloat, 4> CGFunction::evaluate(CGFloat input) const {
    // Zeros stand in for a missing callback, which gives transparent black.
    CGFloat out[4] = {0, 0, 0, 0};
    if (evaluate_) evaluate_(input, out);
    std::array<CGFloat, 4> result;
    for (int i = 0; i < 4; ++i) result[i] = std::clamp(out[i], CGFloat(0), CGFloat(1));
    return result;
}

CGShading::CGShading(Kind kind, CGPoint start, CGFloat startRadius, CGPoint end, CGFloat endRadius,
                     Ref<CGFunction> function, bool extendStart, bool extendEnd)
    : kind_(kind), start_(start), end_(end), startRadius_(startRadius), endRadius_(endRadius),
      function_(std::move(function)), extendStart_(extendStart), extendEnd_(extendEnd) {}

Ref<CGShading> CGShading::createAxial(const CGColorSpace&, CGPoint start, CGPoint end, Ref<CGFunction> function,
                                      bool extendStart, bool extendEnd) {
    return make<CGShading>(Kind::Axial, start, 0, end, 0, std::move(function), extendStart, extendEnd);
}

Ref<CGShading> CGShading::createRadial(const CGColorSpace&, CGPoint start, CGFloat startRadius, CGPoint end,
                                       CGFloat endRadius, Ref<CGFunction> function, bool extendStart,
                                       bool extendEnd) {
    return make<CGShading>(Kind::Radial, start, startRadius, end, endRadius, std::move(function), extendStart,
                           extendEnd);
}

} // namespace zd
