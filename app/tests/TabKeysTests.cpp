// Tab and Shift-Tab through every form the screens show, through the keys'
// real road (UIApplication::handleKey and handleText), against the demo
// forum with the program's screens and address map: each form's fields
// come in the order they show (top to bottom, then left to right), rows
// scrolled out of sight included, the field Tab reaches shows above the
// keyboard, and what is typed after each Tab lands in that field (a field
// whose picker stands for the keys takes none). A person
// typing the Register form with Tab once put the password into the e-mail
// field.
#include "app/tests/support/ProgramScreensFixture.h"
#include "lattice/settings/SKAppSettingsViewController.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIWindow.h"
#include "screens/account/NotificationSettingsViewController.h"
#include "screens/compose/ZDMessageController.h"
#include "screens/forum/ForumTableViewController.h"
#include "screens/messages/ConversationViewController.h"
#include "screens/messages/PMTableViewController.h"
#include "screens/moderation/ModerationViewController.h"
#include "screens/thread/ThreadTableViewController.h"
#include "tools/demo-forum/DemoForum.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zd {
namespace {

namespace seed = demo_seed;

constexpr const char* MemberPassword = "tab-keys-member";
constexpr const char* ConversationMember = "fennimore";

// The first label with text in the view, depth first.
std::string firstLabel(const UIView& view) {
    if (auto* label = dynamic_cast<const UILabel*>(&view); label && !label->text().empty()) return label->text();
    for (const Ref<UIView>& subview : view.subviews())
        if (std::string text = firstLabel(*subview); !text.empty()) return text;
    return {};
}

// What a person reads as the field's name: "(body)" for the composer's
// body, else its placeholder, else the title at its left, else its row's
// title.
std::string fieldName(const UIResponder* responder) {
    if (auto* view = dynamic_cast<const UIView*>(responder))
        for (const UIView* holder = view; holder; holder = holder->superviewPointer())
            if (UITestDriver::className(*holder) == "LTTextEditor") return "(body)";
    if (auto* field = dynamic_cast<const UITextField*>(responder)) {
        if (!field->placeholder().empty()) return field->placeholder();
        if (auto* title = dynamic_cast<const UILabel*>(field->leftView().get())) return title->text();
        for (const UIView* holder = field; holder; holder = holder->superviewPointer())
            if (dynamic_cast<const UITableViewCell*>(holder)) return firstLabel(*holder);
        return "(text field)";
    }
    return responder ? "(other)" : "(none)";
}

std::string fieldText(const UIResponder* responder) {
    if (auto* field = dynamic_cast<const UITextField*>(responder)) return field->text();
    if (auto* editor = dynamic_cast<const UITextView*>(responder)) return editor->text();
    return {};
}

class TabKeysTest : public test::ProgramScreensFixture {
public:
    // A fresh program and forum for each form, on the engine it needs.
    void start(const std::string& engine, const std::string& site) {
        ASSERT_NO_FATAL_FAILURE(
            startForum("tab-keys", {.memberPassword = MemberPassword, .site = site, .engine = engine, .exitURL = ""}));
        startProgram(driverOptions);
    }

    Ref<UIWindow> keyWindow() const { return driver->application()->keyWindow(); }
    Ref<UIResponder> focused() const {
        Ref<UIWindow> window = keyWindow();
        return window ? window->firstResponder() : nullptr;
    }

    // Empty when the focused field shows whole: in its window, inside every
    // scroll view around it and above the keyboard; else what hides it.
    std::string hidden() const {
        auto* field = dynamic_cast<UIView*>(focused().get());
        if (!field) return "no field";
        Ref<UIWindow> window = field->window();
        if (!window) return "off screen (no window)";
        const CGRect rect = field->convertRectToView(field->bounds(), window.get());
        for (UIView* holder = field->superviewPointer(); holder; holder = holder->superviewPointer())
            if (auto* scroll = dynamic_cast<UIScrollView*>(holder)) {
                const CGRect inScroll = field->convertRectToView(field->bounds(), scroll);
                if (!CGRectEqualToRect(CGRectIntersection(inScroll, scroll->bounds()), inScroll))
                    return "scrolled out of its " + UITestDriver::className(*scroll);
            }
        if (!CGRectEqualToRect(CGRectIntersection(rect, window->bounds()), rect)) return "outside the window";
        const CGRect keys = driver->application()->keyboardFrame();
        if (CGRectGetMinY(keys) < CGRectGetMaxY(rect) && !CGRectIsEmpty(keys)) return "under the keyboard ";
        return {};
    }

