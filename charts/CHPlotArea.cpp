/*
 * Stacks, sizes, paints and archives the layers of a plot area. The caller's top-down list is
 * turned into a bottom-up permutation of the six types, and the layer setters read that
 * permutation to find the sublayer index for an insertion. Setting the axis set also decides which
 * grid line, label and title groups exist. A new order or a decoded archive is applied by running
 * the same setters again on the layers already held, with updatingLayers_ set so that they do not
 * return early.
 */
#include "charts/CHPlotArea.h"

#include "charts/CHAxis.h"
#include "charts/CHAxisLabelGroup.h"
#include "charts/CHAxisSet.h"
#include "charts/CHFill.h"
#include "charts/CHGridLineGroup.h"
#include "charts/CHLineStyle.h"
#include "charts/CHPlotGroup.h"
#include "charts/detail/CHCoding.h"

#include <algorithm>

namespace zd {

namespace {

using Type = CHPlotAreaLayerType;

// Bottom to top. updateLayerOrder starts from this on each run, so the result depends only on the
// caller's list and not on the order before it.
constexpr std::array<Type, 6> kDefaultOrder{Type::AxisMinorGridLines, Type::AxisMajorGridLines, Type::AxisLines,
                                            Type::Plots, Type::AxisLabels, Type::AxisTitles};

// Whether the axis contributes to the layer of the type.
bool axisNeeds(const CHAxis& axis, Type type) {
    switch (type) {
    case Type::AxisMinorGridLines: return axis.minorGridLineStyle() != nullptr;
    case Type::AxisMajorGridLines: return axis.majorGridLineStyle() != nullptr;
    case Type::AxisLabels: return !axis.axisLabels().empty();
    // A title object is made from the title on first use.
    case Type::AxisTitles: return axis.existingAxisTitle() != nullptr || axis.title().has_value();
    // Axis lines and plots have no group that comes and goes with the axes, so they are never
    // reported as needed.
    default: return false;
    }
}

// Initializing the constant registers the class as a side effect. The name has to match
// classForCoder().
const bool registered = detail::registerChartClass<CHPlotArea>("CHPlotArea");

} // namespace

CHPlotArea::CHPlotArea(CGRect frame) : CHAnnotationHostLayer(frame), bottomUpLayerOrder_(kDefaultOrder) {
    (void)registered;
    // No layers exist yet, so this only fixes the order; it has to be in place before setPlotGroup
    // asks for an index.
    updateLayerOrder();
    setPlotGroup(make<CHPlotGroup>(frame));
    setNeedsDisplayOnBoundsChange(true);
}

bool CHPlotArea::present(Type type) const {
    switch (type) {
    case Type::AxisMinorGridLines: return minorGridLineGroup_ != nullptr;
    case Type::AxisMajorGridLines: return majorGridLineGroup_ != nullptr;
    case Type::AxisLines: return axisSet_ != nullptr;
    case Type::Plots: return plotGroup_ != nullptr;
    case Type::AxisLabels: return axisLabelGroup_ != nullptr;
    case Type::AxisTitles: return axisTitleGroup_ != nullptr;
    }
    return false;
}

// --- Order ---------------------------------------------------------------------------

void CHPlotArea::setTopDownLayerOrder(std::vector<int> order) {
    if (order == topDownLayerOrder_) return;
    // The list is kept as given, ignored entries included, and is what the getter returns and the
    // archive stores. Only bottomUpLayerOrder_ is normalized.
    topDownLayerOrder_ = std::move(order);
    updateLayerOrder();
}

// For example, {3, 4} first moves Plots to the last place, giving 0 1 2 4 5 3, then AxisLabels to
// the place beneath it, giving 0 1 2 5 4 3. An empty list leaves the default order.
void CHPlotArea::updateLayerOrder() {
    bottomUpLayerOrder_ = kDefaultOrder;
    // Each listed type moves to the next place from the top; a type listed
    // twice, out of range or past the sixth is skipped, so the buffer stays
    // a permutation of the six.
    std::array<bool, 6> placed{};
    size_t top = bottomUpLayerOrder_.size();
    for (int value : topDownLayerOrder_) {
        if (top == 0) break;
        if (value < 0 || value > 5 || placed[size_t(value)]) continue;
        placed[size_t(value)] = true;
        size_t p = --top;
        Type t = Type(value);
        auto at = std::find(bottomUpLayerOrder_.begin(), bottomUpLayerOrder_.begin() + std::ptrdiff_t(p) + 1, t);
        // Below p (the types above p are placed already); rotate it up to p.
        std::rotate(at, at + 1, bottomUpLayerOrder_.begin() + std::ptrdiff_t(p) + 1);
    }
    // With the flag set, the setters accept the layer they already hold, take it out and insert it
    // at its new index. Without it each call below would return at once.
    updatingLayers_ = true;
    setMinorGridLineGroup(minorGridLineGroup_);
    setMajorGridLineGroup(majorGridLineGroup_);
    setAxisSet(axisSet_);
    setPlotGroup(plotGroup_);
    setAxisLabelGroup(axisLabelGroup_);
    setAxisTitleGroup(axisTitleGroup_);
    updatingLayers_ = false;
}

// Counts the layers held beneath the type, since absent ones take up no sublayer index. In the
// default order, with just an axis set and a plot group, AxisLines gives 0 and Plots gives 1.
size_t CHPlotArea::indexForLayerType(Type type) const {
    size_t index = 0;
    for (Type t : bottomUpLayerOrder_) {
        if (t == type) break;
        if (present(t)) ++index;
    }
    return index;
}

// --- Layers --------------------------------------------------------------------------

template <typename T> void CHPlotArea::setLayer(Ref<T>& field, const Ref<T>& layer, Type type) {
    if (layer == field && !updatingLayers_) return;
    // The argument may be a reference to the field itself, as in updateLayerOrder, so a separate
    // reference holds the layer while it is taken out and put back.
    Ref<T> keep = layer;
    if (field) field->removeFromSuperlayer();
    field = keep;
    // The count stops on reaching the type, so it does not matter that the field is already set
    // here.
    if (field) insertSublayerAtIndex(field, indexForLayerType(type));
    setNeedsLayout();
}

void CHPlotArea::setMinorGridLineGroup(const Ref<CHGridLineGroup>& group) {
    // The same test as in setLayer, made early so that an unchanged group is not wired up again.
    if (group == minorGridLineGroup_ && !updatingLayers_) return;
    if (group) {
        group->setPlotArea(self<CHPlotArea>());
        group->setMajor(false);
    }
    setLayer(minorGridLineGroup_, group, Type::AxisMinorGridLines);
}

void CHPlotArea::setMajorGridLineGroup(const Ref<CHGridLineGroup>& group) {
    if (group == majorGridLineGroup_ && !updatingLayers_) return;
    if (group) {
        group->setPlotArea(self<CHPlotArea>());
        group->setMajor(true);
    }
    setLayer(majorGridLineGroup_, group, Type::AxisMajorGridLines);
}

void CHPlotArea::setPlotGroup(const Ref<CHPlotGroup>& group) { setLayer(plotGroup_, group, Type::Plots); }

void CHPlotArea::setAxisLabelGroup(const Ref<CHAxisLabelGroup>& group) { setLayer(axisLabelGroup_, group, Type::AxisLabels); }

// Titles use the same group class as labels; only the field and the type passed here tell them
// apart.
void CHPlotArea::setAxisTitleGroup(const Ref<CHAxisLabelGroup>& group) { setLayer(axisTitleGroup_, group, Type::AxisTitles); }

void CHPlotArea::setAxisSet(const Ref<CHAxisSet>& axisSet) {
    if (axisSet == axisSet_ && !updatingLayers_) return;
    Ref<CHAxisSet> keep = axisSet;
    if (axisSet_) {
        axisSet_->removeFromSuperlayer();
        // The old axes are released before the new ones are attached below. In the reverse order,
        // an axis found in both sets, or the same set being stacked again, would end up with no
        // plot area.
        for (const Ref<CHAxis>& axis : axisSet_->axes()) axis->setPlotArea(nullptr);
    }
    // Must come before the group updates, which read the axes from axisSet_.
    axisSet_ = keep;
    updateAxisSetLayersForType(Type::AxisMajorGridLines);
    updateAxisSetLayersForType(Type::AxisMinorGridLines);
    updateAxisSetLayersForType(Type::AxisLabels);
    updateAxisSetLayersForType(Type::AxisTitles);
    if (axisSet_) {
        insertSublayerAtIndex(axisSet_, indexForLayerType(Type::AxisLines));
        for (const Ref<CHAxis>& axis : axisSet_->axes()) axis->setPlotArea(self<CHPlotArea>());
    }
    setNeedsLayout();
}

// One axis that needs the group is enough to keep it. Without an axis set nothing is needed, so
// the group is dropped.
void CHPlotArea::updateAxisSetLayersForType(Type type) {
    bool needed = false;
    if (axisSet_)
        for (const Ref<CHAxis>& axis : axisSet_->axes()) needed = needed || axisNeeds(*axis, type);
    if (needed) {
        setAxisSetLayersForType(type);
        return;
    }
    switch (type) {
    case Type::AxisMinorGridLines: setMinorGridLineGroup(nullptr); break;
    case Type::AxisMajorGridLines: setMajorGridLineGroup(nullptr); break;
    case Type::AxisLabels: setAxisLabelGroup(nullptr); break;
    case Type::AxisTitles: setAxisTitleGroup(nullptr); break;
    default: break;
    }
}

// Fills in a missing group and leaves an existing one alone, so a group set by the caller survives
// as long as some axis needs it.
void CHPlotArea::setAxisSetLayersForType(Type type) {
    CGRect frame = bounds();
    switch (type) {
    case Type::AxisMinorGridLines:
        if (!minorGridLineGroup_) setMinorGridLineGroup(make<CHGridLineGroup>(frame));
        break;
    case Type::AxisMajorGridLines:
        if (!majorGridLineGroup_) setMajorGridLineGroup(make<CHGridLineGroup>(frame));
        break;
    case Type::AxisLabels:
        if (!axisLabelGroup_) setAxisLabelGroup(make<CHAxisLabelGroup>(frame));
        break;
    case Type::AxisTitles:
        if (!axisTitleGroup_) setAxisTitleGroup(make<CHAxisLabelGroup>(frame));
        break;
    default: break;
    }
}

// Only axes that contribute to the type are counted. If the first and third of three axes have
// major grid lines, the third gets index 1. An axis outside the set gets the index after the last
// contributing one.
size_t CHPlotArea::sublayerIndexForAxis(const CHAxis* axis, Type type) const {
    size_t index = 0;
    if (!axisSet_) return index;
    for (const Ref<CHAxis>& a : axisSet_->axes()) {
        if (a.get() == axis) break;
        if (axisNeeds(*a, type)) ++index;
    }
    return index;
}

// --- Appearance ----------------------------------------------------------------------

void CHPlotArea::setFill(const Ref<CHFill>& fill) {
    if (fill == fill_) return;
    // The plot area holds the copy, not the caller's object; null removes the fill.
    fill_ = fill ? fill->copy() : nullptr;
}

// The border style is stored in the axis set, so without one this returns null and the setter has
// no effect.
Ref<CHLineStyle> CHPlotArea::borderLineStyle() const { return axisSet_ ? axisSet_->borderLineStyle() : nullptr; }

void CHPlotArea::setBorderLineStyle(const Ref<CHLineStyle>& style) {
    if (axisSet_) axisSet_->setBorderLineStyle(style);
}

void CHPlotArea::layoutSublayers() {
    CHAnnotationHostLayer::layoutSublayers();
    CALayer* super = superlayer();
    if (super) {
        // Grid lines, axes and labels may reach into the frame's padding:
        // they cover the whole superlayer, only the plots stay inside.
        CGSize size = super->convertRectToLayer(super->bounds(), this).size;
        // In this layer's own coordinates. With plain offsets and bounds starting at 0, a plot
        // area at (10, 10) in a 120 by 100 superlayer gives its sublayers the origin (-10, -10)
        // and the size 120 by 100.
        CGPoint origin = super->convertPointToLayer(super->bounds().origin, this);
        auto excluded = sublayersExcludedFromAutomaticLayout();
        std::vector<Ref<CALayer>> list = sublayers();
        for (const Ref<CALayer>& sublayer : list) {
            if (excluded.count(sublayer.get())) continue;
            sublayer->setFrame(CGRectMake(origin.x, origin.y, size.width, size.height));
        }
    }
    // Comes last because the loop above may have given the plot group the superlayer's area as
    // well.
    if (plotGroup_) plotGroup_->setFrame(CGRectMake(0, 0, bounds().size.width, bounds().size.height));
}

void CHPlotArea::renderAsVectorInContext(CGContext& context) {
    if (isHidden()) return;
    CHAnnotationHostLayer::renderAsVectorInContext(context);
    // Painting order matters: the fill goes beneath the bands, and the bands of all axes are done
    // before the limits of the first, so no band covers another axis's limits.
    if (fill_) fill_->fillRect(bounds(), context);
    if (!axisSet_) return;
    std::vector<Ref<CHAxis>> axes = axisSet_->axes();
    for (const Ref<CHAxis>& axis : axes) axis->drawBackgroundBandsInContext(context);
    for (const Ref<CHAxis>& axis : axes) axis->drawBackgroundLimitsInContext(context);
}


// --- Archiving -----------------------------------------------------------------------

void CHPlotArea::encodeWithCoder(NSCoder& coder) const {
    CHAnnotationHostLayer::encodeWithCoder(coder);
    coder.encodeObject(minorGridLineGroup_, "CHPlotArea.minorGridLineGroup");
    coder.encodeObject(majorGridLineGroup_, "CHPlotArea.majorGridLineGroup");
    coder.encodeObject(axisSet_, "CHPlotArea.axisSet");
    coder.encodeObject(plotGroup_, "CHPlotArea.plotGroup");
    coder.encodeObject(axisLabelGroup_, "CHPlotArea.axisLabelGroup");
    coder.encodeObject(axisTitleGroup_, "CHPlotArea.axisTitleGroup");
    coder.encodeObject(fill_, "CHPlotArea.fill");
    // bottomUpLayerOrder_ is not stored, as decoding derives it from this list.
    Array order;
    for (int type : topDownLayerOrder_) order.push_back(Value(type));
    coder.encodeValue(Value(std::move(order)), "CHPlotArea.topDownLayerOrder");
}

void CHPlotArea::decodeProperties(NSCoder& coder) {
    CHAnnotationHostLayer::decodeProperties(coder);
    // The fields are set directly; updateLayerOrder then stacks them.
    minorGridLineGroup_ = detail::decodeHeldLayer<CHGridLineGroup>(coder, *this, "CHPlotArea.minorGridLineGroup");
    majorGridLineGroup_ = detail::decodeHeldLayer<CHGridLineGroup>(coder, *this, "CHPlotArea.majorGridLineGroup");
    axisSet_ = detail::decodeHeldLayer<CHAxisSet>(coder, *this, "CHPlotArea.axisSet");
    plotGroup_ = detail::decodeHeldLayer<CHPlotGroup>(coder, *this, "CHPlotArea.plotGroup");
    axisLabelGroup_ = detail::decodeHeldLayer<CHAxisLabelGroup>(coder, *this, "CHPlotArea.axisLabelGroup");
    axisTitleGroup_ = detail::decodeHeldLayer<CHAxisLabelGroup>(coder, *this, "CHPlotArea.axisTitleGroup");
    Ref<CHFill> fill = coder.decodeObjectOfClass<CHFill>("CHPlotArea.fill");
    fill_ = fill ? fill->copy() : nullptr;
    topDownLayerOrder_.clear();
    // A missing or non-array value leaves the list empty, which means the default order. Numbers
    // out of range are kept here and skipped by updateLayerOrder.
    Value order = coder.decodeValue("CHPlotArea.topDownLayerOrder");
    if (order.isArray())
        for (const Value& type : order.array())
            if (type.isNumber()) topDownLayerOrder_.push_back(type.intValue());
    // Needs both the layers and the list, so it runs last. Through the setters it also gives the
    // grid line groups and the axes their plot area again.
    updateLayerOrder();
}

} // namespace zd
