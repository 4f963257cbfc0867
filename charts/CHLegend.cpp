/*
 * Shows the plots of a chart as a grid of swatches and titles. Plots are turned into entries, a
 * layout pass gives each entry a cell and measures rows and columns, and the drawing works from
 * those sizes. Changes pass through setLayoutChanged, which discards the measured sizes and asks
 * for a layout, or merely ask for a redraw when no size depends on them. Notifications from the
 * plots lead to the same calls. The layout also sets the legend's own bounds, so its size follows
 * from its content.
 */
#include "charts/CHLegend.h"

#include "charts/CHCoderExtensions.h"
#include "charts/CHExceptions.h"
#include "charts/CHFill.h"
#include "charts/CHGraph.h"
#include "charts/CHLegendEntry.h"
#include "charts/CHLineStyle.h"
#include "charts/CHPlot.h"
#include "charts/CHTextStyle.h"
#include "charts/CHUtilities.h"
#include "charts/detail/CHCoding.h"
#include "platform/graphics/CGContext.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {

const bool registered = detail::registerChartClass<CHLegend>("CHLegend");

// The number at the position of an optional list, when there is one.
std::optional<CGFloat> minimumAt(const std::optional<Array>& list, std::size_t index) {
    // A missing list, a list that is too short and an item that is not a number all mean no
    // minimum, so a non-number can serve as a gap for a row or column.
    if (!list || index >= list->size() || !(*list)[index].isNumber()) return std::nullopt;
    return (*list)[index].doubleValue();
}

Array numbers(const std::vector<CGFloat>& values) {
    Array list;
    for (CGFloat value : values) list.push_back(Value(double(value)));
    return list;
}

// The inverse of numbers, used when the archived sizes are read back.
std::vector<CGFloat> floats(const Value& list) {
    std::vector<CGFloat> values;
    for (const Value& value : list.array()) values.push_back(value.doubleValue());
    return values;
}

} // namespace

CHLegend::CHLegend(CGRect frame) : CHBorderedLayer(frame), textStyle_(CHTextStyle::textStyle()) {
    (void)registered;
    setPaddingLeft(5);
    setPaddingTop(5);
    setPaddingRight(5);
    setPaddingBottom(5);
    // The layout resizes the legend to fit its entries, and a new size needs a new drawing.
    setNeedsDisplayOnBoundsChange(true);
}

CHLegend::~CHLegend() = default;

// Null plots in the list are skipped by addPlot.
Ref<CHLegend> CHLegend::legendWithPlots(const std::vector<Ref<CHPlot>>& plots) {
    auto legend = make<CHLegend>();
    for (const Ref<CHPlot>& plot : plots) legend->addPlot(plot);
    return legend;
}

// Takes the plots the graph has at the time of the call. A null graph gives an empty legend.
Ref<CHLegend> CHLegend::legendWithGraph(const Ref<CHGraph>& graph) {
    return legendWithPlots(graph ? graph->allPlots() : std::vector<Ref<CHPlot>>{});
}

// --- Plots ---------------------------------------------------------------------------

Ref<CHPlot> CHLegend::plotWithIdentifier(const Value& identifier) const {
    // With identifiers that occur more than once, the first plot added to the list wins.
    for (const Ref<CHPlot>& plot : plots_)
        if (plot->identifier() == identifier) return plot;
    return nullptr;
}

std::vector<Ref<CHLegendEntry>> CHLegend::entriesFor(const Ref<CHPlot>& plot) const {
    std::vector<Ref<CHLegendEntry>> entries;
    std::size_t count = plot->numberOfLegendEntries();
    for (std::size_t i = 0; i < count; ++i) {
        // An entry without a title is left out, but the others keep the plot's own numbering: of
        // three entries where the second has no title, indices 0 and 2 remain. Drawing hands this
        // index back to the plot, so it must not be renumbered.
        if (!plot->titleForLegendEntryAtIndex(i)) continue;
        auto entry = make<CHLegendEntry>();
        entry->setPlot(plot);
        entry->setIndex(i);
        entry->setTextStyle(textStyle_);
        entries.push_back(entry);
    }
    return entries;
}

