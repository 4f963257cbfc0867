// CHBarPlot: one bar per record, vertical or horizontal.
//
// A bar stands at its location (field 2) on the width axis and reaches from
// a base to its tip (field 3) on the length axis; the base is baseValue, or
// the record's own (field 4) when barBasesVary. Widths and offsets are in
// data units, or in view points with barWidthsAreInViewCoordinates; the tip
// corners are rounded by barCornerRadius. Without fetched locations the
// bars stand at 0, 1, 2, ... or spread evenly over plotRange. The data
// source may give each bar its own fill and outline; a press on a bar is
// reported to the CHBarPlotDelegate (the lowest record wins); labels sit
// beyond the tips.
#pragma once

#include "charts/CHPlot.h"
#include "platform/graphics/CGPath.h"

#include <optional>

namespace zd {

class CHBarPlot;
class CHColor;

class CHBarPlotDataSource : public CHPlotDataSource {
public:
    static constexpr unsigned BarFills = 1u << 11;
    static constexpr unsigned BarLineStyles = 1u << 12;

    // nullopt: the plot's fill; a null fill: this bar is not filled.
    virtual std::optional<Ref<CHFill>> barFillForBarPlot(CHBarPlot& /*plot*/, std::size_t /*index*/) {
        return std::nullopt;
    }
    // nullopt: the plot's line style; a null style: no outline for this bar.
    virtual std::optional<Ref<CHLineStyle>> barLineStyleForBarPlot(CHBarPlot& /*plot*/, std::size_t /*index*/) {
        return std::nullopt;
    }
};

class CHBarPlotDelegate {
public:
    virtual ~CHBarPlotDelegate() = default;
    virtual void barPlotBarWasSelectedAtRecordIndex(CHBarPlot& plot, std::size_t index) = 0;
};

class CHBarPlot : public CHPlot {
public:
    enum Field : std::size_t { Location = 2, Tip = 3, Base = 4 };

    explicit CHBarPlot(CGRect frame = {});
    // Outlined in black, a gradient from the colour to black, rounded tips.
    static Ref<CHBarPlot> tubularBarPlotWithColor(const Ref<CHColor>& color, bool horizontalBars);

    const Ref<CHLineStyle>& lineStyle() const { return lineStyle_; }
    void setLineStyle(const Ref<CHLineStyle>& style);
    const Ref<CHFill>& fill() const { return fill_; }
    void setFill(const Ref<CHFill>& fill);
    const NSDecimal& barWidth() const { return barWidth_; }
    void setBarWidth(const NSDecimal& width);
    CGFloat barWidthScale() const { return barWidthScale_; }
    void setBarWidthScale(CGFloat scale);
    const NSDecimal& barOffset() const { return barOffset_; }
    void setBarOffset(const NSDecimal& offset);
    CGFloat barOffsetScale() const { return barOffsetScale_; }
    void setBarOffsetScale(CGFloat scale);
    CGFloat barCornerRadius() const { return barCornerRadius_; }
    // Stored as its absolute value.
    void setBarCornerRadius(CGFloat radius);
    const NSDecimal& baseValue() const { return baseValue_; }
    void setBaseValue(const NSDecimal& value);
    bool barsAreHorizontal() const { return barsAreHorizontal_; }
    void setBarsAreHorizontal(bool horizontal);
    bool barBasesVary() const { return barBasesVary_; }
    void setBarBasesVary(bool vary);
    bool barWidthsAreInViewCoordinates() const { return barWidthsAreInViewCoordinates_; }
    void setBarWidthsAreInViewCoordinates(bool inView) { barWidthsAreInViewCoordinates_ = inView; }
    const Ref<CHPlotRange>& plotRange() const;
    void setPlotRange(const Ref<CHPlotRange>& range);

    Ref<CHBarPlotDelegate> barDelegate() const { return delegate_.lock(); }
    void setBarDelegate(const Ref<CHBarPlotDelegate>& delegate) { delegate_ = delegate; }

    Array barLocations() const;
    void setBarLocations(const Array& locations);
    Array barTips() const;
    void setBarTips(const Array& tips);
    Array barBases() const;
    void setBarBases(const Array& bases);

    // Lengths across the bars, between data units and view points.
    CGFloat lengthInView(const NSDecimal& length) const;
    NSDecimal lengthInPlotCoordinates(const NSDecimal& length) const;
    double doubleLengthInPlotCoordinates(const NSDecimal& length) const;

    // The centres of the bar's base and tip in the plot's coordinates; false
    // for a NaN location, tip or base.
    bool barAtRecordIndex(std::size_t index, CGPoint* basePoint, CGPoint* tipPoint) const;
    bool barIsVisibleWithBasePoint(CGPoint basePoint) const;
    // With a context, the corners are aligned to its pixels.
    CGPath newBarPath(CGContext* context, CGPoint basePoint, CGPoint tipPoint) const;
    std::optional<CGPath> newBarPath(CGContext* context, std::size_t index) const;
    void drawBarInContext(CGContext& context, std::size_t index);

    // CHPlot:
    void reloadDataInIndexRange(CHIndexRange range) override;
    std::size_t numberOfFields() const override { return 2; }
    std::vector<std::size_t> fieldIdentifiers() const override { return {Location, Tip}; }
    std::vector<std::size_t> fieldIdentifiersForCoordinate(CHPlotCoordinate coordinate) const override;
    void positionLabelAnnotation(CHAnnotation& label, std::size_t index) override;
    void drawSwatchForLegend(const CHLegendSwatchStyle& legend, std::size_t index, CGRect rect,
                             CGContext& context) override;
    static bool needsDisplayForKey(std::string_view key);

    // CHLayer:
    void renderAsVectorInContext(CGContext& context) override;
    bool pointingDeviceDownEvent(UIEvent* event, CGPoint point) override;

    std::string classForCoder() const override { return "CHBarPlot"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

private:
    // The plot area point of (location, value) in the plot's coordinates.
    std::optional<CGPoint> viewPointFor(std::size_t index, std::size_t valueField, const std::optional<NSDecimal>& value) const;
    CGFloat halfWidthInView() const;

    Ref<CHLineStyle> lineStyle_;
    Ref<CHFill> fill_;
    NSDecimal barWidth_;
    CGFloat barWidthScale_ = 1.0;
    NSDecimal barOffset_;
    CGFloat barOffsetScale_ = 1.0;
    CGFloat barCornerRadius_ = 0;
    NSDecimal baseValue_;
    bool barsAreHorizontal_ = false;
    bool barBasesVary_ = false;
    bool barWidthsAreInViewCoordinates_ = false;
    Ref<CHPlotRange> plotRange_;
    Weak<CHBarPlotDelegate> delegate_;
};

} // namespace zd
