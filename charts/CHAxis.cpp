/*
 * Turns an axis's settings into tick locations, and these into labels, next to a title and grid
 * line layers. Setters that affect the ticks mark the axis with setNeedsRelabel(); relabel() then
 * generates the locations for the labeling policy, drops excluded ones and updates the labels,
 * reusing those whose location stayed. It does nothing until a plot space is set. Labels, title
 * and grid line layers sit in groups of the plot area, not under the axis, so the setters,
 * setPlotArea() and the destructor insert and remove them by hand. layoutSublayers() only
 * positions labels and title.
 */
#include "charts/CHAxis.h"

#include "charts/CHAxisLabel.h"
#include "charts/CHAxisLabelGroup.h"
#include "charts/CHAxisSet.h"
#include "charts/CHCoderExtensions.h"
#include "charts/CHColor.h"
#include "charts/CHExceptions.h"
#include "charts/CHFill.h"
#include "charts/CHGradient.h"
#include "charts/CHGridLineGroup.h"
#include "charts/CHGridLines.h"
#include "charts/CHImage.h"
#include "charts/CHLimitBand.h"
#include "charts/CHLineCap.h"
#include "charts/CHLineStyle.h"
#include "charts/CHNumberFormatter.h"
#include "charts/CHPlotArea.h"
#include "charts/CHPlotRange.h"
#include "charts/CHPlotSpace.h"
#include "charts/CHShadow.h"
#include "charts/CHTextLayer.h"
#include "charts/CHTextStyle.h"
#include "charts/CHUtilities.h"
#include "charts/detail/CHCoding.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zd {

namespace {

// Runs during static initialisation. The (void) use in the constructor keeps the otherwise unread
// constant from drawing a warning.
const bool registered = detail::registerChartClass<CHAxis>("CHAxis");

using Type = CHPlotAreaLayerType;

NSDecimal decimalNaN() { return CHDecimalNaN(); }

// The platform's "not a number" decimal, which titleLocation uses for "default".
bool isNaN(const NSDecimal& value) { return NSDecimalIsNotANumber(value); }

// Exactly one fraction digit and at least one integer digit: 3 reads 3.0, 12.34 reads 12.3, and
// 0.5 keeps its leading zero. decodeProperties() uses this as well, because the formatter is not
// archived.
Ref<CHNumberFormatter> defaultFormatter() {
    auto formatter = make<CHNumberFormatter>();
    formatter->setMinimumIntegerDigits(1);
    formatter->setMaximumFractionDigits(1);
    formatter->setMinimumFractionDigits(1);
    return formatter;
}

// Null passes through, so setting null switches a style off. The axis stores what copy() returns
// and not the caller's object, so a caller who edits a style afterwards has to set it again.
Ref<CHLineStyle> copyOf(const Ref<CHLineStyle>& style) { return style ? style->copy() : nullptr; }
Ref<CHTextStyle> copyOf(const Ref<CHTextStyle>& style) { return style ? style->copy() : nullptr; }
Ref<CHPlotRange> copyOf(const Ref<CHPlotRange>& range) { return range ? range->copy() : nullptr; }

// Two nulls are the same, and null differs from every range. Two ranges are compared by value, so
// an equal range in another object causes no relabel or redraw.
bool sameRange(const Ref<CHPlotRange>& a, const Ref<CHPlotRange>& b) {
    if (!a || !b) return a == b;
    return a->isEqualToRange(b.get());
}

// Takes only the content off the screen. The labels stay in the list, which the caller replaces,
// clears or keeps.
void removeContent(const std::vector<Ref<CHAxisLabel>>& labels) {
    for (const Ref<CHAxisLabel>& label : labels)
        if (label->contentLayer()) label->contentLayer()->removeFromSuperlayer();
}

} // namespace

// Origin 0 and interval 1 give the fixed-step policy one major tick per whole unit. Title rotation
// and title location start as NaN, which no real setting equals; for the location it selects
// defaultTitleLocation().
CHAxis::CHAxis(CGRect frame)
    : CHLayer(frame), axisLineStyle_(CHLineStyle::lineStyle()), majorTickLineStyle_(CHLineStyle::lineStyle()),
      minorTickLineStyle_(CHLineStyle::lineStyle()), labelingOrigin_(NSDecimalZero()), majorIntervalLength_(CHDecimalFromInteger(1)),
      labelTextStyle_(CHTextStyle::textStyle()), minorTickLabelTextStyle_(CHTextStyle::textStyle()),
      titleTextStyle_(CHTextStyle::textStyle()), labelFormatter_(defaultFormatter()),
      titleRotation_(std::numeric_limits<CGFloat>::quiet_NaN()), titleLocation_(decimalNaN()) {
    (void)registered;
    // The drawing depends on the size, so a resize has to redraw it rather than stretch the old
    // picture.
    setNeedsDisplayOnBoundsChange(true);
}

CHAxis::~CHAxis() {
    // Labels and the title live in the plot area's groups; take them out.
    removeContent(axisLabels_);
    removeContent(minorTickAxisLabels_);
    if (axisTitle_ && axisTitle_->contentLayer()) axisTitle_->contentLayer()->removeFromSuperlayer();
    // The axis's own grid line layers sit in the plot area's groups too, which would go on holding
    // them after the axis is gone.
    if (minorGridLines_) minorGridLines_->removeFromSuperlayer();
    if (majorGridLines_) majorGridLines_->removeFromSuperlayer();
}

Ref<CHAxisSet> CHAxis::axisSet() const {
    // The axis keeps no link to its set. It is found through the plot area, so the result is null
    // while the axis is in none.
    Ref<CHPlotArea> area = plotArea();
    return area ? area->axisSet() : nullptr;
}

// --- Setters that relabel --------------------------------------------------------------

void CHAxis::setCoordinate(CHPlotCoordinate coordinate) {
    // An unchanged value returns early, here and in the setters below, so setting it again costs
    // no relabel.
    if (coordinate == coordinate_) return;
    coordinate_ = coordinate;
    setNeedsRelabel();
}

void CHAxis::setPlotSpace(const Ref<CHPlotSpace>& plotSpace) {
    if (plotSpace == plotSpace_) return;
    plotSpace_ = plotSpace;
    // When a relabel was already waiting for a plot space, the flag is still set and this call
    // does nothing; relabel() simply finds the space it lacked.
    setNeedsRelabel();
}

void CHAxis::setVisibleRange(const Ref<CHPlotRange>& range) {
    if (sameRange(range, visibleRange_)) return;
    // Copied, so later edits to the caller's range cannot shift the visible part without a
    // relabel.
    visibleRange_ = copyOf(range);
    setNeedsRelabel();
}

void CHAxis::setTickDirection(CHSignValue direction) {
    if (direction == tickDirection_) return;
    tickDirection_ = direction;
    setNeedsRelabel();
}

void CHAxis::setLabelingPolicy(CHLabelingPolicy policy) {
    if (policy == labelingPolicy_) return;
    labelingPolicy_ = policy;
    setNeedsRelabel();
}

void CHAxis::setMajorTickLength(CGFloat length) {
    // Compared in single precision, as in the other length, offset and rotation setters: a change
    // too small for a float to hold is treated as no change.
    if (float(length) == float(majorTickLength_)) return;
    majorTickLength_ = length;
    setNeedsRelabel();
}

void CHAxis::setMinorTickLength(CGFloat length) {
    if (float(length) == float(minorTickLength_)) return;
    minorTickLength_ = length;
    setNeedsRelabel();
}

void CHAxis::setLabelingOrigin(const NSDecimal& origin) {
    if (CHDecimalEquals(origin, labelingOrigin_)) return;
    labelingOrigin_ = origin;
    setNeedsRelabel();
}

