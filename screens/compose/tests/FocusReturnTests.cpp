// The post composer gives the caret back when it comes to the front again:
// after its advanced page (Back, the photo picker cancelled, a link's
// alert, an attachment's sheet or, on the tablet, their popovers) and after
// its own Cancel question, on the phone and the tablet, the field that had
// the caret has it again where it stood, the keys are up, and what is
// typed next lands there; a subject that had the caret keeps it, and a
// field emptied before leaving still gets it back ahead of an earlier
// empty one. A restored draft leaves the keys down under the phone's
// prefix sheet.
#include "lattice/navigator/LTUIMetrics.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "screens/compose/ZDMessageAdvancedController.h"
#include "screens/compose/ZDMessageController.h"
#include "screens/compose/tests/ComposeScreenFixtures.h"

#include <functional>

namespace zd {
namespace {

class Owner : public Object, public ZDMessageControllerDelegate {
public:
    void composeControllerDidSendFields(LTMessageController&, const std::vector<Ref<LTMessageField>>&) override {}
};

// One way behind something and back to the composer, and what it puts into
// the body at the caret on its way.
struct Way {
    const char* what;
    std::function<void()> goAndComeBack;
    std::string inserted;
    // Taken only while something typed is there to lose (Cancel's question).
    bool needsContent = false;
};

class FocusReturnTest : public test::ComposeScreenTest {
protected:
    void SetUp() override {
        ComposeScreenTest::SetUp();
        root = make<UIViewController>();
        app->window->addSubview(root->view());
        givePhotoLibrary(160, 100);
    }
    void TearDown() override {
        UIImagePickerController::setPicturesDirectory("");
        for (const auto& sheet : UIActionSheet::visibleActionSheets()) sheet->dismissWithClickedButtonIndex(0, false);
        closeAlerts();
        ComposeScreenTest::TearDown();
    }

    // A reply, or a new thread with its subject field, as the thread and
    // forum screens open them.
    Ref<ZDMessageController> open(bool newThread, Array prefixes = {}) {
        composer = make<ZDMessageController>(Value(std::int64_t(demo_seed::WoodworkingForumID)),
                                             newThread ? Value() : Value(std::int64_t(demo_seed::LongThreadID)));
        composer->setZDdelegate(owner);
        if (newThread) composer->setFields({make<LTMessageSubjectField>("Subject", true)});
        else composer->setFields({});
        composer->setPrefixes(std::move(prefixes));
        composer->setCanAttach(true);
        navigation = make<UINavigationController>(composer);
        root->presentModalViewController(navigation, true);
        driver->runUntilIdle();
        return composer;
    }
    void close() {
        composer->discardDraft();
        root->dismissModalViewControllerAnimated(false);
        driver->runUntilIdle();
        composer = nullptr;
        navigation = nullptr;
    }

    Ref<ZDMessageAdvancedController> page() const { return composer->advancedController(); }
    void toAdvancedPage() {
        ASSERT_TRUE(driver->tap(LTIsPad() ? "Advanced" : "+"));
        driver->runUntilIdle();
        ASSERT_EQ(navigation->topViewController(), page());
    }
    // The bar's back button, titled as the composer.
    void back() {
        ASSERT_TRUE(driver->tap(composer->title()));
        driver->runUntilIdle();
        ASSERT_EQ(navigation->topViewController(), composer);
    }
    void tapAttachmentRow() {
        const Ref<UITableView> table = page()->tableView();
        const CGRect row = table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1));
        driver->tapAt(table->convertPointToView(CGPointMake(CGRectGetMidX(row), CGRectGetMidY(row)), nullptr));
        driver->runUntilIdle();
        ASSERT_EQ(UIActionSheet::visibleActionSheets().size(), 1u);
    }

