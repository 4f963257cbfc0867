// LTRoundedLeftArrowShape and LTRoundedRightArrowShape: rounded buttons with
// a point on one side, the back and forward buttons of the toolbars.
//
// The point reaches in floor(H / kArrowPointWidth); the corners beside it are
// rounded kArrowRadius times as much as the others. Content keeps clear of
// the point by the radius (or a sixth of the height for ltkRounded). The
// right arrow has no inverse outline, so an inner shadow over it draws
// nothing.
#pragma once

#include "lattice/style/LTShape.h"

namespace zd {

class LTRoundedArrowShape : public LTShape {
public:
    CGFloat radius() const { return radius_; }
    void setRadius(CGFloat radius) { radius_ = radius; }

protected:
    struct Metrics {
        CGFloat W, H, p, R, R2;
    };
    Metrics metrics(CGRect rect) const;
    // How far content keeps from the pointed side.
    CGFloat contentInset(CGFloat height) const;

    CGFloat radius_ = 0;
};

class LTRoundedLeftArrowShape : public LTRoundedArrowShape {
public:
    static Ref<LTRoundedLeftArrowShape> shapeWithRadius(CGFloat radius);

    UIEdgeInsets insetsForSize(CGSize size) override;
    void addTopEdgeToPath(CGRect rect, int lightSource) override;
    void addRightEdgeToPath(CGRect rect, int lightSource) override;
    void addBottomEdgeToPath(CGRect rect, int lightSource) override;
    void addLeftEdgeToPath(CGRect rect, int lightSource) override;
    void addToPath(CGRect rect) override;
    void addInverseToPath(CGRect rect) override;

private:
    void addOutline(const Metrics& m);
};

class LTRoundedRightArrowShape : public LTRoundedArrowShape {
public:
    static Ref<LTRoundedRightArrowShape> shapeWithRadius(CGFloat radius);

    UIEdgeInsets insetsForSize(CGSize size) override;
    void addTopEdgeToPath(CGRect rect, int lightSource) override;
    void addRightEdgeToPath(CGRect rect, int lightSource) override;
    void addBottomEdgeToPath(CGRect rect, int lightSource) override;
    void addLeftEdgeToPath(CGRect rect, int lightSource) override;
    void addToPath(CGRect rect) override;
};

} // namespace zd