void CHAxis::setMajorIntervalLength(const NSDecimal& length) {
    if (CHDecimalEquals(length, majorIntervalLength_)) return;
    // Zero and negative lengths are stored as they come. The fixed-step generator answers them
    // with no ticks.
    majorIntervalLength_ = length;
    setNeedsRelabel();
}

void CHAxis::setMinorTicksPerInterval(unsigned count) {
    if (count == minorTicksPerInterval_) return;
    minorTicksPerInterval_ = count;
    setNeedsRelabel();
}

void CHAxis::setPreferredNumberOfMajorTicks(unsigned count) {
    if (count == preferredNumberOfMajorTicks_) return;
    preferredNumberOfMajorTicks_ = count;
    if (labelingPolicy_ == CHLabelingPolicy::NiceSteps) setNeedsRelabel();
}

void CHAxis::setLabelExclusionRanges(std::vector<Ref<CHPlotRange>> ranges) {
    // Unlike the visible range, these ranges are shared with the caller and compared as objects.
    // Editing one in place does not ask for a relabel, and setting the same list again does not
    // either.
    if (ranges == labelExclusionRanges_) return;
    labelExclusionRanges_ = std::move(ranges);
    setNeedsRelabel();
}

void CHAxis::setLabelAlignment(CHLabelAlignment alignment) {
    if (alignment == labelAlignment_) return;
    labelAlignment_ = alignment;
    setNeedsRelabel();
}

void CHAxis::setMinorTickLabelAlignment(CHLabelAlignment alignment) {
    if (alignment == minorTickLabelAlignment_) return;
    minorTickLabelAlignment_ = alignment;
    setNeedsRelabel();
}

// Grid lines are drawn either by the axis's own layer, when separateLayers_ is set, or by the plot
// area's group. Only the one in use is marked for redrawing, and a missing layer, area or group is
// passed over.
void CHAxis::markGridLines(bool major) {
    Ref<CHPlotArea> area = plotArea();
    if (separateLayers_) {
        if (const Ref<CHGridLines>& own = major ? majorGridLines_ : minorGridLines_) own->setNeedsDisplay();
    } else if (area) {
        if (const Ref<CHGridLineGroup>& group = major ? area->majorGridLineGroup() : area->minorGridLineGroup()) group->setNeedsDisplay();
    }
}

void CHAxis::setMajorTickLocations(CHTickLocations locations) {
    // The sizes must be compared first: std::equal takes its length from the first list alone and
    // would read past the end of a shorter second one.
    if (locations.size() == majorTickLocations_.size() &&
        std::equal(locations.begin(), locations.end(), majorTickLocations_.begin(), CHDecimalEquals))
        return;
    majorTickLocations_ = std::move(locations);
    markGridLines(true);
    // Inside relabel() the flag is still set, so this does nothing there. When a caller provides
    // the locations, it is what brings the labels up to date.
    setNeedsRelabel();
}

void CHAxis::setMinorTickLocations(CHTickLocations locations) {
    if (locations.size() == minorTickLocations_.size() &&
        std::equal(locations.begin(), locations.end(), minorTickLocations_.begin(), CHDecimalEquals))
        return;
    minorTickLocations_ = std::move(locations);
    markGridLines(false);
    setNeedsRelabel();
}

// --- Setters that redraw ---------------------------------------------------------------

void CHAxis::setAxisLineStyle(const Ref<CHLineStyle>& style) {
    // Compares the objects, not their contents, so an equal style in a separate object is still
    // copied and redrawn. The other style and cap setters do the same.
    if (style == axisLineStyle_) return;
    axisLineStyle_ = copyOf(style);
    setNeedsDisplay();
}

void CHAxis::setMajorTickLineStyle(const Ref<CHLineStyle>& style) {
    if (style == majorTickLineStyle_) return;
    majorTickLineStyle_ = copyOf(style);
    setNeedsDisplay();
}

void CHAxis::setMinorTickLineStyle(const Ref<CHLineStyle>& style) {
    if (style == minorTickLineStyle_) return;
    minorTickLineStyle_ = copyOf(style);
    setNeedsDisplay();
}

void CHAxis::setAxisLineCapMin(const Ref<CHLineCap>& cap) {
    if (cap == axisLineCapMin_) return;
    axisLineCapMin_ = cap ? cap->copy() : nullptr;
    setNeedsDisplay();
}

void CHAxis::setAxisLineCapMax(const Ref<CHLineCap>& cap) {
    if (cap == axisLineCapMax_) return;
    axisLineCapMax_ = cap ? cap->copy() : nullptr;
    setNeedsDisplay();
}

void CHAxis::setMajorGridLineStyle(const Ref<CHLineStyle>& style) {
    if (style == majorGridLineStyle_) return;
    majorGridLineStyle_ = copyOf(style);
    Ref<CHPlotArea> area = plotArea();
    // The plot area updates its layers for this type before its group is asked for. Then there are
    // four cases: no style drops the axis's own layer; shared drawing marks the group; an existing
    // own layer is marked; and with separate layers but none made yet, a new one is created, which
    // setMajorGridLines() puts into the group.
    if (area) area->updateAxisSetLayersForType(Type::AxisMajorGridLines);
    if (!majorGridLineStyle_) {
        setMajorGridLines(nullptr);
    } else if (!separateLayers_) {
        if (area && area->majorGridLineGroup()) area->majorGridLineGroup()->setNeedsDisplay();
    } else if (majorGridLines_) {
        majorGridLines_->setNeedsDisplay();
    } else {
        setMajorGridLines(make<CHGridLines>());
    }
}

void CHAxis::setMinorGridLineStyle(const Ref<CHLineStyle>& style) {
    if (style == minorGridLineStyle_) return;
    minorGridLineStyle_ = copyOf(style);
    Ref<CHPlotArea> area = plotArea();
    // The same order and the same four cases as for the major grid lines, with the minor group and
    // layer.
    if (area) area->updateAxisSetLayersForType(Type::AxisMinorGridLines);
    if (!minorGridLineStyle_) {
        setMinorGridLines(nullptr);
    } else if (!separateLayers_) {
        if (area && area->minorGridLineGroup()) area->minorGridLineGroup()->setNeedsDisplay();
    } else if (minorGridLines_) {
        minorGridLines_->setNeedsDisplay();
    } else {
        setMinorGridLines(make<CHGridLines>());
    }
}

void CHAxis::setGridLinesRange(const Ref<CHPlotRange>& range) {
    if (sameRange(range, gridLinesRange_)) return;
    gridLinesRange_ = copyOf(range);
    // Tick generation does not read this range, so redrawing both kinds of grid line is enough and
    // no relabel is asked for.
    markGridLines(false);
    markGridLines(true);
}

// --- Label setters -----------------------------------------------------------------------

void CHAxis::setLabelOffset(CGFloat offset) {
    if (float(offset) == float(labelOffset_)) return;
    labelOffset_ = offset;
    updateMajorTickLabels();
}

void CHAxis::setMinorTickLabelOffset(CGFloat offset) {
    if (float(offset) == float(minorTickLabelOffset_)) return;
    minorTickLabelOffset_ = offset;
    updateMinorTickLabels();
}

void CHAxis::setLabelRotation(CGFloat rotation) {
    if (float(rotation) == float(labelRotation_)) return;
    labelRotation_ = rotation;
    updateMajorTickLabels();
}

void CHAxis::setMinorTickLabelRotation(CGFloat rotation) {
    if (float(rotation) == float(minorTickLabelRotation_)) return;
    minorTickLabelRotation_ = rotation;
    updateMinorTickLabels();
}

