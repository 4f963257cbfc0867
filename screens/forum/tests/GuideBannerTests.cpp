// The guide cards and the build's banner row of the forum lists: which rows
// draw as cards, the card's title by read state and its sizes on phone and
// tablet, and the banner's picture by device and orientation.
#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/tables/LTSectionedDataSource.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "screens/forum/ImageItem.h"
#include "screens/forum/ThreadSummaryTableItem.h"
#include "screens/forum/WendfarGuideCell.h"
#include "screens/forum/tests/support/ForumScreenFixture.h"
#include "tools/demo-forum/SubscriptionNewsSeed.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zd {
namespace {

// Checks forum list rows on two levels. The first test opens whole screens through the fixture,
// finds rows in the screen's data source and compares the cells built for them, then samples the
// drawn picture. The second skips screens and asks the row height methods and a lone banner cell
// directly, while it switches device profile and orientation. Those two settings are shared by the
// whole process, so the second test puts them back to an upright phone at its end.
class GuideBannerTest : public test::ForumScreenFixture {
protected:
    // Flattens the sections in order, so the last element is the last row of the last section. A
    // data source of another kind gives an empty list.
    static std::vector<Ref<Object>> allRows(const Ref<ForumTableViewController>& screen) {
        std::vector<Ref<Object>> rows;
        if (auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(screen->dataSource()))
            for (const auto& section : source->items()) rows.insert(rows.end(), section.begin(), section.end());
        return rows;
    }
    // Asks the data source rather than the table for the cell, so the check does not depend on
    // where the row is scrolled. A row that the source cannot locate gives null, which fails the
    // caller's cast check.
    static Ref<UITableViewCell> cellFor(const Ref<ForumTableViewController>& screen, const Ref<Object>& row) {
        auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(screen->dataSource());
        auto path = source->tableViewIndexPathForObject(*screen->tableView(), row);
        return path ? source->tableViewCellForRowAtIndexPath(*screen->tableView(), *path) : nullptr;
    }
    void appendBanner(const std::string& name) {
        data().setOptions(Dictionary{{"ZD_APPEND_IMAGE_FORUM", name},
                                     {"ZD_APPEND_IMAGE_FORUM_LINK_URL", "https://example.org/banner"}});
    }
};

TEST_F(GuideBannerTest, GuideThreadsDrawAsCardsBoldUntilRead) {
    struct Case {
        const char* name;
        bool member;
        CGFloat fontSize;
        bool bold;
    };
    // A guest has read nothing new; the member has not read the thread.
    const Case cases[] = {{"read", false, 16, false}, {"unread", true, 14, true}};
    appendBanner("test-banner");
    // The guest case has to come first: nothing logs out again, so the login made for the second
    // case also holds for the plain forum opened after the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.member) logIn();
        auto screen = open("zd://forumTableView/" + std::to_string(demo_seed::GuideForumID));
        ASSERT_TRUE(screen);
        std::vector<Ref<Object>> rows = allRows(screen);
        Ref<ThreadSummaryTableItem> guide;
        for (const Ref<Object>& row : rows)
            if (auto thread = std::dynamic_pointer_cast<ThreadSummaryTableItem>(row)) guide = thread;
        // Stopping here when no guide is found also guarantees that rows is not empty when back()
        // is called below.
        ASSERT_TRUE(guide);
        EXPECT_TRUE(guide->isWDGuide());
        auto card = std::dynamic_pointer_cast<WendfarGuideCell>(cellFor(screen, guide));
        ASSERT_TRUE(card) << "a guide thread draws as a card";
        EXPECT_EQ(card->threadTitleLabel()->font()->pointSize(), c.fontSize);
        EXPECT_EQ(card->threadTitleLabel()->font()->isBold(), c.bold);
        EXPECT_EQ(card->accessoryType(), UITableViewCellAccessoryNone);
        EXPECT_EQ(WendfarGuideCell::tableViewRowHeightForObject(*screen->tableView(), guide), 105);
        // The banner is the last row.
        auto banner = std::dynamic_pointer_cast<ImageItem>(rows.back());
        ASSERT_TRUE(banner);
        EXPECT_EQ(banner->linkURL(), "https://example.org/banner");
        if (c.member) {
            EXPECT_TRUE(driver->savePNG(test::picturePath("guide-rows.png")));
            // The phone's upright banner (red) shows in the last row.
            auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(screen->dataSource());
            auto path = source->tableViewIndexPathForObject(*screen->tableView(), banner);
            ASSERT_TRUE(path);
            // The table's own cell is needed here, since its position on screen is what gets
            // sampled; a cell from cellFor has not been placed by the table.
            Ref<UITableViewCell> shown = screen->tableView()->cellForRowAtIndexPath(*path);
            ASSERT_TRUE(shown);
            const CGRect frame = lt::screenFrame(*shown);
            Ref<CGContext> picture = driver->renderScreen();
            // Samples 160 across and 25 down, the middle of a banner 320 wide and 50 high. With
            // the row at (0, 400) that reads pixel (160, 425).
            RGBA8 pixel = picture->pixelAt(size_t(frame.origin.x + 160), size_t(frame.origin.y + 25));
            // Loose limits accept shades of red. The green limit is needed too, as a white pixel
            // (255, 255, 255) would pass the red one.
            EXPECT_GT(pixel.r, 150);
            EXPECT_LT(pixel.g, 100);
        }
    }
    // A plain thread row elsewhere keeps its own cell.
    auto woodworking = open("zd://forumTableView/" + std::to_string(demo_seed::HandToolsForumID));
    for (const Ref<Object>& row : allRows(woodworking))
        if (auto thread = std::dynamic_pointer_cast<ThreadSummaryTableItem>(row)) {
            EXPECT_TRUE(std::dynamic_pointer_cast<ThreadSummaryTableItemCell>(cellFor(woodworking, thread)));
        }
}

