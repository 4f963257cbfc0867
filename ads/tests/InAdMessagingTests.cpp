// What needs no web engine: reading in-ad message URLs, the text the pages
// are given, the orientation codes, the delegate manager's thread rule, the
// search request's extras and the ad row's geometry.
#include "ads/AKBannerView.h"
#include "ads/AKDelegateManager.h"
#include "ads/AKMacros.h"
#include "ads/AKNotification.h"
#include "ads/AKRequestPrivate.h"
#include "ads/AKSearchBannerView.h"
#include "ads/AKSearchRequest.h"
#include "ads/AKSettings.h"
#include "ads/AKViewController.h"
#include "ads/AdTableItemCell.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITestDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace zd {
namespace {

// The two schemes read the name from different places. With akmsg the path is the name and the
// host is passed over, and a URL with no path beyond the slash gives no message. With adpub the
// host is the name and is translated: launch becomes open with a=browser and the url moved to u,
// closecanvas becomes close and loses its x=1, and a host such as elsewhere gives no message.
TEST(InAdMessageTest, MessageURLsAreReadByScheme) {
    struct Case {
        const char* url;
        const char* name; // nullptr: no message
        Dictionary parameters;
    };
    const Case cases[] = {
        {"akmsg://any.host/loadAdURL?url=http%3A%2F%2Fads.example%2Fa%3Fb%3D1&type=html", "loadAdURL",
         {{"url", "http://ads.example/a?b=1"}, {"type", "html"}}},
        {"akmsg:///close", "close", {}},
        {"akmsg://host", nullptr, {}},
        {"akmsg://host/", nullptr, {}},
        {"adpub://launch?url=http%3A%2F%2Fshop.example%2F", "open", {{"a", "browser"}, {"u", "http://shop.example/"}}},
        {"adpub://closecanvas?x=1", "close", {}},
        {"adpub://log?string=hello%20there", "log", {{"string", "hello there"}}},
        {"adpub://elsewhere?url=x", nullptr, {}},
        {"http://ads.example/loadAdURL", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::optional<URL> url = URL::parse(c.url);
        ASSERT_TRUE(url);
        Ref<AKNotification> message = AKNotification::notificationFromURL(*url);
        if (!c.name) {
            EXPECT_FALSE(message);
            continue;
        }
        ASSERT_TRUE(message);
        EXPECT_EQ(message->name(), c.name);
        EXPECT_EQ(message->parameters(), c.parameters);
    }
}

// A page's message goes back to pages as JSON, whose writer makes U+FFFD of
// bytes that are no UTF-8: a pair that is none, whether escaped or raw, is
// left out either way, so what pages are told is only ever what one sent.
TEST(InAdMessageTest, APairThatIsNoUTF8IsLeftOutEscapedOrRaw) {
    // Seven pairs go in and two come out. The byte FF, the overlong C0 AF and the lone C3 are no
    // UTF-8, and C0 AF spoils its pair even when it stands in the key. %C3%A9 and the raw bytes C3
    // A9 are the same letter, so e and raw_e are kept with equal values.
    std::optional<URL> url =
        URL::parse("akmsg://ad/log?escaped=%FF&raw=\xff&key\xc0\xaf=1&overlong=%C0%AF&e=%C3%A9&raw_e=\xc3\xa9&cut=\xc3");
    ASSERT_TRUE(url);
    Ref<AKNotification> message = AKNotification::notificationFromURL(*url);
    ASSERT_TRUE(message);
    const Dictionary kept{{"e", "\xc3\xa9"}, {"raw_e", "\xc3\xa9"}};
    EXPECT_EQ(message->parameters(), kept);
    EXPECT_EQ(AKMacros::readJson(AKMacros::jsonify(Value(message->parameters()))), std::optional<Dictionary>(kept));
}

// HTML ends a script element at its closing tag in upper or lower case, even inside a quoted
// string. scriptSafe therefore has to break up "</" and still leave JSON that reads back as the
// same text, which the slotname checks with both spellings.
TEST(InAdMessageTest, TextForAScriptElementCannotCloseIt) {
    const std::string json = AKMacros::jsonify(Value(Dictionary{{"slotname", "a</script><script>b</SCRIPT>"}}));
    const std::string safe = AKMacros::scriptSafe(json);
    EXPECT_EQ(safe.find("</"), std::string::npos);
    std::optional<Dictionary> back = AKMacros::readJson(safe);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)["slotname"].stringValue(), "a</script><script>b</SCRIPT>");
    EXPECT_FALSE(AKMacros::readJson("[1,2]")) << "only an object is read";
    EXPECT_FALSE(AKMacros::readJson(std::nullopt));
}

