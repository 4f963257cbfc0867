// Escape and Return on every question the screens ask, through the keys'
// real road (UIApplication::handleKey and handleText): each question is
// asked as its screen asks it, against the demo forum, with the program's
// screens and address map. Escape closes it and leaves everything as it
// was; Return does the same on a question whose yes deletes, discards,
// clears, bans, logs out or reports, and answers a harmless one as its
// default button would. Many of these questions keep "Yes" as the cancel
// button, so a key that went by the layout alone would say yes to them.
#include "app/tests/support/ProgramScreensFixture.h"
#include "core/addon/ZDAddonRequests.h"
#include "core/state/DataManager.h"
#include "lattice/core/LTDraftStore.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/popups/LTPostController.h"
#include "lattice/popups/LTTextBarController.h"
#include "lattice/tables/LTSectionedDataSource.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableViewDelegate.h"
#include "lattice/views/TextAlertView.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextView.h"
#include "screens/compose/ZDMessageAdvancedController.h"
#include "screens/compose/ZDMessageController.h"
#include "screens/forum/ForumTableViewController.h"
#include "screens/messages/ConversationViewController.h"
#include "screens/moderation/ModerationViewController.h"
#include "screens/profile/ProfilePhotosPhotosPreviewViewController.h"
#include "screens/profile/ProfileProfileViewController.h"
#include "screens/profile/ProfileViewController.h"
#include "screens/settings/SettingsViewController.h"
#include "screens/thread/ThreadTableViewController.h"
#include "tools/demo-forum/DemoForum.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zd {
namespace {

namespace seed = demo_seed;

// Given to the forum at every start, so the logins of all the questions below run against the same
// setting.
constexpr const char* MemberPassword = "question-keys-member";
// The leave question swipes the first row of this member's list, so the list must hold at least
// one conversation.
constexpr const char* ConversationMember = "fennimore"; // eleven conversations

// The text bar's owner: it hears when the bar gives its text up.
class TextBarOwner : public Object, public LTTextBarDelegate {
public:
    // Counted rather than flagged: the text bar's state string carries the number, so a single
    // cancel reaching the owner makes the before and after strings differ.
    void textBarDidCancel(LTTextBarController&) override { ++cancels; }
    int cancels = 0;
};

// Public: the table's steps drive it from outside.
class QuestionKeysTest : public test::ProgramScreensFixture {
public:
    // A fresh program and forum for each question, on the engine it needs.
    void start(const std::string& engine) {
        // A fatal failure inside startForum returns from here, so the program is not started on a
        // forum that did not come up.
        ASSERT_NO_FATAL_FAILURE(startForum(
            "question-keys", {.memberPassword = MemberPassword, .site = "", .engine = engine, .exitURL = "zd://start"}));
        startProgram();
    }

    // Screens ask through two kinds of alert, the platform's UIAlertView and the TextAlertView
    // found in the view tree, so both are looked for. Action sheets do not count: an open menu is
    // not yet the question.
    bool questionUp() const { return !UIAlertView::visibleAlertViews().empty() || driver->findView<TextAlertView>(); }

    // The commands that change something at the forum, in order.
    std::string commandsSent() const {
        // Reads and logins are left out because reaching or redrawing a screen sends them without
        // changing anything. Each remaining command ends in "; " and shows its emailupdate value
        // if it has one, as in "subscribe_thread emailupdate=1; ". The string covers all the
        // requests the forum holds, so callers compare it with an earlier one.
        std::string sent;
        for (const Value& request : forum->requests()) {
            const std::string command = request["cmd"].stringValue();
            if (command.starts_with("get_") || command == "login") continue;
            sent += command + (request["emailupdate"].isNull() ? "" : " emailupdate=" + request["emailupdate"].stringValue()) + "; ";
        }
        return sent;
    }

    // Stands in for the button in a post's row: the tag carries the post's id, which tells the
    // screen's click handlers which post is meant. The index counts from 0 in the loaded thread
    // data and must lie within it.
    static Ref<UIButton> postButton(const ThreadTableViewController& screen, size_t index) {
        auto sender = UIButton::buttonWithType(UIButtonTypeCustom);
        sender->setTag(static_cast<long>(screen.threadData().array()[index]["post_id"].integerValue()));
        return sender;
    }

