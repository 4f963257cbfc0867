/*
 * Exercises a whole graph: its defaults, layout, plots, plot spaces, title and legend, event
 * delivery and rendering. Most tests build a graph, change it through its public calls and then
 * look at the links between its parts, such as a plot's superlayer, graph and plot space, which
 * must be set and cleared together. Layout is lazy, so tests that read frames call layoutIfNeeded
 * first. The logging classes record who hears an event, and in what order.
 */
#include "charts/CHAxis.h"
#include "charts/CHAxisSet.h"
#include "charts/CHXYAxis.h"
#include "charts/CHBorderedLayer.h"
#include "charts/CHColor.h"
#include "charts/CHFill.h"
#include "charts/CHExceptions.h"
#include "charts/CHLimitBand.h"
#include "charts/CHLineStyle.h"
#include "charts/CHPlot.h"
#include "charts/CHPlotArea.h"
#include "charts/CHPlotAreaFrame.h"
#include "charts/CHPlotGroup.h"
#include "charts/CHPlotRange.h"
#include "charts/CHTextLayer.h"
#include "charts/CHTheme.h"
#include "charts/CHUtilities.h"
#include "charts/CHXYGraph.h"
#include "charts/CHXYPlotSpace.h"
#include "charts/tests/ChartTestSupport.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

using test::FixedMeasure;

// Goes through the four padding setters as member pointers, so each one runs with its own side
// effects, such as marking layout.
void padAll(CHLayer& layer, CGFloat padding) {
    for (auto set : {&CHLayer::setPaddingLeft, &CHLayer::setPaddingTop, &CHLayer::setPaddingRight, &CHLayer::setPaddingBottom})
        (layer.*set)(padding);
}

// A plot that writes each event it hears into a shared log and answers as set.
class LoggingPlot : public CHPlot {
public:
    // Keeps a reference to the log, so the log must outlive the plot. By default it lets events
    // pass.
    LoggingPlot(std::string name, std::vector<std::string>& log, bool handles = false)
        : name_(std::move(name)), log_(log), handles_(handles) {}
    // Logs before answering, so a plot that declines an event still shows up in the log.
    bool pointingDeviceDownEvent(UIEvent*, CGPoint) override {
        log_.push_back(name_);
        return handles_;
    }

private:
    std::string name_;
    std::vector<std::string>& log_;
    bool handles_;
};

// The same recorder as a plot space. It doesn't call the base class, so the log and the fixed
// answer are its whole reaction to a press.
class LoggingSpace : public CHXYPlotSpace {
public:
    LoggingSpace(std::string name, std::vector<std::string>& log, bool handles) : name_(std::move(name)), log_(log), handles_(handles) {}
    bool pointingDeviceDownEvent(UIEvent*, CGPoint) override {
        log_.push_back(name_);
        return handles_;
    }

private:
    std::string name_;
    std::vector<std::string>& log_;
    bool handles_;
};

// The look the poll's chart gets first: padding and no more.
class PaddingTheme : public CHTheme {
public:
    // Overrides the background step alone, so padding is the one thing this theme itself sets.
    void applyThemeToBackground(CHGraph& graph) override { padAll(graph, 8); }
};