// Subscribes to the plot's three legend notifications. The handlers capture this legend as a plain
// pointer, so the tokens must not outlive it; keeping them in observations_ ties them to it.
void CHLegend::observe(const Ref<CHPlot>& plot) {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The handler holds the plot weakly so that a stored token does not keep it alive.
    Weak<CHPlot> weakPlot = plot;
    // The tokens live no longer than the legend.
    std::vector<ObservationToken> tokens;
    tokens.push_back(center.observe(CHLegendNeedsRedrawForPlotNotification, [this](const Notification&) { legendNeedsRedraw(); }, plot));
    tokens.push_back(center.observe(CHLegendNeedsLayoutForPlotNotification, [this](const Notification&) { legendNeedsLayout(); }, plot));
    tokens.push_back(center.observe(CHLegendNeedsReloadEntriesForPlotNotification, [this, weakPlot](const Notification&) {
        if (Ref<CHPlot> source = weakPlot.lock()) legendNeedsReloadEntries(source);
    }, plot));
    // The address serves only as a key by which removePlot finds the tokens; it is not
    // dereferenced here.
    observations_.emplace_back(plot.get(), std::move(tokens));
}

// Entries are appended in the order of the plots, which is also the order in which they fill the
// grid. Null is ignored.
void CHLegend::addPlot(const Ref<CHPlot>& plot) {
    if (!plot) return;
    plots_.push_back(plot);
    setLayoutChanged(true);
    for (Ref<CHLegendEntry>& entry : entriesFor(plot)) legendEntries_.push_back(std::move(entry));
    observe(plot);
}

void CHLegend::insertPlotAtIndex(const Ref<CHPlot>& plot, std::size_t index) {
    if (!plot) return;
    // An index equal to the number of plots is allowed and appends.
    if (index > plots_.size()) CHRaise(NSInternalInconsistencyException, "index greater than the number of plots");
    std::size_t position = legendEntries_.size();
    if (index < plots_.size()) {
        // Finds the first entry of the plot that will follow the new one. If the first plot has
        // two entries and the second three, inserting at index 1 puts the new entries at position
        // 2. The search has to run before plots_ changes, while the index still names that plot.
        const CHPlot* current = plots_[index].get();
        for (std::size_t i = 0; i < legendEntries_.size(); ++i)
            if (legendEntries_[i]->plot().get() == current) {
                position = i;
                break;
            }
    }
    plots_.insert(plots_.begin() + std::ptrdiff_t(index), plot);
    setLayoutChanged(true);
    std::vector<Ref<CHLegendEntry>> entries = entriesFor(plot);
    legendEntries_.insert(legendEntries_.begin() + std::ptrdiff_t(position), entries.begin(), entries.end());
    observe(plot);
}

void CHLegend::removePlot(const Ref<CHPlot>& plot) {
    auto it = std::find(plots_.begin(), plots_.end(), plot);
    // Raises for null as well as for a plot that is not in the legend.
    if (!plot || it == plots_.end()) CHRaise(CHExceptionName, "Tried to remove CHPlot which did not exist.");
    // The argument may refer to an element of plots_ itself, which the erasure below would
    // overwrite or destroy. This reference keeps the plot valid for the remaining steps.
    Ref<CHPlot> keep = plot;
    // A plot added twice goes whole: its entries are one list, so no copy
    // of it could keep entries of its own, nor be heard without them.
    std::erase(plots_, keep);
    std::erase_if(legendEntries_, [&](const Ref<CHLegendEntry>& entry) { return entry->plot() == keep; });
    setLayoutChanged(true);
    // Dropping the tokens ends the subscriptions to this plot.
    std::erase_if(observations_, [&](const auto& entry) { return entry.first == keep.get(); });
}

// An unknown identifier is ignored here, whereas removePlot raises for an unknown plot.
void CHLegend::removePlotWithIdentifier(const Value& identifier) {
    if (Ref<CHPlot> plot = plotWithIdentifier(identifier)) removePlot(plot);
}

// --- Notifications -------------------------------------------------------------------

void CHLegend::legendNeedsRedraw() { setNeedsDisplay(); }

void CHLegend::legendNeedsLayout() {
    setLayoutChanged(true);
    setNeedsDisplay();
}

// Replaces a plot's entries in place. With entries A0 A1 B0 B1 C0, a reload of B remembers
// position 2, removes both B entries and inserts the new ones before C0. Nothing ahead of the
// first match is removed, so the position stays valid. A plot that had no entries gets its new
// ones at the end.
void CHLegend::legendNeedsReloadEntries(const Ref<CHPlot>& plot) {
    std::size_t position = legendEntries_.size();
    for (std::size_t i = 0; i < legendEntries_.size(); ++i)
        if (legendEntries_[i]->plot() == plot) {
            position = i;
            break;
        }
    std::erase_if(legendEntries_, [&](const Ref<CHLegendEntry>& entry) { return entry->plot() == plot; });
    position = std::min(position, legendEntries_.size());
    std::vector<Ref<CHLegendEntry>> entries = entriesFor(plot);
    legendEntries_.insert(legendEntries_.begin() + std::ptrdiff_t(position), entries.begin(), entries.end());
    setLayoutChanged(true);
}

