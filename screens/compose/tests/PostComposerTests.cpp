// The forum's post composer on a phone and a tablet: the prefix chooser's
// cases (Escape among them), the keys up for the field that takes the
// typing however the chooser closes, its buttons clear of its title in landscape,
// the tablet's popover on a restored draft's prefix, the toolbar and its widths through a rotation, its Send off while
// a post is sending or a picture uploading, the rotation rules, titles by
// post type and a report that never attaches, the body and cursor across
// the advanced page, the photo picker closing back to the advanced page,
// the composer turned under the advanced page, text the advanced page puts
// in counting as typed, a tap on the page below the text after the advanced
// page writing on at the body's end, a new thread's fields, and the delete
// request relayed from the advanced page.
#include "lattice/compose/LTPickerTextField.h"
#include "platform/ui/tests/support/TurnSupport.h"
#include "lattice/core/LTDraftStore.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/views/LTTextEditor.h"
#include "lattice/views/LTTextView.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIFont.h"
#include "screens/common/ZDPickerPanel.h"
#include "screens/compose/ZDMessageAdvancedController.h"
#include "screens/compose/ZDMessageController.h"
#include "screens/compose/tests/ComposeScreenFixtures.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIToolbar.h"

#include <functional>

namespace zd {
namespace {

// Stands in for the screen that opens the composer. It records what the delegate calls bring and
// does nothing more: it neither closes the composer nor ends its sending state. A test therefore
// decides itself when a send is over, and can see that the composer stays up after a delete
// request.
class Owner : public Object, public ZDMessageControllerDelegate {
public:
    void composeControllerDidSendFields(LTMessageController&, const std::vector<Ref<LTMessageField>>& list) override {
        // The fields of the latest send replace the earlier ones, while the counter keeps growing.
        // A post sent twice with the same text can thus be told only by the counter.
        fields = list;
        ++sends;
    }
    void deletePostMessage(ZDMessageController&, const std::string& message) override { deleted.push_back(message); }
    std::vector<Ref<LTMessageField>> fields;
    std::vector<std::string> deleted;
    int sends = 0;
};

// Builds the list in the shape the composer takes it, a dictionary with an id and a caption for
// each entry. The order matters: the composer reports the chosen prefix as an index into this
// list, not as the id, so with 7 Question and 8 Showcase the choice of Showcase reads as 1.
Array prefixList(std::initializer_list<std::pair<const char*, const char*>> entries) {
    Array list;
    for (const auto& [id, caption] : entries) list.push_back(Dictionary{{"prefixid", id}, {"prefixcaption", caption}});
    return list;
}

class PostComposerTest : public test::ComposeScreenTest {
protected:
    void SetUp() override {
        // The base goes first, because the window that takes the root's view belongs to the app it
        // sets up.
        ComposeScreenTest::SetUp();
        root = make<test::TurningRoot>();
        app->window->addSubview(root->view());
    }
    void TearDown() override {
        // A test stopped halfway by a failed assertion can leave its prefix sheet up. The visible
        // sheets are a class-wide list which the tests count, so leftovers are closed here,
        // unanimated, before the base takes the app down.
        for (const auto& sheet : UIActionSheet::visibleActionSheets()) sheet->dismissWithClickedButtonIndex(0, false);
        ComposeScreenTest::TearDown();
    }
    // Opens the composer the way a screen does: inside its own navigation controller, presented
    // modally by the root. The thread is a null Value for a new thread and an id for a reply or an
    // edit. The fixture remembers just the latest navigation controller, so a test that opens
    // several composers dismisses one before it opens the next.
    Ref<ZDMessageController> present(const std::function<void(ZDMessageController&)>& prepare = {},
                                     Value thread = Value()) {
        auto composer = make<ZDMessageController>(Value(std::int64_t(demo_seed::WoodworkingForumID)), thread);
        composer->setZDdelegate(owner);
        // The callback runs before the composer is put in a navigation controller and shown, so
        // fields, prefixes and permissions are in place by the time the screen appears. A prefix
        // list set later would miss the moment at which the chooser opens.
        if (prepare) prepare(*composer);
        navigation = make<UINavigationController>(composer);
        root->presentModalViewController(navigation, true);
        driver->runUntilIdle();
        return composer;
    }
    // A new thread as the forum screen opens it.
    Ref<ZDMessageController> newThread(Array prefixes, bool required) {
        // The callback runs once, inside present, so capturing by reference and moving the
        // prefixes out of the parameter are both fine. The single subject field gives the indexes
        // used in the tests below: 0 is the subject and 1 the body that follows it.
        return present([&](ZDMessageController& c) {
            c.setFields({make<LTMessageSubjectField>("Subject", true)});
            c.setPrefixes(std::move(prefixes));
            c.setPrefixRequired(required);
            c.setCanAttach(true);
        });
    }
    // Finds a button of the sheet by the title of its first segment, looking at the sheet's direct
    // subviews. It returns null both when there is no sheet and when the sheet lacks that button;
    // the tests use the second to tell a required prefix, which has no Cancel, from an optional
    // one.
    Ref<UISegmentedControl> sheetControl(ZDMessageController& composer, const std::string& title) {
        if (!composer.prefixSheet()) return nullptr;
        for (const auto& view : composer.prefixSheet()->subviews())
            if (auto control = cast<UISegmentedControl>(view); control && control->titleForSegmentAtIndex(0) == title)
                return control;
        return nullptr;
    }