TEST(Graph, NewGraphDefaults) {
    // An empty frame is enough here: the defaults don't depend on a size.
    auto graph = CHXYGraph::graphWithFrame(CGRectZero);
    EXPECT_EQ(graph->paddingLeft(), 20);
    EXPECT_EQ(graph->paddingBottom(), 20);
    ASSERT_EQ(graph->allPlotSpaces().size(), 1u);
    Ref<CHPlotSpace> space = graph->defaultPlotSpace();
    // The link goes both ways: the graph lists the space, and the space knows its graph.
    EXPECT_EQ(space->graph(), graph);
    auto axes = cast<CHXYAxisSet>(graph->axisSet());
    ASSERT_TRUE(axes);
    // Both axes start on the graph's one default space, so changing its ranges concerns both.
    EXPECT_EQ(axes->xAxis()->plotSpace(), space);
    EXPECT_EQ(axes->yAxis()->plotSpace(), space);
    EXPECT_FALSE(graph->title());
    EXPECT_FALSE(graph->legend());
    EXPECT_EQ(graph->plotAreaFrame()->frame(), CGRectZero);
    EXPECT_EQ(graph->plotAreaFrame()->graph(), graph);
    EXPECT_TRUE(graph->needsDisplayOnBoundsChange());

    // The scale for x comes first, then the one for y; two different kinds would reveal a swap.
    auto logarithmic = CHXYGraph::graphWithFrame(CGRectZero, CHScaleKind::Logarithmic, CHScaleKind::Linear);
    auto space2 = cast<CHXYPlotSpace>(logarithmic->defaultPlotSpace());
    EXPECT_EQ(space2->xScaleType(), CHScaleKind::Logarithmic);
    EXPECT_EQ(space2->yScaleType(), CHScaleKind::Linear);
}

TEST(Graph, ThePollChartsSequence) {
    auto graph = CHXYGraph::graphWithFrame(CGRectZero);
    graph->applyTheme(make<PaddingTheme>());
    EXPECT_EQ(graph->paddingTop(), 8);
    // Comes after the theme, which has just set 8, so the later value of 5 has to win.
    padAll(*graph, 5);
    graph->setAxisSet(nullptr);
    auto plot = make<CHPlot>();
    graph->addPlot(plot);

    EXPECT_EQ(graph->paddingRight(), 5);
    EXPECT_FALSE(graph->axisSet());
    EXPECT_EQ(graph->allPlots(), std::vector<Ref<CHPlot>>{plot});
    // The plot's layer goes into the plot group inside the plot area frame, not directly under the
    // graph.
    EXPECT_EQ(plot->superlayer(), graph->plotAreaFrame()->plotGroup().get());
    EXPECT_EQ(plot->plotSpace(), graph->defaultPlotSpace());
    EXPECT_EQ(plot->graph(), graph);

    graph->setFrame(CGRectMake(0, 0, 300, 260));
    graph->layoutIfNeeded();
    // A padding of 5 on each side leaves 300 - 10 by 260 - 10.
    EXPECT_EQ(graph->plotAreaFrame()->frame(), CGRectMake(5, 5, 290, 250));

    auto border = CHMutableLineStyle::lineStyle();
    border->setLineWidth(2);
    graph->setBorderLineStyle(border);
    // Asks for a new layout outright, so the check below covers the border's share in the frame
    // and not whether setting a border marks the layout.
    graph->setNeedsLayout();
    graph->layoutIfNeeded();
    // Half of the border's width of 2 lies inside the graph, so each side loses 5 + 1 points.
    EXPECT_EQ(graph->plotAreaFrame()->frame(), CGRectMake(6, 6, 288, 248));
}

TEST(Graph, PaddingAtItsValueMarksNothing) {
    auto graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 100, 100));
    // Clears the layout mark left from setting up, so a mark seen later comes from the padding.
    graph->layoutIfNeeded();
    test::NotificationCounter redraws(CHGraphNeedsRedrawNotification);
    // 20 is the default padding, so nothing changes, and neither a layout nor a redraw may follow.
    graph->setPaddingLeft(20);
    EXPECT_FALSE(graph->needsLayout());
    EXPECT_EQ(redraws.count, 0);
    graph->setPaddingLeft(10);
    EXPECT_TRUE(graph->needsLayout());
}