void CHAxis::setLabelTextStyle(const Ref<CHTextStyle>& style) {
    if (style == labelTextStyle_) return;
    labelTextStyle_ = copyOf(style);
    // Restyles the text layers in place. A relabel would not do it, because a label whose location
    // stays keeps its text layer there. Content that is not a CHTextLayer is left as it is.
    for (const Ref<CHAxisLabel>& label : axisLabels_)
        if (auto text = cast<CHTextLayer>(label->contentLayer())) text->setTextStyle(labelTextStyle_);
    setNeedsLayout();
}

void CHAxis::setMinorTickLabelTextStyle(const Ref<CHTextStyle>& style) {
    if (style == minorTickLabelTextStyle_) return;
    minorTickLabelTextStyle_ = copyOf(style);
    for (const Ref<CHAxisLabel>& label : minorTickAxisLabels_)
        if (auto text = cast<CHTextLayer>(label->contentLayer())) text->setTextStyle(minorTickLabelTextStyle_);
    setNeedsLayout();
}

void CHAxis::setLabelFormatter(const Ref<CHNumberFormatter>& formatter) {
    if (formatter == labelFormatter_) return;
    labelFormatter_ = formatter;
    // relabel() reuses the labels at unchanged locations together with their text. This flag makes
    // it write the text anew; without it the old format would stay on screen.
    labelFormatterChanged_ = true;
    setNeedsRelabel();
}

void CHAxis::setMinorTickLabelFormatter(const Ref<CHNumberFormatter>& formatter) {
    if (formatter == minorTickLabelFormatter_) return;
    minorTickLabelFormatter_ = formatter;
    // relabel() skips the minor tick labels when they have no formatter, so it would never take
    // the old ones away. They are removed here instead.
    if (!formatter) {
        removeContent(minorTickAxisLabels_);
        minorTickAxisLabels_.clear();
    }
    minorLabelFormatterChanged_ = true;
    setNeedsRelabel();
}

void CHAxis::setLabelShadow(const Ref<CHShadow>& shadow) {
    if (shadow == labelShadow_) return;
    labelShadow_ = shadow;
    for (const Ref<CHAxisLabel>& label : axisLabels_)
        if (label->contentLayer()) label->contentLayer()->setShadow(shadow);
}

// Puts the first label at the index and each further one below the label before it, so labels A,
// B, C lie C, B, A from bottom to top. updateAxisLabelsAtLocations() stacks new labels the same
// way. Labels without content are skipped.
void CHAxis::insertLabels(const std::vector<Ref<CHAxisLabel>>& labels, size_t index) {
    Ref<CHPlotArea> area = plotArea();
    Ref<CHAxisLabelGroup> group = area ? area->axisLabelGroup() : nullptr;
    // Without a plot area or label group nothing is inserted. The labels stay in the axis, and
    // setPlotArea() inserts them later.
    if (!group) return;
    CALayer* last = nullptr;
    for (const Ref<CHAxisLabel>& label : labels) {
        const Ref<CHLayer>& content = label->contentLayer();
        if (!content) continue;
        content->removeFromSuperlayer();
        if (last) group->insertSublayerBelow(content, last);
        else group->insertSublayerAtIndex(content, index);
        last = content.get();
    }
}

void CHAxis::setAxisLabels(std::vector<Ref<CHAxisLabel>> labels) {
    if (labels == axisLabels_) return;
    // The old content has to leave before the list is replaced, since the axis can no longer reach
    // those layers afterwards.
    removeContent(axisLabels_);
    axisLabels_ = std::move(labels);
    if (Ref<CHPlotArea> area = plotArea()) {
        area->updateAxisSetLayersForType(Type::AxisLabels);
        insertLabels(axisLabels_, area->sublayerIndexForAxis(this, Type::AxisLabels));
    }
    // The inserted content gets its place only in layoutSublayers(), so a layout must follow.
    setNeedsLayout();
}

void CHAxis::setMinorTickAxisLabels(std::vector<Ref<CHAxisLabel>> labels) {
    if (labels == minorTickAxisLabels_) return;
    removeContent(minorTickAxisLabels_);
    minorTickAxisLabels_ = std::move(labels);
    // Minor tick labels share the group of the major ones and ask for the same index.
    if (Ref<CHPlotArea> area = plotArea()) insertLabels(minorTickAxisLabels_, area->sublayerIndexForAxis(this, Type::AxisLabels));
    setNeedsLayout();
}

// --- Title -------------------------------------------------------------------------------

Ref<CHAxisTitle> CHAxis::axisTitle() {
    // The title object is made when first needed, from the text, style and rotation of that
    // moment, and setAxisTitle() stores it, so later calls return the same one. With neither an
    // object nor a text the result is null.
    if (!axisTitle_ && title_) {
        auto made = CHAxisTitle::titleWithText(*title_, titleTextStyle_);
        made->setRotation(titleRotation_);
        setAxisTitle(made);
    }
    return axisTitle_;
}

void CHAxis::setAxisTitle(const Ref<CHAxisTitle>& title) {
    if (title == axisTitle_) return;
    if (axisTitle_ && axisTitle_->contentLayer()) axisTitle_->contentLayer()->removeFromSuperlayer();
    axisTitle_ = title;
    if (Ref<CHPlotArea> area = plotArea()) {
        area->updateAxisSetLayersForType(Type::AxisTitles);
        if (axisTitle_) {
            // The offset belongs to the axis and replaces the one a supplied title came with. The
            // rotation of a supplied title is left alone here.
            axisTitle_->setOffset(titleOffset_);
            if (axisTitle_->contentLayer() && area->axisTitleGroup())
                area->axisTitleGroup()->insertSublayerAtIndex(axisTitle_->contentLayer(), area->sublayerIndexForAxis(this, Type::AxisTitles));
        }
    } else if (axisTitle_) {
        axisTitle_->setOffset(titleOffset_);
    }
    setNeedsLayout();
}

void CHAxis::setTitle(std::optional<std::string> title) {
    if (title == title_) return;
    title_ = std::move(title);
    // title_ is already empty at this point, so the axisTitle() call below returns null instead of
    // making a new title. When there is a text, that call makes the title or returns the existing
    // one, whose text layer then gets the new text.
    if (!title_) setAxisTitle(nullptr);
    if (Ref<CHAxisTitle> t = axisTitle())
        if (auto text = cast<CHTextLayer>(t->contentLayer())) text->setText(title_);
    setNeedsLayout();
}

void CHAxis::setTitleTextStyle(const Ref<CHTextStyle>& style) {
    if (style == titleTextStyle_) return;
    titleTextStyle_ = copyOf(style);
    // As with the labels, the existing text layer is restyled; a title made later takes the stored
    // style.
    if (axisTitle_)
        if (auto text = cast<CHTextLayer>(axisTitle_->contentLayer())) text->setTextStyle(titleTextStyle_);
    setNeedsLayout();
}

void CHAxis::setTitleOffset(CGFloat offset) {
    if (float(offset) == float(titleOffset_)) return;
    titleOffset_ = offset;
    if (axisTitle_) axisTitle_->setOffset(offset);
    placeTitle();
}

void CHAxis::setTitleRotation(CGFloat rotation) {
    // NaN never equals NaN, so that case needs its own test; without it, setting NaN again would
    // count as a change each time.
    if (float(rotation) == float(titleRotation_) || (std::isnan(rotation) && std::isnan(titleRotation_))) return;
    titleRotation_ = rotation;
    if (axisTitle_) axisTitle_->setRotation(rotation);
    placeTitle();
}

// While the stored location is NaN, the default is asked for at each call and not kept. The
// default in this class is NaN as well.
NSDecimal CHAxis::titleLocation() const { return isNaN(titleLocation_) ? defaultTitleLocation() : titleLocation_; }

void CHAxis::setTitleLocation(const NSDecimal& location) {
    if (NSDecimalCompare(location, titleLocation_) == NSComparisonResult::Same) return;
    titleLocation_ = location;
    setNeedsLayout();
}

