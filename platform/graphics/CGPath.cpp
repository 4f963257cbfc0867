/*
 * Records paths as a list of moves, lines, curves and closes, and answers geometric questions
 * about them. The building methods reach append(), which applies the optional transform once and
 * stores the result, so elements_ and subpathStart_ are both in final coordinates. Rectangles,
 * ellipses and arcs are broken into those same basic elements, and nothing remembers the original
 * shape; isRect() has to recognise it from the elements. Hit testing flattens curves into short
 * lines, while pathBoundingBox() solves for their exact extremes.
 */
#include "platform/graphics/CGPath.h"

#include "platform/graphics/detail/Arcs.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {

CGPoint transformed(CGPoint p, const CGAffineTransform* m) { return m ? CGPointApplyAffineTransform(p, *m) : p; }

// Calls line(a, b) for short straight pieces tracing every subpath, closed.
template <typename Line>
void flatten(const std::vector<CGPathElement>& elements, Line&& line) {
    CGPoint current{}, start{};
    bool open = false;
    // Open subpaths get a closing line too, because the winding count needs complete loops.
    // Setting current to start makes a second call harmless, as when a move follows an explicit
    // close.
    auto close = [&] {
        if (open && (current.x != start.x || current.y != start.y)) line(current, start);
        current = start;
    };
    // Each curve becomes 16 chords, so hits very near a curved edge are approximate. The last step
    // has t = 1 and u = 0, which lands exactly on the end point and leaves no gap before the next
    // piece.
    constexpr int steps = 16;
    for (const CGPathElement& e : elements) {
        switch (e.type) {
        case CGPathElementType::MoveToPoint:
            close();
            current = start = e.points[0];
            open = true;
            break;
        case CGPathElementType::AddLineToPoint:
            line(current, e.points[0]);
            current = e.points[0];
            break;
        case CGPathElementType::AddQuadCurveToPoint: {
            CGPoint prev = current;
            for (int i = 1; i <= steps; ++i) {
                CGFloat t = CGFloat(i) / steps, u = 1 - t;
                CGPoint p{u * u * current.x + 2 * u * t * e.points[0].x + t * t * e.points[1].x,
                          u * u * current.y + 2 * u * t * e.points[0].y + t * t * e.points[1].y};
                line(prev, p);
                prev = p;
            }
            current = e.points[1];
            break;
        }
        case CGPathElementType::AddCurveToPoint: {
            CGPoint prev = current;
            for (int i = 1; i <= steps; ++i) {
                CGFloat t = CGFloat(i) / steps, u = 1 - t;
                CGFloat a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                CGPoint p{a * current.x + b * e.points[0].x + c * e.points[1].x + d * e.points[2].x,
                          a * current.y + b * e.points[0].y + c * e.points[1].y + d * e.points[2].y};
                line(prev, p);
                prev = p;
            }
            current = e.points[2];
            break;
        }
        case CGPathElementType::CloseSubpath:
            close();
            break;
        }
    }
    close();
}

// Extremes of one coordinate of a cubic on 0..1 (the roots of its derivative).
void cubicExtrema(CGFloat p0, CGFloat p1, CGFloat p2, CGFloat p3, CGFloat& lo, CGFloat& hi) {
    auto at = [&](CGFloat t) {
        CGFloat u = 1 - t;
        return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
    };
    auto consider = [&](CGFloat t) {
        if (t > 0 && t < 1) {
            CGFloat v = at(t);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    };
    // Coefficients of a*t*t + b*t + c, the derivative divided by 3; the common factor does not
    // move the roots.
    CGFloat a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
    // With a near zero the derivative is linear, and the quadratic formula would divide by almost
    // nothing. If b is near zero as well, there is no single turning point to add.
    if (std::fabs(a) < 1e-12) {
        if (std::fabs(b) > 1e-12) consider(-c / b);
        return;
    }
    CGFloat disc = b * b - 4 * a * c;
    // No real root means the coordinate runs one way along the whole curve, so its ends are
    // already the extremes.
    if (disc < 0) return;
    CGFloat root = std::sqrt(disc);
    consider((-b + root) / (2 * a));
    consider((-b - root) / (2 * a));
}

} // namespace

