// Geometry in points: the platform's point, size, rectangle and affine
// transform, with the rectangle functions the drawing and view code uses.
//
// The origin is the top left and y grows downwards, as on the phone.
// Rectangles may have negative sizes; the functions standardise them the
// way the platform does.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace zd {

using CGFloat = double;

struct CGPoint {
    CGFloat x = 0, y = 0;
    friend bool operator==(const CGPoint&, const CGPoint&) = default;
};

struct CGSize {
    CGFloat width = 0, height = 0;
    friend bool operator==(const CGSize&, const CGSize&) = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
    // Compares field by field and exactly, so two rectangles that cover the same area from
    // opposite corners differ here; CGRectEqualToRect treats them as equal.
    friend bool operator==(const CGRect&, const CGRect&) = default;
};

// With y growing downwards, MinYEdge is the top side and MaxYEdge the bottom.
enum class CGRectEdge { MinXEdge, MinYEdge, MaxXEdge, MaxYEdge };

// Positive amounts move a side inwards and negative ones outwards, as UIEdgeInsetsInsetRect
// applies them. UIEdgeInsetsMake fills the fields by position, so their order here must match its
// arguments.
struct UIEdgeInsets {
    CGFloat top = 0, left = 0, bottom = 0, right = 0;
    friend bool operator==(const UIEdgeInsets&, const UIEdgeInsets&) = default;
};

inline constexpr CGPoint CGPointZero{};
inline constexpr CGSize CGSizeZero{};
inline constexpr CGRect CGRectZero{};
// The infinite origin marks the absence of a rectangle, unlike CGRectZero, which is an empty one
// at a real place. Check with CGRectIsNull before subtracting sides, since infinity minus infinity
// is NaN.
inline constexpr CGRect CGRectNull{{std::numeric_limits<CGFloat>::infinity(), std::numeric_limits<CGFloat>::infinity()},
                                   {0, 0}};

inline CGPoint CGPointMake(CGFloat x, CGFloat y) { return {x, y}; }
inline CGSize CGSizeMake(CGFloat w, CGFloat h) { return {w, h}; }
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat w, CGFloat h) { return {{x, y}, {w, h}}; }
inline UIEdgeInsets UIEdgeInsetsMake(CGFloat t, CGFloat l, CGFloat b, CGFloat r) { return {t, l, b, r}; }