NSDecimal CHAxis::defaultTitleLocation() const { return decimalNaN(); }

void CHAxis::placeTitle() {
    Ref<CHAxisTitle> title = axisTitle();
    if (!title) return;
    // The view point lies on the axis at the title's location. The orthogonal coordinate and the
    // tick direction tell the title which way to move off the line, and positionLabels() does the
    // same for labels.
    title->positionRelativeToViewPoint(viewPointForCoordinateDecimalNumber(titleLocation()), CHOrthogonalCoordinate(coordinate_),
                                       tickDirection_);
}

// --- Bands and grid line layers --------------------------------------------------------

void CHAxis::setAlternatingBandFills(const std::vector<Ref<Object>>& fills) {
    // Converted into a new list first: a refused entry leaves the old fills.
    std::vector<Ref<CHFill>> converted;
    converted.reserve(fills.size());
    for (const Ref<Object>& entry : fills) {
        // A null entry stays in the list as a band without a fill, so the fills after it keep
        // their places. A CHFill is copied; a colour, gradient or image is wrapped in a new fill.
        if (!entry) converted.push_back(nullptr);
        else if (auto fill = cast<CHFill>(entry)) converted.push_back(fill->copy());
        else if (auto colour = cast<CHColor>(entry)) converted.push_back(CHFill::fillWithColor(colour));
        else if (auto gradient = cast<CHGradient>(entry)) converted.push_back(CHFill::fillWithGradient(gradient));
        else if (auto image = cast<CHImage>(entry)) converted.push_back(CHFill::fillWithImage(image));
        else
            CHRaise(CHExceptionName, "Alternating band fills must be one or more of the following: CHFill, CHColor, CHGradient, "
                                     "CHImage, or [NSNull null].");
    }
    alternatingBandFills_ = std::move(converted);
    // The bands show in the plot area and not in the axis's own layer, so that is what has to be
    // redrawn.
    if (Ref<CHPlotArea> area = plotArea()) area->setNeedsDisplay();
}

void CHAxis::addBackgroundLimitBand(const Ref<CHLimitBand>& band) {
    if (!band) return;
    backgroundLimitBands_.push_back(band);
    if (Ref<CHPlotArea> area = plotArea()) area->setNeedsDisplay();
}

void CHAxis::removeBackgroundLimitBand(const Ref<CHLimitBand>& band) {
    if (!band) return;
    // Removes each occurrence of this very object. A band that was not added leaves the list as it
    // is.
    std::erase(backgroundLimitBands_, band);
    if (Ref<CHPlotArea> area = plotArea()) area->setNeedsDisplay();
}

void CHAxis::setSeparateLayers(bool separate) {
    if (separate == separateLayers_) return;
    separateLayers_ = separate;
    Ref<CHPlotArea> area = plotArea();
    // Each grid that has a style gets its own layer now. One without a style gets its layer when
    // the style is set, in the grid line style setters.
    if (separate) {
        if (minorGridLineStyle_) setMinorGridLines(make<CHGridLines>());
        if (majorGridLineStyle_) setMajorGridLines(make<CHGridLines>());
        return;
    }
    // Back to shared drawing: the own layers are dropped, and the groups are redrawn for the grids
    // that have a style, since they now draw those lines.
    setMinorGridLines(nullptr);
    if (minorGridLineStyle_ && area && area->minorGridLineGroup()) area->minorGridLineGroup()->setNeedsDisplay();
    setMajorGridLines(nullptr);
    if (majorGridLineStyle_ && area && area->majorGridLineGroup()) area->majorGridLineGroup()->setNeedsDisplay();
}

void CHAxis::setMajorGridLines(const Ref<CHGridLines>& lines) {
    if (lines == majorGridLines_) return;
    if (majorGridLines_) majorGridLines_->removeFromSuperlayer();
    majorGridLines_ = lines;
    if (!lines) return;
    // The layer is told its kind and its axis before it enters the group, so it is complete when
    // it is first drawn. Without a plot area it stays outside any group until setPlotArea()
    // inserts it.
    lines->setMajor(true);
    lines->setAxis(self<CHAxis>());
    Ref<CHPlotArea> area = plotArea();
    if (area && area->majorGridLineGroup())
        area->majorGridLineGroup()->insertSublayerAtIndex(lines, area->sublayerIndexForAxis(this, Type::AxisMajorGridLines));
}

void CHAxis::setMinorGridLines(const Ref<CHGridLines>& lines) {
    if (lines == minorGridLines_) return;
    if (minorGridLines_) minorGridLines_->removeFromSuperlayer();
    minorGridLines_ = lines;
    if (!lines) return;
    // The counterpart of setMajorGridLines(): kind and axis first, then the place in the group.
    lines->setMajor(false);
    lines->setAxis(self<CHAxis>());
    Ref<CHPlotArea> area = plotArea();
    if (area && area->minorGridLineGroup())
        area->minorGridLineGroup()->insertSublayerAtIndex(lines, area->sublayerIndexForAxis(this, Type::AxisMinorGridLines));
}

void CHAxis::setPlotArea(const Ref<CHPlotArea>& plotArea) {
    if (plotArea == plotArea_.lock()) return;
    // Stored before anything is inserted, because insertLabels() and axisTitle() below look the
    // area up through plotArea().
    plotArea_ = plotArea;
    // Leaving the plot area drops the axis's own grid line layers. The major labels and the title
    // only lose their superlayer: the axis keeps them, and the next area gets them inserted again.
    if (!plotArea) {
        setMinorGridLines(nullptr);
        setMajorGridLines(nullptr);
        removeContent(axisLabels_);
        if (axisTitle_ && axisTitle_->contentLayer()) axisTitle_->contentLayer()->removeFromSuperlayer();
        return;
    }
    // Each kind follows the same order: the area updates its layers for the type, and only then
    // are the group and the index asked for. A layer is taken out of its old superlayer before it
    // is inserted.
    plotArea->updateAxisSetLayersForType(Type::AxisMinorGridLines);
    if (minorGridLines_ && plotArea->minorGridLineGroup()) {
        minorGridLines_->removeFromSuperlayer();
        plotArea->minorGridLineGroup()->insertSublayerAtIndex(minorGridLines_, plotArea->sublayerIndexForAxis(this, Type::AxisMinorGridLines));
    }
    plotArea->updateAxisSetLayersForType(Type::AxisMajorGridLines);
    if (majorGridLines_ && plotArea->majorGridLineGroup()) {
        majorGridLines_->removeFromSuperlayer();
        plotArea->majorGridLineGroup()->insertSublayerAtIndex(majorGridLines_, plotArea->sublayerIndexForAxis(this, Type::AxisMajorGridLines));
    }
    plotArea->updateAxisSetLayersForType(Type::AxisLabels);
    // Both label lists use this one index. The minor labels are inserted second and push the major
    // ones up, so they end up beneath them.
    size_t labelIndex = plotArea->sublayerIndexForAxis(this, Type::AxisLabels);
    insertLabels(axisLabels_, labelIndex);
    insertLabels(minorTickAxisLabels_, labelIndex);
    plotArea->updateAxisSetLayersForType(Type::AxisTitles);
    // axisTitle() may make the title right here, and setAxisTitle() then already inserts it; hence
    // the removal before the insertion below.
    Ref<CHAxisTitle> title = axisTitle();
    if (title && title->contentLayer() && plotArea->axisTitleGroup()) {
        title->contentLayer()->removeFromSuperlayer();
        plotArea->axisTitleGroup()->insertSublayerAtIndex(title->contentLayer(), plotArea->sublayerIndexForAxis(this, Type::AxisTitles));
    }
}

// --- Relabelling -------------------------------------------------------------------------

