// What the post composer's tests share: a headless application, a data
// manager on files of a temporary folder with the demo forum as its current
// forum (on the engine a test asks for), a signed-in demo member, and small
// pictures to attach.
#pragma once

#include "core/addon/AddonReply.h"
#include "core/addon/ZDFormDataRequest.h"
#include "core/addon/tests/support/DemoForumSetUp.h"
#include "core/state/DataManager.h"
#include "lattice/views/TextAlertView.h"
#include "net/NKHTTPRequestDelegate.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/URL.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/tests/support/EmptyWindowApp.h"
#include "screens/common/tests/support/ScreenTestEnd.h"
#include "tools/demo-forum/DemoForum.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace zd::test {

inline constexpr const char* ComposeMemberPassword = "compose-test-member";

class Ended : public Object, public NKHTTPRequestDelegate {
public:
    void requestFinished(NKHTTPRequest&) override { done = true; }
    void requestFailed(NKHTTPRequest&) override { done = true; }
    bool done = false;
};

class ComposeScreenTest : public ::testing::Test {
protected:
    virtual std::string engine() const { return "vb41"; }
    virtual UITestDriver::Options driverOptions() const { return {}; }

    void SetUp() override {
        testFolder.emplace("compose");
        DemoForum::Options options;
        options.memberPassword = ComposeMemberPassword;
        options.engine = engine();
        ASSERT_TRUE(startDemoForum(forum, *testFolder, options, CentralService::Unchanged));

        defaults = useFolderDefaults(*testFolder);
        DataManager& data = *DataManager::sharedDataManager();
        data.readPreferences();
        makeDemoForumCurrent(data, forum->baseURL());
        data.setForumPlatform(engine());

        driver = std::make_unique<UITestDriver>(driverOptions());
        driver->start(app);
    }

    void TearDown() override { endScreenTest(driver, forum.get(), {.folder = &testFolder}); }

    // On the advanced page: links the address through the Web Link alert,
    // typed as a person types it, and comes back from the alert.
    void enterWebLink(const std::string& address) {
        ASSERT_TRUE(driver->tap("Web Link"));
        driver->runUntilIdle();
        Ref<TextAlertView> alert = driver->findView<TextAlertView>();
        ASSERT_TRUE(alert);
        ASSERT_TRUE(driver->tap(Ref<UIView>(alert->inputTextField())));
        driver->typeText(address);
        ASSERT_TRUE(driver->tap("OK"));
        driver->runUntilIdle();
    }

    void logIn() {
        auto request = ZDFormDataRequest::requestWithURL(URL::parse(*ZDFormDataRequest::forumEndpointURL()).value());
        request->setPostValue("login", "cmd");
        request->setPostValue(demo_seed::MemberName, "username");
        request->setPostValue(ComposeMemberPassword, "password");
        auto ended = make<Ended>();
        request->setDelegate(ended);
        request->startAsynchronous();
        ASSERT_TRUE(driver->runUntil([&] { return ended->done; }, 20));
        ASSERT_TRUE(AddonReply::parse(*request).succeeded());
    }

    // A small picture of four coloured quadrants.
    static Ref<UIImage> picture(size_t width = 48, size_t height = 32) {
        std::vector<std::uint8_t> rgba(width * height * 4);
        for (size_t y = 0; y < height; ++y)
            for (size_t x = 0; x < width; ++x) {
                std::uint8_t* p = &rgba[(y * width + x) * 4];
                p[0] = x < width / 2 ? 220 : 30, p[1] = y < height / 2 ? 60 : 200, p[2] = 90, p[3] = 255;
            }
        return make<UIImage>(CGImage::createWithRGBA(width, height, rgba.data(), width * 4), 1, UIImageOrientation::Up);
    }

    // Gives the photo picker a library of one picture, "workbench.png", of
    // the size asked; the test puts the library back with
    // setPicturesDirectory("").
    void givePhotoLibrary(size_t width, size_t height) {
        const std::string pictures = testFolder->file("pictures");
        std::filesystem::create_directories(pictures);
        std::optional<Data> png = UIImagePNGRepresentation(picture(width, height));
        ASSERT_TRUE(png);
        std::ofstream(Paths::join(pictures, "workbench.png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
        UIImagePickerController::setPicturesDirectory(pictures);
    }

    std::string alertMessages() const {
        std::string messages;
        for (const Ref<UIAlertView>& alert : UIAlertView::visibleAlertViews())
            messages += alert->title() + ": " + alert->message() + "\n";
        return messages;
    }
    void closeAlerts() {
        driver->runUntilIdle();
        while (!UIAlertView::visibleAlertViews().empty()) {
            if (!driver->pressAlertButton("OK")) break;
            driver->runUntilIdle();
        }
    }
    // The next request to the forum fails so; count 0: every one until
    // failNext(None). The client tries a lost connection once more by
    // itself, so a dropped connection needs count 0.
    void failNext(DemoForum::FailureKind kind, int delayMs = 3000, int count = 1) {
        DemoForum::Failure failure;
        failure.kind = kind;
        failure.scope = DemoForum::FailureScope::Forum;
        failure.count = count;
        failure.delayMs = delayMs;
        forum->setFailure(failure);
    }

    std::optional<TestFolder> testFolder;
    std::unique_ptr<DemoForum> forum;
    Ref<UserDefaults> defaults;
    Ref<EmptyWindowApp> app = make<EmptyWindowApp>();
    std::unique_ptr<UITestDriver> driver;
};

} // namespace zd::test
