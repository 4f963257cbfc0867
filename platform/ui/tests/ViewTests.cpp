/*
 * Checks the view tree directly, without an app or a test driver: geometry, hit testing, hierarchy
 * changes, layout, first responder and the text form of rectangles. Tests build small trees by
 * adding subviews, change one property or link, and read back frames, hit views or logs. Small
 * view subclasses inside the tests override hooks to record calls or to interfere with a move.
 * Subview order is front-to-back order with the last in front, which both the hit tests and the
 * reordering checks rely on.
 */
#include "platform/ui/UIControl.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

using namespace zd;

namespace {

// Transforms go through sines and cosines, and the cosine of a quarter turn is not exactly zero in
// floating point, so converted points and frames are compared with a tiny tolerance rather than
// for equality.
void expectNear(CGPoint actual, CGPoint expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

void expectNear(CGRect actual, CGRect expected) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9);
}

} // namespace

// The frame is derived: the bounds' size is put through the transform about the centre. Here the
// centre is (10 + 50, 20 + 25) = (60, 45) and it stays there while the transform changes.
TEST(ViewGeometry, FrameFollowsCentreBoundsAndTransform) {
    auto view = make<UIView>(CGRectMake(10, 20, 100, 50));
    EXPECT_EQ(view->center(), CGPointMake(60, 45));
    EXPECT_EQ(view->bounds(), CGRectMake(0, 0, 100, 50));

    view->setTransform(CGAffineTransformMakeScale(2, 2));
    // The doubled size is 200 x 100, so the origin is (60 - 100, 45 - 50) = (-40, -5).
    expectNear(view->frame(), CGRectMake(-40, -5, 200, 100));
    view->setTransform(CGAffineTransformMakeRotation(std::numbers::pi / 2));
    // A quarter turn swaps the sides to 50 x 100, so the origin is (60 - 25, 45 - 50) = (35, -5).
    expectNear(view->frame(), CGRectMake(35, -5, 50, 100));
    EXPECT_EQ(view->bounds().size, CGSizeMake(100, 50)) << "a transform leaves the bounds alone";

    // The bounds origin scrolls the content, not the view.
    view->setTransform(CGAffineTransformIdentity);
    // The size is unchanged, so the frame must be too. The child at y = 30 now shows at the view's
    // top edge, yet in the view's own coordinates it is still at (0, 30), which is what both
    // conversions below return.
    view->setBounds(CGRectMake(0, 30, 100, 50));
    EXPECT_EQ(view->frame(), CGRectMake(10, 20, 100, 50));
    auto child = make<UIView>(CGRectMake(0, 30, 10, 10));
    view->addSubview(child);
    // Outside a window, "no view" means the root view's own coordinates.
    expectNear(child->convertPointToView(CGPointZero, nullptr), CGPointMake(0, 30));
    expectNear(view->convertPointFromView(CGPointMake(0, 0), child.get()), CGPointMake(0, 30));
}

// The parent grows by 100 across and 200 down, and each axis is resolved separately. Flexible
// parts share the growth in proportion to their old sizes. In the last case left, width and right
// are 50, 100 and 50, so they grow to 75, 150 and 75. An axis with no flexible part keeps its
// origin and size, as y does in the last two cases.
TEST(ViewGeometry, AutoresizingSharesTheChangeAmongFlexibleParts) {
    struct Case {
        unsigned mask;
        CGRect expected;
    };
    // A 100 x 100 child at (50, 50) in a 200 x 200 parent that grows to 300 x 400.
    const Case cases[] = {
        {UIViewAutoresizingNone, CGRectMake(50, 50, 100, 100)},
        {UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight, CGRectMake(50, 50, 200, 300)},
        {UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin, CGRectMake(150, 250, 100, 100)},
        {UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin, CGRectMake(100, 50, 100, 100)},
        {UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleRightMargin,
         CGRectMake(75, 50, 150, 100)},
    };
    for (const Case& c : cases) {
        auto parent = make<UIView>(CGRectMake(0, 0, 200, 200));
        auto child = make<UIView>(CGRectMake(50, 50, 100, 100));
        // Combining the flags gives a plain integer, which C++ does not turn back into the enum
        // without a cast.
        child->setAutoresizingMask(static_cast<UIViewAutoresizing>(c.mask));
        // The child must be attached before the parent's frame changes, since it is the parent's
        // resize that adjusts it.
        parent->addSubview(child);
        parent->setFrame(CGRectMake(0, 0, 300, 400));
        expectNear(child->frame(), c.expected);
    }
}