// --- Properties ----------------------------------------------------------------------

void CHLegend::setTextStyle(const Ref<CHTextStyle>& style) {
    if (style == textStyle_) return;
    // One copy is shared by the legend and its entries, apart from the caller's object. The style
    // decides the title sizes and the default swatch size, hence the new layout.
    textStyle_ = style ? style->copy() : nullptr;
    for (const Ref<CHLegendEntry>& entry : legendEntries_) entry->setTextStyle(textStyle_);
    setLayoutChanged(true);
}

// A stored size of zero by zero means that none was chosen, and the size then follows the font: 12
// points give a swatch of 18 by 18. Without a usable font size it is 15 by 15. If just one side is
// set, the stored size is returned as it is.
CGSize CHLegend::swatchSize() const {
    if (swatchSize_.width != 0 || swatchSize_.height != 0) return swatchSize_;
    CGFloat size = textStyle_ ? textStyle_->fontSize() : 0;
    if (!(size > 0)) return CGSizeMake(15, 15);
    return CGSizeMake(1.5 * size, 1.5 * size);
}

void CHLegend::setSwatchSize(CGSize size) {
    // Compared with the stored size, not the derived one. Setting zero by zero goes back to the
    // size derived from the font.
    if (size == swatchSize_) return;
    swatchSize_ = size;
    setLayoutChanged(true);
}

void CHLegend::setSwatchBorderLineStyle(const Ref<CHLineStyle>& style) {
    // Border, corner radius and fill do not enter the measurements, so these three setters ask for
    // a redraw only.
    if (style == swatchBorderLineStyle_) return;
    swatchBorderLineStyle_ = style ? style->copy() : nullptr;
    setNeedsDisplay();
}

void CHLegend::setSwatchCornerRadius(CGFloat radius) {
    if (radius == swatchCornerRadius_) return;
    swatchCornerRadius_ = radius;
    setNeedsDisplay();
}

void CHLegend::setSwatchFill(const Ref<CHFill>& fill) {
    if (fill == swatchFill_) return;
    swatchFill_ = fill ? fill->copy() : nullptr;
    setNeedsDisplay();
}

// Zero leaves the number of rows to gridSize; the same holds for columns.
void CHLegend::setNumberOfRows(std::size_t rows) {
    if (rows == numberOfRows_) return;
    numberOfRows_ = rows;
    setLayoutChanged(true);
}

void CHLegend::setNumberOfColumns(std::size_t columns) {
    if (columns == numberOfColumns_) return;
    numberOfColumns_ = columns;
    setLayoutChanged(true);
}

void CHLegend::setEqualRows(bool equal) {
    if (equal == equalRows_) return;
    equalRows_ = equal;
    setLayoutChanged(true);
}

void CHLegend::setEqualColumns(bool equal) {
    if (equal == equalColumns_) return;
    equalColumns_ = equal;
    setLayoutChanged(true);
}

// The list gives minimum heights by row and is not a fixed size: a taller title or swatch still
// wins. Column widths work alike.
void CHLegend::setRowHeights(std::optional<Array> heights) {
    if (heights == rowHeights_) return;
    rowHeights_ = std::move(heights);
    setLayoutChanged(true);
}

void CHLegend::setColumnWidths(std::optional<Array> widths) {
    if (widths == columnWidths_) return;
    columnWidths_ = std::move(widths);
    setLayoutChanged(true);
}

void CHLegend::setColumnMargin(CGFloat margin) {
    if (margin == columnMargin_) return;
    columnMargin_ = margin;
    setLayoutChanged(true);
}

void CHLegend::setRowMargin(CGFloat margin) {
    if (margin == rowMargin_) return;
    rowMargin_ = margin;
    setLayoutChanged(true);
}

void CHLegend::setTitleOffset(CGFloat offset) {
    if (offset == titleOffset_) return;
    titleOffset_ = offset;
    setLayoutChanged(true);
}

