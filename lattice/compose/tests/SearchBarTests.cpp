// The search bar's geometry with and without its icon and Cancel button,
// the search display's pause before searching and its reset that cancels a
// running load, and the searchlight label: nothing drawn or measured
// without text, one timer however often it starts, the spotlight's sweep
// and rest, and non-ASCII text drawn and lit.
#include "lattice/compose/LTSearchBar.h"
#include "lattice/compose/LTSearchDisplayController.h"
#include "lattice/compose/LTSearchlightLabel.h"
#include "lattice/compose/tests/ComposeFixtures.h"
#include "lattice/controls/LTButton.h"
#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/style/LTColorAdditions.h"
#include "lattice/tables/LTTableViewController.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UISearchBar.h"

#include <cmath>

namespace zd {
namespace {

using SearchBarTest = test::ComposeTest;

TEST_F(SearchBarTest, BoxFieldAndCancelButtonShareTheBar) {
    auto bar = make<LTSearchBar>(CGRectMake(0, 0, 320, 44));
    window()->addSubview(bar);
    const CGFloat L = ltLineHeight(*bar->font());
    // The box is 8 points taller than a line and centred on 22, the middle of the 44 point bar.
    // With L at 19 it is 27 high and starts at floor(22 - 13.5), which is 8.
    const CGFloat boxHeight = L + 8, boxY = std::floor(22 - boxHeight / 2);
    bar->layoutIfNeeded();
    // The box keeps 5 points free on each side, and the field starts 10 further in on both sides
    // but takes the bar's full height.
    EXPECT_EQ(bar->boxView()->frame(), CGRectMake(5, boxY, 310, boxHeight));
    EXPECT_EQ(bar->searchField()->frame(), CGRectMake(15, 0, 300, 44));
    EXPECT_TRUE(bar->searchField()->leftView()) << "the magnifier";
    // The bar grows with its font only once L exceeds 24; below that the height stays at 44.
    EXPECT_EQ(bar->sizeThatFits(CGSizeMake(320, 0)).height, std::max<CGFloat>(L + 20, 44));

    bar->setShowsCancelButton(true);
    bar->layoutIfNeeded();
    ASSERT_TRUE(bar->cancelButton());
    // The button's width is read from the button itself, and the other widths are derived from it,
    // so the checks hold for any title or font.
    const CGFloat button = lt::width(*bar->cancelButton());
    // With a button 60 wide the box is 238 wide and runs from 5 to 243. The button follows after a
    // gap of 12, from 255 to 315, which leaves the same 5 points at the right edge.
    EXPECT_EQ(bar->boxView()->frame().size.width, 320 - (10 + button + 12));
    EXPECT_EQ(bar->searchField()->frame().size.width, 320 - (20 + button + 12));
    EXPECT_EQ(bar->cancelButton()->frame(), CGRectMake(lt::right(*bar->boxView()) + 12, 7, button, 30));

    bar->setShowsSearchIcon(false);
    bar->setShowsCancelButton(false);
    bar->layoutIfNeeded();
    EXPECT_FALSE(bar->cancelButton());
    EXPECT_FALSE(bar->searchField()->leftView());
    // Without the icon the field starts 4 points further right and is 4 narrower, so its right
    // edge stays at 315.
    EXPECT_EQ(bar->searchField()->frame(), CGRectMake(19, 0, 296, 44));
}

class ResultsScreen : public LTTableViewController {};

class SearchDisplayTest : public test::ComposeTest {
protected:
    // The bar must exist before the display controller, which is created from it and the contents.
    // The results get their data source before they are handed over, so every search ends up in
    // the directory's list.
    void SetUp() override {
        ComposeTest::SetUp();
        contents = make<LTViewController>();
        window()->addSubview(contents->view());
        bar = make<UISearchBar>(CGRectMake(0, 20, 320, 44));
        contents->view()->addSubview(bar);
        display = LTSearchDisplayController::create(bar, contents);
        results = make<ResultsScreen>();
        results->setDataSource(directory);
        display->setSearchResultsViewController(results);
        driver.runUntilIdle();
    }