// Says how many entries of points are in use; comparison, currentPoint() and boundingBox() rely on
// it to ignore the rest.
int CGPathElement::pointCount() const {
    switch (type) {
    case CGPathElementType::MoveToPoint:
    case CGPathElementType::AddLineToPoint: return 1;
    case CGPathElementType::AddQuadCurveToPoint: return 2;
    case CGPathElementType::AddCurveToPoint: return 3;
    case CGPathElementType::CloseSubpath: return 0;
    }
    return 0;
}

bool operator==(const CGPathElement& a, const CGPathElement& b) {
    if (a.type != b.type) return false;
    for (int i = 0; i < a.pointCount(); ++i)
        if (!(a.points[i] == b.points[i])) return false;
    return true;
}

// Stays true after a close, since drawing can go on from the closed subpath's start.
bool CGPath::hasCurrentPoint() const { return !elements_.empty(); }

void CGPath::append(CGPathElementType type, std::initializer_list<CGPoint> points, const CGAffineTransform* m) {
    CGPathElement e;
    e.type = type;
    int i = 0;
    for (CGPoint p : points) e.points[i++] = transformed(p, m);
    // Kept after the transform, so the move inserted below can use it as it stands; transforming
    // it again would misplace the start.
    if (type == CGPathElementType::MoveToPoint) subpathStart_ = e.points[0];
    // A drawing element after a close starts from the closed subpath's start.
    if (type != CGPathElementType::MoveToPoint && type != CGPathElementType::CloseSubpath && !elements_.empty() &&
        elements_.back().type == CGPathElementType::CloseSubpath) {
        CGPathElement move;
        move.points[0] = subpathStart_;
        elements_.push_back(move);
    }
    elements_.push_back(e);
}

void CGPath::moveToPoint(CGFloat x, CGFloat y, const CGAffineTransform* m) {
    append(CGPathElementType::MoveToPoint, {{x, y}}, m);
}

void CGPath::addLineToPoint(CGFloat x, CGFloat y, const CGAffineTransform* m) {
    // A line with nothing before it has no start, so its end becomes the first point of a new
    // subpath.
    if (!hasCurrentPoint()) return moveToPoint(x, y, m);
    append(CGPathElementType::AddLineToPoint, {{x, y}}, m);
}

void CGPath::addQuadCurveToPoint(CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y, const CGAffineTransform* m) {
    // On an empty path the curve starts at its own first control point, so the path still begins
    // with a move as the other methods expect.
    if (!hasCurrentPoint()) moveToPoint(cpx, cpy, m);
    append(CGPathElementType::AddQuadCurveToPoint, {{cpx, cpy}, {x, y}}, m);
}

void CGPath::addCurveToPoint(CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y,
                             const CGAffineTransform* m) {
    if (!hasCurrentPoint()) moveToPoint(cp1x, cp1y, m);
    append(CGPathElementType::AddCurveToPoint, {{cp1x, cp1y}, {cp2x, cp2y}, {x, y}}, m);
}

void CGPath::closeSubpath() {
    // Closing an empty path or closing twice adds nothing, so two closes never stand side by side.
    if (!hasCurrentPoint() || elements_.back().type == CGPathElementType::CloseSubpath) return;
    append(CGPathElementType::CloseSubpath, {}, nullptr);
}

void CGPath::addRect(CGRect rect, const CGAffineTransform* m) {
    // Negative sizes are turned round first: origin (10, 10) with size (-4, -2) becomes origin (6,
    // 8) with size (4, 2). The corner order therefore doesn't depend on the signs given.
    rect = CGRectStandardize(rect);
    const CGFloat x1 = rect.origin.x, y1 = rect.origin.y;
    const CGFloat x2 = x1 + rect.size.width, y2 = y1 + rect.size.height;
    moveToPoint(x1, y1, m);
    append(CGPathElementType::AddLineToPoint, {{x2, y1}}, m);
    append(CGPathElementType::AddLineToPoint, {{x2, y2}}, m);
    append(CGPathElementType::AddLineToPoint, {{x1, y2}}, m);
    // Makes five elements in all, the exact pattern isRect() looks for.
    closeSubpath();
}

