// The thumbnail grid: rows of as many thumbnails as fit the width, the row
// that loads more, rotation, and what a picked photo does with and without
// a delegate.
#include "lattice/controls/LTThumbView.h"
#include "lattice/photos/LTThumbsTableViewCell.h"
#include "lattice/photos/LTThumbsViewController.h"
#include "lattice/photos/tests/support/PhotoApp.h"
#include "lattice/photos/tests/support/TestPhotos.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableViewDataSource.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITestDriver.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

using test::TestPhotoSource;

// Stands in for an owner that picks photos. It notes the index of each photo picked and answers
// the navigation question with whatever the test put in navigate.
class Picker : public LTThumbsViewControllerDelegate {
public:
    // Three answers are possible: true, false, or unset for a delegate that has no opinion, which
    // is not the same as false.
    std::optional<bool> navigate;
    std::vector<int> picked;
    void thumbsViewControllerDidSelectPhoto(LTThumbsViewController&, const Ref<LTPhoto>& photo) override {
        picked.push_back(photo->index());
    }
    std::optional<bool> thumbsViewControllerShouldNavigateToPhoto(LTThumbsViewController&,
                                                                  const Ref<LTPhoto>&) override {
        return navigate;
    }
};

class ThumbsGridTest : public ::testing::Test {
protected:
    void SetUp() override { driver.start(app); }
    // Works on the member grid, so a test that wants a fresh one must replace the member first.
    // The source and delegate go in before the push, so the grid has both when it comes on screen,
    // and the run to idle settles the push before a caller counts rows. A null delegate is
    // skipped, not set, so it does not clear one set earlier.
    Ref<LTThumbsViewController> show(const Ref<TestPhotoSource>& source, const Ref<Picker>& delegate = nullptr) {
        grid->setPhotoSource(source);
        if (delegate) grid->setDelegate(delegate);
        app->navigation->pushViewController(grid, false);
        driver.runUntilIdle();
        return grid;
    }
    long rows() { return grid->tableView()->numberOfRowsInSection(0); }
    // Asks the data source directly, so the answer does not depend on the row having a cell.
    Ref<Object> object(long row) {
        return grid->dataSource()->tableViewObjectForRowAtIndexPath(*grid->tableView(), NSIndexPath::indexPathForRow(row, 0));
    }
    // The thumbnails each photo row shows (hidden ones left out).
    std::vector<int> shownPerRow() {
        std::vector<int> counts;
        for (long row = 0; row < rows(); ++row) {
            auto cell = std::dynamic_pointer_cast<LTThumbsTableViewCell>(
                grid->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
            // The load-more row is no thumbnail cell and adds no count, nor does a row whose cell
            // is null. With 10 of 25 photos rows() is 4 but only three counts come back, so a
            // position in the result matches a row number only while no earlier row was skipped.
            if (!cell) continue;
            int shown = 0;
            for (const auto& view : cell->thumbViews()) shown += view->isHidden() ? 0 : 1;
            counts.push_back(shown);
        }
        return counts;
    }
    // Unlike shownPerRow, this counts hidden views too, so thumbnails left over from a wider
    // layout show up here.
    std::vector<size_t> viewsPerRow() {
        std::vector<size_t> counts;
        for (const auto& cell : grid->tableView()->visibleCells())
            if (auto* row = dynamic_cast<LTThumbsTableViewCell*>(cell.get())) counts.push_back(row->thumbViews().size());
        return counts;
    }

    // Members are built in this order and destroyed in reverse, so the driver exists before the
    // app and grid and outlives the fixture's references to them.
    UITestDriver driver;
    Ref<test::PhotoApp> app = make<test::PhotoApp>();
    Ref<LTThumbsViewController> grid = make<LTThumbsViewController>();
};

TEST_F(ThumbsGridTest, TenPhotosFillRowsOfFourAndADeclaredRestAddsTheLoadMoreRow) {
    auto source = TestPhotoSource::withPhotos(10);
    // Ten photos at four a row take three rows (4, 4, 2), and the declared 15 beyond them bring
    // the fourth.
    source->declared = 25;
    show(source);
    ASSERT_EQ(rows(), 4);
    EXPECT_EQ(shownPerRow(), (std::vector<int>{4, 4, 2}));
    auto more = std::dynamic_pointer_cast<LTTableMoreButton>(object(3));
    ASSERT_TRUE(more);
    EXPECT_EQ(more->text(), "Load More Photos...");
    EXPECT_EQ(more->subtitle(), "Showing 10 of 25 Photos");
    // Row 1 starts at photo 1 * 4 = 4.
    EXPECT_EQ(object(1), source->photoAtIndex(4)) << "a row's object is its first photo";

    ASSERT_TRUE(driver.tap("Load More Photos..."));
    EXPECT_EQ(source->loads, 1);
}

TEST_F(ThumbsGridTest, RotatingReloadsTheRowsAtSixColumnsAndBackAtFour) {
    // Twelve divides evenly by four and by six, so the rows are full both ways: three of four
    // upright, two of six across. No count is declared beyond the loaded photos, so no load-more
    // row joins them.
    show(TestPhotoSource::withPhotos(12));
    EXPECT_EQ(rows(), 3);
    driver.rotate(UIInterfaceOrientationLandscapeRight);
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(shownPerRow(), (std::vector<int>{6, 6}));
    driver.rotate(UIInterfaceOrientationPortrait);
    EXPECT_EQ(rows(), 3);
    for (size_t views : viewsPerRow()) EXPECT_EQ(views, 4u);
}

TEST_F(ThumbsGridTest, ADelegateGetsThePickAndMayKeepTheGridFromOpeningABrowser) {
    struct Case {
        const char* name;
        bool withDelegate;
        std::optional<bool> navigate;
        const char* top;
    };
    const Case cases[] = {
        {"no delegate opens a browser", false, std::nullopt, "LTPhotoViewController"},
        {"a delegate that says no", true, false, "LTThumbsViewController"},
        {"a delegate without an answer", true, std::nullopt, "LTPhotoViewController"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new grid for each case keeps the delegate and navigation item of the case before from
        // carrying over.
        grid = make<LTThumbsViewController>();
        auto picker = make<Picker>();
        picker->navigate = c.navigate;
        show(TestPhotoSource::withPhotos(3), c.withDelegate ? picker : nullptr);
        EXPECT_EQ(grid->navigationItem()->hidesBackButton(), c.withDelegate);
        EXPECT_EQ(grid->navigationItem()->rightBarButtonItem() != nullptr, c.withDelegate) << "Done";

        // The thumbnail is found by its address: photo index 2 in version 4, as withPhotos spells
        // it. The cast drops const because the search hands out const views.
        auto views = driver.findViews([](const UIView& v) {
            auto* thumb = dynamic_cast<const LTThumbView*>(&v);
            return thumb && const_cast<LTThumbView*>(thumb)->thumbURL() == "test://photo2-4";
        });
        ASSERT_EQ(views.size(), 1u);
        ASSERT_TRUE(driver.tap(views.front()));
        // The picker is made in every case but attached only in some, so without a delegate its
        // list must stay empty.
        EXPECT_EQ(picker->picked, c.withDelegate ? std::vector<int>{2} : std::vector<int>{});
        EXPECT_EQ(UITestDriver::className(*app->navigation->topViewController()), c.top);
        // Back to the bare root, and idle, before the next case pushes its own grid.
        app->navigation->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

} // namespace
} // namespace zd
