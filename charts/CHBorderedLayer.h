// CHBorderedLayer: a chart layer with a fill and a stroked border.
//
// The border may have rounded corners (the platform corner radius); its
// stroke lies half a line width inside the bounds, so its outer edge
// touches them. With masksToBorder on (the default) the sublayers are
// clipped to the inside of the border, and the automatic layout keeps them
// half a line width further in. The graph, the plot area frame and the
// legend are bordered layers.
#pragma once

#include "charts/CHAnnotationHostLayer.h"

namespace zd {

class CHFill;
class CHLineStyle;

class CHBorderedLayer : public CHAnnotationHostLayer {
public:
    explicit CHBorderedLayer(CGRect frame = {});

    const Ref<CHLineStyle>& borderLineStyle() const { return borderLineStyle_; }
    // A change of line width drops the cached masking paths.
    void setBorderLineStyle(const Ref<CHLineStyle>& style);
    const Ref<CHFill>& fill() const { return fill_; }
    void setFill(const Ref<CHFill>& fill);

    void sublayerMargin(CGFloat* left, CGFloat* top, CGFloat* right, CGFloat* bottom) const override;
    std::optional<CGPath> maskingPath() override;
    std::optional<CGPath> sublayerMaskingPath() override;
    void renderAsVectorInContext(CGContext& context) override;

    std::string classForCoder() const override { return "CHBorderedLayer"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

private:
    CGFloat lineWidth() const;

    Ref<CHLineStyle> borderLineStyle_;
    Ref<CHFill> fill_;
};

} // namespace zd
