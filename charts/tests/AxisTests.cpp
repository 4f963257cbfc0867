/*
 * Exercises chart axes and what hangs on them (labels, titles, ticks, grid lines, bands and
 * formatters) on small graphs of known size. Fixture builds and lays out a graph, so view
 * coordinates can be worked out by hand. A typical test changes an axis property, relabels, and
 * reads tick locations, label texts or the layer tree. Drawing is checked through a recording
 * context whose calls are counted or measured, and the final test renders a whole chart and
 * samples its pixels.
 */
#include "charts/CHAxisLabel.h"
#include "charts/CHAxisLabelGroup.h"
#include "charts/CHAxisSet.h"
#include "charts/CHColor.h"
#include "charts/CHConstraints.h"
#include "charts/CHExceptions.h"
#include "charts/CHFill.h"
#include "charts/CHGridLineGroup.h"
#include "charts/CHGridLines.h"
#include "charts/CHLimitBand.h"
#include "charts/CHLineStyle.h"
#include "charts/CHNumberFormatter.h"
#include "charts/CHPlotArea.h"
#include "charts/CHPlotAreaFrame.h"
#include "charts/CHPlotRange.h"
#include "charts/CHTextLayer.h"
#include "charts/CHTextStyle.h"
#include "charts/CHTimeFormatter.h"
#include "charts/CHUtilities.h"
#include "charts/CHXYAxis.h"
#include "charts/CHXYGraph.h"
#include "charts/CHXYPlotSpace.h"
#include "charts/tests/ChartTestSupport.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "charts/CHPlatformExtensions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <numbers>

namespace zd {
namespace {

NSDecimal d(double value) { return CHDecimalFromDouble(value); }
Ref<CHPlotRange> range(double location, double length) { return make<CHPlotRange>(d(location), d(length)); }

// Lists label texts in order of tick location, so expectations do not depend on the order the axis
// keeps. Content layers must be text layers, as the cast result is used unchecked; a layer without
// text shows as "?".
std::vector<std::string> texts(const std::vector<Ref<CHAxisLabel>>& labels) {
    std::vector<std::pair<double, std::string>> sorted;
    for (const Ref<CHAxisLabel>& label : labels)
        sorted.emplace_back(CHDecimalDoubleValue(label->tickLocation()),
                            cast<CHTextLayer>(label->contentLayer())->text().value_or("?"));
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> list;
    for (auto& [value, text] : sorted) list.push_back(text);
    return list;
}

// A 300 × 260 XY graph with padding 20 (a 260 × 220 plot area) over the given ranges.
struct Fixture {
    Ref<CHXYGraph> graph;
    Ref<CHXYPlotSpace> space;
    Ref<CHXYAxis> x, y;

    // The default ranges 0…10 give 26 points a unit across and 22 points a unit upwards. A
    // negative length makes an axis run backwards, which the band test uses.
    Fixture(double xLocation = 0, double xLength = 10, double yLocation = 0, double yLength = 10) {
        graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 300, 260));
        space = cast<CHXYPlotSpace>(graph->defaultPlotSpace());
        space->setXRange(range(xLocation, xLength));
        space->setYRange(range(yLocation, yLength));
        auto axes = cast<CHXYAxisSet>(graph->axisSet());
        x = axes->xAxis();
        y = axes->yAxis();
        // Laid out once the ranges are set, so the axes have their sizes before a test asks for
        // view points or draws.
        graph->layoutIfNeeded();
    }
};

TEST(Axis, DefaultsLabelEveryTickWithOneFractionDigit) {
    test::FixedMeasure measure;
    Fixture f;
    f.x->relabel();
    std::vector<std::string> expected;
    for (int i = 0; i <= 10; ++i) expected.push_back(std::to_string(i) + ".0");
    EXPECT_EQ(texts(f.x->axisLabels()), expected);
    // Eleven major ticks leave ten gaps, with one minor tick in each by default.
    EXPECT_EQ(f.x->minorTickLocations().size(), 10u);
    EXPECT_TRUE(f.x->minorTickAxisLabels().empty()) << "no minor formatter, no minor labels";
    EXPECT_FALSE(f.x->needsRelabel());
    Ref<CHAxisLabelGroup> group = f.graph->plotAreaFrame()->plotArea()->axisLabelGroup();
    ASSERT_TRUE(group);
    // Labels do not hang directly under the axis: their layers live in the plot area's shared
    // label group.
    EXPECT_EQ(f.x->axisLabels()[0]->contentLayer()->superlayer(), group.get());

    // A relabel over the same range reuses every label's layer.
    std::vector<CHLayer*> before;
    for (const auto& label : f.x->axisLabels()) before.push_back(label->contentLayer().get());
    // The first relabel cleared the flag, so it is set again to make the second one do its work.
    f.x->setNeedsRelabel();
    f.x->relabel();
    std::vector<CHLayer*> after;
    for (const auto& label : f.x->axisLabels()) after.push_back(label->contentLayer().get());
    // Compares layer addresses, not texts: labels rebuilt with equal text would still fail here.
    EXPECT_EQ(before, after);
}