    Ref<LTViewController> contents;
    Ref<UISearchBar> bar;
    Ref<LTSearchDisplayController> display;
    Ref<ResultsScreen> results;
    Ref<test::Directory> directory = make<test::Directory>();
};

TEST_F(SearchDisplayTest, APauseInTypingSearchesOnceWithEverythingTyped) {
    display->setPausesBeforeSearching(true);
    std::string typed;
    // The letters come 0.1 seconds apart. No search may have run 0.4 seconds after the first
    // letter, and it must have run by 0.5 seconds after the last.
    for (const char* letter : {"G", "r", "a", "c"}) {
        typed += letter;
        bar->setText(typed);
        // False tells the search display not to reload its table yet, because the results come
        // later from the data source. The answer is the same with and without the pause.
        EXPECT_FALSE(display->searchDisplayControllerShouldReloadTableForSearchString(*display, typed));
        driver.runFor(0.1);
        EXPECT_TRUE(directory->searches.empty());
    }
    driver.runFor(0.4);
    // Comparing the whole list shows that there was one search and none for a shorter beginning
    // such as Gr.
    EXPECT_EQ(directory->searches, std::vector<std::string>{"Grac"});
    EXPECT_FALSE(display->hasPendingSearch());

    display->setPausesBeforeSearching(false);
    // The bar still holds Grac, so the Gr that is searched for comes from the argument and not
    // from the bar.
    EXPECT_FALSE(display->searchDisplayControllerShouldReloadTableForSearchString(*display, "Gr"));
    EXPECT_EQ(directory->searches.back(), "Gr") << "without the pause the search runs at once";
}

TEST_F(SearchDisplayTest, EndingASearchCancelsARunningLoadAndClearsTheResults) {
    // Makes the directory count as loading, so that ending the search has a load to cancel.
    directory->loading = true;
    display->searchDisplayControllerDidEndSearch(*display);
    EXPECT_EQ(directory->cancels, 1);
    ASSERT_FALSE(directory->searches.empty());
    EXPECT_EQ(directory->searches.back(), "");
    // Asking whether the view is loaded comes first, so the table is not touched when no view was
    // ever made.
    EXPECT_FALSE(results->isViewLoaded() && results->tableView()->superview() == contents->view());
}

TEST_F(SearchDisplayTest, ASearchTurnsTheRightButtonOffAndFadesTheDecoration) {
    auto item = make<UIBarButtonItem>("Edit", UIBarButtonItemStyleBordered);
    contents->navigationItem()->setRightBarButtonItem(item);
    auto decoration = make<UIView>(CGRectMake(0, 0, 10, 10));
    // The controller is never given the decoration; the tag is what marks this subview of the bar
    // as one to fade.
    decoration->setTag(LTSearchDisplayController::DecorationTag);
    bar->addSubview(decoration);
    display->searchDisplayControllerWillBeginSearch(*display);
    // Lets the fade finish; in the middle of it the alpha would lie between the exact values 0 and
    // 1 checked here.
    driver.runUntilIdle();
    EXPECT_FALSE(item->isEnabled());
    EXPECT_EQ(decoration->alpha(), 0);
    display->searchDisplayControllerWillEndSearch(*display);
    driver.runUntilIdle();
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(decoration->alpha(), 1);
}

// Renders the label alone on black and answers the brightest red found in
// a column band of the text.
int brightestInColumns(LTSearchlightLabel& label, CGFloat from, CGFloat to) {
    CGSize size = label.frame().size;
    // At scale 1 a point is one pixel, so columns measured in points can be used directly as pixel
    // positions.
    Ref<CGContext> context = CGContext::createImageContext(size, true, 1);
    // The label draws into the current context, so the image has to be pushed before drawRect and
    // popped again afterwards.
    UIGraphicsPushContext(context);
    label.drawRect(label.bounds());
    UIGraphicsPopContext();
    int brightest = 0;
    // The band is cut off at the label's width, so text wider than the label does not lead to
    // reads outside the image.
    for (size_t x = size_t(from); x < size_t(std::min(to, size.width)); ++x)
        for (size_t y = 0; y < size_t(size.height); ++y) brightest = std::max(brightest, int(context->pixelAt(x, y).r));
    return brightest;
}

TEST_F(SearchBarTest, TheSearchlightSweepsAcrossAnyTextAndRests) {
    auto label = make<LTSearchlightLabel>(CGRectMake(0, 0, 200, 30));
    EXPECT_EQ(label->sizeThatFits(CGSizeMake(200, 30)), CGSizeZero);
    EXPECT_EQ(brightestInColumns(*label, 0, 200), 0) << "no text draws nothing";

    // Each of these letters takes two bytes in UTF-8, so measuring or drawing byte by byte would
    // show up here.
    label->setText("ÉÖÜÉÖÜÉÖÜ");
    // A grey of 0.4 is about 102 of 255, inside the 60 to 130 expected of plain text. A value
    // above 200 can therefore only come from the spotlight.
    label->setTextColor(UIColor::colorWithRed(0.4, 0.4, 0.4, 1));
    EXPECT_GT(label->sizeThatFits(CGSizeZero).width, 60);
    EXPECT_TRUE(label->isAccessibilityElement());
    EXPECT_EQ(label->accessibilityLabel(), "ÉÖÜÉÖÜÉÖÜ");
    const CGFloat textWidth = label->sizeThatFits(CGSizeZero).width;
    const int plain = brightestInColumns(*label, 0, textWidth);
    EXPECT_GT(plain, 60) << "the text is inked";
    EXPECT_LT(plain, 130);

    label->startAnimating();
    // A second start must leave the spotlight at its starting point of -0.5.
    label->startAnimating();
    EXPECT_TRUE(label->isAnimating());
    EXPECT_DOUBLE_EQ(label->spotlightPoint(), -0.5);
    // Move the spotlight to the middle of the text: there the text is lit,
    // at the far end it is not.
    while (label->spotlightPoint() < 0.5) label->updateSpotlight();
    // The spotlight now stands at about 0.5 of the text's width, so the band from 45 to 55 percent
    // lies around its centre, while the last 5 percent must stay plain.
    const int lit = brightestInColumns(*label, textWidth * 0.45, textWidth * 0.55);
    EXPECT_GT(lit, 200);
    EXPECT_LT(brightestInColumns(*label, textWidth * 0.95, textWidth), 140);

    // The sweep runs to 2.0, then starts again at -0.5; past 1.5 the label rests.
    while (label->spotlightPoint() <= 1.5) label->updateSpotlight();
    // The steps so far may have asked for drawing. Clearing the flag shows whether this one step
    // past 1.5 asks again.
    label->clearNeedsDisplay();
    label->updateSpotlight();
    EXPECT_FALSE(label->needsDisplay()) << "the text rests between sweeps";
    while (label->spotlightPoint() > 0) label->updateSpotlight();
    // The loop above ends at the first point that is not above 0, which is the restart after 2.0,
    // so the value must be the start of the sweep.
    EXPECT_NEAR(label->spotlightPoint(), -0.5, 1e-9);

    // Lets the timer run for a moment, so that stopping is tested on a running animation and not
    // only on steps made by hand.
    driver.runFor(0.1);
    label->stopAnimating();
    EXPECT_FALSE(label->isAnimating());
    EXPECT_EQ(brightestInColumns(*label, textWidth * 0.45, textWidth * 0.55) < 140, true);
}

} // namespace
} // namespace zd
