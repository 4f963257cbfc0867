// The poll's results chart: when there is one, the records and colours it
// gets from the screen, where its row puts it, and how it looks.
#include "screens/poll/tests/support/PollScreenFixture.h"

#include "charts/CHColor.h"
#include "charts/CHFill.h"
#include "charts/CHGraphHostingView.h"
#include "charts/CHPieChart.h"
#include "charts/CHPlotAreaFrame.h"
#include "charts/CHXYGraph.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/net/tests/support/TestHTTPServer.h"
#include "screens/poll/PollTableItem.h"

#include <cmath>
#include <filesystem>

namespace zd::test {
namespace {

using PollChartTest = PollScreenFixture;
namespace seed = demo_seed;

// Starts the same fixture with a tablet's profile, so the cell takes the branch that centres the
// chart.
class PollChartPadTest : public PollScreenFixture {
protected:
    void SetUp() override { setUpWith(UIDeviceProfile::tablet()); }
};

// The chart's row comes straight after the question, hence row 1 of section 0. The result is null
// when another kind of cell stands there.
Ref<PollTableItemCell> chartCell(PollTableViewController& screen) {
    return cast<PollTableItemCell>(screen.tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)));
}

// The screen adds a single plot to its graph, so the pie is the first one; a poll without a chart
// gives null.
Ref<CHPieChart> pieOf(const PollTableViewController& screen) {
    if (!screen.pieChart() || screen.pieChart()->allPlots().empty()) return nullptr;
    return cast<CHPieChart>(screen.pieChart()->allPlots()[0]);
}

TEST_F(PollChartTest, APollWithoutVotesHasNoChartAndBlackLabels) {
    auto screen = openPoll(seed::EmptyPollThreadID);
    ASSERT_TRUE(screen);
    // Looks through the whole first section, so a results row would be found wherever it was put.
    for (const Ref<Object>& row : section(*screen, 0)) EXPECT_FALSE(cast<PollTableItem>(row));
    EXPECT_FALSE(screen->pieChart());
    ASSERT_EQ(options(*screen).size(), 3u);
    // The colours are the item's initial zeros, as the screen sets none without a chart.
    for (const Ref<PollOptionItem>& option : options(*screen))
        EXPECT_EQ(std::make_tuple(option->red(), option->green(), option->blue()), std::make_tuple(0.f, 0.f, 0.f));
}

TEST_F(PollChartTest, TheChartIsASlatePieOfTheVotesInTheOptionsColours) {
    auto screen = openPoll(seed::TwelveOptionPollThreadID);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(cast<PollTableItem>(section(*screen, 0).at(1)));
    Ref<CHPieChart> pie = pieOf(*screen);
    ASSERT_TRUE(pie);
    EXPECT_EQ(pie->identifier(), Value("Poll Chart"));
    EXPECT_EQ(pie->pieRadius(), 100);
    // This is a quarter of pi, or 45 degrees, as a float.
    EXPECT_FLOAT_EQ(float(pie->startAngle()), 0.7853982f);
    EXPECT_EQ(pie->sliceDirection(), 1);
    EXPECT_FALSE(screen->pieChart()->axisSet());
    EXPECT_EQ(screen->pieChart()->paddingLeft(), 5);
    // The screen sets no corner radius itself, so this value shows that the theme was applied.
    EXPECT_EQ(screen->pieChart()->plotAreaFrame()->cornerRadius(), 5) << "dressed in Slate";

    // The records are the votes as the reply gave them.
    ASSERT_EQ(screen->numberOfRecordsForPlot(*pie), 12u);
    // Field 0 is the slice's width, answered with the option's votes.
    EXPECT_EQ(screen->numberForPlot(*pie, 0, 0), screen->results()[0]["votes"]);
    // Field 1 is answered with the index asked for, here 3.
    EXPECT_EQ(screen->numberForPlot(*pie, 1, 3), Value(3));
    // With twelve records the last index is 11, so 12 is the first that must give null.
    EXPECT_TRUE(screen->numberForPlot(*pie, 0, 12).isNull());

    // Indexes 0, 3 and 9 take their hue as it stands in the table. From 10 on the hues start over,
    // 0.1 lighter: 10 is red again as 1.1, 0.1, 0.1, and 11 is green as 0.1, 1.1, 0.1.
    struct Case {
        size_t index;
        float red, green, blue;
    } cases[] = {{0, 1, 0, 0}, {3, 1, 1, 0}, {9, 0, 1, 1}, {10, 1.1f, 0.1f, 0.1f}, {11, 0.1f, 1.1f, 0.1f}};
    std::vector<Ref<PollOptionItem>> rows = options(*screen);
    ASSERT_EQ(rows.size(), 12u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_FLOAT_EQ(rows[c.index]->red(), c.red);
        EXPECT_FLOAT_EQ(rows[c.index]->green(), c.green);
        EXPECT_FLOAT_EQ(rows[c.index]->blue(), c.blue);
        // The fill is checked against the same numbers as the label, which ties each slice to its
        // row.
        auto fill = cast<CHFillColor>(screen->sliceFillForPieChart(*pie, c.index));
        ASSERT_TRUE(fill);
        auto rgba = fill->fillColor()->cgColor()->rgba();
        EXPECT_FLOAT_EQ(float(rgba[0]), c.red) << "passed on unclamped";
        EXPECT_FLOAT_EQ(float(rgba[1]), c.green);
        EXPECT_EQ(rgba[3], 1.0);
    }
}