TEST(Axis, FormatterChangesRebuildTheirOwnLabels) {
    test::FixedMeasure measure;
    Fixture f(0, 2);
    // One minor tick in each unit of 0…2 falls at 0.5 and 1.5. Major locations get no minor label.
    f.x->setMinorTicksPerInterval(1);
    auto minorFormatter = make<CHNumberFormatter>();
    minorFormatter->setMinimumFractionDigits(2);
    f.x->setMinorTickLabelFormatter(minorFormatter);
    f.x->relabel();
    EXPECT_EQ(texts(f.x->axisLabels()), (std::vector<std::string>{"0.0", "1.0", "2.0"}));
    EXPECT_EQ(texts(f.x->minorTickAxisLabels()), (std::vector<std::string>{"0.50", "1.50"}));

    auto whole = make<CHNumberFormatter>();
    whole->setMaximumFractionDigits(0);
    f.x->setLabelFormatter(whole);
    // Nothing else marks the axis between the two relabels, so changing the formatter must itself
    // make the old texts stale.
    f.x->relabel();
    EXPECT_EQ(texts(f.x->axisLabels()), (std::vector<std::string>{"0", "1", "2"}));

    // A new minor formatter alone rebuilds the minor texts as well.
    auto three = make<CHNumberFormatter>();
    three->setMinimumFractionDigits(3);
    f.x->setMinorTickLabelFormatter(three);
    f.x->relabel();
    EXPECT_EQ(texts(f.x->minorTickAxisLabels()), (std::vector<std::string>{"0.500", "1.500"}));

    // Holds the layer so its superlayer can still be checked after the axis has dropped the label.
    Ref<CHLayer> minorLayer = f.x->minorTickAxisLabels()[0]->contentLayer();
    f.x->setMinorTickLabelFormatter(nullptr);
    // Removing the minor formatter empties the minor labels at once, with no relabel in between.
    // Removing the major one below behaves differently: its three labels survive even a relabel.
    EXPECT_TRUE(f.x->minorTickAxisLabels().empty());
    EXPECT_EQ(minorLayer->superlayer(), nullptr);

    f.x->setLabelFormatter(nullptr);
    f.x->relabel();
    EXPECT_EQ(f.x->axisLabels().size(), 3u) << "without a formatter the labels stay";
}

TEST(Axis, ExclusionsApplyToGeneratedTicksOnly) {
    test::FixedMeasure measure;
    Fixture f;
    // Both ends belong to the exclusion: 0…1 removes the ticks at 0 and at 1, and 2 is the first
    // to remain.
    f.x->setLabelExclusionRanges({range(0, 1)});
    f.x->relabel();
    EXPECT_EQ(f.x->majorTickLocations().count(d(0)), 0u);
    EXPECT_EQ(f.x->majorTickLocations().count(d(1)), 0u);
    EXPECT_EQ(f.x->majorTickLocations().count(d(2)), 1u);

    // The exclusion range stays set on purpose. Locations supplied by the caller are not filtered
    // by it, so 0 and 1 are labelled this time.
    f.x->setLabelingPolicy(CHLabelingPolicy::GivenLocations);
    f.x->setMajorTickLocations({d(0), d(1), d(5)});
    f.x->relabel();
    EXPECT_EQ(f.x->majorTickLocations().size(), 3u);
    EXPECT_EQ(texts(f.x->axisLabels()), (std::vector<std::string>{"0.0", "1.0", "5.0"}));
}

// Answers as told and writes down that it was asked.
class Delegate : public CHAxisDelegate {
public:
    // The answer given to the axis; false vetoes the relabel.
    bool relabel = true;
    // Counts questions and completion notices separately, so a veto shows as asked 1, told 0.
    int asked = 0, told = 0;
    bool axisShouldRelabel(CHAxis&) override {
        ++asked;
        return relabel;
    }
    void axisDidRelabel(CHAxis&) override { ++told; }
};

