// The legend: its grid, its size, where swatches go, keeping its entries
// current, where titles start, a plot listed twice leaving whole, and its
// archive.
#include "charts/CHExceptions.h"
#include "charts/CHLegend.h"
#include "charts/CHLegendEntry.h"
#include "charts/CHPieChart.h"
#include "charts/CHTextStyle.h"
#include "charts/CHUtilities.h"
#include "charts/CHXYGraph.h"
#include "charts/tests/ChartTestSupport.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

// A plot with the given entry titles; it writes down where its swatches go.
class TitledPlot : public CHPlot {
public:
    // An empty optional stands for an entry without a title, which the legend leaves out of its
    // list.
    explicit TitledPlot(std::vector<std::optional<std::string>> titles) : titles(std::move(titles)) {}
    std::size_t numberOfLegendEntries() override { return titles.size(); }
    // No range check: index must be below numberOfLegendEntries().
    std::optional<std::string> titleForLegendEntryAtIndex(std::size_t index) override { return titles[index]; }
    // Notes the rectangle before handing on to the normal drawing, so the list has one item per
    // swatch drawn, in drawing order.
    void drawSwatchForLegend(const CHLegendSwatchStyle& style, std::size_t index, CGRect rect, CGContext& context) override {
        swatches.push_back(rect);
        CHPlot::drawSwatchForLegend(style, index, rect, context);
    }
    std::vector<std::optional<std::string>> titles;
    // Grows with each drawing and is never emptied here; a test that draws twice clears it in
    // between.
    std::vector<CGRect> swatches;
};

// Titles measure 10 points a letter by 14.
class LetterMeasure {
public:
    // The measurer is shared by all text layers, so this object must exist before the first layout
    // and outlive the last one. "aaa" measures 30 × 14. The length is counted in bytes, so titles
    // should stay plain ASCII.
    LetterMeasure() {
        CHTextLayer::setMeasurer([](std::string_view text, const CHTextStyle&) { return CGSizeMake(10.0 * text.size(), 14); });
    }
    // Puts back an empty function, not whatever was set before, so two of these must not be
    // nested.
    ~LetterMeasure() { CHTextLayer::setMeasurer({}); }
};

// With the defaults, each title is "aaa", 30 points wide under LetterMeasure.
std::vector<std::optional<std::string>> titles(std::size_t count, std::size_t letters = 3) {
    return std::vector<std::optional<std::string>>(count, std::string(letters, 'a'));
}

// Swatches land on the device's pixel grid, at most half a point away.
void expectNear(CGRect actual, CGRect expected) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 0.5) << CHStringFromRect(actual);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 0.5) << CHStringFromRect(actual);
    EXPECT_NEAR(actual.size.width, expected.size.width, 0.5) << CHStringFromRect(actual);
    EXPECT_NEAR(actual.size.height, expected.size.height, 0.5) << CHStringFromRect(actual);
}

// Layout comes first because rendering relies on the rows, columns and sizes it works out. The
// context is dropped on return; what remains to check is the legend's own state and the swatches
// noted by its plots.
void draw(CHLegend& legend) {
    legend.recalculateLayout();
    auto context = CGContext::createRecording(CGSizeMake(400, 300));
    legend.renderAsVectorInContext(*context);
}

TEST(Legend, TheGridFollowsTheEntriesAndTheFixedCounts) {
    LetterMeasure measure;
    struct Case {
        std::size_t entries, rows, columns; // set rows and columns (0: automatic)
        std::vector<std::pair<std::size_t, std::size_t>> cells;
    } cases[] = {
        {1, 0, 0, {{0, 0}}},
        {2, 0, 0, {{0, 0}, {0, 1}}},
        {3, 0, 0, {{0, 0}, {0, 1}, {1, 0}}},
        {4, 0, 0, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {5, 0, 0, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}}},
        {5, 0, 2, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}}},
        {5, 2, 0, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}}},
    };
    // Cells fill row by row. The automatic cases fit columns = √entries rounded up and rows =
    // entries / columns rounded up: 5 entries give 3 columns and 2 rows. With one count fixed the
    // other is derived: 5 entries in 2 columns need 3 rows, and 5 in 2 rows need 3 columns.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.entries) + " entries, " + std::to_string(c.rows) + " × " + std::to_string(c.columns));
        auto legend = CHLegend::legendWithPlots({make<TitledPlot>(titles(c.entries))});
        legend->setNumberOfRows(c.rows);
        legend->setNumberOfColumns(c.columns);
        legend->recalculateLayout();
        std::vector<std::pair<std::size_t, std::size_t>> cells;
        for (const Ref<CHLegendEntry>& entry : legend->legendEntries()) cells.emplace_back(entry->row(), entry->column());
        EXPECT_EQ(cells, c.cells);
    }
}

