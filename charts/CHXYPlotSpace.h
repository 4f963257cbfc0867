// CHXYPlotSpace: the two-dimensional plot space.
//
// An x and a y range (location and length, decimal), optional global ranges
// that bound them, and a linear or logarithmic scale per coordinate. A
// range change posts CHPlotSpaceCoordinateMappingDidChangeNotification (the
// graph relabels and redraws on it, plot-space annotations move) and the
// graph's redraw notification. Dragging pans and pinching zooms while
// allowsUserInteraction is on. A plot area of zero width or height maps view
// points to NaN and changes no range; a scale type other than linear or
// logarithmic raises CHException when a data point is mapped.
#pragma once

#include "charts/CHPlotSpace.h"

namespace zd {

class CHPlotArea;
class CHPlotAreaFrame;

class CHXYPlotSpace : public CHPlotSpace {
public:
    CHXYPlotSpace();

    const Ref<CHPlotRange>& xRange() const { return xRange_; }
    const Ref<CHPlotRange>& yRange() const { return yRange_; }
    // Raise for a missing range; an equal range changes nothing.
    void setXRange(const Ref<CHPlotRange>& range);
    void setYRange(const Ref<CHPlotRange>& range);
    const Ref<CHPlotRange>& globalXRange() const { return globalXRange_; }
    const Ref<CHPlotRange>& globalYRange() const { return globalYRange_; }
    void setGlobalXRange(const Ref<CHPlotRange>& range);
    void setGlobalYRange(const Ref<CHPlotRange>& range);
    CHScaleKind xScaleType() const { return xScaleType_; }
    CHScaleKind yScaleType() const { return yScaleType_; }
    void setXScaleType(CHScaleKind scaleType);
    void setYScaleType(CHScaleKind scaleType);
    CGPoint lastDragPoint() const { return lastDragPoint_; }
    bool isDragging() const { return isDragging_; }

    // The range moved (never resized) to lie within the global range, or the
    // global range itself when the range is as long or longer.
    static Ref<CHPlotRange> constrainRangeToGlobalRange(const Ref<CHPlotRange>& range, const Ref<CHPlotRange>& globalRange);

    CGPoint plotAreaViewPointForPlotPoint(const std::vector<NSDecimal>& plotPoint) override;
    CGPoint plotAreaViewPointForDoublePrecisionPlotPoint(const std::vector<double>& plotPoint) override;
    std::vector<NSDecimal> plotPointForPlotAreaViewPoint(CGPoint point) override;
    std::vector<double> doublePrecisionPlotPointForPlotAreaViewPoint(CGPoint point) override;
    void setPlotRangeForCoordinate(const Ref<CHPlotRange>& range, CHPlotCoordinate coordinate) override;
    Ref<CHPlotRange> plotRangeForCoordinate(CHPlotCoordinate coordinate) const override;
    void setScaleTypeForCoordinate(CHScaleKind scaleType, CHPlotCoordinate coordinate) override;
    CHScaleKind scaleTypeForCoordinate(CHPlotCoordinate coordinate) const override;
    void scaleToFitPlots(const std::vector<Ref<CHPlot>>& plots) override;
    void scaleByAboutPoint(CGFloat scale, CGPoint point) override;

    bool pointingDeviceDownEvent(UIEvent* event, CGPoint point) override;
    bool pointingDeviceUpEvent(UIEvent* event, CGPoint point) override;
    bool pointingDeviceDraggedEvent(UIEvent* event, CGPoint point) override;

    std::string classForCoder() const override { return "CHXYPlotSpace"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

private:
    void setRange(Ref<CHPlotRange>& field, const Ref<CHPlotRange>& global, const Ref<CHPlotRange>& range, CHPlotCoordinate coordinate);
    Ref<CHPlotArea> plotArea() const;
    Ref<CHPlotAreaFrame> plotAreaFrame() const;
    Ref<CHPlotRange> proposeRange(Ref<CHPlotRange> range, CHPlotCoordinate coordinate);

    Ref<CHPlotRange> xRange_;
    Ref<CHPlotRange> yRange_;
    Ref<CHPlotRange> globalXRange_;
    Ref<CHPlotRange> globalYRange_;
    CHScaleKind xScaleType_ = CHScaleKind::Linear;
    CHScaleKind yScaleType_ = CHScaleKind::Linear;
    CGPoint lastDragPoint_{};
    bool isDragging_ = false;
};

} // namespace zd