TEST_F(PollChartTest, VotesAsDecimalTextCountAndChart) {
    // The site has to be chosen before the screen opens, because opening it already sends the
    // request.
    useSite({seed::OldPollSiteKey, "ipb3", "1.0.0"});
    auto screen = openPoll(seed::MultiplePollThreadID);
    ASSERT_TRUE(screen);
    // The old add-on sends each option's votes as text ("4"): read as counts.
    Ref<CHPieChart> pie = pieOf(*screen);
    ASSERT_TRUE(pie);
    // The pie is made to fetch its records now, so the cached numbers can be read without drawing
    // anything.
    pie->reloadDataIfNeeded();
    ASSERT_EQ(pie->cachedDataCount(), 3u);
    EXPECT_EQ(pie->cachedDoubleForField(0, 0), 4);
    EXPECT_EQ(pie->cachedDoubleForField(0, 1), 1);
    EXPECT_EQ(pie->cachedDoubleForField(0, 2), 5);
    // The widths are shares of the whole: 4, 1 and 5 add up to 10, which gives 0.4, 0.1 and 0.5.
    EXPECT_EQ(pie->sliceWidths(), (Array{0.4, 0.1, 0.5}));
}

TEST_F(PollChartTest, OnAPhoneTheChartSitsAtTheLeft) {
    auto screen = openPoll(seed::SmallPollThreadID);
    ASSERT_TRUE(screen);
    Ref<PollTableItemCell> cell = chartCell(*screen);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->frame().size.height, 260);
    // The frame is in the cell's own coordinates, where x 0 is the row's left edge.
    EXPECT_EQ(cell->graphView()->frame(), CGRectMake(0, 0, 300, 260));
    EXPECT_EQ(cell->graphView()->hostedGraph(), screen->pieChart());
}

// The chart stands in the middle of the screen, beside the grouped table's
// margins, in portrait and in landscape.
TEST_F(PollChartPadTest, OnATabletTheChartStaysInTheMiddleWhateverTheOrientation) {
    auto screen = openPoll(seed::SmallPollThreadID);
    ASSERT_TRUE(screen);
    auto expectCentred = [&](const char* orientation) {
        SCOPED_TRACE(orientation);
        // The cell is looked up anew for each orientation, so a cell replaced during the rotation
        // does not matter.
        Ref<PollTableItemCell> cell = chartCell(*screen);
        ASSERT_TRUE(cell);
        // Laid out by hand, so the chart's frame follows from the width the row has now.
        cell->layoutSubviews();
        // Measured in the screen's view and not in the cell, because the table's margins only show
        // there.
        const CGRect chart = cell->graphView()->convertRectToView(cell->graphView()->bounds(), screen->view().get());
        const CGRect screenBounds = screen->view()->bounds();
        EXPECT_EQ(chart.size, CGSizeMake(300, 260));
        // The layout rounds the chart's x down to a whole point, so the middle may be off by less
        // than 1.
        EXPECT_NEAR(CGRectGetMidX(chart), CGRectGetMidX(screenBounds), 1);
    };
    expectCentred("portrait");
    driver->rotate(UIInterfaceOrientationLandscapeRight);
    // The rotation has to finish before the second measurement, or the old widths could still be
    // in place.
    driver->runUntilIdle();
    expectCentred("landscape");
}