// Makes the origin the corner with the smallest coordinates, each axis on its own: x 10 with width
// -4 becomes x 6 with width 4, the same span from 6 to 10.
inline CGRect CGRectStandardize(CGRect r) {
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

// One infinite coordinate is enough, so a null rectangle moved by a finite offset is still null.
inline bool CGRectIsNull(CGRect r) { return std::isinf(r.origin.x) || std::isinf(r.origin.y); }
// Only a size of exactly 0 counts as empty; a negative one still covers an area once standardised.
inline bool CGRectIsEmpty(CGRect r) { return CGRectIsNull(r) || r.size.width == 0 || r.size.height == 0; }
inline CGFloat CGRectGetMinX(CGRect r) { return CGRectStandardize(r).origin.x; }
inline CGFloat CGRectGetMinY(CGRect r) { return CGRectStandardize(r).origin.y; }
inline CGFloat CGRectGetWidth(CGRect r) { return std::fabs(r.size.width); }
inline CGFloat CGRectGetHeight(CGRect r) { return std::fabs(r.size.height); }
inline CGFloat CGRectGetMaxX(CGRect r) { return CGRectGetMinX(r) + CGRectGetWidth(r); }
inline CGFloat CGRectGetMaxY(CGRect r) { return CGRectGetMinY(r) + CGRectGetHeight(r); }
// Measured from the standardised left side, so x 10 with width -4 has its middle at 8.
inline CGFloat CGRectGetMidX(CGRect r) { return CGRectGetMinX(r) + CGRectGetWidth(r) / 2; }
inline CGFloat CGRectGetMidY(CGRect r) { return CGRectGetMinY(r) + CGRectGetHeight(r) / 2; }

inline CGRect CGRectOffset(CGRect r, CGFloat dx, CGFloat dy) {
    r.origin.x += dx;
    r.origin.y += dy;
    return r;
}

// Moves all four sides inwards, which is why each size loses twice the amount; negative amounts
// grow the rectangle.
inline CGRect CGRectInset(CGRect r, CGFloat dx, CGFloat dy) {
    r = CGRectStandardize(r);
    r.origin.x += dx;
    r.origin.y += dy;
    r.size.width -= 2 * dx;
    r.size.height -= 2 * dy;
    // Sides that cross leave nothing, but sides that just meet leave a real, empty rectangle:
    // width 10 inset by 5 gives width 0, by 6 gives CGRectNull.
    if (r.size.width < 0 || r.size.height < 0) return CGRectNull;
    return r;
}

// Works on the rectangle as given, without standardising it. Insets larger than the size leave a
// negative size rather than CGRectNull: width 10 with 8 on the left and right comes out as -6.
inline CGRect UIEdgeInsetsInsetRect(CGRect r, UIEdgeInsets insets) {
    r.origin.x += insets.left;
    r.origin.y += insets.top;
    r.size.width -= insets.left + insets.right;
    r.size.height -= insets.top + insets.bottom;
    return r;
}

// The left and top sides belong to the rectangle, the right and bottom do not, so a point on the
// border shared by two adjoining rectangles falls in just one of them. An empty rectangle contains
// no point.
inline bool CGRectContainsPoint(CGRect r, CGPoint p) {
    return p.x >= CGRectGetMinX(r) && p.x < CGRectGetMaxX(r) && p.y >= CGRectGetMinY(r) && p.y < CGRectGetMaxY(r);
}

inline CGRect CGRectIntersection(CGRect a, CGRect b) {
    if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectNull;
    CGFloat x1 = std::max(CGRectGetMinX(a), CGRectGetMinX(b));
    CGFloat y1 = std::max(CGRectGetMinY(a), CGRectGetMinY(b));
    CGFloat x2 = std::min(CGRectGetMaxX(a), CGRectGetMaxX(b));
    CGFloat y2 = std::min(CGRectGetMaxY(a), CGRectGetMaxY(b));
    // Strictly less, so rectangles that only touch give a rectangle of no area: spans 0 to 10 and
    // 10 to 20 meet at x 10 with width 0, which is not null.
    if (x2 < x1 || y2 < y1) return CGRectNull;
    return CGRectMake(x1, y1, x2 - x1, y2 - y1);
}

// Touching sides do not count as an intersection, hence the test for emptiness on top of the one
// for null.
inline bool CGRectIntersectsRect(CGRect a, CGRect b) {
    CGRect i = CGRectIntersection(a, b);
    return !CGRectIsNull(i) && !CGRectIsEmpty(i);
}

// A null rectangle adds nothing, so CGRectNull is the value to start from when gathering bounds.
// An empty one that is not null still counts: a zero-sized rectangle at (50, 50) stretches a 10 by
// 10 one at the origin to 50 by 50.
inline CGRect CGRectUnion(CGRect a, CGRect b) {
    if (CGRectIsNull(a)) return CGRectStandardize(b);
    if (CGRectIsNull(b)) return CGRectStandardize(a);
    CGFloat x1 = std::min(CGRectGetMinX(a), CGRectGetMinX(b));
    CGFloat y1 = std::min(CGRectGetMinY(a), CGRectGetMinY(b));
    CGFloat x2 = std::max(CGRectGetMaxX(a), CGRectGetMaxX(b));
    CGFloat y2 = std::max(CGRectGetMaxY(a), CGRectGetMaxY(b));
    return CGRectMake(x1, y1, x2 - x1, y2 - y1);
}

inline bool CGRectEqualToRect(CGRect a, CGRect b) { return CGRectStandardize(a) == CGRectStandardize(b); }

// Grows to the nearest whole coordinates around the rectangle. The far side is rounded rather than
// the width: x 1.5 with width 2 ends at 3.5, so the result runs from 1 to 4, with width 3.
inline CGRect CGRectIntegral(CGRect r) {
    // Subtracting the infinite sides below would make the size NaN.
    if (CGRectIsNull(r)) return r;
    r = CGRectStandardize(r);
    CGFloat x1 = std::floor(r.origin.x), y1 = std::floor(r.origin.y);
    CGFloat x2 = std::ceil(r.origin.x + r.size.width), y2 = std::ceil(r.origin.y + r.size.height);
    return CGRectMake(x1, y1, x2 - x1, y2 - y1);
}

// Splits r at `amount` from `edge` into the slice and the remainder.
inline void CGRectDivide(CGRect r, CGRect* slice, CGRect* remainder, CGFloat amount, CGRectEdge edge) {
    r = CGRectStandardize(r);
    CGFloat extent = (edge == CGRectEdge::MinXEdge || edge == CGRectEdge::MaxXEdge) ? r.size.width : r.size.height;
    // An amount beyond the extent gives the whole rectangle as the slice, and a negative one gives
    // an empty slice, so neither part gets a negative size.
    amount = std::clamp(amount, CGFloat(0), extent);
    CGRect s = r, rest = r;
    switch (edge) {
    case CGRectEdge::MinXEdge: s.size.width = amount; rest.origin.x += amount; rest.size.width -= amount; break;
    // Cutting at a far edge moves the slice and leaves the remainder's origin alone: 30 off the
    // right of a width of 100 from x 0 gives a slice from 70 to 100 and a remainder from 0 to 70.
    case CGRectEdge::MaxXEdge: s.origin.x += r.size.width - amount; s.size.width = amount; rest.size.width -= amount; break;
    case CGRectEdge::MinYEdge: s.size.height = amount; rest.origin.y += amount; rest.size.height -= amount; break;
    case CGRectEdge::MaxYEdge: s.origin.y += r.size.height - amount; s.size.height = amount; rest.size.height -= amount; break;
    }
    // Either result may be left out by passing null.
    if (slice) *slice = s;
    if (remainder) *remainder = rest;
}

// x' = a*x + c*y + tx, y' = b*x + d*y + ty
struct CGAffineTransform {
    // The defaults form the identity. The functions below fill these by position, so the order
    // matters.
    CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    friend bool operator==(const CGAffineTransform&, const CGAffineTransform&) = default;
};

inline constexpr CGAffineTransform CGAffineTransformIdentity{};

inline CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d, CGFloat tx, CGFloat ty) {
    return {a, b, c, d, tx, ty};
}
inline CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty) { return {1, 0, 0, 1, tx, ty}; }
inline CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }
// Sends (1, 0) to (cos, sin): a quarter turn takes it to about (0, 1), which points down, so
// positive angles turn clockwise on screen.
inline CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle) {
    CGFloat s = std::sin(angle), c = std::cos(angle);
    return {c, s, -s, c, 0, 0};
}
// An exact comparison: a full turn built from sin and cos can miss the identity by a rounding
// error.
inline bool CGAffineTransformIsIdentity(CGAffineTransform t) { return t == CGAffineTransformIdentity; }