void CGPath::addRects(std::span<const CGRect> rects, const CGAffineTransform* m) {
    for (const CGRect& r : rects) addRect(r, m);
}

void CGPath::addLines(std::span<const CGPoint> points, const CGAffineTransform* m) {
    if (points.empty()) return;
    // Starts a new subpath even if one is open, and leaves it open at the last point. A single
    // point gives just a move.
    moveToPoint(points[0].x, points[0].y, m);
    for (size_t i = 1; i < points.size(); ++i) addLineToPoint(points[i].x, points[i].y, m);
}

void CGPath::addEllipseInRect(CGRect rect, const CGAffineTransform* m) {
    rect = CGRectStandardize(rect);
    const CGFloat rx = rect.size.width / 2, ry = rect.size.height / 2;
    const CGPoint c{rect.origin.x + rx, rect.origin.y + ry};
    // A unit circle scaled into the rectangle; the platform starts at the
    // rightmost point and runs with growing angles.
    CGAffineTransform local = CGAffineTransformMake(rx, 0, 0, ry, c.x, c.y);
    // The unit circle is scaled and placed first, then the caller's transform applies; the reverse
    // order would distort the caller's transform. For a rect at 0, 0 of size 4 by 2, the point (1,
    // 0) lands on (4, 1).
    if (m) local = CGAffineTransformConcat(local, *m);
    moveToPoint(1, 0, &local);
    detail::arcToCurves({0, 0}, 1, 0, 6.283185307179586, [&](CGPoint a, CGPoint b, CGPoint p) {
        append(CGPathElementType::AddCurveToPoint, {a, b, p}, &local);
    });
    closeSubpath();
}

void CGPath::addRoundedRect(CGRect rect, CGFloat cw, CGFloat ch, const CGAffineTransform* m) {
    rect = CGRectStandardize(rect);
    // Corners can take up at most half of each side: a width of 10 limits cw = 8 to 5. Negative
    // values become 0, and then the shape is a plain rectangle.
    cw = std::clamp(cw, CGFloat(0), rect.size.width / 2);
    ch = std::clamp(ch, CGFloat(0), rect.size.height / 2);
    if (cw == 0 || ch == 0) return addRect(rect, m);
    const CGFloat x1 = rect.origin.x, y1 = rect.origin.y;
    const CGFloat x2 = x1 + rect.size.width, y2 = y1 + rect.size.height;
    // Each corner is a quarter of a unit circle scaled to (cw, ch).
    auto corner = [&](CGFloat cx, CGFloat cy, CGFloat startAngle) {
        CGAffineTransform local = CGAffineTransformMake(cw, 0, 0, ch, cx, cy);
        if (m) local = CGAffineTransformConcat(local, *m);
        detail::arcToCurves({0, 0}, 1, startAngle, 1.5707963267948966, [&](CGPoint a, CGPoint b, CGPoint p) {
            append(CGPathElementType::AddCurveToPoint, {a, b, p}, &local);
        });
    };
    // Starts on the right edge just past the corner at (x2, y1), and each line ends where the next
    // quarter circle begins. The start angles rise by a quarter turn, and the last corner arrives
    // back at this point. At the largest corner sizes some lines have zero length but are still
    // stored.
    moveToPoint(x2, y1 + ch, m);
    append(CGPathElementType::AddLineToPoint, {{x2, y2 - ch}}, m);
    corner(x2 - cw, y2 - ch, 0);
    append(CGPathElementType::AddLineToPoint, {{x1 + cw, y2}}, m);
    corner(x1 + cw, y2 - ch, 1.5707963267948966);
    append(CGPathElementType::AddLineToPoint, {{x1, y1 + ch}}, m);
    corner(x1 + cw, y1 + ch, 3.141592653589793);
    append(CGPathElementType::AddLineToPoint, {{x2 - cw, y1}}, m);
    corner(x2 - cw, y1 + ch, 4.71238898038469);
    closeSubpath();
}

