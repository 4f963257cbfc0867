// The measurements of the phone and the tablet in each orientation, and the
// view, table, toolbar and window additions.
#include "lattice/navigator/LTTableAdditions.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/navigator/LTWindowAdditions.h"
#include "lattice/navigator/tests/NavigatorFixtures.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIWindow.h"

using namespace zd;
using zd::test::NavigatorTest;

// Measures geometry helpers and free LT functions against a headless application where one is
// needed. The metric functions take no device argument, so each table case starts a UITestDriver
// with its profile and orientation before reading them. The frame, tree and toolbar tests work on
// bare objects with no application running. The controller lookup and keyboard tests build on
// NavigatorTest instead, since they need a real window, an enclosing controller and a first
// responder.
TEST(UIMetrics, PhoneAndTabletInEachOrientation) {
    struct Case {
        UIDeviceProfile profile;
        UIInterfaceOrientation orientation;
        CGFloat toolbar, keyboard;
        CGSize screen;
        bool upsideDownSupported;
    };
    // Only the phone's toolbar shrinks in landscape, from 44 to 33; the tablet keeps 44 in both.
    // The screen sizes are given as already turned, so width and height swap between the two rows
    // of a device.
    const Case cases[] = {
        {UIDeviceProfile::phone(), UIInterfaceOrientationPortrait, 44, 216, {320, 480}, false},
        {UIDeviceProfile::phone(), UIInterfaceOrientationLandscapeLeft, 33, 160, {480, 320}, false},
        {UIDeviceProfile::tablet(), UIInterfaceOrientationPortrait, 44, 263, {768, 1024}, true},
        {UIDeviceProfile::tablet(), UIInterfaceOrientationLandscapeRight, 44, 350, {1024, 768}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.profile.model << " in orientation " << c.orientation);
        UITestDriver::Options options;
        options.profile = c.profile;
        options.orientation = c.orientation;
        // The driver lives for one pass of the loop, so one application has gone before the next
        // case starts its own.
        UITestDriver driver(options);
        driver.start(make<UIApplicationDelegate>());
        EXPECT_EQ(LTInterfaceOrientation(), c.orientation);
        EXPECT_EQ(LTToolbarHeight(), c.toolbar);
        EXPECT_EQ(LTKeyboardHeight(), c.keyboard);
        EXPECT_EQ(LTScreenBounds().size, c.screen);
        EXPECT_EQ(LTIsSupportedOrientation(UIInterfaceOrientationPortraitUpsideDown), c.upsideDownSupported);
        EXPECT_TRUE(LTIsSupportedOrientation(UIInterfaceOrientationLandscapeLeft));
        EXPECT_EQ(LTIsPad(), c.profile.idiom == UIUserInterfaceIdiomPad);
        CGFloat status = UIApplication::statusBarThickness;
        // The bar's share follows the orientation alone: a tablet in landscape expects the status
        // bar plus 33, although its LTToolbarHeight is 44 in the same case.
        EXPECT_EQ(LTBarsHeight(), status + (UIInterfaceOrientationIsPortrait(c.orientation) ? 44 : 33));
        EXPECT_EQ(LTStatusHeight(), status);
        EXPECT_EQ(LTTabBarHeight(), 49);
        // Both reduced frames are checked relative to LTNavigationFrame, so a phone in portrait
        // must lose exactly 216 for the keyboard and 44 for the toolbar.
        EXPECT_EQ(LTKeyboardNavigationFrame().size.height, LTNavigationFrame().size.height - c.keyboard);
        EXPECT_EQ(LTToolbarNavigationFrame().size.height, LTNavigationFrame().size.height - c.toolbar);
    }
    EXPECT_TRUE(CGAffineTransformIsIdentity(LTRotateTransformForOrientation(UIInterfaceOrientationPortrait)));
    EXPECT_FALSE(CGAffineTransformIsIdentity(LTRotateTransformForOrientation(UIInterfaceOrientationLandscapeLeft)));
}