void CHAxis::setNeedsRelabel(bool needs) {
    // Only the change from clear to set asks for a layout and a redraw, so a run of setters costs
    // one request. Clearing the flag requests nothing.
    if (needs == needsRelabel_) return;
    needsRelabel_ = needs;
    if (needs) {
        setNeedsLayout();
        setNeedsDisplay();
    }
}

void CHAxis::relabel() {
    // Without a plot space the flag stays set, so the first relabel() after one is assigned does
    // the work.
    if (!needsRelabel_ || !plotSpace_) return;
    // Keeps the axis alive to the end of the call, since a delegate called below could release the
    // last other reference to it.
    Ref<CHAxis> keep = self<CHAxis>();
    if (delegate_ && !delegate_->axisShouldRelabel(*this)) {
        // A refusal counts as done: the delegate is asked again only after something sets the flag
        // anew.
        setNeedsRelabel(false);
        return;
    }
    CHTickLocations major, minor;
    bool generated = true;
    // Three policies compute the locations. With any other one the locations last set are kept and
    // only the labels are updated.
    switch (labelingPolicy_) {
    case CHLabelingPolicy::FixedStep: generateFixedIntervalMajorTickLocations(&major, &minor); break;
    case CHLabelingPolicy::NiceSteps: autoGenerateMajorTickLocations(&major, &minor); break;
    case CHLabelingPolicy::EvenSplit: generateEqualMajorTickLocations(&major, &minor); break;
    default: generated = false; break;
    }
    if (generated) {
        // These setters call setNeedsRelabel(), which has no effect while the flag is still set.
        // If the flag were cleared before this point, each relabel that moved a tick would ask for
        // another one.
        setMajorTickLocations(filteredMajorTickLocations(major));
        setMinorTickLocations(filteredMinorTickLocations(minor));
    }
    // Under the manual policy the labels are the ones the caller set, so they are not touched.
    if (labelingPolicy_ != CHLabelingPolicy::Manual) {
        if (labelFormatter_)
            updateAxisLabelsAtLocations(majorTickLocations_, true, labelAlignment_, labelOffset_, labelRotation_, labelTextStyle_,
                                        labelFormatter_);
        if (minorTickLabelFormatter_)
            updateAxisLabelsAtLocations(minorTickLocations_, false, minorTickLabelAlignment_, minorTickLabelOffset_,
                                        minorTickLabelRotation_, minorTickLabelTextStyle_, minorTickLabelFormatter_);
    }
    setNeedsRelabel(false);
    // The band fills are drawn by the plot area, which has to follow the new ticks.
    if (!alternatingBandFills_.empty())
        if (Ref<CHPlotArea> area = plotArea()) area->setNeedsDisplay();
    // Told last, when locations and labels are complete and the flag is clear, so a setter the
    // delegate calls can ask for a new relabel.
    if (delegate_) delegate_->axisDidRelabel(*this);
}

// Brings the major or minor labels in line with the locations. A label whose location stays is
// kept, a location without one gets a new label, and what is left over is taken off the screen.
// With labels at 0, 2, 4 and locations 2, 4, 6, the labels at 2 and 4 are kept, one is made for 6,
// and the one at 0 goes.
void CHAxis::updateAxisLabelsAtLocations(const CHTickLocations& locations, bool major, CHLabelAlignment alignment, CGFloat offset,
                                         CGFloat rotation, const Ref<CHTextStyle>& style, const Ref<CHNumberFormatter>& formatter) {
    // A refusal leaves the labels and also the formatter's changed flag, so a new format is still
    // applied at the next update that is allowed.
    if (delegate_ && !delegate_->axisShouldUpdateAxisLabelsAtLocations(*this, locations)) return;
    if (locations.empty() || !style || !formatter) {
        if (major) setAxisLabels({});
        else setMinorTickAxisLabels({});
        return;
    }
    // Moves the labels clear of the ticks. Ticks on one side reach out by their full length, ticks
    // across the line by half of it on each side: with an offset of 5 and a tick length of 10 the
    // result is 15 or 10.
    switch (tickDirection_) {
    case CHSignValue::Plus:
    case CHSignValue::Minus: offset += majorTickLength_; break;
    case CHSignValue::None: offset += majorTickLength_ * 0.5; break;
    }
    Ref<CHPlotArea> area = plotArea();
    if (area) area->setAxisSetLayersForType(Type::AxisLabels);
    Ref<CHAxisLabelGroup> group = area ? area->axisLabelGroup() : nullptr;
    // References to the members, so the assignments at the end reach the list and the flag that
    // were picked here.
    std::vector<Ref<CHAxisLabel>>& current = major ? axisLabels_ : minorTickAxisLabels_;
    bool& changedFlag = major ? labelFormatterChanged_ : minorLabelFormatterChanged_;
    bool changed = changedFlag;
    CHPlotCoordinate orthogonal = CHOrthogonalCoordinate(coordinate_);

    // The current labels by tick location. One that is reused is erased from the map, so the map
    // ends up with just the labels whose tick is gone.
    std::map<NSDecimal, Ref<CHAxisLabel>, CHDecimalLess> old;
    for (const Ref<CHAxisLabel>& label : current) old.emplace(label->tickLocation(), label);
    std::vector<Ref<CHAxisLabel>> fresh;
    fresh.reserve(locations.size());
    CALayer* lastLayer = nullptr;
    for (const NSDecimal& location : locations) {
        auto found = old.find(location);
        bool isNew = found == old.end();
        Ref<CHAxisLabel> label = isNew ? make<CHAxisLabel>(nullptr) : found->second;
        if (isNew) label->setTickLocation(location);
        else old.erase(found);
        // Kept labels get these values too, since rotation, offset and alignment may have changed
        // since the last relabel.
        label->setRotation(rotation);
        label->setOffset(offset);
        label->setAlignment(alignment);
        // Formatting and making a text layer is needed only for a new label or after a change of
        // formatter. Any other label keeps its layer and its place in the group.
        if (isNew || changed) {
            auto text = make<CHTextLayer>(formatter->stringForObjectValue(location), style);
            if (label->contentLayer()) label->contentLayer()->removeFromSuperlayer();
            label->setContentLayer(text);
            if (group) {
                // Below the label before it, in the stacking order of insertLabels(); only the
                // first label needs an index from the plot area.
                if (lastLayer) group->insertSublayerBelow(text, lastLayer);
                else group->insertSublayerAtIndex(text, area->sublayerIndexForAxis(this, Type::AxisLabels));
            }
            // Places just the new text. Labels that keep their layer are placed by the layout
            // requested after the loop.
            label->positionRelativeToViewPoint(viewPointForCoordinateDecimalNumber(label->tickLocation()), orthogonal, tickDirection_);
        }
        lastLayer = label->contentLayer().get();
        if (label->contentLayer()) label->contentLayer()->setShadow(labelShadow_);
        fresh.push_back(label);
    }
    for (const auto& [location, label] : old)
        if (label->contentLayer()) label->contentLayer()->removeFromSuperlayer();
    // Assigned directly: setAxisLabels() and setMinorTickAxisLabels() would take the content of
    // the kept labels out and insert it again.
    current = std::move(fresh);
    setNeedsLayout();
    // Cleared only after the texts were written with the new formatter; the early returns above
    // leave it set.
    changedFlag = false;
}

void CHAxis::positionLabels(const std::vector<Ref<CHAxisLabel>>& labels) {
    CHPlotCoordinate orthogonal = CHOrthogonalCoordinate(coordinate_);
    // Walks a copy of the list, so the loop stays valid if positioning a label leads to the axis's
    // own list being replaced.
    for (const Ref<CHAxisLabel>& label : std::vector<Ref<CHAxisLabel>>(labels))
        label->positionRelativeToViewPoint(viewPointForCoordinateDecimalNumber(label->tickLocation()), orthogonal, tickDirection_);
}