// t1 then t2.
inline CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2) {
    return {t1.a * t2.a + t1.b * t2.c,         t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,         t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}
// The new step is applied before t, so it is measured in t's own units: translating a scale of 2
// by 5 moves the origin by 10. CGAffineTransformScale and CGAffineTransformRotate put their step
// first in the same way.
inline CGAffineTransform CGAffineTransformTranslate(CGAffineTransform t, CGFloat tx, CGFloat ty) {
    return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), t);
}
inline CGAffineTransform CGAffineTransformScale(CGAffineTransform t, CGFloat sx, CGFloat sy) {
    return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), t);
}
inline CGAffineTransform CGAffineTransformRotate(CGAffineTransform t, CGFloat angle) {
    return CGAffineTransformConcat(CGAffineTransformMakeRotation(angle), t);
}
inline CGAffineTransform CGAffineTransformInvert(CGAffineTransform t) {
    CGFloat det = t.a * t.d - t.b * t.c;
    // A transform that flattens the plane, such as a scale by 0, has no inverse and comes back
    // unchanged. A caller that must tell the cases apart has to check the determinant itself.
    if (det == 0) return t;
    return {t.d / det, -t.b / det, -t.c / det, t.a / det, (t.c * t.ty - t.d * t.tx) / det,
            (t.b * t.tx - t.a * t.ty) / det};
}
inline CGPoint CGPointApplyAffineTransform(CGPoint p, CGAffineTransform t) {
    return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}
// A size has no position, so the translation is left out. Either side can come out negative, as
// under a mirroring scale.
inline CGSize CGSizeApplyAffineTransform(CGSize s, CGAffineTransform t) {
    return {t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height};
}
// The bounding box of the transformed rectangle.
inline CGRect CGRectApplyAffineTransform(CGRect r, CGAffineTransform t) {
    // Infinite corners times a zero coefficient would give NaN.
    if (CGRectIsNull(r)) return r;
    r = CGRectStandardize(r);
    // All four corners are needed, as a rotation can make any of them the outermost. A 10 by 10
    // square turned by 45 degrees gets a box about 14.14 wide, so applying the inverse to the
    // result need not give the first rectangle back.
    CGPoint p[4] = {CGPointApplyAffineTransform(r.origin, t),
                    CGPointApplyAffineTransform({r.origin.x + r.size.width, r.origin.y}, t),
                    CGPointApplyAffineTransform({r.origin.x, r.origin.y + r.size.height}, t),
                    CGPointApplyAffineTransform({r.origin.x + r.size.width, r.origin.y + r.size.height}, t)};
    CGFloat x1 = p[0].x, x2 = p[0].x, y1 = p[0].y, y2 = p[0].y;
    for (const CGPoint& q : p) {
        x1 = std::min(x1, q.x);
        x2 = std::max(x2, q.x);
        y1 = std::min(y1, q.y);
        y2 = std::max(y2, q.y);
    }
    return CGRectMake(x1, y1, x2 - x1, y2 - y1);
}

} // namespace zd
