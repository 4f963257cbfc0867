// The app's shared rows: where a button row puts its buttons and caption
// (portrait and landscape, and turned from one to the other) and how high
// it is, that its actions hold their targets weakly, that its cells are
// never reused, and where a forum row puts its icon and name.
#include "screens/common/ButtonTableItem.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/common/ForumTableItem.h"
#include "screens/common/ViewRowCells.h"

#include "lattice/controls/LTButton.h"
#include "lattice/views/LTImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "platform/foundation/tests/support/TestFolder.h"
#include "platform/ui/tests/support/EmptyWindowApp.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

using EmptyApp = test::EmptyWindowApp;

class Pager : public Object {
public:
    void next() { ++taps; }
    int taps = 0;
};

class RowTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver.start(make<EmptyApp>());
        // Only the markup and button styles are asked for: no data manager is needed.
        LTStyleSheet::setGlobalStyleSheet(make<DefaultStyleSheet>());
    }
    void TearDown() override { LTStyleSheet::setGlobalStyleSheet(nullptr); }

    // A forum row's icon asks the data manager, which opens the forum store:
    // one of this test's own, not the one every test shares.
    test::TestFolder folder{"rows"};
    UITestDriver driver;
    Ref<UITableView> table = make<UITableView>(CGRectMake(0, 0, 320, 480));
};