    // Before start: the device (phone or tablet).
    UITestDriver::Options driverOptions;
};

// One form: how it is reached, on which engine, and its fields' names in
// the order they show.
struct Form {
    const char* name;
    const char* engine;
    std::function<void(TabKeysTest&)> reach;
    std::vector<std::string> fields;
    // A site of the demo forum's directory, else the forum's own.
    const char* site = "";
};

// Run on the phone and on the tablet.
class TabKeysTable : public TabKeysTest, public ::testing::WithParamInterface<const char*> {
public:
    std::vector<Form> forms();
    void check(const Form& form);

    void flip(const Ref<UISwitch>& control) {
        ASSERT_TRUE(control);
        control->setOn(true);
        control->sendActionsForControlEvents(UIControlEventValueChanged);
        settle();
    }

};

std::vector<Form> TabKeysTable::forms() {
    const std::vector<std::string> composer = {"Separate recipients with ;", "Subject", "(body)"};
    return {
        {"login", "vb41", [](TabKeysTest& t) { t.open("zd://loginView"); }, {"User Name", "Password"}},
        {"register, with a birthday", "vb41", [](TabKeysTest& t) { t.open("zd://registerTableView"); },
         {"User Name", "Password", "Confirm Password", "Email Address", "Birthday"}},
        {"register, without a birthday", "phpbb30", [](TabKeysTest& t) { t.open("zd://registerTableView"); },
         {"User Name", "Password", "Confirm Password", "Email Address"}, "lathe-and-loom"},
        {"search", "vb41", [](TabKeysTest& t) { t.open("zd://search"); }, {"Keyword(s)", "User Name"}},
        {"private message", "vb41",
         [](TabKeysTest& t) {
             t.logIn(seed::MemberName);
             auto list = cast<PMTableViewController>(t.open("zd://PMs"));
             ASSERT_TRUE(list);
             list->newMessage();
             t.settle();
         },
         composer},
        {"conversation", "xen10",
         [](TabKeysTest& t) {
             t.logIn(ConversationMember);
             auto list = cast<ConversationViewController>(t.open("zd://conversations"));
             ASSERT_TRUE(list);
             list->newConversation();
             t.settle();
         },
         composer},
        {"new thread", "vb41",
         [](TabKeysTest& t) {
             t.logIn(seed::MemberName);
             auto list = cast<ForumTableViewController>(t.open("zd://forumTableView/6"));
             ASSERT_TRUE(list);
             list->newThread();
             // The forum's prefixes come first; none is taken.
             t.settle();
             ASSERT_TRUE(t.driver->tap("Done"));
             t.settle();
         },
         {"Subject", "(body)"}},
        {"reply", "vb41",
         [](TabKeysTest& t) {
             t.logIn(seed::MemberName);
             auto thread = cast<ThreadTableViewController>(
                 t.open("zd://threadTableView/" + std::to_string(seed::LongThreadID) + "?title=Steam"));
             ASSERT_TRUE(thread);
             thread->multiButtonPressed();
             t.pressSheet("Reply to Thread");
         },
         {"(body)"}},
        {"push settings, creating an account", "vb41",
         [](TabKeysTest& t) {
             auto screen = cast<NotificationSettingsViewController>(t.open("zd://notificationSettings"));
             ASSERT_TRUE(screen);
             ASSERT_TRUE(screen->createSwitch());
             screen->createSwitch()->setOn(true);
             screen->createSwitched();
             t.settle();
         },
         {"User Name", "Password", "E-Mail Address"}},
        {"moderation: delete as spam, banning", "vb41",
         [this](TabKeysTest&) {
             pushModeration(ModerationViewController::DeleteThread,
                            Dictionary{{"threadid", std::to_string(seed::LongThreadID)}});
             ASSERT_TRUE(moderation);
             flip(moderation->deleteAsSpamSwitch());
             flip(moderation->banUsersSwitch());
         },
         {"Reason for deletion (optional)", "Reason for banning (optional)"}},
        {"moderation: move and rename", "vb41",
         [this](TabKeysTest&) {
             pushModeration(ModerationViewController::MoveThread,
                            Dictionary{{"threadid", std::to_string(seed::LongThreadID)}, {"thread_title", "Steam"}});
         },
         {"Thread title"}},
        {"moderation: ban", "vb41",
         [this](TabKeysTest&) {
             pushModeration(ModerationViewController::BanUser, Dictionary{{"userid", "3"}, {"username", "juniper"}});
         },
         {"Reason for banning (optional)"}},
        {"settings: sharing", "vb41",
         [](TabKeysTest& t) {
             auto settings = cast<SKAppSettingsViewController>(t.open("zd://settings"));
             ASSERT_TRUE(settings);
             t.tapSettingsRow(*settings, "Sharing and signature");
         },
         {"Signature"}},
    };
}

void TabKeysTable::check(const Form& form) {
    // A step that failed ends its own form only.
    const int failed = fatalFailures();
    start(form.engine, form.site);
    form.reach(*this);
    if (fatalFailures() > failed) return;
    settle();
    // From no field at all: the first Tab takes the first field.
    if (Ref<UIResponder> responder = focused()) responder->resignFirstResponder();
    settle();

    std::vector<std::string> walked, texts;
    std::vector<Ref<UIResponder>> reached;
    for (size_t i = 0; i < form.fields.size(); ++i) {
        driver->pressKey(UIKey::Tab);
        settle();
        walked.push_back(fieldName(focused().get()));
        EXPECT_EQ(hidden(), "") << "Tab to " << walked.back();
        reached.push_back(focused());
        const std::string typed = " typed " + std::to_string(i);
        // A field with a picker in the keys' place (the birthday) takes its
        // text from the picker only: typing leaves it as it was.
        const bool picked = focused() && focused()->inputView();
        texts.push_back(fieldText(focused().get()) + (picked ? "" : typed));
        driver->typeText(typed);
    }
    EXPECT_EQ(walked, form.fields);
    for (size_t i = 0; i < reached.size(); ++i)
        EXPECT_EQ(fieldText(reached[i].get()), texts[i]) << "what was typed after Tab to " << walked[i];
    driver->pressKey(UIKey::Tab);
    settle();
    EXPECT_EQ(fieldName(focused().get()), form.fields.front()) << "after the last comes the first";

    walked.clear();
    for (size_t i = 0; i < form.fields.size(); ++i) {
        driver->pressKey(UIKey::BackTab);
        settle();
        walked.insert(walked.begin(), fieldName(focused().get()));
        EXPECT_EQ(hidden(), "") << "Shift-Tab to " << walked.front();
    }
    EXPECT_EQ(walked, form.fields) << "Shift-Tab walks back";
}

TEST_P(TabKeysTable, TabWalksEveryFormInTheOrderItShows) {
    if (std::string(GetParam()) == "tablet") driverOptions.profile = UIDeviceProfile::tablet();
    for (const Form& form : forms()) {
        SCOPED_TRACE(form.name);
        check(form);
        moderation = nullptr;
        stop();
    }
}

// Return keeps the form's own chain beside Tab: Next from field to field
// down to the e-mail address, whose Done puts the keyboard away rather than
// opening the birthday's picker.
TEST_F(TabKeysTest, ReturnOnTheRegisterFormKeepsItsOwnChain) {
    start("vb41", "");
    open("zd://registerTableView");
    driver->pressKey(UIKey::Tab);
    settle();
    std::vector<std::string> walked = {fieldName(focused().get())};
    for (int i = 0; i < 4; ++i) {
        driver->typeText("x\n");
        settle();
        walked.push_back(fieldName(focused().get()));
        if (focused()) {
            EXPECT_EQ(hidden(), "") << "Return to " << walked.back();
        }
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"User Name", "Password", "Confirm Password", "Email Address", "(none)"}));
    EXPECT_FALSE(driver->application()->isKeyboardVisible());
}

INSTANTIATE_TEST_SUITE_P(Devices, TabKeysTable, ::testing::Values("phone", "tablet"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
} // namespace zd
