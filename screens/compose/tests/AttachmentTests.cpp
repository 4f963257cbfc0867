// Attachments against the demo forum on a phpBB and a vBulletin engine:
// uploads with their progress and the fields each engine gets, the ids the
// post command reads, deletion during an upload that sends nothing, a
// refused, unreadable or unreachable deletion that keeps the row and says
// why, rows that stay live while a deletion is slow, an item that goes away
// mid-upload, failed uploads (a reply without an id among them) that leave
// after their alert, and the picture's private copy that goes once uploaded.
#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/views/LTActivityLabel.h"
#include "lattice/views/LTImageView.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "screens/compose/ZDAttachmentItem.h"
#include "screens/compose/ZDMessageAdvancedController.h"
#include "screens/compose/tests/ComposeScreenFixtures.h"
#include "net/NKFormDataRequest.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"

#include <filesystem>
#include <functional>
#include <optional>

#include <sys/stat.h>

namespace zd {
namespace {

// The optional keeps a field that was never sent (nullopt) apart from one sent empty (""). The id
// checks need that difference between the two engines.
std::optional<std::string> field(const NKFormDataRequest& request, const std::string& key) { return request.getPostValueForKey(key); }

// Each test runs once for each engine string. Logging in is left to the tests, because one of them
// uploads as a guest. The helpers serve the loop until a request has ended, so a test that needs
// the moment in between calls the page itself and checks before serving the loop.
class AttachmentTest : public test::ComposeScreenTest, public ::testing::WithParamInterface<std::string> {
protected:
    std::string engine() const override { return GetParam(); }
    void SetUp() override {
        ComposeScreenTest::SetUp();
        page = make<ZDMessageAdvancedController>();
        page->setForumID(demo_seed::WoodworkingForumID);
        // The first test expects this start time and the forum's ID again on the attachment the
        // forum stored, so they change together with its checks.
        page->setPostStartTime(1765584000);
        page->setCanAttach(true);
    }
    // Needed only by tests that measure, tap or draw rows. The others work on the page's list
    // without a window.
    void showPage() {
        navigation = make<UINavigationController>(page);
        app->window->addSubview(navigation->view());
        driver->runUntilIdle();
    }
    // Adds a picture and serves the loop until its upload has ended.
    Ref<ZDAttachmentItem> upload(std::vector<std::optional<std::string>>* sentIDs = nullptr) {
        Ref<ZDAttachmentItem> item = page->addPicture(picture());
        EXPECT_TRUE(item);
        if (!item) return nullptr;
        EXPECT_TRUE(item->request()) << "the upload starts at once";
        // Read before the loop runs again, so it shows the ids as they stood when this upload
        // began.
        if (sentIDs && item->request()) sentIDs->push_back(field(*item->request(), "attachmentids"));
        if (item->request()) {
            EXPECT_FALSE(field(*item->request(), "threadid")) << "a new thread has no thread yet";
        }
        // The wait ends on success and on failure alike. Callers tell the two apart by the
        // attachment ID, which stays null after a failed upload.
        EXPECT_TRUE(driver->runUntil([&] { return !item->isUploading(); }, 20));
        driver->runUntilIdle();
        return item;
    }
    // Asks the page's own list rather than the table, so it also serves tests that never show the
    // page.
    bool listed(const Ref<ZDAttachmentItem>& item) const {
        const auto& all = page->attachments();
        return std::find(all.begin(), all.end(), item) != all.end();
    }
    // Ends whether the deletion succeeded or failed, so callers check the row afterwards with
    // listed(). A failed ASSERT here leaves only this helper; the calling test goes on.
    void waitForDeletion(const Ref<ZDAttachmentItem>& item) {
        ASSERT_TRUE(driver->runUntil([&] { return !item->isDeleting(); }, 20));
        driver->runUntilIdle();
    }