// The chart of votes 1, 1 and 2 as drawn on the screen, kept as a PNG.
void checkDrawnChart(UITestDriver& driver, PollTableViewController& screen, const std::string& name) {
    Ref<PollTableItemCell> cell = chartCell(screen);
    ASSERT_TRUE(cell);
    // A null target converts to window coordinates, which are the ones the rendered screen is
    // probed in.
    CGRect frame = cell->graphView()->convertRectToView(cell->graphView()->bounds(), nullptr);
    EXPECT_TRUE(driver.savePNG(test::picturePath(name + ".png")));
    Ref<CGContext> shot = driver.renderScreen();
    CGFloat scale = shot->scaleFactor();
    // Positions are given in points and turned into pixels: at a scale of 2, x 5.5 is pixel 11.
    auto pixel = [&](CGFloat x, CGFloat y) { return shot->pixelAt(size_t(x * scale), size_t(y * scale)); };
    // The pie's centre, and a point at a distance and an angle (counter-clockwise from 3 o'clock).
    const CGFloat cx = frame.origin.x + 150, cy = frame.origin.y + 130;
    auto at = [&](CGFloat distance, double degrees) {
        // The sine is subtracted because y grows downwards on the screen; 90 degrees then points
        // up, as in the chart.
        double a = degrees * M_PI / 180;
        return pixel(cx + distance * std::cos(a), cy - distance * std::sin(a));
    };
    // The probes at 50, 130 and 40 degrees lie 5 degrees to one side of a slice's edge. A pie
    // turned the other way, or started elsewhere, would show another colour there. The angle 40
    // belongs to the third slice, which runs from 225 to 405 degrees.
    struct Probe {
        const char* what;
        double degrees;
        RGBA8 colour;
    } probes[] = {
        {"the first slice starts at 45 degrees", 50, {255, 0, 0, 255}},
        {"the first slice is a quarter", 130, {255, 0, 0, 255}},
        {"the second slice, a quarter", 180, {0, 255, 0, 255}},
        {"the third slice, a half", 270, {0, 0, 255, 255}},
        {"the third slice ends at 45 degrees", 40, {0, 0, 255, 255}},
    };
    // A distance of 60 lies well inside the radius of 100, away from both the centre and the rim.
    for (const Probe& probe : probes) EXPECT_EQ(at(60, probe.degrees), probe.colour) << probe.what;

    // Slate's frame: a grey border, rounded corners, the gradient inside.
    RGBA8 edge = pixel(frame.origin.x + 5.5, cy);
    EXPECT_LT(edge.r, 110);
    EXPECT_EQ(edge.r, edge.g);
    // Just inside the padding in both directions, where a square corner would show the dark
    // border; the light value means the background shows instead.
    RGBA8 corner = pixel(frame.origin.x + 5.2, frame.origin.y + 5.2);
    EXPECT_GT(corner.r, 200) << "the corner is cut round";
    // Far enough in to miss the border and its rounding, and too far from the centre for the pie
    // to cover it.
    RGBA8 inside = pixel(frame.origin.x + 20, frame.origin.y + 20);
    EXPECT_GT(inside.b, inside.r) << "the blue-grey gradient";
    EXPECT_LT(inside.r, 230);
}

TEST_F(PollChartTest, APieOfOneOneAndTwoAsDrawnOnAPhone) {
    auto screen = openPoll(seed::SmallPollThreadID);
    ASSERT_TRUE(screen);
    checkDrawnChart(*driver, *screen, "poll-phone");
}

