// CHPlot: the base of the layers that draw one data series.
//
// A plot asks its data source for numbers field by field, keeps them in a
// numeric cache (one contiguous typed buffer per field, doubles or
// decimals), makes and places one data label per record, and answers the
// legend's questions. The graph sets its plot space and graph when it is
// added. Plot types (the pie chart, ...) declare their fields, fetch them
// in reloadDataInIndexRange after calling the base, draw from the cache and
// place the labels in positionLabelAnnotation.
//
// Data is read lazily: a new data source or setDataNeedsReloading marks the
// layer for redisplay, and the next drawing or extent query reloads
// everything. Labels are rebuilt at the next layout for labelIndexRange.
// Ranges past the record count in reloads, inserts and deletes are misuse
// and raise before anything changes.
#pragma once

#include "charts/CHAnnotationHostLayer.h"
#include "charts/CHDefinitions.h"
#include "charts/CHNumericDataType.h"
#include "charts/CHPlotDataSource.h"
#include "platform/foundation/NSDecimal.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zd {

class CHAnnotation;
class CHFill;
class CHLineStyle;
class CHMutableNumericData;
class CHNumberFormatter;
class CHPlotArea;
class CHPlotRange;
class CHPlotSpace;
class CHShadow;
class CHTextStyle;

inline constexpr const char* CHLegendNeedsRedrawForPlotNotification = "CHLegendNeedsRedrawForPlotNotification";
inline constexpr const char* CHLegendNeedsLayoutForPlotNotification = "CHLegendNeedsLayoutForPlotNotification";
inline constexpr const char* CHLegendNeedsReloadEntriesForPlotNotification =
    "CHLegendNeedsReloadEntriesForPlotNotification";

// How a legend draws the swatches of its entries.
struct CHLegendSwatchStyle {
    Ref<CHFill> fill;
    Ref<CHLineStyle> borderLineStyle;
    CGFloat cornerRadius = 0;
};

class CHPlot : public CHAnnotationHostLayer {
public:
    // How the cache keeps its numbers.
    enum CachePrecision { Automatic = 0, Double = 1, Decimal = 2 };

    explicit CHPlot(CGRect frame = {});
    ~CHPlot() override;