TEST(Legend, ItSizesItselfToItsColumnsAndRows) {
    LetterMeasure measure;
    auto plot = make<TitledPlot>(std::vector<std::optional<std::string>>{"aaa", "aaaa"});
    auto legend = CHLegend::legendWithPlots({plot});
    draw(*legend);
    // The first 10 is 5 of padding on either side and the last 10 the margin between the columns.
    // Each column adds 23 for an 18-point swatch and a 5-point title offset to its title width of
    // 30 or 40.
    EXPECT_EQ(legend->bounds(), CGRectMake(0, 0, 136, 28)) << "10 + 70 + 2 × 23 + 10 by 10 + 18";
    EXPECT_EQ(legend->columnWidthsThatFit(), (std::vector<CGFloat>{30, 40}));
    // The 18-point swatch is taller than the 14-point title, so it sets the row height.
    EXPECT_EQ(legend->rowHeightsThatFit(), (std::vector<CGFloat>{18}));
    ASSERT_EQ(plot->swatches.size(), 2u);
    expectNear(plot->swatches[0], CGRectMake(5, 5, 18, 18));
    // The second column starts after 5 of padding, 18 + 5 + 30 for the first column and 10 of
    // margin: 68.
    EXPECT_NEAR(plot->swatches[1].origin.x, 68, 0.5);

    // Without this the second drawing would append to the first and the swatch count would be 4.
    plot->swatches.clear();
    legend->setEqualColumns(true);
    draw(*legend);
    // Both columns now count as 40 wide, the wider of the two: 10 + 80 + 46 + 10 = 146.
    EXPECT_EQ(legend->bounds().size.width, 146);
    ASSERT_EQ(plot->swatches.size(), 2u);
    EXPECT_NEAR(plot->swatches[1].origin.x, 68, 0.5) << "columns keep their own widths when drawn";

    // Two rows, the top one at least 30 high.
    auto rows = CHLegend::legendWithPlots({make<TitledPlot>(titles(2))});
    rows->setNumberOfColumns(1);
    // Shorter than the number of rows: the value applies to the first row, and the second falls
    // back to its measured 18.
    rows->setRowHeights(Array{30});
    draw(*rows);
    EXPECT_EQ(rows->rowHeightsThatFit(), (std::vector<CGFloat>{30, 18}));
    // 10 of padding + 30 + 5 of row margin + 18 = 63.
    EXPECT_EQ(rows->bounds().size.height, 63);
    // The plot was made inside the call above, so it is fetched back from the legend to read its
    // swatches.
    auto drawn = cast<TitledPlot>(rows->allPlots()[0])->swatches;
    ASSERT_EQ(drawn.size(), 2u);
    // Row 0 is the top row, and y points up: 5 of padding + 18 for the lower row + 5 of margin =
    // 28, then (30 − 18) / 2 = 6 to centre the swatch.
    EXPECT_NEAR(drawn[0].origin.y, 34, 0.5) << "the top row starts at 28 and centres its swatch";
    EXPECT_NEAR(drawn[1].origin.y, 5, 0.5);
}

TEST(Legend, MinimumsFontsAndEmptyLegends) {
    LetterMeasure measure;
    auto empty = make<CHLegend>();
    empty->recalculateLayout();
    // Without entries nothing but the padding is left, 5 on each side.
    EXPECT_EQ(empty->bounds().size, CGSizeMake(10, 10));
    EXPECT_EQ(empty->swatchSize(), CGSizeMake(18, 18));

    auto wide = CHLegend::legendWithPlots({make<TitledPlot>(titles(4, 2))});
    // Four two-letter titles make a 2 × 2 grid of 20-point columns. The first is raised to the
    // minimum of 50; the string is no number and counts as no minimum, so the second stays at 20.
    wide->setColumnWidths(Array{50, "not a number"});
    EXPECT_EQ(wide->columnWidthsThatFit(), (std::vector<CGFloat>{50, 20}));

    auto large = make<CHLegend>();
    auto style = CHMutableTextStyle::textStyle();
    style->setFontSize(20);
    large->setTextStyle(style);
    // Until a size is set, the swatch follows the text style: a 20-point font gives 20 × 1.5 = 30.
    EXPECT_EQ(large->swatchSize(), CGSizeMake(30, 30));
    // A size set by hand wins over the one derived from the font.
    large->setSwatchSize(CGSizeMake(8, 6));
    EXPECT_EQ(large->swatchSize(), CGSizeMake(8, 6));
}

