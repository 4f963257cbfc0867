// The table controller and its delegates on a screen run by the UI test
// driver: notices over a table without data source, errors, the banner,
// the cell menu, row animations per index-path length, the restored
// offset, and pull to refresh with the loader queue held while dragging.
#include "lattice/style/tests/Canvas.h"
#include "lattice/network/LTURLRequest.h"
#include "lattice/network/LTURLRequestQueue.h"
#include "lattice/tables/LTListDataSource.h"
#include "lattice/tables/LTSectionedDataSource.h"
#include "lattice/tables/LTTableHeaderDragRefreshView.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableView.h"
#include "lattice/tables/LTTableViewCell.h"
#include "lattice/tables/LTTableViewController.h"
#include "lattice/tables/LTTableViewDelegate.h"
#include "lattice/tables/LTTableViewDragRefreshDelegate.h"
#include "lattice/views/LTActivityLabel.h"
#include "lattice/views/LTErrorView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDatePicker.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zd {
namespace {

// A model whose state the test sets; loads are counted, not run.
class ScriptedModel : public LTModel {
public:
    // A new model counts as loaded, so its rows can show at once. Tests that want the first load
    // set loaded to false before handing the model over.
    bool loaded = true, loading = false;
    int loads = 0;
    bool isLoaded() const override { return loaded; }
    bool isLoading() const override { return loading; }
    // Counting without starting anything keeps the timing with the test, which calls start and
    // finish itself.
    void load(std::int32_t, bool) override { ++loads; }
    // The flag changes before the notice goes out, so a listener that asks isLoading in answer to
    // it gets the new state.
    void start() {
        loading = true;
        didStartLoad();
    }
    // Both flags are settled before the notice, for the same reason as in start: listeners read
    // them while being told.
    void finish() {
        loading = false;
        loaded = true;
        didFinishLoad();
    }
};

// Rows with notice texts, and a chosen answer for the row to animate.
class Rows : public LTListDataSource {
public:
    using LTListDataSource::LTListDataSource;
    std::string titleForEmpty() override { return "No threads"; }
    // The proposed path is ignored and the test's answer returned. Its length decides what the
    // table does, and no path at all means a reload.
    std::optional<NSIndexPath> tableViewWillInsertObjectAtIndexPath(UITableView&, const Ref<Object>&,
                                                                    NSIndexPath) override {
        return animate;
    }
    std::optional<NSIndexPath> animate;
};

class ListController : public LTTableViewController {
public:
    // Read when the delegate is created, so it has to be set before the controller is shown.
    // Setting it later leaves the delegate that is already there.
    bool dragRefresh = false;

protected:
    Ref<LTTableViewDelegate> createDelegate() override {
        if (dragRefresh) return make<LTTableViewDragRefreshDelegate>(self<LTTableViewController>());
        return LTTableViewController::createDelegate();
    }
};

class ListApp : public UIApplicationDelegate {
public:
    // A blank controller lies at the bottom of the stack, so that a test can pop its own screen
    // and still have one showing.
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        root = make<LTViewController>();
        navigation = make<UINavigationController>(root);
        window->addSubview(navigation->view());
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<LTViewController> root;
    Ref<UINavigationController> navigation;
};

// Texts count from zero: 3 gives Thread 0, Thread 1 and Thread 2. A count of 0 gives an empty
// list.
std::vector<Ref<Object>> textRows(int count) {
    std::vector<Ref<Object>> rows;
    for (int i = 0; i < count; ++i) rows.push_back(LTTableTextItem::itemWithText("Thread " + std::to_string(i)));
    return rows;
}

class TableControllerTest : public ::testing::Test {
protected:
    // The app has to be running before a test pushes a screen, since window and navigation are
    // made at launch.
    void SetUp() override {
        driver.start(app);
        driver.runUntilIdle();
    }
    // Pushes the controller and lets it settle.
    void show(const Ref<ListController>& screen) {
        // Pushed without animation, so the screen is in place without moving the clock, and only
        // pending work is left to run.
        app->navigation->pushViewController(screen, false);
        driver.runUntilIdle();
    }

