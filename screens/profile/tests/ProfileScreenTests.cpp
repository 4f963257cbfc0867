// The profile screen: who may see it, its header, its segments and the
// avatar upload, against the demo forum.
#include "screens/profile/tests/support/ProfileScreenFixture.h"

#include "lattice/controls/LTThumbView.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISegmentedControl.h"
#include "screens/forum/ForumScreens.h"
#include "screens/forum/ForumTabBarController.h"
#include "screens/profile/ProfileProfileViewController.h"
#include "screens/profile/ProfileViewController.h"

namespace zd {
namespace {

class ProfileScreenTest : public test::ProfileScreenFixture {
protected:
    // Gives null when the path opened nothing or a screen of another class. The checks in here
    // only record a failure, because gtest's ASSERT macros cannot be used in a function that
    // returns a value; callers therefore assert on the result before using it.
    Ref<ProfileViewController> openProfile(const std::string& path) {
        auto screen = std::dynamic_pointer_cast<ProfileViewController>(open(path));
        EXPECT_TRUE(screen);
        if (screen) {
            // A screen that sends no request meets this at once, so the helper also serves the
            // logged-out case. settle() then runs on until the application is idle, so the labels
            // can be read straight after.
            EXPECT_TRUE(settle([&] { return !screen->requests()->isLoading(); }));
        }
        return screen;
    }
    // "(none)" stands for a view that is missing or is not a label, which keeps an absent label
    // apart from one that is there with empty text.
    static std::string labelText(const Ref<ProfileViewController>& screen, long tag) {
        auto label = std::dynamic_pointer_cast<UILabel>(screen->view()->viewWithTag(tag));
        return label ? label->text() : "(none)";
    }
    // Any right bar button counts; which one it is goes unchecked.
    static bool hasRefresh(const Ref<ProfileViewController>& screen) {
        return screen->navigationItem()->rightBarButtonItem() != nullptr;
    }
};

TEST_F(ProfileScreenTest, TheOwnProfileLoggedOutShowsOnlyTheNoticeUntilALoginRebuildsIt) {
    Ref<ProfileViewController> screen = openProfile("zd://profile");
    ASSERT_TRUE(screen);
    EXPECT_EQ(labelText(screen, ProfileViewController::ErrorTag), "You must be logged in to view your profile.");
    EXPECT_FALSE(screen->view()->viewWithTag(ProfileViewController::HeaderTag));
    EXPECT_FALSE(hasRefresh(screen));
    // Also the baseline for the count below: with nothing sent so far, the single request found
    // after the login must come from the rebuild.
    EXPECT_TRUE(requestsFor("get_profile").empty());
    driver->savePNG(test::picturePath("profile-logged-out.png"));

    logIn();
    // The test posts the notification itself, and the checks below read the same screen object,
    // not one opened anew.
    NotificationCenter::defaultCenter().post(ProfileViewController::RefreshProfileNotification);
    ASSERT_TRUE(settle([&] { return !screen->requests()->isLoading(); }));
    std::vector<Value> sent = requestsFor("get_profile");
    ASSERT_EQ(sent.size(), 1u);
    // field() answers "(absent)" for a key the request lacks. The own profile is asked for without
    // any id, where another member's carries the one from the path.
    EXPECT_EQ(field(sent[0], "userid"), "(absent)");
    EXPECT_EQ(labelText(screen, ProfileViewController::NameTag), "demo");
    EXPECT_EQ(labelText(screen, ProfileViewController::ErrorTag), "(none)");
    EXPECT_TRUE(hasRefresh(screen));
}

TEST_F(ProfileScreenTest, AMembersProfileLoadsWhileLoggedOutWithTheIdOfThePath) {
    for (const char* path : {"zd://profileNormal/3", "zd://profile/3"}) {
        SCOPED_TRACE(path);
        Ref<ProfileViewController> screen = openProfile(path);
        ASSERT_TRUE(screen);
        // The forum keeps the requests of earlier passes, oldest first, so the last one belongs to
        // the screen just opened.
        EXPECT_EQ(field(requestsFor("get_profile").back(), "userid"), "3");
        EXPECT_EQ(labelText(screen, ProfileViewController::NameTag), "juniper");
        // The details segment puts the Refresh button up when it shows.
        EXPECT_TRUE(hasRefresh(screen));
        navigator->removeAllViewControllers();
        open("zd://start");
    }
}

TEST_F(ProfileScreenTest, TheSegmentsFollowTheForumsAlbums) {
    for (bool albumsOn : {false, true}) {
        SCOPED_TRACE(albumsOn);
        // Set before the screen opens, and in both passes, since the fixture's set-up has already
        // turned albums on.
        data().setAlbumsEnabled(albumsOn);
        Ref<ProfileViewController> screen = openProfile("zd://profileNormal/3");
        ASSERT_TRUE(screen && screen->segmentedControl());
        std::vector<std::string> titles;
        for (long i = 0; i < screen->segmentedControl()->numberOfSegments(); ++i)
            titles.push_back(screen->segmentedControl()->titleForSegmentAtIndex(i));
        const std::vector<std::string> expected =
            albumsOn ? std::vector<std::string>{"Profile", "Photos"} : std::vector<std::string>{"Profile"};
        EXPECT_EQ(titles, expected);
        EXPECT_TRUE(screen->child<ProfileProfileViewController>());
        // A bar of one segment switches nothing: it is not shown, and the
        // details reach down to where it would be.
        Ref<UIView> toolbar = screen->view()->viewWithTag(ProfileViewController::ToolbarTag);
        // The toolbar has to exist even with one segment: it is hidden, not left out, and its
        // frame is still needed for the comparison below.
        ASSERT_TRUE(toolbar);
        EXPECT_EQ(toolbar->isHidden(), !albumsOn);
        Ref<UIView> area = screen->view()->viewWithTag(ProfileViewController::ChildAreaTag);
        ASSERT_TRUE(area);
        if (!albumsOn) {
            EXPECT_EQ(CGRectGetMaxY(area->frame()), CGRectGetMaxY(toolbar->frame()));
        }
        navigator->removeAllViewControllers();
        open("zd://start");
    }
}

TEST_F(ProfileScreenTest, TheStatusFollowsOnlineAndAnUnknownValueLeavesTheLabel) {
    // A null colour means that the colour is not checked for that case.
    struct Case {
        const char* online;
        const char* text;
        Ref<UIColor> colour;
    };
    const Case cases[] = {{"0", "Offline", UIColor::redColor()},
                          {"1", "Online", UIColor::greenColor()},
                          {"2", "Online - Hidden", UIColor::yellowColor()},
                          {"3", "", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.online);
        // The value is stored as JSON and replaces the one of the pass before, so the cases do not
        // add up.
        setProfileKey(test::JuniperID, "online", c.online);
        Ref<ProfileViewController> screen = openProfile("zd://profileNormal/3");
        ASSERT_TRUE(screen);
        auto status = std::dynamic_pointer_cast<UILabel>(screen->view()->viewWithTag(ProfileViewController::StatusTag));
        ASSERT_TRUE(status);
        EXPECT_EQ(status->text(), c.text);
        if (c.colour) {
            EXPECT_TRUE(status->textColor()->isEqual(*c.colour));
        }
        navigator->removeAllViewControllers();
        open("zd://start");
    }
}

TEST_F(ProfileScreenTest, AReplyWithoutAnAvatarKeepsTheStandIn) {
    // "null" takes the key out of the reply altogether; it does not send an empty address.
    setProfileKey(test::JuniperID, "avatarurl", "null");
    Ref<ProfileViewController> screen = openProfile("zd://profileNormal/3");
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->avatarURL());
    auto avatar = std::dynamic_pointer_cast<LTThumbView>(screen->view()->viewWithTag(ProfileViewController::AvatarTag));
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->thumbURL(), "bundle://noavatar.png");
}