TEST_F(GuideBannerTest, TheBannerPicksItsPictureByDeviceAndOrientation) {
    struct Case {
        const char* name;
        std::string image;
        bool tablet;
        UIInterfaceOrientation orientation;
        // Zero stands for a picture that cannot be found, and then the cell must hold no image
        // either.
        CGFloat height;
    };
    const Case cases[] = {
        {"plain name", "test-plain-banner.png", false, UIInterfaceOrientationPortrait, 44},
        {"phone upright", "test-banner", false, UIInterfaceOrientationPortrait, 50},
        {"phone on its side", "test-banner", false, UIInterfaceOrientationLandscapeLeft, 36},
        {"tablet upright", "test-banner", true, UIInterfaceOrientationPortrait, 90},
        {"no such picture", "test-no-banner", false, UIInterfaceOrientationPortrait, 0},
    };
    // The table stays 320 wide in every case, so the differing heights of test-banner, 50, 36 and
    // 90, come from device and orientation alone.
    auto table = make<UITableView>(CGRectMake(0, 0, 320, 480), UITableViewStylePlain);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Device and orientation are set before the item and cell exist, so whichever of them
        // picks the picture sees this case's values.
        UIDevice::setProfile(c.tablet ? UIDeviceProfile::tablet() : UIDeviceProfile::phone());
        UIApplication::sharedApplication()->setStatusBarOrientation(c.orientation);
        auto item = ImageItem::itemWithImage(c.image, "https://example.org/banner");
        EXPECT_EQ(ImageItemCell::tableViewRowHeightForObject(*table, item), c.height);
        auto cell = make<ImageItemCell>();
        cell->setObject(item);
        // The cell is in no table or window, so layout is run by hand before the picture's frame
        // is read.
        cell->layoutSubviews();
        EXPECT_EQ(cell->imageView2()->image() != nullptr, c.height > 0);
        EXPECT_EQ(cell->imageView2()->frame().size.height, c.height);
    }
    UIApplication::sharedApplication()->setStatusBarOrientation(UIInterfaceOrientationPortrait);
    UIDevice::setProfile(UIDeviceProfile::phone());
    // A null row is enough, because the card's height is expected to follow the device and not the
    // thread.
    EXPECT_EQ(WendfarGuideCell::tableViewRowHeightForObject(*table, nullptr), 105);
    UIDevice::setProfile(UIDeviceProfile::tablet());
    EXPECT_EQ(WendfarGuideCell::tableViewRowHeightForObject(*table, nullptr), 115);
    UIDevice::setProfile(UIDeviceProfile::phone());
}

} // namespace
} // namespace zd