    UITestDriver driver;
    Ref<ListApp> app = make<ListApp>();
    // Made but not shown, so each test can set the source and other switches before show builds
    // the screen.
    Ref<ListController> controller = make<ListController>();
};

TEST_F(TableControllerTest, OneSectionWithoutRowsShowsTheEmptyNoticeOverATableWithoutDataSource) {
    controller->setDataSource(make<Rows>());
    show(controller);
    ASSERT_TRUE(controller->emptyView());
    EXPECT_EQ(std::static_pointer_cast<LTErrorView>(controller->emptyView())->title(), "No threads");
    // The table holds its source weakly, hence the lock. While a notice is up it has none, and so
    // has no rows to draw behind the notice.
    EXPECT_EQ(controller->tableView()->dataSource().lock(), nullptr);
    // The overlay lies beside the table in the same parent, not inside it, so it does not scroll
    // with the content.
    EXPECT_EQ(controller->tableOverlayView()->superview(), controller->tableView()->superview());
    // The notice covers the table: white where rows would draw their lines.
    Ref<CGContext> screen = driver.renderScreen();
    // The converted point is used directly as a pixel index, which holds at a screen scale of 1.
    // At 2 it would have to be doubled.
    CGPoint corner = controller->emptyView()->convertPointToView(CGPointMake(4, 4), nullptr);
    EXPECT_TRUE(test::pixelNear(screen->pixelAt(size_t(corner.x), size_t(corner.y)), test::kWhite, 8));
    EXPECT_TRUE(driver.savePNG(test::picturePath("list-empty.png")));

    // Rows arrive: the notice and the emptied overlay go.
    controller->setDataSource(make<Rows>(textRows(3)));
    // The source is replaced while the screen is showing, so the notice has to be taken down by
    // that change alone, without another push.
    driver.runUntilIdle();
    EXPECT_FALSE(controller->emptyView());
    EXPECT_FALSE(controller->tableOverlayView());
    EXPECT_EQ(controller->tableView()->numberOfRowsInSection(0), 3);
}

TEST_F(TableControllerTest, LoadingAndErrorNoticesOnlyWhenThereAreNoRowsToShow) {
    auto model = make<ScriptedModel>();
    auto rows = make<Rows>(textRows(2));
    rows->setModel(model);
    controller->setDataSource(rows);
    show(controller);
    ASSERT_TRUE(controller->isShowingModel());
    EXPECT_TRUE(driver.savePNG(test::picturePath("list-rows.png")));

    model->start();
    // The loading state and its notice are separate: the controller knows that a load runs, but
    // rows already on screen are not covered for it.
    EXPECT_TRUE(controller->isShowingLoading());
    EXPECT_FALSE(controller->loadingView()) << "a reload over rows shows no notice";
    // The flag is lowered by hand because it belongs to the scripted model, and the base class's
    // failure notice cannot reach it.
    model->loading = false;
    model->didFailLoadWithError(Error("NSURLErrorDomain", -1009));
    EXPECT_FALSE(controller->errorView());

    // Without rows the same events cover the table.
    auto other = make<ScriptedModel>();
    // Not loaded yet, so the missing rows mean nothing is known so far. A loaded model without
    // rows would call for the empty notice instead.
    other->loaded = false;
    auto none = make<Rows>();
    none->setModel(other);
    controller->setDataSource(none);
    // The notice is checked right after start, without running the driver, so it has to be put up
    // within the call.
    other->start();
    auto loading = std::dynamic_pointer_cast<LTActivityLabel>(controller->loadingView());
    ASSERT_TRUE(loading);
    EXPECT_EQ(loading->text(), "Loading...");
    other->loading = false;
    // This domain and code together lead to the title about the connection, while the subtitle is
    // the general one.
    other->didFailLoadWithError(Error("NSURLErrorDomain", -1009));
    EXPECT_FALSE(controller->loadingView());
    auto error = std::dynamic_pointer_cast<LTErrorView>(controller->errorView());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->title(), "No Internet Connection");
    EXPECT_EQ(error->subtitle(), "Sorry, there was an error.");
    // The notices exclude each other: after a failure the list is still without rows, yet only the
    // error shows.
    EXPECT_FALSE(controller->emptyView());
    EXPECT_EQ(controller->tableView()->dataSource().lock(), nullptr);
}

TEST_F(TableControllerTest, BannerSlidesInAtTheBottomAndFadesOut) {
    controller->setDataSource(make<Rows>(textRows(3)));
    show(controller);
    auto banner = make<UILabel>();
    controller->setTableBannerView(banner);
    // Half a second lets the slide finish. Before that the frame may still be on its way up from
    // below the edge.
    driver.advanceClock(0.5);
    driver.runUntilIdle();
    CGRect overlay = controller->rectForOverlayView();
    EXPECT_EQ(banner->frame(), controller->rectForBannerView());
    EXPECT_EQ(banner->frame().size.height, 22);
    // The banner ends level with the overlay area. If that area ends at 416, a banner of 22 points
    // runs from 394 to 416.
    EXPECT_EQ(CGRectGetMaxY(banner->frame()), CGRectGetMaxY(overlay));
    // A view that takes no touches lets them through, so the rows under the banner can still be
    // tapped.
    EXPECT_FALSE(banner->isUserInteractionEnabled());

    controller->setTableBannerView(nullptr);
    // Passing null only starts the fade. The view stays attached until the animation ends, so the
    // clock must move before it is gone.
    EXPECT_TRUE(banner->superview()) << "still fading";
    driver.advanceClock(0.5);
    driver.runUntilIdle();
    EXPECT_FALSE(banner->superview());
}