// A row places its buttons and caption from its own width whenever it lays
// out: opened at one width and turned to the other, as a table resizes its
// rows on a turn, it lies as one opened at the new width.
TEST_F(RowTest, ButtonRowsPlaceButtonsAndCaption) {
    struct Case {
        const char* what;
        bool left, centre, right;
        const char* caption;
        bool landscape;
        CGFloat height, captionY;
    };
    const Case cases[] = {
        {"left and right", true, false, true, nullptr, false, 60, -1},
        {"caption only", false, false, false, "No more pages", false, 60, 10},
        {"centre and caption", false, true, false, "Page 2 of 3", false, 95, 50},
        {"centre in landscape", false, true, false, nullptr, true, 60, -1},
        {"all three and a caption in landscape", true, true, true, "Page 2 of 3", true, 95, 50},
        {"empty caption with a button", true, false, false, "", false, 60, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<Pager> pager = make<Pager>();
        Ref<ButtonTableItem> item = make<ButtonTableItem>();
        if (c.left) item->setLeftButtonText(UIAction(pager, &Pager::next), "Previous Page");
        if (c.centre) item->setCenterButtonText(UIAction(pager, &Pager::next), "Reload");
        if (c.right) item->setRightButtonText(UIAction(pager, &Pager::next), "Next Page");
        if (c.caption) item->setCaption(std::string(c.caption));
        EXPECT_EQ(ButtonTableItemCell::tableViewRowHeightForObject(*table, item), c.height);

        Ref<ButtonTableItemCell> cell = make<ButtonTableItemCell>(UITableViewCellStyleDefault, "ButtonTableItemCell");
        EXPECT_EQ(cell->reuseIdentifier(), "");
        cell->setObject(item);
        EXPECT_EQ(cell->lButton()->isHidden(), !c.left);
        EXPECT_EQ(cell->cButton()->isHidden(), !c.centre);
        EXPECT_EQ(cell->rButton()->isHidden(), !c.right);
        EXPECT_EQ(cell->caption()->isHidden(), c.caption == nullptr);
        const CGFloat opened = c.landscape ? 480 : 320, turned = c.landscape ? 320 : 480;
        for (CGFloat width : {opened, turned}) {
            SCOPED_TRACE(width == opened ? "opened" : "turned");
            cell->setFrame(CGRectMake(0, 0, width, c.height));
            cell->layoutIfNeeded();
            if (c.left) {
                EXPECT_EQ(cell->lButton()->frame().origin.x, 10);
                EXPECT_EQ(cell->lButton()->frame().origin.y, 10);
                EXPECT_EQ(cell->lButton()->frame().size.width, 125);
            }
            if (c.right) {
                EXPECT_EQ(cell->rButton()->frame().size.width, 125);
                EXPECT_EQ(CGRectGetMaxX(cell->rButton()->frame()), width - 20);
                EXPECT_EQ(cell->rButton()->frame().origin.y, 10);
            }
            if (c.centre) {
                const CGRect frame = cell->cButton()->frame();
                EXPECT_GT(frame.size.width, 0);
                EXPECT_NEAR(CGRectGetMidX(frame), width / 2, 1);
                EXPECT_EQ(cell->cButton()->titleForState(UIControlStateNormal), "Reload");
            }
            if (c.caption) {
                EXPECT_EQ(cell->caption()->frame().origin.y, c.captionY);
                EXPECT_EQ(cell->caption()->frame().size.width, width);
            }
        }

        // A tap reaches the target while it lives, and nothing after it has gone.
        const Ref<LTButton>& shown = c.left ? cell->lButton() : c.centre ? cell->cButton() : cell->rButton();
        if (c.left || c.centre || c.right) {
            shown->sendActionsForControlEvents(UIControlEventTouchUpInside);
            EXPECT_EQ(pager->taps, 1);
            pager.reset();
            shown->sendActionsForControlEvents(UIControlEventTouchUpInside);
        }
    }
}

TEST_F(RowTest, ForumRowsPlaceIconAndName) {
    struct Case {
        const char* what;
        const char* imageURL;
        bool large;
        CGRect icon, caption;
    };
    const Case cases[] = {
        {"no icon", "", false, CGRectMake(10, 15, 24, 24), CGRectMake(44, 10, 270, 30)},
        {"small", "bundle://Lattice.bundle/images/blueArrow.png", false, CGRectMake(10, 15, 24, 24),
         CGRectMake(44, 10, 270, 30)},
        {"large", "bundle://Lattice.bundle/images/blueArrow.png", true, CGRectMake(5, 5, 40, 40),
         CGRectMake(61, 10, 249, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<ForumTableItem> item = ForumTableItem::itemWithCaption("General Discussion", c.imageURL, "zd://forum/2");
        item->setLargeImage(c.large);
        EXPECT_EQ(ForumTableItemCell::tableViewRowHeightForObject(*table, item), 50);
        Ref<ForumTableItemCell> cell = make<ForumTableItemCell>(UITableViewCellStyleDefault, "ForumTableItemCell");
        EXPECT_EQ(cell->reuseIdentifier(), "");
        cell->setFrame(CGRectMake(0, 0, 320, 50));
        cell->setObject(item);
        cell->layoutSubviews();
        EXPECT_EQ(cell->captionLabel()->text(), "General Discussion");
        EXPECT_EQ(cell->leftImageView()->urlPath(), c.imageURL);
        EXPECT_TRUE(CGRectEqualToRect(cell->leftImageView()->frame(), c.icon));
        const CGRect caption = cell->captionLabel()->frame();
        EXPECT_EQ(caption.origin.x, c.caption.origin.x);
        EXPECT_EQ(caption.origin.y, c.caption.origin.y);
        EXPECT_EQ(caption.size.width, cell->contentView()->bounds().size.width - (c.large ? 71 : 50));
    }
    // An empty caption leaves the label as it was.
    Ref<ForumTableItemCell> cell = make<ForumTableItemCell>();
    cell->captionLabel()->setText("Kept");
    cell->setObject(ForumTableItem::itemWithCaption("", "", "zd://forum/3"));
    EXPECT_EQ(cell->captionLabel()->text(), "Kept");
}

TEST_F(RowTest, ViewAndControlRowsNeverHighlight) {
    Ref<UIView> ad = make<UIView>(CGRectMake(0, 0, 300, 52));
    EXPECT_EQ(ViewRowCell::tableViewRowHeightForObject(*table, ad), 52);
    Ref<ViewRowCell> viewCell = make<ViewRowCell>();
    EXPECT_EQ(viewCell->selectionStyle(), UITableViewCellSelectionStyleNone);

    Ref<GenericControlCell> controlCell = make<GenericControlCell>(UITableViewCellStyleDefault, "GenericControlCell");
    EXPECT_EQ(controlCell->selectionStyle(), UITableViewCellSelectionStyleNone);
    EXPECT_EQ(controlCell->reuseIdentifier(), "");
    controlCell->setObject(make<UISwitch>());
    EXPECT_TRUE(controlCell->object());
}

} // namespace
} // namespace zd