    std::vector<Way> ways() {
        return {
            {"the advanced page and Back",
             [&] {
                 toAdvancedPage();
                 back();
             },
             ""},
            {"the photo picker cancelled",
             [&] {
                 toAdvancedPage();
                 ASSERT_TRUE(driver->tap("Attach From Photos"));
                 driver->runUntilIdle();
                 ASSERT_TRUE(driver->tap("Cancel"));
                 driver->runUntilIdle();
                 ASSERT_EQ(navigation->topViewController(), page());
                 ASSERT_FALSE(page()->modalViewController());
                 back();
             },
             ""},
            {"a web link's alert",
             [&] {
                 toAdvancedPage();
                 enterWebLink("http://example.org/clamps");
                 ASSERT_EQ(navigation->topViewController(), composer);
             },
             "[URL]http://example.org/clamps[/URL]"},
            {"an attachment's sheet",
             [&] {
                 toAdvancedPage();
                 ASSERT_TRUE(page()->addUploadedAttachment(Value("4711")));
                 driver->runUntilIdle();
                 tapAttachmentRow();
                 ASSERT_TRUE(driver->pressSheetButton("Insert Inline"));
                 driver->runUntilIdle();
                 ASSERT_EQ(navigation->topViewController(), composer);
             },
             "\n\n[ATTACH]4711[/ATTACH]\n\n"},
            {"the Cancel question answered No",
             [&] {
                 ASSERT_TRUE(driver->tap("Cancel"));
                 driver->runUntilIdle();
                 ASSERT_EQ(alertMessages(), "Cancel: Are you sure you want to cancel?\n");
                 ASSERT_TRUE(driver->pressAlertButton("No"));
                 driver->runUntilIdle();
                 ASSERT_TRUE(root->modalViewController());
             },
             "", /*needsContent=*/true},
        };
    }

    // The field of that index has the caret with the keys up for it, and the
    // drawn keys type into it.
    void expectTypingGoesTo(long field, const std::function<std::string()>& typed, const std::string& before) {
        EXPECT_EQ(composer->fieldIndexOfFirstResponder(), field);
        EXPECT_TRUE(driver->application()->isKeyboardVisible()) << "the keys are up";
        EXPECT_TRUE(driver->tapKeyboardKey("s")) << "the drawn keys show";
        EXPECT_EQ(typed(), before + "s");
    }

    // However the composer came back to the front, typing goes on where it
    // stopped: in the one-line body at its end, in the body of two lines at
    // the end of its first, where the arrow key left the caret.
    void typingGoesOnWhereItStopped() {
        struct Form {
            const char* what;
            std::string typed;
            int linesUp;
            std::string after;
        };
        const Form forms[] = {{"one line", "first", 0, ""}, {"two lines", "first\nthird", 1, "\nthird"}};
        const std::vector<Way> all = ways();
        for (const Form& form : forms) {
            for (const Way& way : all) {
                SCOPED_TRACE(std::string(way.what) + ", " + form.what);
                open(/*newThread=*/false);
                driver->typeText(form.typed);
                for (int i = 0; i < form.linesUp; ++i) driver->pressKey(UIKey::Up);
                way.goAndComeBack();
                if (HasFatalFailure()) return;

                EXPECT_EQ(composer->fieldIndexOfFirstResponder(), 0) << "the body has the caret";
                EXPECT_TRUE(driver->application()->isKeyboardVisible()) << "the keys are up";
                driver->typeText(" secon");
                EXPECT_TRUE(driver->tapKeyboardKey("d")) << "the drawn keys show";
                EXPECT_EQ(composer->body(), "first" + way.inserted + " second" + form.after)
                    << "nothing typed is dropped";
                EXPECT_TRUE(driver->savePNG(test::picturePath(std::string("composer-focus-back-") +
                                                              (LTIsPad() ? "tablet-" : "phone-") +
                                                              std::to_string(&way - all.data()) + "-" +
                                                              std::to_string(&form - forms) + ".png")));
                close();
            }
        }
    }