void CHAxis::updateMajorTickLabels() { positionLabels(axisLabels_); }

void CHAxis::updateMinorTickLabels() { positionLabels(minorTickAxisLabels_); }

// Positions what relabel() has produced and does not relabel, so a pending relabel stays pending.
// The base layout is not called.
void CHAxis::layoutSublayers() {
    updateMajorTickLabels();
    updateMinorTickLabels();
    placeTitle();
}

// --- Tick generation ---------------------------------------------------------------------

Ref<CHPlotRange> CHAxis::visiblePlotRange() const {
    // Null without a plot space or without a range for this coordinate; the generators then leave
    // both sets empty.
    Ref<CHPlotRange> range = plotSpace_ ? plotSpace_->plotRangeForCoordinate(coordinate_) : nullptr;
    if (!range) return nullptr;
    // The intersection changes the range in place, so it works on a copy and leaves the plot
    // space's own range alone. A space of 0 to 10 with a visible range of 2 to 5 gives 2 to 5.
    range = range->copy();
    if (visibleRange_) range->intersectionPlotRange(visibleRange_.get());
    return range;
}

void CHAxis::generateFixedIntervalMajorTickLocations(CHTickLocations* major, CHTickLocations* minor) const {
    major->clear();
    minor->clear();
    NSDecimal zero = NSDecimalZero();
    // A zero interval would be divided by below, and with a negative one the loop would move away
    // from rangeMax and not end.
    if (CHDecimalLessThanOrEqualTo(majorIntervalLength_, zero)) return;
    Ref<CHPlotRange> range = visiblePlotRange();
    if (!range) return;
    NSDecimal rangeMin = range->minLimit(), rangeMax = range->maxLimit();
    // Minor ticks split the interval into one part more than their number: 3 of them in an
    // interval of 2 stand 0.5 apart.
    NSDecimal minorInterval = minorTicksPerInterval_ > 0
                                  ? CHDecimalDivide(majorIntervalLength_, CHDecimalFromUnsignedInteger(minorTicksPerInterval_ + 1))
                                  : zero;
    // The first tick on or above rangeMin on the grid through labelingOrigin.
    NSDecimal k;
    // For a range from 2.5 to 10, origin 0 and interval 2, the quotient 1.25 is rounded up to 2,
    // so the first tick is at 4. A range starting exactly on the grid keeps its start as a tick.
    NSDecimalRound(&k, CHDecimalDivide(CHDecimalSubtract(rangeMin, labelingOrigin_), majorIntervalLength_), 0, NSRoundingMode::Up);
    NSDecimal coord = CHDecimalAdd(labelingOrigin_, CHDecimalMultiply(majorIntervalLength_, k));
    // NaN cannot be stepped towards rangeMax, so no ticks are made.
    if (NSDecimalIsNotANumber(coord)) return;
    if (minorTicksPerInterval_ > 0) {
        // The loop below adds minor ticks only after a major one, so those before the first major
        // tick are made here, going down. In the example with 3 per interval they are 3.5, 3 and
        // 2.5.
        NSDecimal minorCoord = CHDecimalSubtract(coord, minorInterval);
        for (unsigned i = 0; i < minorTicksPerInterval_; ++i) {
            if (CHDecimalLessThan(minorCoord, rangeMin)) break;
            minor->insert(minorCoord);
            minorCoord = CHDecimalSubtract(minorCoord, minorInterval);
        }
    }
    while (CHDecimalLessThanOrEqualTo(coord, rangeMax)) {
        major->insert(coord);
        if (minorTicksPerInterval_ > 0) {
            NSDecimal minorCoord = CHDecimalAdd(coord, minorInterval);
            for (unsigned i = 0; i < minorTicksPerInterval_; ++i) {
                // The last major tick can stand close to the end of the range, so its minor ticks
                // stop at rangeMax.
                if (CHDecimalGreaterThan(minorCoord, rangeMax)) break;
                minor->insert(minorCoord);
                minorCoord = CHDecimalAdd(minorCoord, minorInterval);
            }
        }
        coord = CHDecimalAdd(coord, majorIntervalLength_);
    }
}

// Turns x into 1, 2, 5 or 10 times a power of ten and keeps its sign. With round set it takes a
// close value, otherwise the first one not below the size of x. For 23 the power is 10 and the
// factor 2.3, which gives 20 with round and 50 without.
double niceNum(double x, bool round) {
    // Zero has no finite logarithm, so it is answered before log10 is taken.
    if (x == 0) return 0;
    double a = std::fabs(x);
    double p = std::pow(10.0, std::floor(std::log10(a)));
    double f = a / p;
    double nice;
    if (round) nice = f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10;
    else nice = f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10;
    return std::copysign(nice * p, x);
}

void CHAxis::autoGenerateMajorTickLocations(CHTickLocations* major, CHTickLocations* minor) const {
    major->clear();
    minor->clear();
    Ref<CHPlotRange> range = visiblePlotRange();
    if (!range || !plotSpace_) return;
    CHScaleKind scale = plotSpace_->scaleTypeForCoordinate(coordinate_);
    if (scale == CHScaleKind::Logarithmic) {
        // A logarithmic axis has no place for zero or negative values, and log10 of the limits is
        // taken below.
        if (range->minLimitDouble() <= 0 || range->maxLimitDouble() <= 0) return;
    } else if (scale != CHScaleKind::Linear) {
        return;
    }
    unsigned n = preferredNumberOfMajorTicks_, m = minorTicksPerInterval_;
    double length = std::fabs(range->lengthDouble());
    double divisions = double(m) + 1;
    // An empty range gives a step of zero on a linear scale, and the limits are divided by the
    // step.
    if (length == 0) return;
    double min = range->minLimitDouble(), max = range->maxLimitDouble();
    auto add = [](CHTickLocations* set, double value) { set->insert(CHDecimalFromDouble(value)); };
    if (scale == CHScaleKind::Linear) {
        // 0 stands for no preference and becomes 5. At least 2 are needed, because the length is
        // divided by n - 1.
        if (n == 0) n = 5;
        else if (n == 1) n = 2;
        // The count is a wish, not a promise, because the step is rounded. For 0 to 10 with 5
        // ticks, 10 / 4 = 2.5 becomes 2, which gives six ticks: 0, 2, 4, 6, 8 and 10.
        double step = niceNum(length / double(n - 1), true);
        // Rounded outwards, so the walk can start one step below the range and reach minor ticks
        // before the first major one. From 2.5 with step 2 and one minor tick it starts at 2: that
        // is outside and dropped, but its minor tick at 3 is kept.
        long long first = (long long)std::floor(min / step), last = (long long)std::ceil(max / step);
        double minorStep = step / divisions;
        for (long long i = first; i <= last; ++i) {
            // Multiplied from the index and not added up, so rounding errors do not grow along the
            // axis.
            double coord = double(i) * step;
            for (unsigned j = 0; j <= m; ++j) {
                // Starts at j = 0, so the major location itself is also entered in the minor set.
                double value = coord + double(j) * minorStep;
                if (min <= value && value <= max) add(minor, value);
            }
            if (min <= coord && coord <= max) add(major, coord);
        }
        return;
    }
    double l = std::log10(length);
    if (n == 0) n = 5;
    // The step is counted in powers of ten, not in axis units. From 1 to 1000 the length is 999
    // and its logarithm just under 3; that is below the 5 preferred ticks, so each step is one
    // decade.
    double step;
    // One preferred tick has no n - 1 to divide by: a step of one decade.
    if (std::fabs(l) < double(n) || std::isnan(l) || n == 1) step = std::signbit(l) ? -1 : 1;
    else step = niceNum(l / double(n - 1), true);
    // The exponents of the first and last tick, rounded outwards again. From 1 to 1000 with a step
    // of 1 they are 0 and 3, which puts the major ticks at 1, 10, 100 and 1000.
    long long first = (long long)std::floor(std::log10(min / std::fabs(step)));
    long long last = (long long)std::ceil(std::log10(max / std::fabs(step)));
    double factor = std::pow(10.0, std::fabs(step));
    // The minor spacing within the first decade. With 9 minor ticks from 1 on, it is 10 * 1 / 10 =
    // 1, which gives 1, 2, 3 and so on up to 10.
    double minorStep = factor * std::pow(10.0, std::floor(std::log10(min))) / divisions;
    for (long long i = first; i <= last; ++i) {
        double coord = std::pow(10.0, double(i) * step);
        for (unsigned j = 0; j <= m; ++j) {
            double value = coord + double(j) * minorStep;
            if (min <= value && value <= max) add(minor, value);
        }
        // Each decade is wider by this factor, and so is its minor spacing: 1 below 10, then 10
        // below 100. It must grow even when the major tick lies outside the range.
        minorStep *= factor;
        if (min <= coord && coord <= max) add(major, coord);
    }
}

