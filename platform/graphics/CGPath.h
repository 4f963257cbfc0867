// CGPath: a path made of subpaths of lines and Bézier curves.
//
// A path is a plain value: copy it to keep it, compare it with ==. It stands
// for both of the platform's path kinds (a mutable path is simply a non-const
// CGPath). Arcs and ellipses are stored as cubic curves, so walking the
// elements yields only the five element types. Coordinates are those of the
// user space the path will be drawn in; each add operation can take a
// transform that is applied to its points first.
//
// Angles are in radians from the positive x axis towards the positive y
// axis. `clockwise` keeps the platform's meaning: false runs with growing
// angles, true against them; under the top-left origin used for screens a
// growing angle turns clockwise on screen, so the flag reads reversed there,
// exactly as on the phone.
#pragma once

#include "platform/graphics/Geometry.h"

#include <functional>
#include <span>
#include <vector>

namespace zd {

enum class CGPathElementType { MoveToPoint = 0, AddLineToPoint = 1, AddQuadCurveToPoint = 2, AddCurveToPoint = 3, CloseSubpath = 4 };

struct CGPathElement {
    CGPathElementType type = CGPathElementType::MoveToPoint;
    CGPoint points[3]{};
    // Points this element uses: 1, 1, 2, 3 and 0 by type.
    int pointCount() const;
    friend bool operator==(const CGPathElement& a, const CGPathElement& b);
};

class CGPath {
public:
    CGPath() = default;

    void moveToPoint(CGFloat x, CGFloat y, const CGAffineTransform* m = nullptr);
    void addLineToPoint(CGFloat x, CGFloat y, const CGAffineTransform* m = nullptr);
    void addQuadCurveToPoint(CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y, const CGAffineTransform* m = nullptr);
    void addCurveToPoint(CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y,
                         const CGAffineTransform* m = nullptr);
    void closeSubpath();

    void addRect(CGRect rect, const CGAffineTransform* m = nullptr);
    void addRects(std::span<const CGRect> rects, const CGAffineTransform* m = nullptr);
    // A subpath through the points: a move to the first, lines to the rest.
    void addLines(std::span<const CGPoint> points, const CGAffineTransform* m = nullptr);
    void addEllipseInRect(CGRect rect, const CGAffineTransform* m = nullptr);
    // A rectangle with elliptical corners, as one closed subpath.
    void addRoundedRect(CGRect rect, CGFloat cornerWidth, CGFloat cornerHeight, const CGAffineTransform* m = nullptr);
    // Joins the current point to the arc's start with a line (or starts a
    // subpath there when there is no current point).
    void addArc(CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise,
                const CGAffineTransform* m = nullptr);
    // The arc of `radius` tangent to the line from the current point to
    // (x1, y1) and to the line from there to (x2, y2), joined by a line to the
    // current point; a line to (x1, y1) when the lines are parallel or the
    // radius is 0.
    void addArcToPoint(CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius,
                       const CGAffineTransform* m = nullptr);
    void addPath(const CGPath& path, const CGAffineTransform* m = nullptr);

    bool isEmpty() const { return elements_.empty(); }
    // When the path is exactly one rectangle (as addRect makes it).
    bool isRect(CGRect* rect) const;
    // The end of the last element; the zero point for an empty path.
    CGPoint currentPoint() const;
    // Including control points (CGRectNull when empty).
    CGRect boundingBox() const;
    // The tight box of the curves themselves (CGRectNull when empty).
    CGRect pathBoundingBox() const;
    // Whether the point lies inside the filled path (even-odd or winding
    // rule), after transforming the path by `m`.
    bool containsPoint(CGPoint point, bool eoFill, const CGAffineTransform* m = nullptr) const;

    CGPath copyByTransformingPath(const CGAffineTransform& m) const;

    const std::vector<CGPathElement>& elements() const { return elements_; }
    void apply(const std::function<void(const CGPathElement&)>& function) const;

    friend bool operator==(const CGPath&, const CGPath&) = default;

private:
    void append(CGPathElementType type, std::initializer_list<CGPoint> points, const CGAffineTransform* m);
    bool hasCurrentPoint() const;

    std::vector<CGPathElement> elements_;
    CGPoint subpathStart_{};
};

} // namespace zd