TEST_F(ProfileScreenTest, TheAvatarLimitComesFromTheForumsSizesOr80) {
    struct Case {
        const char* width;
        const char* height;
        const char* resize;
        // An empty optional means no limit at all, which is a different result from a limit of 0.
        std::optional<int> limit;
    };
    // With a width of 120 and no height the smaller side is 0, and 80 is used instead. With 120
    // and 100 the smaller side, 100, is the limit. The same sizes with resizing "false" give no
    // limit, and neither does a reply with no sizes.
    const Case cases[] = {
        {"120", "null", "null", 80},   // one side given: the other counts as 0
        {"120", "100", "null", 100},   // the smaller side
        {"120", "100", "false", std::nullopt},
        {"null", "null", "null", std::nullopt},
    };
    logIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " " + c.height + " " + c.resize);
        // All three keys are written in every pass, so nothing from the previous case survives;
        // "null" removes a key that an earlier case had set.
        setProfileKey(test::DemoMemberID, "avatar_max_width", c.width);
        setProfileKey(test::DemoMemberID, "avatar_max_height", c.height);
        setProfileKey(test::DemoMemberID, "avatar_resize", c.resize);
        Ref<ProfileViewController> screen = openProfile("zd://profile");
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->avatarLimit(), c.limit);
        navigator->removeAllViewControllers();
        open("zd://start");
    }
}