// Passing true discards the measured sizes and requests a layout, which happens later. Passing
// false only lowers the flag.
void CHLegend::setLayoutChanged(bool changed) {
    layoutChanged_ = changed;
    if (!changed) return;
    rowHeightsThatFit_.reset();
    columnWidthsThatFit_.reset();
    setNeedsLayout();
}

const std::vector<CGFloat>& CHLegend::rowHeightsThatFit() {
    if (!rowHeightsThatFit_) {
        // recalculateLayout returns at once while the flag is down, so it is raised here to force
        // the measuring. That fills both size lists, which makes the dereference below valid, and
        // also sets the bounds, so this getter can resize the legend.
        layoutChanged_ = true;
        recalculateLayout();
    }
    return *rowHeightsThatFit_;
}

// The returned reference is good only until the next change of layout, which resets the list.
const std::vector<CGFloat>& CHLegend::columnWidthsThatFit() {
    if (!columnWidthsThatFit_) {
        layoutChanged_ = true;
        recalculateLayout();
    }
    return *columnWidthsThatFit_;
}

bool CHLegend::needsDisplayForKey(std::string_view key) { return key == "swatchSize" || key == "swatchCornerRadius"; }

// --- Layout --------------------------------------------------------------------------

void CHLegend::gridSize(std::size_t* rows, std::size_t* columns) const {
    const std::size_t n = legendEntries_.size();
    const std::size_t q = numberOfRows_, k = numberOfColumns_;
    // With neither number fixed the grid is kept nearly square. Seven entries have a root of 2
    // rounded down; 2 by 2 is too few, so there are 3 columns, and as 2 by 3 still falls short, 3
    // rows. Six entries give 3 columns and 2 rows, and no entries give an empty grid.
    if (q == 0 && k == 0) {
        std::size_t s = static_cast<std::size_t>(std::sqrt(double(n)));
        *columns = s * s >= n ? s : s + 1;
        *rows = s * *columns >= n ? s : s + 1;
    } else if (k == 0) {
        *rows = q;
        *columns = (n + q - 1) / q;
    } else if (q == 0) {
        *columns = k;
        *rows = (n + k - 1) / k;
    } else {
        *rows = q;
        *columns = k;
    }
}

void CHLegend::recalculateLayout() {
    // Lets layoutSublayers call this on every pass at no cost when nothing has changed.
    if (!layoutChanged_) return;
    std::size_t rows = 0, columns = 0;
    gridSize(&rows, &columns);
    // Starting at zero, each row and column grows to its largest entry. A row without entries
    // stays at zero even if a minimum was given for it.
    std::vector<CGFloat> heights(rows, 0), widths(columns, 0);
    const CGSize swatch = swatchSize();
    const std::size_t q = numberOfRows_, k = numberOfColumns_;

    std::size_t row = 0, column = 0, usedRows = 0;
    for (const Ref<CHLegendEntry>& entry : legendEntries_) {
        if (row >= rows || columns == 0) {
            // Past the last cell of a fixed grid: placed outside it, so it is not drawn.
            entry->setRow(rows);
            entry->setColumn(0);
            continue;
        }
        entry->setRow(row);
        entry->setColumn(column);
        // Counts the rows that really hold an entry, which can be fewer than a fixed number of
        // rows.
        usedRows = row + 1;
        CGSize title = entry->titleSize();
        if (q == 0 || row < q) {
            CGFloat height = std::max({heights[row], title.height, swatch.height});
            if (auto minimum = minimumAt(rowHeights_, row)) height = std::max(height, *minimum);
            heights[row] = height;
        }
        if (k == 0 || column < k) {
            CGFloat width = std::max({widths[column], title.width, swatch.width});
            if (auto minimum = minimumAt(columnWidths_, column)) width = std::max(width, *minimum);
            widths[column] = width;
        }
        // The grid is filled row by row from left to right.
        if (++column >= columns) {
            column = 0;
            ++row;
        }
    }
    rowHeightsThatFit_ = heights;
    columnWidthsThatFit_ = widths;

    CGFloat titles = 0;
    if (equalColumns_) titles = (widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end())) * CGFloat(columns);
    else for (CGFloat w : widths) titles += w;
    // Each column needs room for a swatch and the gap to its title. With widths of 40 and 60, a
    // swatch of 18, a title offset of 5, a column margin of 10 and paddings of 5, the width is 10
    // + 100 + 46 + 10 = 166.
    CGFloat width = paddingLeft() + paddingRight() + titles + (swatch.width + titleOffset_) * CGFloat(columns);
    if (columns > 0) width += columnMargin_ * CGFloat(columns - 1);
    CGFloat height = paddingTop() + paddingBottom();
    for (CGFloat h : heights) height += h;
    // Margins lie between used rows only. The test also keeps the unsigned subtraction from
    // wrapping around when there are no entries; the columns are guarded in the same way.
    if (usedRows > 0) height += rowMargin_ * CGFloat(usedRows - 1);

    setBounds(CGRectMake(0, 0, width, height));
    layoutChanged_ = false;
}

