// The composer's advanced page: the rows each post offers, insertion at the
// caret (a caret inside the body, an empty body, none handed over), the
// inline tag of each engine and what an uploading attachment offers, the
// upload indicator over two uploads and a failure, a failed upload's row
// leaving alone, row taps through the page's table delegate, a picture
// that cannot be saved, a picked picture's way from the row to the forum
// for each quality and type preference, and the location search
// (a fresh 60 m fix taken on the fourth update only, a stale 40 m fix taken
// at once, a failure, a search that never settles).
#include "core/state/DataManager.h"
#include "lattice/views/ProgressHUD.h"
#include "lattice/views/TextAlertView.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "screens/compose/ZDMessageAdvancedController.h"
#include "screens/compose/tests/ComposeScreenFixtures.h"
#include "platform/foundation/Clock.h"
#include "net/NKHTTPRequest.h"
#include "platform/foundation/Paths.h"
#include "platform/net/HTTPHeaders.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace zd {
namespace {

// Latitude, longitude and accuracy in metres. The accuracy matters to the location tests: 60 m is
// not good enough to be taken on the first update.
constexpr const char* FixedPlace = "51.500000,-0.120000,60";

// Keeps the message of each deletion the page reports. A list rather than a flag lets a test tell
// no call from one call with an empty message.
class Owner : public Object, public ZDMessageAdvancedControllerDelegate {
public:
    void deletePostMessage(ZDMessageAdvancedController&, const std::string& message) override {
        deleted.push_back(message);
    }
    std::vector<std::string> deleted;
};

// Sets up a page that is configured but not on screen. Tests that only ask for rows use it as it
// is; tests that need taps, alerts or the way back to the composer call showPage first.
class AdvancedPageTest : public test::ComposeScreenTest {
protected:
    void SetUp() override {
        ComposeScreenTest::SetUp();
        page = make<ZDMessageAdvancedController>();
        page->setForumID(demo_seed::WoodworkingForumID);
        page->setThreadID(105);
        page->setPostStartTime(1765584000);
        page->setCanAttach(true);
        page->setDelegate(Weak<ZDMessageAdvancedControllerDelegate>(owner));
    }
    void TearDown() override {
        closeAlerts();
        // The weak reference is taken before the strong ones are dropped. The navigation
        // controller's stack holds the page too, so it has to go as well, and the idle run lets
        // work already queued finish and release what it captured. After that, anything that still
        // keeps the page alive, such as a location search, shows up as a failure.
        Weak<ZDMessageAdvancedController> gone = page;
        page = nullptr;
        navigation = nullptr;
        root = nullptr;
        driver->runUntilIdle();
        EXPECT_TRUE(gone.expired()) << "the page and its search go with the test";
        // The environment and the shared DataManager outlive the test, so a place or an option
        // left behind would change the rows the next test sees.
        unsetenv("ZENDREL_LOCATION");
        DataManager::sharedDataManager()->setOptions(Dictionary());
        ComposeScreenTest::TearDown();
    }

    // Hands over a whole dictionary, not single entries, so a case that passes {} starts without
    // the options of the case before it.
    void setOptions(Dictionary options) { DataManager::sharedDataManager()->setOptions(Value(std::move(options))); }

    // The page pushed over a stand-in composer.
    void showPage() {
        // A controller beneath the page gives it somewhere to return to: when the page pops
        // itself, this one becomes the top and onPage turns false.
        root = make<UIViewController>();
        root->setTitle("Composer");
        navigation = make<UINavigationController>(root);
        app->window->addSubview(navigation->view());
        navigation->pushViewController(page, false);
        driver->runUntilIdle();
    }
    bool onPage() const { return navigation->topViewController() == page; }

    std::vector<std::string> rowTitles() {
        // The rows are worked out anew here, so a setting changed since the last build counts
        // without the page being shown.
        page->updateTableWithData();
        std::vector<std::string> titles;
        auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(page->dataSource());
        if (!source || source->items().empty()) return titles;
        // Only the first section, the one with the actions, is read; attachments have the second.
        // A row that is not an LTTableTextItem is left out of the list.
        for (const Ref<Object>& row : source->items().front())
            if (auto item = cast<LTTableTextItem>(row)) titles.push_back(item->text());
        return titles;
    }

    // Types the entry into the link alert and presses the button.
    void answerLinkAlert(const std::string& entry, const std::string& button) {
        Ref<TextAlertView> alert = driver->findView<TextAlertView>();
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(alert);
        alert->inputTextField()->setText(entry);
        ASSERT_TRUE(driver->tap(driver->findView(button)));
        driver->runUntilIdle();
    }

    // Waits for the upload to end, not for it to succeed. A test that needs the forum's id checks
    // attachmentID itself.
    Ref<ZDAttachmentItem> upload() {
        Ref<ZDAttachmentItem> item = page->addPicture(picture());
        EXPECT_TRUE(item);
        if (item) {
            EXPECT_TRUE(driver->runUntil([&] { return !item->isUploading(); }, 20));
        }
        driver->runUntilIdle();
        return item;
    }

