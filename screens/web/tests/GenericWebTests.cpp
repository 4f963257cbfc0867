// The generic web page screen: the tablet's own address, one load however
// often it appears, its own title over the page's, and the bars it hides.
#include "lattice/web/tests/support/WebScreenTest.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITabBarItem.h"
#include "screens/web/GenericWebViewController.h"
#include "screens/web/WebScreens.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zd {
namespace {

class GenericWebTest : public test::WebScreenTest {
protected:
    void registerScreens(LTURLMap& map) override {
        registerWebScreens();
        map.fromToViewController("zd://webPage", "GenericWebViewController");
    }

    Dictionary query(std::string title = "Forum_Rules") {
        return Dictionary{{"url", page("welcome")}, {"ipadurl", page("tablet")}, {"title", std::move(title)}};
    }
};

class TabletWebTest : public GenericWebTest {
protected:
    UITestDriver::Options driverOptions() override {
        UITestDriver::Options options;
        options.profile = UIDeviceProfile::tablet();
        return options;
    }
};

TEST_F(GenericWebTest, APhoneLoadsTheUrlOnceUnderTheScreensOwnTitle) {
    auto web = std::dynamic_pointer_cast<GenericWebViewController>(open("zd://webPage", query("Read_the_rules_first")));
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url(), page("welcome"));
    EXPECT_FALSE(web->hidesBottomBarWhenPushed());
    ASSERT_TRUE(loaded(*web));
    answered(*web);
    EXPECT_EQ(web->title(), "Read the rules first") << "not the page's title";
    EXPECT_EQ(web->tabBarItem()->title(), "Read the rules first");
    EXPECT_FALSE(web->navigationController()->isNavigationBarHidden());
    EXPECT_TRUE(driver->savePNG(test::picturePath("web-page.png")));

    // Another page, then the screen shows again: no second load of its own.
    click(*web, "rules");
    ASSERT_TRUE(driver->runUntil([&] { return web->URL() == page("rules") && !web->webView()->isLoading(); }, 20));
    ASSERT_TRUE(loaded(*web));
    answered(*web);
    EXPECT_EQ(web->title(), "Read the rules first") << "not the second page's title";
    web->viewWillAppear(false);
    web->viewDidAppear(false);
    driver->runFor(0.3);
    EXPECT_EQ(web->URL(), page("rules"));
    EXPECT_EQ(web->title(), "Read the rules first");
}

TEST_F(TabletWebTest, ATabletLoadsItsOwnAddress) {
    auto web = std::dynamic_pointer_cast<GenericWebViewController>(open("zd://webPage", query()));
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url(), page("tablet"));
    ASSERT_TRUE(loaded(*web));
    EXPECT_EQ(web->webView()->request().url.absoluteString(), page("tablet"));
    answered(*web);
    EXPECT_EQ(web->title(), "Forum Rules");
}

TEST_F(GenericWebTest, TheQueryHidesTheNavigationBarAndTagsTheView) {
    Dictionary hidden = query();
    hidden.set("hidenavbar", "");
    hidden.set("tag", 42);
    auto web = std::dynamic_pointer_cast<GenericWebViewController>(open("zd://webPage", hidden));
    ASSERT_TRUE(web);
    EXPECT_TRUE(web->hidesNavBar());
    EXPECT_TRUE(web->navigationController()->isNavigationBarHidden());
    EXPECT_EQ(web->view()->tag(), 42);
}

} // namespace
} // namespace zd