    // Each kind of post: typed into, to the advanced page and back, where
    // the body has its caret and keys again, then a tap on the white page
    // under the text and more typing, which lands at the body's end.
    void tapBelowTheTextAfterTheAdvancedPage() {
        // The new thread is a flag of its own because it shares the post type of a reply; what
        // sets it apart is the subject field and the null thread.
        struct Case {
            const char* what;
            int postType;
            bool newThread;
        };
        const Case cases[] = {
            {"a reply", ZDMessageController::NewReply, false},
            {"an edit", ZDMessageController::Edit, false},
            {"a new thread", ZDMessageController::NewReply, true},
            {"a conversation reply", ZDMessageController::ConversationReply, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Ref<ZDMessageController> composer = present(
                [&](ZDMessageController& m) {
                    if (c.newThread) m.setFields({make<LTMessageSubjectField>("Subject", true)});
                    else m.setFields({});
                    m.setPostType(c.postType);
                    m.setCanAttach(true);
                    // With the subject filled beforehand, the typing below goes to the body. The
                    // last check compares the body with everything typed, so text that landed in
                    // the subject would show up there.
                    if (c.newThread) m.setSubject("Steam box");
                },
                c.newThread ? Value() : Value(std::int64_t(demo_seed::LongThreadID)));
            ASSERT_TRUE(driver->application()->isKeyboardVisible());
            driver->typeText("Thirty ribs\nin an afternoon");
            // The first toolbar button has two titles: the tablet shows the long one, an upright
            // phone the plus sign.
            ASSERT_TRUE(driver->tap(LTIsPad() ? "Advanced" : "+"));
            driver->runUntilIdle();
            ASSERT_EQ(navigation->topViewController(), composer->advancedController());
            navigation->popViewControllerAnimated(true);
            driver->runUntilIdle();
            ASSERT_EQ(navigation->topViewController(), composer);
            // The body comes after the field views, so its index equals their number: 0 in a
            // reply, whose field list is empty, and 1 in a new thread, which has a subject before
            // it.
            EXPECT_EQ(composer->fieldIndexOfFirstResponder(), long(composer->fieldViews().size()))
                << "coming back gives the body its caret again";
            EXPECT_TRUE(driver->application()->isKeyboardVisible()) << "the keys come back with it";

            const CGRect body = lt::screenFrame(*composer->textEditor());
            // The point lies 20 points under the editor's lower edge, so the tap hits the page and
            // not the text view. With an editor that ends at y 200 it would land at y 220.
            driver->tapAt(CGPointMake(CGRectGetMidX(body), CGRectGetMaxY(body) + 20));
            driver->runUntilIdle();
            EXPECT_TRUE(driver->application()->isKeyboardVisible()) << "the keys stay";
            driver->typeText(", all bent");
            // The caret has to go to the very end: a caret at the start of the last line, or an
            // added line break, would give a different string.
            EXPECT_EQ(composer->body(), "Thirty ribs\nin an afternoon, all bent");
            // The post type alone would give a reply and a new thread the same file name, and the
            // later picture would replace the earlier one; the added t keeps them apart.
            EXPECT_TRUE(driver->savePNG(test::picturePath(std::string("composer-tapped-below-") +
                                                          (LTIsPad() ? "tablet-" : "phone-") +
                                                          std::to_string(c.postType) + (c.newThread ? "t" : "") + ".png")));
            // Several cases write to the same thread, and a composer takes up a kept draft when it
            // opens. Without this the next case could start with this one's text in its body.
            composer->discardDraft();
            root->dismissModalViewControllerAnimated(false);
            driver->runUntilIdle();
        }
    }

    // The prefixes of a forum of the demo forum, handed to a new thread's
    // composer as the forum screen hands them: "No Prefix" first where the
    // forum requires none.
    Ref<ZDMessageController> newThreadIn(int forumID) {
        // The request runs synchronously, so the prefixes are at hand before the composer is
        // built. Note the order of setPostValue's arguments: the value first, then the key.
        auto request = ZDFormDataRequest::requestWithURL(URL::parse(*ZDFormDataRequest::forumEndpointURL()).value());
        request->setPostValue("get_forum", "cmd");
        request->setPostValue(Value(forumID), "forumid");
        request->startSynchronous();
        const AddonReply reply = AddonReply::parse(*request);
        EXPECT_TRUE(reply.succeeded());
        Array prefixes = reply.data()["prefixes"].array();
        const bool required = reply.data()["prefixrequired"].boolValue();
        EXPECT_FALSE(prefixes.empty()) << "forum " << forumID << " offers prefixes";
        // This decides what index 0 means later. In a forum that requires no prefix it is the
        // entry added here; in one that requires a prefix it is the first real prefix. Done on an
        // untouched chooser gives 0 in both cases.
        if (!required)
            prefixes.insert(prefixes.begin(), Dictionary{{"prefixid", ZDMessageController::NoPrefixID},
                                                         {"prefixcaption", "No Prefix"}});
        return newThread(std::move(prefixes), required);
    }

    // The chooser's control of that title: on the phone's sheet, or in the
    // tablet's popover.
    Ref<UISegmentedControl> chooserControl(ZDMessageController& composer, const std::string& title) {
        // The phone's buttons are looked up by title among the sheet's subviews, the tablet's are
        // asked of the panel inside the popover. On the tablet a title other than Done or Cancel
        // gives null, as does a popover that was not made.
        if (!LTIsPad()) return sheetControl(composer, title);
        auto panel = composer.popover() ? cast<ZDPickerPanel>(composer.popover()->contentViewController()) : nullptr;
        if (!panel) return nullptr;
        if (title == "Done") return panel->doneControl();
        return title == "Cancel" ? panel->cancelControl() : nullptr;
    }
    bool chooserShown(ZDMessageController& composer) {
        // On the tablet the popover object can outlive its showing: after Done or Cancel the
        // composer still holds it, hidden. A check for the pointer alone would take a closed
        // chooser for an open one.
        return LTIsPad() ? composer.popover() && composer.popover()->isPopoverVisible() : composer.isPrefixSheetShown();
    }

    // A view of a window of its own takes the first responder, and the
    // window goes: the keys go with it while the field under it keeps the
    // caret, as an overlay that answers keys itself leaves them.
    class KeyTaker : public UIView {
    public:
        // A plain UIView refuses to become first responder, so without this override the overlay
        // could not take the keys.
        bool canBecomeFirstResponder() const override { return true; }
    };
    // Brings about a state that ordinary typing does not reach: a field that is first responder
    // while no keyboard shows. A failed assertion in here returns from this helper alone, so the
    // caller checks the state again before it goes on.
    void takeTheKeysAway() {
        // Remembered before the overlay becomes key, because afterwards the composer's window
        // could no longer be found this way.
        const Ref<UIWindow> typedInto = UIWindow::keyWindow();
        auto overlay = make<UIWindow>(UIScreen::mainScreen()->bounds());
        auto taker = make<KeyTaker>();
        overlay->addSubview(taker);
        overlay->makeKeyAndVisible();
        ASSERT_TRUE(taker->becomeFirstResponder());
        // The composer's window becomes key again before the overlay is let go, so key status
        // passes to it by this call and does not depend on what happens when a key window
        // disappears.
        typedInto->makeKeyWindow();
        overlay.reset();
        driver->runUntilIdle();
    }

    // However the prefix chooser closes, the field that takes the typing
    // has the keys up and gets what is typed on them; once something has
    // taken the keys from that field, a tap on it brings them back. On the
    // phone the sheet leaves the typing to the subject; on the tablet the
    // subject keeps it under the popover, and Return there is the popover's
    // Done and goes on to the body, as Return in the subject does.
    void theKeysComeBackAfterThePrefixChooser() {
        const bool pad = LTIsPad();
        constexpr int Optional = demo_seed::WoodworkingForumID;
        constexpr int Required = 7; // Finishes and Glues
        // Each row names the way the chooser is closed, the prefix index expected after it and the
        // field that should have the caret then. An empty index means that the post has no prefix
        // chosen, which differs from 0, the first entry of the list.
        struct Case {
            const char* what;
            int forum;
            const char* close;
            std::optional<long> chosen;
            long field; // 0 the subject, 1 the body
        };
        // Return is the one way of closing whose result differs by device: on the tablet it ends
        // in the body, on the phone in the subject. The required forum has no rows for Cancel and
        // Escape, since its chooser has no Cancel and Escape leaves it open.
        const Case cases[] = {
            {"optional, Done", Optional, "Done", 0, 0},
            {"optional, Cancel", Optional, "Cancel", std::nullopt, 0},
            {"optional, Return", Optional, "Return", 0, pad ? 1 : 0},
            {"optional, Escape", Optional, "Escape", std::nullopt, 0},
            {"required, Done", Required, "Done", 0, 0},
            {"required, Return", Required, "Return", 0, pad ? 1 : 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Ref<ZDMessageController> composer = newThreadIn(c.forum);
            ASSERT_TRUE(chooserShown(*composer));
            const std::string close = c.close;
            // Return goes in as typed text and Escape as a key press; the remaining names are
            // titles of buttons to be found and tapped.
            if (close == "Return") {
                driver->typeText("\n");
            } else if (close == "Escape") {
                driver->pressKey(UIKey::Escape);
            } else {
                Ref<UISegmentedControl> control = chooserControl(*composer, close);
                ASSERT_TRUE(control);
                ASSERT_TRUE(driver->tap(Ref<UIView>(control)));
            }
            driver->runUntilIdle();
            EXPECT_FALSE(chooserShown(*composer));
            // An empty optional and 0 must not be mixed up here: Cancel and Escape give the first,
            // Done and Return on an untouched wheel the second.
            EXPECT_EQ(composer->selectedPrefix(), c.chosen);

            const Ref<UIView> field = composer->viewForFieldAtIndex(c.field);
            // Reads back the field that should have received the typing. The subject is optional
            // and may hold no value yet, so it falls back to an empty string for the comparison.
            auto typed = [&] { return c.field == 0 ? composer->subject().value_or("") : composer->body(); };
            EXPECT_EQ(composer->fieldIndexOfFirstResponder(), c.field);
            EXPECT_TRUE(driver->application()->isKeyboardVisible()) << "the keys are up for the field";
            // Two ways of typing are joined on purpose: one letter by a tap on a drawn key, the
            // rest as typed text. Only if both reach the same field does it read oak.
            EXPECT_TRUE(driver->tapKeyboardKey("o")) << "the drawn keys are there to type on";
            driver->typeText("ak");
            EXPECT_EQ(typed(), "oak");
            // The loop variable is a reference into the array, so the difference of the two
            // pointers is the row's index, here 0 to 5, and each row gets its own picture.
            EXPECT_TRUE(driver->savePNG(test::picturePath(std::string("prefix-chooser-closed-") + (pad ? "tablet-" : "phone-") +
                                                          std::to_string(&c - cases) + ".png")));

            takeTheKeysAway();
            ASSERT_FALSE(driver->application()->isKeyboardVisible());
            // Both conditions have to hold for the tap below to mean something: the keyboard is
            // gone and the field still has the caret. The tap then changes no first responder, and
            // the keys have to come back all the same.
            ASSERT_EQ(composer->fieldIndexOfFirstResponder(), c.field);
            ASSERT_TRUE(driver->tap(field));
            driver->runUntilIdle();
            EXPECT_TRUE(driver->application()->isKeyboardVisible()) << "a tap on the focused field brings the keys";
            EXPECT_EQ(composer->fieldIndexOfFirstResponder(), c.field);
            EXPECT_TRUE(driver->tapKeyboardKey("s"));
            // The s comes after oak, so the tap has also left the caret at the end of the text.
            EXPECT_EQ(typed(), "oaks");

            composer->discardDraft();
            root->dismissModalViewControllerAnimated(false);
            driver->runUntilIdle();
        }
    }

    Ref<UIViewController> root;
    Ref<UINavigationController> navigation;
    Ref<Owner> owner = make<Owner>();
};

TEST_F(PostComposerTest, ThePrefixChooserOffersWhatThePrefixListAllows) {
    // A row that shows the chooser needs a press, because the loop turns it into a std::string,
    // which must not be built from a null pointer. The rows without a chooser leave it null and
    // skip that part.
    struct Case {
        const char* what;
        Array prefixes;
        bool required;
        bool chooser;
        const char* press;
        std::optional<long> chosen;
    };
    // A list with nothing but the no-prefix entry offers no choice and opens no sheet, like an
    // empty one. The other lists hold no such entry even where the prefix is optional, so index 0
    // is Question in all of them.
    const Case cases[] = {
        {"only the no-prefix entry", prefixList({{"__NOPREFIX__", "(no prefix)"}}), false, false, nullptr, std::nullopt},
        {"no prefixes", Array(), false, false, nullptr, std::nullopt},
        {"optional, left untouched", prefixList({{"7", "Question"}, {"8", "Showcase"}}), false, true, "Done", 0},
        {"optional, cancelled", prefixList({{"7", "Question"}, {"8", "Showcase"}}), false, true, "Cancel",
         std::nullopt},
        {"required", prefixList({{"7", "Question"}, {"8", "Showcase"}}), true, true, "Done", 0},
        // Escape is Cancel; without Cancel it leaves the sheet to Done.
        {"optional, Escape", prefixList({{"7", "Question"}, {"8", "Showcase"}}), false, true, "Escape", std::nullopt},
        {"required, Escape", prefixList({{"7", "Question"}, {"8", "Showcase"}}), true, true, "Escape", 0},
        // Return is Done, with a Cancel or without.
        {"optional, Return", prefixList({{"7", "Question"}, {"8", "Showcase"}}), false, true, "Return", 0},
        {"required, Return", prefixList({{"7", "Question"}, {"8", "Showcase"}}), true, true, "Return", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<ZDMessageController> composer = newThread(c.prefixes, c.required);
        EXPECT_EQ(composer->isPrefixSheetShown(), c.chooser);
        // The composer's own flag and the system's list of sheets are compared separately, so a
        // sheet that the flag says nothing about would be noticed, as would a flag set with no
        // sheet on screen.
        EXPECT_EQ(UIActionSheet::visibleActionSheets().size(), c.chooser ? 1u : 0u);
        if (c.chooser) {
            EXPECT_EQ(composer->prefixSheet()->title(), "Choose a Thread Prefix");
            EXPECT_EQ(composer->selectedPrefix(), std::optional<long>(0)) << "index 0 is chosen before any move";
            EXPECT_EQ(bool(sheetControl(*composer, "Cancel")), !c.required) << "a required prefix cannot be cancelled";
            // While the sheet is up the composer itself answers no to landscape, an orientation
            // family it accepts on the phone when nothing is open and portrait is not locked.
            EXPECT_FALSE(composer->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeLeft));
            if (std::string(c.press) == "Escape") {
                driver->pressKey(UIKey::Escape);
                driver->runUntilIdle();
                // With a required prefix Escape changes nothing, so the sheet is closed by Done
                // here. The checks after the branches then hold for this row too: no sheet is left
                // and the chosen index is 0.
                if (c.required) {
                    EXPECT_TRUE(composer->isPrefixSheetShown()) << "a required prefix waits for Done";
                    ASSERT_TRUE(driver->tap(Ref<UIView>(sheetControl(*composer, "Done"))));
                }
            } else if (std::string(c.press) == "Return") {
                driver->typeText("\n");
                driver->runUntilIdle();
                // The keys go on into the subject, not to the closed sheet.
                driver->typeText("Plans");
                EXPECT_EQ(composer->subject(), "Plans");
            } else {
                auto control = sheetControl(*composer, c.press);
                ASSERT_TRUE(control);
                ASSERT_TRUE(driver->tap(Ref<UIView>(control)));
            }
            EXPECT_FALSE(composer->isPrefixSheetShown());
            EXPECT_TRUE(UIActionSheet::visibleActionSheets().empty());
        }
        EXPECT_EQ(composer->selectedPrefix(), c.chosen);
        root->dismissModalViewControllerAnimated(false);
        driver->runUntilIdle();
    }
}

TEST_F(PostComposerTest, TheKeysComeBackAfterThePrefixSheet) { theKeysComeBackAfterThePrefixChooser(); }

// Opened or turned into landscape, the sheet's Done keeps to its right
// edge, clear of the title between Cancel and Done.
TEST_F(PostComposerTest, ThePrefixSheetsDoneStaysClearOfItsTitle) {
    // Two paths lead to a landscape sheet: laid out that way from the start, or laid out upright
    // and then resized. The second pass first turns the phone back to portrait, which also undoes
    // the landscape left by the first.
    for (bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "turned" : "opened in landscape");
        driver->rotate(turned ? UIInterfaceOrientationPortrait : UIInterfaceOrientationLandscapeLeft);
        Ref<ZDMessageController> composer = newThread(prefixList({{"7", "Question"}, {"8", "Showcase"}}), false);
        if (turned) driver->rotate(UIInterfaceOrientationLandscapeLeft);
        driver->runUntilIdle();
        const Ref<UIActionSheet>& sheet = composer->prefixSheet();
        ASSERT_TRUE(sheet);
        Ref<UILabel> title;
        // Searches the whole view tree, since the title may sit deeper than the sheet's direct
        // subviews. It is a std::function because a plain lambda cannot call itself by name.
        std::function<void(const Ref<UIView>&)> find = [&](const Ref<UIView>& view) {
            if (auto label = cast<UILabel>(view); label && label->text() == "Choose a Thread Prefix") title = label;
            for (const Ref<UIView>& subview : view->subviews()) find(subview);
        };
        find(sheet);
        ASSERT_TRUE(title);
        // The title's words, centred in its label, in the sheet's coordinates.
        const CGRect label = title->convertRectToView(title->bounds(), sheet.get());
        // The label can be much wider than its words, and its frame may reach under the buttons
        // with no letter covered. So the centred words are measured instead: in a label from 0 to
        // 320 with words 180 wide, the text runs from 70 to 250.
        const CGFloat words = title->sizeThatFits(CGSizeMake(label.size.width, 0)).width;
        const CGRect text = CGRectMake(CGRectGetMidX(label) - words / 2, label.origin.y, words, label.size.height);
        for (const char* press : {"Done", "Cancel"}) {
            Ref<UISegmentedControl> control = sheetControl(*composer, press);
            ASSERT_TRUE(control);
            EXPECT_FALSE(CGRectIntersectsRect(control->frame(), text))
                << press << " at " << NSStringFromCGRect(control->frame()) << " over the title at "
                << NSStringFromCGRect(text);
            EXPECT_TRUE(test::liesWithin(sheet->bounds(), control->frame())) << press;
        }
        // The gap at the right is compared with Cancel's x, to half a point. In a sheet 480 wide
        // with Cancel at 10, Done has to end at 470. A Done that kept its upright position after
        // the turn would leave a far larger gap.
        EXPECT_NEAR(CGRectGetMaxX(sheet->bounds()) - CGRectGetMaxX(sheetControl(*composer, "Done")->frame()),
                    sheetControl(*composer, "Cancel")->frame().origin.x, 0.5)
            << "Done as far from the right edge as Cancel from the left";
        if (turned) {
            EXPECT_TRUE(driver->savePNG(test::picturePath("prefix-sheet-turned.png")));
        }
        // The sheet is closed before the composer under it goes, so the next pass starts with no
        // sheet on screen.
        composer->cancelActionSheet();
        root->dismissModalViewControllerAnimated(false);
        driver->runUntilIdle();
    }
}

TEST_F(PostComposerTest, ThePickerNamesThePrefixesAndTakesTheChosenRow) {
    Ref<ZDMessageController> composer = newThread(prefixList({{"7", "Question"}, {"8", "Showcase"}}), true);
    Ref<UIPickerView> picker;
    for (const auto& view : composer->prefixSheet()->subviews())
        if (auto found = cast<UIPickerView>(view)) picker = found;
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->numberOfRowsInComponent(0), 2);
    EXPECT_TRUE(driver->findView("Showcase"));
    // Calls the delegate method that a wheel coming to rest would call, with row 1 of component 0.
    // The wheel itself is not turned; what is checked is that the composer takes the reported row
    // as its choice.
    composer->pickerViewDidSelectRowInComponent(*picker, 1, 0);
    EXPECT_EQ(composer->selectedPrefix(), std::optional<long>(1));
    Ref<CGContext> screen = driver->renderScreen();
    CGRect sheet = lt::screenFrame(*composer->prefixSheet());
    RGBA8 band = screen->pixelAt(size_t(sheet.origin.x + 150), size_t(sheet.origin.y + 20));
    // The three channels are added up, so the limit is an average of 110 out of 255, or a sum of
    // 330. The picker's row below must exceed an average of 150, a sum of 450, which leaves a
    // clear gap between dark and light.
    EXPECT_LT(int(band.r) + band.g + band.b, 3 * 110) << "the sheet is dark";
    CGRect wheel = lt::screenFrame(*picker);
    RGBA8 row = screen->pixelAt(size_t(wheel.origin.x + 30), size_t(CGRectGetMidY(wheel)));
    EXPECT_GT(int(row.r) + row.g + row.b, 3 * 150) << "the picker's rows are light";
    EXPECT_TRUE(driver->savePNG(test::picturePath("prefix-sheet.png")));
}

TEST_F(PostComposerTest, TheToolbarSendsAndFollowsRotation) {
    Ref<ZDMessageController> composer = newThread(Array(), false);
    Ref<UIToolbar> bar = composer->toolbar();
    ASSERT_TRUE(bar);
    // The toolbar is the custom view of the bar button item, so the room its two buttons get
    // depends on the width of its own frame. That is why the widths are checked again after every
    // turn.
    EXPECT_EQ(composer->navigationItem()->rightBarButtonItem()->customView(), bar);
    EXPECT_EQ(bar->tag(), ZDMessageController::ToolbarTag);
    EXPECT_GE(bar->frame().size.width, 90);
    ASSERT_EQ(bar->items().size(), 2u);
    EXPECT_EQ(bar->items()[0]->title(), "+");
    EXPECT_FALSE(bar->items()[1]->isEnabled()) << "the subject and body are required";

    composer->setSubject("Hello");
    composer->setBody("A first post");
    // The text was set from code and not typed, so the test asks for Send's state to be worked out
    // anew before it looks at the button.
    composer->updateSendCommand();
    EXPECT_TRUE(bar->items()[1]->isEnabled());

    // Both buttons whole within the toolbar and the navigation bar.
    auto expectBothShow = [&](const char* when) {
        SCOPED_TRACE(when);
        driver->runUntilIdle();
        const Ref<UINavigationBar> navigationBar = navigation->navigationBar();
        const bool landscape = UIInterfaceOrientationIsLandscape(driver->application()->statusBarOrientation());
        for (const char* title : {landscape ? "Advanced" : "+", "Send"}) {
            Ref<UIView> button;
            for (const Ref<UIView>& view : bar->subviews())
                if (view->visibleText() == title) button = view;
            ASSERT_TRUE(button) << title;
            EXPECT_TRUE(test::liesWithin(bar->bounds(), button->frame()))
                << title << " at " << NSStringFromCGRect(button->frame()) << " in a toolbar " << bar->bounds().size.width
                << " wide";
            // Lying inside the toolbar is not enough: a toolbar that is too wide or badly placed
            // can itself stick out of the navigation bar. The button is therefore measured a
            // second time in the bar's coordinates.
            const CGRect inBar = button->convertRectToView(button->bounds(), navigationBar.get());
            EXPECT_TRUE(test::liesWithin(navigationBar->bounds(), inBar))
                << title << " at " << NSStringFromCGRect(inBar) << " in a bar " << navigationBar->bounds().size.width
                << " wide";
        }
    };
    expectBothShow("upright");
    driver->rotate(UIInterfaceOrientationLandscapeLeft);
    // The same toolbar object is followed through both turns, so its frame and first title have to
    // change in place. The widths are lower limits, 130 in landscape and 90 upright, because the
    // buttons may need more.
    EXPECT_GE(bar->frame().size.width, 130);
    EXPECT_EQ(bar->items()[0]->title(), "Advanced");
    expectBothShow("turned");
    driver->rotate(UIInterfaceOrientationPortrait);
    EXPECT_GE(bar->frame().size.width, 90);
    EXPECT_EQ(bar->items()[0]->title(), "+");
    expectBothShow("turned back");

    bar->items()[1]->sendAction();
    // The delegate gets the subject field first and the body last, as a text field added to the
    // list the composer was given; one field set at the start thus makes two here.
    ASSERT_EQ(owner->fields.size(), 2u);
    EXPECT_EQ(cast<LTMessageSubjectField>(owner->fields[0])->text(), "Hello");
    EXPECT_EQ(cast<LTMessageTextField>(owner->fields[1])->text(), "A first post");
    // The start time is compared with the clock in seconds, with 5 to spare for the time the test
    // has taken since the composer opened.
    EXPECT_NEAR(double(composer->postStartTime().integerValue()), Clock::now().seconds, 5);
    EXPECT_TRUE(composer->attachmentIDs().empty());

    root->dismissModalViewControllerAnimated(false);
    // The phone is turned while no composer is up, so the next one lays out its toolbar in
    // landscape from the start and goes through no rotation at all.
    driver->rotate(UIInterfaceOrientationLandscapeLeft);
    composer = newThread(Array(), false);
    bar = composer->toolbar();
    expectBothShow("opened in landscape");
    EXPECT_TRUE(driver->savePNG(test::picturePath("composer-landscape-toolbar.png")));
}

TEST_F(PostComposerTest, TheToolbarsSendIsOffUnderSending) {
    Ref<ZDMessageController> composer = newThread(Array(), false);
    composer->setSubject("Hello");
    composer->setBody("A first post");
    composer->updateSendCommand();
    // The item is held by reference count and looked at again after each step, so the checks
    // follow the same button through sending and failing.
    const Ref<UIBarButtonItem> sendItem = composer->toolbar()->items()[1];
    ASSERT_TRUE(driver->tap("Send"));
    ASSERT_TRUE(composer->activityView());
    EXPECT_FALSE(sendItem->isEnabled());
    // The result of this tap is ignored on purpose, because a disabled button need not take it.
    // The direct call to doSend after it goes round the button and shows that the sending state
    // itself stops a second post.
    driver->tap("Send");
    composer->doSend();
    EXPECT_EQ(owner->sends, 1) << "a second press while the post runs would post it twice";

    // The recording owner does not answer the send, so the test ends the sending state by hand, as
    // after a failed post. Both the button and doSend have to work again, which the second counted
    // send proves.
    composer->showActivityView(false);
    EXPECT_TRUE(sendItem->isEnabled()) << "a failed post can be sent again";
    ASSERT_TRUE(driver->tap("Send"));
    EXPECT_EQ(owner->sends, 2);
}

TEST_F(PostComposerTest, SendWaitsUntilEveryPictureHasUploaded) {
    logIn();
    Ref<ZDMessageController> composer = newThread(Array(), false);
    composer->setSubject("Hello");
    composer->setBody("With a picture");
    composer->updateSendCommand();
    const Ref<UIBarButtonItem> sendItem = composer->toolbar()->items()[1];
    ASSERT_TRUE(sendItem->isEnabled());

    composer->doPlus();
    driver->runUntilIdle();
    Ref<ZDMessageAdvancedController> page = composer->advancedController();
    ASSERT_TRUE(page);
    // Set before the picture is added, because it applies to the next request. The delay keeps the
    // upload running while the checks below look at Send.
    failNext(DemoForum::FailureKind::Slow, 1500);
    Ref<ZDAttachmentItem> upload = page->addPicture(picture());
    ASSERT_TRUE(upload && upload->isUploading());
    // What the composer does when it shows again, while the upload runs.
    composer->updateSendCommand();
    EXPECT_FALSE(sendItem->isEnabled()) << "the picture has no id yet";
    // Goes round the disabled button: the wait for the upload has to hold in doSend as well, or
    // the post would leave without the picture's id.
    composer->doSend();
    EXPECT_EQ(owner->sends, 0) << "a post sent now would go without the picture";

    ASSERT_TRUE(driver->runUntil([&] { return !upload->isUploading(); }, 20));
    driver->runUntilIdle();
    // Nothing calls updateSendCommand between the end of the upload and this check, so the
    // finished upload has to bring Send back by itself.
    EXPECT_TRUE(sendItem->isEnabled()) << "the finished upload gives Send back";
    composer->doSend();
    EXPECT_EQ(owner->sends, 1);
    EXPECT_EQ(composer->attachmentIDs().size(), 1u);
}

TEST_F(PostComposerTest, RotationFollowsThePreferenceAndThePhone) {
    struct Case {
        bool lockPortrait;
        UIInterfaceOrientation orientation;
        bool rotates;
    };
    // The lock takes landscape away and leaves portrait. Upside down is refused on the phone even
    // without the lock, whereas the tablet accepts it, as the popover test at the end checks.
    const Case cases[] = {
        {false, UIInterfaceOrientationLandscapeRight, true},
        {false, UIInterfaceOrientationPortraitUpsideDown, false},
        {true, UIInterfaceOrientationLandscapeRight, false},
        {true, UIInterfaceOrientationPortrait, true},
    };
    Ref<ZDMessageController> composer = present();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lockPortrait) + " " + std::to_string(int(c.orientation)));
        defaults->setBool(c.lockPortrait, "ZD_LOCK_PORTRAIT");
        // The changed default counts after the shared DataManager has read it again. The same
        // composer is asked in each row, so its answer has to come from the current preference and
        // not from one remembered at opening.
        DataManager::sharedDataManager()->readPreferences();
        EXPECT_EQ(composer->shouldAutorotateToInterfaceOrientation(c.orientation), c.rotates);
    }
}