TEST_F(TableControllerTest, CellMenuSlidesTheContentAsideAndBack) {
    controller->setDataSource(make<Rows>(textRows(3)));
    show(controller);
    controller->hideMenu(true); // nothing shown: nothing happens
    auto cell = controller->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    ASSERT_TRUE(cell);
    // The table hands out cells by their general type, and the link back to the controller exists
    // only on this subclass.
    auto* tableCell = dynamic_cast<LTTableViewCell*>(cell.get());
    ASSERT_TRUE(tableCell);
    EXPECT_EQ(tableCell->controller(), controller) << "cells know the screen they are on";
    const Ref<UILabel>& label = cell->textLabel();
    // Measured before the menu opens, because these are the values the slide starts from and must
    // come back to.
    CGFloat x = label->frame().origin.x;
    CGFloat width = cell->contentView()->frame().size.width;
    auto menu = make<UIView>(cell->contentView()->bounds());
    controller->showMenuForCell(menu, cell, false);
    // The first subview is the one drawn lowest, so the menu lies beneath the cell's own content
    // and appears as that content moves away.
    EXPECT_EQ(cell->contentView()->subviews().front(), menu);
    // The label moves left by the full content width. With a width of 320 and a label at 10 it
    // ends at -310, wholly outside the cell.
    EXPECT_EQ(label->frame().origin.x, x - width);
    controller->hideMenu(false);
    EXPECT_EQ(label->frame().origin.x, x);
    EXPECT_FALSE(menu->superview());
    EXPECT_FALSE(controller->menuView());
}

TEST_F(TableControllerTest, RowAnimationsPerIndexPathLength) {
    struct Case {
        const char* what;
        std::optional<NSIndexPath> animate;
        long rowsAfter;
    };
    // The table has counted 2 rows and the source then holds 3. A reload and an inserted row both
    // bring the table to 3. A path of three indexes tells the table nothing, so it keeps its count
    // of 2.
    const Case cases[] = {
        {"no path: reload", std::nullopt, 3},
        {"row", NSIndexPath::indexPathForRow(2, 0), 3},
        {"three indexes: no change", NSIndexPath::indexPathWithIndexes({0, 2, 1}), 2},
    };
    for (const auto& c : cases) {
        // A new screen for each case, so that the count left by one case cannot make the next one
        // pass.
        auto screen = make<ListController>();
        auto rows = make<Rows>(textRows(2));
        screen->setDataSource(rows);
        show(screen);
        // The row goes into the source before the controller is told. An insertion makes the table
        // ask for its counts again, and they must match: 2 rows and 1 inserted make 3.
        rows->items().push_back(LTTableTextItem::itemWithText("new"));
        rows->animate = c.animate;
        // The path given here is the same in each case. What differs is the answer of the data
        // source, so that answer alone decides the outcome.
        screen->modelDidChangeObject(*rows, rows->items().back(), NSIndexPath::indexPathForRow(2, 0),
                                     LTTableViewController::RowChange::Insert);
        EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), c.rowsAfter) << c.what;
        app->navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }

    // A section path inserts the section.
    auto screen = make<ListController>();
    // A string opens a section and the objects after it are its rows, so this makes one section
    // with one row.
    auto sections = LTSectionedDataSource::dataSourceWithObjects({"A", LTTableTextItem::itemWithText("a")});
    screen->setDataSource(sections);
    show(screen);
    // Titles and row lists are separate and matched by position, so both get a second entry before
    // the controller is told of the section.
    auto titles = *sections->sections();
    titles.push_back("B");
    sections->setSections(titles);
    auto lists = sections->items();
    lists.push_back({LTTableTextItem::itemWithText("b")});
    sections->setItems(lists);
    // A path with a single index names a section, here the second one. No object goes with it.
    screen->modelDidChangeObject(*sections, nullptr, NSIndexPath::indexPathWithIndex(1),
                                 LTTableViewController::RowChange::Insert);
    EXPECT_EQ(screen->tableView()->numberOfSections(), 2);
}