TEST(Axis, DelegateMayStopARelabelAndUnansweredMessagesAreFine) {
    Fixture f;
    Delegate delegate;
    delegate.relabel = false;
    f.x->setAxisDelegate(&delegate);
    f.x->relabel();
    EXPECT_EQ(delegate.asked, 1);
    EXPECT_EQ(delegate.told, 0);
    // A veto still clears the flag, so the axis does not keep asking. To get ticks later, someone
    // must set it again, as happens below.
    EXPECT_FALSE(f.x->needsRelabel());
    EXPECT_TRUE(f.x->majorTickLocations().empty());

    // The base delegate overrides nothing. Its default answer lets the relabel through, giving the
    // eleven ticks of 0…10.
    CHAxisDelegate silent;
    f.x->setAxisDelegate(&silent);
    f.x->setNeedsRelabel();
    f.x->relabel();
    EXPECT_EQ(f.x->majorTickLocations().size(), 11u);
    // The delegates are locals declared after the fixture, so they are destroyed before it.
    // Clearing the raw pointer keeps the axis from holding a dead one.
    f.x->setAxisDelegate(nullptr);
}

TEST(Axis, RefusedSettersKeepTheOldState) {
    Fixture f;
    // A bare colour is accepted as a fill, and null is a real entry meaning an unfilled band, so
    // it counts towards the size.
    f.x->setAlternatingBandFills({CHColor::redColor(), nullptr});
    ASSERT_EQ(f.x->alternatingBandFills().size(), 2u);
    EXPECT_TRUE(f.x->alternatingBandFills()[0]);
    EXPECT_FALSE(f.x->alternatingBandFills()[1]);
    try {
        // The first entry is valid and the second is not. The list is taken or refused as a whole,
        // so the two old entries must still be there.
        f.x->setAlternatingBandFills({CHColor::blueColor(), make<CHPlotRange>()});
        FAIL() << "a range is no band fill";
    } catch (const CHException& e) {
        EXPECT_EQ(e.reason(), "Alternating band fills must be one or more of the following: CHFill, CHColor, CHGradient, CHImage, or "
                              "[NSNull null].");
    }
    EXPECT_EQ(f.x->alternatingBandFills().size(), 2u);

    // The cast makes a coordinate that is neither X nor Y. It must throw before the stored value
    // changes.
    EXPECT_THROW(f.x->setCoordinate(CHPlotCoordinate(2)), CHException);
    EXPECT_EQ(f.x->coordinate(), CHPlotCoordinate::X);
}

TEST(XYAxis, AxisSetDefaultsAndCoordinateChanges) {
    auto axes = make<CHXYAxisSet>();
    EXPECT_EQ(axes->xAxis()->coordinate(), CHPlotCoordinate::X);
    EXPECT_EQ(axes->xAxis()->labelAlignment(), CHLabelAlignment::Centred);
    EXPECT_EQ(axes->yAxis()->coordinate(), CHPlotCoordinate::Y);
    EXPECT_EQ(axes->yAxis()->labelAlignment(), CHLabelAlignment::Middle);
    EXPECT_EQ(axes->xAxis()->tickDirection(), CHSignValue::Minus);
    EXPECT_EQ(axes->yAxis()->tickDirection(), CHSignValue::Minus);
    // Changing the coordinate also moves the alignment to the new direction's default, here from
    // Middle to Centred. Code that wants another alignment must set it afterwards.
    axes->yAxis()->setCoordinate(CHPlotCoordinate::X);
    EXPECT_EQ(axes->yAxis()->labelAlignment(), CHLabelAlignment::Centred);
}

TEST(XYAxis, TicksByDirection) {
    struct Case {
        CHSignValue direction;
        // The heights at which the 5-point tick starts and ends, measured from the axis line at y
        // = 0. None centres it, reaching 2.5 points to either side.
        CGFloat from, to;
    };
    // The axis layer covers the plot area (its frame has no padding), and
    // the x axis runs along its bottom, y = 0.
    const Case cases[] = {{CHSignValue::Minus, 0, -5}, {CHSignValue::None, -2.5, 2.5}, {CHSignValue::Plus, 0, 5}};
    for (const Case& c : cases) {
        Fixture f;
        f.x->setTickDirection(c.direction);
        f.x->relabel();
        auto context = CGContext::createRecording(CGSizeMake(300, 260));
        // The location is passed in directly, so the single tick does not depend on what relabel
        // produced. With one tick, exactly one move and one line should be recorded.
        f.x->drawTicksInContext(*context, {d(5)}, 5, true);
        std::vector<CGDrawingRecord> moves, lines;
        for (const CGDrawingRecord& r : *context->recordedCalls()) {
            if (r.op == "moveToPoint") moves.push_back(r);
            if (r.op == "addLineToPoint") lines.push_back(r);
        }
        ASSERT_EQ(moves.size(), 1u);
        ASSERT_EQ(lines.size(), 1u);
        // Half way along the 260-point axis, on the pixel's centre.
        EXPECT_NEAR(moves[0].args[0], 130.5, 1e-9);
        // The tolerance of just over one point leaves room for pixel alignment, yet a tick on the
        // wrong side would be about five points off.
        EXPECT_NEAR(moves[0].args[1], c.from, 1.01) << int(c.direction);
        EXPECT_NEAR(lines[0].args[1], c.to, 1.01) << int(c.direction);
    }
}

