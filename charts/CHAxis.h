// CHAxis: one axis of a plot space, as the plot area and the graph see it.
//
// The axis maps one plot coordinate of its plot space along the plot area;
// its grid line styles, labels and title decide which of the plot area's
// shared layers (grid line groups, label and title groups) exist, and its
// background bands are painted by the plot area under everything else. The
// graph relabels it when its plot space's mapping changes.
#pragma once

#include "charts/CHDefinitions.h"
#include "charts/CHLayer.h"

#include <vector>

namespace zd {

class CHFill;
class CHLineStyle;
class CHPlotArea;
class CHPlotSpace;
class CHTextLayer;

class CHAxis : public CHLayer {
public:
    explicit CHAxis(CGRect frame = {});

    CHPlotCoordinate coordinate() const { return coordinate_; }
    void setCoordinate(CHPlotCoordinate coordinate) { coordinate_ = coordinate; }
    const Ref<CHPlotSpace>& plotSpace() const { return plotSpace_; }
    void setPlotSpace(const Ref<CHPlotSpace>& plotSpace);
    // The plot area that shows the axis; not owned.
    Ref<CHPlotArea> plotArea() const { return plotArea_.lock(); }
    void setPlotArea(const Ref<CHPlotArea>& plotArea) { plotArea_ = plotArea; }

    const Ref<CHLineStyle>& majorGridLineStyle() const { return majorGridLineStyle_; }
    void setMajorGridLineStyle(const Ref<CHLineStyle>& style);
    const Ref<CHLineStyle>& minorGridLineStyle() const { return minorGridLineStyle_; }
    void setMinorGridLineStyle(const Ref<CHLineStyle>& style);
    const std::vector<Ref<CHTextLayer>>& axisLabels() const { return axisLabels_; }
    void setAxisLabels(std::vector<Ref<CHTextLayer>> labels);
    const Ref<CHTextLayer>& axisTitle() const { return axisTitle_; }
    void setAxisTitle(const Ref<CHTextLayer>& title);
    const std::vector<Ref<CHFill>>& backgroundLimitBands() const { return backgroundLimitBands_; }
    void setBackgroundLimitBands(std::vector<Ref<CHFill>> bands) { backgroundLimitBands_ = std::move(bands); }

    bool needsRelabel() const { return needsRelabel_; }
    virtual void setNeedsRelabel() { needsRelabel_ = true; }
    virtual void relabel() { needsRelabel_ = false; }

    // Painted by the plot area beneath the grid lines; nothing here.
    virtual void drawBackgroundBandsInContext(CGContext&) {}
    virtual void drawBackgroundLimitsInContext(CGContext&) {}

    std::string classForCoder() const override { return "CHAxis"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

private:
    void updatePlotAreaLayers(int layerType);

    CHPlotCoordinate coordinate_ = CHPlotCoordinate::X;
    Ref<CHPlotSpace> plotSpace_;
    Weak<CHPlotArea> plotArea_;
    Ref<CHLineStyle> majorGridLineStyle_;
    Ref<CHLineStyle> minorGridLineStyle_;
    std::vector<Ref<CHTextLayer>> axisLabels_;
    Ref<CHTextLayer> axisTitle_;
    std::vector<Ref<CHFill>> backgroundLimitBands_;
    bool needsRelabel_ = true;
};

} // namespace zd
