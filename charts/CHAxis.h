// CHAxis: one axis of a plot space, with its ticks, labels, title, grid
// lines and bands.
//
// The axis maps one plot coordinate of its plot space along the plot area.
// It chooses major and minor tick locations by its labeling policy (fixed
// step, nice steps, an even split, or the caller's), makes one label per
// tick with its formatter and reuses labels by tick location, and tells the
// plot area which shared layers it needs (grid line groups, label and title
// groups). Setters that change ticks mark the axis for relabelling; the
// next relabel (when the axis draws, or the graph renders) regenerates.
// Geometry and drawing belong to the subclass (CHXYAxis).
#pragma once

#include "charts/CHDefinitions.h"
#include "charts/CHLayer.h"
#include "charts/CHTickLocations.h"

#include <optional>
#include <vector>

namespace zd {

class CHAxis;
class CHAxisLabel;
class CHAxisSet;
class CHAxisTitle;
class CHFill;
class CHGridLines;
class CHLimitBand;
class CHLineCap;
class CHLineStyle;
class CHNumberFormatter;
class CHPlotArea;
class CHPlotRange;
class CHPlotSpace;
class CHShadow;
class CHTextStyle;

// Every operation has a default, so a delegate answers only what it cares about.
class CHAxisDelegate {
public:
    virtual ~CHAxisDelegate() = default;
    // False stops the relabel and clears the need for it.
    virtual bool axisShouldRelabel(CHAxis&) { return true; }
    virtual void axisDidRelabel(CHAxis&) {}
    // False leaves the labels as they are.
    virtual bool axisShouldUpdateAxisLabelsAtLocations(CHAxis&, const CHTickLocations&) { return true; }
};

class CHAxis : public CHLayer {
public:
    explicit CHAxis(CGRect frame = {});
    ~CHAxis() override;

    // --- What the axis maps -----------------------------------------------------
    CHPlotCoordinate coordinate() const { return coordinate_; }
    virtual void setCoordinate(CHPlotCoordinate coordinate);
    const Ref<CHPlotSpace>& plotSpace() const { return plotSpace_; }
    void setPlotSpace(const Ref<CHPlotSpace>& plotSpace);
    const Ref<CHPlotRange>& visibleRange() const { return visibleRange_; }
    void setVisibleRange(const Ref<CHPlotRange>& range);
    const Ref<CHPlotRange>& gridLinesRange() const { return gridLinesRange_; }
    void setGridLinesRange(const Ref<CHPlotRange>& range);
    CHSignValue tickDirection() const { return tickDirection_; }
    void setTickDirection(CHSignValue direction);

    // --- Ticks ---------------------------------------------------------------------
    CHLabelingPolicy labelingPolicy() const { return labelingPolicy_; }
    void setLabelingPolicy(CHLabelingPolicy policy);
    const CHTickLocations& majorTickLocations() const { return majorTickLocations_; }
    void setMajorTickLocations(CHTickLocations locations);
    const CHTickLocations& minorTickLocations() const { return minorTickLocations_; }
    void setMinorTickLocations(CHTickLocations locations);
    CGFloat majorTickLength() const { return majorTickLength_; }
    void setMajorTickLength(CGFloat length);
    CGFloat minorTickLength() const { return minorTickLength_; }
    void setMinorTickLength(CGFloat length);
    const NSDecimal& labelingOrigin() const { return labelingOrigin_; }
    void setLabelingOrigin(const NSDecimal& origin);
    const NSDecimal& majorIntervalLength() const { return majorIntervalLength_; }
    void setMajorIntervalLength(const NSDecimal& length);
    unsigned minorTicksPerInterval() const { return minorTicksPerInterval_; }
    void setMinorTicksPerInterval(unsigned count);
    unsigned preferredNumberOfMajorTicks() const { return preferredNumberOfMajorTicks_; }
    void setPreferredNumberOfMajorTicks(unsigned count);
    // Generated ticks inside any of these ranges (ends included) are dropped.
    const std::vector<Ref<CHPlotRange>>& labelExclusionRanges() const { return labelExclusionRanges_; }
    void setLabelExclusionRanges(std::vector<Ref<CHPlotRange>> ranges);