TEST(XYAxis, OrthogonalCoordinateAndConstraints) {
    Fixture f(0, 10, 5, 5);
    // y = 0 lies below the y range 5…10: one whole range length under the plot area.
    EXPECT_NEAR(f.x->viewPointForCoordinateDecimalNumber(d(0)).y, -220, 1e-6);
    // Half of the 220-point height is 110. Constraints take precedence over the orthogonal
    // coordinate, which alone would give -220.
    f.x->setAxisConstraints(CHConstraints::constraintWithRelativeOffset(0.5));
    EXPECT_NEAR(f.x->viewPointForCoordinateDecimalNumber(d(0)).y, 110, 1e-6) << "placed from the view bounds";
    // Must be cleared, or the constraint would go on hiding the orthogonal coordinate set next.
    f.x->setAxisConstraints(nullptr);

    f.x->setOrthogonalCoordinateDecimal(d(7.5));
    // (7.5 − 5) / 5 × 220 = 110.
    EXPECT_NEAR(f.x->viewPointForCoordinateDecimalNumber(d(0)).y, 110, 1e-6);

    auto lonely = make<CHXYAxis>();
    lonely->setPlotSpace(make<CHXYPlotSpace>());
    lonely->setCoordinate(CHPlotCoordinate::Y);
    // A plain plot space is no XY space, so the axis has no x or y range from which to take the
    // bounds. It accepts the space, and the failure shows only when the bounds are asked for.
    auto empty = make<CHPlotSpace>();
    lonely->setPlotSpace(empty);
    CGFloat lower = 0, upper = 0;
    EXPECT_THROW(lonely->orthogonalCoordinateViewLowerBound(&lower, &upper), CHException);
}

TEST(XYAxis, DefaultTitleLocation) {
    Fixture linear(0, 10);
    EXPECT_DOUBLE_EQ(CHDecimalDoubleValue(linear.x->titleLocation()), 5);
    auto graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 300, 260), CHScaleKind::Logarithmic);
    auto space = cast<CHXYPlotSpace>(graph->defaultPlotSpace());
    // A length of 99 from 1 ends at 100. The middle of a logarithmic axis is the geometric mean,
    // √(1 × 100) = 10, where a linear one would give 50.5.
    space->setXRange(range(1, 99));
    auto x = cast<CHXYAxisSet>(graph->axisSet())->xAxis();
    EXPECT_NEAR(CHDecimalDoubleValue(x->titleLocation()), 10, 1e-9);
    // A location set explicitly replaces the computed middle.
    x->setTitleLocation(d(3));
    EXPECT_DOUBLE_EQ(CHDecimalDoubleValue(x->titleLocation()), 3);
}

TEST(XYAxis, TitleIsMadeOnFirstUseAndYTitlesReadUpwards) {
    test::FixedMeasure measure;
    Fixture f;
    EXPECT_FALSE(f.y->axisTitle());
    // Setting a text is enough to create the title object and the plot area's title group. Asking
    // again returns the same object.
    f.y->setTitle(std::string("Votes"));
    Ref<CHAxisTitle> title = f.y->axisTitle();
    ASSERT_TRUE(title);
    EXPECT_EQ(f.y->axisTitle(), title);
    Ref<CHPlotArea> area = f.graph->plotAreaFrame()->plotArea();
    ASSERT_TRUE(area->axisTitleGroup());
    EXPECT_EQ(title->contentLayer()->superlayer(), area->axisTitleGroup().get());
    // The graph goes first so the axis has its final size; the axis's own layout is then what
    // turns and places the title.
    f.graph->layoutIfNeeded();
    f.y->layoutIfNeeded();
    EXPECT_EQ(title->contentLayer()->transform(), CATransform3DMakeRotation(std::numbers::pi / 2, 0, 0, 1));
    // With a quarter turn, the middle of the text's lower edge becomes the attachment point,
    // facing the axis, so the title extends away to the left.
    EXPECT_EQ(title->contentLayer()->anchorPoint(), CGPointMake(0.5, 0));
    EXPECT_NEAR(title->contentLayer()->position().x, -30, 1) << "left of the axis by the title offset";

    // Clearing the text detaches the layer and, as the x axis has no title either, removes the now
    // empty group. The local `title` keeps the object alive for the check.
    f.y->setTitle(std::nullopt);
    EXPECT_FALSE(f.y->axisTitle());
    EXPECT_EQ(title->contentLayer()->superlayer(), nullptr);
    EXPECT_FALSE(area->axisTitleGroup()) << "no title left on any axis";
}

