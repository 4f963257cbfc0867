// CHGraph: the root layer of one chart.
//
// The graph owns everything drawn: the plot area frame (which holds the
// plot area with its plot group and axis set), the plots, the plot spaces
// that map data to points (the first is the default), and the optional
// title and legend, which it places as layer annotations. It offers
// pointer events to its parts in a fixed order (plots from the top, the
// axis set, the frame, then every plot space), relabels the axes and
// redraws the plots of a plot space whose mapping changed, and applies
// themes. Graphs are made through a subclass's factory (CHXYGraph), which
// builds the default plot space and axis set.
#pragma once

#include "charts/CHBorderedLayer.h"
#include "charts/CHLayerAnnotation.h"
#include "platform/foundation/NotificationCenter.h"

#include <string>
#include <vector>

namespace zd {

class CHAxisSet;
class CHPlot;
class CHPlotAreaFrame;
class CHPlotSpace;
class CHTextStyle;
class CHTheme;

class CHGraph : public CHBorderedLayer {
public:
    ~CHGraph() override;

    // Plots.
    void reloadData();
    void reloadDataIfNeeded();
    const std::vector<Ref<CHPlot>>& allPlots() const { return plots_; }
    // Raises NSRangeException for an index past the end.
    Ref<CHPlot> plotAtIndex(size_t index) const;
    Ref<CHPlot> plotWithIdentifier(const Value& identifier) const;
    void addPlot(const Ref<CHPlot>& plot);
    void addPlotToPlotSpace(const Ref<CHPlot>& plot, const Ref<CHPlotSpace>& space);
    void insertPlotAtIndex(const Ref<CHPlot>& plot, size_t index);
    void insertPlotAtIndexIntoPlotSpace(const Ref<CHPlot>& plot, size_t index, const Ref<CHPlotSpace>& space);
    // Raises CHException for a plot the graph does not hold.
    void removePlot(const Ref<CHPlot>& plot);
    void removePlotWithIdentifier(const Value& identifier);

    // Plot spaces.
    Ref<CHPlotSpace> defaultPlotSpace() const { return plotSpaces_.empty() ? nullptr : plotSpaces_.front(); }
    const std::vector<Ref<CHPlotSpace>>& allPlotSpaces() const { return plotSpaces_; }
    Ref<CHPlotSpace> plotSpaceAtIndex(size_t index) const { return index < plotSpaces_.size() ? plotSpaces_[index] : nullptr; }
    Ref<CHPlotSpace> plotSpaceWithIdentifier(const Value& identifier) const;
    void addPlotSpace(const Ref<CHPlotSpace>& space);
    // Raises CHException for a space the graph does not hold.
    void removePlotSpace(const Ref<CHPlotSpace>& space);
    void plotSpaceMappingDidChange(const CHPlotSpace& space);

    // Parts.
    const Ref<CHPlotAreaFrame>& plotAreaFrame() const { return plotAreaFrame_; }
    void setPlotAreaFrame(const Ref<CHPlotAreaFrame>& frame);
    Ref<CHAxisSet> axisSet() const;
    void setAxisSet(const Ref<CHAxisSet>& axisSet);
    std::vector<int> topDownLayerOrder() const;
    void setTopDownLayerOrder(std::vector<int> order);
    void applyTheme(const Ref<CHTheme>& theme);

    void setPaddingLeft(CGFloat padding) override;
    void setPaddingTop(CGFloat padding) override;
    void setPaddingRight(CGFloat padding) override;
    void setPaddingBottom(CGFloat padding) override;

    // Title, placed on the plot area frame.
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title);
    const Ref<CHTextStyle>& titleTextStyle() const { return titleTextStyle_; }
    void setTitleTextStyle(const Ref<CHTextStyle>& style);
    CHAnchorPosition titlePlotAreaFrameAnchor() const { return titlePlotAreaFrameAnchor_; }
    void setTitlePlotAreaFrameAnchor(CHAnchorPosition anchor);
    CGPoint titleDisplacement() const { return titleDisplacement_; }
    void setTitleDisplacement(CGPoint displacement);
    const Ref<CHLayerAnnotation>& titleAnnotation() const { return titleAnnotation_; }

    // Legend, placed on the graph.
    Ref<CHLayer> legend() const;
    void setLegend(const Ref<CHLayer>& legend);
    CHAnchorPosition legendAnchor() const { return legendAnchor_; }
    void setLegendAnchor(CHAnchorPosition anchor);
    CGPoint legendDisplacement() const { return legendDisplacement_; }
    void setLegendDisplacement(CGPoint displacement);
    const Ref<CHLayerAnnotation>& legendAnnotation() const { return legendAnnotation_; }
    // The point of the legend, in unit coordinates of its bounds, pinned to the anchor.
    CGPoint contentAnchorForLegend() const;

    bool pointingDeviceDownEvent(UIEvent* event, CGPoint point) override;
    bool pointingDeviceUpEvent(UIEvent* event, CGPoint point) override;
    bool pointingDeviceDraggedEvent(UIEvent* event, CGPoint point) override;
    bool pointingDeviceCancelledEvent(UIEvent* event) override;

    // Reloads the plots' data and relabels the axes before drawing.
    void layoutAndRenderInContext(CGContext& context) override;

    virtual Ref<CHPlotSpace> newPlotSpace() { return nullptr; }
    virtual Ref<CHAxisSet> newAxisSet() { return nullptr; }

    std::string classForCoder() const override { return "CHGraph"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

protected:
    CHGraph() = default;
    // The defaults: paddings of 20, the frame, the default plot space and
    // the axis set. Runs once the graph is shared.
    void initWithFrame(CGRect frame);

private:
    template <typename Handler> bool dispatch(Handler handle);
    void observe(const Ref<CHPlotSpace>& space);
    void markAxesForDisplay();

    Ref<CHPlotAreaFrame> plotAreaFrame_;
    std::vector<Ref<CHPlot>> plots_;
    std::vector<Ref<CHPlotSpace>> plotSpaces_;
    std::vector<ObservationToken> plotSpaceObservations_;
    std::optional<std::string> title_;
    Ref<CHTextStyle> titleTextStyle_;
    CHAnchorPosition titlePlotAreaFrameAnchor_ = CHAnchorPosition::Top;
    CGPoint titleDisplacement_{};
    Ref<CHLayerAnnotation> titleAnnotation_;
    Ref<CHLayerAnnotation> legendAnnotation_;
    CHAnchorPosition legendAnchor_ = CHAnchorPosition::Bottom;
    CGPoint legendDisplacement_{};
};

} // namespace zd
