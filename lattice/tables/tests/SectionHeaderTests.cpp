// A list's section header pinned at the top of its table, right under the
// navigation bar: the marks above its title's capitals show whole, drawn by
// the table (the stock sheet) or by the toolkit's header (a sheet that tints
// headers), while the bar still covers the rows that scroll under it.
#include "lattice/style/LTDefaultStyleSheet.h"
#include "lattice/tables/LTSectionedDataSource.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableViewController.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/tests/support/MarkedWords.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/tests/support/EmptyWindowApp.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zd {
namespace {

class TintedHeaders : public LTDefaultStyleSheet {
public:
    Ref<UIColor> tableHeaderTintColor() override { return UIColor::colorWithRed(0.85, 0.88, 0.92, 1); }
};

// The pixels where two drawings of one size differ.
size_t differingPixels(const CGContext& a, const CGContext& b) {
    size_t differ = 0;
    for (size_t y = 0; y < a.pixelHeight(); ++y)
        for (size_t x = 0; x < a.pixelWidth(); ++x)
            if (!(a.pixelAt(x, y) == b.pixelAt(x, y))) ++differ;
    return differ;
}

class SectionHeaderTest : public ::testing::Test {
protected:
    void TearDown() override {
        LTStyleSheet::setGlobalStyleSheet(nullptr);
        UIDevice::setProfile(UIDeviceProfile::phone());
    }

    // A phone of the scale, showing a navigation bar.
    void start(CGFloat scale) {
        navigation = nullptr;
        app = make<test::EmptyWindowApp>();
        UITestDriver::Options options;
        options.profile = UIDeviceProfile::phone(scale);
        driver.emplace(options);
        driver->start(app);
        navigation = make<UINavigationController>(make<LTViewController>());
        app->window->addSubview(navigation->view());
        driver->runUntilIdle();
    }

    // A list of two long sections of blank rows (nothing under the header
    // hides what it draws), the first titled `title`, scrolled so its
    // header is pinned at the top.
    void showList(const std::string& title) {
        screen = make<LTTableViewController>();
        std::vector<LTSectionedDataSource::Rows> lists(2);
        for (LTSectionedDataSource::Rows& rows : lists)
            for (int i = 0; i < 30; ++i) rows.push_back(LTTableTextItem::itemWithText(""));
        screen->setDataSource(LTSectionedDataSource::dataSourceWithItemsSections(lists, {{title, "Next"}}));
        navigation->pushViewController(screen, false);
        driver->runUntilIdle();
        screen->tableView()->setContentOffset(CGPointMake(0, 200));
        driver->runUntilIdle();
    }
    void retitle(const std::string& title) {
        auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(screen->dataSource());
        source->setSections(std::vector<std::string>{title, "Next"});
        screen->tableView()->reloadData();
        driver->runUntilIdle();
    }

    // The view the table shows as the pinned header.
    Ref<UIView> pinnedHeader() const {
        const Ref<UITableView>& table = screen->tableView();
        const CGRect band = CGRectMake(0, table->contentOffset().y, table->bounds().size.width,
                                       table->rectForHeaderInSection(0).size.height);
        for (const Ref<UIView>& view : table->subviews())
            if (!cast<UITableViewCell>(view) && view->frame() == band) return view;
        return nullptr;
    }

    // The pinned header drawn by itself, with room above and below it for
    // its ink, at the screen's scale.
    Ref<CGContext> headerAlone(CGFloat scale) const {
        constexpr CGFloat kRoom = 24;
        Ref<UIView> header = pinnedHeader();
        if (!header) return nullptr;
        const CGSize size = header->bounds().size;
        auto context = CGContext::createImageContext(CGSizeMake(size.width, size.height + 2 * kRoom), false, scale);
        context->translateCTM(0, kRoom);
        header->layer()->renderInContext(*context);
        return context;
    }

    Ref<test::EmptyWindowApp> app;
    std::optional<UITestDriver> driver;
    Ref<UINavigationController> navigation;
    Ref<LTTableViewController> screen;
};

TEST_F(SectionHeaderTest, APinnedHeaderShowsTheMarksAboveItsTitleUnderTheBar) {
    struct Sheet {
        const char* name;
        Ref<LTStyleSheet> sheet;
    };
    const Sheet sheets[] = {{"stock", make<LTDefaultStyleSheet>()}, {"tinted", make<TintedHeaders>()}};
    for (CGFloat scale : {1, 2}) {
        for (const Sheet& sheet : sheets) {
            start(scale);
            LTStyleSheet::setGlobalStyleSheet(sheet.sheet);
            for (const test::MarkedWords& words : test::markedWords()) {
                SCOPED_TRACE(std::string(sheet.name) + " header, " + words.script + ", at " +
                             std::to_string(int(scale)) + "x");
                showList(words.bare);
                ASSERT_TRUE(pinnedHeader());
                const Ref<CGContext> bareShot = driver->renderScreen();
                ASSERT_EQ(bareShot->pixelWidth(), size_t(app->window->bounds().size.width * scale));
                const Ref<CGContext> bareAlone = headerAlone(scale);
                retitle(words.marked);
                ASSERT_TRUE(pinnedHeader());
                const size_t marks = differingPixels(*bareAlone, *headerAlone(scale));
                ASSERT_GT(marks, 0u);
                EXPECT_EQ(differingPixels(*bareShot, *driver->renderScreen()), marks)
                    << "the screen shows only part of the marks";
                if (words.script == std::string("Vietnamese") && scale == 2) {
                    const std::string picture = std::string("pinned-header-") + sheet.name + ".png";
                    EXPECT_TRUE(driver->savePNG(test::picturePath(picture)));
                }

                // The rows under the bar stay hidden, light or dark.
                const Ref<UITableView>& table = screen->tableView();
                const CGFloat tableTop = table->convertRectToView(table->bounds(), nullptr).origin.y;
                auto aboveTable = [&](const Ref<UIColor>& rows) {
                    for (const Ref<UITableViewCell>& cell : table->visibleCells()) {
                        cell->setBackgroundColor(rows);
                        cell->contentView()->setBackgroundColor(rows);
                    }
                    driver->runUntilIdle();
                    const Ref<CGContext> shot = driver->renderScreen();
                    // Below the status bar, whose clock may turn between
                    // the two shots.
                    const CGFloat barBottom = CGRectGetMaxY(UIApplication::sharedApplication()->statusBarFrame());
                    std::vector<RGBA8> pixels;
                    for (size_t y = size_t(barBottom * scale); y < size_t(tableTop * scale); ++y)
                        for (size_t x = 0; x < shot->pixelWidth(); ++x) pixels.push_back(shot->pixelAt(x, y));
                    return pixels;
                };
                EXPECT_EQ(aboveTable(UIColor::whiteColor()), aboveTable(UIColor::blackColor()));
                navigation->popToRootViewControllerAnimated(false);
                driver->runUntilIdle();
            }
        }
    }
}

} // namespace
} // namespace zd