void CHAxis::generateEqualMajorTickLocations(CHTickLocations* major, CHTickLocations* minor) const {
    major->clear();
    minor->clear();
    Ref<CHPlotRange> range = visiblePlotRange();
    if (!range || range->lengthDouble() == 0) return;
    NSDecimal rangeMin = range->minLimit(), rangeMax = range->maxLimit();
    unsigned n = preferredNumberOfMajorTicks_;
    // n ticks leave n - 1 gaps: 0 to 10 with 5 ticks gives an interval of 2.5. With 0 or 1 the
    // whole length is one gap, so both ends get a tick.
    NSDecimal majorInterval = CHDecimalDivide(range->length(), CHDecimalFromUnsignedInteger(n >= 2 ? n - 1 : 1));
    // A range with negative length is walked from its lower limit as well, so the interval has to
    // be positive.
    if (CHDecimalLessThan(majorInterval, NSDecimalZero())) majorInterval = CHDecimalMultiply(majorInterval, CHDecimalFromInteger(-1));
    NSDecimal minorInterval = minorTicksPerInterval_ > 0
                                  ? CHDecimalDivide(majorInterval, CHDecimalFromUnsignedInteger(minorTicksPerInterval_ + 1))
                                  : NSDecimalZero();
    // A zero or NaN interval would not carry the loop forward to rangeMax.
    if (NSDecimalIsNotANumber(majorInterval) || !CHDecimalGreaterThan(majorInterval, NSDecimalZero())) return;
    for (NSDecimal coord = rangeMin; CHDecimalLessThanOrEqualTo(coord, rangeMax); coord = CHDecimalAdd(coord, majorInterval)) {
        major->insert(coord);
        if (minorTicksPerInterval_ == 0) continue;
        NSDecimal minorCoord = CHDecimalAdd(coord, minorInterval);
        for (unsigned i = 0; i < minorTicksPerInterval_; ++i) {
            // The major tick at the end of the range has no interval after it, so its minor ticks
            // are cut off here.
            if (CHDecimalGreaterThan(minorCoord, rangeMax)) break;
            minor->insert(minorCoord);
            minorCoord = CHDecimalAdd(minorCoord, minorInterval);
        }
    }
}

CHTickLocations CHAxis::filteredTickLocations(const CHTickLocations& locations) const {
    if (labelExclusionRanges_.empty()) return locations;
    CHTickLocations kept;
    for (const NSDecimal& location : locations) {
        bool excluded = false;
        // A location is dropped when at least one range contains it; null entries in the list
        // exclude nothing.
        for (const Ref<CHPlotRange>& range : labelExclusionRanges_) excluded = excluded || (range && range->contains(location));
        if (!excluded) kept.insert(location);
    }
    return kept;
}

// --- Archiving ---------------------------------------------------------------------------

namespace {

// A plain array of numbers in the set's order. decodeLocations() reads it back.
Value locationsValue(const CHTickLocations& locations) {
    Array list;
    for (const NSDecimal& location : locations) list.push_back(CHDecimalNumber(location));
    return Value(std::move(list));
}

CHTickLocations decodeLocations(NSCoder& coder, std::string_view key) {
    CHTickLocations locations;
    Value list = coder.decodeValue(key);
    // A missing or different value gives an empty set instead of an error.
    if (list.isArray())
        for (const Value& value : list.array()) locations.insert(CHDecimalFromNumber(value));
    return locations;
}

} // namespace

// The keys and value kinds must match those in decodeProperties(). The label formatters are not
// written, so text already made survives in the archived labels but its format does not.
void CHAxis::encodeWithCoder(NSCoder& coder) const {
    CHLayer::encodeWithCoder(coder);
    coder.encodeInteger(int(coordinate_), "CHAxis.coordinate");
    coder.encodeObject(plotSpace_, "CHAxis.plotSpace");
    coder.encodeValue(locationsValue(majorTickLocations_), "CHAxis.majorTickLocations");
    coder.encodeValue(locationsValue(minorTickLocations_), "CHAxis.minorTickLocations");
    encodeCGFloat(coder, majorTickLength_, "CHAxis.majorTickLength");
    encodeCGFloat(coder, minorTickLength_, "CHAxis.minorTickLength");
    encodeCGFloat(coder, labelOffset_, "CHAxis.labelOffset");
    encodeCGFloat(coder, minorTickLabelOffset_, "CHAxis.minorTickLabelOffset");
    encodeCGFloat(coder, labelRotation_, "CHAxis.labelRotation");
    encodeCGFloat(coder, minorTickLabelRotation_, "CHAxis.minorTickLabelRotation");
    coder.encodeInteger(int(labelAlignment_), "CHAxis.labelAlignment");
    coder.encodeInteger(int(minorTickLabelAlignment_), "CHAxis.minorTickLabelAlignment");
    coder.encodeObject(axisLineStyle_, "CHAxis.axisLineStyle");
    coder.encodeObject(majorTickLineStyle_, "CHAxis.majorTickLineStyle");
    coder.encodeObject(minorTickLineStyle_, "CHAxis.minorTickLineStyle");
    coder.encodeObject(majorGridLineStyle_, "CHAxis.majorGridLineStyle");
    coder.encodeObject(minorGridLineStyle_, "CHAxis.minorGridLineStyle");
    coder.encodeObject(axisLineCapMin_, "CHAxis.axisLineCapMin");
    coder.encodeObject(axisLineCapMax_, "CHAxis.axisLineCapMax");
    encodeDecimal(coder, labelingOrigin_, "CHAxis.labelingOrigin");
    encodeDecimal(coder, majorIntervalLength_, "CHAxis.majorIntervalLength");
    coder.encodeInteger(minorTicksPerInterval_, "CHAxis.minorTicksPerInterval");
    coder.encodeInteger(preferredNumberOfMajorTicks_, "CHAxis.preferredNumberOfMajorTicks");
    coder.encodeInteger(int(labelingPolicy_), "CHAxis.labelingPolicy");
    coder.encodeObject(labelTextStyle_, "CHAxis.labelTextStyle");
    coder.encodeObject(minorTickLabelTextStyle_, "CHAxis.minorTickLabelTextStyle");
    coder.encodeObject(titleTextStyle_, "CHAxis.titleTextStyle");
    coder.encodeObjects(detail::objectList(axisLabels_), "CHAxis.axisLabels");
    coder.encodeObjects(detail::objectList(minorTickAxisLabels_), "CHAxis.minorTickAxisLabels");
    coder.encodeObject(axisTitle_, "CHAxis.axisTitle");
    // Left out when there is no title; decodeProperties() takes the missing string as no title.
    if (title_) coder.encodeValue(Value(*title_), "CHAxis.title");
    encodeCGFloat(coder, titleOffset_, "CHAxis.titleOffset");
    encodeCGFloat(coder, titleRotation_, "CHAxis.titleRotation");
    encodeDecimal(coder, titleLocation_, "CHAxis.titleLocation");
    coder.encodeInteger(int(tickDirection_), "CHAxis.tickDirection");
    coder.encodeBool(needsRelabel_, "CHAxis.needsRelabel");
    coder.encodeObjects(detail::objectList(labelExclusionRanges_), "CHAxis.labelExclusionRanges");
    coder.encodeObject(visibleRange_, "CHAxis.visibleRange");
    coder.encodeObject(gridLinesRange_, "CHAxis.gridLinesRange");
    coder.encodeObjects(detail::objectList(alternatingBandFills_), "CHAxis.alternatingBandFills");
    coder.encodeObjects(detail::objectList(backgroundLimitBands_), "CHAxis.mutableBackgroundLimitBands");
    coder.encodeBool(separateLayers_, "CHAxis.separateLayers");
    coder.encodeObject(labelShadow_, "CHAxis.labelShadow");
    // Conditional objects are stored only if something else in the archive stores them outright,
    // so archiving an axis alone does not pull in the whole plot area.
    coder.encodeConditionalObject(plotArea_.lock(), "CHAxis.plotArea");
    coder.encodeConditionalObject(minorGridLines_, "CHAxis.minorGridLines");
    coder.encodeConditionalObject(majorGridLines_, "CHAxis.majorGridLines");
}

