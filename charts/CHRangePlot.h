// CHRangePlot: error-bar ranges around each record's centre.
//
// Each record has a centre (x, y, fields 0 and 1) and distances in data
// units up (high, 2), down (low, 3), left (4) and right (5); each range is
// drawn from a gap around the centre to its end, finished with a cross bar
// barWidth points long. An areaFill paints the band between the records'
// upper and lower ends. A missing distance leaves out only its own lines.
#pragma once

#include "charts/CHPlot.h"

#include <vector>

namespace zd {

class CHRangePlot : public CHPlot {
public:
    enum Field : std::size_t { X = 0, Y = 1, High = 2, Low = 3, Left = 4, Right = 5 };

    // One record in the plot's view coordinates: the centre, the y of the
    // upper and lower ends and the x of the left and right ends; NaN where
    // a value is missing.
    struct ViewRecord {
        CGFloat x, y, high, low, left, right;
    };

    explicit CHRangePlot(CGRect frame = {});

    const Ref<CHLineStyle>& barLineStyle() const { return barLineStyle_; }
    void setBarLineStyle(const Ref<CHLineStyle>& style);
    CGFloat barWidth() const { return barWidth_; }
    void setBarWidth(CGFloat width);
    CGFloat gapHeight() const { return gapHeight_; }
    void setGapHeight(CGFloat height);
    CGFloat gapWidth() const { return gapWidth_; }
    void setGapWidth(CGFloat width);
    const Ref<CHFill>& areaFill() const { return areaFill_; }
    void setAreaFill(const Ref<CHFill>& fill);

    Array xValues() const;
    void setXValues(const Array& values);
    Array yValues() const;
    void setYValues(const Array& values);
    Ref<CHMutableNumericData> highValues() const { return cachedNumbersForField(High); }
    void setHighValues(const Array& values) { cacheNumbers(Value(values), High); }
    Ref<CHMutableNumericData> lowValues() const { return cachedNumbersForField(Low); }
    void setLowValues(const Array& values) { cacheNumbers(Value(values), Low); }
    Ref<CHMutableNumericData> leftValues() const { return cachedNumbersForField(Left); }
    void setLeftValues(const Array& values) { cacheNumbers(Value(values), Left); }
    Ref<CHMutableNumericData> rightValues() const { return cachedNumbersForField(Right); }
    void setRightValues(const Array& values) { cacheNumbers(Value(values), Right); }

    // The drawing pipeline.
    std::vector<bool> calculatePointsToDraw(bool visibleOnly) const;
    std::vector<ViewRecord> calculateViewPoints(const std::vector<bool>& drawn) const;
    void alignViewPointsToUserSpace(std::vector<ViewRecord>& records, CGContext& context, const std::vector<bool>& drawn) const;
    void drawRangeInContext(CGContext& context, const ViewRecord& record, CGSize halfGap, CGFloat halfBarWidth,
                            bool alignPoints) const;

    // CHPlot:
    void reloadDataInIndexRange(CHIndexRange range) override;
    std::size_t numberOfFields() const override { return 6; }
    std::vector<std::size_t> fieldIdentifiers() const override { return {X, Y, High, Low, Left, Right}; }
    std::vector<std::size_t> fieldIdentifiersForCoordinate(CHPlotCoordinate coordinate) const override;
    void positionLabelAnnotation(CHAnnotation& label, std::size_t index) override;
    void drawSwatchForLegend(const CHLegendSwatchStyle& legend, std::size_t index, CGRect rect,
                             CGContext& context) override;
    static bool needsDisplayForKey(std::string_view key);

    // CHLayer: draws without the layer base's mask and shadow step.
    void renderAsVectorInContext(CGContext& context) override;

    std::string classForCoder() const override { return "CHRangePlot"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

private:
    Ref<CHLineStyle> barLineStyle_;
    CGFloat barWidth_ = 0;
    CGFloat gapHeight_ = 0;
    CGFloat gapWidth_ = 0;
    Ref<CHFill> areaFill_;
};

} // namespace zd