    // --- Line styles ---------------------------------------------------------------
    const Ref<CHLineStyle>& axisLineStyle() const { return axisLineStyle_; }
    void setAxisLineStyle(const Ref<CHLineStyle>& style);
    const Ref<CHLineStyle>& majorTickLineStyle() const { return majorTickLineStyle_; }
    void setMajorTickLineStyle(const Ref<CHLineStyle>& style);
    const Ref<CHLineStyle>& minorTickLineStyle() const { return minorTickLineStyle_; }
    void setMinorTickLineStyle(const Ref<CHLineStyle>& style);
    const Ref<CHLineStyle>& majorGridLineStyle() const { return majorGridLineStyle_; }
    void setMajorGridLineStyle(const Ref<CHLineStyle>& style);
    const Ref<CHLineStyle>& minorGridLineStyle() const { return minorGridLineStyle_; }
    void setMinorGridLineStyle(const Ref<CHLineStyle>& style);
    const Ref<CHLineCap>& axisLineCapMin() const { return axisLineCapMin_; }
    void setAxisLineCapMin(const Ref<CHLineCap>& cap);
    const Ref<CHLineCap>& axisLineCapMax() const { return axisLineCapMax_; }
    void setAxisLineCapMax(const Ref<CHLineCap>& cap);

    // --- Labels --------------------------------------------------------------------
    CGFloat labelOffset() const { return labelOffset_; }
    void setLabelOffset(CGFloat offset);
    CGFloat minorTickLabelOffset() const { return minorTickLabelOffset_; }
    void setMinorTickLabelOffset(CGFloat offset);
    CGFloat labelRotation() const { return labelRotation_; }
    void setLabelRotation(CGFloat rotation);
    CGFloat minorTickLabelRotation() const { return minorTickLabelRotation_; }
    void setMinorTickLabelRotation(CGFloat rotation);
    CHLabelAlignment labelAlignment() const { return labelAlignment_; }
    void setLabelAlignment(CHLabelAlignment alignment);
    CHLabelAlignment minorTickLabelAlignment() const { return minorTickLabelAlignment_; }
    void setMinorTickLabelAlignment(CHLabelAlignment alignment);
    const Ref<CHTextStyle>& labelTextStyle() const { return labelTextStyle_; }
    void setLabelTextStyle(const Ref<CHTextStyle>& style);
    const Ref<CHTextStyle>& minorTickLabelTextStyle() const { return minorTickLabelTextStyle_; }
    void setMinorTickLabelTextStyle(const Ref<CHTextStyle>& style);
    // The default shows one fraction digit ("2.0"); none makes no major labels.
    const Ref<CHNumberFormatter>& labelFormatter() const { return labelFormatter_; }
    void setLabelFormatter(const Ref<CHNumberFormatter>& formatter);
    // None (the default) makes no minor labels, and removes those there are.
    const Ref<CHNumberFormatter>& minorTickLabelFormatter() const { return minorTickLabelFormatter_; }
    void setMinorTickLabelFormatter(const Ref<CHNumberFormatter>& formatter);
    const Ref<CHShadow>& labelShadow() const { return labelShadow_; }
    void setLabelShadow(const Ref<CHShadow>& shadow);
    const std::vector<Ref<CHAxisLabel>>& axisLabels() const { return axisLabels_; }
    void setAxisLabels(std::vector<Ref<CHAxisLabel>> labels);
    const std::vector<Ref<CHAxisLabel>>& minorTickAxisLabels() const { return minorTickAxisLabels_; }
    void setMinorTickAxisLabels(std::vector<Ref<CHAxisLabel>> labels);