void CHLegend::layoutSublayers() {
    CHBorderedLayer::layoutSublayers();
    recalculateLayout();
}

// --- Drawing -------------------------------------------------------------------------

void CHLegend::renderAsVectorInContext(CGContext& context) {
    if (hiddenForDrawing()) return;
    CHBorderedLayer::renderAsVectorInContext(context);
    if (legendEntries_.empty()) return;
    // Both lists are copied because either getter may run the layout and replace them, and because
    // plots and the delegate are called while they are in use.
    const std::vector<CGFloat> widths = columnWidthsThatFit();
    const std::vector<CGFloat> heights = rowHeightsThatFit();
    const CGSize swatch = swatchSize();

    std::vector<CGFloat> x(widths.size() + 1, paddingLeft());
    // Left edges by column. With a padding of 5, a width of 40, a title offset of 5, a swatch of
    // 18 and a margin of 10 the second column starts at 78.
    for (std::size_t j = 0; j < widths.size(); ++j) x[j + 1] = x[j] + widths[j] + titleOffset_ + swatch.width + columnMargin_;
    std::vector<CGFloat> bottom(heights.size(), paddingBottom());
    // y points up, so the last row sits on the bottom padding and the sums run backwards to row 0
    // at the top. Heights of 20 and 30 with a row margin and padding of 5 give bottoms of 40 and
    // 5.
    for (std::size_t i = heights.size(); i-- > 1;) bottom[i - 1] = bottom[i] + heights[i] + rowMargin_;

    const std::size_t q = numberOfRows_, k = numberOfColumns_;
    CHLegendSwatchStyle style{swatchFill_, swatchBorderLineStyle_, swatchCornerRadius_};
    Ref<CHLegendDelegate> delegate = legendDelegate();
    for (const Ref<CHLegendEntry>& entry : legendEntries_) {
        std::size_t row = entry->row(), column = entry->column();
        // Entries that found no cell carry a row equal to the number of rows and drop out here.
        if (row >= heights.size() || column >= widths.size()) continue;
        if ((q != 0 && row >= q) || (k != 0 && column >= k)) continue;
        Ref<CHPlot> plot = entry->plot();
        if (!plot) continue;
        // The swatch is centred on the height of its row: 18 in a row of 30 starts 6 above the
        // bottom.
        CGRect swatchRect = CHAlignRectToUserSpace(
            context, CGRectMake(x[column], bottom[row] + (heights[row] - swatch.height) / 2, swatch.width, swatch.height));
        // A delegate that returns false replaces the plot's swatch with its own or with none. The
        // title is drawn either way.
        if (!delegate || delegate->legendShouldDrawSwatchAtIndex(*this, entry->index(), *plot, swatchRect, context))
            plot->drawSwatchForLegend(style, entry->index(), swatchRect, context);
        CGRect titleRect = CHAlignRectToUserSpace(
            context, CGRectMake(x[column] + swatch.width + titleOffset_, bottom[row], widths[column], heights[row]));
        entry->drawTitleInRect(titleRect, context);
    }
}

std::string CHLegend::description() const {
    std::string list;
    for (const Ref<CHPlot>& plot : plots_) list += (list.empty() ? "" : ", ") + plot->identifier().description();
    return "<" + CHBorderedLayer::description() + " for plots (" + list + ")>";
}

// --- Archiving -----------------------------------------------------------------------