    std::vector<std::string> sheetButtons() {
        std::vector<std::string> titles;
        auto sheets = UIActionSheet::visibleActionSheets();
        // With no sheet up the list is empty, so a comparison fails with a readable difference
        // instead of reading past the end of the sheets.
        if (sheets.empty()) return titles;
        for (long i = 0; i < sheets.back()->numberOfButtons(); ++i) titles.push_back(sheets.back()->buttonTitleAtIndex(i));
        return titles;
    }

    void tapAttachmentRow(long row) {
        // Calls the page's handler directly, without a touch. The same number picks the attachment
        // and its index path in section 1, so the page's list and the table's rows must be in the
        // same order, and the row must exist.
        page->doAttachmentTapped(page->attachments()[size_t(row)], NSIndexPath::indexPathForRow(row, 1));
        driver->runUntilIdle();
    }

    Ref<ZDMessageAdvancedController> page;
    // The page is given only a weak reference to its delegate, so the fixture has to own it for as
    // long as the page may call it.
    Ref<Owner> owner = make<Owner>();
    Ref<UIViewController> root;
    Ref<UINavigationController> navigation;
};

TEST_F(AdvancedPageTest, RowsFollowWhatThePostAllows) {
    struct Case {
        const char* what;
        bool canAttach, canDelete;
        Dictionary options;
        bool location;
        std::vector<std::string> rows;
    };
    const std::string mapService = forum->baseURL();
    // The last two cases separate the two conditions for "Post My Location": a known place alone
    // does not bring the row, a place together with the map option does. The second case shows
    // that the hiding option wins over canAttach.
    const Case cases[] = {
        {"attachments allowed", true, false, {}, false, {"Attach From Photos", "Web Link", "Image Link"}},
        {"attach button hidden", true, false, {{"ZD_HIDE_ATTACHMENT_BUTTON", true}}, false, {"Web Link", "Image Link"}},
        {"no attachments, may delete", false, true, {}, false, {"Web Link", "Image Link", "Delete Post"}},
        {"a place but no map service", false, false, {}, true, {"Web Link", "Image Link"}},
        {"a place and a map service", true, true, {{ZDMessageAdvancedController::StaticMapOption, mapService}}, true,
         {"Attach From Photos", "Web Link", "Image Link", "Post My Location", "Delete Post"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setOptions(c.options);
        // All cases share one process, so a place set for one case has to be removed for the next
        // that expects none.
        if (c.location) setenv("ZENDREL_LOCATION", FixedPlace, 1);
        else unsetenv("ZENDREL_LOCATION");
        page->setCanAttach(c.canAttach);
        page->setCanDelete(c.canDelete);
        EXPECT_EQ(rowTitles(), c.rows) << "this machine has no camera";
    }
}

TEST_F(AdvancedPageTest, LinksGoInAtTheCaretAndReturnToTheComposer) {
    struct Case {
        const char* what;
        std::string body;
        long caret;
        bool webLink;
        std::string expected;
        long caretAfter;
    };
    // Each link adds 23 characters: 5 for the opening tag, 12 for the address and 6 for the
    // closing tag, so a caret at 3 ends at 26. Carets count characters, not bytes: in "é-ok" a
    // caret of 2 stands after the hyphen, while byte 2 would be just after the é. A caret of -1
    // means none was handed over: the link goes at the end of the body and the caret stays -1.
    const Case cases[] = {
        {"caret at 3", "abcdef", 3, true, "abc[URL]http://x.org[/URL]def", 3 + 23},
        {"a caret past a two-byte letter", "é-ok", 2, false, "é-[IMG]http://x.org[/IMG]ok", 2 + 23},
        {"empty body", "", 0, true, "[URL]http://x.org[/URL]", 23},
        {"no caret handed over", "typed so far", -1, false, "typed so far[IMG]http://x.org[/IMG]", -1},
    };
    showPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A link that was inserted pops the page, so each case after the first has to push it
        // again.
        if (!onPage()) navigation->pushViewController(page, false);
        driver->runUntilIdle();
        page->setBody(c.body);
        page->setSavedSelectionLocation(c.caret);
        // A selection of two characters shows that the link goes in before the selected text and
        // does not replace it: "def" survives whole in the first case. The length stays 2
        // afterwards, except in the empty body, where nothing can be selected and it becomes 0.
        page->setSavedSelectionLength(c.caret < 0 ? -1 : 2);
        page->doLink(c.webLink);
        driver->runUntilIdle();
        ASSERT_EQ(driver->findView<TextAlertView>()->title(), c.webLink ? "Enter URL To Link" : "Enter Image URL");
        answerLinkAlert("http://x.org", "OK");
        EXPECT_EQ(page->body(), c.expected);
        EXPECT_EQ(page->savedSelectionLocation(), c.caretAfter);
        EXPECT_EQ(page->savedSelectionLength(), c.caret < 0 ? -1 : c.body.empty() ? 0 : 2);
        EXPECT_FALSE(onPage()) << "back at the composer";
    }

    // Cancel, or OK with nothing typed, stays on the page and inserts nothing.
    navigation->pushViewController(page, false);
    driver->runUntilIdle();
    page->setBody("kept");
    // The two ways of declining: Cancel although an address was typed, and OK although none was.
    for (const auto& [entry, button] : {std::pair<std::string, std::string>{"http://y.org", "Cancel"}, {"", "OK"}}) {
        page->doLink(true);
        driver->runUntilIdle();
        answerLinkAlert(entry, button);
        EXPECT_EQ(page->body(), "kept");
        EXPECT_TRUE(onPage());
    }
}

TEST_F(AdvancedPageTest, TextGoesIntoAResponderThatTakesTyping) {
    auto field = make<UITextField>(CGRectMake(0, 0, 200, 30));
    field->setText("ab");
    // Put there beforehand so that an insertion that went by way of the pasteboard and left its
    // own text on it would be noticed.
    UIPasteboard::generalPasteboard()->setString("on the clipboard");
    EXPECT_TRUE(insertTextIntoResponder(*field, "[b]x[/b]"));
    EXPECT_EQ(field->text(), "ab[b]x[/b]");
    EXPECT_EQ(UIPasteboard::generalPasteboard()->string(), std::optional<std::string>("on the clipboard"));
    // A plain view takes no typing, so the function has to report false; its caller can then tell
    // that nothing went in.
    EXPECT_FALSE(insertTextIntoResponder(*make<UIView>(), "x"));
}

TEST_F(AdvancedPageTest, DeletingThePostAsksFirst) {
    page->setCanDelete(true);
    showPage();
    page->doDeletePost();
    driver->runUntilIdle();
    EXPECT_EQ(driver->findView<TextAlertView>()->message(), "Are you sure you wish to delete this post?");
    ASSERT_TRUE(driver->tap(driver->findView("No")));
    driver->runUntilIdle();
    EXPECT_TRUE(owner->deleted.empty());
    EXPECT_TRUE(onPage());

    page->doDeletePost();
    driver->runUntilIdle();
    ASSERT_TRUE(driver->tap(driver->findView("Yes")));
    driver->runUntilIdle();
    // One entry holding an empty string means exactly one call, with an empty message. Nothing is
    // typed before Yes, and the No above added no entry.
    EXPECT_EQ(owner->deleted, std::vector<std::string>{""});
    EXPECT_FALSE(onPage());
}

TEST_F(AdvancedPageTest, AttachmentsOfferTheirEnginesInlineTag) {
    logIn();
    showPage();
    // One upload serves all the engines. The tag is worked out when the row is tapped, from the
    // platform name and options then in force, so the same id can appear in each form.
    Ref<ZDAttachmentItem> item = upload();
    ASSERT_TRUE(item && !item->attachmentID().isNull());
    const std::string id = item->attachmentID().stringValue();
    struct Case {
        const char* engine;
        Dictionary options;
        std::string inserted; // empty: no "Insert Inline"
    };
    // With the id 12, ipb3 gives [attachment=12::] and xen10 gives [ATTACH]12[/ATTACH], each with
    // an empty line's worth of breaks on both sides. The body is emptied and the caret set to 0
    // before each case, so the whole body equals the inserted text.
    const Case cases[] = {
        {"ipb3", {}, "\n\n[attachment=" + id + "::]\n\n"},
        {"mybb16", {}, "\n\n[attachment=" + id + "]\n\n"},
        {"vb41", {{"ZD_FULL_INLINE_ATTACH", true}}, "\n\n[ATTACH=full]" + id + "[/ATTACH]\n\n"},
        {"xen10", {}, "\n\n[ATTACH]" + id + "[/ATTACH]\n\n"},
        {"phpbb30", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        DataManager::sharedDataManager()->setForumPlatform(c.engine);
        setOptions(c.options);
        if (!onPage()) navigation->pushViewController(page, false);
        driver->runUntilIdle();
        page->setBody("");
        page->setSavedSelectionLocation(0);
        tapAttachmentRow(0);
        if (c.inserted.empty()) {
            EXPECT_EQ(sheetButtons(), (std::vector<std::string>{"Delete", "Cancel"}));
            ASSERT_TRUE(driver->pressSheetButton("Cancel"));
            // Cancel inserts nothing and leaves the page up, so the checks below, which expect the
            // page to have gone, do not apply.
            continue;
        }
        EXPECT_EQ(sheetButtons(), (std::vector<std::string>{"Insert Inline", "Delete", "Cancel"}));
        ASSERT_TRUE(driver->pressSheetButton("Insert Inline"));
        driver->runUntilIdle();
        EXPECT_EQ(page->body(), c.inserted);
        EXPECT_FALSE(onPage());
    }
    // The loop left the last case's platform name in the shared DataManager; the upload below has
    // to run under the fixture's own engine again.
    DataManager::sharedDataManager()->setForumPlatform(engine());

    // An upload under way offers only its deletion.
    if (!onPage()) navigation->pushViewController(page, false);
    driver->runUntilIdle();
    // The delay keeps the upload running while its sheet is opened and read. Until it ends there
    // is no id to build a tag from.
    failNext(DemoForum::FailureKind::Slow, 1500);
    Ref<ZDAttachmentItem> slow = page->addPicture(picture());
    ASSERT_TRUE(slow && slow->isUploading());
    // Row 0 is still the finished upload from the start of the test, so the slow one is row 1.
    tapAttachmentRow(1);
    EXPECT_EQ(sheetButtons(), (std::vector<std::string>{"Delete", "Cancel"}));
    ASSERT_TRUE(driver->pressSheetButton("Cancel"));
    // Sees the request through, so that it is not still under way when the fixture is taken down.
    EXPECT_TRUE(driver->runUntil([&] { return !slow->isUploading(); }, 20));
}

TEST_F(AdvancedPageTest, TheUploadIndicatorStaysUntilTheLastUploadEnds) {
    logIn();
    showPage();
    // The indicator is the navigation item's left bar button, so its presence or absence is all
    // that has to be read.
    auto spinning = [&] { return page->navigationItem()->leftBarButtonItem() != nullptr; };
    EXPECT_FALSE(spinning());
    // An upload that fails counts until its alert is closed. (The network
    // layer tries a dropped connection once more: every attempt is dropped.)
    failNext(DemoForum::FailureKind::DropConnection, 0, 0);
    Ref<ZDAttachmentItem> failing = page->addPicture(picture());
    ASSERT_TRUE(failing);
    EXPECT_TRUE(spinning());
    // Kept so that the second upload can be shown to reuse this very object; a new one in its
    // place would look the same to spinning().
    Ref<UIBarButtonItem> indicator = page->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(driver->runUntil([&] { return !UIAlertView::visibleAlertViews().empty(); }, 20));
    // Takes over from the dropped connections, so this upload succeeds, but slowly enough to be
    // still running when the first one's alert is closed.
    failNext(DemoForum::FailureKind::Slow, 2000);
    Ref<ZDAttachmentItem> slow = page->addPicture(picture());
    ASSERT_TRUE(slow);
    EXPECT_EQ(page->navigationItem()->leftBarButtonItem(), indicator) << "one indicator, not replaced";
    // One is the failed upload, which counts while its alert is open; the other is the slow one.
    // Closing the alert brings the count to 1, and the end of the slow upload brings it to 0.
    EXPECT_EQ(page->runningUploads(), 2);

    // Closed at once: the driver's own press waits for the network to be quiet.
    UIAlertView::visibleAlertViews().front()->clickButtonAtIndex(0);
    EXPECT_EQ(page->attachments().size(), 1u) << "the failed upload's row left";
    EXPECT_TRUE(slow->isUploading());
    EXPECT_TRUE(spinning()) << "one upload still runs";

    ASSERT_TRUE(driver->runUntil([&] { return !slow->isUploading(); }, 20));
    driver->runUntilIdle();
    EXPECT_FALSE(spinning());
    EXPECT_EQ(page->runningUploads(), 0);
    EXPECT_FALSE(std::filesystem::exists(slow->aImagePath())) << "the picture's scratch copy goes with its upload";

    // Two uploads, then rows for both and the page as a person sees it.
    Ref<ZDAttachmentItem> second = upload();
    ASSERT_TRUE(second);
    page->updateTableWithData();
    driver->runUntilIdle();
    // Section 0 holds the actions and section 1 the attachments. The two rows are the slow upload
    // and the second; the failed one does not come back when the table is rebuilt.
    EXPECT_EQ(page->tableView()->numberOfSections(), 2);
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(1), 2);
    EXPECT_TRUE(driver->savePNG(test::picturePath("advanced-page.png")));
}

TEST_F(AdvancedPageTest, AFailedUploadsRowAloneLeavesTheTable) {
    logIn();
    showPage();
    Ref<ZDAttachmentItem> kept = upload();
    ASSERT_TRUE(kept);
    // Every attempt is dropped (the network layer tries once more itself).
    failNext(DemoForum::FailureKind::DropConnection, 0, 0);
    Ref<ZDAttachmentItem> failing = page->addPicture(picture());
    ASSERT_TRUE(failing);
    ASSERT_TRUE(driver->runUntil([&] { return !UIAlertView::visibleAlertViews().empty(); }, 20));
    // Ends the dropping before the alert is closed, so nothing later in the test meets it.
    failNext(DemoForum::FailureKind::None);
    // Taken while both rows are still there. If the page answered the failure by building a new
    // table, it would have a different data source and the comparison below would fail.
    auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(page->dataSource());
    ASSERT_TRUE(source);
    ASSERT_EQ(page->tableView()->numberOfRowsInSection(1), 2);

    UIAlertView::visibleAlertViews().front()->clickButtonAtIndex(0);
    driver->runUntilIdle();
    EXPECT_EQ(page->dataSource(), source) << "one row deleted, not the table rebuilt";
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(1), 1);
    // The row has to leave three places together: the table, the data source's second section and
    // the page's own list. If one of them kept it, a later tap could reach the wrong attachment.
    ASSERT_EQ(source->items().size(), 2u);
    ASSERT_EQ(source->items()[1].size(), 1u);
    EXPECT_EQ(source->items()[1].front(), kept);
    ASSERT_EQ(page->attachments().size(), 1u);
    EXPECT_EQ(page->attachments().front(), kept);
    EXPECT_EQ(page->runningUploads(), 0);
}

TEST_F(AdvancedPageTest, RowTapsGoThroughThePagesTableDelegate) {
    page->setCanDelete(true);
    showPage();
    ASSERT_TRUE(std::dynamic_pointer_cast<ZDMessageAdvancedDelegate>(page->tableDelegate()));
    // The table refers to its delegate weakly, so checking the page's tableDelegate alone would
    // not prove that the table still has it; the two have to be the same object.
    EXPECT_EQ(page->tableView()->delegate().lock(), page->tableDelegate());
    struct Case {
        const char* row;
        std::function<bool()> started;
        std::function<void()> close;
    };
    // Each close takes the way out that changes nothing. That is why, after every case, the page
    // must still be on top and the owner must have heard of no deletion, and why the next row can
    // be tapped at once.
    const Case cases[] = {
        {"Web Link", [&] { return driver->findView<TextAlertView>() && driver->findView("Enter URL To Link"); },
         [&] { answerLinkAlert("", "Cancel"); }},
        {"Image Link", [&] { return driver->findView<TextAlertView>() && driver->findView("Enter Image URL"); },
         [&] { answerLinkAlert("", "Cancel"); }},
        {"Delete Post", [&] { return bool(driver->findView("Are you sure you wish to delete this post?")); },
         [&] { ASSERT_TRUE(driver->tap(driver->findView("No"))); }},
        {"Attach From Photos", [&] { return page->modalViewController() == page->picker(); },
         [&] { page->picker()->cancel(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(driver->tap(c.row));
        driver->runUntilIdle();
        EXPECT_TRUE(c.started());
        EXPECT_FALSE(page->tableView()->indexPathForSelectedRow()) << "the row is deselected once its action starts";
        c.close();
        driver->runUntilIdle();
        EXPECT_TRUE(onPage());
        EXPECT_TRUE(owner->deleted.empty());
    }

    // An attachment's row offers what can be done with it.
    logIn();
    ASSERT_TRUE(upload());
    page->updateTableWithData();
    driver->runUntilIdle();
    // A touch on the row's own text, which goes through the table delegate, unlike
    // tapAttachmentRow, which calls the page directly. The words appear only once the upload has
    // ended.
    ASSERT_TRUE(driver->tap(driver->findView("Done Uploading")));
    driver->runUntilIdle();
    EXPECT_EQ(sheetButtons(), (std::vector<std::string>{"Insert Inline", "Delete", "Cancel"}));
    EXPECT_FALSE(page->tableView()->indexPathForSelectedRow());
    ASSERT_TRUE(driver->pressSheetButton("Cancel"));
}

// A full disk or a folder that cannot be written: nothing is added, and the
// person is told why rather than left to wonder. The window says it; the
// terminal does not say it again.
TEST_F(AdvancedPageTest, APictureThatCannotBeSavedIsToldOf) {
    logIn();
    showPage();
    // The caches folder is moved into the test's own folder first, because scratchDirectory() is
    // asked for only after that and the blocking file must not land among real caches. With a
    // plain file at that path, no folder can be made there and no picture written into it.
    const std::string caches = testFolder->file("caches");
    std::filesystem::create_directories(caches);
    setenv("ZENDREL_CACHES_DIR", caches.c_str(), 1);
    std::ofstream(Paths::scratchDirectory()) << "a file where the scratch folder goes";
    // Logging asked for in the environment the tests run in could write to the captured stream,
    // which has to stay empty.
    unsetenv("ZENDREL_LOG");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(page->addPicture(picture()));
    unsetenv("ZENDREL_CACHES_DIR");
    driver->runUntilIdle();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(alertMessages(), "Error: The picture could not be saved for uploading.\n");
    EXPECT_TRUE(driver->savePNG(test::picturePath("picture-not-saved.png")));
    EXPECT_TRUE(page->attachments().empty());
    EXPECT_FALSE(page->hasPendingAttachments());
    EXPECT_FALSE(page->navigationItem()->leftBarButtonItem()) << "no upload runs";
    closeAlerts();
    // The failure is not only shown: nothing reached the forum either.
    EXPECT_TRUE(forum->attachments().empty());
}

// From the row through the picker to the forum: the picture arrives scaled
// to the quality preference's longest side, as PNG or JPEG by the type
// preference.
TEST_F(AdvancedPageTest, APickedPictureReachesTheForumScaledAndEncodedAsPreferred) {
    struct Case {
        int quality, type;
        double side; // of the 1600 x 1000 picture, kept in proportion
        bool png;
    };
    // Qualities 1 to 5 stand for a longest side of 320, 640, 800, 1024 and 1200. The picture is
    // 1.6 times as wide as it is high, so quality 1 gives 320 by 200 and quality 4 gives 1024 by
    // 640. Quality 9 lies outside that range and is treated like 2. Type 2 gives PNG, while 0 and
    // 1 both give JPEG here.
    const Case cases[] = {
        {1, 1, 320, false}, {2, 2, 640, true}, {3, 0, 800, false}, {4, 2, 1024, true}, {5, 1, 1200, false},
        {9, 2, 640, true},
    };
    logIn();
    givePhotoLibrary(1600, 1000);
    showPage();
    for (const Case& c : cases) {
        SCOPED_TRACE("quality " + std::to_string(c.quality) + ", type " + std::to_string(c.type));
        defaults->setObject(Value(c.quality), "ZD_IMAGE_ATTACHMENT_QUALITY");
        defaults->setObject(Value(c.type), "ZD_IMAGE_ATTACHMENT_TYPE");
        // Setting the defaults is not enough by itself: the shared DataManager is told to read
        // them again, so the pick that follows uses this case's values.
        DataManager::sharedDataManager()->readPreferences();
        // Attachments pile up over the cases, so the count is compared with the one before the
        // pick and the new item is the last.
        const size_t before = page->attachments().size();

        ASSERT_TRUE(driver->tap("Attach From Photos"));
        driver->runUntilIdle();
        ASSERT_EQ(page->modalViewController(), page->picker());
        page->picker()->pickFile("workbench.png");
        driver->runUntilIdle();
        EXPECT_FALSE(page->modalViewController()) << "the picker closes";
        ASSERT_EQ(page->attachments().size(), before + 1);
        Ref<ZDAttachmentItem> item = page->attachments().back();
        ASSERT_TRUE(driver->runUntil([&] { return !item->isUploading(); }, 120));
        ASSERT_FALSE(item->attachmentID().isNull()) << alertMessages();

        // The picture is fetched back from the forum, so the checks below concern what arrived
        // there, not what the page believes it sent.
        auto fetch = NKHTTPRequest::requestWithURL(
            URL::parse(forum->baseURL() + "/attachments/" + item->attachmentID().stringValue()).value());
        fetch->startSynchronous();
        std::optional<Data> bytes = fetch->responseData();
        ASSERT_TRUE(bytes && !bytes->empty());
        // Eight bytes are enough to tell the formats apart: a PNG file begins with 0x89 and "PNG",
        // a JPEG file with FF D8 FF. The lower of the two sizes is used so that a shorter answer
        // is not read past its end. Content type and file name are checked as well, since each
        // could disagree with the bytes.
        const std::string head(reinterpret_cast<const char*>(bytes->data()), std::min<size_t>(bytes->size(), 8));
        EXPECT_EQ(head.starts_with("\x89PNG"), c.png);
        EXPECT_EQ(head.starts_with("\xff\xd8\xff"), !c.png);
        EXPECT_EQ(fetch->responseHeaders().value_or(HTTPHeaders()).value("Content-Type"),
                  std::optional<std::string>(c.png ? "image/png" : "image/jpeg"));
        EXPECT_TRUE(forum->attachments().back().fileName.ends_with(c.png ? ".png" : ".jpg"));
        Ref<UIImage> received = UIImage::imageWithData(*bytes);
        ASSERT_TRUE(received);
        EXPECT_EQ(received->size().width, c.side);
        EXPECT_EQ(received->size().height, c.side / 1.6);
    }
    // A static setting, which would outlast this test and its page.
    UIImagePickerController::setPicturesDirectory("");
}

// The same fixture on a tablet profile, where the sheet is shown in a popover.
class TabletAdvancedPageTest : public AdvancedPageTest {
protected:
    UITestDriver::Options driverOptions() const override {
        UITestDriver::Options options;
        options.profile = UIDeviceProfile::tablet();
        return options;
    }
};

// On the tablet an attachment's Insert Inline / Delete sheet sits in a
// popover that points at the row tapped, wherever the table is scrolled
// and after a turn.
TEST_F(TabletAdvancedPageTest, AnAttachmentsSheetPointsAtItsRow) {
    logIn();
    showPage();
    // Enough rows for the table to scroll when turned.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(upload());
    struct Case {
        const char* what;
        long row;
        CGFloat scrolled;
        UIInterfaceOrientation orientation;
    };
    const Case cases[] = {
        {"the first", 0, 0, UIInterfaceOrientationPortrait},
        {"the second", 1, 0, UIInterfaceOrientationPortrait},
        {"the first, turned", 0, 0, UIInterfaceOrientationLandscapeRight},
        {"the last, turned and scrolled", 5, 200, UIInterfaceOrientationLandscapeRight},
    };
    // The panel holds the sheet; its edge with the arrow meets the row's,
    // across the row's middle.
    auto expectPointsAt = [&](long index) {
        auto sheets = UIActionSheet::visibleActionSheets();
        ASSERT_EQ(sheets.size(), 1u);
        const Ref<UIView> panel = sheets.front()->superview();
        ASSERT_TRUE(panel && panel->superview());
        // The panel's frame is in its superview's coordinates, so the row's rectangle has to be
        // brought there before the two can be compared.
        const CGRect shown = panel->frame();
        // The row, through the screen, where the panel is laid out.
        const Ref<UITableView> table = page->tableView();
        // Passing nullptr converts from the table to its window, and the window's transform then
        // leads to the screen. Leaving out that second step would lose whatever turn the window
        // carries, and the landscape cases would compare rectangles in different coordinates.
        const CGRect rowOnScreen = CGRectApplyAffineTransform(
            table->convertRectToView(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(index, 1)), nullptr),
            table->window()->transformToSuperview());
        const CGRect row = panel->superview()->convertRectFromView(rowOnScreen, nullptr);
        EXPECT_NEAR(CGRectGetMidX(shown), CGRectGetMidX(row), 1) << "across the row's middle";
        // The popover may open on either side, so the side is found first. For a row from 100 to
        // 144, with its middle at 122, a panel that starts at 144 is below and must meet the row's
        // bottom edge; one that ends at 100 is above and must meet its top.
        if (shown.origin.y >= CGRectGetMidY(row)) EXPECT_NEAR(shown.origin.y, CGRectGetMaxY(row), 0.5) << "below the row";
        else EXPECT_NEAR(CGRectGetMaxY(shown), row.origin.y, 0.5) << "above the row";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Turned first and scrolled afterwards, because how far the table can scroll depends on
        // its height in that orientation.
        driver->rotate(c.orientation);
        driver->runUntilIdle();
        page->tableView()->setContentOffset(CGPointMake(0, c.scrolled));
        driver->runUntilIdle();
        // If the table did not keep the offset asked for, the case would pass or fail for a
        // position it does not describe.
        ASSERT_EQ(page->tableView()->contentOffset().y, c.scrolled);
        tapAttachmentRow(c.row);
        auto sheets = UIActionSheet::visibleActionSheets();
        ASSERT_EQ(sheets.size(), 1u);
        ASSERT_EQ(sheetButtons(), (std::vector<std::string>{"Insert Inline", "Delete", "Cancel"}));
        expectPointsAt(c.row);
        // Row, offset and orientation are all in the name, since the first row is pictured both
        // upright and turned.
        EXPECT_TRUE(driver->savePNG(test::picturePath(std::string("attachment-sheet-") + std::to_string(c.row) + "-" +
                                                      std::to_string(int(c.scrolled)) + "-" +
                                                      std::to_string(int(c.orientation)) + ".png")));
        // Dismissed without animation through its cancel button, so the next case again finds
        // exactly one sheet.
        sheets.front()->dismissWithClickedButtonIndex(sheets.front()->cancelButtonIndex(), false);
        driver->runUntilIdle();
    }

    // Turned while up, it points at the row in its new place.
    driver->rotate(UIInterfaceOrientationPortrait);
    page->tableView()->setContentOffset(CGPointZero);
    driver->runUntilIdle();
    tapAttachmentRow(2);
    // The sheet is already up here, unlike in the cases above, so the popover has to find the row
    // again after the layout has changed.
    driver->rotate(UIInterfaceOrientationLandscapeRight);
    driver->runUntilIdle();
    expectPointsAt(2);
    EXPECT_TRUE(driver->savePNG(test::picturePath("attachment-sheet-turned-while-up.png")));
    auto sheets = UIActionSheet::visibleActionSheets();
    ASSERT_EQ(sheets.size(), 1u);
    sheets.front()->dismissWithClickedButtonIndex(sheets.front()->cancelButtonIndex(), false);
    driver->rotate(UIInterfaceOrientationPortrait);
    driver->runUntilIdle();
}

// Starts each test with the page shown, a known place and a map service, and with the caret at 5,
// the end of "Here:".
class LocationTest : public AdvancedPageTest {
protected:
    void SetUp() override {
        AdvancedPageTest::SetUp();
        setenv("ZENDREL_LOCATION", FixedPlace, 1);
        setOptions({{ZDMessageAdvancedController::StaticMapOption, "http://maps.example.org/"}});
        page->setBody("Here:");
        page->setSavedSelectionLocation(5);
        showPage();
    }
    // Starts the search; the fixed place (60 m, fresh) arrives as update 1.
    void search() {
        page->doPostLocation();
        // While the search runs the page shows its progress and hides the back button; each way a
        // search can end in these tests is checked to bring the button back.
        EXPECT_EQ(page->hud()->labelText(), std::optional<std::string>("Finding Location..."));
        EXPECT_TRUE(page->navigationItem()->hidesBackButton());
        driver->runUntilIdle();
    }
    void deliver(double accuracy, double ageSeconds) {
        // These coordinates differ from those of the fixed place, so the map in the body shows
        // that a delivered fix was used and not the first one. The age is subtracted from the
        // present time to give the fix its timestamp.
        page->locationManager()->deliver(make<CLLocation>(CLLocationCoordinate2D{48.8566, 2.3522}, accuracy,
                                                          Clock::now().seconds - ageSeconds));
        driver->runUntilIdle();
    }
    // The coordinates are written with six decimals, so 48.8566 becomes 48.856600, and the image
    // has two line breaks on each side after the body's own text.
    static constexpr const char* ParisMap =
        "Here:\n\n[IMG]http://maps.example.org/maps/api/staticmap?center=48.856600,2.352200&zoom=14&"
        "markers=48.856600,2.352200&size=400x300&sensor=true[/IMG]\n\n";
};

TEST_F(LocationTest, AFixIsTakenByAgeAccuracyAndAttempts) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> updates; // accuracy, age after the fixed place
        size_t takenAt;                                   // 0: none
    };
    // The fixed place counts as the first update, so the third entry of the first case is the
    // fourth. In the third case 200 m is no gain on 60 m, but 120 m is 80 m better than the fix
    // just before it, which is the one compared, and is taken. In the last case the fourth and
    // fifth updates come late enough but are 10 and 6 seconds old. Together with the accepted 4.9,
    // this puts the age limit above 4.9 and no higher than 6 seconds.
    const Case cases[] = {
        {"60 m fresh, no better: taken on the fourth update", {{60, 0}, {60, 2}, {60, 4.9}}, 3},
        {"40 m however old", {{40, 3600}}, 1},
        {"more than 10 m better than the last fix", {{200, 0}, {120, 0}}, 2},
        {"60 m but stale", {{60, 5}, {60, 30}, {60, 10}, {60, 6}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only a case whose fix was taken has left the page.
        if (!onPage()) navigation->pushViewController(page, false);
        driver->runUntilIdle();
        page->setBody("Here:");
        page->setSavedSelectionLocation(5);
        search();
        EXPECT_EQ(page->locationAttempts(), 1) << "the first fix is never better than none";
        for (size_t i = 0; i < c.updates.size(); ++i) {
            // Checked before every delivery, so a fix taken too early is caught. Where one is
            // expected, it is the last in the list, and the body after the loop shows that it was
            // used.
            EXPECT_TRUE(onPage());
            deliver(c.updates[i].first, c.updates[i].second);
        }
        if (c.takenAt == 0) {
            EXPECT_EQ(page->body(), "Here:");
            EXPECT_TRUE(page->locationManager()->isUpdating());
            // This search is still waiting for a better fix, so the test has to end it itself.
            page->locationManager()->stopUpdatingLocation();
            continue;
        }
        EXPECT_EQ(page->body(), ParisMap);
        EXPECT_FALSE(page->locationManager()->isUpdating());
        EXPECT_FALSE(page->navigationItem()->hidesBackButton());
        EXPECT_FALSE(onPage());
    }
}

TEST_F(LocationTest, AFailureLeavesTheBodyAndSaysSo) {
    search();
    page->locationManager()->fail(Error::withDescription(kCLErrorDomain, kCLErrorDenied, "denied"));
    driver->runUntilIdle();
    // The alert has wording of its own: the error's description, "denied", does not appear in it.
    EXPECT_EQ(alertMessages(), "Error: Error obtaining location\n");
    EXPECT_EQ(page->body(), "Here:");
    EXPECT_FALSE(page->locationManager()->isUpdating());
    EXPECT_FALSE(page->navigationItem()->hidesBackButton());
    EXPECT_TRUE(onPage());
    closeAlerts();
}

// With a manual clock, time passes only when the test advances it, so the time limit is reached
// without waiting for it.
class LocationTimeOutTest : public LocationTest {
protected:
    UITestDriver::Options driverOptions() const override {
        UITestDriver::Options options;
        options.manualClock = true;
        return options;
    }
};

TEST_F(LocationTimeOutTest, ASearchThatNeverSettlesEndsAsAFailure) {
    search();
    // Neither better than the first fix nor fresh, so it must not end the search; what ends it
    // below is the time limit alone.
    deliver(60, 10);
    // One second short of the limit the search must still be running with no alert; the two
    // seconds that follow take it one second past.
    driver->advanceClock(ZDMessageAdvancedController::LocationTimeoutSeconds - 1);
    EXPECT_TRUE(page->locationManager()->isUpdating());
    EXPECT_EQ(alertMessages(), "");
    driver->advanceClock(2);
    EXPECT_EQ(alertMessages(), "Error: Error obtaining location\n");
    EXPECT_FALSE(page->locationManager()->isUpdating());
    EXPECT_EQ(page->body(), "Here:");
    closeAlerts();
    driver->advanceClock(1); // the alert's way out
}

} // namespace
} // namespace zd
