// Themes: the registry, what Slate and the flat themes set, newGraph and
// the archive.
#include "charts/CHAxis.h"
#include "charts/CHAxisSet.h"
#include "charts/CHColor.h"
#include "charts/CHExceptions.h"
#include "charts/CHFill.h"
#include "charts/CHGradient.h"
#include "charts/CHLineStyle.h"
#include "charts/CHPlotAreaFrame.h"
#include "charts/CHPlotRange.h"
#include "charts/CHTextStyle.h"
#include "charts/CHTheme.h"
#include "charts/CHUtilities.h"
#include "charts/CHXYAxis.h"
#include "charts/CHXYGraph.h"
#include "charts/CHXYPlotSpace.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/graphics/CGContext.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

// Gives the components in the order red, green, blue, alpha, so index 2 in the checks below is
// blue and index 0 is enough for a grey.
std::array<CGFloat, 4> rgbaOf(const Ref<CHColor>& color) { return color->cgColor()->rgba(); }

TEST(Theme, ThemesAreFoundByTheirExactNameAndListedByName) {
    Ref<CHTheme> slate = CHTheme::themeNamed(kCHSlateTheme);
    ASSERT_TRUE(slate);
    EXPECT_EQ(slate->name(), "Slate");
    EXPECT_NE(CHTheme::themeNamed("Slate"), slate) << "every lookup makes a new theme";
    EXPECT_FALSE(CHTheme::themeNamed("slate"));
    EXPECT_FALSE(CHTheme::themeNamed("Granite"));

    // The whole list is compared, so this checks the order as well as the names. It must be
    // alphabetical, whatever order the themes were registered in.
    std::vector<std::string> names;
    for (const CHTheme::Class* kind : CHTheme::themeClasses()) names.push_back(kind->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Dark Gradients", "Plain Black", "Plain White", "Slate", "Stocks"}));

    try {
        // Registering the class that a found theme already belongs to is the simplest duplicate.
        // ADD_FAILURE is reached only when nothing is thrown.
        CHTheme::registerTheme(slate->themeClass());
        ADD_FAILURE() << "a second registration went through";
    } catch (const CHException& e) {
        EXPECT_EQ(e.reason(), "Theme class already registered: Slate");
    }
    // The refused registration must leave no trace, so the count is still that of the five names
    // above.
    EXPECT_EQ(CHTheme::themeClasses().size(), 5u);
}

TEST(Theme, SlateOnAGraphWithoutAxesDressesOnlyTheFrame) {
    auto graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 300, 260));
    // Applying a theme has to cope with a graph that has no axis set, and still reach the plot
    // area frame.
    graph->setAxisSet(nullptr);
    graph->applyTheme(CHTheme::themeNamed(kCHSlateTheme));
    EXPECT_FALSE(graph->fill()) << "Slate leaves the background alone";
    const Ref<CHPlotAreaFrame>& frame = graph->plotAreaFrame();
    EXPECT_EQ(frame->cornerRadius(), 5);
    ASSERT_TRUE(frame->borderLineStyle());
    EXPECT_EQ(frame->borderLineStyle()->lineWidth(), 1);
    auto border = rgbaOf(frame->borderLineStyle()->lineColor());
    // 0.2 has no exact binary form, so the component is narrowed to float and compared with a
    // tolerance of a few units in the last place.
    EXPECT_FLOAT_EQ(float(border[0]), 0.2f);
    auto fill = cast<CHFillGradient>(frame->fill());
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->fillGradient()->angle(), 90);
    auto top = fill->fillGradient()->newColorStopAtIndex(1).rgba();
    EXPECT_FLOAT_EQ(float(top[0]), 0.70f);
    EXPECT_FLOAT_EQ(float(top[2]), 0.80f);

    graph->applyTheme(nullptr); // a theme that was not found changes nothing
    // The radius of 5 came from Slate. Finding it here shows that a null theme neither clears nor
    // resets what an earlier one set.
    EXPECT_EQ(graph->plotAreaFrame()->cornerRadius(), 5);
}

TEST(Theme, SlateSetsEveryAxis) {
    auto graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 300, 260));
    graph->applyTheme(CHTheme::themeNamed(kCHSlateTheme));
    // The same values are expected on each axis, so a theme that dressed only one of the two would
    // fail here.
    for (const Ref<CHAxis>& axis : graph->axisSet()->axes()) {
        EXPECT_EQ(axis->labelingPolicy(), CHLabelingPolicy::FixedStep);
        // The interval is a decimal, so it is compared as one and not through a double.
        EXPECT_TRUE(CHDecimalEquals(axis->majorIntervalLength(), CHDecimalFromDouble(0.5)));
        EXPECT_EQ(axis->tickDirection(), CHSignValue::None);
        EXPECT_EQ(axis->minorTicksPerInterval(), 4u);
        EXPECT_EQ(axis->majorTickLength(), 7);
        EXPECT_EQ(axis->minorTickLength(), 5);
        ASSERT_TRUE(axis->axisLineStyle());
        EXPECT_EQ(axis->axisLineStyle()->lineWidth(), 2);
        // The cap is kept as a plain int, hence the cast of the enum value.
        EXPECT_EQ(axis->axisLineStyle()->lineCap(), int(CGLineCap::Square));
        EXPECT_FLOAT_EQ(float(rgbaOf(axis->axisLineStyle()->lineColor())[2]), 0.5f);
        EXPECT_EQ(axis->minorTickLineStyle()->lineWidth(), 1);
        EXPECT_EQ(axis->labelTextStyle()->fontSize(), 14);
        EXPECT_EQ(axis->minorTickLabelTextStyle()->fontSize(), 12);
        EXPECT_EQ(axis->titleTextStyle()->fontSize(), 14);
        auto xy = cast<CHXYAxis>(axis);
        // The orthogonal coordinate exists only on XY axes. A failed cast has to end the test
        // here, before the next line uses the pointer.
        ASSERT_TRUE(xy);
        EXPECT_TRUE(CHDecimalEquals(xy->orthogonalCoordinateDecimal(), CHDecimalFromInteger(0)));
    }
}

