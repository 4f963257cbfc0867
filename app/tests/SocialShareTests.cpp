// The thread screen's share to the social network with the program's own
// session, against the demo forum and its social-network stand-in, in the
// real web engine: no "SocialNet" entry without a dialog site, and with
// one the feed dialog opens with the post and its "Share" reaches the
// stand-in with the post's fields.
#include "app/ZendrelDataServices.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/tests/support/ScriptAnswer.h"
#include "screens/thread/tests/support/ThreadScreenFixture.h"
#include "social/SNDialog.h"
#include "social/SNSettings.h"
#include "social/SocialNet.h"

#include <cstdio>

namespace zd::test {
namespace {

// Drives one open thread screen through two states of the shared SNSettings: addresses unset, then
// pointed at the demo forum's own server. Each time initSocialNet runs first and the share sheet
// is read afterwards, so the sheet's titles show whether a session exists. The second pass goes on
// through the dialog's web page, and the forum's request log serves as the evidence of what was
// sent.
class SocialShareTest : public ThreadScreenFixture {
protected:
    void SetUp() override {
        ThreadScreenFixture::SetUp();
        DataManager::setServices(std::make_shared<ZendrelDataServices>(std::nullopt));
        setPreference("ZD_ENABLE_SOCIAL_NETWORK", true);
        setPreference("ZD_JUMP_TO_WHERE", 2);
    }
    void TearDown() override {
        // The settings object is shared by the whole process, so the addresses the test writes
        // would otherwise carry over into the next test.
        SNSettings::shared() = {};
        ThreadScreenFixture::TearDown();
    }

    // The post's id travels in the sender's tag. Titles come back in button order from the last
    // visible sheet, or empty when none opened; the sheet stays up, so the caller must press a
    // button.
    std::vector<std::string> shareSheet(ThreadTableViewController& screen, std::int64_t postID) {
        auto sender = UIButton::buttonWithType(UIButtonTypeCustom);
        sender->setTag(static_cast<long>(postID));
        screen.shareClicked(sender.get());
        driver->runUntilIdle();
        std::vector<std::string> titles;
        auto sheets = UIActionSheet::visibleActionSheets();
        if (!sheets.empty())
            for (long i = 0; i < sheets.back()->numberOfButtons(); ++i) titles.push_back(sheets.back()->buttonTitleAtIndex(i));
        return titles;
    }

    // The page scrolls the element into view before measuring it, because the rectangle is
    // relative to the visible area: left 20, width 100, top 300, height 40 gives "70 320". A
    // failed assertion here leaves only this helper, not the test that called it.
    void tapInPage(SNDialog& dialog, const char* id) {
        const std::string centre = test::scriptAnswer(*dialog.webView(),
            std::string("(function(){var e=document.getElementById('") + id +
            "');e.scrollIntoView();var r=e.getBoundingClientRect();return (r.left+r.width/2)+' '+(r.top+r.height/2);})()");
        double x = 0, y = 0;
        ASSERT_EQ(std::sscanf(centre.c_str(), "%lf %lf", &x, &y), 2) << centre;
        driver->tapAt(dialog.webView()->convertPointToView(CGPointMake(x, y), nullptr));
    }
};

TEST_F(SocialShareTest, TheFeedShareReachesTheNetworkOnlyWhereADialogSiteIsSet) {
    useSite({"", "vb41", "1.7.0"});
    logIn();

    // No dialog site: no session, so no entry.
    data().initSocialNet("4242");
    EXPECT_FALSE(data().socialNet());
    auto screen = openThread("zd://threadTableView/" + std::to_string(demo_seed::LongThreadID) + "?title=Steam");
    ASSERT_TRUE(screen);
    const Value post = screen->threadData().array()[0];
    const std::int64_t id = post["post_id"].integerValue();
    EXPECT_EQ(shareSheet(*screen, id), (std::vector<std::string>{"E-Mail", "Cancel"}));
    ASSERT_TRUE(driver->pressSheetButton("Cancel"));

    SNSettings& settings = SNSettings::shared();
    // One prefix for all three addresses makes the forum log these requests under the site
    // "social", which the filter below relies on.
    settings.dialogBaseURL = settings.restBaseURL = settings.graphBaseURL = forum->baseURL() + "/social";
    data().initSocialNet("4242");
    auto session = std::dynamic_pointer_cast<SocialNet>(data().socialNet());
    ASSERT_TRUE(session) << "the program's own session";
    EXPECT_EQ(shareSheet(*screen, id), (std::vector<std::string>{"E-Mail", "SocialNet", "Cancel"}));
    ASSERT_TRUE(driver->pressSheetButton("SocialNet"));

    ASSERT_TRUE(driver->runUntil([&] { return session->lastDialog() && session->lastDialog()->window(); }, 20));
    Ref<SNDialog> dialog = session->lastDialog();
    // The title is checked along with loading, since a web view that has not begun to load is not
    // loading either.
    ASSERT_TRUE(driver->runUntil(
        [&] { return !dialog->webView()->isLoading() && dialog->title() == "Publish to your wall"; }, 20));
    tapInPage(*dialog, "share");
    ASSERT_TRUE(driver->runUntil([&] { return !dialog->window(); }, 20));

    std::vector<Value> shared;
    for (const Value& fields : forum->requests())
        if (fields["(site)"].stringValue() == "social" && fields["(path)"].stringValue() == "dialog/feed")
            shared.push_back(fields);
    // Exactly one entry rules out a repeated submission and makes the index below valid.
    ASSERT_EQ(shared.size(), 1u);
    const Value& fields = shared[0];
    EXPECT_EQ(fields["client_id"].stringValue(), "4242");
    EXPECT_EQ(fields["app_id"].stringValue(), "4242");
    EXPECT_EQ(fields["name"].stringValue(), screen->threadTitle());
    EXPECT_EQ(fields["link"].stringValue(), data().generatePostURL(id));
    EXPECT_EQ(fields["caption"].stringValue(), "Posted by " + post["username"].stringValue());
    EXPECT_FALSE(fields["description"].stringValue().empty());
    // The earlier logIn was to the forum, not to the network.
    EXPECT_FALSE(fields.contains("access_token")) << "nobody signed in";
}

} // namespace
} // namespace zd::test