void CGPath::addArc(CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise,
                    const CGAffineTransform* m) {
    const CGFloat sweep = detail::arcSweep(startAngle, endAngle, clockwise);
    const CGFloat sx = x + radius * std::cos(startAngle), sy = y + radius * std::sin(startAngle);
    // An open subpath is joined to the arc by a line. After a close the arc begins a new subpath
    // at its own start, and this explicit move keeps append() from adding one at the old start.
    if (hasCurrentPoint() && elements_.back().type != CGPathElementType::CloseSubpath)
        addLineToPoint(sx, sy, m);
    else
        moveToPoint(sx, sy, m);
    // A degenerate arc leaves only the line or move to its start point.
    if (sweep == 0 || radius == 0) return;
    detail::arcToCurves({x, y}, radius, startAngle, sweep, [&](CGPoint a, CGPoint b, CGPoint p) {
        append(CGPathElementType::AddCurveToPoint, {a, b, p}, m);
    });
}

void CGPath::addArcToPoint(CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius,
                           const CGAffineTransform* m) {
    if (!hasCurrentPoint()) return moveToPoint(x1, y1, m);
    // The current point is stored transformed; the arc is built in the
    // caller's space, so bring it back first.
    CGPoint current = currentPoint();
    if (m) current = CGPointApplyAffineTransform(current, CGAffineTransformInvert(*m));
    auto arc = detail::tangentArc(current, {x1, y1}, {x2, y2}, radius);
    // Without a usable tangent arc the corner stays sharp, and the path simply runs to the corner
    // point.
    if (!arc) return addLineToPoint(x1, y1, m);
    append(CGPathElementType::AddLineToPoint, {arc->start}, m);
    detail::arcToCurves(arc->center, radius, arc->startAngle, arc->sweep, [&](CGPoint a, CGPoint b, CGPoint p) {
        append(CGPathElementType::AddCurveToPoint, {a, b, p}, m);
    });
}

void CGPath::addPath(const CGPath& path, const CGAffineTransform* m) {
    // Replays the elements through append() instead of copying the list, so points are transformed
    // and subpathStart_ follows each move.
    for (const CGPathElement& e : path.elements_) {
        switch (e.type) {
        case CGPathElementType::MoveToPoint: append(e.type, {e.points[0]}, m); break;
        case CGPathElementType::AddLineToPoint: append(e.type, {e.points[0]}, m); break;
        case CGPathElementType::AddQuadCurveToPoint: append(e.type, {e.points[0], e.points[1]}, m); break;
        case CGPathElementType::AddCurveToPoint: append(e.type, {e.points[0], e.points[1], e.points[2]}, m); break;
        case CGPathElementType::CloseSubpath: closeSubpath(); break;
        }
    }
}

bool CGPath::isRect(CGRect* rect) const {
    // Only a move, three lines and a close qualify; four points left open, or a fourth line drawn
    // in place of the close, do not.
    if (elements_.size() != 5 || elements_[0].type != CGPathElementType::MoveToPoint ||
        elements_[4].type != CGPathElementType::CloseSubpath)
        return false;
    CGPoint p[4];
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && elements_[i].type != CGPathElementType::AddLineToPoint) return false;
        p[i] = elements_[i].points[0];
    }
    // Either edge may come first, so both drawing directions and quarter turns are accepted. The
    // comparisons are exact, so even rounding from a transform can make this fail.
    const bool horizontalFirst = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
    const bool verticalFirst = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
    if (!horizontalFirst && !verticalFirst) return false;
    // The first and third points are opposite corners, and their difference may be negative.
    // Corners (5, 5) and (1, 2) give size (-4, -3), which becomes origin (1, 2) with size (4, 3).
    if (rect) *rect = CGRectStandardize(CGRectMake(p[0].x, p[0].y, p[2].x - p[0].x, p[2].y - p[0].y));
    return true;
}

CGPoint CGPath::currentPoint() const {
    if (elements_.empty()) return CGPointZero;
    const CGPathElement& e = elements_.back();
    // A close has no points of its own, so indexing by its count would go below zero.
    if (e.type == CGPathElementType::CloseSubpath) return subpathStart_;
    return e.points[e.pointCount() - 1];
}

CGRect CGPath::boundingBox() const {
    CGRect box = CGRectNull;
    // Includes control points, so the box can be larger than the drawn curve. A curve from (0, 0)
    // to (10, 0) with controls (0, 10) and (10, 10) gives height 10 here but 7.5 from
    // pathBoundingBox().
    for (const CGPathElement& e : elements_)
        for (int i = 0; i < e.pointCount(); ++i) box = CGRectUnion(box, CGRectMake(e.points[i].x, e.points[i].y, 0, 0));
    return box;
}

