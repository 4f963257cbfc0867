// Session cookies in the user defaults: the length limit, the archive's
// other entries, and a forum session that survives a restart of the data
// manager (the demo forum still knows the member afterwards).
#include "core/addon/AddonReply.h"
#include "core/addon/tests/support/AddonTestSupport.h"
#include "core/state/SessionCookies.h"
#include "platform/net/HTTPCookie.h"

#include <gtest/gtest.h>

namespace zd::test {
namespace {

HTTPCookie cookie(const std::string& name, std::string value) {
    return *HTTPCookie::fromProperties(
        Dictionary{{"Name", name}, {"Value", std::move(value)}, {"Domain", "forum.example"}, {"Path", "/"}});
}

std::vector<std::string> names(const HTTPCookieStorage& store) {
    std::vector<std::string> names;
    for (const HTTPCookie& c : store.cookies()) names.push_back(c.name());
    return names;
}

TEST(SessionCookies, ValuesLongerThan4000CharactersAreNeitherArchivedNorRestored) {
    std::string accented;
    for (int i = 0; i < 4000; ++i) accented += "\xC3\xA9"; // 4000 characters in 8000 bytes
    HTTPCookieStorage store;
    store.setCookie(cookie("exact", std::string(4000, 'a')));
    store.setCookie(cookie("long", std::string(4001, 'b')));
    store.setCookie(cookie("accented", accented));

    Value archive = Dictionary{{"forum-7", "kept by the home screen"}};
    archiveSessionCookies(store, archive);
    EXPECT_EQ(archive["forum-7"].string(), "kept by the home screen");
    ASSERT_EQ(archive["cookies"].size(), 2u);
    EXPECT_EQ(archive["cookies"].at(0)["Name"].string(), "exact");
    EXPECT_EQ(archive["cookies"].at(1)["Name"].string(), "accented");

    // An archive written before the limit, or by hand, is held to it too.
    archive.mutableDictionary()["cookies"].append(cookie("long", std::string(4001, 'b')).properties());
    archive.mutableDictionary()["cookies"].append(Dictionary{{"Name", "no domain"}, {"Value", "x"}});
    archive.mutableDictionary()["cookies"].append("not a cookie");
    HTTPCookieStorage restored;
    restoreSessionCookies(archive, restored);
    EXPECT_EQ(names(restored), (std::vector<std::string>{"exact", "accented"}));
}

using SessionCookiesTest = AddonFixture;

TEST_F(SessionCookiesTest, AForumSessionSurvivesARestartOfTheDataManager) {
    auto login = command("login", {{"username", demo_seed::MemberName}, {"password", MemberPassword}});
    run(login);
    ASSERT_TRUE(AddonReply::parse(*login).succeeded());

    // The program ends: its cookie store goes with it.
    restartDataManager();
    HTTPCookieStorage::shared().removeAllCookies();
    data().restoreCookies();

    requestDelegate = make<RecordingRequestDelegate>();
    auto folders = command("get_pm_folders");
    folders->setDelegate(requestDelegate);
    run(folders);
    AddonReply reply = AddonReply::parse(*folders);
    EXPECT_TRUE(reply.succeeded()) << reply.message();
    EXPECT_EQ(reply.envelope()["pm_notices"].integerValue(), 2) << "the forum still knows the member";
}

} // namespace
} // namespace zd::test