TEST_F(PostComposerTest, TitlesFollowThePostTypeAndAReportNeverAttaches) {
    struct Case {
        int type;
        const char* title;
    };
    // Types 0 and 3 share a title. These composers are not presented, so the title has to follow
    // from setPostType alone, without a loaded screen.
    const Case cases[] = {{0, "New Reply"}, {1, "Edit Post"}, {2, "Report Post"}, {3, "New Reply"}, {7, "New Message"}};
    for (const Case& c : cases) {
        auto composer = make<ZDMessageController>(Value(std::int64_t(5)), Value(std::int64_t(105)));
        composer->setPostType(c.type);
        EXPECT_EQ(composer->title(), c.title);
    }
    Ref<ZDMessageController> report = present(
        [](ZDMessageController& c) {
            c.setFields({});
            c.setBody("Spam");
            // Attaching is allowed first and the post type set afterwards, so the report has to
            // override a permission that was already given.
            c.setCanAttach(true);
            c.setPostType(ZDMessageController::Report);
        },
        Value(std::int64_t(105)));
    EXPECT_FALSE(report->canAttach());
    report->doPlus();
    driver->runUntilIdle();
    ASSERT_TRUE(report->advancedController());
    EXPECT_FALSE(report->advancedController()->canAttach());
    // The refusal is checked at the last step too: addPicture gives back no item, so a picture
    // does not get in by a path that skips the button.
    EXPECT_FALSE(report->advancedController()->addPicture(picture())) << "nothing can be attached to a report";
}