    // --- Title ---------------------------------------------------------------------
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title);
    const Ref<CHTextStyle>& titleTextStyle() const { return titleTextStyle_; }
    void setTitleTextStyle(const Ref<CHTextStyle>& style);
    CGFloat titleOffset() const { return titleOffset_; }
    void setTitleOffset(CGFloat offset);
    CGFloat titleRotation() const { return titleRotation_; }
    void setTitleRotation(CGFloat rotation);
    // NaN (the default) stands for defaultTitleLocation.
    NSDecimal titleLocation() const;
    void setTitleLocation(const NSDecimal& location);
    virtual NSDecimal defaultTitleLocation() const;
    // Made from title on first use; none without a title.
    Ref<CHAxisTitle> axisTitle();
    Ref<CHAxisTitle> existingAxisTitle() const { return axisTitle_; }
    void setAxisTitle(const Ref<CHAxisTitle>& title);

    // --- Bands and grid line layers --------------------------------------------------
    // Entries are fills, colours, gradients, images or null (an unfilled
    // band); any other entry raises CHException and the old fills stay.
    const std::vector<Ref<CHFill>>& alternatingBandFills() const { return alternatingBandFills_; }
    void setAlternatingBandFills(const std::vector<Ref<Object>>& fills);
    const std::vector<Ref<CHLimitBand>>& backgroundLimitBands() const { return backgroundLimitBands_; }
    void addBackgroundLimitBand(const Ref<CHLimitBand>& band);
    void removeBackgroundLimitBand(const Ref<CHLimitBand>& band);
    bool separateLayers() const { return separateLayers_; }
    void setSeparateLayers(bool separate);
    const Ref<CHGridLines>& majorGridLines() const { return majorGridLines_; }
    void setMajorGridLines(const Ref<CHGridLines>& lines);
    const Ref<CHGridLines>& minorGridLines() const { return minorGridLines_; }
    void setMinorGridLines(const Ref<CHGridLines>& lines);

    // --- Where the axis lives ---------------------------------------------------------
    Ref<CHPlotArea> plotArea() const { return plotArea_.lock(); }
    // Moves the grid lines, labels and title into the new plot area's groups.
    void setPlotArea(const Ref<CHPlotArea>& plotArea);
    Ref<CHAxisSet> axisSet() const;
    CHAxisDelegate* axisDelegate() const { return delegate_; }
    void setAxisDelegate(CHAxisDelegate* delegate) { delegate_ = delegate; }

    // --- Relabelling and layout --------------------------------------------------------
    bool needsRelabel() const { return needsRelabel_; }
    void setNeedsRelabel() { setNeedsRelabel(true); }
    void setNeedsRelabel(bool needs);
    void relabel();
    void layoutSublayers() override;
    void updateMajorTickLabels();
    void updateMinorTickLabels();
    void updateAxisLabelsAtLocations(const CHTickLocations& locations, bool major, CHLabelAlignment alignment, CGFloat offset,
                                     CGFloat rotation, const Ref<CHTextStyle>& style, const Ref<CHNumberFormatter>& formatter);

    // --- Tick generation ---------------------------------------------------------------
    void generateFixedIntervalMajorTickLocations(CHTickLocations* major, CHTickLocations* minor) const;
    void autoGenerateMajorTickLocations(CHTickLocations* major, CHTickLocations* minor) const;
    void generateEqualMajorTickLocations(CHTickLocations* major, CHTickLocations* minor) const;
    CHTickLocations filteredTickLocations(const CHTickLocations& locations) const;
    CHTickLocations filteredMajorTickLocations(const CHTickLocations& locations) const { return filteredTickLocations(locations); }
    CHTickLocations filteredMinorTickLocations(const CHTickLocations& locations) const { return filteredTickLocations(locations); }

    // --- Geometry and drawing, the subclass's ------------------------------------------
    virtual CGPoint viewPointForCoordinateDecimalNumber(const NSDecimal&) { return CGPointZero; }
    virtual void drawGridLinesInContext(CGContext&, bool /*major*/) {}
    virtual void drawBackgroundBandsInContext(CGContext&) {}
    virtual void drawBackgroundLimitsInContext(CGContext&) {}