TEST(AdScreenOrientationTest, CodesComeFromTheirNamesAndLimitRotation) {
    EXPECT_EQ(AKViewController::orientationFromString("any"), 1);
    EXPECT_EQ(AKViewController::orientationFromString("portrait"), 2);
    EXPECT_EQ(AKViewController::orientationFromString("landscape"), 3);
    EXPECT_EQ(AKViewController::orientationFromString(""), 0);
    EXPECT_EQ(AKViewController::orientationFromString("sideways"), 0);

    auto screen = make<AKViewController>();
    screen->setSupportedOrientations(AKViewController::orientationFromString("landscape"));
    // 0 is what an empty or unknown name gives. It must leave the landscape limit in place, or a
    // misspelt name would undo an earlier one.
    screen->setSupportedOrientations(0); // ignored
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortrait));
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortraitUpsideDown));
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeLeft));
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeRight));
}

// Implements one callback only.
class ReceiveOnly : public AKBannerViewDelegate {
public:
    void adViewDidReceiveAd(AKBannerView&) override {
        ++received;
        onMain = isMainThread();
    }
    int received = 0;
    bool onMain = false;
};

// On the main thread the delegate is called on the spot, as the count of 1 shows before the loop
// has turned. From another thread the event is carried over to the main thread and waited for, so
// the raiser can read the new count as soon as its call returns.
TEST(AdDelegateManagerTest, EventsReachTheDelegateOnTheMainThreadBeforeTheRaiserGoesOn) {
    UITestDriver driver;
    driver.start(make<UIApplicationDelegate>());
    auto banner = make<AKBannerView>(CGRectMake(0, 0, 320, 50));
    auto delegate = make<ReceiveOnly>();
    banner->setDelegate(delegate);
    const Ref<AKDelegateManager>& manager = banner->privateObject()->delegateManager();

    manager->willPresentScreen(); // not implemented: nothing happens
    manager->didReceiveAd();
    EXPECT_EQ(delegate->received, 1);

    // Atomic because the main thread polls it while the raiser runs. seenByRaiser can be a plain
    // int: it is written before done is set and read after the join.
    std::atomic<bool> done = false;
    int seenByRaiser = -1;
    std::thread raiser([&] {
        manager->didReceiveAd();
        seenByRaiser = delegate->received;
        done = true;
    });
    // The main thread has to keep its loop turning here. Going straight to join would lock up,
    // with the raiser waiting for the delivery and the main thread waiting for the raiser.
    EXPECT_TRUE(driver.runUntil([&] { return done.load(); }, 30));
    raiser.join();
    EXPECT_EQ(seenByRaiser, 2) << "delivered before the raising call returned";
    EXPECT_TRUE(delegate->onMain);

    banner->setDelegate(nullptr);
    manager->didReceiveAd(); // no delegate: nothing
    EXPECT_EQ(delegate->received, 2);
}

