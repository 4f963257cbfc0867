// CHLayerAnnotation: an annotation pinned to one of nine positions of a layer.
//
// The anchor layer is fixed at creation and not owned; the rectangle anchor
// (top by default) turns into one constraint per direction between the
// anchor layer's edges. The graph's title and legend are layer annotations.
#pragma once

#include "charts/CHAnnotation.h"

namespace zd {

class CHConstraints;

enum class CHAnchorPosition : int {
    BottomLeft = 0,
    Bottom = 1,
    BottomRight = 2,
    Left = 3,
    Right = 4,
    TopLeft = 5,
    Top = 6,
    TopRight = 7,
    Center = 8,
};

class CHLayerAnnotation : public CHAnnotation {
public:
    // Raises for a missing anchor layer.
    explicit CHLayerAnnotation(const Ref<CHLayer>& anchorLayer);
    explicit CHLayerAnnotation(ForDecoding) {}

    Ref<CHLayer> anchorLayer() const { return anchorLayer_.lock(); }
    CHAnchorPosition rectAnchor() const { return rectAnchor_; }
    // Any value outside the nine positions leaves both constraints out.
    void setRectAnchor(CHAnchorPosition anchor);
    const Ref<CHConstraints>& xConstraints() const { return xConstraints_; }
    void setXConstraints(Ref<CHConstraints> constraints) { xConstraints_ = std::move(constraints); }
    const Ref<CHConstraints>& yConstraints() const { return yConstraints_; }
    void setYConstraints(Ref<CHConstraints> constraints) { yConstraints_ = std::move(constraints); }

    void positionContentLayer() override;

    std::string classForCoder() const override { return "CHLayerAnnotation"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

private:
    void makeConstraints();

    Weak<CHLayer> anchorLayer_;
    Ref<CHConstraints> xConstraints_;
    Ref<CHConstraints> yConstraints_;
    CHAnchorPosition rectAnchor_ = CHAnchorPosition::Top;
};

} // namespace zd