    std::string classForCoder() const override { return "CHAxis"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

protected:
    // The plot space's range for the coordinate, narrowed to visibleRange; a copy.
    Ref<CHPlotRange> visiblePlotRange() const;

private:
    void placeTitle();
    void markGridLines(bool major);
    void insertLabels(const std::vector<Ref<CHAxisLabel>>& labels, size_t index);
    void updateLabelLayers(bool major);
    void positionLabels(const std::vector<Ref<CHAxisLabel>>& labels);

    CHPlotCoordinate coordinate_ = CHPlotCoordinate::X;
    Ref<CHPlotSpace> plotSpace_;
    CHTickLocations majorTickLocations_;
    CHTickLocations minorTickLocations_;
    CGFloat majorTickLength_ = 5;
    CGFloat minorTickLength_ = 3;
    CGFloat labelOffset_ = 2;
    CGFloat minorTickLabelOffset_ = 2;
    CGFloat labelRotation_ = 0;
    CGFloat minorTickLabelRotation_ = 0;
    CHLabelAlignment labelAlignment_ = CHLabelAlignment::Centred;
    CHLabelAlignment minorTickLabelAlignment_ = CHLabelAlignment::Centred;
    Ref<CHLineStyle> axisLineStyle_;
    Ref<CHLineStyle> majorTickLineStyle_;
    Ref<CHLineStyle> minorTickLineStyle_;
    Ref<CHLineStyle> majorGridLineStyle_;
    Ref<CHLineStyle> minorGridLineStyle_;
    Ref<CHLineCap> axisLineCapMin_;
    Ref<CHLineCap> axisLineCapMax_;
    NSDecimal labelingOrigin_;
    NSDecimal majorIntervalLength_;
    unsigned minorTicksPerInterval_ = 1;
    unsigned preferredNumberOfMajorTicks_ = 0;
    CHLabelingPolicy labelingPolicy_ = CHLabelingPolicy::FixedStep;
    Ref<CHTextStyle> labelTextStyle_;
    Ref<CHTextStyle> minorTickLabelTextStyle_;
    Ref<CHTextStyle> titleTextStyle_;
    Ref<CHNumberFormatter> labelFormatter_;
    Ref<CHNumberFormatter> minorTickLabelFormatter_;
    // One flag per kind, so a new minor formatter rebuilds the minor texts too.
    bool labelFormatterChanged_ = true;
    bool minorLabelFormatterChanged_ = true;
    std::vector<Ref<CHAxisLabel>> axisLabels_;
    std::vector<Ref<CHAxisLabel>> minorTickAxisLabels_;
    Ref<CHAxisTitle> axisTitle_;
    std::optional<std::string> title_;
    CGFloat titleOffset_ = 30;
    CGFloat titleRotation_;
    NSDecimal titleLocation_;
    CHSignValue tickDirection_ = CHSignValue::None;
    bool needsRelabel_ = true;
    std::vector<Ref<CHPlotRange>> labelExclusionRanges_;
    Ref<CHPlotRange> visibleRange_;
    Ref<CHPlotRange> gridLinesRange_;
    std::vector<Ref<CHFill>> alternatingBandFills_;
    std::vector<Ref<CHLimitBand>> backgroundLimitBands_;
    bool separateLayers_ = false;
    Ref<CHShadow> labelShadow_;
    Weak<CHPlotArea> plotArea_;
    // Held here as well as by the plot area's group, so a layer made while
    // the axis has no plot area is not lost.
    Ref<CHGridLines> minorGridLines_;
    Ref<CHGridLines> majorGridLines_;
    CHAxisDelegate* delegate_ = nullptr;
};

// The step rounding of the nice-steps policy: 1, 2, 5 or 10 times a power
// of ten, with the sign of x.
double niceNum(double x, bool round);

} // namespace zd