TEST_F(PollChartPadTest, APieOfOneOneAndTwoAsDrawnOnATablet) {
    auto screen = openPoll(seed::SmallPollThreadID);
    ASSERT_TRUE(screen);
    // The probes start from the chart's frame in the window, so the same checks hold though the
    // chart is centred here.
    checkDrawnChart(*driver, *screen, "poll-tablet");
}

// Votes and shares of any size or kind are read as a poll can have them:
// votes as counts (0 to the most a count holds), a share within 0...100.
// Every row shows such numbers, nothing is refused, and a poll is drawn
// once its votes add up to more than none.
TEST_F(PollChartTest, AnyVotesAndSharesShowAsAPollCanHaveThem) {
    // One reply per case: each option has its own votes, all share one percent, and shown lists
    // what follows the title in each row. Votes of -5 and -10 both count as 0, so that poll has no
    // chart, while 1.5 counts as 1 and is enough for one.
    struct Case {
        std::vector<std::string> votes; // as the reply's JSON spells them
        std::string percent;
        std::vector<std::string> shown;
        bool charted;
    } cases[] = {
        {{"9223372036854775807", "1"}, "50", {" (2147483647 votes - 50%)", " (1 votes - 50%)"}, true},
        {{"1e300", "0"}, "1e12", {" (2147483647 votes - 100%)", " (0 votes - 100%)"}, true},
        {{"\"99999999999999999999\"", "0"}, "-1", {" (2147483647 votes - 0%)", " (0 votes - 0%)"}, true},
        {{"-1", "1"}, "\"NaN\"", {" (0 votes - 0%)", " (1 votes - 0%)"}, true},
        {{"-5", "-10"}, "33.333", {" (0 votes - 33.33%)", " (0 votes - 33.33%)"}, false},
        {{"\"NaN\"", "1.5"}, "null", {" (0 votes - 0%)", " (1 votes - 0%)"}, true},
        {{"-9223372036854775808", "-9223372036854775808", "9223372036854775807"}, "1.5",
         {" (0 votes - 1.5%)", " (0 votes - 1.5%)", " (2147483647 votes - 1.5%)"}, true},
    };
    // The server's handler holds a reference to this pointer and reads it at each request, so one
    // route serves every case. It is declared before the server and therefore outlives it.
    const Case* current = nullptr;
    test::TestHTTPServer addon;
    addon.route("/zendrel/request.php", [&current](const test::RecordedRequest&) {
        std::string options;
        // The JSON is put together as text, so numbers too large for any integer and quoted ones
        // reach the reader just as the case spells them.
        for (const std::string& count : current->votes)
            options += (options.empty() ? "" : ",") + std::string(R"({"title":"Option","percent":)") + current->percent +
                       R"(,"votes":)" + count + "}";
        return test::Reply::text(R"({"success":true,"data":{"title":"Summer meet-up?","total":2,"options":[)" + options + "]}}",
                                 "application/json");
    });
    data().cacheForumInfo(99, "Counting Forum", addon.url(""), "", Value());
    // Makes the test's own server the current forum, so the polls opened below are answered by it.
    data().setCurrentForumID(99);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.votes) + " at " + c.percent);
        // Must be set before the screen opens, since opening it sends the request that reads the
        // case.
        current = &c;
        auto screen = openPoll(seed::SmallPollThreadID);
        ASSERT_TRUE(screen);
        // Odd numbers must not turn the whole reply into an error shown to the member.
        EXPECT_EQ(alerts(), "");
        std::vector<std::string> shown;
        // Cuts off the title "Option", six letters, and keeps the part from the space on.
        for (const Ref<PollOptionItem>& option : options(*screen)) shown.push_back(option->text().substr(6));
        EXPECT_EQ(shown, c.shown);
        // The chart depends on the sum alone: 2147483647 and 0 are charted, 0 and 0 are not.
        EXPECT_EQ(bool(screen->pieChart()), c.charted);
        dismissAlerts();
        // The screens are cleared and home is opened again, so the next case starts with a new
        // poll screen and not with this one's chart and flags.
        navigator->removeAllViewControllers();
        open("zd://home");
    }
}

} // namespace
} // namespace zd::test
