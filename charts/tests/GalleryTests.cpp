// One graph per plot type with a legend, drawn and kept as PNGs in the test
// output; probes check a pixel of the plot and of its legend swatch.
#include "charts/CHBarPlot.h"
#include "charts/CHColor.h"
#include "charts/CHFill.h"
#include "charts/CHGraph.h"
#include "charts/CHLegend.h"
#include "charts/CHLineStyle.h"
#include "charts/CHPieChart.h"
#include "charts/CHPlatformExtensions.h"
#include "charts/CHPlotRange.h"
#include "charts/CHRangePlot.h"
#include "charts/CHScatterPlot.h"
#include "charts/CHTradingRangePlot.h"
#include "charts/CHUtilities.h"
#include "charts/CHXYGraph.h"
#include "charts/CHXYPlotSpace.h"
#include "charts/tests/ChartTestSupport.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace zd {
namespace {

// Every field of every record from a table by field number.
class Table : public CHPieChartDataSource {
public:
    // Takes the columns by value and moves them in, so each table owns its numbers apart from the
    // exhibit they came from.
    explicit Table(std::map<std::size_t, std::vector<double>> fields) : fields(std::move(fields)) {}
    // Announces which data source call is answered: one double for one record.
    unsigned answers() const override { return DoubleForRecord; }
    // The map is ordered, so the column with the lowest field number sets the record count. There
    // must be at least one column, and the others must be at least as long, because doubleForPlot
    // indexes them unchecked.
    std::size_t numberOfRecordsForPlot(CHPlot&) override { return fields.begin()->second.size(); }
    double doubleForPlot(CHPlot&, std::size_t field, std::size_t index) override {
        auto it = fields.find(field);
        // A field without a column reads as 0, so an exhibit lists just the fields its plot needs.
        return it == fields.end() ? 0 : it->second[index];
    }
    std::map<std::size_t, std::vector<double>> fields;
};

Ref<CHLineStyle> line(const Ref<CHColor>& color, CGFloat width) {
    auto style = CHMutableLineStyle::lineStyle();
    style->setLineColor(color);
    style->setLineWidth(width);
    return style;
}

// What differs from one plot type to the next. plot is a factory, so each plot is built when its
// turn comes. probe is in plot space units, 0 to 10 both ways, and colour is expected both there
// and in the legend swatch.
struct Exhibit {
    const char* name;
    std::function<Ref<CHPlot>()> plot;
    std::map<std::size_t, std::vector<double>> data;
    CGPoint probe; // a data point inside what the plot draws
    RGBA8 colour;
};

TEST(Gallery, EachPlotTypeDrawsItselfAndItsLegendSwatch) {
    const RGBA8 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, magenta{255, 0, 255, 255};
    Exhibit exhibits[] = {
        {"pie",
         [] {
             // A radius of 100 around the middle, (150, 130), holds the probe: (195, 169) is about
             // 60 points away. No fill is set, so red is the default colour of the first of two
             // equal slices.
             auto pie = make<CHPieChart>();
             pie->setPieRadius(100);
             return pie;
         },
         {{0, {1, 1}}}, {6.5, 6.5}, red},
        {"bar",
         [] {
             // The middle bar is centred at 5 and 2 units wide, so it covers 4 to 6 and rises to
             // 8, with (5, 3) well inside.
             auto bars = make<CHBarPlot>();
             bars->setFill(CHFill::fillWithColor(CHColor::greenColor()));
             bars->setBarWidth(CHDecimalFromInteger(2));
             return bars;
         },
         {{CHBarPlot::Location, {2, 5, 8}}, {CHBarPlot::Tip, {6, 8, 4}}}, {5, 3}, green},
        {"scatter",
         [] {
             // The straight line from (0, 0) to (10, 10) passes through (5, 5), and 4 points of
             // width make sure the probed pixel is fully covered.
             auto scatter = make<CHScatterPlot>();
             scatter->setDataLineStyle(line(CHColor::blueColor(), 4));
             return scatter;
         },
         {{CHScatterPlot::X, {0, 10}}, {CHScatterPlot::Y, {0, 10}}}, {5, 5}, blue},
        {"trading-range",
         [] {
             // At x = 5 the candle opens at 3 and closes at 7. It rises, so the increase fill
             // paints the body, and 5 is halfway up it.
             auto candles = make<CHTradingRangePlot>();
             candles->setPlotStyle(int(CHTradingRangeStyle::CandleStick));
             candles->setBarWidth(16);
             candles->setIncreaseFill(CHFill::fillWithColor(CHColor::redColor()));
             return candles;
         },
         {{CHTradingRangePlot::X, {3, 5, 7}}, {CHTradingRangePlot::Open, {2, 3, 4}}, {CHTradingRangePlot::High, {6, 8, 7}},
          {CHTradingRangePlot::Low, {1, 2, 3}}, {CHTradingRangePlot::Close, {5, 7, 6}}},
         {5, 5}, red},
        {"range",
         [] {
             // High and Low are distances from Y, not positions: the bar runs from 5 - 3 = 2 up to
             // 5 + 3 = 8. The probe at 6.5 sits on its upper half, clear of the centre and the
             // end.
             auto ranges = make<CHRangePlot>();
             ranges->setBarLineStyle(line(CHColor::magentaColor(), 4));
             ranges->setBarWidth(10);
             return ranges;
         },
         {{CHRangePlot::X, {5}}, {CHRangePlot::Y, {5}}, {CHRangePlot::High, {3}}, {CHRangePlot::Low, {3}},
          {CHRangePlot::Left, {2}}, {CHRangePlot::Right, {2}}},
         {5, 6.5}, magenta},
    };
    for (const Exhibit& exhibit : exhibits) {
        SCOPED_TRACE(exhibit.name);
        auto graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 300, 260));
        // Without padding the plot area fills the 300 × 260 frame, which makes one plot unit 30
        // points across and 26 points up. The probe arithmetic below depends on it.
        for (auto set : {&CHLayer::setPaddingLeft, &CHLayer::setPaddingTop, &CHLayer::setPaddingRight, &CHLayer::setPaddingBottom})
            ((*graph).*set)(0);
        // Axis lines and labels could otherwise cover a probed pixel.
        graph->setAxisSet(nullptr);
        graph->setFill(CHFill::fillWithColor(CHColor::whiteColor()));
        auto space = cast<CHXYPlotSpace>(graph->defaultPlotSpace());
        space->setXRange(CHPlotRange::plotRangeWithLocation(CHDecimalFromInteger(0), CHDecimalFromInteger(10)));
        space->setYRange(CHPlotRange::plotRangeWithLocation(CHDecimalFromInteger(0), CHDecimalFromInteger(10)));
        // This pointer keeps the table alive until the end of the pass, past the drawing that
        // reads from it.
        auto table = std::make_shared<Table>(exhibit.data);
        Ref<CHPlot> plot = exhibit.plot();
        plot->setIdentifier(std::string(exhibit.name));
        plot->setDataSource(table);
        // Shapes stay exactly where the arithmetic puts them instead of moving to pixel
        // boundaries.
        plot->setAlignsPointsToPixels(false);
        graph->addPlot(plot);
        // The legend is made from the graph after the plot has been added, so there is a plot for
        // it to list.
        auto legend = CHLegend::legendWithGraph(graph);
        graph->setLegend(legend);
        // The top left corner is away from the probes, which lie at 150 points or more from the
        // left edge.
        graph->setLegendAnchor(CHAnchorPosition::TopLeft);