TEST_F(ProfileScreenTest, AnAvatarFromTheLibraryIsScaledSentOnceAndTheProfileReloaded) {
    logIn();
    // Done before anything is written, so that the count of files further down sees this test's
    // files only. The fixture's tear-down puts the old TMPDIR back.
    const std::filesystem::path temporary = useOwnTemporaryFolder();
    placePicture("portrait.png", 300, 200);
    Ref<ProfileViewController> screen = openProfile("zd://profile");
    ASSERT_TRUE(screen && screen->canUploadAvatar());
    // A marker entry, never fetched: it is there only so that its absence after the upload shows
    // that the cache was emptied.
    LTURLCache::sharedCache()->storeData(Data{1, 2, 3}, "http://127.0.0.1:1/cached.png");

    ASSERT_TRUE(driver->tap(screen->view()->viewWithTag(ProfileViewController::AvatarTag)));
    ASSERT_TRUE(screen->actionSheet());
    // No camera on this machine: the library and Cancel only.
    std::vector<std::string> titles;
    for (long i = 0; i < screen->actionSheet()->numberOfButtons(); ++i)
        titles.push_back(screen->actionSheet()->buttonTitleAtIndex(i));
    EXPECT_EQ(screen->actionSheet()->title(), "Upload a New Avatar ...");
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "From Camera"), 0);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "From Library"), 1);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Cancel"), 1);
    ASSERT_TRUE(pressSheet("From Library"));

    auto picker = top<UIImagePickerController>();
    ASSERT_TRUE(picker);
    // Opening the screen has already asked for the profile, so the reload can only be seen as
    // growth over this count.
    const size_t profilesBefore = requestsFor("get_profile").size();
    picker->pickFile("portrait.png");
    std::string written;
    // Must run between the pick and the wait below: it looks at the request still in flight, and
    // the file is gone once the upload is over. It also hands back the file's path for the last
    // check.
    expectPrivateUploadFile(*screen->requests(), written);
    EXPECT_EQ(filesIn(temporary), 0u) << "nothing in the shared temporary folder";
    // Both conditions are needed. The forum has the upload before the profile has been loaded
    // again, so waiting for the upload alone could end too early for the reload check.
    ASSERT_TRUE(settle([&] { return !uploads("avatar").empty() && !screen->requests()->isLoading(); }));

    std::vector<test::ProfileScreenFixture::Upload> sent = uploads("avatar");
    ASSERT_EQ(sent.size(), 1u);
    // The demo member's limits are 100 x 100.
    EXPECT_EQ(std::max(sent[0].width, sent[0].height), 100);
    EXPECT_EQ(requestsFor("upload_avatar").size(), 1u);
    EXPECT_GT(requestsFor("get_profile").size(), profilesBefore);
    EXPECT_FALSE(LTURLCache::sharedCache()->hasDataForURL("http://127.0.0.1:1/cached.png"));
    EXPECT_FALSE(top<UIImagePickerController>());
    EXPECT_EQ(alerts(), "");
    // The picture written for the upload went with it.
    EXPECT_FALSE(std::filesystem::exists(written));
}