TEST(Legend, EntriesPastAFixedGridAreNotDrawn) {
    LetterMeasure measure;
    auto plot = make<TitledPlot>(titles(3));
    auto legend = CHLegend::legendWithPlots({plot});
    // One row of two columns leaves the third entry without a cell; it is skipped rather than
    // wrapped or treated as an error.
    legend->setNumberOfRows(1);
    legend->setNumberOfColumns(2);
    draw(*legend);
    EXPECT_EQ(plot->swatches.size(), 2u);
}

class Slices : public CHPieChartDataSource {
public:
    // Names the optional answers this source gives; the flags must stay in step with the overrides
    // below.
    unsigned answers() const override { return DoubleForRecord | LegendTitles; }
    std::size_t numberOfRecordsForPlot(CHPlot&) override { return count; }
    double doubleForPlot(CHPlot&, std::size_t, std::size_t) override { return 1; }
    std::optional<std::string> legendTitleForPieChart(CHPieChart&, std::size_t index) override {
        return "slice " + std::to_string(index);
    }
    // Raised by the test before it tells the pie chart about an insertion, so that the chart finds
    // the new record when it asks.
    std::size_t count = 2;
};

TEST(Legend, APlotsEntriesFollowItsNotificationsInPlace) {
    LetterMeasure measure;
    // The plots on either side of the pie mark its place, so entries that landed at the end of the
    // list would be noticed. The second title of after is missing on purpose.
    auto before = make<TitledPlot>(titles(1)), after = make<TitledPlot>(std::vector<std::optional<std::string>>{"z", std::nullopt});
    auto slices = std::make_shared<Slices>();
    auto pie = make<CHPieChart>();
    pie->setDataSource(slices);
    // Loads the two slices before the legend is built, so the legend finds entries for them.
    pie->reloadData();
    auto legend = CHLegend::legendWithPlots({before, pie, after});
    // An untitled entry would appear as "-;", so one that slipped into the list could not hide.
    auto order = [&] {
        std::string titlesInOrder;
        for (const Ref<CHLegendEntry>& entry : legend->legendEntries()) titlesInOrder += entry->title().value_or("-") + ";";
        return titlesInOrder;
    };
    EXPECT_EQ(order(), "aaa;slice 0;slice 1;z;") << "an entry without a title is left out";
    // Clears the layout flag, so that finding it set after the insertion is due to the insertion.
    legend->recalculateLayout();
    ASSERT_FALSE(legend->layoutChanged());

    // Changed before the insertion is announced; the new slice gets its entry among the pie's
    // others, ahead of "z".
    slices->count = 3;
    pie->insertDataAtIndex(2, 1);
    EXPECT_EQ(order(), "aaa;slice 0;slice 1;slice 2;z;");
    EXPECT_TRUE(legend->layoutChanged());

    legend->removePlot(pie);
    EXPECT_EQ(order(), "aaa;z;");
    // The pie goes on changing while it is out of the legend. Putting it back reads its entries
    // afresh, which is why all four slices appear below.
    slices->count = 4;
    pie->insertDataAtIndex(0, 1);
    EXPECT_EQ(order(), "aaa;z;") << "a removed plot is no longer heard";
    legend->insertPlotAtIndex(pie, 1);
    EXPECT_EQ(order(), "aaa;slice 0;slice 1;slice 2;slice 3;z;");

    try {
        // A new plot with the same title as before: plots are matched by identity, not by what
        // they show.
        legend->removePlot(make<TitledPlot>(titles(1)));
        ADD_FAILURE() << "removed a plot that was never added";
    } catch (const CHException& e) {
        EXPECT_EQ(e.reason(), "Tried to remove CHPlot which did not exist.");
    }
    // Index 9 lies far past the end of the three listed plots.
    EXPECT_THROW(legend->insertPlotAtIndex(make<TitledPlot>(titles(1)), 9), CHException);
}

