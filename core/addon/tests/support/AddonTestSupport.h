// What the add-on tests share: a demo forum started in-process on an
// ephemeral port, a data manager on files of a temporary folder that knows
// the forum as the current one, and a headless application for alerts.
#pragma once

#include "core/addon/ZDFormDataRequest.h"
#include "core/addon/tests/support/DemoForumSetUp.h"
#include "core/state/DataManager.h"
#include "net/NKHTTPRequestDelegate.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITestDriver.h"
#include "tools/demo-forum/DemoForum.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace zd::test {

inline constexpr const char* MemberPassword = "addon-test-member";
inline constexpr const char* ForumPassword = "addon-test-forum";
inline constexpr std::int64_t DemoForumID = demo_seed::DirectoryForumID;

// Hears a request's end and keeps what the test wants to see of that moment.
class RecordingRequestDelegate : public NKHTTPRequestDelegate {
public:
    void requestFinished(NKHTTPRequest& request) override { end(request, true); }
    void requestFailed(NKHTTPRequest& request) override { end(request, false); }

    int finished = 0;
    int failed = 0;
    std::function<void(NKHTTPRequest&, bool succeeded)> onEnd;

    bool ended() const { return finished + failed > 0; }

private:
    void end(NKHTTPRequest& request, bool succeeded) {
        (succeeded ? finished : failed)++;
        if (onEnd) onEnd(request, succeeded);
    }
};

class AddonFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testFolder.emplace("addon");
        DemoForum::Options options;
        options.memberPassword = MemberPassword;
        options.forumPassword = ForumPassword;
        ASSERT_TRUE(startDemoForum(forum, *testFolder, options));
        restartDataManager();
        driver.start(make<UIApplicationDelegate>());
    }

    void TearDown() override {
        driver.runUntilIdle(); // requests still running end before their data manager does
        endDemoForum(*forum);
        testFolder.reset();
    }

    // Ends the data manager and its user defaults as the end of the program
    // would, and starts both again from their files with the demo forum open.
    DataManager& restartDataManager() {
        if (defaults) defaults->synchronize();
        DataManager::releaseSharedDataManager();
        defaults = useFolderDefaults(*testFolder);
        DataManager& data = *DataManager::sharedDataManager();
        data.readPreferences();
        makeDemoForumCurrent(data, forum->baseURL());
        return data;
    }

    DataManager& data() { return *DataManager::sharedDataManager(); }

    // A request for the demo forum's add-on with the command and its fields.
    Ref<ZDFormDataRequest> command(const std::string& cmd, const Dictionary& fields = {}) {
        auto request = ZDFormDataRequest::requestWithURL(URL::parse(*ZDFormDataRequest::forumEndpointURL()).value());
        request->setPostValue(cmd, "cmd");
        for (const auto& [key, value] : fields) request->setPostValue(value, key.str());
        request->setDelegate(requestDelegate);
        return request;
    }

    // Starts the request and serves the loop until its delegate has heard.
    void run(const Ref<ZDFormDataRequest>& request) {
        request->startAsynchronous();
        ASSERT_TRUE(driver.runUntil([&] { return requestDelegate->ended(); }, 20));
    }

    // Presses the button of the alert on screen once it is laid out.
    bool press(const std::string& title) {
        driver.runUntilIdle();
        return driver.pressAlertButton(title);
    }

    std::string alertMessages() const {
        std::string messages;
        for (const Ref<UIAlertView>& alert : UIAlertView::visibleAlertViews())
            messages += alert->title() + ": " + alert->message() + "\n";
        return messages;
    }

    std::optional<TestFolder> testFolder;
    std::unique_ptr<DemoForum> forum;
    Ref<UserDefaults> defaults;
    UITestDriver driver;
    Ref<RecordingRequestDelegate> requestDelegate = make<RecordingRequestDelegate>();
};

} // namespace zd::test
