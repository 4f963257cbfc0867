// The Help tab: the address it loads (the central page with the program's
// facts, or the build's own address as it stands), the page itself from
// the demo forum, and the navigation bar it hides and gives back tinted.
#include "screens/account/HelpViewController.h"
#include "screens/account/tests/support/AccountScreenFixture.h"

#include "lattice/style/LTDefaultStyleSheet.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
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
    ASSERT_TRUE(driver.runUntil([&] { return !help->webView()->isLoading(); }, 20));
    std::string loaded = help->webView()->request().url.absoluteString();
    EXPECT_NE(loaded.find("/central/help//?b=0&bs="), std::string::npos) << loaded;
    EXPECT_EQ(help->webView()->stringByEvaluatingJavaScriptFromString("document.getElementById('push').textContent"),
              "Push");
    EXPECT_TRUE(CGRectEqualToRect(help->webView()->frame(), help->view()->bounds()));
    EXPECT_TRUE(driver.savePNG(outputPath("help.png")));

    // Whatever tint a forum's screens left on the bar, leaving help puts the
    // sheet's back.
    navigation->navigationBar()->setTintColor(UIColor::redColor());
    open("zd://start");
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    auto sheet = std::dynamic_pointer_cast<LTDefaultStyleSheet>(LTStyleSheet::globalStyleSheet());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(navigation->navigationBar()->tintColor()->isEqual(*sheet->navigationBarTintColor()));
}

} // namespace
} // namespace zd::test