TEST(Graph, PlotsByIndexAndIdentifier) {
    auto graph = CHXYGraph::graphWithFrame(CGRectZero);
    auto a = make<CHPlot>(), b = make<CHPlot>(), c = make<CHPlot>();
    a->setIdentifier("a");
    b->setIdentifier("b");
    // Shares its identifier with b on purpose: lookup and removal must then settle on one of the
    // two.
    c->setIdentifier("b");
    graph->addPlot(a);
    graph->addPlot(b);
    graph->insertPlotAtIndex(c, 0);
    // A null plot is ignored: it takes no place in the list and raises nothing.
    graph->addPlot(nullptr);
    EXPECT_EQ(graph->allPlots(), (std::vector<Ref<CHPlot>>{c, a, b}));
    EXPECT_EQ(graph->plotAtIndex(2), b);
    EXPECT_EQ(graph->plotWithIdentifier("b"), c) << "the first in list order";
    // With three plots the last index is 2. An index past the end raises both here and for
    // insertion.
    EXPECT_THROW(graph->plotAtIndex(3), CHException);
    EXPECT_THROW(graph->insertPlotAtIndex(make<CHPlot>(), 9), CHException);

    // Takes out just the first match, c, and leaves b in place although it has the same
    // identifier.
    graph->removePlotWithIdentifier("b");
    EXPECT_EQ(graph->allPlots(), (std::vector<Ref<CHPlot>>{a, b}));
    // A removed plot loses its graph, its plot space and its place in the layer tree, and is free
    // for use elsewhere.
    EXPECT_FALSE(c->graph());
    EXPECT_FALSE(c->plotSpace());
    EXPECT_EQ(c->superlayer(), nullptr);
    // An unknown identifier is no error, whereas removePlot below raises for a plot the graph
    // doesn't hold.
    graph->removePlotWithIdentifier("none");
    EXPECT_EQ(graph->allPlots().size(), 2u);

    try {
        graph->removePlot(c);
        FAIL() << "removing a plot the graph does not hold raises";
    } catch (const CHException& e) {
        EXPECT_EQ(e.name(), "CHException");
        EXPECT_EQ(e.reason(), "Tried to remove CHPlot which did not exist.");
    }
    EXPECT_EQ(graph->allPlots().size(), 2u);
}

TEST(Graph, PlotSpacesAndTheirMappingChanges) {
    auto graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 100, 100));
    std::vector<std::string> unused;
    auto second = make<CHXYPlotSpace>();
    second->setIdentifier("second");
    graph->addPlotSpace(second);
    EXPECT_EQ(graph->plotSpaceWithIdentifier("second"), second);
    EXPECT_EQ(graph->plotSpaceAtIndex(1), second);
    // A plot space index past the end answers null; it doesn't raise as plotAtIndex does.
    EXPECT_FALSE(graph->plotSpaceAtIndex(2));

    auto plot = make<CHPlot>();
    graph->addPlotToPlotSpace(plot, second);
    Ref<CHAxis> x = graph->axisSet()->axes()[0];
    // The axis moves off the default space, so that the range change below reaches it through
    // second.
    x->setPlotSpace(second);
    x->relabel();
    x->addBackgroundLimitBand(CHLimitBand::limitBandWithRange(make<CHPlotRange>(CHDecimalFromInteger(0), CHDecimalFromInteger(1)), CHFill::fillWithColor(CHColor::redColor())));
    // Drawing clears every layer's need of display.
    graph->renderInContext(*CGContext::createImageContext(CGSizeMake(100, 100), false, 1));
    Ref<CHPlotArea> area = graph->plotAreaFrame()->plotArea();
    // These have to hold first, or the marks checked after the range change could be left over
    // from setting up.
    ASSERT_FALSE(plot->needsDisplay());
    ASSERT_FALSE(area->needsDisplay());

    // One range change has to reach three parts: the axis for new labels, the plot for its points
    // and the plot area for the axis's limit band.
    second->setXRange(make<CHPlotRange>(CHDecimalFromInteger(0), CHDecimalFromInteger(5)));
    EXPECT_TRUE(x->needsRelabel());
    EXPECT_TRUE(plot->needsDisplay());
    EXPECT_TRUE(area->needsDisplay()) << "limit bands are painted by the plot area";

    graph->removePlotSpace(second);
    EXPECT_FALSE(second->graph());
    EXPECT_FALSE(x->plotSpace()) << "axes let go of a removed space";
    // Removal may itself have marked the axis, so the flag is cleared before the range changes
    // once more.
    x->setNeedsRelabel(false);
    second->setXRange(make<CHPlotRange>(CHDecimalFromInteger(1), CHDecimalFromInteger(5)));
    EXPECT_FALSE(x->needsRelabel()) << "no longer observed";
    // The space was already removed, so a second attempt raises.
    EXPECT_THROW(graph->removePlotSpace(second), CHException);
}