TEST_F(PostComposerTest, TheBodyAndCursorTravelToTheAdvancedPageAndBack) {
    Ref<ZDMessageController> composer = present(
        [](ZDMessageController& c) {
            c.setFields({});
            c.setCanAttach(true);
            c.setCanDelete(true);
        },
        Value(std::int64_t(105)));
    composer->setBody("first line\nsecond line of the reply");
    driver->runUntilIdle();
    const Ref<LTTextEditor>& editor = composer->textEditor();
    ASSERT_TRUE(editor->isMultiline());
    // Location 6 and length 4 cover the word line in the first line: first and the space after it
    // take positions 0 to 5.
    editor->textView()->setSelectedRange(NSMakeRange(6, 4));

    composer->doPlus();
    driver->runUntilIdle();
    ASSERT_EQ(navigation->topViewController(), composer->advancedController());
    EXPECT_EQ(composer->advancedController()->body(), "first line\nsecond line of the reply");
    EXPECT_EQ(composer->advancedController()->savedSelectionLocation(), 6);
    EXPECT_EQ(composer->advancedController()->savedSelectionLength(), 4);
    EXPECT_EQ(composer->advancedController()->threadID(), std::optional<std::int64_t>(105));
    EXPECT_EQ(composer->advancedController()->postStartTime(), composer->postStartTime().integerValue());
    EXPECT_TRUE(composer->advancedController()->canDelete());

    // The edit adds text at the end, behind the selection, so the range 6 and 4 still covers the
    // same word when the composer takes the body back.
    composer->advancedController()->setBody("first line\nsecond line of the reply, edited");
    navigation->popViewControllerAnimated(false);
    driver->runUntilIdle();
    EXPECT_EQ(composer->body(), "first line\nsecond line of the reply, edited");
    ASSERT_TRUE(editor->textView());
    EXPECT_EQ(editor->textView()->selectedRange().location, 6u);
    EXPECT_EQ(editor->textView()->selectedRange().length, 4u);
    // The composer's saved location reads -1 again once the selection is back in the editor, so an
    // old range is not applied a second time.
    EXPECT_EQ(composer->savedSelectionLocation(), -1);
}