TEST(SearchAdTest, AQueryTravelsAsTheExtrasAndTheSearchScriptIsItsOwn) {
    AKSearchRequest search;
    search.setQuery("oak planks");
    auto request = std::static_pointer_cast<AKRequestPrivate>(search.request());
    const Dictionary parameters = request->parameters();
    ASSERT_TRUE(parameters.contains("extras"));
    EXPECT_EQ(parameters["extras"], Value(Dictionary{{"q", "oak planks"}}));
    EXPECT_EQ(AKSearchRequest().request()->additionalParameters(), Dictionary());

    // The settings are shared by the whole process, so the URL is cleared again below; the checks
    // in between are EXPECTs, which do not leave the test early. Both ads use the same server and
    // differ in the folder, safa or adk.
    AKSettings::shared().scriptServerURL = "https://ads.example";
    AKSearchObjectPrivate searchAd;
    AKObjectPrivate plainAd;
    EXPECT_EQ(searchAd.jsBuildAdURL(), "https://ads.example/safa/adk-core-v40.js");
    EXPECT_EQ(plainAd.jsBuildAdURL(), "https://ads.example/adk/adk-core-v40.js");
    AKSettings::shared().scriptServerURL.clear();
}

// The tablet offsets fit a banner 468 wide, centred on the screen: (768 - 468) / 2 = 150 and (1024
// - 468) / 2 = 278. The cell is 320 wide in each case, so centring within the cell could not give
// these numbers.
TEST(AdRowTest, TheRowIsAsHighAsTheBannerAndCentresItOnATablet) {
    struct Case {
        const char* what;
        UIDeviceProfile profile;
        UIInterfaceOrientation orientation;
        CGFloat height, x;
    };
    const Case cases[] = {
        {"phone", UIDeviceProfile::phone(), UIInterfaceOrientationPortrait, 50, 0},
        {"tablet, 768 wide", UIDeviceProfile::tablet(), UIInterfaceOrientationPortrait, 60, 150},
        {"tablet, 1024 wide", UIDeviceProfile::tablet(), UIInterfaceOrientationLandscapeLeft, 60, 278},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UITestDriver::Options options;
        options.profile = c.profile;
        options.orientation = c.orientation;
        // Profile and orientation are handed over when the driver is made, so each case needs its
        // own. Being declared before the views, it is destroyed after them.
        UITestDriver driver(options);
        driver.start(make<UIApplicationDelegate>());
        auto table = make<UITableView>(CGRectMake(0, 0, 320, 480), UITableViewStylePlain);
        auto banner = make<AKBannerView>(CGRectMake(0, 0, 320, 50));
        EXPECT_EQ(AdTableItemCell::tableViewRowHeightForObject(*table, banner), c.height)
            << "also before the banner has an ad";

        auto cell = make<AdTableItemCell>();
        cell->setFrame(CGRectMake(0, 0, 320, c.height));
        cell->setObject(banner);
        for (int i = 0; i < 3; ++i) cell->layoutSubviews();
        EXPECT_EQ(banner->frame().origin.x, c.x);
        size_t plain = 0;
        for (const Ref<UIView>& view : cell->contentView()->subviews()) plain += view == cell->backgroundBand();
        EXPECT_EQ(plain, 1u) << "one background after three layouts";
        // Subviews are drawn from first to last, so the front of the list is the bottom of the
        // stack.
        EXPECT_EQ(cell->contentView()->subviews().front(), cell->backgroundBand()) << "behind the banner";
        EXPECT_EQ(cell->backgroundBand()->frame().size.height, c.height);
    }
}

// Each refusal is tested for its own reason: first a publisher with no server set, then both
// servers with an empty publisher. The first half needs the shared URLs to be empty, so a test
// that sets them has to clear them.
TEST(AdRowTest, WithoutAnAdServerNoBannerIsMade) {
    UITestDriver driver;
    driver.start(make<UIApplicationDelegate>());
    auto controller = make<UIViewController>();
    EXPECT_FALSE(AdTableItemCell::bannerForList("pub-1", controller));
    AKSettings::shared().scriptServerURL = AKSettings::shared().adServerURL = "http://127.0.0.1:9";
    EXPECT_FALSE(AdTableItemCell::bannerForList("", controller)) << "no publisher";
    AKSettings::shared().scriptServerURL.clear();
    AKSettings::shared().adServerURL.clear();
}

} // namespace
} // namespace zd
