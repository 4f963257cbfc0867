// CHTradingRangePlot: open-high-low-close records at their x.
//
// Each record is drawn as an OHLC bar (a high-low line, a tick left at the
// open and one right at the close) or as a candlestick (a body between
// open and close, filled by direction, with wicks to the high and low).
// Missing values leave out what needs them; a record without x, or without
// both open and high, is skipped. The high-low line of a candle without
// open or close is drawn in whatever line style the context holds, as the
// previous candle left it.
#pragma once

#include "charts/CHPlot.h"

namespace zd {

enum class CHTradingRangeStyle : int { OHLC = 0, CandleStick = 1 };

class CHTradingRangePlot : public CHPlot {
public:
    enum Field : std::size_t { X = 0, Open = 1, High = 2, Low = 3, Close = 4 };

    explicit CHTradingRangePlot(CGRect frame = {});

    const Ref<CHLineStyle>& lineStyle() const { return lineStyle_; }
    void setLineStyle(const Ref<CHLineStyle>& style);
    const Ref<CHLineStyle>& increaseLineStyle() const { return increaseLineStyle_; }
    void setIncreaseLineStyle(const Ref<CHLineStyle>& style);
    const Ref<CHLineStyle>& decreaseLineStyle() const { return decreaseLineStyle_; }
    void setDecreaseLineStyle(const Ref<CHLineStyle>& style);
    const Ref<CHFill>& increaseFill() const { return increaseFill_; }
    void setIncreaseFill(const Ref<CHFill>& fill);
    const Ref<CHFill>& decreaseFill() const { return decreaseFill_; }
    void setDecreaseFill(const Ref<CHFill>& fill);
    // 0 OHLC, 1 candlestick; any other style raises when a record is drawn.
    int plotStyle() const { return plotStyle_; }
    void setPlotStyle(int style);
    CGFloat barWidth() const { return barWidth_; }
    void setBarWidth(CGFloat width);
    CGFloat stickLength() const { return stickLength_; }
    void setStickLength(CGFloat length);
    CGFloat barCornerRadius() const { return barCornerRadius_; }
    void setBarCornerRadius(CGFloat radius);

    Ref<CHMutableNumericData> xValues() const { return cachedNumbersForField(X); }
    void setXValues(const Array& values) { cacheNumbers(Value(values), X); }
    Ref<CHMutableNumericData> openValues() const { return cachedNumbersForField(Open); }
    void setOpenValues(const Array& values) { cacheNumbers(Value(values), Open); }
    Ref<CHMutableNumericData> highValues() const { return cachedNumbersForField(High); }
    void setHighValues(const Array& values) { cacheNumbers(Value(values), High); }
    Ref<CHMutableNumericData> lowValues() const { return cachedNumbersForField(Low); }
    void setLowValues(const Array& values) { cacheNumbers(Value(values), Low); }
    Ref<CHMutableNumericData> closeValues() const { return cachedNumbersForField(Close); }
    void setCloseValues(const Array& values) { cacheNumbers(Value(values), Close); }

    // One record in view coordinates.
    void drawCandleStickInContext(CGContext& context, CGFloat x, CGFloat open, CGFloat close, CGFloat high, CGFloat low,
                                  bool alignPoints) const;
    void drawOHLCInContext(CGContext& context, CGFloat x, CGFloat open, CGFloat close, CGFloat high, CGFloat low,
                           bool alignPoints) const;

    // CHPlot:
    void reloadDataInIndexRange(CHIndexRange range) override;
    std::size_t numberOfFields() const override { return 5; }
    std::vector<std::size_t> fieldIdentifiers() const override { return {X, Open, Close, High, Low}; }
    std::vector<std::size_t> fieldIdentifiersForCoordinate(CHPlotCoordinate coordinate) const override;
    void positionLabelAnnotation(CHAnnotation& label, std::size_t index) override;
    void drawSwatchForLegend(const CHLegendSwatchStyle& legend, std::size_t index, CGRect rect,
                             CGContext& context) override;
    static bool needsDisplayForKey(std::string_view key);

    // CHLayer:
    void renderAsVectorInContext(CGContext& context) override;

    std::string classForCoder() const override { return "CHTradingRangePlot"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

private:
    void postLegendRedraw();

    Ref<CHLineStyle> lineStyle_;
    Ref<CHLineStyle> increaseLineStyle_;
    Ref<CHLineStyle> decreaseLineStyle_;
    Ref<CHFill> increaseFill_;
    Ref<CHFill> decreaseFill_;
    int plotStyle_ = int(CHTradingRangeStyle::OHLC);
    CGFloat barWidth_ = 5.0;
    CGFloat stickLength_ = 3.0;
    CGFloat barCornerRadius_ = 0;
};

} // namespace zd