TEST_F(PostComposerTest, ATapBelowTheTextAfterTheAdvancedPageWritesOnAtTheEnd) {
    tapBelowTheTextAfterTheAdvancedPage();
}

// The photo picker over the advanced page closes back to the page, by
// Cancel or by a choice: the composer under them stays, with what was typed.
// Where a line of the body shows ink and the caret, in the screen's pixels.
struct LineInk {
    long left = -1, right = -1; // the text's ink
    long caret = -1;            // the caret's middle
    // The text's rightmost ink left of `before`.
    long rightmostBefore(const CGContext& screen, CGRect band, long before) const {
        const CGFloat s = screen.scaleFactor();
        long found = -1;
        for (long x = left; x >= 0 && x < before; ++x)
            for (long y = long(band.origin.y * s); y < long(CGRectGetMaxY(band) * s); ++y) {
                const RGBA8 p = screen.pixelAt(size_t(x), size_t(y));
                if (p.r < 110 && p.g < 110 && p.b < 110) found = x;
            }
        return found;
    }
};

// Scans the band column by column from the left, so the first dark column is the left edge and the
// last one the right edge. The band comes in points and is multiplied by the scale to get pixels.
LineInk inkOf(const CGContext& screen, CGRect band) {
    const CGFloat s = screen.scaleFactor();
    LineInk ink;
    long caretFrom = -1, caretTo = -1;
    for (long x = long(band.origin.x * s); x < long(CGRectGetMaxX(band) * s); ++x)
        for (long y = long(band.origin.y * s); y < long(CGRectGetMaxY(band) * s); ++y) {
            const RGBA8 p = screen.pixelAt(size_t(x), size_t(y));
            // A pixel counts as text when all three channels are dark, and as caret when blue is
            // strong and red and green are weak. The two conditions cannot both hold, so the caret
            // does not widen the text's measured edges.
            if (p.r < 110 && p.g < 110 && p.b < 110) {
                if (ink.left < 0) ink.left = x;
                ink.right = x;
            } else if (p.b > 200 && p.r < 120 && p.g < 150) {
                if (caretFrom < 0) caretFrom = x;
                caretTo = x;
            }
        }
    // The caret can be several pixels wide, so its middle is taken: columns 200 to 203 give 201 in
    // whole numbers.
    if (caretFrom >= 0) ink.caret = (caretFrom + caretTo) / 2;
    return ink;
}