namespace {

// A control that counts the taps it receives.
class Target : public UIControl {
public:
    explicit Target(CGRect frame) : UIControl(frame) {
        addTarget(UIAction([this](Object*) { ++taps; }), UIControlEventTouchUpInside);
    }
    int taps = 0;
};

} // namespace

TEST(HitTesting, FindsTheViewUnderAPointThroughTransforms) {
    auto window = make<UIWindow>(CGRectMake(0, 0, 320, 480));
    // Hit testing passes over hidden views, so the window is shown before it is asked.
    window->setHidden(false);
    auto panel = make<UIView>(CGRectMake(100, 100, 100, 100));
    auto inner = make<UIView>(CGRectMake(0, 0, 50, 50));
    window->addSubview(panel);
    panel->addSubview(inner);

    struct Case {
        const char* name;
        CGAffineTransform transform;
        CGPoint point;
        UIView* expected;
    };
    auto quarterTurn = CGAffineTransformMakeRotation(std::numbers::pi / 2);
    // The panel turns and scales about its centre, (150, 150), so a point is taken back through
    // the inverse about that centre. For the doubled panel (60, 60) is 90 before the centre, 45
    // once halved, which is (5, 5) in the panel and so inside inner. For the turned panel (190,
    // 110) comes back to (10, 10), inside inner, while (110, 110) comes back to (10, 90), outside
    // it.
    const Case cases[] = {
        {"plain, inner corner", CGAffineTransformIdentity, {110, 110}, inner.get()},
        {"plain, outer half", CGAffineTransformIdentity, {190, 190}, panel.get()},
        {"plain, outside", CGAffineTransformIdentity, {90, 90}, window.get()},
        // Doubled about its centre the panel spans 50..250; inner takes its top-left quarter.
        {"scaled, inner", CGAffineTransformMakeScale(2, 2), {60, 60}, inner.get()},
        {"scaled, panel", CGAffineTransformMakeScale(2, 2), {240, 240}, panel.get()},
        // A quarter turn clockwise carries the top-left quarter to the top right.
        {"turned, inner", quarterTurn, {190, 110}, inner.get()},
        {"turned, not where it was", quarterTurn, {110, 110}, panel.get()},
        {"moved", CGAffineTransformMakeTranslation(100, 0), {210, 110}, inner.get()},
    };
    for (const Case& c : cases) {
        // Setting the transform replaces the previous one, so the cases do not build on each
        // other.
        panel->setTransform(c.transform);
        Ref<UIView> hit = window->hitTest(c.point, nullptr);
        EXPECT_EQ(hit.get(), c.expected) << c.name;
        if (c.expected == inner.get()) {
            // Converting there and back is exact.
            CGPoint local = inner->convertPointFromView(c.point, window.get());
            expectNear(inner->convertPointToView(local, window.get()), c.point);
        }
    }
}

// Two views of the same size cover each other, so the answer shows whether the front one was
// skipped. Each property is put back before the next is tried, so that one cause at a time is at
// work.
TEST(HitTesting, HiddenTransparentAndInertViewsAreSkipped) {
    auto window = make<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->setHidden(false);
    auto back = make<UIView>(CGRectMake(0, 0, 100, 100));
    auto front = make<UIView>(CGRectMake(0, 0, 100, 100));
    window->addSubview(back);
    window->addSubview(front);
    EXPECT_EQ(window->hitTest({50, 50}, nullptr), front);
    front->setHidden(true);
    EXPECT_EQ(window->hitTest({50, 50}, nullptr), back);
    front->setHidden(false);
    front->setAlpha(0);
    EXPECT_EQ(window->hitTest({50, 50}, nullptr), back);
    front->setAlpha(1);
    front->setUserInteractionEnabled(false);
    EXPECT_EQ(window->hitTest({50, 50}, nullptr), back);
    // The front view is still inert at this point, so with the control disabled the touch has to
    // fall through two layers to reach the back.
    auto control = make<Target>(CGRectMake(0, 0, 100, 100));
    window->addSubview(control);
    control->setEnabled(false);
    EXPECT_EQ(window->hitTest({50, 50}, nullptr), back) << "a disabled control takes no touches";
}