TEST_F(TableControllerTest, RestoredOffsetStaysWithinTheContent) {
    controller->setDataSource(make<Rows>(textRows(40)));
    show(controller);
    UITableView& table = *controller->tableView();
    // The lowest offset that still fills the screen. Content of 1760 points in a table of 416
    // gives 1344.
    CGFloat bottom = table.contentSize().height - table.bounds().size.height;
    // Makes sure the saved offset of 100 really lies within the content, otherwise the first case
    // would be held back like the second.
    ASSERT_GT(bottom, 100);
    struct Case {
        const char* what;
        double saved;
        CGFloat expected;
    };
    // A saved 100000 is brought down to bottom and -300 up to 0. A saved 0 leaves the table where
    // it is, so the result there is the starting 37.
    const Case cases[] = {
        {"within", 100, 100}, {"beyond the content", 100000, bottom}, {"zero is not applied", 0, 37},
        {"above the top", -300, 0},
    };
    for (const auto& c : cases) {
        // The start is a value no case saves, so an offset left alone can be told from one set to
        // 0.
        table.setContentOffset(CGPointMake(0, 37));
        controller->restoreView(Dictionary{{"scrollOffsetY", c.saved}});
        EXPECT_EQ(table.contentOffset().y, c.expected) << c.what;
    }
    Dictionary saved;
    controller->persistView(saved);
    // The last case left the table at the top, so 0 is what gets saved, under the key that
    // restoreView reads.
    EXPECT_EQ(saved.find("scrollOffsetY")->doubleValue(), 0);

    // Short content never scrolls.
    auto shortList = make<ListController>();
    // Two rows are shorter than the screen, so the lowest offset comes out negative. The result
    // has to be 0, not that negative number.
    shortList->setDataSource(make<Rows>(textRows(2)));
    show(shortList);
    shortList->restoreView(Dictionary{{"scrollOffsetY", 250.0}});
    EXPECT_EQ(shortList->tableView()->contentOffset().y, 0);
}

// Records the actions rows send.
class Actions : public Object {
public:
    // The cast is unchecked and holds because this selector is set only on a text item. Another
    // kind of item needs its own method.
    void tapped(LTTableItem& item) { log.push_back(static_cast<LTTableTextItem&>(item).text()); }
    std::vector<std::string> log;
};

class VetoingController : public ListController {
public:
    // Refuses each address, so a row with both an address and an action has to fall back to the
    // action.
    bool shouldOpenURL(const std::string&) override { return false; }
};

TEST_F(TableControllerTest, SelectionSendsTheActionWhenTheURLIsRefusedAndMorePagesTheModel) {
    auto screen = make<VetoingController>();
    auto actions = make<Actions>();
    auto linked = LTTableTextItem::itemWithText("linked");
    linked->setURL("https://example.com/");
    linked->setDelegate(actions);
    linked->setSelector(LTTableLinkedItem::selector(&Actions::tapped));
    auto more = LTTableMoreButton::itemWithText<LTTableMoreButton>("Load More");
    auto model = make<ScriptedModel>();
    // The order gives the rows tapped below: the linked item is row 0 and the more button is row
    // 1.
    auto rows = make<Rows>(std::vector<Ref<Object>>{linked, more});
    rows->setModel(model);
    screen->setDataSource(rows);
    show(screen);
    UITableView& table = *screen->tableView();
    auto delegate = screen->tableDelegate();
    // The delegate is called directly, so the test covers what a selection does and not how a
    // touch becomes one.
    delegate->tableViewDidSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(actions->log, std::vector<std::string>{"linked"});
    delegate->tableViewDidSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(1, 0));
    EXPECT_TRUE(more->isLoading());
    // Selecting the row reaches load on the scripted model, which only counts, so the button stays
    // in its loading state afterwards.
    EXPECT_EQ(model->loads, 1) << "a more row without a model of its own pages the screen's";
}

TEST_F(TableControllerTest, TurningOnVariableHeightsReplacesTheDelegateAtTheNextShow) {
    controller->setDataSource(make<Rows>(textRows(3)));
    show(controller);
    EXPECT_FALSE(std::dynamic_pointer_cast<LTTableViewVarHeightDelegate>(controller->tableDelegate()));
    // The switch alone does not swap the delegate. The new source set next makes the controller
    // show its content again, and the swap happens then.
    controller->setVariableHeightRows(true);
    controller->setDataSource(make<Rows>(textRows(4)));
    driver.runUntilIdle();
    EXPECT_TRUE(std::dynamic_pointer_cast<LTTableViewVarHeightDelegate>(controller->tableDelegate()));
    // The table's hold on its delegate is weak, so it has to be pointed at the new one, or it
    // would be left with none once the old one goes.
    EXPECT_EQ(controller->tableView()->delegate().lock(), controller->tableDelegate());
}

// The two keyboard methods become public here, so the test can call them in an order that real
// fields would not easily produce.
class KeyboardController : public ListController {
public:
    using LTTableViewController::keyboardDidAppear;
    using LTTableViewController::keyboardWillDisappear;
};