    Ref<ZDMessageAdvancedController> page;
    Ref<UINavigationController> navigation;
};

TEST_P(AttachmentTest, UploadsShowProgressAndAnswerIdsInListOrder) {
    logIn();
    std::vector<std::optional<std::string>> sent;
    Ref<ZDAttachmentItem> first = upload(&sent);
    ASSERT_TRUE(first);
    EXPECT_EQ(alertMessages(), "");
    ASSERT_FALSE(first->attachmentID().isNull());
    EXPECT_FLOAT_EQ(first->aActivity()->progress(), 1.0f) << "the bar follows the bytes sent";
    EXPECT_TRUE(first->aActivity()->isHidden());
    EXPECT_EQ(first->aDoneLabel()->text(), "Done Uploading");
    // upload() returned only after the first upload had ended, so the first ID exists by now and
    // the second request can name it.
    Ref<ZDAttachmentItem> second = upload(&sent);
    ASSERT_TRUE(second);

    // The phpBB engine gets the attachmentids field with both uploads: empty at first, then
    // holding the first ID. The vBulletin engine must not get the field at all, which is why the
    // other branch expects two nullopts and not two empty strings.
    if (engine() == "phpbb30") {
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0], std::optional<std::string>("")) << "the first upload names no earlier one";
        EXPECT_EQ(sent[1], first->attachmentID().stringValue());
    } else {
        EXPECT_EQ(sent, (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt}));
    }
    std::vector<Value> ids = page->getAttachmentIDs();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0].stringValue(), first->attachmentID().stringValue());
    EXPECT_EQ(page->finishedUploads(), 2);
    EXPECT_EQ(page->runningUploads(), 0);

    std::vector<DemoForum::Attachment> stored = forum->attachments();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].forumID, demo_seed::WoodworkingForumID);
    // Zero matches the request, which carried no threadid.
    EXPECT_EQ(stored[0].threadID, 0);
    EXPECT_EQ(stored[0].postStartTime, 1765584000);
    EXPECT_EQ(stored[0].member, demo_seed::MemberName);
    EXPECT_GT(stored[0].size, 0u);
}

TEST_P(AttachmentTest, RowsShowTheThumbnailAndTheState) {
    logIn();
    Ref<ZDAttachmentItem> item = upload();
    ASSERT_TRUE(item);
    showPage();
    // Attachment rows lie in section 1 of the table, so the first attachment is row 0 of that
    // section.
    EXPECT_EQ(page->tableView()->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1)).size.height,
              ZDAttachmentItemCell::RowHeight);
    auto cell = cast<ZDAttachmentItemCell>(page->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1)));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->reuseIdentifier().empty()) << "attachment rows are never reused";
    EXPECT_TRUE(driver->findView("Done Uploading"));
    Ref<CGContext> screen = driver->renderScreen();
    CGRect thumb = lt::screenFrame(*cell->aImage());
    EXPECT_EQ(thumb.size.width, 110);
    // The 48 x 32 picture fits the square's width: its top left quadrant
    // lies left of the middle and above it.
    RGBA8 pixel = screen->pixelAt(size_t(thumb.origin.x + 25), size_t(thumb.origin.y + 40));
    // Scaled to a width of 110, the picture is 32 * 110 / 48, about 73 points high, which leaves
    // about 18 points empty above it in a square of 110. The point (25, 40) is therefore inside
    // the picture, left of and above the middle at (55, 55), and must be reddish.
    EXPECT_GT(pixel.r, 180);
    EXPECT_LT(pixel.g, 110);
    // At 8 points down this lies inside the empty band of about 18 points. A picture stretched or
    // cropped to fill the square would put its own colour here.
    RGBA8 band = screen->pixelAt(size_t(thumb.origin.x + 55), size_t(thumb.origin.y + 8));
    EXPECT_FALSE(band.r > 180 && band.g < 110) << "aspect fit leaves the top of the square empty";
    EXPECT_TRUE(driver->savePNG(test::picturePath("attachment-rows.png")));
}