// Arabic typed into the body, then Latin, as a person types them: the
// Latin shows where a reader expects it, after the Arabic in reading order
// (at its left, the paragraph being right to left), the Arabic stays at
// the right, and the caret stands right after the last letter typed: in
// the body's first paragraph and in one after a line break. The composer
// with Hebrew text and a selection is kept as a picture.
TEST_F(PostComposerTest, ArabicThenLatinShowInReadingOrderWithTheCaretAfterTheLastLetter) {
    Ref<ZDMessageController> composer = present(
        [](ZDMessageController& m) {
            m.setFields({});
            m.setPostType(ZDMessageController::NewReply);
        },
        Value(std::int64_t(demo_seed::LongThreadID)));
    ASSERT_TRUE(driver->application()->isKeyboardVisible());
    const Ref<LTTextEditor>& editor = composer->textEditor();
    // The band of the screen the caret's line takes.
    auto caretLine = [&] {
        // A one-line body is edited in a text field, whose whole frame serves as the band. A
        // multi-line one needs the strip of the caret's line, at the full width of the body so
        // that text at either edge is included; converting to a null view gives window
        // coordinates.
        if (!editor->isMultiline()) return lt::screenFrame(*editor->textField());
        const Ref<LTTextView>& body = editor->textView();
        const NSRange at = body->selectedRange();
        const CGRect caret = body->caretRectForPosition(at.location + at.length);
        CGRect band = body->convertRectToView(CGRectMake(0, caret.origin.y, body->bounds().size.width, caret.size.height),
                                              nullptr);
        return band;
    };
    const std::string arabic = "\u0645\u0631\u062D\u0628\u0627"; // marhaba
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second ? "a paragraph after a line break" : "the first paragraph");
        if (second) driver->typeText("\n");
        driver->typeText(arabic);
        driver->runUntilIdle();
        // Measured once, with the Arabic alone, and used again after the Latin, because the short
        // addition stays on the same line. A band taken anew could hide a caret that had jumped to
        // another line.
        const CGRect band = caretLine();
        Ref<CGContext> before = driver->renderScreen();
        const LineInk alone = inkOf(*before, band);
        ASSERT_GE(alone.left, 0) << "the Arabic shows";

        driver->typeText(" abc");
        driver->runUntilIdle();
        Ref<CGContext> after = driver->renderScreen();
        const LineInk both = inkOf(*after, band);
        const CGFloat s = after->scaleFactor();
        EXPECT_NEAR(double(both.right), double(alone.right), s) << "the Arabic keeps its place at the paragraph's start";
        // The tolerances are given in points times the scale. At a scale of 2 the ink has to reach
        // more than 30 pixels further left, which a slight shift of the Arabic would not do.
        EXPECT_LT(both.left, alone.left - long(15 * s)) << "the Latin shows at the Arabic's left";
        // The search stops 2 points short of the Arabic's former left edge, so blurred edges of
        // its last letter do not count as Latin. What it finds is the right side of the c, where
        // the caret should stand, within 3 points.
        const long latinRight = both.rightmostBefore(*after, band, alone.left - long(2 * s));
        ASSERT_GE(both.caret, 0) << "the caret shows";
        EXPECT_LT(both.caret, alone.left) << "the caret is by the Latin";
        EXPECT_NEAR(double(both.caret), double(latinRight), 3 * s) << "the caret is right after the last letter typed";
    }
    ASSERT_TRUE(driver->savePNG(test::picturePath("composer-arabic-then-latin.png")));

    editor->setText("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD, \u05D6\u05D5 \u05D4\u05D5\u05D3\u05E2\u05D4 "
                    "\u05D0\u05E8\u05D5\u05DB\u05D4 \u05E2\u05DD Zendrel 2.0\n\u05D5\u05E9\u05D5\u05E8\u05D4 "
                    "\u05E9\u05E0\u05D9\u05D9\u05D4 123");
    driver->runUntilIdle();
    // The selection is set on the text view, which the editor uses for a multi-line body, so this
    // is asserted before the view is touched.
    ASSERT_TRUE(editor->isMultiline());
    editor->textView()->setSelectedRange(NSMakeRange(5, 12));
    driver->runUntilIdle();
    ASSERT_TRUE(driver->savePNG(test::picturePath("composer-hebrew-selection.png")));
}

// A reply quoting a long post whose lines end in CR, as a forum may send
// it: a tap inside the text puts the caret where the finger lifted, on the
// tapped line by the tapped letter, not at the end.
TEST_F(PostComposerTest, ATapInsideAQuotedDraftPutsTheCaretWhereItLands) {
    // This is 65536 bytes. The first line comes to 56 with its CR, and later ones grow by the
    // digits of their number, so the post has more than a thousand lines, far beyond one screen.
    const size_t bytes = 64 << 10;
    std::string post;
    // The lines end in CR alone. If the text view did not break at it, the whole post would run on
    // as one wrapped paragraph and the tapped line would not match the line height sums below.
    for (int line = 0; post.size() < bytes; ++line)
        post += "Line " + std::to_string(line) + " of the quoted post, with words enough to fill it\r";
    const std::string draft = "[QUOTE=\"mallory\"]" + post + "[/QUOTE]\n\n";
    Ref<ZDMessageController> composer = present(
        [&](ZDMessageController& m) {
            m.setFields({});
            m.setPostType(ZDMessageController::NewReply);
            m.setBody(draft);
        },
        Value(std::int64_t(demo_seed::LongThreadID)));
    const Ref<LTTextEditor>& editor = composer->textEditor();
    ASSERT_TRUE(editor->isMultiline());
    const Ref<LTTextView>& body = editor->textView();
    const CGFloat lineHeight = body->font()->lineHeight();
    // A point of the page that shows the body (the page is scrolled to
    // its caret, at the end), by the middle of the line there.
    const CGPoint onScreen = CGPointMake(60, 150);
    CGPoint inBody = body->convertPointFromView(onScreen, nullptr);
    ASSERT_TRUE(CGRectContainsPoint(body->bounds(), inBody));
    const double line = std::floor((inBody.y - 8) / lineHeight);
    inBody.y = 8 + lineHeight * (line + 0.5);
    driver->tapAt(body->convertPointToView(inBody, nullptr));
    driver->runUntilIdle();
    const NSRange caret = body->selectedRange();
    // A caret sent to the end of the draft would fail by a wide margin; the 100 positions keep the
    // last lines out of the accepted range.
    EXPECT_LT(caret.location + 100, body->text().size()) << "the caret is on the tapped line, not at the end";
    const CGRect shown = body->caretRectForPosition(caret.location);
    // The line is compared exactly, with the same sum that chose the tap. Sideways 8 points are
    // allowed, because the caret goes to a gap between letters and not to the tapped point itself.
    EXPECT_EQ(shown.origin.y, 8 + lineHeight * line) << "on the tapped line";
    EXPECT_NEAR(shown.origin.x, inBody.x, 8) << "by the tapped letter";
    driver->typeText("#");
    // Reads the text up to the old caret and one place further: the two differ by the typed sign
    // only if it went in exactly at the tapped position.
    EXPECT_EQ(body->text().substr(0, caret.location) + "#", body->text().substr(0, caret.location + 1))
        << "typing goes in there";
}