TEST(XYAxis, AlternatingBands) {
    struct Case {
        double location, length;
        // Listed in drawing order, because the fills are compared by index. The null entry draws
        // nothing and so has no rectangle.
        std::vector<CGRect> filled;
    };
    // Ticks 0, 2, 4 on 0…5: F fills 0…2 and the closing 4…5, null skips 2…4;
    // 52 points a unit. On 5…0 the bands run from 5: F fills 5…4, null 4…2,
    // F 2…0, and 5 sits at the left.
    const Case cases[] = {
        {0, 5, {CGRectMake(0, 0, 104, 220), CGRectMake(208, 0, 52, 220)}},
        {5, -5, {CGRectMake(0, 0, 52, 220), CGRectMake(156, 0, 104, 220)}},
    };
    // At 52 points a unit, the closing band 4…5 of the first case starts at 4 × 52 = 208. On the
    // reversed axis, 2 lies three units from the left, so the band 2…0 starts at 156 and is 104
    // wide.
    for (const Case& c : cases) {
        Fixture f(c.location, c.length, 0, 1);
        f.x->setLabelingPolicy(CHLabelingPolicy::GivenLocations);
        f.x->setMajorTickLocations({d(0), d(2), d(4)});
        f.x->setAlternatingBandFills({CHFill::fillWithColor(CHColor::redColor()), nullptr});
        f.x->relabel();
        auto context = CGContext::createRecording(CGSizeMake(300, 260));
        f.x->drawBackgroundBandsInContext(*context);
        std::vector<CGRect> fills;
        for (const CGDrawingRecord& r : *context->recordedCalls())
            if (r.op == "fillPath") fills.push_back(r.deviceBounds);
        // Stops on a wrong count, so the loop below cannot index past either list.
        ASSERT_EQ(fills.size(), c.filled.size()) << c.location;
        for (size_t i = 0; i < fills.size(); ++i) {
            CGRect want = c.filled[i];
            EXPECT_NEAR(fills[i].origin.x, want.origin.x, 1) << c.location << " " << i;
            EXPECT_NEAR(fills[i].size.width, want.size.width, 1) << c.location << " " << i;
            EXPECT_NEAR(fills[i].size.height, want.size.height, 1) << c.location << " " << i;
        }
    }
}

TEST(GridLines, GroupsSkipAxesWithSeparateLayers) {
    Fixture f;
    auto style = CHMutableLineStyle::lineStyle();
    style->setLineColor(CHColor::redColor());
    f.x->setMajorGridLineStyle(style);
    f.y->setMajorGridLineStyle(style);
    Ref<CHPlotArea> area = f.graph->plotAreaFrame()->plotArea();
    // The group is there because an axis now has a major grid line style. It draws for both axes.
    Ref<CHGridLineGroup> group = area->majorGridLineGroup();
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->major());
    // Each grid line starts with one moveToPoint, so counting those counts lines. The comparison
    // adds 1 or 0.
    auto countLines = [](const Ref<CGContext>& c) {
        size_t n = 0;
        for (const CGDrawingRecord& r : *c->recordedCalls()) n += r.op == "moveToPoint";
        return n;
    };
    auto context = CGContext::createRecording(CGSizeMake(300, 260));
    group->renderAsVectorInContext(*context);
    EXPECT_EQ(countLines(context), 22u) << "eleven lines for each axis";

    // With separate layers the x axis gets its own grid line layer inside the group. Rendering the
    // group alone then gives 11 lines, not 22, so no line is drawn twice.
    f.x->setSeparateLayers(true);
    ASSERT_TRUE(f.x->majorGridLines());
    EXPECT_EQ(f.x->majorGridLines()->superlayer(), group.get());
    EXPECT_EQ(f.x->majorGridLines()->axis(), f.x);
    auto again = CGContext::createRecording(CGSizeMake(300, 260));
    group->renderAsVectorInContext(*again);
    EXPECT_EQ(countLines(again), 11u) << "the x axis draws in its own layer now";
    auto own = CGContext::createRecording(CGSizeMake(300, 260));
    f.x->majorGridLines()->renderAsVectorInContext(*own);
    EXPECT_EQ(countLines(own), 11u);

    // Both are hidden and rendered into one context, so a single count of zero covers the two
    // classes.
    f.x->majorGridLines()->setHidden(true);
    group->setHidden(true);
    auto hidden = CGContext::createRecording(CGSizeMake(300, 260));
    f.x->majorGridLines()->renderAsVectorInContext(*hidden);
    group->renderAsVectorInContext(*hidden);
    EXPECT_EQ(countLines(hidden), 0u);

    // Keeps the layer alive after the axis lets it go, so that its detachment can be seen.
    Ref<CHGridLines> lines = f.x->majorGridLines();
    f.x->setSeparateLayers(false);
    EXPECT_FALSE(f.x->majorGridLines());
    EXPECT_EQ(lines->superlayer(), nullptr);
}