TEST_F(TableControllerTest, TheKeyboardGoingNeverLeavesTheTableTallerThanTheScreen) {
    auto screen = make<KeyboardController>();
    screen->setDataSource(make<Rows>(textRows(30)));
    show(screen);
    UITableView& table = *screen->tableView();
    CGFloat full = table.frame().size.height;
    // The table fills the view before the keys come, which makes full the most it may ever get
    // back.
    ASSERT_EQ(full, screen->view()->bounds().size.height);
    CGRect keyboard = CGRectMake(0, 0, 320, 216);
    screen->keyboardDidAppear(false, keyboard);
    // Only the keyboard's height counts: a table of 416 points would be left with 200.
    EXPECT_EQ(table.frame().size.height, full - 216);
    screen->keyboardWillDisappear(false, keyboard);
    EXPECT_EQ(table.frame().size.height, full);
    // Entered with the keyboard already up elsewhere: nothing to give back.
    screen->keyboardWillDisappear(false, keyboard);
    // A second goodbye without a new appearance must add nothing. Adding the height blindly would
    // make the table 216 points taller than the view.
    EXPECT_EQ(table.frame().size.height, full);
}

// The keyboard shown again at another size (a field with a taller input
// view takes over), then gone while another screen is on top: the table
// gets back exactly what it gave, whole again when its screen returns.
TEST_F(TableControllerTest, TheTableIsWholeOnceTheKeyboardGoesWhateverCameBetween) {
    // Unlike the test before, nothing is called by hand here: fields taking and leaving focus
    // bring the keyboard notices to the controller.
    controller->setAutoresizesForKeyboard(true);
    controller->setDataSource(make<Rows>(textRows(30)));
    show(controller);
    UITableView& table = *controller->tableView();
    const CGFloat whole = table.frame().size.height;
    auto field = make<UITextField>(CGRectMake(0, 0, 200, 30));
    auto tallField = make<UITextField>(CGRectMake(0, 40, 200, 30));
    // An input view takes the place of the keys while its field has focus, so moving between the
    // two fields changes the height in use.
    tallField->setInputView(make<UIView>(CGRectMake(0, 0, 320, 260)));
    controller->view()->addSubview(field);
    controller->view()->addSubview(tallField);

    ASSERT_TRUE(field->becomeFirstResponder());
    driver.runUntilIdle();
    const CGFloat withKeyboard = table.frame().size.height;
    ASSERT_LT(withKeyboard, whole);
    // Focus moves straight from one field to the other, so the second height replaces the first.
    // If both were taken off, the last check of this test would fail.
    ASSERT_TRUE(tallField->becomeFirstResponder());
    driver.runUntilIdle();
    EXPECT_LT(table.frame().size.height, withKeyboard) << "the taller input takes more room";

    auto next = make<ListController>();
    next->setDataSource(make<Rows>(textRows(3)));
    show(next);
    // The input goes while another screen covers this one, so the covered table must be put right
    // by the time it returns.
    tallField->resignFirstResponder();
    driver.runUntilIdle();
    app->navigation->popViewControllerAnimated(false);
    driver.runUntilIdle();
    // An exact comparison, since any rounding or height counted twice would stay with the table
    // for as long as the screen lives.
    EXPECT_EQ(table.frame().size.height, whole);
}

// A list screen that turns with the device.
class TurningListController : public ListController {
public:
    // Without this a pushed screen would refuse to turn, and the landscape cases would run in
    // portrait.
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) override { return true; }
};