    // Callers check the result before using it, since a thread that did not open leaves them
    // nothing to ask on.
    Ref<ThreadTableViewController> openThread(int threadID) {
        return cast<ThreadTableViewController>(open("zd://threadTableView/" + std::to_string(threadID) + "?title=Steam"));
    }

protected:
    void mapScreens() override { mapTextBar(); }
    // Alerts and sheets that a failed step left up are dismissed without animation. Sheets go by
    // their own cancel button, whose index varies with the sheet.
    void closeOpenViews() override {
        if (Ref<TextAlertView> alert = driver->findView<TextAlertView>()) alert->dismissWithClickedButtonIndex(0, false);
        for (const Ref<UIActionSheet>& sheet : UIActionSheet::visibleActionSheets())
            sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
    }
};

// One question: how its screen is reached, how the question is asked (again
// after each key), and what besides the forum's commands it could change.
struct Question {
    // Used as the trace label, so a failure in the shared check names its question.
    const char* name;
    // Passed to start(); deleting threads and posts is asked on "phpbb30", leaving a conversation
    // on "xen10", and the rest on "vb41".
    const char* engine;
    // When true, Return must send nothing, just like Escape. When false, Return must send exactly
    // returnSends.
    bool destructive;
    // Runs once, before the first snapshot, so whatever it sends or changes belongs to the
    // starting point and not to the key's effect.
    std::function<void(QuestionKeysTest&)> reach;
    // Runs twice on the same screen, first for Escape and then for Return, so it has to work again
    // from the state that Escape leaves.
    std::function<void(QuestionKeysTest&)> ask;
    // Must give the same string before and after either key. The default is always empty, which
    // leaves the forum's commands as the only evidence.
    std::function<std::string(QuestionKeysTest&)> state = [](QuestionKeysTest&) { return std::string(); };
    // The forum's commands after Return on a harmless question.
    std::string returnSends = "";
};

class QuestionKeysTable : public QuestionKeysTest {
public:
    // What the test reaches each question with, kept between its steps.
    Ref<ForumTableViewController> forumScreen;
    // Shared by the thread questions and the ones that reach a composer through a thread; each
    // sets it anew in its reach step.
    Ref<ThreadTableViewController> thread;
    Ref<ZDMessageController> composer;
    Ref<ProfilePhotosPhotosPreviewViewController> preview;
    Ref<LTTextBarController> textBar;
    // Lives as long as the fixture, so the bar's delegate is still there when closePopups
    // dismisses the bar.
    Ref<TextBarOwner> textBarOwner = make<TextBarOwner>();

