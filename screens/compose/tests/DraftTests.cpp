// What a person types into the post composer survives: going to the
// background, a composer dropped without a word (as a kill leaves it),
// steady typing, a disk that was full for a while, and the same composer
// opening again (a new thread's prefix and the bar titled by its subject;
// a picture alone too, shown as it was, or by its name when the draft holds
// no picture of it); a cancelled or sent post leaves
// nothing, and another thread, kind of post, edited post or account never
// gets the text.
#include "lattice/core/LTDraftStore.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/compose/ZDMessageAdvancedController.h"
#include "screens/compose/ZDMessageController.h"
#include "screens/compose/tests/ComposeScreenFixtures.h"
#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/style/LTShadowStyles.h"
#include "lattice/style/LTStyleSheet.h"
#include "lattice/views/LTImageView.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/ui/tests/support/TurnSupport.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UINavigationController.h"

#include <sys/stat.h>

namespace zd {
namespace {

class Owner : public Object, public ZDMessageControllerDelegate {
public:
    void composeControllerDidSendFields(LTMessageController&, const std::vector<Ref<LTMessageField>>&) override {
        ++sends;
    }
    int sends = 0;
};

struct Opening {
    Value thread;
    int postType = ZDMessageController::NewReply;
    std::optional<std::int64_t> target;
    bool newThread = false;
    Array prefixes = {};
};

class DraftTest : public test::ComposeScreenTest {
protected:
    void SetUp() override {
        ComposeScreenTest::SetUp();
        root = make<UIViewController>();
        app->window->addSubview(root->view());
    }

    Ref<ZDMessageController> open(const Opening& how) {
        auto composer = make<ZDMessageController>(Value(std::int64_t(demo_seed::WoodworkingForumID)), how.thread);
        composer->setZDdelegate(owner);
        if (how.newThread) composer->setFields({make<LTMessageSubjectField>("Subject", true)});
        else composer->setFields({});
        composer->setPostType(how.postType);
        composer->setDraftTarget(how.target);
        composer->setCanAttach(true);
        composer->setPrefixes(how.prefixes);
        root->presentModalViewController(make<UINavigationController>(composer), false);
        driver->runUntilIdle();
        return composer;
    }
    // Gone without Cancel or Send, as a killed program leaves its screen.
    void drop(Ref<ZDMessageController>& composer) {
        root->dismissModalViewControllerAnimated(false);
        driver->runUntilIdle();
        composer.reset();
    }
    static bool draftOnDisk(ZDMessageController& composer) {
        return FileManager::fileExists(LTDraftStore::pathForKey(composer.draftKey()));
    }

