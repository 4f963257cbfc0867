// CHLegend: the layer that lists a graph's plots in a grid of entries.
//
// Each entry is a swatch the plot draws and its title; a plot gives as many
// entries as it has titled legend entries (a pie, one per slice). The
// legend sizes itself to its entries whenever its layout changed, and keeps
// current through the three notifications plots post (redraw, layout,
// reload entries). The grid is chosen automatically unless numberOfRows or
// numberOfColumns is set; with both set, entries beyond the cells are not
// drawn. The graph shows a legend through its legend annotation:
//
//   graph->setLegend(CHLegend::legendWithGraph(graph));
#pragma once

#include "charts/CHBorderedLayer.h"
#include "platform/foundation/NotificationCenter.h"

#include <optional>
#include <vector>

namespace zd {

class CHGraph;
class CHLegend;
class CHLegendEntry;
class CHPlot;
class CHTextStyle;

// Asked before each swatch is drawn; without a delegate every swatch is.
class CHLegendDelegate {
public:
    virtual ~CHLegendDelegate() = default;
    virtual bool legendShouldDrawSwatchAtIndex(CHLegend& legend, std::size_t index, CHPlot& plot, CGRect rect,
                                               CGContext& context) = 0;
};

class CHLegend : public CHBorderedLayer {
public:
    explicit CHLegend(CGRect frame = {});
    ~CHLegend() override;
    static Ref<CHLegend> legendWithPlots(const std::vector<Ref<CHPlot>>& plots);
    static Ref<CHLegend> legendWithGraph(const Ref<CHGraph>& graph);

    // Plots.
    std::vector<Ref<CHPlot>> allPlots() const { return plots_; }
    Ref<CHPlot> plotAtIndex(std::size_t index) const { return index < plots_.size() ? plots_[index] : nullptr; }
    Ref<CHPlot> plotWithIdentifier(const Value& identifier) const;
    // Null is ignored; a plot added twice lists its entries twice.
    void addPlot(const Ref<CHPlot>& plot);
    // An index past the number of plots is misuse and raises.
    void insertPlotAtIndex(const Ref<CHPlot>& plot, std::size_t index);
    // Raises CHException for a plot the legend does not list. A plot added
    // twice goes whole: every copy, its entries and its notifications.
    void removePlot(const Ref<CHPlot>& plot);
    void removePlotWithIdentifier(const Value& identifier);
    const std::vector<Ref<CHLegendEntry>>& legendEntries() const { return legendEntries_; }

    // Notification handlers.
    void legendNeedsRedraw();
    void legendNeedsLayout();
    void legendNeedsReloadEntries(const Ref<CHPlot>& plot);

    // Properties.
    const Ref<CHTextStyle>& textStyle() const { return textStyle_; }
    void setTextStyle(const Ref<CHTextStyle>& style);
    // The stored size, or 1.5 × the font size (15 for no size) when (0, 0).
    CGSize swatchSize() const;
    void setSwatchSize(CGSize size);
    const Ref<CHLineStyle>& swatchBorderLineStyle() const { return swatchBorderLineStyle_; }
    void setSwatchBorderLineStyle(const Ref<CHLineStyle>& style);
    CGFloat swatchCornerRadius() const { return swatchCornerRadius_; }
    void setSwatchCornerRadius(CGFloat radius);
    const Ref<CHFill>& swatchFill() const { return swatchFill_; }
    void setSwatchFill(const Ref<CHFill>& fill);
    std::size_t numberOfRows() const { return numberOfRows_; }
    void setNumberOfRows(std::size_t rows);
    std::size_t numberOfColumns() const { return numberOfColumns_; }
    void setNumberOfColumns(std::size_t columns);
    // Stored and archived; the layout always sums the rows' own heights.
    bool equalRows() const { return equalRows_; }
    void setEqualRows(bool equal);
    bool equalColumns() const { return equalColumns_; }
    void setEqualColumns(bool equal);
    // Minimum heights and title widths by row and column; entries that are
    // not numbers are ignored.
    const std::optional<Array>& rowHeights() const { return rowHeights_; }
    void setRowHeights(std::optional<Array> heights);
    const std::optional<Array>& columnWidths() const { return columnWidths_; }
    void setColumnWidths(std::optional<Array> widths);
    CGFloat columnMargin() const { return columnMargin_; }
    void setColumnMargin(CGFloat margin);
    CGFloat rowMargin() const { return rowMargin_; }
    void setRowMargin(CGFloat margin);
    CGFloat titleOffset() const { return titleOffset_; }
    void setTitleOffset(CGFloat offset);
    bool layoutChanged() const { return layoutChanged_; }
    void setLayoutChanged(bool changed);
    void setLayoutChanged() { setLayoutChanged(true); }
    // Computed by the layout (run now when due).
    const std::vector<CGFloat>& rowHeightsThatFit();
    const std::vector<CGFloat>& columnWidthsThatFit();

    Ref<CHLegendDelegate> legendDelegate() const { return delegate_.lock(); }
    void setLegendDelegate(const Ref<CHLegendDelegate>& delegate) { delegate_ = delegate; }

    void recalculateLayout();
    void layoutSublayers() override;
    void renderAsVectorInContext(CGContext& context) override;
    static bool needsDisplayForKey(std::string_view key);
    std::string description() const;

    std::string classForCoder() const override { return "CHLegend"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

private:
    std::vector<Ref<CHLegendEntry>> entriesFor(const Ref<CHPlot>& plot) const;
    void observe(const Ref<CHPlot>& plot);
    // The grid for the current entries and settings.
    void gridSize(std::size_t* rows, std::size_t* columns) const;

    std::vector<Ref<CHPlot>> plots_;
    std::vector<Ref<CHLegendEntry>> legendEntries_;
    // Three observations per listed plot, in the order of plots_.
    std::vector<std::pair<const CHPlot*, std::vector<ObservationToken>>> observations_;
    bool layoutChanged_ = true;
    Ref<CHTextStyle> textStyle_;
    CGSize swatchSize_{};
    Ref<CHLineStyle> swatchBorderLineStyle_;
    CGFloat swatchCornerRadius_ = 0;
    Ref<CHFill> swatchFill_;
    std::size_t numberOfRows_ = 0;
    std::size_t numberOfColumns_ = 0;
    bool equalRows_ = true;
    bool equalColumns_ = false;
    std::optional<Array> rowHeights_;
    std::optional<std::vector<CGFloat>> rowHeightsThatFit_;
    std::optional<Array> columnWidths_;
    std::optional<std::vector<CGFloat>> columnWidthsThatFit_;
    CGFloat columnMargin_ = 10;
    CGFloat rowMargin_ = 5;
    CGFloat titleOffset_ = 5;
    Weak<CHLegendDelegate> delegate_;
};

} // namespace zd