void CHLegend::encodeWithCoder(NSCoder& coder) const {
    CHBorderedLayer::encodeWithCoder(coder);
    coder.encodeObjects(detail::objectList(plots_), "CHLegend.plots");
    coder.encodeObjects(detail::objectList(legendEntries_), "CHLegend.legendEntries");
    coder.encodeBool(layoutChanged_, "CHLegend.layoutChanged");
    coder.encodeObject(textStyle_, "CHLegend.textStyle");
    // Writes the effective size, so a size derived from the font comes back from the archive as an
    // explicit one.
    encodeCHSize(coder, swatchSize(), "CHLegend.swatchSize");
    coder.encodeObject(swatchBorderLineStyle_, "CHLegend.swatchBorderLineStyle");
    encodeCGFloat(coder, swatchCornerRadius_, "CHLegend.swatchCornerRadius");
    coder.encodeObject(swatchFill_, "CHLegend.swatchFill");
    coder.encodeInteger(static_cast<std::int64_t>(numberOfRows_), "CHLegend.numberOfRows");
    coder.encodeInteger(static_cast<std::int64_t>(numberOfColumns_), "CHLegend.numberOfColumns");
    coder.encodeBool(equalRows_, "CHLegend.equalRows");
    coder.encodeBool(equalColumns_, "CHLegend.equalColumns");
    // The optional lists are written only when present, and decoding tests for the key, so an
    // unset list stays unset.
    if (rowHeights_) coder.encodeValue(*rowHeights_, "CHLegend.rowHeights");
    if (rowHeightsThatFit_) coder.encodeValue(numbers(*rowHeightsThatFit_), "CHLegend.rowHeightsThatFit");
    if (columnWidths_) coder.encodeValue(*columnWidths_, "CHLegend.columnWidths");
    if (columnWidthsThatFit_) coder.encodeValue(numbers(*columnWidthsThatFit_), "CHLegend.columnWidthsThatFit");
    encodeCGFloat(coder, columnMargin_, "CHLegend.columnMargin");
    encodeCGFloat(coder, rowMargin_, "CHLegend.rowMargin");
    encodeCGFloat(coder, titleOffset_, "CHLegend.titleOffset");
}

// Assigns the members directly, because the setters would discard the archived sizes and raise the
// layout flag that is itself restored from the archive.
void CHLegend::decodeProperties(NSCoder& coder) {
    CHBorderedLayer::decodeProperties(coder);
    plots_ = detail::decodeList<CHPlot>(coder, "CHLegend.plots");
    legendEntries_ = detail::decodeList<CHLegendEntry>(coder, "CHLegend.legendEntries");
    layoutChanged_ = coder.decodeBool("CHLegend.layoutChanged");
    Ref<CHTextStyle> style = coder.decodeObjectOfClass<CHTextStyle>("CHLegend.textStyle");
    textStyle_ = style ? style->copy() : nullptr;
    swatchSize_ = decodeCHSizeForKey(coder, "CHLegend.swatchSize");
    Ref<CHLineStyle> border = coder.decodeObjectOfClass<CHLineStyle>("CHLegend.swatchBorderLineStyle");
    swatchBorderLineStyle_ = border ? border->copy() : nullptr;
    swatchCornerRadius_ = decodeCGFloatForKey(coder, "CHLegend.swatchCornerRadius");
    Ref<CHFill> fill = coder.decodeObjectOfClass<CHFill>("CHLegend.swatchFill");
    swatchFill_ = fill ? fill->copy() : nullptr;
    // A negative number becomes 0, meaning not fixed. Cast directly, -1 would turn into an
    // enormous unsigned count and size the grid by it.
    numberOfRows_ = static_cast<std::size_t>(std::max<std::int64_t>(0, coder.decodeInteger("CHLegend.numberOfRows")));
    numberOfColumns_ = static_cast<std::size_t>(std::max<std::int64_t>(0, coder.decodeInteger("CHLegend.numberOfColumns")));
    equalRows_ = coder.decodeBool("CHLegend.equalRows");
    equalColumns_ = coder.decodeBool("CHLegend.equalColumns");
    if (coder.containsValueForKey("CHLegend.rowHeights")) rowHeights_ = coder.decodeValue("CHLegend.rowHeights").array();
    if (coder.containsValueForKey("CHLegend.rowHeightsThatFit"))
        rowHeightsThatFit_ = floats(coder.decodeValue("CHLegend.rowHeightsThatFit"));
    if (coder.containsValueForKey("CHLegend.columnWidths"))
        columnWidths_ = coder.decodeValue("CHLegend.columnWidths").array();
    if (coder.containsValueForKey("CHLegend.columnWidthsThatFit"))
        columnWidthsThatFit_ = floats(coder.decodeValue("CHLegend.columnWidthsThatFit"));
    columnMargin_ = decodeCGFloatForKey(coder, "CHLegend.columnMargin");
    rowMargin_ = decodeCGFloatForKey(coder, "CHLegend.rowMargin");
    titleOffset_ = decodeCGFloatForKey(coder, "CHLegend.titleOffset");
}

} // namespace zd