    Ref<UIViewController> root;
    Ref<Owner> owner = make<Owner>();
    const Opening reply{Value(std::int64_t(demo_seed::LongThreadID)), ZDMessageController::NewReply, std::nullopt, false};
};

TEST_F(DraftTest, TextTypedBeforeTheBackgroundComesBackInTheSameComposer) {
    Ref<ZDMessageController> composer = open(reply);
    driver->typeText("Half a reply about steam");
    EXPECT_FALSE(draftOnDisk(*composer)) << "written once typing pauses, not at every key";
    driver->enterBackground();
    ASSERT_TRUE(draftOnDisk(*composer)) << "the background writes at once";

    struct stat file{}, folder{};
    ASSERT_EQ(::stat(LTDraftStore::pathForKey(composer->draftKey()).c_str(), &file), 0);
    ASSERT_EQ(::stat(LTDraftStore::directory().c_str(), &folder), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    driver->enterForeground();
    drop(composer);

    composer = open(reply);
    EXPECT_EQ(composer->body(), "Half a reply about steam");
    EXPECT_TRUE(composer->didRestoreDraft());
    composer->cancel(true);
    driver->runUntilIdle();
    EXPECT_TRUE(driver->pressAlertButton("Yes")) << "Cancel asks before dropping restored words";
    driver->runUntilIdle();
    EXPECT_FALSE(FileManager::fileExists(LTDraftStore::pathForKey(composer->draftKey())))
        << "a cancelled post is given up";
}

TEST_F(DraftTest, ADroppedComposerKeepsWhatWasTypedAfterThePause) {
    Ref<ZDMessageController> composer = open(reply);
    driver->typeText("Typed just before the kill");
    ASSERT_TRUE(driver->runUntil([&] { return draftOnDisk(*composer); }));
    drop(composer);
    composer = open(reply);
    EXPECT_EQ(composer->body(), "Typed just before the kill");
}

// Typing on without a pause puts nothing off: the draft is on disk a
// moment after the first key, while the person still types.
TEST_F(DraftTest, SteadyTypingIsWrittenWhileItGoesOn) {
    Ref<ZDMessageController> composer = open(reply);
    std::string typed;
    for (int key = 0; key < 60 && !draftOnDisk(*composer); ++key) {
        driver->typeText("a");
        typed += "a";
        driver->runFor(LTDraftKeeper::SaveDelay / 4);
    }
    ASSERT_TRUE(draftOnDisk(*composer)) << "nothing written after " << typed.size() << " keys";
    EXPECT_TRUE(LTDraftStore::load(composer->draftKey())) << "a whole draft";
}

// A write that fails keeps the text and is tried again: once the folder
// can be written (the disk has room again), the draft is there.
TEST_F(DraftTest, ADraftThatCouldNotBeWrittenIsWrittenLater) {
    const std::string folder = LTDraftStore::directory();
    ASSERT_TRUE(FileManager::createDirectory(Paths::deletingLastComponent(folder), true));
    FileManager::removeItem(folder);
    // A file where the folder belongs: every write fails, as on a full disk.
    ASSERT_TRUE(FileManager::writeAtomically(folder, "in the way", 0600, nullptr));
    Ref<ZDMessageController> composer = open(reply);
    driver->typeText("Typed while the disk was full");
    driver->enterBackground();
    driver->enterForeground();
    EXPECT_FALSE(draftOnDisk(*composer));

    FileManager::removeItem(folder);
    ASSERT_TRUE(driver->runUntil([&] { return draftOnDisk(*composer); }, 60));
    drop(composer);
    composer = open(reply);
    EXPECT_EQ(composer->body(), "Typed while the disk was full");
}

// Two accounts on one forum: what one leaves unsent is never offered to the
// other, nor to a guest.
TEST_F(DraftTest, OneAccountsDraftIsNotOfferedToAnother) {
    DataManager& data = *DataManager::sharedDataManager();
    auto as = [&](const std::string& name) {
        data.setLoggedIn(!name.empty());
        data.setLoggedInUsername(name);
    };
    as("marlow");
    Ref<ZDMessageController> composer = open(reply);
    driver->typeText("Marlow's unsent reply");
    driver->enterBackground();
    driver->enterForeground();
    drop(composer);

    struct Case {
        const char* what;
        std::string account;
        const char* body;
    };
    const Case cases[] = {
        {"another account", "odette", ""},
        {"a guest", "", ""},
        {"the same account", "marlow", "Marlow's unsent reply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        as(c.account);
        composer = open(reply);
        EXPECT_EQ(composer->body(), c.body);
        drop(composer);
    }
    as("");
}

TEST_F(DraftTest, OnlyTheSameComposerGetsTheDraft) {
    Ref<ZDMessageController> composer = open({reply.thread, ZDMessageController::Edit, 42, false});
    driver->typeText("The edited post 42");
    driver->enterBackground();
    driver->enterForeground();
    drop(composer);

    struct Case {
        const char* what;
        Opening how;
        const char* body;
    };
    const Case cases[] = {
        {"another post's edit", {reply.thread, ZDMessageController::Edit, 43, false}, ""},
        {"an edit that names no post", {reply.thread, ZDMessageController::Edit, std::nullopt, false}, ""},
        {"a reply to the thread", reply, ""},
        {"a report of the post", {reply.thread, ZDMessageController::Report, 42, false}, ""},
        {"an edit of post 42 in another thread", {Value(std::int64_t(demo_seed::LongThreadID + 1)), ZDMessageController::Edit, 42, false}, ""},
        {"the same edit", {reply.thread, ZDMessageController::Edit, 42, false}, "The edited post 42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        composer = open(c.how);
        EXPECT_EQ(composer->body(), c.body);
        drop(composer);
    }
}

TEST_F(DraftTest, ANewThreadKeepsItsSubjectBodyAndUploadedAttachments) {
    logIn();
    const Opening newThread{Value(), ZDMessageController::NewReply, std::nullopt, true};
    Ref<ZDMessageController> composer = open(newThread);
    driver->typeText("Workbench plans");
    composer->textFieldShouldReturn(*cast<UITextField>(composer->viewForFieldAtIndex(0)));
    driver->typeText("Oak or beech?");
    composer->doPlus();
    driver->runUntilIdle();
    Ref<ZDAttachmentItem> item = composer->advancedController()->addPicture(picture());
    ASSERT_TRUE(item);
    ASSERT_TRUE(driver->runUntil([&] { return !item->isUploading(); }, 20));
    driver->runUntilIdle();
    ASSERT_FALSE(item->attachmentID().isNull()) << alertMessages();
    const Value startTime = composer->postStartTime();
    driver->enterBackground();
    driver->enterForeground();
    drop(composer);

    composer = open(newThread);
    EXPECT_EQ(composer->subject(), "Workbench plans");
    EXPECT_EQ(composer->body(), "Oak or beech?");
    ASSERT_EQ(composer->attachmentIDs().size(), 1u);
    EXPECT_EQ(composer->attachmentIDs()[0].stringValue(), item->attachmentID().stringValue());
    EXPECT_EQ(composer->postStartTime().integerValue(), startTime.integerValue())
        << "the forum ties the upload to the post by its start time";
    composer->doPlus();
    driver->runUntilIdle();
    EXPECT_TRUE(driver->findView("Done Uploading")) << "the restored attachment shows as uploaded";
}

// The prefix chosen for a new thread comes back with its subject, by its
// id: the chooser shows it again and Done keeps it. A draft kept before
// prefixes were, or whose prefix the forum no longer offers, starts at the
// first as a new post does. The bar is titled by the restored subject.
TEST_F(DraftTest, ANewThreadKeepsItsPrefixAndIsTitledByItsSubject) {
    const Array prefixes{Dictionary{{"prefixid", "7"}, {"prefixcaption", "Question"}},
                         Dictionary{{"prefixid", "8"}, {"prefixcaption", "Showcase"}},
                         Dictionary{{"prefixid", "9"}, {"prefixcaption", "Tools"}}};
    struct Case {
        const char* what;
        bool keptBeforePrefixes;
        Array listOnReopening;
        long restored;
    };
    const Case cases[] = {
        {"as kept", false, prefixes, 1},
        {"the list in another order", false, Array{prefixes[1], prefixes[0], prefixes[2]}, 0},
        {"kept before prefixes were", true, prefixes, 0},
        {"the prefix no longer offered", false, Array{prefixes[0], prefixes[2]}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Opening newThread{Value(), ZDMessageController::NewReply, std::nullopt, true, prefixes};
        Ref<ZDMessageController> composer = open(newThread);
        ASSERT_TRUE(composer->isPrefixSheetShown());
        auto wheel = [](ZDMessageController& shown) -> Ref<UIPickerView> {
            for (const Ref<UIView>& view : shown.prefixSheet()->subviews())
                if (auto picker = cast<UIPickerView>(view)) return picker;
            return nullptr;
        };
        ASSERT_TRUE(wheel(*composer));
        wheel(*composer)->selectRowInComponent(1, 0, false);
        composer->pickerViewDidSelectRowInComponent(*wheel(*composer), 1, 0);
        composer->doneActionSheet();
        driver->runUntilIdle();
        driver->typeText("Workbench plans");
        composer->textFieldShouldReturn(*cast<UITextField>(composer->viewForFieldAtIndex(0)));
        driver->typeText("Oak or beech?");
        driver->enterBackground();
        driver->enterForeground();
        const std::string key = composer->draftKey();
        drop(composer);
        if (c.keptBeforePrefixes) {
            Dictionary draft = LTDraftStore::load(key).value_or(Dictionary());
            ASSERT_TRUE(draft.find("prefixid")) << "the chosen prefix is kept";
            draft.erase("prefixid");
            ASSERT_TRUE(LTDraftStore::save(key, draft));
        }

        newThread.prefixes = c.listOnReopening;
        composer = open(newThread);
        EXPECT_EQ(composer->subject(), "Workbench plans");
        EXPECT_EQ(composer->body(), "Oak or beech?");
        EXPECT_EQ(composer->title(), "Workbench plans") << "titled as when the subject was typed";
        ASSERT_TRUE(composer->isPrefixSheetShown());
        EXPECT_EQ(wheel(*composer)->selectedRowInComponent(0), c.restored) << "the chooser shows the prefix";
        composer->doneActionSheet();
        EXPECT_EQ(composer->selectedPrefix(), std::optional<long>(c.restored));
        composer->discardDraft();
        drop(composer);
    }
}

// A reply that holds only a picture comes back from its draft with the
// picture, and Cancel asks before giving it up.
TEST_F(DraftTest, AKeptPictureAloneIsNotDroppedUnasked) {
    logIn();
    Ref<ZDMessageController> composer = open(reply);
    composer->doPlus();
    driver->runUntilIdle();
    Ref<ZDAttachmentItem> item = composer->advancedController()->addPicture(picture());
    ASSERT_TRUE(item);
    ASSERT_TRUE(driver->runUntil([&] { return !item->isUploading(); }, 20));
    driver->runUntilIdle();
    ASSERT_FALSE(item->attachmentID().isNull()) << alertMessages();
    driver->enterBackground();
    driver->enterForeground();
    drop(composer);

    composer = open(reply);
    EXPECT_EQ(composer->body(), "");
    ASSERT_EQ(composer->attachmentIDs().size(), 1u);
    composer->cancel(true);
    driver->runUntilIdle();
    EXPECT_EQ(alertMessages(), "Cancel: Are you sure you want to cancel?\n");
    ASSERT_TRUE(driver->pressAlertButton("No"));
    driver->runUntilIdle();
    EXPECT_TRUE(draftOnDisk(*composer)) << "kept while the composer stays";
}

// A restored attachment's row shows the picture that was attached; when
// the draft has no picture of it (taken away, or a draft of the time when
// only ids were kept) the row names the attachment instead of showing an
// empty frame.
TEST_F(DraftTest, ARestoredAttachmentShowsItsPictureOrItsName) {
    logIn();
    // The program's sheet, which draws the thumbnail's frame.
    const Ref<LTStyleSheet> before = LTStyleSheet::globalStyleSheet();
    DefaultStyleSheet::install();
    struct PutBack {
        Ref<LTStyleSheet> sheet;
        ~PutBack() { LTStyleSheet::setGlobalStyleSheet(sheet); }
    } putBack{before};
    struct Case {
        const char* what;
        std::function<void(Dictionary& entry)> change;
        bool picture;
        const char* name; // shown in the picture's place; "#" stands for the id
        const char* fileName = "canoe-ribs.png";
    };
    const char* longName = "the-canoe-ribs-steamed-and-bent-over-the-oak-form-in-the-shed-on-a-wet-saturday-in-"
                           "march-before-the-planking-went-on-and-the-gunwales-were-fitted.png";
    const Case cases[] = {
        {"as kept", {}, true, nullptr},
        {"its picture gone", [](Dictionary& entry) { entry.erase("picture"); }, false, "canoe-ribs.png"},
        {"a picture that does not decode", [](Dictionary& entry) { entry.set("picture", "bm90IGEgcGljdHVyZQ=="); },
         false, "canoe-ribs.png"},
        {"only the id kept", [](Dictionary& entry) { entry = Dictionary{{"id", entry["id"]}}; }, false, "Attachment #"},
        {"its picture gone, a long name", [](Dictionary& entry) { entry.erase("picture"); }, false, longName, longName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<ZDMessageController> composer = open(reply);
        composer->doPlus();
        driver->runUntilIdle();
        Ref<ZDAttachmentItem> item = composer->advancedController()->addPicture(picture(), c.fileName);
        ASSERT_TRUE(item);
        ASSERT_TRUE(driver->runUntil([&] { return !item->isUploading(); }, 20));
        driver->runUntilIdle();
        ASSERT_FALSE(item->attachmentID().isNull()) << alertMessages();
        const std::string id = item->attachmentID().stringValue();
        driver->enterBackground();
        driver->enterForeground();
        const std::string key = composer->draftKey();
        drop(composer);
        if (c.change) {
            Dictionary draft = LTDraftStore::load(key).value_or(Dictionary());
            ASSERT_TRUE(draft["attachments"].isArray() && draft["attachments"].array().size() == 1u);
            Array kept = draft["attachments"].array();
            Dictionary entry = kept[0].dictionary();
            c.change(entry);
            kept[0] = Value(std::move(entry));
            draft.set("attachments", std::move(kept));
            ASSERT_TRUE(LTDraftStore::save(key, draft));
        }

        composer = open(reply);
        ASSERT_EQ(composer->attachmentIDs().size(), 1u);
        composer->doPlus();
        driver->runUntilIdle();
        auto cell = driver->findView<ZDAttachmentItemCell>();
        ASSERT_TRUE(cell);
        const Ref<UIImage>& shown = cell->aImage()->defaultImage();
        EXPECT_EQ(bool(shown), c.picture);
        if (c.picture) {
            ASSERT_TRUE(shown);
            // The quadrants of the picture, made small: red on the left at the top.
            const Ref<CGContext> screen = driver->renderScreen();
            const CGRect frame = lt::screenFrame(*cell->aImage());
            const RGBA8 topLeft = screen->pixelAt(size_t(CGRectGetMidX(frame) - 20), size_t(CGRectGetMidY(frame) - 8));
            EXPECT_GT(int(topLeft.r), 150) << "the attached picture shows, not an empty frame";
            EXPECT_LT(int(topLeft.g), 120);
        } else {
            std::string name = c.name;
            if (size_t at = name.find('#'); at != std::string::npos) name.replace(at, 1, id);
            EXPECT_TRUE(driver->findView(name)) << "the row names the attachment";
            // Inside the frame the thumbnail draws, as far from its right
            // edge as from its left, in whole lines; a long name keeps its end.
            const Ref<UILabel>& label = cell->nameLabel();
            const CGRect thumbnail = cell->aImage()->frame();
            const Ref<LTStyle>& frameStyle = cell->aImage()->style();
            ASSERT_TRUE(frameStyle) << "the thumbnail draws its frame";
            const Ref<LTShadowStyle> shadow = frameStyle->firstStyleOfClass<LTShadowStyle>();
            ASSERT_TRUE(shadow);
            // The frame's shadow takes room on the right and below.
            const CGRect drawn = UIEdgeInsetsInsetRect(thumbnail, shadow->shadowInsets());
            const CGRect text = label->frame();
            EXPECT_TRUE(test::liesWithin(drawn, text))
                << "the name at " << NSStringFromCGRect(text) << " in a frame at " << NSStringFromCGRect(drawn);
            EXPECT_NEAR(text.origin.x - drawn.origin.x, CGRectGetMaxX(drawn) - CGRectGetMaxX(text), 0.5);
            const CGFloat lines = text.size.height / label->font()->lineHeight();
            EXPECT_NEAR(lines, std::round(lines), 0.01) << "a line cut across";
            EXPECT_EQ(label->lineBreakMode(), UILineBreakMode::MiddleTruncation) << "the end of a long name shows";
            EXPECT_TRUE(driver->savePNG(test::picturePath(std::string("restored-attachment-named-") +
                                                          (c.fileName == longName ? "long" : "short") + ".png")));
        }
        EXPECT_TRUE(driver->findView("Done Uploading"));
        if (c.picture) {
            EXPECT_TRUE(driver->savePNG(test::picturePath("restored-attachment.png")));
        }
        composer->cancel(false);
        driver->runUntilIdle();
    }
}

TEST_F(DraftTest, ASentPostLeavesNoDraft) {
    Ref<ZDMessageController> composer = open(reply);
    driver->typeText("Sent at last");
    driver->enterBackground();
    driver->enterForeground();
    ASSERT_TRUE(draftOnDisk(*composer));
    composer->doSend();
    EXPECT_EQ(owner->sends, 1);
    EXPECT_TRUE(draftOnDisk(*composer)) << "kept until the forum has the post";
    composer->discardDraft();
    drop(composer);
    composer = open(reply);
    EXPECT_EQ(composer->body(), "");
}

} // namespace
} // namespace zd