TEST(ViewHierarchy, MovingSubviewsKeepsOrderAndTellsTheHooks) {
    // Logs each hook by name, with the null argument told apart where a hook has one.
    // didMoveToWindow has no argument, so it reads the same on entering and on leaving.
    struct Probe : UIView {
        std::vector<std::string>* log;
        explicit Probe(std::vector<std::string>* l) : log(l) {}
        void willMoveToSuperview(UIView* s) override { log->push_back(s ? "willMoveTo" : "willMoveToNothing"); }
        void didMoveToSuperview() override { log->push_back("didMove"); }
        void willMoveToWindow(UIWindow* w) override { log->push_back(w ? "willEnterWindow" : "willLeaveWindow"); }
        void didMoveToWindow() override { log->push_back("didMoveToWindow"); }
    };
    // Declared before the window and the views, so it is destroyed after them and a hook that runs
    // during their teardown still has a log to write to.
    std::vector<std::string> log;
    auto window = make<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto a = make<UIView>(), b = make<UIView>();
    auto probe = make<Probe>(&log);
    window->addSubview(a);
    window->addSubview(b);
    a->addSubview(probe);
    // The window hooks are nested inside the superview hooks, and leaving below follows the same
    // order.
    EXPECT_EQ(log, (std::vector<std::string>{"willMoveTo", "willEnterWindow", "didMoveToWindow", "didMove"}));
    log.clear();
    // Adding a view that already has a superview moves it in one step: one pair of superview
    // hooks, and no "willMoveToNothing" for the superview it left.
    b->addSubview(probe);
    EXPECT_EQ(log, (std::vector<std::string>{"willMoveTo", "didMove"})) << "same window, no window hooks";
    EXPECT_TRUE(a->subviews().empty());
    EXPECT_EQ(probe->superview(), b);
    log.clear();
    probe->removeFromSuperview();
    EXPECT_EQ(log, (std::vector<std::string>{"willMoveToNothing", "willLeaveWindow", "didMoveToWindow", "didMove"}));
    EXPECT_EQ(probe->window(), nullptr);

    window->bringSubviewToFront(a);
    EXPECT_EQ(window->subviews().back(), a);
    window->sendSubviewToBack(a);
    EXPECT_EQ(window->subviews().front(), a);
    // With a at the back, inserting above it gives the order a, probe, b, hence index 1.
    window->insertSubviewAboveSubview(probe, a);
    EXPECT_EQ(window->subviews()[1], probe);
    probe->setTag(7);
    EXPECT_EQ(window->viewWithTag(7), probe);
    // The window is an ancestor of the probe, so this would make the tree a loop; it must be
    // refused with an exception.
    EXPECT_THROW(probe->addSubview(window), std::logic_error);
}

TEST(ViewHierarchy, AHookThatMovesTheViewAwayLeavesItsSiblingsAlone) {
    // The old superview's hook (a window telling a screen it disappears) may
    // move the view itself; taking it over afterwards must not drop a sibling.
    struct Handing : UIView {
        Ref<UIView> holder = make<UIView>();
        bool handing = false;
        void willRemoveSubview(const Ref<UIView>& subview) override {
            // The flag is set before the view is handed on. Adding to the holder takes the view
            // out of this superview and so calls this hook again, and that inner call must return
            // at once or the two would call each other without end.
            if (std::exchange(handing, true)) return;
            holder->addSubview(subview);
        }
    };
    auto parent = make<Handing>();
    auto moving = make<UIView>(), sibling = make<UIView>(), target = make<UIView>();
    parent->addSubview(moving);
    parent->addSubview(sibling);
    // This asks the parent to let go, and its hook moves the view to the holder meanwhile. When
    // control returns, the view's old index 0 in the parent belongs to the sibling, so the view
    // has to be taken from the holder, where it now is.
    target->addSubview(moving);
    EXPECT_EQ(parent->subviews(), std::vector<Ref<UIView>>{sibling});
    EXPECT_EQ(sibling->superview(), parent);
    EXPECT_EQ(moving->superview(), target);
    EXPECT_EQ(target->subviews(), std::vector<Ref<UIView>>{moving});
    EXPECT_TRUE(parent->holder->subviews().empty());
}

