// CHAxisSet: the axes of a graph, drawn as one layer of the plot area.
//
// It holds the axes in order and the style of the line that frames the
// plot area (the plot area reads and writes it as its border). CHXYAxisSet
// makes an x and a y axis.
#pragma once

#include "charts/CHLayer.h"

#include <vector>

namespace zd {

class CHAxis;
class CHLineStyle;

class CHAxisSet : public CHLayer {
public:
    explicit CHAxisSet(CGRect frame = {});

    const std::vector<Ref<CHAxis>>& axes() const { return axes_; }
    void setAxes(std::vector<Ref<CHAxis>> axes);
    const Ref<CHLineStyle>& borderLineStyle() const { return borderLineStyle_; }
    void setBorderLineStyle(const Ref<CHLineStyle>& style);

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
    Ref<CHAxis> xAxis() const { return axes().size() > 0 ? axes()[0] : nullptr; }
    Ref<CHAxis> yAxis() const { return axes().size() > 1 ? axes()[1] : nullptr; }
    std::string classForCoder() const override { return "CHXYAxisSet"; }
};

} // namespace zd
