// The Help tab: the address it loads (the central page with the program's
// facts, or the build's own address as it stands), the page itself from
// the demo forum, and the navigation bar it hides and gives back tinted.
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/ui/tests/support/ScriptAnswer.h"
#include "screens/account/HelpViewController.h"
#include "screens/account/tests/support/AccountScreenFixture.h"

#include "lattice/style/LTDefaultStyleSheet.h"
#include "lattice/views/LTContentLinks.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UIWebView.h"

namespace zd::test {
namespace {

class HelpTest : public AccountScreenFixture {
protected:
    void TearDown() override {
        data().setOptions(Dictionary());
        AccountScreenFixture::TearDown();
    }
};

TEST_F(HelpTest, TheAddressCarriesTheProgramsFactsUnlessTheBuildNamesOne) {
    const Bundle& bundle = Bundle::main();
    std::string central = forum->centralURL() + "/help//?b=0&bs=" + bundle.shortVersion() + "&bv=" + bundle.version() +
                          "&l=" + Locale::currentIdentifier();
    struct Case {
        const char* name;
        Value options;
        std::string address;
    } cases[] = {
        {"no options", Dictionary(), central},
        {"a branded forum id, unbranded build", Dictionary{{"ZD_BRANDED_FORUM_ID", "77"}}, central},
        {"the build's own page", Dictionary{{"ZD_HELP_URL", "https://help.example.org/faq?x=1"}},
         "https://help.example.org/faq?x=1"},
    };
    for (const Case& c : cases) {
        data().setOptions(c.options);
        EXPECT_EQ(HelpViewController::helpAddress(), c.address) << c.name;
    }
}

TEST_F(HelpTest, ThePageShowsFullScreenAndTheBarComesBackTinted) {
    auto help = std::dynamic_pointer_cast<HelpViewController>(open("zd://help"));
    ASSERT_TRUE(help);
    Ref<UINavigationController> navigation = help->navigationController();
    ASSERT_TRUE(navigation);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_TRUE(help->tabBarItem()->image()) << "the tab's icon is in the bundle";
    ASSERT_TRUE(driver.runUntil([&] { return !help->webView()->isLoading(); }, 20));
    std::string loaded = help->webView()->request().url.absoluteString();
    EXPECT_NE(loaded.find("/central/help//?b=0&bs="), std::string::npos) << loaded;
    EXPECT_EQ(test::scriptAnswer(*help->webView(), "document.getElementById('push').textContent"),
              "Push");
    EXPECT_TRUE(CGRectEqualToRect(help->webView()->frame(), help->view()->bounds()));
    EXPECT_TRUE(driver.savePNG(test::picturePath("help.png")));

    // Whatever tint a forum's screens left on the bar, leaving help puts the
    // sheet's back.
    navigation->navigationBar()->setTintColor(UIColor::redColor());
    open("zd://start");
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    auto sheet = std::dynamic_pointer_cast<LTDefaultStyleSheet>(LTStyleSheet::globalStyleSheet());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(navigation->navigationBar()->tintColor()->isEqual(*sheet->navigationBarTintColor()));
}

// A hostile page in the help view: its script sends the view to other
// programs, to screens of the application and to another web page, and
// clicks a planted link; none of it goes anywhere. Only what the person
// taps is followed, and then through the content-link gate.
TEST_F(HelpTest, OnlyATappedLinkLeavesThePageAndThroughTheGate) {
    auto help = std::dynamic_pointer_cast<HelpViewController>(open("zd://help"));
    ASSERT_TRUE(help);
    ASSERT_TRUE(driver.runUntil([&] { return !help->webView()->isLoading(); }, 20));
    std::vector<std::string> opened;
    LTSetContentLinkHandler([&](const std::string& URL) { opened.push_back(URL); });
    const size_t programsBefore = driver.openedURLs().size();
    const std::string page = R"(<html><body style="margin:0">
<a id="planted" href="zd://loginView#" style="display:block;width:100px;height:60px;background:#00ff00"></a>
<a id="mail" href="mailto:help@example.org" style="display:block;width:100px;height:60px;background:#0000ff"></a>
<script>
var taps = 0;
document.addEventListener('click', function (e) { if (e.isTrusted) taps++; });
var n = 0;
var timer = setInterval(function () {
  if (n < 5) window.location.href = "mailto:x" + n + "@example.org";
  else if (n == 5) document.getElementById('planted').click();
  else if (n == 6) window.location.href = "zd://registerTableView#";
  else if (n == 7) window.location.href = "WELCOME";
  else { clearInterval(timer); setTimeout(function () { document.title = "done"; }, 1500); }
  n++;
}, 30);
</script></body></html>)";
    std::string hostile = page;
    hostile.replace(hostile.find("WELCOME"), 7, forum->baseURL() + "/pages/welcome.html");
    help->webView()->loadHTMLString(hostile, URL::parse(forum->baseURL() + "/"));
    ASSERT_TRUE(driver.runUntil(
        [&] { return test::scriptAnswer(*help->webView(), "document.title") == "done"; }, 20));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(driver.openedURLs().size(), programsBefore);
    EXPECT_EQ(help->webView()->request().url.absoluteString(), forum->baseURL() + "/");

    // The planted link tapped is refused by the gate; the mail link tapped goes.
    auto taps = [&] { return test::scriptAnswer(*help->webView(), "taps"); };
    driver.tapAt(help->webView()->convertPointToView(CGPointMake(50, 30), nullptr));
    ASSERT_TRUE(driver.runUntil([&] { return taps() == "1"; }, 20));
    driver.tapAt(help->webView()->convertPointToView(CGPointMake(50, 90), nullptr));
    ASSERT_TRUE(driver.runUntil([&] { return !opened.empty(); }, 20));
    EXPECT_EQ(opened, std::vector<std::string>{"mailto:help@example.org"});
    EXPECT_TRUE(top<HelpViewController>());
    LTSetContentLinkHandler({});
}

} // namespace
} // namespace zd::test