// Leaving the inner scope drops the last reference to the parent while the child lives on. The
// child's link upwards must then read as null, not point at a destroyed view.
TEST(ViewHierarchy, ASubviewOutlivingItsSuperviewHasNoSuperview) {
    Ref<UIView> child = make<UIView>();
    {
        auto parent = make<UIView>();
        parent->addSubview(child);
        EXPECT_EQ(child->superview(), parent);
    }
    EXPECT_EQ(child->superview(), nullptr);
    EXPECT_EQ(child->window(), nullptr);
}

// New views start out needing layout, so the first pass reaches the whole tree once. After that,
// two requests on one view are merged into one layout, and neither its superview nor its sibling
// is laid out again.
TEST(ViewLayout, LayoutRunsOnceForViewsThatAskedAndTheirSubtrees) {
    struct Counting : UIView {
        int layouts = 0;
        void layoutSubviews() override { ++layouts; }
    };
    auto root = make<Counting>(), marked = make<Counting>(), quiet = make<Counting>();
    root->addSubview(marked);
    root->addSubview(quiet);
    root->layoutIfNeeded();
    EXPECT_EQ(root->layouts, 1);
    EXPECT_EQ(quiet->layouts, 1);
    marked->setNeedsLayout();
    marked->setNeedsLayout();
    root->layoutIfNeeded();
    EXPECT_EQ(marked->layouts, 2);
    EXPECT_EQ(quiet->layouts, 1);
    EXPECT_EQ(root->layouts, 1);
    // A new size lays the view out again.
    quiet->setFrame(CGRectMake(0, 0, 10, 10));
    root->layoutIfNeeded();
    EXPECT_EQ(quiet->layouts, 2);
}

// Losing first responder is tested through an ancestor both times: the container is hidden or
// removed, not the field itself. The field must ask again in between, because hiding has already
// taken the status away.
TEST(FirstResponder, LeavesWithTheViewThatHeldIt) {
    struct Field : UIView {
        bool canBecomeFirstResponder() const override { return true; }
    };
    auto window = make<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto container = make<UIView>();
    auto field = make<Field>();
    auto plain = make<UIView>();
    window->addSubview(container);
    container->addSubview(field);
    container->addSubview(plain);
    // A plain view does not accept first responder by default, which is why the field overrides
    // the query.
    EXPECT_FALSE(plain->becomeFirstResponder());
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(window->firstResponder(), field);
    container->setHidden(true);
    EXPECT_EQ(window->firstResponder(), nullptr) << "a hidden view gives up first responder";
    container->setHidden(false);
    ASSERT_TRUE(field->becomeFirstResponder());
    container->removeFromSuperview();
    EXPECT_EQ(window->firstResponder(), nullptr);
}

// Whole numbers are written without a decimal point. The values are exact in binary, so the round
// trip can be compared for equality. Text that does not parse gives the zero rectangle rather than
// an error.
TEST(GeometryText, RectanglesRoundTripThroughTheirText) {
    CGRect r = CGRectMake(0, -2.5, 320, 216);
    EXPECT_EQ(NSStringFromCGRect(r), "{{0, -2.5}, {320, 216}}");
    EXPECT_EQ(CGRectFromString(NSStringFromCGRect(r)), r);
    EXPECT_EQ(CGPointFromString("{160, 588}"), CGPointMake(160, 588));
    EXPECT_EQ(CGRectFromString("nonsense"), CGRectZero);
}