TEST(LimitBand, CopiesAndArchives) {
    auto band = CHLimitBand::limitBandWithRange(range(1, 2), CHFill::fillWithColor(CHColor::greenColor()));
    Ref<CHLimitBand> copy = band->copy();
    // Moving the copy's range to 5 would also move the original if the two shared one range
    // object.
    copy->range()->setLocation(d(5));
    EXPECT_DOUBLE_EQ(band->range()->locationDouble(), 1) << "the copy has its own range";

    for (bool keyed : {true, false}) {
        std::string error;
        auto decoded = cast<CHLimitBand>(
            NSKeyedUnarchiver::unarchiveObjectWithValue(NSKeyedArchiver::archivedValueWithRootObject(band, keyed), &error));
        ASSERT_TRUE(decoded) << error;
        ASSERT_TRUE(decoded->range());
        EXPECT_TRUE(decoded->range()->isEqualToRange(band->range().get())) << keyed;
        EXPECT_TRUE(cast<CHFillColor>(decoded->fill())) << keyed;
    }
}

TEST(AxisLabel, EqualityHashAndDefaults) {
    test::FixedMeasure measure;
    auto label = CHAxisLabel::labelWithText("1", CHTextStyle::textStyle());
    EXPECT_EQ(label->offset(), 20);
    EXPECT_EQ(label->rotation(), 0);
    EXPECT_EQ(label->alignment(), CHLabelAlignment::Centred);
    EXPECT_TRUE(CHDecimalEquals(label->tickLocation(), NSDecimalZero()));
    // A label cannot exist without content, so a null layer gives no label.
    EXPECT_FALSE(CHAxisLabel::labelWithContentLayer(nullptr));

    auto a = CHAxisLabel::labelWithText("a", nullptr), b = CHAxisLabel::labelWithText("b", nullptr);
    NSDecimal ten;
    // Builds a one by rounding to one fraction digit, while the other label gets its one from an
    // integer. Equality and hash must follow the numeric value, however the decimal was made, and
    // ignore the differing texts.
    NSDecimalRound(&ten, d(1.0), 1, NSRoundingMode::Plain);
    a->setTickLocation(ten);
    b->setTickLocation(CHDecimalFromInteger(1));
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_EQ(a->hash(), b->hash());
    a->setTickLocation(d(-3.5));
    // The hash is the whole part of the location's magnitude: -3.5 gives 3. Not-a-number has no
    // such part and hashes to 0.
    EXPECT_EQ(a->hash(), 3u);
    a->setTickLocation(CHDecimalNaN());
    EXPECT_EQ(a->hash(), 0u);
}