    // Most steps capture this fixture, so the list must not outlive it.
    std::vector<Question> questions();
    // The pop-ups a question leaves open keep themselves until dismissed.
    void closePopups() {
        // The caption editor is reached through the preview, so it is dismissed before the preview
        // is let go. Clearing both members afterwards keeps the next question from dismissing the
        // same pop-ups again.
        if (preview && preview->captionEditor()) preview->captionEditor()->dismissPopupViewControllerAnimated(false);
        if (textBar) textBar->dismissPopupViewControllerAnimated(false);
        preview = nullptr;
        textBar = nullptr;
    }
    // Asks the question, presses Escape, asks again and presses Return.
    void check(const Question& q);

};

std::vector<Question> QuestionKeysTable::questions() {
    // Names the topmost controller. A yes that closes or replaces the screen changes the name,
    // even if no command reached the forum.
    auto screenIs = [](QuestionKeysTest& t) { return UITestDriver::className(*t.driver->viewControllerStack().back()); };
    auto loginState = [](QuestionKeysTest&) { return std::string(data().loggedIn() ? "logged in" : "logged out"); };
    auto reachForum = [this](QuestionKeysTest& t) {
        t.logIn(seed::MemberName);
        forumScreen = cast<ForumTableViewController>(t.open("zd://forumTableView/6"));
    };
    // Builds an ask step for one menu entry. The step keeps only the pointer to the text, so entry
    // must be a string literal or live as long as the list.
    auto forumMenu = [this](const char* entry) {
        return [this, entry](QuestionKeysTest& t) {
            ASSERT_TRUE(forumScreen);
            forumScreen->multiButtonPressed();
            t.pressSheet(entry);
        };
    };
    // Each entry gives name, engine, destructive, reach, ask, then optionally state and
    // returnSends.
    return {
        {"Settings: clear saved logins", "vb41", true,
         [](QuestionKeysTest& t) {
             // Something must be stored first, or clearing would leave no trace. The state step
             // reads the same forum's login back and turns from "login kept" to "login cleared" if
             // a key said yes.
             data().credentials().storeForumCredentials(std::to_string(seed::DirectoryForumID), {"member", "secret"});
             t.open("zd://settings");
         },
         [](QuestionKeysTest& t) {
             auto settings = t.top<SKAppSettingsViewController>();
             ASSERT_TRUE(settings);
             t.tapSettingsRow(*settings, "Clear saved logins");
         },
         [](QuestionKeysTest&) {
             return data().credentials().forumCredentials(std::to_string(seed::DirectoryForumID)).isComplete()
                        ? std::string("login kept")
                        : std::string("login cleared");
         }},
        {"profile: logout", "vb41", true,
         [](QuestionKeysTest& t) {
             t.logIn(seed::MemberName);
             t.open("zd://profile");
         },
         [](QuestionKeysTest& t) {
             auto profile = t.top<ProfileViewController>();
             ASSERT_TRUE(profile) << t.driver->viewControllerStackDescription();
             Ref<ProfileProfileViewController> details = profile->child<ProfileProfileViewController>();
             ASSERT_TRUE(details && details->isViewLoaded());
             // The row is looked for by its text in the last section, and the table's delegate is
             // told of the selection directly. If no row reads "Logout", nothing is asked and
             // check() fails on its questionUp assertion.
             auto sections = std::dynamic_pointer_cast<LTSectionedDataSource>(details->dataSource());
             ASSERT_TRUE(sections && !sections->items().empty());
             const auto& rows = sections->items().back();
             for (size_t i = 0; i < rows.size(); ++i)
                 if (std::dynamic_pointer_cast<LTTableTextItem>(rows[i])->text() == "Logout")
                     details->tableDelegate()->tableViewDidSelectRowAtIndexPath(
                         *details->tableView(),
                         NSIndexPath::indexPathForRow(static_cast<long>(i), static_cast<long>(sections->items().size()) - 1));
             t.settle();
         },
         loginState},
        {"forum: logout", "vb41", true, reachForum, forumMenu("Logout"), loginState},
        {"forum: mark as read", "vb41", true, reachForum, forumMenu("Mark As Read")},
        {"reply: cancel with a saved draft", "vb41", true,
         [this](QuestionKeysTest& t) {
             t.logIn(seed::MemberName);
             thread = t.openThread(seed::LongThreadID);
             ASSERT_TRUE(thread);
             thread->multiButtonPressed();
             t.pressSheet("Reply to Thread");
             composer = thread->messageController();
             ASSERT_TRUE(composer);
             // The composer needs text of its own, since the question is about giving up a reply
             // that has been begun.
             t.driver->typeText("Half a reply about steam");
             // The background writes the draft at once.
             t.driver->enterBackground();
             t.driver->enterForeground();
             t.settle();
         },
         [this](QuestionKeysTest& t) {
             composer->cancelPressed();
             t.settle();
         },
         [this, screenIs](QuestionKeysTest& t) {
             // Three losses are watched at once: the composer closing, its text changing, and the
             // draft file going from disk.
             const bool draft = FileManager::fileExists(LTDraftStore::pathForKey(composer->draftKey()));
             return screenIs(t) + " \"" + composer->body() + "\"" + (draft ? " draft kept" : " no draft");
         }},
        {"text bar: cancel", "vb41", true,
         [this](QuestionKeysTest& t) {
             // The bar opens with text already in it, and the typing below makes that text differ
             // from what it was given. The owner travels as a query object because an address can
             // only carry strings.
             textBar = cast<LTTextBarController>(t.navigator->openURLAction(
                 LTURLAction::actionWithURLPath("zd://textBar")
                     ->applyQuery(Dictionary{{"text", "A comment"}})
                     ->applyQueryObject("delegate", textBarOwner)));
             t.settle();
             ASSERT_TRUE(textBar);
             t.driver->typeText(" edited");
         },
         [this](QuestionKeysTest& t) {
             textBar->cancel();
             t.settle();
         },
         [this](QuestionKeysTest&) {
             // The count catches a bar that told its owner it was cancelled, the text catches an
             // edit that was thrown away; with neither, the string begins "0 given up".
             return std::to_string(textBarOwner->cancels) + " given up, " + textBar->textEditor()->text();
         }},
        {"photo caption: cancel", "vb41", true,
         [this](QuestionKeysTest& t) {
             t.logIn(seed::MemberName);
             // The preview is built directly and shown modally with a small drawn picture, so no
             // photo has to be picked or uploaded to reach the caption editor.
             preview = make<ProfilePhotosPhotosPreviewViewController>();
             Ref<CGContext> picture = CGContext::createBitmap(40, 30);
             picture->fillRect(CGRectMake(0, 0, 40, 30));
             preview->setImage(UIImage::imageWithCGImage(picture->makeImage()));
             t.top<UIViewController>()->presentModalViewController(preview, false);
             t.settle();
             preview->showCaptionEditor();
             t.settle();
             ASSERT_TRUE(preview->captionEditor());
             t.driver->typeText("A lathe");
         },
         [this](QuestionKeysTest& t) {
             preview->captionEditor()->cancel();
             t.settle();
         },
         [this](QuestionKeysTest&) {
             // The editor object can outlive its time on screen, so its text alone would not show
             // that it closed; being in a window does. isViewLoaded comes first because asking for
             // view() would load one.
             const Ref<LTPostController>& editor = preview->captionEditor();
             const bool shown = editor->isViewLoaded() && editor->view()->window();
             return std::string(shown ? "shown " : "gone ") + editor->textView()->text();
         }},
        {"moderation: ban", "vb41", true,
         [](QuestionKeysTest& t) {
             t.pushModeration(ModerationViewController::BanUser, Dictionary{{"userid", "3"}, {"username", "juniper"}});
         },
         [this](QuestionKeysTest& t) {
             // Called in place of pressing the Done button; the fixture's moderation member holds
             // the screen that pushModeration put up.
             moderation->doDone();
             t.settle();
         },
         screenIs},
        {"moderation: delete as spam, banning", "vb41", true,
         [this](QuestionKeysTest& t) {
             t.pushModeration(ModerationViewController::DeleteThread,
                            Dictionary{{"threadid", std::to_string(seed::LongThreadID)}});
             ASSERT_TRUE(moderation);
             // Each switch is fetched only after the one before has been flipped and settled.
             // Setting a switch in code sends no action, so the value-changed event is sent by
             // hand for the screen to take notice.
             for (auto flip : {&ModerationViewController::deleteAsSpamSwitch, &ModerationViewController::banUsersSwitch}) {
                 Ref<UISwitch> control = ((*moderation).*flip)();
                 ASSERT_TRUE(control);
                 control->setOn(true);
                 control->sendActionsForControlEvents(UIControlEventValueChanged);
                 t.settle();
             }
         },
         [this](QuestionKeysTest& t) {
             moderation->doDone();
             t.settle();
         },
         screenIs},
        {"thread: report a post", "vb41", true,
         [this](QuestionKeysTest& t) {
             t.logIn(seed::MemberName);
             thread = t.openThread(seed::LongThreadID);
         },
         [this](QuestionKeysTest& t) {
             ASSERT_TRUE(thread);
             // Index 1 is the second post of the thread. Saying yes would give the thread a
             // message controller for the report, which the state step looks for.
             thread->reportClicked(postButton(*thread, 1).get());
             t.settle();
         },
         [this](QuestionKeysTest&) { return std::string(thread->messageController() ? "report form" : "no report form"); }},
        {"thread: e-mail with the subscription", "vb41", false,
         [this](QuestionKeysTest& t) {
             t.logIn(seed::MemberName);
             thread = t.openThread(seed::LongThreadID);
             ASSERT_TRUE(thread);
             // The menu must offer "Subscribe to Thread". A thread that is already subscribed is
             // unsubscribed first, and as this happens in the reach step, its command is already
             // part of sentBefore.
             if (!thread->isSubscribed()) return;
             thread->multiButtonPressed();
             t.pressSheet("Unsubscribe from Thread");
         },
         [this](QuestionKeysTest& t) {
             ASSERT_TRUE(thread);
             // Escape leaves the thread unsubscribed, so the menu offers the same entry again for
             // Return.
             thread->multiButtonPressed();
             t.pressSheet("Subscribe to Thread");
         },
         screenIs, "subscribe_thread emailupdate=1; "},
        {"thread: delete the thread", "phpbb30", true,
         [this](QuestionKeysTest& t) {
             t.logIn(seed::ModeratorName);
             thread = t.openThread(seed::LongThreadID);
         },
         [this](QuestionKeysTest& t) {
             ASSERT_TRUE(thread);
             // Two sheets lead to the question: the thread's menu opens the moderation menu, and
             // that one asks about the deletion.
             thread->multiButtonPressed();
             t.pressSheet("Moderation Menu");
             t.pressSheet("Delete Thread");
         },
         screenIs},
        {"composer's advanced page: delete the post", "phpbb30", true,
         [this](QuestionKeysTest& t) {
             t.logIn(seed::MemberName);
             thread = t.openThread(seed::MemberThreadID);
             ASSERT_TRUE(thread);
             // The member edits the first post of a thread of their own; the composer's plus
             // button then leads to the advanced page where the deletion is asked.
             thread->editClicked(postButton(*thread, 0).get());
             t.settle();
             composer = thread->messageController();
             ASSERT_TRUE(composer);
             composer->doPlus();
             t.settle();
         },
         [this](QuestionKeysTest& t) {
             ASSERT_TRUE(composer->advancedController());
             composer->advancedController()->doDeletePost();
             t.settle();
         },
         screenIs},
        {"conversations: leave", "xen10", true,
         [](QuestionKeysTest& t) {
             t.logIn(ConversationMember);
             t.open("zd://conversations");
         },
         [](QuestionKeysTest& t) {
             auto screen = t.top<ConversationViewController>();
             ASSERT_TRUE(screen) << t.driver->viewControllerStackDescription();
             Ref<UITableViewCell> cell = screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
             ASSERT_TRUE(cell);
             // A drag of 160 points to the left across the middle of the row, from 80 right of its
             // centre to 80 left of it, brings out the Delete button. The row must still be there
             // the second time.
             const CGPoint centre = t.driver->screenCenter(*cell);
             t.driver->drag(CGPointMake(centre.x + 80, centre.y), CGPointMake(centre.x - 80, centre.y));
             t.settle();
             ASSERT_TRUE(t.driver->tap("Delete"));
             t.settle();
         },
         screenIs},
    };
}

// An ASSERT inside a step's lambda returns from that lambda alone, so the count of fatal failures
// is compared with its value here to decide whether to go on. Failures of earlier questions are in
// the starting count and do not stop this one.
void QuestionKeysTable::check(const Question& q) {
    // A step that failed ends its own question only.
    const int failed = fatalFailures();
    start(q.engine);
    q.reach(*this);
    if (fatalFailures() > failed) return;
    settle();
    // Taken after settling, so that requests and screen changes still under way from the reach
    // step are not blamed on the key.
    const std::string sentBefore = commandsSent(), before = q.state(*this);
    // Escape goes first because it must change nothing. Return on the harmless question sends a
    // command, so in the other order Escape would be compared with a sentBefore that lacks it.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Return");
        q.ask(*this);
        if (fatalFailures() > failed) return;
        ASSERT_TRUE(questionUp()) << "the question was asked";
        // Escape goes in as a key and Return as typed text, so each question is tried on both
        // handleKey and handleText.
        if (escape) driver->pressKey(UIKey::Escape);
        else driver->typeText("\n");
        settle();
        EXPECT_FALSE(questionUp()) << "the key answered the question";
        // For the subscription question, Return must add "subscribe_thread emailupdate=1; " to
        // sentBefore; in all other cases the string must be unchanged. An extra or repeated
        // command fails too, since the whole string is compared.
        EXPECT_EQ(commandsSent(), sentBefore + (escape || q.destructive ? "" : q.returnSends));
        EXPECT_EQ(q.state(*this), before);
    }
}

TEST_F(QuestionKeysTable, EscapeLeavesEverythingAndReturnNeverDestroys) {
    for (const Question& q : questions()) {
        SCOPED_TRACE(q.name);
        // A fatal failure in check() returns from check() alone, so the pop-ups are still closed
        // and the program stopped before the next question starts afresh. The pop-ups go first,
        // while the program they belong to is still running.
        check(q);
        closePopups();
        stop();
    }
}

} // namespace
} // namespace zd
