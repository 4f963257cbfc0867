// LTShape: the outline inside which style links fill, stroke and clip.
//
// A shape adds to the current path of the current graphics context: its
// whole outline for a rectangle, the inverse of that outline (a ring from
// five points outside the rectangle in to the outline, for inner shadows),
// or one of its four edges, for borders that stroke each side in its own
// colour. Edges are added between the caller's openPath() and the restore
// of the graphics state, in coordinates relative to the rectangle's top-left
// corner. insetsForSize() tells how far the outline keeps content from the
// rectangle's sides. The base shape adds nothing; LTRectangleShape is the
// plain rectangle every style context falls back to.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

#include <cmath>

namespace zd {

class CGContext;

// A radius of this value means half the height: round(H / 2).
inline constexpr CGFloat ltkRounded = -1;
// An arrow's point reaches in floor(H / kArrowPointWidth).
inline constexpr CGFloat kArrowPointWidth = 2.8;
// The corners at an arrow's point use this multiple of the radius.
inline constexpr CGFloat kArrowRadius = 2;
// Light direction in degrees, counted counter-clockwise from the right.
inline constexpr int kDefaultLightSource = 125;

class LTShape : public Object {
public:
    // Saves the graphics state, moves the origin to the rectangle's top-left
    // corner and begins a new path.
    virtual void openPath(CGRect rect);
    // Closes the current subpath and restores the graphics state.
    virtual void closePath(CGRect rect);

    virtual UIEdgeInsets insetsForSize(CGSize size);

    virtual void addTopEdgeToPath(CGRect rect, int lightSource);
    virtual void addRightEdgeToPath(CGRect rect, int lightSource);
    virtual void addBottomEdgeToPath(CGRect rect, int lightSource);
    virtual void addLeftEdgeToPath(CGRect rect, int lightSource);

    virtual void addToPath(CGRect rect);
    virtual void addInverseToPath(CGRect rect);

protected:
    // The context shapes draw into: the current one of UIGraphics.
    static CGContext* context();
    // Light from the upper right (0 to 90 degrees) moves the top-left
    // corner from the top edge to the left one.
    static bool lightFromUpperRight(int lightSource) {
        return static_cast<unsigned>(lightSource) <= 90u;
    }
    // A radius resolved against the height (ltkRounded is half of it).
    static CGFloat resolveRadius(CGFloat radius, CGFloat height) {
        return radius == ltkRounded ? std::round(height / 2) : radius;
    }
};

class LTRectangleShape : public LTShape {
public:
    // The one shared rectangle, made on first use.
    static Ref<LTRectangleShape> shape();

    void addTopEdgeToPath(CGRect rect, int lightSource) override;
    void addRightEdgeToPath(CGRect rect, int lightSource) override;
    void addBottomEdgeToPath(CGRect rect, int lightSource) override;
    void addLeftEdgeToPath(CGRect rect, int lightSource) override;
    void addToPath(CGRect rect) override;
    void addInverseToPath(CGRect rect) override;
};

} // namespace zd