    // A new thread's field that had the caret gets it back: the subject
    // where the person was writing it (whatever the page put into the
    // body), and a body emptied before leaving, not the empty subject above
    // it that a composer opening would choose.
    void theFieldThatHadTheCaretGetsItBack() {
        struct Case {
            const char* what;
            const char* typed;
            int backspaces;
            bool body;
        };
        const Case cases[] = {
            {"the subject", "Steam box", 0, false},
            {"an emptied body", "\nthree", 5, true},
        };
        const std::vector<Way> all = ways();
        for (const Case& c : cases) {
            for (const Way& way : all) {
                if (way.needsContent && c.body) continue;
                SCOPED_TRACE(std::string(way.what) + ", " + c.what);
                open(/*newThread=*/true);
                ASSERT_EQ(composer->fieldIndexOfFirstResponder(), 0);
                driver->typeText(c.typed);
                for (int i = 0; i < c.backspaces; ++i) driver->pressBackspace();
                const long field = c.body ? 1 : 0;
                ASSERT_EQ(composer->fieldIndexOfFirstResponder(), field);
                way.goAndComeBack();
                if (HasFatalFailure()) return;

                auto typed = [&] { return c.body ? composer->body() : composer->subject().value_or(""); };
                const std::string kept = c.body ? way.inserted : c.typed;
                EXPECT_EQ(typed(), kept);
                expectTypingGoesTo(field, typed, kept);
                close();
            }
        }
    }

    Ref<UIViewController> root;
    Ref<UINavigationController> navigation;
    Ref<ZDMessageController> composer;
    Ref<Owner> owner = make<Owner>();
};

class TabletFocusReturnTest : public FocusReturnTest {
protected:
    UITestDriver::Options driverOptions() const override {
        UITestDriver::Options options;
        options.profile = UIDeviceProfile::tablet();
        return options;
    }
};

TEST_F(FocusReturnTest, TypingGoesOnWhereItStopped) { typingGoesOnWhereItStopped(); }
TEST_F(TabletFocusReturnTest, TypingGoesOnWhereItStopped) { typingGoesOnWhereItStopped(); }
TEST_F(FocusReturnTest, TheFieldThatHadTheCaretGetsItBack) { theFieldThatHadTheCaretGetsItBack(); }
TEST_F(TabletFocusReturnTest, TheFieldThatHadTheCaretGetsItBack) { theFieldThatHadTheCaretGetsItBack(); }

// A new thread's draft put back under the phone's prefix sheet: the keys
// stay down while the sheet asks, and come up once it closes for the field
// a composer opening on that draft gives the caret.
TEST_F(FocusReturnTest, TheKeysWaitForThePrefixSheetOverARestoredDraft) {
    Array prefixes;
    for (const auto& [id, caption] : {std::pair{"7", "Question"}, std::pair{"8", "Showcase"}})
        prefixes.push_back(Dictionary{{"prefixid", id}, {"prefixcaption", caption}});
    open(/*newThread=*/true, prefixes);
    ASSERT_TRUE(composer->isPrefixSheetShown());
    driver->pressKey(UIKey::Escape);
    ASSERT_FALSE(composer->isPrefixSheetShown());
    driver->typeText("Clamp rack\nOne row of pipe clamps\nand a second of bar clamps");
    ASSERT_EQ(composer->subject(), "Clamp rack");
    driver->enterBackground();
    driver->enterForeground();
    root->dismissModalViewControllerAnimated(false);
    driver->runUntilIdle();

    open(/*newThread=*/true, prefixes);
    ASSERT_TRUE(composer->didRestoreDraft());
    ASSERT_TRUE(composer->isPrefixSheetShown());
    EXPECT_EQ(composer->body(), "One row of pipe clamps\nand a second of bar clamps");
    EXPECT_FALSE(driver->application()->isKeyboardVisible()) << "no keys under the sheet";
    EXPECT_EQ(composer->fieldIndexOfFirstResponder(), -1);
    EXPECT_TRUE(driver->savePNG(test::picturePath("composer-restored-under-prefix-sheet.png")));

    driver->typeText("\n");
    ASSERT_FALSE(composer->isPrefixSheetShown());
    expectTypingGoesTo(0, [&] { return composer->subject().value_or(""); }, "Clamp rack");
    close();
}

} // namespace
} // namespace zd
