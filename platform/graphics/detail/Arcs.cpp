/*
 * Computes arcs as signed sweeps, positive for growing angles, either from two angles or from a
 * corner and a radius.
 */
#include "platform/graphics/detail/Arcs.h"

#include <cmath>

namespace zd::detail {

namespace {
constexpr CGFloat twoPi = 6.283185307179586;
}

CGFloat arcSweep(CGFloat startAngle, CGFloat endAngle, bool clockwise) {
    CGFloat d = endAngle - startAngle;
    if (!clockwise) {
        // fmod keeps the sign, so the added turn makes the sweep positive: -π/2 becomes 3π/2, and
        // exactly -2π a full turn, not zero.
        if (d < 0) d = std::fmod(d, twoPi) + twoPi;
        if (d > twoPi) d = twoPi;
    } else {
        if (d > 0) d = std::fmod(d, twoPi) - twoPi;
        if (d < -twoPi) d = -twoPi;
    }
    return d;
}

std::optional<TangentArc> tangentArc(CGPoint p0, CGPoint p1, CGPoint p2, CGFloat radius) {
    if (radius <= 0) return std::nullopt;
    CGFloat ax = p0.x - p1.x, ay = p0.y - p1.y, bx = p2.x - p1.x, by = p2.y - p1.y;
    CGFloat la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    if (la == 0 || lb == 0) return std::nullopt;
    ax /= la; ay /= la; bx /= lb; by /= lb;
    const CGFloat cross = ax * by - ay * bx;
    // The cross product of unit vectors is the corner's sine; near zero the points are collinear
    // and the divisions below break down.
    if (std::fabs(cross) < 1e-12) return std::nullopt;
    const CGFloat cosTheta = std::clamp(ax * bx + ay * by, CGFloat(-1), CGFloat(1));
    const CGFloat theta = std::acos(cosTheta);  // angle at the corner
    // At a right-angled corner tan(π/4) is 1, so both tangent points lie one radius from p1.
    const CGFloat dist = radius / std::tan(theta / 2);
    CGPoint t1{p1.x + ax * dist, p1.y + ay * dist};
    CGPoint t2{p1.x + bx * dist, p1.y + by * dist};
    CGFloat mx = ax + bx, my = ay + by;
    const CGFloat lm = std::hypot(mx, my);
    mx /= lm; my /= lm;
    const CGFloat centerDist = radius / std::sin(theta / 2);
    CGPoint center{p1.x + mx * centerDist, p1.y + my * centerDist};
    const CGFloat a0 = std::atan2(t1.y - center.y, t1.x - center.x);
    const CGFloat a1 = std::atan2(t2.y - center.y, t2.x - center.x);
    // The path turns from direction -a to direction b; the arc follows that turn.
    const CGFloat turn = (-ax) * by - (-ay) * bx;
    CGFloat sweep = a1 - a0;
    // atan2 jumps at ±π: from 3π/4 to -3π/4 the difference is -3π/2, which a positive turn lifts
    // to π/2.
    if (turn > 0) {
        while (sweep < 0) sweep += twoPi;
    } else {
        while (sweep > 0) sweep -= twoPi;
    }
    return TangentArc{t1, center, a0, sweep};
}

} // namespace zd::detail
