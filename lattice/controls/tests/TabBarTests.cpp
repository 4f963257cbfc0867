// Tab bars: badges, the selection (new items reset it silently; a change
// from code is told, the same index is not), indexes outside the tabs, and
// the row layout at natural widths and shared over a scale-to-fill bar.
#include "lattice/controls/LTTab.h"
#include "lattice/controls/LTTabBar.h"
#include "lattice/controls/LTTabGrid.h"
#include "lattice/controls/LTTabStrip.h"
#include "lattice/style/LTDefaultStyleSheet.h"
#include "lattice/style/LTGeometryStyles.h"
#include "lattice/views/LTLabel.h"
#include "platform/ui/UIScrollView.h"

#include <gtest/gtest.h>

#include <vector>

namespace zd {
namespace {

// Keeps every index it is told, in order, so a test can compare the whole history and notice a
// call too many as well as a missing one.
class Listener : public LTTabDelegate {
public:
    void tabBarTabSelected(LTTabBar&, long index) override { heard.push_back(index); }
    std::vector<long> heard;
};

// Makes new items on each call, titled by index, so two calls never share an item.
std::vector<Ref<LTTabItem>> items(int count) {
    std::vector<Ref<LTTabItem>> made;
    for (int i = 0; i < count; ++i) made.push_back(make<LTTabItem>("Tab " + std::to_string(i)));
    return made;
}

// Every bar asks the global style sheet for its style when constructed, so a sheet has to be in
// place before a test makes one.
class TabBarTest : public ::testing::Test {
protected:
    void SetUp() override { LTStyleSheet::setGlobalStyleSheet(make<LTDefaultStyleSheet>()); }
    void TearDown() override { LTStyleSheet::setGlobalStyleSheet(nullptr); }
};

// Each number goes to a new item that a tab already shows, so the badge has to appear through the
// item's message to its tab.
TEST_F(TabBarTest, BadgesShowUpTo99AndHideAtZero) {
    struct Case {
        long number;
        long stored;
        const char* text; // null: no badge shown
    };
    // 99 and 100 sit on either side of the cap. Only the text is capped, as the item still stores
    // 100, whereas -1 is stored as 0.
    const Case cases[] = {{0, 0, nullptr}, {7, 7, "7"}, {99, 99, "99"}, {100, 100, "99+"}, {-1, 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        Ref<LTTabItem> item = make<LTTabItem>("Inbox");
        Ref<LTTab> tab = LTTab::tabWithItem(item);
        // The frame comes before the number, because the badge's place is checked against the
        // tab's right edge.
        tab->setFrame(CGRectMake(0, 0, 80, 30));
        item->setBadgeNumber(c.number);
        EXPECT_EQ(item->badgeNumber(), c.stored);
        if (!c.text) {
            // Either will do: a tab that never needed a badge has none, and one that did keeps it
            // hidden.
            EXPECT_TRUE(!tab->badge() || tab->badge()->isHidden());
            continue;
        }
        ASSERT_TRUE(tab->badge());
        EXPECT_FALSE(tab->badge()->isHidden());
        EXPECT_EQ(tab->badge()->text(), c.text);
        // The badge ends one point inside the 80-point tab.
        EXPECT_EQ(CGRectGetMaxX(tab->badge()->frame()), 79);
        item->setBadgeNumber(0);
        EXPECT_TRUE(tab->badge()->isHidden());
    }
    // A number set before the tab exists shows at once.
    Ref<LTTabItem> early = make<LTTabItem>("Later");
    // No tab shows the item yet, so nobody hears this change; the tab has to read the number when
    // it takes the item.
    early->setBadgeNumber(3);
    Ref<LTTab> tab = LTTab::tabWithItem(early);
    ASSERT_TRUE(tab->badge());
    EXPECT_EQ(tab->badge()->text(), "3");
}

// Walks one bar through selection from code, new items, a tap, an index outside the tabs and an
// empty list, checking the delegate's history along the way.
TEST_F(TabBarTest, TheDelegateHearsChangesButNotTheResetOfNewItems) {
    Ref<LTTabBar> bar = make<LTTabBar>(CGRectMake(0, 0, 320, 40));
    Ref<Listener> listener = make<Listener>();
    bar->setDelegate(listener);
    // Before any items the index is kNoSelection, which lies outside both lists, so both answers
    // are null.
    EXPECT_FALSE(bar->selectedTabItem());
    EXPECT_FALSE(bar->selectedTabView());

    bar->setTabItems(items(4));
    bar->setSelectedTabIndex(2);
    // The repeat returns early, so the history below holds a single 2.
    bar->setSelectedTabIndex(2);
    EXPECT_EQ(listener->heard, std::vector<long>{2});
    EXPECT_TRUE(bar->tabViews()[2]->isSelected());

    // Index 2 still exists among three items, so a selection that was wrongly kept would show up
    // in the checks below.
    bar->setTabItems(items(3));
    EXPECT_EQ(bar->selectedTabIndex(), 0);
    EXPECT_TRUE(bar->tabViews()[0]->isSelected());
    EXPECT_FALSE(bar->tabViews()[2]->isSelected());
    EXPECT_EQ(listener->heard, std::vector<long>{2}) << "new items reset the selection silently";

    // Calls the tap's target directly; the tab is looked up among the views and its index
    // selected.
    bar->tabTouchedUp(bar->tabViews()[1].get());
    EXPECT_EQ(bar->selectedTabItem(), bar->tabItems()[1]);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(listener->heard, (std::vector<long>{2, 1}));
    EXPECT_FALSE(bar->tabViews()[0]->isSelected());

    // Outside the tabs: nothing selected to answer, show and hide ignored.
    bar->setSelectedTabIndex(7);
    EXPECT_FALSE(bar->selectedTabItem());
    EXPECT_FALSE(bar->selectedTabView());
    // One index past the end and one below zero test both bounds before a valid tab is hidden.
    bar->hideTabAtIndex(7);
    bar->hideTabAtIndex(-1);
    bar->hideTabAtIndex(1);
    EXPECT_TRUE(bar->tabViews()[1]->isHidden());
    bar->showTabAtIndex(1);
    EXPECT_FALSE(bar->tabViews()[1]->isHidden());

    // The stored index 7 goes back to 0 even with no items, but 0 is outside an empty list, so the
    // item and the view are null.
    bar->setTabItems({});
    EXPECT_EQ(bar->selectedTabIndex(), 0);
    EXPECT_FALSE(bar->selectedTabItem());
    EXPECT_FALSE(bar->selectedTabView());
}

// Checks each tab's width, left edge and height, and the width that layoutTabs answers, in a
// 320-point bar.
TEST_F(TabBarTest, TabsSitAtNaturalWidthsOrShareAScaleToFillBar) {
    struct Case {
        const char* what;
        bool scaleToFill;
        std::vector<CGFloat> natural, widths, xs;
    };
    // Margins of 10 on both sides leave 300 points, so three equal shares are 100 each. The shrunk
    // widths were each rounded up, so they add up to 302 and the row ends at 312, not 310.
    const Case cases[] = {
        {"natural", false, {80, 90, 100}, {80, 90, 100}, {10, 90, 180}},
        {"equal shares", true, {80, 90, 100}, {100, 100, 100}, {10, 110, 210}},
        {"shrunk in proportion", true, {121, 133, 147}, {92, 100, 110}, {10, 102, 202}},
        {"one wide tab without room keeps natural widths", true, {40, 255}, {40, 255}, {10, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<LTTabBar> bar = make<LTTabBar>(CGRectMake(0, 0, 320, 40));
        // The first case leaves the content mode alone and passes only if a new bar is not
        // scale-to-fill.
        if (c.scaleToFill) bar->setContentMode(UIViewContentModeScaleToFill);
        // Set before the items, because the bar reads its tab style while it builds the tabs.
        bar->setTabStyle("noStyle:");
        std::vector<Ref<LTTabItem>> made = items(static_cast<int>(c.natural.size()));
        bar->setTabItems(made);
        // Half the wanted width goes on each side as padding with nothing inside, so the padding
        // alone makes the natural width.
        for (size_t i = 0; i < c.natural.size(); ++i)
            bar->tabViews()[i]->setStyleForState(
                LTBoxStyle::styleWithPadding(UIEdgeInsetsMake(0, c.natural[i] / 2, 0, c.natural[i] / 2), nullptr),
                UIControlStateNormal);
        const CGSize used = bar->layoutTabs();
        for (size_t i = 0; i < c.natural.size(); ++i) {
            EXPECT_EQ(bar->tabViews()[i]->frame().size.width, c.widths[i]) << i;
            EXPECT_EQ(bar->tabViews()[i]->frame().origin.x, c.xs[i]) << i;
            EXPECT_EQ(bar->tabViews()[i]->frame().size.height, 40);
        }
        // The answer is the right edge of the last tab, without a margin after it.
        EXPECT_EQ(used.width, c.xs.back() + c.widths.back());
    }
    // A scale-to-fill bar without tabs lays out nothing.
    Ref<LTTabBar> empty = make<LTTabBar>(CGRectMake(0, 0, 320, 40));
    empty->setContentMode(UIViewContentModeScaleToFill);
    empty->setTabItems({});
    // With no tabs the sharing step is skipped, and with it a division by zero; what remains is
    // the left margin.
    EXPECT_EQ(empty->layoutTabs().width, LTTabBar::kTabMargin);
}

// Compares the marks at both ends of the scroll range, first at offset 0 and then at the far
// right.
TEST_F(TabBarTest, StripMarksShowWhereTabsLieBeyondTheVisiblePart) {
    Ref<LTTabStrip> strip = make<LTTabStrip>(CGRectMake(0, 0, 200, 40));
    strip->setTabStyle("noStyle:");
    strip->setTabItems(items(5));
    for (const Ref<LTTab>& tab : strip->tabViews())
        tab->setStyleForState(LTBoxStyle::styleWithPadding(UIEdgeInsetsMake(0, 40, 0, 40), nullptr),
                              UIControlStateNormal);
    // The padding styles were set after the items, so a layout pass has to measure the tabs before
    // content size and marks can be checked.
    strip->layoutSubviews();
    // Tabs belong to the scroll view and not to the strip, or they would not move with it.
    EXPECT_EQ(strip->tabViews()[0]->superview().get(), static_cast<UIView*>(strip->scrollView().get()));
    EXPECT_EQ(strip->scrollView()->contentSize().width, 10 + 5 * 80 + 10);
    ASSERT_TRUE(strip->overflowRight());
    EXPECT_FALSE(strip->overflowRight()->isHidden());
    // The right mark ends flush with the strip's edge.
    EXPECT_EQ(CGRectGetMaxX(strip->overflowRight()->frame()), 200);
    // At offset 0 the left mark has not been needed, so it may not exist at all.
    EXPECT_TRUE(!strip->overflowLeft() || strip->overflowLeft()->isHidden());

    // Scrolling alone leaves the marks; the next layout brings them up to date.
    strip->scrollView()->setContentOffset(CGPointMake(420 - 200, 0));
    EXPECT_FALSE(strip->overflowRight()->isHidden());
    strip->layoutSubviews();
    EXPECT_TRUE(strip->overflowRight()->isHidden());
    ASSERT_TRUE(strip->overflowLeft());
    EXPECT_FALSE(strip->overflowLeft()->isHidden());
    EXPECT_EQ(strip->overflowLeft()->frame().origin.x, 0);
}

// Uses the default of three columns and compares every tab's style with the one the sheet gives
// for the expected selector.
TEST_F(TabBarTest, GridTabsAreStyledByTheirPlace) {
    struct Case {
        int tabs;
        std::vector<std::string> styles;
    };
    // Five tabs leave the last row short, so none is bottom right, and six fill it. Three or fewer
    // make a single row with left and right ends, and two have no tab in the last column to be the
    // right end.
    const Case cases[] = {
        {5, {"tabGridTabTopLeft:", "tabGridTabCenter:", "tabGridTabTopRight:", "tabGridTabBottomLeft:",
             "tabGridTabCenter:"}},
        {6, {"tabGridTabTopLeft:", "tabGridTabCenter:", "tabGridTabTopRight:", "tabGridTabBottomLeft:",
             "tabGridTabCenter:", "tabGridTabBottomRight:"}},
        {3, {"tabGridTabLeft:", "tabGridTabCenter:", "tabGridTabRight:"}},
        {2, {"tabGridTabLeft:", "tabGridTabCenter:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tabs);
        Ref<LTTabGrid> grid = make<LTTabGrid>(CGRectMake(0, 0, 300, 100));
        grid->setTabItems(items(c.tabs));
        // Adding 2 before dividing by 3 rounds up: 5 tabs give 2 rows, 3 give 1.
        EXPECT_EQ(grid->rowCount(), (c.tabs + 2) / 3);
        // The comparison is between style objects, so it relies on the sheet answering the same
        // object when asked twice for one selector and state.
        for (size_t i = 0; i < c.styles.size(); ++i)
            EXPECT_EQ(grid->tabViews()[i]->styleForState(UIControlStateNormal),
                      LTStyleSheet::globalStyleSheet()->styleWithSelector(c.styles[i], UIControlStateNormal))
                << i;
    }
}

// Starts with a grid of zero width, then gives it a size, and last asks a grid without tabs for
// its size.
TEST_F(TabBarTest, AGridWithoutSizeOrTabsPlacesNothing) {
    Ref<LTTabGrid> grid = make<LTTabGrid>(CGRectMake(0, 0, 0, 40));
    grid->setTabItems(items(4));
    // The size comes back as it is, height included, and the early return leaves the tabs' frames
    // untouched.
    EXPECT_EQ(grid->layoutTabs(), CGSizeMake(0, 40));
    EXPECT_EQ(grid->tabViews()[3]->frame(), CGRectZero);

    // layoutTabs reads the frame on each call, so the same tabs can be placed once there is room.
    grid->setFrame(CGRectMake(0, 0, 300, 100));
    grid->layoutTabs();
    EXPECT_GT(grid->tabViews()[3]->frame().origin.y, grid->tabViews()[0]->frame().origin.y) << "the fourth tab starts row two";
    EXPECT_GT(grid->sizeThatFits(CGSizeMake(300, 0)).height, 0);
    // Without tabs there is no first tab to measure, so the given size is answered unchanged.
    EXPECT_EQ(make<LTTabGrid>()->sizeThatFits(CGSizeMake(300, 10)), CGSizeMake(300, 10));
}

} // namespace
} // namespace zd