// Cancel on the avatar's picker closes the picker alone: the profile stays,
// where the navigator opened it and in a sheet over another screen.
TEST_F(ProfileScreenTest, CancellingTheAvatarsPickerLeavesTheProfile) {
    logIn();
    placePicture("portrait.png", 300, 200);
    for (const bool inSheet : {false, true}) {
        SCOPED_TRACE(inSheet ? "in a sheet" : "opened by the navigator");
        Ref<ProfileViewController> screen;
        Ref<UINavigationController> sheet;
        Ref<UIViewController> under;
        // The sheet is built by hand, without a path, over whatever is topmost. The navigator is
        // not cleared between the passes, so the profile of the first pass is still open
        // underneath; the checks go through this pass's own screen object to keep the two apart.
        if (inSheet) {
            under = driver->viewControllerStack().back();
            ASSERT_TRUE(under);
            screen = make<ProfileViewController>();
            sheet = make<UINavigationController>(screen);
            under->presentModalViewController(sheet, true);
            // A screen whose view is not loaded yet has no requests either, so the wait asks for
            // the view as well.
            ASSERT_TRUE(settle([&] { return screen->isViewLoaded() && !screen->requests()->isLoading(); }));
        } else {
            screen = openProfile("zd://profile");
        }
        ASSERT_TRUE(screen && screen->canUploadAvatar());
        ASSERT_TRUE(driver->tap(screen->view()->viewWithTag(ProfileViewController::AvatarTag)));
        ASSERT_TRUE(pressSheet("From Library"));
        auto picker = top<UIImagePickerController>();
        ASSERT_TRUE(picker);

        ASSERT_TRUE(driver->tap("Cancel"));
        driver->runUntilIdle();
        EXPECT_FALSE(top<UIImagePickerController>()) << "the picker closed";
        EXPECT_TRUE(screen->view()->window()) << "the profile shows";
        EXPECT_TRUE(screen->isVisible());
        if (inSheet) {
            EXPECT_EQ(under->modalViewController(), sheet) << "the sheet stays";
            under->dismissModalViewControllerAnimated(false);
            driver->runUntilIdle();
        }
        // The list covers the whole test, so the second pass checks both.
        EXPECT_TRUE(requestsFor("upload_avatar").empty());
    }
}

// Nothing can be written where the picture goes (a full disk, say): the
// person is told, as for an album photo or an attachment, and nothing is sent.
// The window says it; the terminal does not say it again.
TEST_F(ProfileScreenTest, AnAvatarThatCannotBeSavedIsToldOf) {
    logIn();
    // Opened while the folders still work, so that only the saving of the picture can fail.
    Ref<ProfileViewController> screen = openProfile("zd://profile");
    ASSERT_TRUE(screen && screen->canUploadAvatar());
    // Files stand where the folders for the picture would be.
    const std::filesystem::path temporary = useOwnTemporaryFolder();
    // The call above has just made this folder, still empty, and pointed TMPDIR at it. It has to
    // go before a file of the same name can take its place.
    std::filesystem::remove(temporary);
    std::ofstream(temporary) << "in the way";
    const std::string caches = testFolder->file("caches");
    // The parent folder must exist, or the blocking file could not be created in it.
    std::filesystem::create_directories(caches);
    // Set before the scratch folder's path is asked for, so that the blocking file lands among the
    // test's own files.
    setenv("ZENDREL_CACHES_DIR", caches.c_str(), 1);
    std::ofstream(Paths::scratchDirectory()) << "in the way";

    // Cleared before the capture, so that the check for an empty stderr does not hang on the
    // environment the tests were started from.
    unsetenv("ZENDREL_LOG");
    ::testing::internal::CaptureStderr();
    // Called directly, without the sheet and the picker, which have a test of their own.
    screen->uploadAvatar(UIImage::imageWithCGImage(CGContext::createBitmap(300, 200)->makeImage()));
    // The variable belongs to the whole process, and later tests would inherit it.
    unsetenv("ZENDREL_CACHES_DIR");
    driver->runUntilIdle();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(alerts(), "Error: The picture could not be saved for uploading.\n");
    EXPECT_TRUE(requestsFor("upload_avatar").empty());
    EXPECT_FALSE(screen->requests()->isLoading());
    EXPECT_TRUE(press("OK"));
}

TEST_F(ProfileScreenTest, OnlyTheOwnAvatarWithUploadAllowedOffersAPicture) {
    struct Case {
        const char* path;
        const char* upload;
    };
    logIn();
    // One reason to refuse per case: another member's profile although uploads are allowed, the
    // own one with uploads forbidden, and the own one with the key missing from the reply.
    for (const Case& c : {Case{"zd://profileNormal/3", "true"}, Case{"zd://profile", "false"}, Case{"zd://profile", "null"}}) {
        SCOPED_TRACE(std::string(c.path) + " " + c.upload);
        setProfileKey(test::DemoMemberID, "avatar_upload", c.upload);
        // Set for both members, so that in the first case the refusal can only come from the
        // profile being someone else's.
        setProfileKey(test::JuniperID, "avatar_upload", c.upload);
        Ref<ProfileViewController> screen = openProfile(c.path);
        ASSERT_TRUE(screen);
        // Calls the handler itself, so the refusal is checked there and not merely in whether a
        // tap reaches it.
        screen->profileAvatarClicked();
        EXPECT_FALSE(screen->actionSheet());
        navigator->removeAllViewControllers();
        open("zd://start");
    }
}