// The keys, or an input view in their place, come up in portrait or
// landscape and are turned while up or not: once they go, the table lies
// exactly as on a screen opened in the orientation it ends in, and rows
// draw down to its bottom. The date picker's panel (with its bar) and a
// fixed panel taller than the landscape screen leave less than nothing.
TEST_F(TableControllerTest, OnceTheKeysGoTheTableLiesAsWhenOpenedWhateverTurnedWhileTheyWereUp) {
    enum class Input { Keys, DatePicker, TallPanel };
    struct Case {
        const char* name;
        Input input;
        UIInterfaceOrientation opened;
        // Turns made while the keys are up, in order. An empty list means the keys go as they
        // came, and {L, P} starts and ends in portrait.
        std::vector<UIInterfaceOrientation> turns;
    };
    constexpr UIInterfaceOrientation P = UIInterfaceOrientationPortrait;
    constexpr UIInterfaceOrientation L = UIInterfaceOrientationLandscapeRight;
    const Case cases[] = {
        {"keys, portrait", Input::Keys, P, {}},
        {"keys, landscape", Input::Keys, L, {}},
        {"keys, portrait turned and back", Input::Keys, P, {L, P}},
        {"keys, portrait turned", Input::Keys, P, {L}},
        {"keys, landscape turned", Input::Keys, L, {P}},
        {"date picker, portrait", Input::DatePicker, P, {}},
        {"date picker, landscape", Input::DatePicker, L, {}},
        {"date picker, portrait turned and back", Input::DatePicker, P, {L, P}},
        {"date picker, landscape turned and back", Input::DatePicker, L, {P, L}},
        {"date picker, portrait turned", Input::DatePicker, P, {L}},
        {"tall panel, landscape", Input::TallPanel, L, {}},
        {"tall panel, portrait turned and back", Input::TallPanel, P, {L, P}},
        {"tall panel, landscape turned", Input::TallPanel, L, {P}},
    };
    // Under every case a screen that turns, so that each opens turned.
    auto under = make<TurningListController>();
    // One row will do, as this screen only has to lie under the others and let the device turn.
    under->setDataSource(make<Rows>(textRows(1)));
    show(under);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        driver.rotate(c.opened);
        // A screen that refused the turn would leave the bar as it was, and the case would then
        // test the wrong orientation.
        ASSERT_EQ(driver.application()->statusBarOrientation(), c.opened);
        auto screen = make<TurningListController>();
        screen->setAutoresizesForKeyboard(true);
        screen->setDataSource(make<Rows>(textRows(40)));
        show(screen);
        auto field = make<UITextField>(CGRectMake(0, 0, 200, 30));
        if (c.input == Input::DatePicker) {
            auto picker = make<UIDatePicker>(CGRectMake(0, 0, 320, 216));
            // A flexible panel may be resized when the device turns, so the height taken from the
            // table can change while the keys are up.
            picker->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
            field->setInputView(picker);
            // The bar adds its 44 points to the picker's 216, so the panel asks for 260 in all
            // before any resizing.
            field->setInputAccessoryView(make<UIView>(CGRectMake(0, 0, 320, 44)));
        } else if (c.input == Input::TallPanel) {
            // No resizing mask is set, so this panel keeps its 300 points in landscape too, where
            // less height than that is left.
            field->setInputView(make<UIView>(CGRectMake(0, 0, 320, 300)));
        }
        screen->view()->addSubview(field);
        UITableView& table = *screen->tableView();
        // Taken before the field gets focus, as the height that the keys must visibly reduce.
        const CGFloat opened = table.frame().size.height;

        ASSERT_TRUE(field->becomeFirstResponder());
        driver.runUntilIdle();
        EXPECT_LT(table.frame().size.height, opened) << "room made for the keys";
        EXPECT_EQ(table.frame().origin.y, 0) << "the table keeps its place under the keys";
        for (UIInterfaceOrientation turn : c.turns) {
            driver.rotate(turn);
            ASSERT_EQ(driver.application()->statusBarOrientation(), turn);
            EXPECT_EQ(table.frame().origin.y, 0) << "turned with the keys up";
            // Only the limit is checked here, as the height left over depends on the panel and the
            // orientation. What matters is that the table does not reach below its view.
            EXPECT_LE(CGRectGetMaxY(table.frame()), screen->view()->bounds().size.height);
        }
        field->resignFirstResponder();
        driver.runUntilIdle();

        // A second screen, opened without keys in the orientation the case ended in, supplies the
        // expected frame, so no sizes need to be written down for bars or orientations.
        auto fresh = make<TurningListController>();
        fresh->setDataSource(make<Rows>(textRows(40)));
        show(fresh);
        // Copied by value, so it stays valid after the fresh screen is popped. The pop brings the
        // tested table back on screen before the comparison.
        const CGRect expected = fresh->tableView()->frame();
        app->navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
        // Compared as text so that a failure prints both rectangles in readable form.
        EXPECT_EQ(NSStringFromCGRect(table.frame()), NSStringFromCGRect(expected));
        // The rows reach the table's bottom edge, wherever it is scrolled.
        for (CGFloat offset : {CGFloat(0), table.contentSize().height - table.bounds().size.height}) {
            table.setContentOffset(CGPointMake(0, offset));
            // Moving the offset only marks the table for layout. The cells for the new place exist
            // after this call, and visibleCells is read next.
            table.layoutIfNeeded();
            CGFloat drawn = 0;
            for (const Ref<UITableViewCell>& cell : table.visibleCells())
                drawn = std::max(drawn, CGRectGetMaxY(cell->frame()));
            // Cell frames are in content coordinates, so the visible bottom is the offset plus the
            // height. At offset 0 with a height of 416, rows of 44 must reach down to at least the
            // tenth, which ends at 440.
            EXPECT_GE(drawn, offset + table.bounds().size.height) << "rows drawn at offset " << offset;
        }
        // The distance of c from the start of the array is its index, so each case gets its own
        // picture: the sixth is list-after-keys-picker-5.png. This works only while the loop takes
        // c by reference.
        EXPECT_TRUE(driver.savePNG(test::picturePath(std::string("list-after-keys-") +
                                                     (c.input == Input::Keys ? "keys" : c.input == Input::DatePicker ? "picker" : "panel") +
                                                     "-" + std::to_string(&c - cases) + ".png")));
        app->navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }
    // Leaves the device upright whichever case happens to be last in the list.
    driver.rotate(UIInterfaceOrientationPortrait);
}