TEST(Legend, EachTitleStartsPastItsSwatchByTheTitleOffset) {
    LetterMeasure measure;
    // Two offsets, so that a fixed distance between swatch and title cannot pass. With 5 the
    // titles start near 28 and 91; with 12 near 35 and 105, as the wider first column also pushes
    // the second swatch from 68 to 75.
    for (CGFloat offset : {CGFloat(5), CGFloat(12)}) {
        SCOPED_TRACE(offset);
        auto plot = make<TitledPlot>(std::vector<std::optional<std::string>>{"aaa", "aaaa"});
        auto legend = CHLegend::legendWithPlots({plot});
        legend->setTitleOffset(offset);
        legend->recalculateLayout();
        // Drawn here instead of through draw(), because the text positions have to be read from
        // the context afterwards.
        auto context = CGContext::createRecording(CGSizeMake(400, 300));
        legend->renderAsVectorInContext(*context);
        std::vector<std::pair<std::string, CGFloat>> starts;
        for (const CGDrawingRecord& record : *context->recordedCalls())
            if (record.op == "showText") starts.emplace_back(record.text, record.deviceBounds.origin.x);
        ASSERT_EQ(plot->swatches.size(), 2u);
        ASSERT_EQ(starts.size(), 2u);
        EXPECT_EQ(starts[0].first, "aaa");
        EXPECT_EQ(starts[1].first, "aaaa");
        // Compared with the swatch as drawn, so the expectation moves along with the column; the
        // tolerance covers alignment to pixels.
        for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(starts[i].second, CGRectGetMaxX(plot->swatches[i]) + offset, 0.5) << i;
    }
}

TEST(Legend, APlotAddedTwiceIsRemovedWhole) {
    LetterMeasure measure;
    auto twice = make<TitledPlot>(titles(2)), other = make<TitledPlot>(titles(1, 1));
    auto legend = CHLegend::legendWithPlots({twice, other, twice});
    // Each listing brings its own entries: 2 + 1 + 2.
    ASSERT_EQ(legend->legendEntries().size(), 5u);
    legend->removePlot(twice);
    EXPECT_EQ(legend->allPlots(), std::vector<Ref<CHPlot>>{other}) << "no copy stays behind";
    ASSERT_EQ(legend->legendEntries().size(), 1u);
    EXPECT_EQ(legend->legendEntries()[0]->plot(), other);
    // Resets the flag, so that a reaction to the notifications below would be visible.
    legend->recalculateLayout();
    ASSERT_FALSE(legend->layoutChanged());

    // The plot's notifications reach the legend no more.
    NotificationCenter::defaultCenter().post(CHLegendNeedsReloadEntriesForPlotNotification, twice);
    // Posted with the removed plot as sender. Listing a plot twice must not leave a second
    // registration behind: a reload would bring its entries back, and a layout request would set
    // the flag.
    NotificationCenter::defaultCenter().post(CHLegendNeedsLayoutForPlotNotification, twice);
    EXPECT_EQ(legend->legendEntries().size(), 1u);
    EXPECT_FALSE(legend->layoutChanged());
}

TEST(Legend, AGraphsLegendComesBackFromItsArchive) {
    LetterMeasure measure;
    auto graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 200, 200));
    auto plot = make<TitledPlot>(titles(2));
    plot->setIdentifier("series");
    graph->addPlot(plot);
    auto legend = CHLegend::legendWithGraph(graph);
    // Settings other than the usual ones, so that a legend decoded with plain defaults would fail
    // the checks below.
    legend->setNumberOfColumns(1);
    legend->setColumnMargin(3);
    legend->setRowHeights(Array{20});
    graph->setLegend(legend);
    // Gives the entries their rows and columns before they are archived.
    legend->recalculateLayout();

    std::string error;
    // The graph is the root of the archive, so its plot and the legend's reference to it travel
    // together and must decode to one shared object, not two equal ones.
    auto copy = cast<CHXYGraph>(NSKeyedUnarchiver::unarchiveObjectWithValue(
        NSKeyedArchiver::archivedValueWithRootObject(graph), &error));
    ASSERT_TRUE(copy) << error;
    auto decoded = cast<CHLegend>(copy->legend());
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->allPlots().size(), 1u);
    EXPECT_EQ(decoded->allPlots()[0], copy->allPlots()[0]) << "the legend lists the graph's own plot";
    ASSERT_EQ(decoded->legendEntries().size(), 2u);
    // With a single column the second entry sits in row 1. The test runs no layout on the copy
    // before reading this.
    EXPECT_EQ(decoded->legendEntries()[1]->row(), 1u);
    EXPECT_EQ(decoded->legendEntries()[1]->plot(), copy->allPlots()[0]);
    EXPECT_EQ(decoded->numberOfColumns(), 1u);
    EXPECT_EQ(decoded->columnMargin(), 3);
    EXPECT_EQ(decoded->rowHeights(), std::optional<Array>(Array{20}));
    // The swatch size was never set, so the copy has to arrive at the same derived size as the
    // original.
    EXPECT_EQ(decoded->swatchSize(), CGSizeMake(18, 18));
}

} // namespace
} // namespace zd
