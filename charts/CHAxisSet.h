// CHAxisSet: the axes of a graph, one layer of the plot area.
//
// It holds the axes in order (each a sublayer, given the plot area the set
// sits in) and the style of the border it may draw around the plot area.
// CHXYAxisSet holds an x and a y CHXYAxis, ticks pointing outwards.
#pragma once

#include "charts/CHLayer.h"

#include <vector>

namespace zd {

class CHAxis;
class CHLineStyle;
class CHXYAxis;

class CHAxisSet : public CHLayer {
public:
    explicit CHAxisSet(CGRect frame = {});

    const std::vector<Ref<CHAxis>>& axes() const { return axes_; }
    void setAxes(std::vector<Ref<CHAxis>> axes);
    const Ref<CHLineStyle>& borderLineStyle() const { return borderLineStyle_; }
    void setBorderLineStyle(const Ref<CHLineStyle>& style);

    // Marks every axis for layout and relabelling.
    void relabelAxes();

    std::string classForCoder() const override { return "CHAxisSet"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

private:
    std::vector<Ref<CHAxis>> axes_;
    Ref<CHLineStyle> borderLineStyle_;
};

class CHXYAxisSet : public CHAxisSet {
public:
    explicit CHXYAxisSet(CGRect frame = {});
    // Null when an archive held fewer axes.
    Ref<CHXYAxis> xAxis() const;
    Ref<CHXYAxis> yAxis() const;

    // The border: the plot area's bounds, stroked with borderLineStyle.
    void renderAsVectorInContext(CGContext& context) override;
    std::string classForCoder() const override { return "CHXYAxisSet"; }
};

} // namespace zd