TEST_F(PostComposerTest, ThePhotoPickerClosesBackToTheAdvancedPage) {
    logIn();
    givePhotoLibrary(160, 100);
    for (const char* button : {"Cancel", "workbench.png"}) {
        SCOPED_TRACE(button);
        Ref<ZDMessageController> composer = present(
            [](ZDMessageController& c) {
                c.setFields({});
                c.setCanAttach(true);
            },
            Value(std::int64_t(demo_seed::LongThreadID)));
        driver->typeText("keep me");
        ASSERT_TRUE(driver->tap("+"));
        driver->runUntilIdle();
        Ref<ZDMessageAdvancedController> page = composer->advancedController();
        ASSERT_EQ(navigation->topViewController(), page);
        ASSERT_TRUE(driver->tap("Attach From Photos"));
        driver->runUntilIdle();
        // The picker is presented by the advanced page, which is itself inside the modal composer.
        // There are thus two modal levels, and closing the picker must take away the upper one
        // alone.
        ASSERT_EQ(page->modalViewController(), page->picker());

        ASSERT_TRUE(driver->tap(button));
        driver->runUntilIdle();
        EXPECT_FALSE(page->modalViewController()) << "the picker closed";
        // Root still presenting the navigation controller shows that the dismissal did not go one
        // level too far and close the composer with its text.
        ASSERT_EQ(root->modalViewController(), navigation) << "the composer stays";
        EXPECT_EQ(navigation->topViewController(), page);
        EXPECT_TRUE(page->view()->window()) << "the advanced page shows";
        EXPECT_TRUE(driver->savePNG(test::picturePath(std::string("photo-picker-closed-") +
                                                      (page->attachments().empty() ? "cancel" : "pick") + ".png")));
        // After Cancel the list is empty and nothing is waited for. After a choice the upload is
        // let finish before the page is left and the draft discarded, so it does not run on into
        // the next pass.
        for (const Ref<ZDAttachmentItem>& item : page->attachments())
            ASSERT_TRUE(driver->runUntil([&] { return !item->isUploading(); }, 60));
        navigation->popViewControllerAnimated(false);
        driver->runUntilIdle();
        EXPECT_EQ(composer->body(), "keep me");
        composer->discardDraft();
        root->dismissModalViewControllerAnimated(false);
        driver->runUntilIdle();
    }
    UIImagePickerController::setPicturesDirectory("");
}

// Turned while the advanced page lay over it, the composer comes back laid
// out as one opened in the new orientation: the bar's first button and
// width, and a tap on the page under the text followed by typing shows the
// caret above the keys.
TEST_F(PostComposerTest, TurnedUnderTheAdvancedPageItComesBackLaidOutForTheTurn) {
    const UIInterfaceOrientation portrait = UIInterfaceOrientationPortrait, landscape = UIInterfaceOrientationLandscapeLeft;
    for (const auto& [from, to] : {std::pair{portrait, landscape}, std::pair{landscape, portrait}}) {
        const bool wide = to == landscape;
        SCOPED_TRACE(wide ? "turned to landscape" : "turned to portrait");
        driver->rotate(from);
        Ref<ZDMessageController> composer = present(
            [](ZDMessageController& c) {
                c.setFields({});
                c.setCanAttach(true);
            },
            Value(std::int64_t(demo_seed::LongThreadID)));
        driver->typeText("Thirty ribs\nin an afternoon");
        // The title is the one of the orientation before the turn: a composer about to go to
        // landscape is still upright and shows the plus sign.
        ASSERT_TRUE(driver->tap(wide ? "+" : "Advanced"));
        driver->runUntilIdle();
        ASSERT_EQ(navigation->topViewController(), composer->advancedController());
        // The turn comes while the composer is not the top screen, so the layout for the new
        // orientation has to be made when it returns.
        driver->rotate(to);
        ASSERT_EQ(driver->application()->statusBarOrientation(), to);
        navigation->popViewControllerAnimated(true);
        driver->runUntilIdle();
        ASSERT_EQ(navigation->topViewController(), composer);

        const Ref<UIToolbar>& bar = composer->toolbar();
        EXPECT_EQ(bar->items()[0]->title(), wide ? "Advanced" : "+");
        // The width of the orientation, or its buttons' where they need more.
        EXPECT_EQ(bar->frame().size.width, std::max<CGFloat>(wide ? 130 : 90, bar->widthForItems()));
        const Ref<UINavigationBar>& navigationBar = navigation->navigationBar();
        EXPECT_TRUE(test::liesWithin(navigationBar->bounds(), bar->convertRectToView(bar->bounds(), navigationBar.get())))
            << "Send lies on the bar";

        const Ref<UIScrollView>& page = composer->scrollView();
        // The page has to give up the height of the keyboard in the new orientation. A page left
        // at the old height would end behind the keys, or leave a gap above them.
        EXPECT_EQ(CGRectGetMaxY(page->frame()), lt::height(*composer->view()) - LTKeyboardHeight())
            << "the page ends where the keys begin";
        // The white page just above the keys, under the text.
        driver->tapAt(composer->view()->convertPointToView(
            CGPointMake(CGRectGetMidX(page->frame()), CGRectGetMaxY(page->frame()) - 6), nullptr));
        driver->runUntilIdle();
        ASSERT_TRUE(driver->application()->isKeyboardVisible());
        driver->typeText("X");
        driver->runUntilIdle();
        EXPECT_EQ(composer->body(), "Thirty ribs\nin an afternoonX");
        const Ref<LTTextView>& text = composer->textEditor()->textView();
        ASSERT_TRUE(text);
        const NSRange selection = text->selectedRange();
        const CGRect caret =
            text->convertRectToView(text->caretRectForPosition(selection.location + selection.length), page.get());
        // The bounds of a scroll view start at its content offset, so a caret within them is one
        // in the visible part. The same caret scrolled out of view would fail, even though the
        // text holds the typed letter.
        EXPECT_TRUE(test::liesWithin(page->bounds(), caret)) << "the caret shows above the keys";
        EXPECT_TRUE(driver->savePNG(
            test::picturePath(std::string("composer-back-from-advanced-turned-") + (wide ? "landscape" : "portrait") + ".png")));
        composer->discardDraft();
        root->dismissModalViewControllerAnimated(false);
        driver->runUntilIdle();
    }
}

// Text the advanced page puts in is the person's own: Cancel asks before
// dropping it, and the draft keeps it.
TEST_F(PostComposerTest, ALinkFromTheAdvancedPageCountsAsTypedText) {
    Ref<ZDMessageController> composer = present([](ZDMessageController& c) { c.setFields({}); },
                                                Value(std::int64_t(demo_seed::LongThreadID)));
    // The draft is looked up later by this key, so an empty one would make that check meaningless.
    ASSERT_FALSE(composer->draftKey().empty());
    ASSERT_TRUE(driver->tap("+"));
    driver->runUntilIdle();
    ASSERT_EQ(navigation->topViewController(), composer->advancedController());
    enterWebLink("http://example.org/joints");
    ASSERT_EQ(navigation->topViewController(), composer);
    EXPECT_EQ(composer->body(), "[URL]http://example.org/joints[/URL]");

    // The background writes a changed draft at once.
    driver->enterBackground();
    // Falls back to an empty dictionary when no draft was stored, so a missing draft fails the
    // comparison and the test does not read from an empty optional.
    EXPECT_EQ(LTDraftStore::load(composer->draftKey()).value_or(Dictionary())["body"].stringValue(),
              "[URL]http://example.org/joints[/URL]");
    driver->enterForeground();

    ASSERT_TRUE(driver->tap("Cancel"));
    driver->runUntilIdle();
    EXPECT_EQ(alertMessages(), "Cancel: Are you sure you want to cancel?\n");
    EXPECT_TRUE(root->modalViewController()) << "the link is not thrown away unasked";
    // No has to leave the composer on screen; the question alone, checked before this, would not
    // show that the answer is heeded.
    if (driver->pressAlertButton("No")) {
        driver->runUntilIdle();
        EXPECT_TRUE(root->modalViewController());
    }
}