// The steps build on one another: each expected frame starts from the one the previous setter
// left, so reordering them changes the numbers below.
TEST(ViewAdditions, FrameShortcutsChangeOnlyTheirValue) {
    auto view = make<UIView>(CGRectMake(10, 20, 100, 50));
    EXPECT_EQ(lt::right(*view), 110);
    EXPECT_EQ(lt::bottom(*view), 70);
    // The width stays 100, so a right edge at 200 puts x at 200 - 100 = 100.
    lt::setRight(*view, 200); // moves
    EXPECT_EQ(view->frame(), CGRectMake(100, 20, 100, 50));
    // The same holds vertically: 100 - 50 gives y = 50, with the height kept.
    lt::setBottom(*view, 100);
    EXPECT_EQ(view->frame(), CGRectMake(100, 50, 100, 50));
    // Unlike the edge setters, this one resizes. The left edge stays at 100 and the right edge
    // comes in from 200 to 140.
    lt::setWidth(*view, 40);
    EXPECT_EQ(view->frame(), CGRectMake(100, 50, 40, 50));
    // Centring a 40 wide view on 0 leaves its left edge at -20; the result is not clamped to zero.
    lt::setCenterX(*view, 0);
    EXPECT_EQ(lt::left(*view), -20);
}

TEST(ViewAdditions, ScreenPositionsAndSearchesOfTheTree) {
    auto root = make<UIView>(CGRectMake(0, 0, 320, 480));
    auto scroll = make<UIScrollView>(CGRectMake(0, 100, 320, 300));
    scroll->setContentSize({320, 1000});
    auto inner = make<UIView>(CGRectMake(10, 500, 50, 20));
    root->addSubview(scroll);
    scroll->addSubview(inner);
    scroll->setContentOffset({0, 400});

    // screenY adds up frame origins and ignores scrolling: 500 + 100 = 600. screenViewY and
    // screenFrame also take off the content offset of 400, which leaves 200.
    EXPECT_EQ(lt::screenY(*inner), 600);
    EXPECT_EQ(lt::screenViewY(*inner), 200);
    EXPECT_EQ(lt::screenFrame(*inner), CGRectMake(10, 200, 50, 20));
    // The sum stops before the given ancestor's own origin, so the scroll view's 100 is left out.
    // With null it runs to the top of the tree and gives 600; neither form subtracts the scroll
    // offset.
    EXPECT_EQ(lt::offsetFromView(*inner, scroll.get()), (CGPoint{10, 500}));
    EXPECT_EQ(lt::offsetFromView(*inner, nullptr), (CGPoint{10, 600}));
    EXPECT_EQ(lt::descendantOrSelf<UIScrollView>(root), scroll);
    EXPECT_EQ(lt::ancestorOrSelf<UIScrollView>(inner), scroll);
    // A plain scroll view does not pass for a table view, and a search without a match gives null.
    EXPECT_EQ(lt::descendantOrSelf<UITableView>(root), nullptr);

    lt::removeAllSubviews(*root);
    EXPECT_TRUE(root->subviews().empty());
}

// The lookup skips the view it is given. That is why a child finds the screen while the screen's
// own view finds the controller one level further out.
TEST_F(NavigatorTest, ViewControllerStartsAtTheSuperview) {
    Ref<UIViewController> screen = open("zd://shared/home");
    auto child = make<UIView>();
    screen->view()->addSubview(child);
    EXPECT_EQ(lt::viewController(*child), screen);
    // The controller's own view answers the enclosing one: the navigation
    // controller, whose view holds it.
    EXPECT_EQ(lt::viewController(*screen->view()), navigator->rootViewController());
    // A root view placed directly in the window has none.
    EXPECT_EQ(lt::viewController(*navigator->rootViewController()->view()), nullptr);
}

TEST_F(NavigatorTest, TheKeyboardShortensOnlyViewsItCovers) {
    Ref<UIViewController> screen = open("zd://shared/home");
    // The two views lie on either side of the keyboard's top edge, which is at 480 - 216 = 264 on
    // a phone in portrait: low reaches below it and high ends well above.
    auto low = make<UIView>(CGRectMake(0, 200, 320, 200));
    auto high = make<UIView>(CGRectMake(0, 0, 320, 100));
    auto field = make<UITextField>(CGRectMake(0, 0, 100, 30));
    for (const auto& v : {low, high, Ref<UIView>(field)}) screen->view()->addSubview(v);
    EXPECT_EQ(lt::frameWithKeyboardSubtracted(*low), low->frame()); // no first responder

    // The assertion stops the test here on failure, because every expectation below needs the
    // keyboard to be up.
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(LTIsKeyboardVisible());
    EXPECT_EQ(lt::findFirstResponder(*screen->view()->window()), field);
    CGFloat keyboardTop = LTScreenBounds().size.height - LTKeyboardHeight();
    // Only the height is cut, to the distance from the view's top on the screen down to the
    // keyboard. The origin stays in the superview's coordinates.
    EXPECT_EQ(lt::frameWithKeyboardSubtracted(*low).size.height, keyboardTop - lt::screenY(*low));
    EXPECT_EQ(lt::frameWithKeyboardSubtracted(*low).origin, low->frame().origin);
    EXPECT_EQ(lt::frameWithKeyboardSubtracted(*high), high->frame());
}