TEST(Graph, TitleAnnotationIsMadeOnceAndRemoved) {
    // Lives for the whole test, so text is measured the same way each time the title is laid out.
    FixedMeasure measure;
    auto graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 300, 260));
    graph->setTitle(std::string("Poll"));
    Ref<CHLayerAnnotation> annotation = graph->titleAnnotation();
    ASSERT_TRUE(annotation);
    EXPECT_EQ(annotation->anchorLayer(), graph->plotAreaFrame());
    EXPECT_EQ(annotation->rectAnchor(), CHAnchorPosition::Top);
    EXPECT_EQ(graph->annotations().size(), 1u);

    graph->setTitle(std::string("Results"));
    // A new text goes into the existing annotation, so there is still just one, and a position set
    // on it isn't lost.
    EXPECT_EQ(graph->titleAnnotation(), annotation);
    EXPECT_EQ(cast<CHTextLayer>(annotation->contentLayer())->text(), "Results");

    // The title's middle sits on the middle of the frame's top edge, moved
    // half a point so that its 43 × 17 box starts on whole points.
    graph->layoutIfNeeded();
    // The frame's top edge is at 260 - 20 = 240 and its middle at 150. Centred on (149.5, 239.5),
    // the box starts at 149.5 - 21.5 = 128 and 239.5 - 8.5 = 231.
    EXPECT_EQ(annotation->contentLayer()->position(), CGPointMake(149.5, 239.5));
    graph->setTitleDisplacement(CGPointMake(0, 10));
    graph->layoutIfNeeded();
    EXPECT_EQ(annotation->displacement(), CGPointMake(0, 10));
    graph->setTitlePlotAreaFrameAnchor(CHAnchorPosition::Bottom);
    // The bottom edge is at 20; with the displacement of 10 and the half point that makes 29.5. No
    // layout is asked for in between, so the setter itself moves the title.
    EXPECT_EQ(annotation->contentLayer()->position(), CGPointMake(149.5, 29.5));

    graph->setTitle(std::nullopt);
    EXPECT_FALSE(graph->titleAnnotation());
    EXPECT_TRUE(graph->annotations().empty());
    // The local reference keeps the annotation alive after the graph has dropped it, so its layer
    // can still be examined.
    EXPECT_EQ(annotation->contentLayer()->superlayer(), nullptr);
}

