// Arc geometry shared by CGPath and the drawing context (private).
#pragma once

#include "platform/graphics/Geometry.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zd::detail {

// The signed sweep from startAngle to endAngle with the platform's
// clockwise flag (false: growing angles), at most one full turn.
CGFloat arcSweep(CGFloat startAngle, CGFloat endAngle, bool clockwise);

// Calls curve(cp1, cp2, end) for cubic pieces of at most a quarter turn
// each that together trace the arc.
template <typename Curve>
void arcToCurves(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat sweep, Curve&& curve);

struct TangentArc {
    CGPoint start;  // where the line from the current point ends
    CGPoint center;
    CGFloat startAngle;
    CGFloat sweep;
};

// The arc of addArcToPoint, or nullopt when it degenerates to a line to p1.
std::optional<TangentArc> tangentArc(CGPoint p0, CGPoint p1, CGPoint p2, CGFloat radius);

template <typename Curve>
void arcToCurves(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat sweep, Curve&& curve) {
    constexpr CGFloat quarter = 1.5707963267948966;
    int pieces = static_cast<int>(std::ceil(std::fabs(sweep) / quarter - 1e-9));
    if (pieces < 1) pieces = 1;
    const CGFloat step = sweep / pieces;
    const CGFloat k = 4.0 / 3.0 * std::tan(step / 4);
    CGFloat a0 = startAngle;
    for (int i = 0; i < pieces; ++i) {
        const CGFloat a1 = (i == pieces - 1) ? startAngle + sweep : a0 + step;
        const CGFloat c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        CGPoint p0{center.x + radius * c0, center.y + radius * s0};
        CGPoint p1{center.x + radius * c1, center.y + radius * s1};
        CGPoint cp1{p0.x - k * radius * s0, p0.y + k * radius * c0};
        CGPoint cp2{p1.x + k * radius * s1, p1.y - k * radius * c1};
        curve(cp1, cp2, p1);
        a0 = a1;
    }
}

} // namespace zd::detail