    // Data source, identity, plot space.
    Ref<CHPlotDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const Ref<CHPlotDataSource>& dataSource);
    const Value& identifier() const { return identifier_; }
    void setIdentifier(Value identifier) { identifier_ = std::move(identifier); }
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title);
    const Ref<CHPlotSpace>& plotSpace() const { return plotSpace_; }
    virtual void setPlotSpace(const Ref<CHPlotSpace>& plotSpace);
    // The graph's plot area, or null outside a graph.
    Ref<CHPlotArea> plotArea() const;

    // Loading.
    bool dataNeedsReloading() const { return dataNeedsReloading_; }
    void setDataNeedsReloading(bool needs);
    void setDataNeedsReloading() { setDataNeedsReloading(true); }
    virtual void reloadData();
    void reloadDataIfNeeded();
    // The base checks the range and marks its labels; each plot type then
    // fetches and caches its fields for the range.
    virtual void reloadDataInIndexRange(CHIndexRange range);
    virtual void insertDataAtIndex(std::size_t index, std::size_t numberOfRecords);
    virtual void deleteDataInIndexRange(CHIndexRange range);
    // The field's values as the data source gives them, in the fetch order.
    CHPlotNumbers numbersFromDataSourceForField(std::size_t field, CHIndexRange range);

    // The cache.
    void cacheNumbers(const CHPlotNumbers& numbers, std::size_t field);
    void cacheNumbers(const CHPlotNumbers& numbers, std::size_t field, std::size_t recordIndex);
    Ref<CHMutableNumericData> cachedNumbersForField(std::size_t field) const;
    // The field's cached values as the plot types' accessors return them:
    // empty when the field has none.
    Array cachedSampleArrayForField(std::size_t field) const;
    Value cachedNumberForField(std::size_t field, std::size_t index) const;
    // NaN (the decimal NaN) when the field has no buffer; a buffer of
    // another type than double or decimal raises.
    double cachedDoubleForField(std::size_t field, std::size_t index) const;
    NSDecimal cachedDecimalForField(std::size_t field, std::size_t index) const;
    void setCachedDataType(const CHNumericDataType& type);
    int cachePrecision() const { return cachePrecision_; }
    // 0, 1 or 2; anything else raises and keeps the precision as it was.
    void setCachePrecision(int precision);
    bool doublePrecisionCache() const;
    static CHNumericDataType doubleDataType();
    static CHNumericDataType decimalDataType();
    const std::map<std::size_t, Ref<CHMutableNumericData>>& cachedData() const { return cachedData_; }
    void setCachedData(std::map<std::size_t, Ref<CHMutableNumericData>> data) { cachedData_ = std::move(data); }
    std::size_t cachedDataCount() const { return cachedDataCount_; }
    void setCachedDataCount(std::size_t count) { cachedDataCount_ = count; }

    // Extents: null when the field has no samples, or no two that differ.
    Ref<CHPlotRange> plotRangeForField(std::size_t field);
    virtual Ref<CHPlotRange> plotRangeForCoordinate(CHPlotCoordinate coordinate);

    // What each plot type defines.
    virtual std::size_t numberOfFields() const { return 0; }
    virtual std::vector<std::size_t> fieldIdentifiers() const { return {}; }
    virtual std::vector<std::size_t> fieldIdentifiersForCoordinate(CHPlotCoordinate) const { return {}; }
    virtual void positionLabelAnnotation(CHAnnotation& /*label*/, std::size_t /*index*/) {}

    // Labels.
    bool needsRelabel() const { return needsRelabel_; }
    void setNeedsRelabel(bool needs);
    // All records' labels.
    void setNeedsRelabel();
    void relabelIndexRange(CHIndexRange range);
    void relabel();
    void repositionAllLabelAnnotations();
    CGFloat labelOffset() const { return labelOffset_; }
    void setLabelOffset(CGFloat offset);
    CGFloat labelRotation() const { return labelRotation_; }
    void setLabelRotation(CGFloat rotation);
    std::size_t labelField() const { return labelField_; }
    void setLabelField(std::size_t field) { labelField_ = field; }
    const Ref<CHTextStyle>& labelTextStyle() const { return labelTextStyle_; }
    void setLabelTextStyle(const Ref<CHTextStyle>& style);
    const Ref<CHNumberFormatter>& labelFormatter() const { return labelFormatter_; }
    void setLabelFormatter(const Ref<CHNumberFormatter>& formatter);
    bool labelFormatterChanged() const { return labelFormatterChanged_; }
    void setLabelFormatterChanged(bool changed) { labelFormatterChanged_ = changed; }
    CHIndexRange labelIndexRange() const { return labelIndexRange_; }
    void setLabelIndexRange(CHIndexRange range) { labelIndexRange_ = range; }
    // One per record, by index; null until labels were made.
    const std::optional<std::vector<Ref<CHAnnotation>>>& labelAnnotations() const { return labelAnnotations_; }
    void setLabelAnnotations(std::optional<std::vector<Ref<CHAnnotation>>> labels) { labelAnnotations_ = std::move(labels); }
    const Ref<CHShadow>& labelShadow() const { return labelShadow_; }
    void setLabelShadow(const Ref<CHShadow>& shadow);
    // Turns the label's content so that it sits beyond its point.
    static void updateContentAnchorForLabel(CHAnnotation& label);

    bool alignsPointsToPixels() const { return alignsPointsToPixels_; }
    void setAlignsPointsToPixels(bool aligns);

    // Legend.
    virtual std::size_t numberOfLegendEntries() { return 1; }
    virtual std::optional<std::string> titleForLegendEntryAtIndex(std::size_t index);
    virtual void drawSwatchForLegend(const CHLegendSwatchStyle& legend, std::size_t index, CGRect rect,
                                     CGContext& context);

    // Layer.
    void drawInContext(CGContext& context) override;
    void layoutSublayers() override;
    // The properties whose change redraws the layer.
    static bool needsDisplayForKey(std::string_view key);

    std::string classForCoder() const override { return "CHPlot"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

protected:
    Ref<CHMutableNumericData> numericDataForNumbers(const CHPlotNumbers& numbers) const;

    // ---- Records in an XY plot space, for the plots that draw points

    // Where each record's (x, y) lies against the XY plot space's ranges
    // (Inside for a coordinate the space does not limit), and which
    // records miss a value.
    struct RecordPositions {
        std::vector<CHRangePosition> x, y;
        std::vector<bool> missing;
    };
    // A scatter plot leaves y at Inside for a point already outside in x.
    enum class YComparison { Always, OnlyWhenXInside };
    RecordPositions recordPositions(std::size_t xField, std::size_t yField, YComparison compareY) const;
    // The records to draw: those inside both ranges and, unless only the
    // visible ones are asked for, both ends of a segment between two
    // complete records whose x positions differ (or, with `ySegments`,
    // whose x or y positions differ), so a line to a point out of view
    // still leaves the view.
    static std::vector<bool> recordsToDraw(const RecordPositions& positions, bool visibleOnly, bool ySegments);

    // Maps plot points into this plot's layer, as the plot space places
    // them in the plot area, in the cache's precision: taken once per
    // drawing, since finding the plot area's origin walks the layers.
    struct ViewMapping {
        Ref<CHPlotSpace> space;
        CGPoint origin;
        bool doubles;
        // In decimal precision the doubles become decimals first. Without
        // a plot space every point maps to the origin.
        CGPoint operator()(double x, double y) const;
        CGPoint operator()(const NSDecimal& x, const NSDecimal& y) const;
    };
    ViewMapping viewMapping() const;
    // Record `index`'s (xField, yField) point, read in the cache's
    // precision; nothing when either value is missing.
    std::optional<CGPoint> viewPointOfRecord(const ViewMapping& mapping, std::size_t index, std::size_t xField,
                                             std::size_t yField) const;
    // The swatch outline the legend's corner radius gives the rectangle.
    static void addSwatchPath(CGContext& context, CGRect rect, CGFloat cornerRadius);

private:
    std::size_t recordCountFromDataSource();
    // Converts every cached buffer (and `extra`) as the precision says;
    // `type` is the type of the newest buffer, for the automatic precision.
    void settleCacheType(const CHNumericDataType& type, CHMutableNumericData* extra);

    Weak<CHPlotDataSource> dataSource_;
    Value identifier_;
    std::optional<std::string> title_;
    Ref<CHPlotSpace> plotSpace_;
    bool dataNeedsReloading_ = false;
    std::map<std::size_t, Ref<CHMutableNumericData>> cachedData_;
    std::size_t cachedDataCount_ = 0;
    int cachePrecision_ = Automatic;
    bool needsRelabel_ = true;
    CGFloat labelOffset_ = 0;
    CGFloat labelRotation_ = 0;
    std::size_t labelField_ = 0;
    Ref<CHTextStyle> labelTextStyle_;
    Ref<CHNumberFormatter> labelFormatter_;
    bool labelFormatterChanged_ = true;
    CHIndexRange labelIndexRange_;
    std::optional<std::vector<Ref<CHAnnotation>>> labelAnnotations_;
    Ref<CHShadow> labelShadow_;
    bool alignsPointsToPixels_ = true;
};

} // namespace zd
