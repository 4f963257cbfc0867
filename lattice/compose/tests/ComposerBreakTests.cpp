// The composer's body ends a line at every hard break (U+2028, NEL, VT,
// FF), as it does at a line feed, and sends what was typed: a reply of
// ordinary words in Latin and Hebrew paragraphs, typed with a break of
// each kind between words, shows the lines the same reply with line feeds
// shows, and Send hands over its text byte for byte.
#include "lattice/compose/LTMessageController.h"
#include "lattice/compose/tests/ComposeFixtures.h"
#include "lattice/views/LTTextEditor.h"
#include "lattice/views/LTTextView.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/ui/UINavigationController.h"

namespace zd {
namespace {

class SentFields : public Object, public LTMessageControllerDelegate {
public:
    void composeControllerDidSendFields(LTMessageController&, const std::vector<Ref<LTMessageField>>& list) override {
        fields = list;
    }
    std::vector<Ref<LTMessageField>> fields;
};

class ComposerBreakTest : public test::ComposeTest {
protected:
    void SetUp() override {
        ComposeTest::SetUp();
        window()->addSubview(root->view());
    }
    Ref<LTMessageController> show() {
        auto composer = make<LTMessageController>();
        composer->setDataSource(make<test::Directory>());
        composer->setDelegate(sent);
        composer->setFields({});
        root->presentModalViewController(make<UINavigationController>(composer), false);
        driver.runUntilIdle();
        return composer;
    }
    Ref<UIViewController> root = make<UIViewController>();
    Ref<SentFields> sent = make<SentFields>();
};

// A reply in four paragraphs, Latin, Hebrew, Latin, Latin, taller than
// the body's least height, with `mark` where a line feed could stand
// inside each, and last.
std::string replyWith(const std::string& mark) {
    return "Thanks for the plans," + mark + "the bench is oiled now\n" + "שלום לכולם," + mark +
           "הספסל מוכן אחרי הגשם\n" + mark + "See you at the workshop" + mark + mark + "on Sunday.\n" +
           "Bring the clamps," + mark + "the glue" + mark + "and the long saw." + mark;
}

} // namespace

TEST_F(ComposerBreakTest, EveryBreakTypedEndsALineAndTheReplyIsSentAsTyped) {
    struct NamedBreak {
        const char* name;
        std::string text;
    };
    for (const NamedBreak& hard : {NamedBreak{"U+2028", "\xE2\x80\xA8"}, NamedBreak{"NEL", "\xC2\x85"},
                                   NamedBreak{"VT", "\x0B"}, NamedBreak{"FF", "\x0C"}}) {
        SCOPED_TRACE(hard.name);
        Ref<LTMessageController> composer = show();
        composer->setFieldIndexOfFirstResponder(0);
        driver.runUntilIdle();
        const Ref<LTTextEditor>& editor = composer->textEditor();
        driver.typeText(replyWith("\n"));
        ASSERT_TRUE(editor->isMultiline());
        const size_t lines = editor->textView()->numberOfLines();
        const CGFloat height = editor->frame().size.height;
        composer->cancel(/*confirmIfNeeded=*/false);
        driver.runUntilIdle();

        composer = show();
        composer->setFieldIndexOfFirstResponder(0);
        driver.runUntilIdle();
        const std::string reply = replyWith(hard.text);
        driver.typeText(reply);
        ASSERT_TRUE(composer->textEditor()->isMultiline());
        EXPECT_EQ(composer->textEditor()->textView()->numberOfLines(), lines) << "a line ends at each, as at a line feed";
        EXPECT_EQ(composer->textEditor()->frame().size.height, height) << "the body as tall";
        EXPECT_EQ(composer->body(), reply);
        EXPECT_TRUE(driver.savePNG(test::picturePath(std::string("composer-break-") + hard.name + ".png")));
        composer->send();
        driver.runUntilIdle();
        ASSERT_EQ(sent->fields.size(), 1u);
        EXPECT_EQ(cast<LTMessageTextField>(sent->fields[0])->text(), reply) << "sent as typed";
        composer->cancel(/*confirmIfNeeded=*/false);
        driver.runUntilIdle();
    }
}

} // namespace zd
