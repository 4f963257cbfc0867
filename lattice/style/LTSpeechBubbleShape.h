// LTSpeechBubbleShape: a rounded body with a triangular point, for bubbles
// and callouts.
//
// pointLocation says where round the outline the point sits (degrees: 45 to
// 135 along the top from left to right, 225 to 315 along the bottom from
// right to left); pointAngle which way it faces. The body gives up room for
// the point on the side it faces. Only points on the top and bottom sides
// are drawn: one on the left or right side takes its room but shows nothing.
#pragma once

#include "lattice/style/LTShape.h"

namespace zd {

class CGPath;

class LTSpeechBubbleShape : public LTShape {
public:
    static Ref<LTSpeechBubbleShape> shapeWithRadius(CGFloat radius, CGFloat pointLocation, CGFloat pointAngle,
                                                    CGSize pointSize);

    CGFloat radius() const { return radius_; }
    void setRadius(CGFloat v) { radius_ = v; }
    CGFloat pointLocation() const { return pointLocation_; }
    void setPointLocation(CGFloat v) { pointLocation_ = v; }
    CGFloat pointAngle() const { return pointAngle_; }
    void setPointAngle(CGFloat v) { pointAngle_ = v; }
    CGSize pointSize() const { return pointSize_; }
    void setPointSize(CGSize v) { pointSize_ = v; }

    // The body's rectangle, relative to the shape's origin.
    CGRect subtractPointFromRect(CGRect rect) const;

    void addTopEdgeToPath(CGRect rect, int lightSource) override;
    void addRightEdgeToPath(CGRect rect, int lightSource) override;
    void addBottomEdgeToPath(CGRect rect, int lightSource) override;
    void addLeftEdgeToPath(CGRect rect, int lightSource) override;
    void addToPath(CGRect rect) override;
    void addInverseToPath(CGRect rect) override;

private:
    // Body pieces for a body of `size`; `reset` starts the piece with a move.
    void addTopEdge(CGSize size, int lightSource, CGPath& path, bool reset) const;
    void addRightEdge(CGSize size, int lightSource, CGPath& path, bool reset) const;
    void addBottomEdge(CGSize size, int lightSource, CGPath& path, bool reset) const;
    void addLeftEdge(CGSize size, int lightSource, CGPath& path, bool reset) const;
    void addBody(CGSize size, CGPath& path) const;
    // Adds the path to the context with its origin at rect's corner.
    void drawPathInRect(const CGPath& path, CGRect rect);
    void addOutline(CGRect rect, bool inverse);
    // The signed height of the point: up for angles below 180.
    CGFloat pointHeight() const;

    CGFloat radius_ = 0, pointLocation_ = 0, pointAngle_ = 0;
    CGSize pointSize_{};
};

} // namespace zd
