// The set-up the screens' and add-on's tests share around the demo forum:
// the forum started in the test's folder as the program's forum and central
// service, user defaults from that folder for the data manager, the forum
// made the current one, and the matching end. Each fixture keeps its own
// order and extras around these steps.
#pragma once

#include "core/addon/ZDFormDataRequest.h"
#include "core/state/DataManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/tests/support/TestFolder.h"
#include "platform/net/HTTPCookieStorage.h"
#include "tools/demo-forum/DemoForum.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace zd::test {

enum class CentralService { Unchanged, DemoForum };

// Starts the demo forum on an ephemeral port with a database of its own in
// the folder, and drops the cookies an earlier test left; with
// CentralService::DemoForum the program's central service is the forum's
// too. forum is set even when it could not start, so a tear-down can stop
// it.
inline ::testing::AssertionResult startDemoForum(std::unique_ptr<DemoForum>& forum, const TestFolder& folder,
                                                 DemoForum::Options options,
                                                 CentralService central = CentralService::DemoForum) {
    options.databasePath = folder.file("demo-forum.sqlite");
    forum = std::make_unique<DemoForum>(options);
    if (std::optional<Error> error = forum->start(0))
        return ::testing::AssertionFailure() << "the demo forum did not start: " << error->description();
    if (central == CentralService::DemoForum) ZDFormDataRequest::setCentralServiceBaseURL(forum->centralURL());
    HTTPCookieStorage::shared().removeAllCookies();
    return ::testing::AssertionSuccess();
}

// User defaults kept in the folder, handed to the data manager before it
// starts.
inline Ref<UserDefaults> useFolderDefaults(const TestFolder& folder) {
    Ref<UserDefaults> defaults = make<UserDefaults>(folder.file("defaults.json"));
    DataManager::setUserDefaults(defaults);
    return defaults;
}

// The demo forum (or a site of it at address) as the current forum.
inline void makeDemoForumCurrent(DataManager& data, const std::string& address) {
    data.cacheForumInfo(demo_seed::DirectoryForumID, demo_seed::ForumName, address, "-1", Value());
    data.setCurrentForumID(demo_seed::DirectoryForumID);
}

// Ends the data manager and lets go of its user defaults.
inline void endDataManager() {
    DataManager::releaseSharedDataManager();
    DataManager::setUserDefaults(nullptr);
}

// Signs the member in on the current forum's add-on, as the forum tab bar
// does: the forum's session cookie, and the data manager logged in as that
// member. Under ASSERT_NO_FATAL_FAILURE where what follows needs it.
inline void logInMember(const std::string& member, const std::string& password) {
    auto login = ZDFormDataRequest::requestWithURL(URL::parse(*ZDFormDataRequest::forumEndpointURL()).value());
    login->setPostValue("login", "cmd");
    login->setPostValue(member, "username");
    login->setPostValue(password, "password");
    login->startSynchronous();
    ASSERT_FALSE(login->error().has_value()) << login->error()->description();
    DataManager& data = *DataManager::sharedDataManager();
    data.setLoggedIn(true);
    data.setLoggedInUsername(member);
}

// Stops the forum, ends the data manager and drops the cookies, in the
// order that lets no request outlive what it reports to.
inline void endDemoForum(DemoForum& forum) {
    forum.stop();
    endDataManager();
    HTTPCookieStorage::shared().removeAllCookies();
}

} // namespace zd::test