// A picture is the person's own as much as typed text is: in a reply, a new
// thread and a conversation reply that holds only a picture, Cancel asks
// before dropping it (while it uploads too), the draft keeps it, and only a
// confirmed Cancel drops the draft.
TEST_F(PostComposerTest, AnAttachmentAloneCountsAsEnteredContent) {
    logIn();
    struct Case {
        const char* what;
        bool newThread;
        int postType;
    };
    const Case cases[] = {
        {"a reply", false, ZDMessageController::NewReply},
        {"a new thread", true, ZDMessageController::NewReply},
        {"a conversation reply", false, ZDMessageController::ConversationReply},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<ZDMessageController> composer = present(
            [&](ZDMessageController& m) {
                if (c.newThread) m.setFields({make<LTMessageSubjectField>("Subject", true)});
                else m.setFields({});
                m.setPostType(c.postType);
                m.setCanAttach(true);
            },
            c.newThread ? Value() : Value(std::int64_t(demo_seed::LongThreadID)));
        ASSERT_FALSE(composer->draftKey().empty());
        ASSERT_TRUE(driver->tap("+"));
        driver->runUntilIdle();
        Ref<ZDMessageAdvancedController> page = composer->advancedController();
        ASSERT_EQ(navigation->topViewController(), page);
        // Keeps the upload running long enough for the first Cancel below, which has to ask
        // although the picture has no id yet.
        failNext(DemoForum::FailureKind::Slow, 1500);
        Ref<ZDAttachmentItem> upload = page->addPicture(picture());
        ASSERT_TRUE(upload && upload->isUploading());
        // Left while the upload runs. The body is still empty afterwards, so the picture is the
        // sole thing that can make the composer ask.
        navigation->popViewControllerAnimated(false);
        driver->runUntilIdle();
        ASSERT_EQ(navigation->topViewController(), composer);
        EXPECT_EQ(composer->body(), "");

        ASSERT_TRUE(driver->tap("Cancel"));
        driver->runUntilIdle();
        EXPECT_EQ(alertMessages(), "Cancel: Are you sure you want to cancel?\n") << "asked while the picture uploads";
        ASSERT_TRUE(driver->pressAlertButton("No"));
        driver->runUntilIdle();
        ASSERT_TRUE(root->modalViewController());

        ASSERT_TRUE(driver->runUntil([&] { return !upload->isUploading(); }, 20));
        driver->runUntilIdle();
        // An upload that ended is not necessarily one that succeeded; the id tells the two apart.
        // The alert texts are printed on failure because they may say why it went wrong.
        ASSERT_FALSE(upload->attachmentID().isNull()) << alertMessages();
        driver->enterBackground();
        const Dictionary draft = LTDraftStore::load(composer->draftKey()).value_or(Dictionary());
        const Value* kept = draft.find("attachments");
        ASSERT_TRUE(kept && kept->isArray()) << "the draft keeps the picture";
        ASSERT_EQ(kept->array().size(), 1u);
        // Compared as strings, so it does not matter whether the id was kept as a number or as
        // text.
        EXPECT_EQ(kept->array()[0]["id"].stringValue(), upload->attachmentID().stringValue());
        driver->enterForeground();

        ASSERT_TRUE(driver->tap("Cancel"));
        driver->runUntilIdle();
        EXPECT_EQ(alertMessages(), "Cancel: Are you sure you want to cancel?\n") << "the uploaded picture is not thrown away unasked";
        ASSERT_TRUE(driver->pressAlertButton("Yes"));
        driver->runUntilIdle();
        EXPECT_FALSE(root->modalViewController());
        // The confirmed Cancel has to remove the stored draft as well as close the screen. The
        // loop relies on it, since it makes no call to discardDraft and the next case starts with
        // a fresh composer.
        EXPECT_FALSE(LTDraftStore::load(composer->draftKey())) << "a confirmed Cancel gives the post up";
    }
}

TEST_F(PostComposerTest, ADeleteRequestFromTheAdvancedPageReachesTheOwnerWhoClosesTheComposer) {
    Ref<ZDMessageController> composer = present([](ZDMessageController& c) { c.setFields({}); }, Value(std::int64_t(105)));
    composer->doPlus();
    driver->runUntilIdle();
    // The reason for the deletion passes from the advanced page to the composer and on to the
    // owner, with the composer naming itself as the sender. The recording owner does nothing with
    // it, so a composer that closed by itself would be noticed below.
    composer->advancedController()->deletePost("Posted twice");
    driver->runUntilIdle();
    EXPECT_EQ(owner->deleted, std::vector<std::string>{"Posted twice"});
    EXPECT_TRUE(root->modalViewController()) << "the composer stays until the forum has deleted the post";
}

// Runs on a tablet by handing the driver another device profile; the helpers inherited from the
// phone's fixture ask LTIsPad where the two differ. Deriving does not repeat the phone's tests, so
// a case that should run on both needs a TEST_F of its own here.
class TabletPostComposerTest : public PostComposerTest {
protected:
    UITestDriver::Options driverOptions() const override {
        UITestDriver::Options options;
        options.profile = UIDeviceProfile::tablet();
        return options;
    }
};

TEST_F(TabletPostComposerTest, ATapBelowTheTextAfterTheAdvancedPageWritesOnAtTheEnd) {
    tapBelowTheTextAfterTheAdvancedPage();
}

TEST_F(TabletPostComposerTest, TheKeysComeBackAfterThePrefixPopover) { theKeysComeBackAfterThePrefixChooser(); }

// The tablet's popover shows the prefix a restored draft kept, and Done
// keeps it.
TEST_F(TabletPostComposerTest, ThePopoverShowsTheRestoredDraftsPrefix) {
    const Array prefixes = prefixList({{"7", "Question"}, {"8", "Showcase"}, {"9", "Tools"}});
    Ref<ZDMessageController> composer = newThread(prefixes, false);
    // Gives null when there is no popover or it holds something other than the picker panel, so
    // the callers assert the result before they use it.
    auto wheel = [](ZDMessageController& shown) -> Ref<UIPickerView> {
        auto panel = shown.popover() ? std::dynamic_pointer_cast<ZDPickerPanel>(shown.popover()->contentViewController())
                                     : nullptr;
        return panel ? panel->pickerView() : nullptr;
    };
    ASSERT_TRUE(wheel(*composer));
    composer->pickerViewDidSelectRowInComponent(*wheel(*composer), 2, 0);
    // The argument tells whether the choice is cancelled: false keeps the row, as Done does, and
    // true leaves the post without a prefix, as the popover test below shows.
    composer->prefixDone(false);
    driver->runUntilIdle();
    driver->typeText("Workbench plans");
    ASSERT_EQ(composer->subject(), "Workbench plans");
    // Going to the background writes the changed draft, and the dismissal that follows does not
    // discard it. The stored prefix and subject are thus there for the composer opened next.
    driver->enterBackground();
    driver->enterForeground();
    root->dismissModalViewControllerAnimated(false);
    driver->runUntilIdle();

    // The same list in the same order is passed again, so the restored prefix should come back at
    // index 2, the entry Tools.
    composer = newThread(prefixes, false);
    ASSERT_TRUE(wheel(*composer));
    EXPECT_TRUE(composer->popover()->isPopoverVisible());
    // The wheel's row and the composer's choice are checked separately. A wheel standing at 0
    // beside a choice of 2 would show the wrong prefix, and the Done after it could then replace
    // the right one.
    EXPECT_EQ(wheel(*composer)->selectedRowInComponent(0), 2);
    EXPECT_EQ(composer->selectedPrefix(), std::optional<long>(2));
    composer->prefixDone(false);
    EXPECT_EQ(composer->selectedPrefix(), std::optional<long>(2));
    composer->discardDraft();
}

TEST_F(TabletPostComposerTest, ThePrefixesShowInAPopoverThatStaysUntilDone) {
    Ref<ZDMessageController> composer = newThread(prefixList({{"7", "Question"}, {"8", "Showcase"}}), false);
    EXPECT_TRUE(UIActionSheet::visibleActionSheets().empty());
    ASSERT_TRUE(composer->popover());
    EXPECT_TRUE(composer->popover()->isPopoverVisible());
    EXPECT_EQ(composer->popover()->popoverContentSize().width, 325);
    EXPECT_EQ(composer->popover()->popoverContentSize().height, 270);
    EXPECT_EQ(composer->selectedPrefix(), std::optional<long>(0));
    // A popover asks its delegate this when a tap falls outside it. The answer no keeps the
    // chooser up until it is closed by its own buttons or keys.
    EXPECT_FALSE(composer->popoverControllerShouldDismissPopover(*composer->popover()));
    EXPECT_TRUE(composer->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortraitUpsideDown));
    EXPECT_EQ(composer->toolbar()->frame().size.width, 150);
    EXPECT_EQ(composer->toolbar()->items()[0]->title(), "Advanced");

    // True is the cancelling form: the index chosen on opening, 0, is given up and no prefix
    // remains. The popover object is still there afterwards, and its visibility shows that it
    // closed.
    composer->prefixDone(true);
    driver->runUntilIdle();
    EXPECT_EQ(composer->selectedPrefix(), std::nullopt);
    EXPECT_FALSE(composer->popover()->isPopoverVisible());
}

} // namespace
} // namespace zd
