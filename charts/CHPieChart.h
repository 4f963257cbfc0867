// CHPieChart: one series of non-negative values drawn as the slices of a pie.
//
// Each slice's angle is its value's share of the total, starting at
// startAngle and running clockwise (direction 0) or counter-clockwise (1).
// An inner radius makes a ring. The values come through the plot base from
// a CHPieChartDataSource, which may also give each slice a fill, a radial
// offset and a legend title. A tap inside a slice is reported to the
// chart's CHPieChartDelegate; the legend gets one entry per slice.
//
// Cache fields: 0 the value, 1 its share of the total (NaN for a value that
// is NaN), 2 the running share up to and including the record. Values that
// sum to 0 share nothing: such a pie draws and selects nothing.
#pragma once

#include "charts/CHPlot.h"

#include <cmath>

namespace zd {

class CHColor;
class CHPieChart;

enum class CHPieDirection : int { Clockwise = 0, CounterClockwise = 1 };

class CHPieChartDataSource : public CHPlotDataSource {
public:
    // The pie's own optional questions, beside CHPlotDataSource::Answer.
    static constexpr unsigned SliceFills = 1u << 8;
    static constexpr unsigned RadialOffsets = 1u << 9;
    static constexpr unsigned LegendTitles = 1u << 10;

    // Null: the slice is not filled.
    virtual Ref<CHFill> sliceFillForPieChart(CHPieChart& /*pieChart*/, std::size_t /*index*/) { return nullptr; }
    virtual CGFloat radialOffsetForPieChart(CHPieChart& /*pieChart*/, std::size_t /*index*/) { return 0; }
    virtual std::optional<std::string> legendTitleForPieChart(CHPieChart& /*pieChart*/, std::size_t /*index*/) {
        return std::nullopt;
    }
};

// Told of a tap inside a slice. A chart without a delegate handles taps as
// any plot does.
class CHPieChartDelegate {
public:
    virtual ~CHPieChartDelegate() = default;
    virtual void pieChartSliceWasSelectedAtRecordIndex(CHPieChart& pieChart, std::size_t index) = 0;
};

class CHPieChart : public CHPlot {
public:
    enum Field : std::size_t { SliceWidth = 0, SliceWidthNormalized = 1, SliceWidthSum = 2 };

    explicit CHPieChart(CGRect frame = {});

    CGFloat pieRadius() const { return pieRadius_; }
    // Radii are stored as their absolute values.
    void setPieRadius(CGFloat radius);
    CGFloat pieInnerRadius() const { return pieInnerRadius_; }
    void setPieInnerRadius(CGFloat radius);
    CGFloat startAngle() const { return startAngle_; }
    void setStartAngle(CGFloat angle);
    int sliceDirection() const { return sliceDirection_; }
    // Values other than 0 and 1 draw and select nothing.
    void setSliceDirection(int direction);
    CGPoint centerAnchor() const { return centerAnchor_; }
    void setCenterAnchor(CGPoint anchor);
    const Ref<CHLineStyle>& borderLineStyle() const { return borderLineStyle_; }
    void setBorderLineStyle(const Ref<CHLineStyle>& style);
    const Ref<CHFill>& overlayFill() const { return overlayFill_; }
    void setOverlayFill(const Ref<CHFill>& fill);

    Ref<CHPieChartDelegate> pieDelegate() const { return delegate_.lock(); }
    void setPieDelegate(const Ref<CHPieChartDelegate>& delegate) { delegate_ = delegate; }

    // The shares (field 1) as numbers.
    Array sliceWidths() const;
    // Caches the widths as field 1, then normalises again from field 0, so
    // what it stored does not last.
    void setSliceWidths(const Array& widths);

    // The colour of slice i: ten hues, lighter by 0.1 every ten slices,
    // unclamped (drawing clamps).
    static Ref<CHColor> defaultPieSliceColorForIndex(std::size_t index);
    Ref<CHFill> sliceFillForIndex(std::size_t index);
    // A fraction of a turn as an angle from startAngle in the slice direction.
    CGFloat radiansForPieSliceValue(float fraction) const;
    // An angle as a fraction of a turn in [0, 1).
    static float normalizedPosition(double radians);
    bool angleBetween(float angle, float startAngle, float endAngle) const;

    // CHPlot:
    void reloadDataInIndexRange(CHIndexRange range) override;
    void insertDataAtIndex(std::size_t index, std::size_t numberOfRecords) override;
    void deleteDataInIndexRange(CHIndexRange range) override;
    void updateNormalizedData();
    std::size_t numberOfFields() const override { return 1; }
    std::vector<std::size_t> fieldIdentifiers() const override { return {SliceWidth}; }
    std::vector<std::size_t> fieldIdentifiersForCoordinate(CHPlotCoordinate) const override { return {}; }
    void positionLabelAnnotation(CHAnnotation& label, std::size_t index) override;
    std::size_t numberOfLegendEntries() override;
    std::optional<std::string> titleForLegendEntryAtIndex(std::size_t index) override;
    void drawSwatchForLegend(const CHLegendSwatchStyle& legend, std::size_t index, CGRect rect,
                             CGContext& context) override;
    static bool needsDisplayForKey(std::string_view key);

    // CHLayer:
    void renderAsVectorInContext(CGContext& context) override;
    bool pointingDeviceDownEvent(UIEvent* event, CGPoint point) override;

    std::string classForCoder() const override { return "CHPieChart"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

private:
    Ref<CHPieChartDataSource> pieDataSource() const;
    CGFloat radialOffsetForIndex(std::size_t index);
    // The pie's centre in the plot area's coordinates.
    CGPoint centerInPlotArea(const CHPlotArea& area) const;
    void addSliceToPath(CGContext& context, CGPoint center, CGFloat startingAngle, CGFloat finishingAngle) const;
    void drawOverlayInContext(CGContext& context, CGPoint center) const;
    void postLegendNotification(const char* name);

    CGFloat pieRadius_ = 0;
    CGFloat pieInnerRadius_ = 0;
    CGFloat startAngle_ = static_cast<float>(M_PI_2);
    int sliceDirection_ = 0;
    CGPoint centerAnchor_{0.5, 0.5};
    Ref<CHLineStyle> borderLineStyle_;
    Ref<CHFill> overlayFill_;
    Weak<CHPieChartDelegate> delegate_;
};

} // namespace zd