// Writes the members directly and not through the setters. The layers come back with their own
// superlayers, and the setters would insert them again and ask for relabels while the axis is half
// read.
void CHAxis::decodeProperties(NSCoder& coder) {
    CHLayer::decodeProperties(coder);
    coordinate_ = CHPlotCoordinate(coder.decodeInteger("CHAxis.coordinate"));
    plotSpace_ = coder.decodeObjectOfClass<CHPlotSpace>("CHAxis.plotSpace");
    majorTickLocations_ = decodeLocations(coder, "CHAxis.majorTickLocations");
    minorTickLocations_ = decodeLocations(coder, "CHAxis.minorTickLocations");
    majorTickLength_ = decodeCGFloatForKey(coder, "CHAxis.majorTickLength");
    minorTickLength_ = decodeCGFloatForKey(coder, "CHAxis.minorTickLength");
    labelOffset_ = decodeCGFloatForKey(coder, "CHAxis.labelOffset");
    minorTickLabelOffset_ = decodeCGFloatForKey(coder, "CHAxis.minorTickLabelOffset");
    labelRotation_ = decodeCGFloatForKey(coder, "CHAxis.labelRotation");
    minorTickLabelRotation_ = decodeCGFloatForKey(coder, "CHAxis.minorTickLabelRotation");
    labelAlignment_ = CHLabelAlignment(coder.decodeInteger("CHAxis.labelAlignment"));
    minorTickLabelAlignment_ = CHLabelAlignment(coder.decodeInteger("CHAxis.minorTickLabelAlignment"));
    axisLineStyle_ = copyOf(coder.decodeObjectOfClass<CHLineStyle>("CHAxis.axisLineStyle"));
    majorTickLineStyle_ = copyOf(coder.decodeObjectOfClass<CHLineStyle>("CHAxis.majorTickLineStyle"));
    minorTickLineStyle_ = copyOf(coder.decodeObjectOfClass<CHLineStyle>("CHAxis.minorTickLineStyle"));
    majorGridLineStyle_ = copyOf(coder.decodeObjectOfClass<CHLineStyle>("CHAxis.majorGridLineStyle"));
    minorGridLineStyle_ = copyOf(coder.decodeObjectOfClass<CHLineStyle>("CHAxis.minorGridLineStyle"));
    axisLineCapMin_ = coder.decodeObjectOfClass<CHLineCap>("CHAxis.axisLineCapMin");
    axisLineCapMax_ = coder.decodeObjectOfClass<CHLineCap>("CHAxis.axisLineCapMax");
    labelingOrigin_ = decodeDecimalForKey(coder, "CHAxis.labelingOrigin");
    majorIntervalLength_ = decodeDecimalForKey(coder, "CHAxis.majorIntervalLength");
    minorTicksPerInterval_ = unsigned(coder.decodeInteger("CHAxis.minorTicksPerInterval"));
    preferredNumberOfMajorTicks_ = unsigned(coder.decodeInteger("CHAxis.preferredNumberOfMajorTicks"));
    labelingPolicy_ = CHLabelingPolicy(coder.decodeInteger("CHAxis.labelingPolicy"));
    labelTextStyle_ = copyOf(coder.decodeObjectOfClass<CHTextStyle>("CHAxis.labelTextStyle"));
    minorTickLabelTextStyle_ = copyOf(coder.decodeObjectOfClass<CHTextStyle>("CHAxis.minorTickLabelTextStyle"));
    titleTextStyle_ = copyOf(coder.decodeObjectOfClass<CHTextStyle>("CHAxis.titleTextStyle"));
    axisLabels_ = detail::decodeList<CHAxisLabel>(coder, "CHAxis.axisLabels");
    minorTickAxisLabels_ = detail::decodeList<CHAxisLabel>(coder, "CHAxis.minorTickAxisLabels");
    axisTitle_ = coder.decodeObjectOfClass<CHAxisTitle>("CHAxis.axisTitle");
    Value title = coder.decodeValue("CHAxis.title");
    title_ = title.isString() ? std::optional<std::string>(std::string(title.string())) : std::nullopt;
    titleOffset_ = decodeCGFloatForKey(coder, "CHAxis.titleOffset");
    titleRotation_ = decodeCGFloatForKey(coder, "CHAxis.titleRotation");
    titleLocation_ = decodeDecimalForKey(coder, "CHAxis.titleLocation");
    tickDirection_ = CHSignValue(coder.decodeInteger("CHAxis.tickDirection"));
    // Restored as it was, so an axis archived while a relabel was pending still has it pending.
    needsRelabel_ = coder.decodeBool("CHAxis.needsRelabel");
    labelExclusionRanges_ = detail::decodeList<CHPlotRange>(coder, "CHAxis.labelExclusionRanges");
    visibleRange_ = copyOf(coder.decodeObjectOfClass<CHPlotRange>("CHAxis.visibleRange"));
    gridLinesRange_ = copyOf(coder.decodeObjectOfClass<CHPlotRange>("CHAxis.gridLinesRange"));
    alternatingBandFills_.clear();
    // An entry that is not a CHFill becomes null and is not dropped, so the fills after it keep
    // their places.
    for (const Ref<Object>& fill : coder.decodeObjects("CHAxis.alternatingBandFills")) alternatingBandFills_.push_back(cast<CHFill>(fill));
    backgroundLimitBands_ = detail::decodeList<CHLimitBand>(coder, "CHAxis.mutableBackgroundLimitBands");
    separateLayers_ = coder.decodeBool("CHAxis.separateLayers");
    labelShadow_ = coder.decodeObjectOfClass<CHShadow>("CHAxis.labelShadow");
    plotArea_ = coder.decodeObjectOfClass<CHPlotArea>("CHAxis.plotArea");
    minorGridLines_ = coder.decodeObjectOfClass<CHGridLines>("CHAxis.minorGridLines");
    majorGridLines_ = coder.decodeObjectOfClass<CHGridLines>("CHAxis.majorGridLines");
    // Stands in for the formatter that is not archived. The decoded labels keep their text until
    // it is written again; a caller with a format of its own has to set it after decoding.
    labelFormatter_ = defaultFormatter();
}

} // namespace zd