TEST(AxisLabel, Placement) {
    test::FixedMeasure measure;
    struct Case {
        // The direction in which the offset is applied. Y with Minus puts the label under the
        // point, at 50 − 7 = 43; X with Minus puts it to the left, at 100 − 7 = 93.
        CHPlotCoordinate coordinate;
        CHSignValue direction;
        CHLabelAlignment alignment;
        CGFloat rotation;
        // Edge alignment shifts by half the text box: LeftEdge gives 100 + 43 / 2 = 121.5 and
        // TopEdge 50 − 17 / 2 = 41.5. The anchor is given in the label's own unrotated box, so a
        // quarter turn changes (1, 0.5) into (0.5, 0) while the position stays.
        CGPoint position, anchor;
    };
    // The text box is 43 × 17; positions are before pixel alignment moves the corner.
    const Case cases[] = {
        {CHPlotCoordinate::Y, CHSignValue::Minus, CHLabelAlignment::Centred, 0, {100, 43}, {0.5, 1}},
        {CHPlotCoordinate::Y, CHSignValue::Minus, CHLabelAlignment::LeftEdge, 0, {121.5, 43}, {0.5, 1}},
        {CHPlotCoordinate::Y, CHSignValue::Plus, CHLabelAlignment::Centred, 0, {100, 57}, {0.5, 0}},
        {CHPlotCoordinate::X, CHSignValue::Minus, CHLabelAlignment::Centred, 0, {93, 50}, {1, 0.5}},
        {CHPlotCoordinate::X, CHSignValue::Plus, CHLabelAlignment::TopEdge, 0, {107, 41.5}, {0, 0.5}},
        {CHPlotCoordinate::X, CHSignValue::Minus, CHLabelAlignment::Centred, CGFloat(std::numbers::pi / 2), {93, 50}, {0.5, 0}},
        {CHPlotCoordinate::Y, CHSignValue::Minus, CHLabelAlignment::Centred, CGFloat(std::numbers::pi / 2), {100, 43}, {1, 0.5}},
    };
    for (const Case& c : cases) {
        auto label = CHAxisLabel::labelWithText("x", CHTextStyle::textStyle());
        // The offset, alignment and rotation must be in place before positioning, which reads them
        // once to work out the anchor and position.
        label->setOffset(7);
        label->setAlignment(c.alignment);
        label->setRotation(c.rotation);
        label->positionRelativeToViewPoint(CGPointMake(100, 50), c.coordinate, c.direction);
        CGPoint anchor = label->contentLayer()->anchorPoint();
        EXPECT_NEAR(anchor.x, c.anchor.x, 1e-6) << int(c.coordinate) << int(c.direction) << int(c.alignment);
        EXPECT_NEAR(anchor.y, c.anchor.y, 1e-6) << int(c.coordinate) << int(c.direction) << int(c.alignment);
        CGPoint p = label->contentLayer()->position();
        // Pixel alignment moves the box's corner onto a whole point.
        EXPECT_NEAR(p.x, c.position.x, 1.01) << int(c.coordinate) << int(c.direction) << int(c.alignment);
        EXPECT_NEAR(p.y, c.position.y, 1.01) << int(c.coordinate) << int(c.direction) << int(c.alignment);
    }
    auto label = CHAxisLabel::labelWithText("x", nullptr);
    // Enum values made by casts stand for no sign or coordinate and must throw instead of placing
    // the label somewhere arbitrary. Titles follow the same rule below.
    EXPECT_THROW(label->positionRelativeToViewPoint(CGPointZero, CHPlotCoordinate::X, CHSignValue(2)), CHException);
    EXPECT_THROW(label->positionRelativeToViewPoint(CGPointZero, CHPlotCoordinate(3), CHSignValue::Plus), CHException);
    auto title = CHAxisTitle::titleWithText("t", nullptr);
    EXPECT_THROW(title->positionRelativeToViewPoint(CGPointZero, CHPlotCoordinate::X, CHSignValue(5)), CHException);
}

