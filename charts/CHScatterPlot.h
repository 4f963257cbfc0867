// CHScatterPlot: a series of (x, y) records joined by a line.
//
// Records (fields 0 and 1) are joined straight, or in steps at each point
// or at the midpoints; up to two area fills reach from the line to a base
// value (NaN turns a fill off); a plot symbol marks each record, the plot's
// own or one per record from the data source. NaN values break the line
// and the areas into runs. A press near a symbol is reported to the
// CHScatterPlotDelegate (the nearest visible record, the lowest index on a
// tie); labels sit above the records (below under a downward y range).
#pragma once

#include "charts/CHPlot.h"

#include <optional>
#include <vector>

namespace zd {

class CHPlotSymbol;
class CHScatterPlot;

enum class CHScatterInterpolation : int { Linear = 0, StepAtPoint = 1, StepAtMidpoint = 2 };

class CHScatterPlotDataSource : public CHPlotDataSource {
public:
    static constexpr unsigned SymbolsForRange = 1u << 13;
    static constexpr unsigned SymbolForRecord = 1u << 14;

    // One entry per record of the range; a null entry: no symbol.
    virtual std::vector<Ref<CHPlotSymbol>> symbolsForScatterPlot(CHScatterPlot& /*plot*/, CHIndexRange /*range*/) {
        return {};
    }
    // Null: no symbol for this record.
    virtual Ref<CHPlotSymbol> symbolForScatterPlot(CHScatterPlot& /*plot*/, std::size_t /*index*/) { return nullptr; }
};

class CHScatterPlotDelegate {
public:
    virtual ~CHScatterPlotDelegate() = default;
    virtual void scatterPlotPlotSymbolWasSelectedAtRecordIndex(CHScatterPlot& plot, std::size_t index) = 0;
};

class CHScatterPlot : public CHPlot {
public:
    enum Field : std::size_t { X = 0, Y = 1 };
    static constexpr std::size_t NotFound = 0x7fffffff;

    explicit CHScatterPlot(CGRect frame = {});

    int interpolation() const { return interpolation_; }
    // Any value is taken; one outside 0 to 2 raises when two points are joined.
    void setInterpolation(int interpolation);
    const Ref<CHLineStyle>& dataLineStyle() const { return dataLineStyle_; }
    void setDataLineStyle(const Ref<CHLineStyle>& style);
    const Ref<CHPlotSymbol>& plotSymbol() const { return plotSymbol_; }
    void setPlotSymbol(const Ref<CHPlotSymbol>& symbol);
    const Ref<CHFill>& areaFill() const { return areaFill_; }
    void setAreaFill(const Ref<CHFill>& fill);
    const Ref<CHFill>& areaFill2() const { return areaFill2_; }
    void setAreaFill2(const Ref<CHFill>& fill);
    const NSDecimal& areaBaseValue() const { return areaBaseValue_; }
    void setAreaBaseValue(const NSDecimal& value);
    const NSDecimal& areaBaseValue2() const { return areaBaseValue2_; }
    void setAreaBaseValue2(const NSDecimal& value);
    CGFloat plotSymbolMarginForHitDetection() const { return plotSymbolMargin_; }
    void setPlotSymbolMarginForHitDetection(CGFloat margin) { plotSymbolMargin_ = margin; }
    // One per record; a null entry: no symbol at that record.
    const std::optional<std::vector<Ref<CHPlotSymbol>>>& plotSymbols() const { return plotSymbols_; }
    void setPlotSymbols(std::optional<std::vector<Ref<CHPlotSymbol>>> symbols);
    Ref<CHScatterPlotDelegate> scatterDelegate() const { return delegate_.lock(); }
    void setScatterDelegate(const Ref<CHScatterPlotDelegate>& delegate) { delegate_ = delegate; }

    Array xValues() const;
    void setXValues(const Array& values);
    Array yValues() const;
    void setYValues(const Array& values);

    Ref<CHPlotSymbol> plotSymbolForRecordIndex(std::size_t index) const;

    // The drawing pipeline.
    std::vector<bool> calculatePointsToDraw(bool visibleOnly) const;
    std::vector<CGPoint> calculateViewPoints(const std::vector<bool>& drawn) const;
    void alignViewPointsToUserSpace(std::vector<CGPoint>& points, CGContext& context, const std::vector<bool>& drawn) const;
    static std::size_t extremeDrawnPointIndex(const std::vector<bool>& drawn, bool lowerBound);
    // From range.location to range.location + range.length, both included;
    // closed down to the baseline when it is a number.
    CGPath newDataLinePath(const std::vector<CGPoint>& points, CHIndexRange range, CGFloat baselineY) const;
    std::size_t indexOfVisiblePointClosestToPlotAreaPoint(CGPoint point) const;
    CGPoint plotAreaPointOfVisiblePointAtIndex(std::size_t index) const;

    // CHPlot:
    void reloadDataInIndexRange(CHIndexRange range) override;
    void insertDataAtIndex(std::size_t index, std::size_t numberOfRecords) override;
    void deleteDataInIndexRange(CHIndexRange range) override;
    std::size_t numberOfFields() const override { return 2; }
    std::vector<std::size_t> fieldIdentifiers() const override { return {X, Y}; }
    std::vector<std::size_t> fieldIdentifiersForCoordinate(CHPlotCoordinate coordinate) const override;
    void positionLabelAnnotation(CHAnnotation& label, std::size_t index) override;
    void drawSwatchForLegend(const CHLegendSwatchStyle& legend, std::size_t index, CGRect rect,
                             CGContext& context) override;

    // CHLayer:
    void renderAsVectorInContext(CGContext& context) override;
    bool pointingDeviceDownEvent(UIEvent* event, CGPoint point) override;

    std::string classForCoder() const override { return "CHScatterPlot"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

private:
    void postLegendRedraw();

    int interpolation_ = int(CHScatterInterpolation::Linear);
    Ref<CHLineStyle> dataLineStyle_;
    Ref<CHPlotSymbol> plotSymbol_;
    Ref<CHFill> areaFill_;
    Ref<CHFill> areaFill2_;
    NSDecimal areaBaseValue_;
    NSDecimal areaBaseValue2_;
    CGFloat plotSymbolMargin_ = 0;
    std::optional<std::vector<Ref<CHPlotSymbol>>> plotSymbols_;
    Weak<CHScatterPlotDelegate> delegate_;
};

} // namespace zd
