// The rows of the message and conversation lists, as their screens build
// them from the forum's records, in every script a forum sends: the title
// and preview show the lines their boxes hold, on a phone and a tablet at
// every reading size.
#include "core/addon/AddonReply.h"
#include "core/addon/ZDAddonRequests.h"
#include "core/codecs/JSONAdditions.h"
#include "core/state/Preferences.h"
#include "screens/forum/tests/support/ThreadRowLines.h"
#include "screens/messages/ConversationViewController.h"
#include "screens/messages/PMTableViewController.h"
#include "screens/messages/tests/support/MessageScreenFixture.h"

#include <functional>

namespace zd::test {
namespace {

namespace keys = preference_keys;

class MessageRowLinesTest : public MessageScreenFixture {
protected:
    // On each device and at each reading size, the list opened afresh and
    // shown, by `show`, as a reply of one row in each script.
    template <typename Screen>
    void checkEveryScript(const std::string& URL, const std::string& picture,
                          const std::function<void(Screen&, const std::string&)>& show) {
        for (bool tablet : {false, true})
            for (const ReadingSize& size : kReadingSizes) {
                UIDevice::setProfile(tablet ? UIDeviceProfile::tablet() : UIDeviceProfile::phone());
                setPreference(keys::FontSize, size.preference);
                auto screen = openAndSettle<Screen>(URL);
                ASSERT_TRUE(screen);
                const CGFloat width = UIDevice::currentDevice()->profile().screenSize.width;
                for (const ScriptText& script : scriptTexts()) {
                    SCOPED_TRACE(std::string(tablet ? "tablet, " : "phone, ") + "reading size " +
                                 std::to_string(size.preference) + ", " + script.script);
                    show(*screen, script.text);
                    driver->runUntilIdle();
                    Ref<ThreadSummaryTableItemCell> cell = shownThreadCell(*screen->tableView(), script.text);
                    ASSERT_TRUE(cell);
                    expectThreadRowLines(*cell, size, tablet, width);
                    if (!tablet && size.preference == 2 && script.picture) {
                        EXPECT_TRUE(savePicture(*cell, picturePath(picture + "-" + script.picture + ".png")));
                    }
                }
                navigator->removeAllViewControllers();
                driver->runUntilIdle();
            }
    }

    // On a phone, at the reading sizes that show two and three lines of
    // preview, the list shown by `show` as a reply of one row titled and
    // previewed "Marks": each line of its title and preview drawn whole.
    template <typename Screen>
    void checkMarks(const std::string& URL, const std::function<void(Screen&, const std::string&)>& show) {
        UIDevice::setProfile(UIDeviceProfile::phone());
        for (const ReadingSize& size : {kReadingSizes[2], kReadingSizes[3]}) {
            SCOPED_TRACE("reading size " + std::to_string(size.preference));
            setPreference(keys::FontSize, size.preference);
            auto screen = openAndSettle<Screen>(URL);
            ASSERT_TRUE(screen);
            show(*screen, "Marks");
            driver->runUntilIdle();
            Ref<ThreadSummaryTableItemCell> cell = shownThreadCell(*screen->tableView(), "Marks");
            ASSERT_TRUE(cell);
            expectThreadRowMarks(*cell, size);
            navigator->removeAllViewControllers();
            driver->runUntilIdle();
        }
    }

    static AddonReply reply(Dictionary data) {
        const Value envelope = Dictionary{{"success", true}, {"data", std::move(data)}};
        return AddonReply::parse(JSONRepresentation(envelope).value_or(""));
    }

    // The list as a forum sends it with one message, titled and previewed by `text`.
    static void showMessage(PMTableViewController& screen, const std::string& text) {
        ASSERT_FALSE(screen.pmData().empty());
        Value message = screen.pmData()[0];
        message.set("title", text);
        message.set("message", text);
        screen.addonReplySucceeded(*ZDAddonRequests::makeRequest(PMTableViewController::LoadMessages, "get_pms"),
                                   reply(Dictionary{{"pms", Array{message}}, {"total_pms", 1}}));
    }
};

// A message row shows its preview whatever the preference says.
TEST_F(MessageRowLinesTest, AMessageRowShowsTheLinesItsBoxesHoldInEveryScript) {
    start("vb41");
    setPreference(keys::ShowThreadPreview, false);
    logIn(LongListMember);
    checkEveryScript<PMTableViewController>("zd://PMs", "message-row", showMessage);
}

// A message row draws each line of its title and preview whole, marks and
// all.
TEST_F(MessageRowLinesTest, AMessageRowDrawsEachLineWholeWithItsMarks) {
    start("vb41");
    setPreference(keys::ShowThreadPreview, true);
    logIn(LongListMember);
    checkMarks<PMTableViewController>("zd://PMs", showMessage);
}

TEST_F(MessageRowLinesTest, AConversationRowShowsTheLinesItsBoxesHoldInEveryScript) {
    start("xen10");
    setPreference(keys::ShowThreadPreview, true);
    logIn(LongListMember);
    checkEveryScript<ConversationViewController>(
        "zd://conversations", "conversation-row", [](ConversationViewController& screen, const std::string& text) {
            ASSERT_FALSE(screen.convData().empty());
            Value conversation = screen.convData()[0];
            conversation.set("title", text);
            conversation.set("preview", text);
            screen.addonReplySucceeded(
                *ZDAddonRequests::makeRequest(ConversationViewController::LoadConversations, "get_conversations"),
                reply(Dictionary{{"conversations", Array{conversation}}, {"total_conversations", 1}}));
        });
}

} // namespace
} // namespace zd::test