TEST(Formatters, NumbersAndTimes) {
    struct Case {
        double value;
        // Limits on the digits: at most one fraction digit rounds 2.25 to "2.3", -0.04 becomes
        // "0.0" without a minus sign, no required integer digit gives ".5", and three required
        // ones give "007".
        int minInteger, minFraction, maxFraction;
        const char* text;
    };
    const Case cases[] = {{2, 1, 1, 1, "2.0"}, {2.25, 1, 0, 1, "2.3"}, {-0.04, 1, 1, 1, "0.0"},
                          {0.5, 0, 0, 2, ".5"}, {7, 3, 0, 0, "007"},   {-12.5, 1, 2, 3, "-12.50"}};
    for (const Case& c : cases) {
        CHNumberFormatter formatter;
        // Set explicitly so the expected texts do not depend on a default separator.
        formatter.setDecimalSeparator(".");
        formatter.setMinimumIntegerDigits(c.minInteger);
        formatter.setMaximumFractionDigits(c.maxFraction);
        formatter.setMinimumFractionDigits(c.minFraction);
        EXPECT_EQ(formatter.stringForObjectValue(d(c.value)), c.text) << c.value;
    }
    CHNumberFormatter comma;
    comma.setDecimalSeparator(",");
    comma.setMinimumFractionDigits(1);
    EXPECT_EQ(comma.stringForObjectValue(d(1.5)), "1,5");

    const char* oldTZ = std::getenv("TZ");
    // Copied because setenv below may invalidate the string getenv returned. Afterwards `oldTZ` is
    // only tested for null.
    std::string saved = oldTZ ? oldTZ : "";
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the changed zone, so the dates below do not depend on the
    // machine's own.
    tzset();
    CHTimeFormatter time(DateFormatter("yyyy-MM-dd HH:mm:ss"));
    EXPECT_EQ(time.stringForObjectValue(d(0)), "2001-01-01 00:00:00");
    // One day after the start of 1970. Values are seconds from there: 3600 gives 01:00 on 2
    // January, and -60 falls back to 23:59 the day before.
    time.setReferenceDate(Date{86400});
    EXPECT_EQ(time.stringForObjectValue(d(3600)), "1970-01-02 01:00:00");
    EXPECT_EQ(time.stringForObjectValue(d(-60)), "1970-01-01 23:59:00");
    Ref<CHTimeFormatter> copy = time.copy();
    EXPECT_EQ(copy->stringForObjectValue(d(3600)), "1970-01-02 01:00:00");
    copy->setDateFormatter(DateFormatter("HH"));
    EXPECT_EQ(time.stringForObjectValue(d(3600)), "1970-01-02 01:00:00") << "the source keeps its format";
    // A variable that was not set before is removed again, as an empty TZ is not the same as none.
    if (oldTZ) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST(XYAxis, PictureWithAxesGridBandsAndALimitBand) {
    Fixture f(0, 10, 0, 10);
    auto grid = CHMutableLineStyle::lineStyle();
    grid->setLineColor(CHColor::colorWithComponentRed(0.6, 0.6, 0.6, 1));
    f.x->setMajorGridLineStyle(grid);
    f.y->setMajorGridLineStyle(grid);
    f.x->setAlternatingBandFills({CHFill::fillWithColor(CHColor::colorWithComponentRed(0.9, 0.9, 1, 1)), nullptr});
    f.y->addBackgroundLimitBand(CHLimitBand::limitBandWithRange(range(6, 2), CHFill::fillWithColor(CHColor::greenColor())));
    f.x->setTitle(std::string("Options"));
    f.y->setTitle(std::string("Votes"));
    f.graph->setFill(CHFill::fillWithColor(CHColor::whiteColor()));
    // Room for the labels and titles, which the frame clips to its bounds.
    for (auto set : {&CHLayer::setPaddingLeft, &CHLayer::setPaddingTop, &CHLayer::setPaddingRight, &CHLayer::setPaddingBottom})
        ((*f.graph).*set)(0);
    // These paddings leave 300 − 50 − 10 = 240 points across and 260 − 50 − 10 = 200 upwards for
    // ten units each.
    f.graph->plotAreaFrame()->setPaddingLeft(50);
    f.graph->plotAreaFrame()->setPaddingBottom(50);
    f.graph->plotAreaFrame()->setPaddingTop(10);
    f.graph->plotAreaFrame()->setPaddingRight(10);
    Ref<UIImage> image = imageOfLayer(*f.graph);
    ASSERT_TRUE(image);
    test::keepPNG(image, "xy-axes");

    Ref<CGImage> pixels = image->CGImage();
    // The image may have several pixels to a point, so sample positions are given in points and
    // scaled. Image rows count from the top, hence the flip with 260 − y.
    CGFloat s = CGFloat(pixels->width()) / 300;
    auto at = [&](CGFloat x, CGFloat yFromBottom) { return pixels->pixelAt(size_t(x * s), size_t((260 - yFromBottom) * s)); };
    // The plot area spans x 50…290 (24 points a unit) and y 50…250 (20 a unit).
    EXPECT_EQ(at(62, 180), (RGBA8{0, 255, 0, 255})) << "the limit band, y 6…8";
    // x = 1 lies at 50 + 24 = 74, so this pixel is on a grid line inside the limit band. Pure
    // green has no red or blue; any of either must come from a grid line drawn later.
    RGBA8 grey = at(74.5, 180);
    EXPECT_TRUE(grey.r > 0 && grey.b > 0) << "the grid line runs over the band";
    // Here x is 0.5 and y is 2.5, clear of the grid lines and below the limit band. The fill's red
    // is 0.9 × 255, about 230, so a value under 240 tells it from white.
    RGBA8 band = at(62, 100);
    EXPECT_EQ(band.b, 255);
    EXPECT_LT(band.r, 240) << "the first alternating band, x 0…1";
    EXPECT_EQ(at(86, 100), (RGBA8{255, 255, 255, 255})) << "x 1…2 is the unfilled band";
    bool dark = false;
    // Searches a few points around y = 50, where the axis line runs, as its exact row depends on
    // pixel alignment. x = 150 lies between the major ticks at 146 and 170, so a tick cannot stand
    // in for the line.
    for (CGFloat yy = 48; yy <= 52 && !dark; yy += 0.5) dark = at(150, yy).r < 100;
    EXPECT_TRUE(dark) << "the black x axis line";
}

} // namespace
} // namespace zd