TEST_F(ProfileScreenTest, ARefusedProfileShowsItsMessageWithoutAnAlert) {
    Ref<ProfileViewController> screen = openProfile("zd://profileNormal/999");
    ASSERT_TRUE(screen);
    EXPECT_EQ(labelText(screen, ProfileViewController::ErrorTag),
              "This user has not registered and therefore does not have a profile to view.");
    EXPECT_EQ(alerts(), "");
    // Kept until a login or logout builds the screen again.
    screen->reloadPressed();
    ASSERT_TRUE(settle([&] { return !screen->requests()->isLoading(); }));
    // Only that the message is still there is checked, not its wording, which was compared above.
    EXPECT_NE(labelText(screen, ProfileViewController::ErrorTag), "(none)");
}

TEST_F(ProfileScreenTest, TheForumTabBarShowsTheProfileAndOnlineTabs) {
    // The order matters: set-up skipped the paths of classes that were not registered by then, so
    // the forum screens are registered first and the tab bar's paths mapped after.
    registerForumScreens();
    mapClass("ForumTabBarController");
    auto tabs = std::dynamic_pointer_cast<ForumTabBarController>(open("zd://forumTabBar/1"));
    ASSERT_TRUE(tabs);
    ASSERT_TRUE(settle([&] { return tabs->requests().empty(); }));
    std::vector<std::string> keys = tabs->tabKeys();
    // Only the presence of the two tabs is checked, not their place or what else is in the bar.
    EXPECT_NE(std::find(keys.begin(), keys.end(), "profile"), keys.end());
    EXPECT_NE(std::find(keys.begin(), keys.end(), "online"), keys.end());
}

TEST_F(ProfileScreenTest, TheOwnProfileDrawsItsHeaderSegmentsAndDetails) {
    logIn();
    Ref<ProfileViewController> screen = openProfile("zd://profile");
    ASSERT_TRUE(screen);
    driver->runUntilIdle();
    ASSERT_TRUE(driver->savePNG(test::picturePath("own-profile-phone.png")));
    Ref<CGContext> shot = driver->renderScreen();
    Ref<UIView> header = screen->view()->viewWithTag(ProfileViewController::HeaderTag);
    ASSERT_TRUE(header);
    // A null target view gives window coordinates, which is what the picture of the whole screen
    // is read in. The sample is taken 3 in from the header's right and top edges, clear of its
    // border and the name.
    CGRect frame = header->convertRectToView(header->bounds(), nullptr);
    // The header's dark grey right of the name.
    RGBA8 pixel = shot->pixelAt(size_t(frame.origin.x + frame.size.width - 3), size_t(frame.origin.y + 3));
    // Anything from 73 to 97 passes, which leaves room for shading. Equal red and green rule out a
    // tint between those two.
    EXPECT_NEAR(pixel.r, 85, 12);
    EXPECT_EQ(pixel.r, pixel.g);
}

// Checks that the screen can be drawn and saved; the picture itself is not compared with anything.
TEST_F(ProfileScreenTest, AMembersProfileDrawsItsHeader) {
    Ref<ProfileViewController> screen = openProfile("zd://profileNormal/3");
    ASSERT_TRUE(screen);
    driver->runUntilIdle();
    ASSERT_TRUE(driver->savePNG(test::picturePath("member-profile.png")));
}

class ProfileOnTabletTest : public ProfileScreenTest {
protected:
    // The device profile has to be set before the base set-up, which builds the driver from these
    // options; changed afterwards it would have no effect.
    void SetUp() override {
        driverOptions.profile = UIDeviceProfile::tablet();
        ProfileScreenTest::SetUp();
    }
};

TEST_F(ProfileOnTabletTest, TheHeaderIsTwiceAsTall) {
    logIn();
    Ref<ProfileViewController> screen = openProfile("zd://profile");
    ASSERT_TRUE(screen);
    Ref<UIView> header = screen->view()->viewWithTag(ProfileViewController::HeaderTag);
    ASSERT_TRUE(header);
    // 160 is twice a phone header of 80.
    EXPECT_EQ(header->frame().size.height, 160);
    EXPECT_EQ(screen->view()->viewWithTag(ProfileViewController::AvatarTag)->frame().size.width, 140);
    driver->runUntilIdle();
    ASSERT_TRUE(driver->savePNG(test::picturePath("own-profile-tablet.png")));
}

} // namespace
} // namespace zd
