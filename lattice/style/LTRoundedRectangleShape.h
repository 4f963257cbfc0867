// LTRoundedRectangleShape: a rectangle with its own radius at each corner.
//
// The shape of buttons, badges and rounded boxes. A radius of ltkRounded
// makes that corner half as round as the rectangle is high, so a pill keeps
// its ends round whatever its width. Under light from the upper right the
// left edge draws the top-left corner, otherwise the top edge does.
#pragma once

#include "lattice/style/LTShape.h"

namespace zd {

class LTRoundedRectangleShape : public LTShape {
public:
    static Ref<LTRoundedRectangleShape> shapeWithRadius(CGFloat radius);
    static Ref<LTRoundedRectangleShape> shapeWithTopLeft(CGFloat topLeft, CGFloat topRight, CGFloat bottomRight,
                                                         CGFloat bottomLeft);

    CGFloat topLeftRadius() const { return topLeftRadius_; }
    void setTopLeftRadius(CGFloat r) { topLeftRadius_ = r; }
    CGFloat topRightRadius() const { return topRightRadius_; }
    void setTopRightRadius(CGFloat r) { topRightRadius_ = r; }
    CGFloat bottomRightRadius() const { return bottomRightRadius_; }
    void setBottomRightRadius(CGFloat r) { bottomRightRadius_ = r; }
    CGFloat bottomLeftRadius() const { return bottomLeftRadius_; }
    void setBottomLeftRadius(CGFloat r) { bottomLeftRadius_ = r; }

    void addTopEdgeToPath(CGRect rect, int lightSource) override;
    void addRightEdgeToPath(CGRect rect, int lightSource) override;
    void addBottomEdgeToPath(CGRect rect, int lightSource) override;
    void addLeftEdgeToPath(CGRect rect, int lightSource) override;
    void addToPath(CGRect rect) override;
    void addInverseToPath(CGRect rect) override;

private:
    void addOutline(CGFloat W, CGFloat H);

    CGFloat topLeftRadius_ = 0, topRightRadius_ = 0, bottomRightRadius_ = 0, bottomLeftRadius_ = 0;
};

} // namespace zd