TEST(Graph, LegendAnnotationAndItsContentAnchor) {
    auto graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 300, 260));
    auto legend = make<CHBorderedLayer>(CGRectMake(0, 0, 50, 20));
    graph->setLegend(legend);
    ASSERT_TRUE(graph->legendAnnotation());
    // The legend hangs on the graph itself, the title on the plot area frame. That is why the
    // legend sits at y = 0, with the graph's padding left out.
    EXPECT_EQ(graph->legendAnnotation()->anchorLayer(), graph);
    EXPECT_EQ(graph->legend(), legend);
    EXPECT_EQ(graph->legendAnnotation()->contentAnchorPoint(), CGPointMake(0.5, 0));
    EXPECT_EQ(legend->position(), CGPointMake(150, 0)) << "its bottom edge on the graph's";

    auto other = make<CHBorderedLayer>(CGRectMake(0, 0, 40, 20));
    Ref<CHLayerAnnotation> annotation = graph->legendAnnotation();
    graph->setLegend(other);
    // Swapping legends reuses the annotation, as with titles, but the old legend's layer must
    // leave the tree.
    EXPECT_EQ(graph->legendAnnotation(), annotation);
    EXPECT_EQ(legend->superlayer(), nullptr);

    // Each anchor maps to the same spot on the legend's unit square, so a corner of the legend
    // meets that corner of the graph. The last row is a value outside the enumeration, which falls
    // back to (0, 0).
    const std::pair<CHAnchorPosition, CGPoint> anchors[] = {
        {CHAnchorPosition::BottomLeft, {0, 0}}, {CHAnchorPosition::Bottom, {0.5, 0}},  {CHAnchorPosition::BottomRight, {1, 0}},
        {CHAnchorPosition::Left, {0, 0.5}},     {CHAnchorPosition::Right, {1, 0.5}},   {CHAnchorPosition::TopLeft, {0, 1}},
        {CHAnchorPosition::Top, {0.5, 1}},      {CHAnchorPosition::TopRight, {1, 1}},  {CHAnchorPosition::Center, {0.5, 0.5}},
        {CHAnchorPosition(42), {0, 0}},
    };
    for (const auto& [anchor, point] : anchors) {
        graph->setLegendAnchor(anchor);
        EXPECT_EQ(graph->contentAnchorForLegend(), point) << int(anchor);
        // The annotation follows the new anchor at once, with no layout in between.
        EXPECT_EQ(annotation->contentAnchorPoint(), point);
    }
    graph->setLegend(nullptr);
    EXPECT_FALSE(graph->legendAnnotation());
    EXPECT_EQ(other->superlayer(), nullptr);
}

TEST(Graph, EventsGoToThePartsInOrder) {
    // Declared before the graphs, so it is destroyed after the plots and spaces that refer to it.
    std::vector<std::string> log;
    auto graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 100, 100));
    graph->addPlot(make<LoggingPlot>("lower", log));
    // Added last, so it lies on top and is asked first. As it handles the press, "lower" isn't
    // asked at all.
    graph->addPlot(make<LoggingPlot>("upper", log, true));
    EXPECT_TRUE(graph->pointingDeviceDownEvent(nullptr, CGPointMake(50, 50)));
    EXPECT_EQ(log, std::vector<std::string>{"upper"}) << "the topmost plot handles it; nobody else hears";

    log.clear();
    auto quiet = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 100, 100));
    quiet->addPlot(make<LoggingPlot>("plot", log));
    quiet->addPlotSpace(make<LoggingSpace>("first", log, true));
    quiet->addPlotSpace(make<LoggingSpace>("second", log, false));
    // Plots come before plot spaces. The plot declines, and then both spaces hear the press even
    // though the first one handles it; one yes is enough for the graph to answer true.
    EXPECT_TRUE(quiet->pointingDeviceDownEvent(nullptr, CGPointMake(50, 50)));
    EXPECT_EQ(log, (std::vector<std::string>{"plot", "first", "second"})) << "every plot space hears it";

    log.clear();
    auto none = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 100, 100));
    // With no axes and no plots, just the default plot space is left, and it handles neither a
    // press nor a cancel.
    none->setAxisSet(nullptr);
    EXPECT_FALSE(none->pointingDeviceDownEvent(nullptr, CGPointMake(50, 50)));
    EXPECT_FALSE(none->pointingDeviceCancelledEvent(nullptr));
}

TEST(Graph, RenderingReloadsAndRelabelsFirst) {
    auto graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 100, 100));
    auto plot = make<CHPlot>();
    graph->addPlot(plot);
    plot->reloadData();
    Ref<CHAxis> x = graph->axisSet()->axes()[0];
    // Marks the axis by hand, so there is a pending relabel for rendering to carry out.
    x->setNeedsRelabel();
    auto context = CGContext::createRecording(CGSizeMake(100, 100));
    // One call does the pending work and draws, so a caller needn't lay out the graph first;
    // afterwards the reload, relabel and layout marks must be clear.
    graph->layoutAndRenderInContext(*context);
    EXPECT_FALSE(plot->dataNeedsReloading());
    EXPECT_FALSE(x->needsRelabel());
    EXPECT_FALSE(graph->needsLayout());
}

} // namespace
} // namespace zd