        Ref<UIImage> image = imageOfLayer(*graph);
        test::keepPNG(image, std::string("gallery-") + exhibit.name);
        Ref<CGImage> pixels = image->CGImage();
        ASSERT_TRUE(pixels);
        // The image may hold several pixels per point; at 600 pixels wide s is 2.
        CGFloat s = CGFloat(pixels->width()) / 300;
        // Graph points count y from the bottom and pixel rows from the top. The bar probe (5, 3)
        // is the point (150, 78), which at s = 2 is column 300, row 364.
        auto at = [&](CGPoint graphPoint) { return pixels->pixelAt(size_t(graphPoint.x * s), size_t((260 - graphPoint.y) * s)); };

        EXPECT_EQ(at(CGPointMake(exhibit.probe.x * 30, exhibit.probe.y * 26)), exhibit.colour) << "the plot";
        // Without an entry there would be no first row to measure, and at(0) below would throw.
        ASSERT_FALSE(legend->legendEntries().empty());
        CGSize swatch = legend->swatchSize();
        CGFloat rowHeight = legend->rowHeightsThatFit().at(0);
        // The swatch's centre in the legend's own y-up coordinates: half a swatch in from the left
        // padding and half a row down from the top padding. It's then converted to the graph's
        // coordinates, which at expects.
        CGPoint centre = legend->convertPointToLayer(
            CGPointMake(legend->paddingLeft() + swatch.width / 2,
                        legend->bounds().size.height - legend->paddingTop() - rowHeight / 2),
            graph.get());
        EXPECT_EQ(at(centre), exhibit.colour) << "its swatch in the legend";
    }
}

} // namespace
} // namespace zd