CGRect CGPath::pathBoundingBox() const {
    if (elements_.empty()) return CGRectNull;
    // Reversed infinities let the first point set all four edges. The path is not empty and begins
    // with a move, so they are replaced before the result is built.
    CGFloat x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
    auto add = [&](CGPoint p) {
        x1 = std::min(x1, p.x); x2 = std::max(x2, p.x);
        y1 = std::min(y1, p.y); y2 = std::max(y2, p.y);
    };
    CGPoint current{};
    for (const CGPathElement& e : elements_) {
        switch (e.type) {
        case CGPathElementType::MoveToPoint:
        case CGPathElementType::AddLineToPoint:
            add(e.points[0]);
            current = e.points[0];
            break;
        case CGPathElementType::AddQuadCurveToPoint: {
            // Raise to a cubic and use the cubic rule.
            CGPoint c1{current.x + 2.0 / 3 * (e.points[0].x - current.x), current.y + 2.0 / 3 * (e.points[0].y - current.y)};
            CGPoint c2{e.points[1].x + 2.0 / 3 * (e.points[0].x - e.points[1].x),
                       e.points[1].y + 2.0 / 3 * (e.points[0].y - e.points[1].y)};
            add(e.points[1]);
            cubicExtrema(current.x, c1.x, c2.x, e.points[1].x, x1, x2);
            cubicExtrema(current.y, c1.y, c2.y, e.points[1].y, y1, y2);
            current = e.points[1];
            break;
        }
        case CGPathElementType::AddCurveToPoint:
            add(e.points[2]);
            cubicExtrema(current.x, e.points[0].x, e.points[1].x, e.points[2].x, x1, x2);
            cubicExtrema(current.y, e.points[0].y, e.points[1].y, e.points[2].y, y1, y2);
            current = e.points[2];
            break;
        // The closing line joins two points already in the box. Current need not be reset, because
        // append() puts a move before any drawing that follows a close.
        case CGPathElementType::CloseSubpath: break;
        }
    }
    return CGRectMake(x1, y1, x2 - x1, y2 - y1);
}

bool CGPath::containsPoint(CGPoint point, bool eoFill, const CGAffineTransform* m) const {
    // Bringing the one point into the path's space gives the same answer as transforming every
    // element.
    if (m) point = CGPointApplyAffineTransform(point, CGAffineTransformInvert(*m));
    int winding = 0;
    flatten(elements_, [&](CGPoint a, CGPoint b) {
        // Counts edges crossing a ray from the point towards larger x: +1 for rising y, -1 for
        // falling. Taking one end of the y range but not the other counts a shared vertex once and
        // skips horizontal edges. For the edge (5, 0) to (5, 10) and the point (2, 3), the product
        // is 30, so winding goes up by one.
        if (a.y <= point.y) {
            if (b.y > point.y && (b.x - a.x) * (point.y - a.y) - (point.x - a.x) * (b.y - a.y) > 0) ++winding;
        } else if (b.y <= point.y && (b.x - a.x) * (point.y - a.y) - (point.x - a.x) * (b.y - a.y) < 0) {
            --winding;
        }
    });
    // Two nested loops in the same direction give 2 inside the inner one: filled by the winding
    // rule, empty by even-odd. Testing against 0 also handles negative odd counts, whose remainder
    // is -1.
    return eoFill ? (winding % 2) != 0 : winding != 0;
}

CGPath CGPath::copyByTransformingPath(const CGAffineTransform& m) const {
    CGPath copy;
    // Transforming control points is enough, since an affine map of a Bézier curve is the curve of
    // the mapped points.
    copy.addPath(*this, &m);
    return copy;
}

void CGPath::apply(const std::function<void(const CGPathElement&)>& function) const {
    // Visits elements in stored order, including moves that append() inserted after a close. The
    // callback must not add to this path, as growing the vector would invalidate the loop.
    for (const CGPathElement& e : elements_) function(e);
}

} // namespace zd