TEST_P(AttachmentTest, ThePicturesCopyIsTheOwnersAloneAndGoesOnceUploaded) {
    logIn();
    Ref<ZDAttachmentItem> item = page->addPicture(picture());
    ASSERT_TRUE(item);
    // Taken before the loop is served, while the copy is still on disk for the mode checks below.
    const std::string path = item->aImagePath();
    EXPECT_EQ(Paths::deletingLastComponent(path), Paths::scratchDirectory());
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask 07777 takes in the set-id and sticky bits besides the permissions, so the mode has
    // to be exactly read and write for the owner. The directory is held to exactly 0700 in the
    // same way.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(Paths::scratchDirectory().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    ASSERT_TRUE(driver->runUntil([&] { return !item->isUploading(); }, 20));
    driver->runUntilIdle();
    // Shows that the upload succeeded, so the missing file below is the result of a finished
    // upload and not of a failed one.
    EXPECT_FALSE(item->attachmentID().isNull());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_P(AttachmentTest, DeletingDuringTheUploadSendsNothing) {
    logIn();
    // The delay of 1500 ms keeps the upload running when the deletion comes.
    failNext(DemoForum::FailureKind::Slow, 1500);
    Ref<ZDAttachmentItem> item = page->addPicture(picture());
    ASSERT_TRUE(item && item->isUploading());
    Weak<ZDFormDataRequest> upload = item->request();
    page->deleteAttachment(item);
    // No loop has run since deleteAttachment, so the row must go within the call itself, without
    // waiting for a reply.
    EXPECT_FALSE(listed(item));
    EXPECT_FALSE(item->request()) << "no deletion goes out";
    EXPECT_FALSE(item->isDeleting());
    EXPECT_EQ(page->runningUploads(), 0);
    // Runs past the 1500 ms delay, so a late reply would have had time to raise an alert.
    driver->runFor(2);
    EXPECT_EQ(alertMessages(), "") << "the dropped upload reports nothing";
}

TEST_P(AttachmentTest, ADeletionThatFailsKeepsTheRowAndSaysWhy) {
    logIn();
    // The alert is compared as a prefix, which lets a case leave out the part of the message that
    // may vary. The arrange step runs after the upload has ended, so the failure meets the
    // deletion.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string alert;
    };
    const Case cases[] = {
        {"refused by the add-on", [&] { forum->refuseNextAttachmentDeletion(); },
         "Error: The attachment could not be removed right now. Please try again later.\n"},
        {"not JSON", [&] { failNext(DemoForum::FailureKind::NotJSON); }, "Parse Error: The remote server sent"},
        {"unreachable", [&] { failNext(DemoForum::FailureKind::DropConnection, 0, 0); }, "Error: Connection error: "},
    };
    Ref<ZDAttachmentItem> item = upload();
    ASSERT_TRUE(item);
    // One item goes through all three failures, so every round also shows that a failed deletion
    // can be asked for again. The deletion after the loop has nothing arranged against it and must
    // succeed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        page->deleteAttachment(item);
        EXPECT_TRUE(item->isDeleting());
        waitForDeletion(item);
        EXPECT_TRUE(listed(item));
        EXPECT_EQ(alertMessages().substr(0, c.alert.size()), c.alert);
        // Closed in each round so that the next round reads its own message and not this one.
        closeAlerts();
        failNext(DemoForum::FailureKind::None);
        EXPECT_EQ(forum->attachments().size(), 1u);
    }
    page->deleteAttachment(item);
    waitForDeletion(item);
    EXPECT_FALSE(listed(item));
    EXPECT_TRUE(forum->attachments().empty());
    EXPECT_EQ(alertMessages(), "");
}

// The forum holds the first deletion's reply until the test lets it go
// (or a minute has passed: a deletion that blocked the rows ends, and the
// test fails instead of waiting for ever).
TEST_P(AttachmentTest, RowsStayLiveWhileADeletionIsSlow) {
    logIn();
    Ref<ZDAttachmentItem> first = upload();
    Ref<ZDAttachmentItem> second = upload();
    ASSERT_TRUE(first && second);
    showPage();
    // Set only after both uploads have ended; earlier, it would have slowed an upload instead of
    // the deletion.
    failNext(DemoForum::FailureKind::Slow, 60'000);
    auto rowCenter = [&](long row) {
        CGRect rect = page->tableView()->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 1));
        CGRect screen = page->tableView()->convertRectToView(rect, nullptr);
        return CGPointMake(CGRectGetMidX(screen), CGRectGetMidY(screen));
    };
    // The driver's own taps wait for the network to go quiet; these do not.
    auto tapNow = [&](CGPoint point) {
        driver->application()->handleTouch(UITouchPhaseBegan, point);
        driver->application()->handleTouch(UITouchPhaseEnded, point);
    };
    // A row's tap offers its actions; "Delete" starts the deletion.
    auto deleteRow = [&](long row) {
        // A sheet left from the row before could take the tap or be mistaken for the new one, so
        // the tap waits until it has gone.
        ASSERT_TRUE(driver->runUntil([] { return UIActionSheet::visibleActionSheets().empty(); }));
        tapNow(rowCenter(row));
        ASSERT_TRUE(driver->runUntil([] { return !UIActionSheet::visibleActionSheets().empty(); }));
        Ref<UIActionSheet> sheet = UIActionSheet::visibleActionSheets().back();
        sheet->clickButtonAtIndex(sheet->indexOfButtonWithTitle("Delete"));
    };
    deleteRow(0);
    ASSERT_TRUE(driver->runUntil([&] { return first->isDeleting(); }));
    EXPECT_FALSE(first->aActivity()->isHidden());
    EXPECT_EQ(first->aActivity()->text(), "Deleting...");
    // Waits until the forum really holds the first deletion. Without this the second tap might
    // come before there was anything to wait for.
    ASSERT_TRUE(driver->runUntil([&] { return forum->slowRepliesHeld() == 1; }));
    deleteRow(1);
    EXPECT_TRUE(driver->runUntil([&] { return second->isDeleting(); }))
        << "the second tap is heard while the first deletion waits";
    // Still deleting, so the second deletion did not start merely because the first had finished.
    EXPECT_TRUE(first->isDeleting());
    forum->releaseSlowReplies();
    waitForDeletion(first);
    waitForDeletion(second);
    EXPECT_TRUE(page->attachments().empty());
    EXPECT_TRUE(forum->attachments().empty());
}