class DragRefreshTest : public TableControllerTest {
protected:
    void SetUp() override {
        // The app must be running before anything is shown, and dragRefresh must be set before
        // show, because the delegate is chosen when it is created.
        TableControllerTest::SetUp();
        model = make<ScriptedModel>();
        auto rows = make<Rows>(textRows(30));
        rows->setModel(model);
        controller->dragRefresh = true;
        controller->setDataSource(rows);
        show(controller);
        delegate = std::dynamic_pointer_cast<LTTableViewDragRefreshDelegate>(controller->tableDelegate());
        ASSERT_TRUE(delegate);
        // Observed last, so nothing posted during the set-up is counted. The token is also the
        // last member and is therefore destroyed first, before the counter it writes to.
        token = NotificationCenter::defaultCenter().observe(kLTDragRefreshTableReloadNotification,
                                                            [this](const Notification&) { ++notifications; });
    }

    // Pulls the list down until the content sits at offsetY, holding still.
    void pullTo(CGFloat offsetY) {
        CGPoint start = driver.screenCenter(*controller->tableView());
        driver.sendTouches(UITouchPhaseBegan, {start});
        // The first 20 points get the drag recognised. How far the content moved for them is read
        // back afterwards instead of being assumed.
        CGPoint begun{start.x, start.y + 20};
        driver.sendTouches(UITouchPhaseMoved, {begun});
        CGFloat travel = controller->tableView()->contentOffset().y;
        // Past the top the content follows the finger at half speed.
        driver.sendTouches(UITouchPhaseMoved, {CGPointMake(start.x, begun.y + (travel - offsetY) * 2)});
        // A second without movement takes the speed out of the drag, so letting go does not throw
        // the list.
        driver.advanceClock(1);
    }
    void release() {
        driver.sendTouches(UITouchPhaseEnded, {driver.screenCenter(*controller->tableView())});
    }

    Ref<ScriptedModel> model;
    Ref<LTTableViewDragRefreshDelegate> delegate;
    int notifications = 0;
    ObservationToken token;
};

TEST_F(DragRefreshTest, ReleasingAtSixtyFivePointsOrMoreReloadsOnce) {
    struct Case {
        CGFloat offset;
        int status;
        bool reloads;
    };
    // -65 itself leaves the status as it was, but releasing there reloads.
    const Case cases[] = {{-64, 1, false}, {-66, 0, true}, {-65, 0, true}};
    for (const auto& c : cases) {
        // All cases share one model and one counter, so both start again from zero.
        model->loads = 0;
        notifications = 0;
        delegate->headerView()->setStatus(c.offset == -65 ? 0 : 1);
        pullTo(c.offset);
        // Compared exactly, because the cases lie one point apart and a small error in the pull
        // would test the wrong side of the limit.
        ASSERT_EQ(controller->tableView()->contentOffset().y, c.offset);
        EXPECT_EQ(delegate->headerView()->status(), c.status) << c.offset;
        EXPECT_TRUE(LTURLRequestQueue::mainQueue()->suspended()) << "held while dragging";
        release();
        // The scripted model does not begin loading, so the list springs back after each release
        // and the next case starts at rest.
        EXPECT_EQ(model->loads, c.reloads ? 1 : 0) << c.offset;
        EXPECT_EQ(notifications, c.reloads ? 1 : 0) << c.offset;
        // The queue is let go only when the list has stopped, so the spring back needs time to run
        // out first.
        driver.advanceClock(2);
        driver.runUntilIdle();
        EXPECT_FALSE(LTURLRequestQueue::mainQueue()->suspended()) << "let go at rest";
    }
}