namespace {
// Serves one section per element of rows, the element being that section's row count. Both
// selection callbacks write to the same list, so a test can check their order as well as their
// number.
class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    std::vector<long> rows;
    std::vector<std::string> calls;
    long numberOfSectionsInTableView(UITableView&) override { return static_cast<long>(rows.size()); }
    long tableViewNumberOfRowsInSection(UITableView&, long section) override { return rows[section]; }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath) override {
        return make<UITableViewCell>(UITableViewCellStyleDefault, "cell");
    }
    std::optional<NSIndexPath> tableViewWillSelectRowAtIndexPath(UITableView&, NSIndexPath path) override {
        calls.push_back("will " + std::to_string(path.row));
        // Returning the path unchanged lets the selection go ahead; an empty optional is how a
        // delegate refuses it.
        return path;
    }
    void tableViewDidSelectRowAtIndexPath(UITableView&, NSIndexPath path) override {
        calls.push_back("did " + std::to_string(path.row));
    }
};
} // namespace

TEST(TableAdditions, ScrollingToTheEndsAndTouchingARow) {
    UITestDriver driver;
    driver.start(make<UIApplicationDelegate>());
    auto rows = std::make_shared<Rows>();
    auto table = make<UITableView>(CGRectMake(0, 0, 320, 200));
    table->setDataSource(rows);
    table->setDelegate(rows);

    // Section 0 has no rows and section 1 has 30, which separates helpers that look at the first
    // section from those that look for the last row. The table has to reload before it sees the
    // new counts.
    rows->rows = {0, 30};
    table->reloadData();
    lt::scrollToBottom(*table, false); // section 0 is empty: nothing
    EXPECT_EQ(table->contentOffset().y, 0);
    lt::scrollToLastRow(*table);
    EXPECT_GT(table->contentOffset().y, 0);
    lt::scrollToTop(*table, false);
    EXPECT_EQ(table->contentOffset().y, 0);

    // The path is row 3 of section 1. The helper must go through both delegate callbacks in the
    // order of a real touch and leave the row selected; the recorded text holds the row only.
    lt::touchRowAtIndexPath(*table, NSIndexPath::indexPathForRow(3, 1), false);
    EXPECT_EQ(rows->calls, (std::vector<std::string>{"will 3", "did 3"}));
    EXPECT_EQ(table->indexPathForSelectedRow(), NSIndexPath::indexPathForRow(3, 1));
    EXPECT_EQ(lt::tableCellMargin(*table), 0);
    EXPECT_EQ(lt::tableCellMargin(*make<UITableView>(CGRectZero, UITableViewStyleGrouped)), 10);
}

TEST(ToolbarAdditions, ItemsByTag) {
    auto toolbar = make<UIToolbar>();
    auto a = make<UIBarButtonItem>(std::string("A"), UIBarButtonItemStylePlain);
    auto b = make<UIBarButtonItem>(std::string("B"), UIBarButtonItemStylePlain);
    auto c = make<UIBarButtonItem>(std::string("C"), UIBarButtonItemStylePlain);
    a->setTag(1);
    b->setTag(2);
    toolbar->setItems({a, b});
    EXPECT_EQ(lt::itemWithTag(*toolbar, 2), b);
    EXPECT_EQ(lt::itemWithTag(*toolbar, 9), nullptr);
    // The item to replace is found by the tag of the one already in the toolbar; c was given no
    // tag and still takes b's place.
    lt::replaceItemWithTag(*toolbar, 2, c);
    EXPECT_EQ(toolbar->items(), (std::vector<Ref<UIBarButtonItem>>{a, c}));
    // A tag that matches nothing leaves the items as they are: b is not appended.
    lt::replaceItemWithTag(*toolbar, 9, b);
    EXPECT_EQ(toolbar->items(), (std::vector<Ref<UIBarButtonItem>>{a, c}));
}