TEST_P(AttachmentTest, AFailedUploadLeavesAfterItsAlert) {
    struct Case {
        const char* what;
        bool member;
        std::function<void()> arrange;
        std::string alert;
    };
    const Case cases[] = {
        {"a guest", false, [] {}, "Error: You must be logged in to attach files.\n"},
        {"not JSON", true, [&] { failNext(DemoForum::FailureKind::NotJSON, 0, 0); }, "Parse Error: The remote server sent"},
        {"no connection", true, [&] { failNext(DemoForum::FailureKind::DropConnection, 0, 0); },
         "Error: Connection error: "},
        // Success that names no attachment: nothing the post could name.
        {"no attachment id", true, [&] { forum->answerNextUploadWithoutID(); }, "Parse Error: The remote server sent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Nobody logs out between cases, so the guest case has to stay first in the table.
        if (c.member) logIn();
        c.arrange();
        Ref<ZDAttachmentItem> item = upload();
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->attachmentID().isNull());
        EXPECT_NE(item->aDoneLabel()->text(), "Done Uploading");
        EXPECT_EQ(alertMessages().substr(0, c.alert.size()), c.alert);
        // The row stays while its alert is up and leaves once closeAlerts() has closed it, so the
        // order of these steps is part of what is tested.
        EXPECT_TRUE(listed(item));
        closeAlerts();
        failNext(DemoForum::FailureKind::None);
        EXPECT_FALSE(listed(item));
        EXPECT_FALSE(page->hasPendingAttachments()) << "nothing holds Send back";
        EXPECT_EQ(page->runningUploads(), 0);
        EXPECT_EQ(page->finishedUploads(), 0);
    }
    EXPECT_TRUE(forum->attachments().empty()) << "a failed upload is not tried again";
}

TEST_P(AttachmentTest, AnItemThatGoesAwayCancelsItsUpload) {
    logIn();
    failNext(DemoForum::FailureKind::Slow, 800);
    // Weak, so that the test does not itself keep the request alive after its owners have gone.
    Weak<ZDFormDataRequest> request;
    {
        Ref<ZDAttachmentItem> item = page->addPicture(picture());
        ASSERT_TRUE(item);
        request = item->request();
        // Replacing the page drops the old one, and the end of the block drops the test's own hold
        // on the item. Both must happen while the 800 ms delay still keeps the upload running.
        page = make<ZDMessageAdvancedController>(); // the page and its rows go
    }
    driver->runFor(1.5);
    EXPECT_EQ(alertMessages(), "");
    // A request already destroyed passes too. One that something still holds must have completed
    // or been cancelled.
    if (auto running = request.lock()) {
        EXPECT_TRUE(running->complete() || running->isCancelled());
    }
}

// The engine string becomes the end of the test's name, and GoogleTest accepts only letters and
// digits there, so a new engine's string must keep to them.
INSTANTIATE_TEST_SUITE_P(Engines, AttachmentTest, ::testing::Values("phpbb30", "vb41"),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace zd
