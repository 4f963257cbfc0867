/*
 * Holds a chart together: the lists of plots and plot spaces, the plot area frame that carries the
 * axis set and the plot group, and the annotations that show title and legend. A plot sits both in
 * the graph's own list and in the frame's plot group. Each plot space is observed, and a change of
 * its mapping marks the axes and plots that use it. Events go to plots, axis set and frame until
 * one takes them, and otherwise to the plot spaces. Rendering reloads data and relabels axes
 * before the base class draws.
 */
#include "charts/CHGraph.h"

#include "charts/CHAxis.h"
#include "charts/CHAxisSet.h"
#include "charts/CHExceptions.h"
#include "charts/CHPlot.h"
#include "charts/CHPlotArea.h"
#include "charts/CHPlotAreaFrame.h"
#include "charts/CHPlotGroup.h"
#include "charts/CHPlotSpace.h"
#include "charts/CHTextLayer.h"
#include "charts/CHTextStyle.h"
#include "charts/CHTheme.h"
#include "charts/CHCoderExtensions.h"
#include "charts/detail/CHCoding.h"

#include <algorithm>

namespace zd {

void CHGraph::initWithFrame(CGRect frame) {
    setFrame(frame);
    setPaddingLeft(20);
    setPaddingTop(20);
    setPaddingRight(20);
    setPaddingBottom(20);
    // Needs the frame set above for its bounds, and must come before setAxisSet, which drops its
    // argument while there is no plot area frame.
    setPlotAreaFrame(make<CHPlotAreaFrame>(bounds()));
    addPlotSpace(newPlotSpace());
    setAxisSet(newAxisSet());
    titleTextStyle_ = CHTextStyle::textStyle();
    setNeedsDisplayOnBoundsChange(true);
}

CHGraph::~CHGraph() = default;

// --- Plots ---------------------------------------------------------------------------

void CHGraph::reloadData() {
    // Loops over a copy of the list, so a plot whose reload adds or removes plots cannot upset the
    // iteration, and each plot stays alive until the loop ends.
    for (const Ref<CHPlot>& plot : std::vector<Ref<CHPlot>>(plots_)) plot->reloadData();
}

void CHGraph::reloadDataIfNeeded() {
    for (const Ref<CHPlot>& plot : std::vector<Ref<CHPlot>>(plots_)) plot->reloadDataIfNeeded();
}

Ref<CHPlot> CHGraph::plotAtIndex(size_t index) const {
    if (index >= plots_.size()) CHRaise(NSRangeException, "Plot index " + std::to_string(index) + " beyond bounds");
    return plots_[index];
}

// Returns the first match in list order, and nullptr where plotAtIndex would raise.
Ref<CHPlot> CHGraph::plotWithIdentifier(const Value& identifier) const {
    for (const Ref<CHPlot>& plot : plots_)
        if (plot->identifier() == identifier) return plot;
    return nullptr;
}

void CHGraph::addPlot(const Ref<CHPlot>& plot) { addPlotToPlotSpace(plot, defaultPlotSpace()); }

void CHGraph::addPlotToPlotSpace(const Ref<CHPlot>& plot, const Ref<CHPlotSpace>& space) {
    insertPlotAtIndexIntoPlotSpace(plot, plots_.size(), space);
}

void CHGraph::insertPlotAtIndex(const Ref<CHPlot>& plot, size_t index) {
    insertPlotAtIndexIntoPlotSpace(plot, index, defaultPlotSpace());
}

void CHGraph::insertPlotAtIndexIntoPlotSpace(const Ref<CHPlot>& plot, size_t index, const Ref<CHPlotSpace>& space) {
    if (!plot) return;
    // An index equal to the count appends: with three plots, 3 is accepted and 4 raises. The check
    // comes before any change, so a refused call leaves the graph as it was.
    if (index > plots_.size()) CHRaise(NSRangeException, "Plot index " + std::to_string(index) + " beyond bounds");
    plots_.insert(plots_.begin() + std::ptrdiff_t(index), plot);
    plot->setPlotSpace(space);
    plot->setGraph(self<CHGraph>());
    if (plotAreaFrame_)
        if (Ref<CHPlotGroup> group = plotAreaFrame_->plotGroup()) group->addPlot(plot);
}

void CHGraph::removePlot(const Ref<CHPlot>& plot) {
    auto it = std::find(plots_.begin(), plots_.end(), plot);
    if (!plot || it == plots_.end()) CHRaise(CHExceptionName, "Tried to remove CHPlot which did not exist.");
    // The argument may refer to the very entry in plots_ that is erased below, or be the last
    // other owner; this reference keeps the plot alive throughout.
    Ref<CHPlot> keep = plot;
    keep->setPlotSpace(nullptr);
    keep->setGraph(nullptr);
    if (plotAreaFrame_)
        if (Ref<CHPlotGroup> group = plotAreaFrame_->plotGroup()) group->removePlot(keep);
    plots_.erase(it);
}

// An unknown identifier is ignored here, whereas removePlot raises for a plot it does not hold.
void CHGraph::removePlotWithIdentifier(const Value& identifier) {
    if (Ref<CHPlot> plot = plotWithIdentifier(identifier)) removePlot(plot);
}

// --- Plot spaces ---------------------------------------------------------------------

Ref<CHPlotSpace> CHGraph::plotSpaceWithIdentifier(const Value& identifier) const {
    for (const Ref<CHPlotSpace>& space : plotSpaces_)
        if (space->identifier() == identifier) return space;
    return nullptr;
}

void CHGraph::addPlotSpace(const Ref<CHPlotSpace>& space) {
    if (!space) return;
    // The push here and the one in observe go together: entry i of plotSpaceObservations_ belongs
    // to entry i of plotSpaces_, and removePlotSpace relies on that.
    plotSpaces_.push_back(space);
    space->setGraph(self<CHGraph>());
    observe(space);
}

void CHGraph::observe(const Ref<CHPlotSpace>& space) {
    // The token lives no longer than the graph, so the graph outlives every call.
    const CHPlotSpace* raw = space.get();
    plotSpaceObservations_.push_back(NotificationCenter::defaultCenter().observe(
        CHPlotSpaceCoordinateMappingDidChangeNotification, [this, raw](const Notification&) { plotSpaceMappingDidChange(*raw); },
        space));
}

void CHGraph::removePlotSpace(const Ref<CHPlotSpace>& space) {
    auto it = std::find(plotSpaces_.begin(), plotSpaces_.end(), space);
    if (!space || it == plotSpaces_.end()) CHRaise(CHExceptionName, "Tried to remove CHPlotSpace which did not exist.");
    Ref<CHPlotSpace> keep = space;
    size_t index = size_t(it - plotSpaces_.begin());
    // Drops the token at the same index, which keeps both lists in step. It has to happen while
    // the index still fits, before the space is erased.
    plotSpaceObservations_.erase(plotSpaceObservations_.begin() + std::ptrdiff_t(index));
    keep->setGraph(nullptr);
    plotSpaces_.erase(it);
    // Axes that used the space let go of it, as the graph no longer watches its mapping and would
    // not relabel them.
    if (Ref<CHAxisSet> axes = axisSet())
        for (const Ref<CHAxis>& axis : axes->axes())
            if (axis->plotSpace() == keep) axis->setPlotSpace(nullptr);
}

void CHGraph::plotSpaceMappingDidChange(const CHPlotSpace& space) {
    bool limitBands = false;
    if (Ref<CHAxisSet> axes = axisSet()) {
        for (const Ref<CHAxis>& axis : axes->axes()) {
            // Spaces are told apart by address, so two with the same identifier do not affect each
            // other's axes.
            if (axis->plotSpace().get() != &space) continue;
            axis->setNeedsRelabel();
            // Remembers whether at least one affected axis has bands; the loop still visits the
            // other axes, as each one needs its own relabel.
            limitBands = limitBands || !axis->backgroundLimitBands().empty();
        }
    }
    for (const Ref<CHPlot>& plot : std::vector<Ref<CHPlot>>(plots_))
        if (plot->plotSpace().get() == &space) plot->setNeedsDisplay();
    // The plot area paints the background bands.
    if (limitBands && plotAreaFrame_ && plotAreaFrame_->plotArea()) plotAreaFrame_->plotArea()->setNeedsDisplay();
}

// --- Parts ---------------------------------------------------------------------------

void CHGraph::setPlotAreaFrame(const Ref<CHPlotAreaFrame>& frame) {
    if (frame == plotAreaFrame_) return;
    // The old frame is detached first, so it neither points at the graph nor stays among its
    // sublayers.
    if (plotAreaFrame_) {
        plotAreaFrame_->setGraph(nullptr);
        plotAreaFrame_->removeFromSuperlayer();
    }
    plotAreaFrame_ = frame;
    if (plotAreaFrame_) {
        addSublayer(plotAreaFrame_);
        plotAreaFrame_->setGraph(self<CHGraph>());
    }
    for (const Ref<CHPlotSpace>& space : plotSpaces_) space->setGraph(self<CHGraph>());
}

// The axis set lives in the plot area frame, not in the graph. Replacing the frame therefore
// replaces the axis set too, and without a frame there is none.
Ref<CHAxisSet> CHGraph::axisSet() const { return plotAreaFrame_ ? plotAreaFrame_->axisSet() : nullptr; }

void CHGraph::setAxisSet(const Ref<CHAxisSet>& axisSet) {
    if (plotAreaFrame_) plotAreaFrame_->setAxisSet(axisSet);
}

std::vector<int> CHGraph::topDownLayerOrder() const {
    if (!plotAreaFrame_ || !plotAreaFrame_->plotArea()) return {};
    return plotAreaFrame_->plotArea()->topDownLayerOrder();
}

void CHGraph::setTopDownLayerOrder(std::vector<int> order) {
    if (plotAreaFrame_ && plotAreaFrame_->plotArea()) plotAreaFrame_->plotArea()->setTopDownLayerOrder(std::move(order));
}

void CHGraph::applyTheme(const Ref<CHTheme>& theme) {
    if (theme) theme->applyThemeToGraph(*this);
}

void CHGraph::markAxesForDisplay() {
    if (Ref<CHAxisSet> axes = axisSet())
        for (const Ref<CHAxis>& axis : axes->axes()) axis->setNeedsDisplay();
}

// An unchanged value returns early and causes no redraw. Otherwise the base class stores the
// padding first and the axes are then marked; the other three sides work the same way.
void CHGraph::setPaddingLeft(CGFloat padding) {
    if (padding == paddingLeft()) return;
    CHBorderedLayer::setPaddingLeft(padding);
    markAxesForDisplay();
}

void CHGraph::setPaddingTop(CGFloat padding) {
    if (padding == paddingTop()) return;
    CHBorderedLayer::setPaddingTop(padding);
    markAxesForDisplay();
}

void CHGraph::setPaddingRight(CGFloat padding) {
    if (padding == paddingRight()) return;
    CHBorderedLayer::setPaddingRight(padding);
    markAxesForDisplay();
}

void CHGraph::setPaddingBottom(CGFloat padding) {
    if (padding == paddingBottom()) return;
    CHBorderedLayer::setPaddingBottom(padding);
    markAxesForDisplay();
}

// --- Title ---------------------------------------------------------------------------

void CHGraph::setTitle(std::optional<std::string> title) {
    if (title == title_) return;
    title_ = std::move(title);
    // The first title builds the annotation from the stored style, displacement and anchor, and
    // ties it to the plot area frame held at that moment. Later titles only change the text of the
    // existing layer, and clearing the title removes the annotation, so the next title builds a
    // new one.
    if (title_ && !titleAnnotation_) {
        auto annotation = make<CHLayerAnnotation>(plotAreaFrame_);
        annotation->setContentLayer(make<CHTextLayer>(title_, titleTextStyle_));
        annotation->setDisplacement(titleDisplacement_);
        annotation->setRectAnchor(titlePlotAreaFrameAnchor_);
        addAnnotation(annotation);
        titleAnnotation_ = annotation;
    } else if (title_) {
        if (auto text = cast<CHTextLayer>(titleAnnotation_->contentLayer())) text->setText(title_);
    } else if (titleAnnotation_) {
        removeAnnotation(titleAnnotation_);
        titleAnnotation_ = nullptr;
    }
}

void CHGraph::setTitleTextStyle(const Ref<CHTextStyle>& style) {
    if (style == titleTextStyle_) return;
    // Keeps a copy, so later edits to the caller's style do not change the title. The check above
    // compares with that copy, so passing the same caller's object again copies it afresh.
    titleTextStyle_ = style ? style->copy() : nullptr;
    if (titleAnnotation_)
        if (auto text = cast<CHTextLayer>(titleAnnotation_->contentLayer())) text->setTextStyle(titleTextStyle_);
}

void CHGraph::setTitleDisplacement(CGPoint displacement) {
    if (displacement == titleDisplacement_) return;
    // Stored even while there is no title, because setTitle reads it when it creates the
    // annotation. The anchor below works the same way.
    titleDisplacement_ = displacement;
    if (titleAnnotation_) titleAnnotation_->setDisplacement(displacement);
}

void CHGraph::setTitlePlotAreaFrameAnchor(CHAnchorPosition anchor) {
    if (anchor == titlePlotAreaFrameAnchor_) return;
    titlePlotAreaFrameAnchor_ = anchor;
    if (titleAnnotation_) titleAnnotation_->setRectAnchor(anchor);
}

// --- Legend --------------------------------------------------------------------------

Ref<CHLayer> CHGraph::legend() const { return legendAnnotation_ ? legendAnnotation_->contentLayer() : nullptr; }

void CHGraph::setLegend(const Ref<CHLayer>& legend) {
    if (legend == this->legend()) return;
    if (legend && !legendAnnotation_) {
        // Tied to the graph itself, where the title is tied to the plot area frame. Swapping one
        // legend for another keeps this annotation with its anchor and displacement.
        auto annotation = make<CHLayerAnnotation>(self<CHLayer>());
        annotation->setContentLayer(legend);
        annotation->setDisplacement(legendDisplacement_);
        annotation->setRectAnchor(legendAnchor_);
        annotation->setContentAnchorPoint(contentAnchorForLegend());
        addAnnotation(annotation);
        legendAnnotation_ = annotation;
    } else if (legend) {
        legendAnnotation_->setContentLayer(legend);
    } else if (legendAnnotation_) {
        removeAnnotation(legendAnnotation_);
        legendAnnotation_ = nullptr;
    }
}

void CHGraph::setLegendAnchor(CHAnchorPosition anchor) {
    if (anchor == legendAnchor_) return;
    legendAnchor_ = anchor;
    if (legendAnnotation_) {
        // Both anchors have to move together, or the legend would hang from the new corner by its
        // old one.
        legendAnnotation_->setRectAnchor(anchor);
        legendAnnotation_->setContentAnchorPoint(contentAnchorForLegend());
    }
}

void CHGraph::setLegendDisplacement(CGPoint displacement) {
    if (displacement == legendDisplacement_) return;
    legendDisplacement_ = displacement;
    if (legendAnnotation_) legendAnnotation_->setDisplacement(displacement);
}

// Pins the matching point of the legend to the graph's anchor, in fractions of the legend's size
// with y growing upwards. TopRight gives (1, 1): the legend's own top right corner meets the
// graph's, so before any displacement it lies inwards from there.
CGPoint CHGraph::contentAnchorForLegend() const {
    switch (legendAnchor_) {
    case CHAnchorPosition::BottomLeft: return {0, 0};
    case CHAnchorPosition::Bottom: return {0.5, 0};
    case CHAnchorPosition::BottomRight: return {1, 0};
    case CHAnchorPosition::Left: return {0, 0.5};
    case CHAnchorPosition::Right: return {1, 0.5};
    case CHAnchorPosition::TopLeft: return {0, 1};
    case CHAnchorPosition::Top: return {0.5, 1};
    case CHAnchorPosition::TopRight: return {1, 1};
    case CHAnchorPosition::Center: return {0.5, 0.5};
    }
    // Reached only by a value outside the enumeration, which an archived integer can produce
    // because decodeProperties casts it unchecked.
    return {0, 0};
}

// --- Events --------------------------------------------------------------------------

template <typename Handler> bool CHGraph::dispatch(Handler handle) {
    // Copied because a handler may add or remove plots; the references also keep each plot alive
    // while it handles the event. The plot spaces below are copied likewise.
    std::vector<Ref<CHPlot>> plots = plots_;
    // Runs from the last plot in the list to the first, and the first one to return true ends the
    // dispatch, so nothing after it hears the event.
    for (auto it = plots.rbegin(); it != plots.rend(); ++it)
        if (handle(static_cast<CHResponder&>(**it))) return true;
    if (Ref<CHAxisSet> axes = axisSet())
        if (handle(static_cast<CHResponder&>(*axes))) return true;
    if (Ref<CHPlotAreaFrame> frame = plotAreaFrame_)
        if (handle(static_cast<CHResponder&>(*frame))) return true;
    // Every plot space hears the event, whatever the others answer.
    bool handled = false;
    std::vector<Ref<CHPlotSpace>> spaces = plotSpaces_;
    // The call stands on the left of ||, so it is made even when handled is already true; the
    // other way round, the first space to accept would silence the rest.
    for (const Ref<CHPlotSpace>& space : spaces) handled = handle(static_cast<CHResponder&>(*space)) || handled;
    return handled;
}

bool CHGraph::pointingDeviceDownEvent(UIEvent* event, CGPoint point) {
    return dispatch([&](CHResponder& r) { return r.pointingDeviceDownEvent(event, point); });
}

bool CHGraph::pointingDeviceUpEvent(UIEvent* event, CGPoint point) {
    return dispatch([&](CHResponder& r) { return r.pointingDeviceUpEvent(event, point); });
}

bool CHGraph::pointingDeviceDraggedEvent(UIEvent* event, CGPoint point) {
    return dispatch([&](CHResponder& r) { return r.pointingDeviceDraggedEvent(event, point); });
}

bool CHGraph::pointingDeviceCancelledEvent(UIEvent* event) {
    return dispatch([&](CHResponder& r) { return r.pointingDeviceCancelledEvent(event); });
}

// --- Drawing -------------------------------------------------------------------------

void CHGraph::layoutAndRenderInContext(CGContext& context) {
    // Data comes first, then the labels, then the base class, so the layers it lays out and draws
    // are already up to date. The axes are copied in case relabelling changes the set.
    reloadDataIfNeeded();
    if (Ref<CHAxisSet> axes = axisSet())
        for (const Ref<CHAxis>& axis : std::vector<Ref<CHAxis>>(axes->axes())) axis->relabel();
    CHBorderedLayer::layoutAndRenderInContext(context);
}


// --- Archiving -----------------------------------------------------------------------

void CHGraph::encodeWithCoder(NSCoder& coder) const {
    CHBorderedLayer::encodeWithCoder(coder);
    coder.encodeObject(plotAreaFrame_, "CHGraph.plotAreaFrame");
    coder.encodeObjects(detail::objectList(plots_), "CHGraph.plots");
    coder.encodeObjects(detail::objectList(plotSpaces_), "CHGraph.plotSpaces");
    // No title writes no key, which decodeProperties reads back as no title.
    if (title_) coder.encodeValue(Value(*title_), "CHGraph.title");
    coder.encodeObject(titleTextStyle_, "CHGraph.titleTextStyle");
    coder.encodeInteger(int(titlePlotAreaFrameAnchor_), "CHGraph.titlePlotAreaFrameAnchor");
    encodeCHPoint(coder, titleDisplacement_, "CHGraph.titleDisplacement");
    coder.encodeObject(titleAnnotation_, "CHGraph.titleAnnotation");
    coder.encodeObject(legend(), "CHGraph.legend");
    coder.encodeObject(legendAnnotation_, "CHGraph.legendAnnotation");
    coder.encodeInteger(int(legendAnchor_), "CHGraph.legendAnchor");
    encodeCHPoint(coder, legendDisplacement_, "CHGraph.legendDisplacement");
}

void CHGraph::decodeProperties(NSCoder& coder) {
    CHBorderedLayer::decodeProperties(coder);
    // The fields are filled directly, without setPlotAreaFrame, addPlot or setTitle, so whatever
    // those do beyond storing a value has to be repeated here where it is needed, as the observing
    // below is.
    plotAreaFrame_ = detail::decodeHeldLayer<CHPlotAreaFrame>(coder, *this, "CHGraph.plotAreaFrame");
    plots_ = detail::decodeHeldLayers<CHPlot>(coder, *this, "CHGraph.plots");
    plotSpaces_ = detail::decodeList<CHPlotSpace>(coder, "CHGraph.plotSpaces");
    // Rebuilt in list order, so tokens and plot spaces pair up by index again and none is left
    // from before decoding.
    plotSpaceObservations_.clear();
    for (const Ref<CHPlotSpace>& space : plotSpaces_) observe(space);
    Value title = coder.decodeValue("CHGraph.title");
    title_ = title.isString() ? std::optional<std::string>(std::string(title.string())) : std::nullopt;
    Ref<CHTextStyle> style = coder.decodeObjectOfClass<CHTextStyle>("CHGraph.titleTextStyle");
    // A missing style becomes the default one, as in initWithFrame, so a graph archived with a
    // null style comes back with a style.
    titleTextStyle_ = style ? style->copy() : CHTextStyle::textStyle();
    titlePlotAreaFrameAnchor_ = CHAnchorPosition(coder.decodeInteger("CHGraph.titlePlotAreaFrameAnchor"));
    titleDisplacement_ = decodeCHPointForKey(coder, "CHGraph.titleDisplacement");
    titleAnnotation_ = coder.decodeObjectOfClass<CHLayerAnnotation>("CHGraph.titleAnnotation");
    // Restores the legend as well, since legend() takes it from this annotation.
    legendAnnotation_ = coder.decodeObjectOfClass<CHLayerAnnotation>("CHGraph.legendAnnotation");
    legendAnchor_ = CHAnchorPosition(coder.decodeInteger("CHGraph.legendAnchor"));
    legendDisplacement_ = decodeCHPointForKey(coder, "CHGraph.legendDisplacement");
}

} // namespace zd
