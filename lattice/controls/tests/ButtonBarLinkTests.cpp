// The button bar's layout and the link's interaction and highlight.
#include "lattice/controls/LTButton.h"
#include "lattice/controls/LTButtonBar.h"
#include "lattice/controls/LTLink.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/style/LTDefaultStyleSheet.h"
#include "lattice/views/LTView.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

// Lays out one, two and three buttons in a 320-point bar and checks every frame, then that removal
// empties both the button list and the view.
TEST(ButtonBarTest, ButtonsShareTheWidthCentred) {
    LTStyleSheet::setGlobalStyleSheet(make<LTDefaultStyleSheet>());
    struct Case {
        CGFloat width;
        int count;
        CGFloat buttonWidth, firstX;
    };
    // The expected left edges equal 10 + floor((320 - count * (width + 10)) / 2): two buttons give
    // 10 + 30 = 40, three give 10 + 5 = 15.
    const Case cases[] = {
        {320, 3, 93, 15},  // floor(310 / 3) - 10 wide, centred
        {320, 1, 120, 105}, // capped at 120
        {320, 2, 120, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Ref<LTButtonBar> bar = make<LTButtonBar>(CGRectMake(0, 0, c.width, 44));
        EXPECT_EQ(bar->buttonStyle(), "toolbarButton:");
        for (int i = 0; i < c.count; ++i) bar->addButton("B" + std::to_string(i), UIAction());
        bar->layoutSubviews();
        ASSERT_EQ(bar->buttons().size(), size_t(c.count));
        CGFloat x = c.firstX;
        for (const Ref<LTButton>& button : bar->buttons()) {
            // A 30-point button centred in the 44-point bar starts at (44 - 30) / 2 = 7.
            EXPECT_EQ(button->frame(), CGRectMake(x, 7, c.buttonWidth, 30));
            x += c.buttonWidth + 10;
        }
        bar->removeButtons();
        EXPECT_TRUE(bar->buttons().empty());
        EXPECT_TRUE(bar->subviews().empty());
    }
    // The sheet is global, so it is taken away again to keep it from reaching later tests.
    LTStyleSheet::setGlobalStyleSheet(nullptr);
}

// Sets an address, clears it through the action, then presses and releases the link.
TEST(LinkTest, TakesTouchesOnlyWithAnAddressAndHighlightsWhilePressed) {
    LTStyleSheet::setGlobalStyleSheet(make<LTDefaultStyleSheet>());
    Ref<LTLink> link = make<LTLink>(CGRectMake(0, 0, 80, 20));
    EXPECT_FALSE(link->isUserInteractionEnabled());
    link->setURL("zd://forum/3");
    EXPECT_TRUE(link->isUserInteractionEnabled());
    EXPECT_EQ(link->URL(), "zd://forum/3");
    EXPECT_TRUE(link->URLAction()->animated());
    // Address and action are one setting: dropping the action empties the URL and stops touches
    // again.
    link->setURLAction(nullptr);
    EXPECT_FALSE(link->isUserInteractionEnabled());
    EXPECT_EQ(link->URL(), "");

    link->setHighlighted(true);
    // An assertion, since the next lines index the first subview.
    ASSERT_EQ(link->subviews().size(), 1u);
    EXPECT_FALSE(link->subviews()[0]->isHidden());
    EXPECT_EQ(link->subviews()[0]->frame(), link->bounds());
    link->setHighlighted(false);
    // The highlight view is hidden on release, not removed, so it can still be reached here.
    EXPECT_TRUE(link->subviews()[0]->isHidden());
    LTStyleSheet::setGlobalStyleSheet(nullptr);
}

} // namespace
} // namespace zd