// The arrow points the way to pull ("Pull down", down), and turns to point
// up once letting go would refresh: its wide head is at the bottom, then at
// the top, of the box it is drawn in.
TEST_F(DragRefreshTest, TheArrowPointsDownWhilePullingAndTurnsUpWhenLettingGoWouldRefresh) {
    // How wide the blue arrow is across a line at `fraction` of its box.
    auto widthAt = [&](CGFloat fraction) {
        const Ref<UIImageView>& arrow = delegate->headerView()->arrowImage();
        // The box is in window points, matching the screen picture, so the check follows the arrow
        // wherever the pull has moved it.
        CGRect box = arrow->convertRectToView(arrow->bounds(), nullptr);
        Ref<CGContext> shot = driver.renderScreen();
        CGFloat scale = shot->scaleFactor();
        int width = 0;
        CGFloat y = box.origin.y + box.size.height * fraction;
        // Steps by one pixel, not one point: at a scale of 2 the step is 0.5. The result is
        // therefore a count of pixels.
        for (CGFloat x = box.origin.x; x < CGRectGetMaxX(box); x += 1 / scale) {
            RGBA8 p = shot->pixelAt(size_t(x * scale), size_t(y * scale));
            // Adds 1 for each clearly blue pixel. The header's own blue-grey has blue only 11
            // above red (237 against 226), so it is not counted. The sum is done as int and cannot
            // wrap.
            width += p.b > p.r + 60;
        }
        return width;
    };
    struct Case {
        CGFloat offset;
        const char* status;
        bool down;
    } cases[] = {{-50, "Pull down to update...", true}, {-80, "Release to update...", false}};
    for (const Case& c : cases) {
        pullTo(c.offset);
        // Gives the arrow time to finish turning, since a picture taken halfway would show it
        // lying aslant.
        driver.advanceClock(1);
        ASSERT_EQ(delegate->headerView()->statusLabel()->text(), c.status);
        // The two lines are equally far from the middle of the box, so turning the arrow over
        // swaps the two widths.
        int top = widthAt(0.3), bottom = widthAt(0.7);
        // The head must be more than twice as wide as the shaft: 20 pixels against 8 pass, 20
        // against 10 do not. An arrow that is not drawn gives 0 on both lines and fails as well.
        EXPECT_GT(c.down ? bottom : top, 2 * (c.down ? top : bottom))
            << c.status << ": across the top " << top << ", across the bottom " << bottom;
        release();
        // The list has to be back at rest, or the next pull would start from a moving offset.
        driver.advanceClock(2);
    }
}

TEST_F(DragRefreshTest, LoadHoldsTheHeaderInViewAndFinishingDatesIt) {
    pullTo(-80);
    EXPECT_EQ(delegate->headerView()->statusLabel()->text(), "Release to update...");
    // The revealed strip above the first row is the refresh header's blue-grey.
    Ref<CGContext> screen = driver.renderScreen();
    // Rows begin at 0 and the pull shows the content from -80 on, so -70 lies in the revealed
    // strip, 10 points below its upper edge.
    CGPoint strip = controller->tableView()->convertPointToView(CGPointMake(4, -70), nullptr);
    EXPECT_TRUE(test::pixelNear(screen->pixelAt(size_t(strip.x), size_t(strip.y)), RGBA8{226, 231, 237, 255}, 6));
    EXPECT_TRUE(driver.savePNG(test::picturePath("list-release-to-update.png")));
    release();
    // The release only raised the model's count. Starting the load is up to the test, and this is
    // what moves the header to its loading state.
    model->start();
    EXPECT_EQ(delegate->headerView()->status(), 2);
    // The extra inset keeps 60 points above the first row open, so the header stays in view after
    // the list has sprung back.
    EXPECT_EQ(controller->tableView()->contentInset().top, 60);

    // Pulling while it loads changes nothing and starts nothing.
    model->loads = 0;
    driver.advanceClock(2);
    driver.runUntilIdle();
    // Well past the limit, so a header that was not loading would change its status to 0 here and
    // reload on release.
    pullTo(-90);
    EXPECT_EQ(delegate->headerView()->status(), 2);
    release();
    EXPECT_EQ(model->loads, 0);

    model->finish();
    // The inset closes in an animation, so the clock has to move before the header is expected to
    // be gone.
    driver.advanceClock(1);
    driver.runUntilIdle();
    EXPECT_EQ(delegate->headerView()->status(), 1);
    EXPECT_EQ(delegate->headerView()->statusLabel()->text(), "Pull down to update...");
    EXPECT_EQ(controller->tableView()->contentInset().top, 0);
    EXPECT_TRUE(delegate->headerView()->lastUpdatedDate());
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix. The date after it differs from run to run.
    EXPECT_EQ(delegate->headerView()->lastUpdatedLabel()->text().rfind("Last updated: ", 0), 0u);
}

TEST_F(DragRefreshTest, PoppingMidDragLetsTheQueueGo) {
    pullTo(-30);
    // The finger is still down and no release follows, so the end of the drag cannot be what lets
    // the queue go.
    ASSERT_TRUE(LTURLRequestQueue::mainQueue()->suspended());
    app->navigation->popViewControllerAnimated(false);
    delegate.reset();
    // The fixture's own references are dropped so that screen and delegate can really be
    // destroyed. The queue is shared by the whole app, and left suspended it would hold up the
    // requests of other screens.
    controller.reset();
    driver.runUntilIdle();
    EXPECT_FALSE(LTURLRequestQueue::mainQueue()->suspended());
}

} // namespace
} // namespace zd