TEST(Theme, FlatThemesDressTheirBackgroundAndTheXAxisMinorLabels) {
    // One row per theme with the values in which these themes differ. Stocks shares its black
    // background with Plain Black but has smaller x minor labels and a rounded frame.
    struct Case {
        const char* name;
        CGFloat background; // grey level of the solid fill
        CGFloat xMinorLabelSize;
        CGFloat frameCorner;
    } cases[] = {
        {"Plain Black", 0, 14, 0},
        {"Plain White", 1, 14, 0},
        {"Stocks", 0, 12, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 300, 260));
        graph->applyTheme(CHTheme::themeNamed(c.name));
        // The cast doubles as a check: a gradient background would come back null, so only a solid
        // fill passes.
        auto background = cast<CHFillColor>(graph->fill());
        ASSERT_TRUE(background);
        EXPECT_EQ(rgbaOf(background->fillColor())[0], c.background);
        EXPECT_EQ(graph->plotAreaFrame()->cornerRadius(), c.frameCorner);
        auto axes = cast<CHXYAxisSet>(graph->axisSet());
        // The two plain themes give the x axis minor labels of size 14, while the y axis keeps 12
        // in all three. Checking both catches a theme that treats its axes alike.
        EXPECT_EQ(axes->xAxis()->minorTickLabelTextStyle()->fontSize(), c.xMinorLabelSize);
        EXPECT_EQ(axes->yAxis()->minorTickLabelTextStyle()->fontSize(), 12);
    }
}

TEST(Theme, NewGraphIsAReadyDressedXYGraph) {
    Ref<CHTheme> theme = CHTheme::themeNamed("Dark Gradients");
    EXPECT_EQ(theme->graphClass(), "CHXYGraph");
    // newGraph returns a general graph, so the cast also checks that the class named by graphClass
    // was really the one built.
    auto graph = cast<CHXYGraph>(theme->newGraph());
    ASSERT_TRUE(graph);
    EXPECT_EQ(graph->frame(), CGRectMake(0, 0, 200, 200));
    EXPECT_EQ(graph->paddingLeft(), 60);
    EXPECT_EQ(graph->paddingBottom(), 60);
    auto space = cast<CHXYPlotSpace>(graph->defaultPlotSpace());
    // The ranges do not start at zero: x begins at -1, and y has length 1. These are set along
    // with the paddings when the theme makes the graph, so a caller can show it without further
    // setup.
    EXPECT_EQ(space->xRange()->locationDouble(), -1);
    EXPECT_EQ(space->yRange()->lengthDouble(), 1);
    EXPECT_TRUE(cast<CHFillGradient>(graph->fill())) << "the theme is applied";
    EXPECT_EQ(graph->plotAreaFrame()->cornerRadius(), 10);

    // The base class CHGraph is refused as well, because only a real subclass will do, and a layer
    // class that is no graph fails the same way.
    for (const char* wrong : {"CHGraph", "CHPlotAreaFrame", ""}) {
        SCOPED_TRACE(wrong);
        try {
            theme->setGraphClass(wrong);
            ADD_FAILURE() << "taken";
        } catch (const CHException& e) {
            EXPECT_EQ(e.reason(), "Invalid graph class for theme; must be a subclass of CHGraph");
        }
        // A refused name must not replace the old one, so the theme can still make its graph after
        // the exception.
        EXPECT_EQ(theme->graphClass(), "CHXYGraph");
    }
}

TEST(Theme, AThemeComesBackFromItsArchiveAsAFreshInstance) {
    Ref<CHTheme> slate = CHTheme::themeNamed(kCHSlateTheme);
    std::string error;
    auto copy = cast<CHTheme>(NSKeyedUnarchiver::unarchiveObjectWithValue(
        NSKeyedArchiver::archivedValueWithRootObject(slate), &error));
    ASSERT_TRUE(copy) << error;
    // Unarchiving makes a new object instead of handing back the original, just as a lookup by
    // name does.
    EXPECT_NE(copy, slate);
    EXPECT_EQ(copy->name(), "Slate");
    // The addresses are compared, not the contents: the copy has to point at the very class entry
    // the original uses, not at a second one with the same name.
    EXPECT_EQ(&copy->themeClass(), &slate->themeClass());
    EXPECT_EQ(copy->graphClass(), "CHXYGraph");
}

} // namespace
} // namespace zd
