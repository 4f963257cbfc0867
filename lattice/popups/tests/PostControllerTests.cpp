// The post popup over a real screen: Cancel closes at once for an unchanged
// preset or a blank text and asks otherwise ("No" keeps the text), Done
// hands the text to the delegate, a delegate's NO shows the activity label,
// and the popup works both through the navigator and shown directly.
#include "lattice/navigator/tests/NavigatorFixtures.h"
#include "lattice/popups/LTPostController.h"
#include "lattice/views/LTActivityLabel.h"
#include "lattice/views/LTView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationItem.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

class RecordingDelegate : public Object, public LTPostControllerDelegate {
public:
    std::optional<bool> postControllerWillPostText(LTPostController&, const std::string&) override { return answer; }
    void postControllerDidPostTextWithResult(LTPostController&, const std::string& text, const Ref<Object>&) override {
        posted.push_back(text);
    }
    void postControllerDidCancel(LTPostController&) override { ++cancels; }

    std::optional<bool> answer;
    std::vector<std::string> posted;
    int cancels = 0;
};

// Posts the text itself, as a subclass would, so a NO shows its progress.
class PostingController : public LTPostController {
public:
    std::optional<std::string> titleForActivity() override { return "Posting..."; }
};

class PostControllerTest : public test::NavigatorTest {
protected:
    void SetUp() override {
        NavigatorTest::SetUp();
        ClassRegistry::shared().registerInitializer("LTPostController", "init", [this] {
            Ref<LTPostController> popup = make<PostingController>();
            popup->setDelegate(delegate);
            popup->textView()->setText(preset);
            return popup;
        });
        navigator->URLMap()->fromToViewControllerSelector("zd://post", "LTPostController", "init");
    }
    Ref<LTPostController> showOver(const Ref<UIViewController>& covered, const std::string& text) {
        preset = text;
        Ref<LTPostController> popup = std::dynamic_pointer_cast<LTPostController>(open("zd://post"));
        driver->advanceClock(1);
        if (popup) {
            EXPECT_EQ(lt::superController(*popup), covered);
        }
        return popup;
    }
    bool isUp(const Ref<LTPostController>& popup) const { return popup->isViewLoaded() && popup->view()->superview(); }

    Ref<RecordingDelegate> delegate = make<RecordingDelegate>();
    std::string preset;
};

TEST_F(PostControllerTest, CancelClosesAtOnceOnlyForUnchangedOrBlankText) {
    struct Case {
        std::string preset, typed;
        bool asks;
    };
    const Case cases[] = {
        {"caption", "", false},     // the preset untouched
        {"", " \t ", false},        // spaces and tabs only
        {"", "\n\n", true},         // line breaks are text
        {"caption", " more", true}, // edited
    };
    Ref<UIViewController> home = open("zd://shared/home");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset + "|" + c.typed);
        delegate->cancels = 0;
        Ref<LTPostController> popup = showOver(home, c.preset);
        ASSERT_TRUE(popup);
        EXPECT_EQ(navigator->topViewController(), home);
        popup->textView()->setText(c.preset + c.typed);
        popup->cancel();
        driver->advanceClock(1);
        EXPECT_EQ(UIAlertView::visibleAlertViews().size(), c.asks ? 1u : 0u);
        if (c.asks) {
            Ref<UIAlertView> alert = UIAlertView::visibleAlertViews().front();
            EXPECT_EQ(alert->message(), "Are you sure you want to cancel?");
            ASSERT_TRUE(driver->tap(driver->findView("No")));
            driver->advanceClock(1);
            EXPECT_TRUE(isUp(popup));
            EXPECT_EQ(popup->textView()->text(), c.preset + c.typed);
            EXPECT_EQ(delegate->cancels, 0);
            popup->dismissPopupViewControllerAnimated(false);
        } else {
            EXPECT_EQ(delegate->cancels, 1);
            EXPECT_FALSE(isUp(popup));
            EXPECT_FALSE(lt::popupViewController(*home));
        }
    }
}

TEST_F(PostControllerTest, DoneHandsOverTheTextOrShowsActivityOnADelegatesNo) {
    Ref<UIViewController> home = open("zd://shared/home");
    Ref<LTPostController> popup = showOver(home, "first");
    ASSERT_TRUE(popup);
    delegate->answer = false;
    popup->post();
    ASSERT_TRUE(popup->activityView());
    EXPECT_FALSE(popup->activityView()->isHidden());
    EXPECT_TRUE(popup->textView()->isHidden());
    EXPECT_FALSE(popup->navigationItem()->rightBarButtonItem()->isEnabled());
    EXPECT_TRUE(isUp(popup));

    popup->failWithError("offline");
    EXPECT_TRUE(popup->activityView()->isHidden());
    EXPECT_TRUE(popup->navigationItem()->rightBarButtonItem()->isEnabled());

    delegate->answer.reset();
    popup->post();
    driver->advanceClock(1);
    EXPECT_EQ(delegate->posted, std::vector<std::string>{"first"});
    EXPECT_FALSE(isUp(popup));
    EXPECT_FALSE(lt::popupViewController(*home));
}

TEST_F(PostControllerTest, ShownDirectlyItHasNoCoveredControllerAndStillLetsGo) {
    Ref<UIViewController> home = open("zd://shared/home");
    Weak<LTPostController> weak;
    {
        Ref<LTPostController> popup = make<LTPostController>();
        weak = popup;
        popup->showInView(home->view(), true);
    }
    driver->advanceClock(1);
    Ref<LTPostController> popup = weak.lock();
    ASSERT_TRUE(popup) << "a shown popup keeps itself";
    EXPECT_FALSE(lt::superController(*popup));
    EXPECT_TRUE(isUp(popup));
    // Grown from nothing, the box is back at its own size.
    EXPECT_GT(popup->editingBox()->frame().size.width, 100);
    popup->cancel();
    driver->advanceClock(1);
    EXPECT_FALSE(isUp(popup));
    popup.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(PostControllerTest, TheQueryAndTheSavedStateCarryTextAndTitle) {
    Ref<UIViewController> home = open("zd://shared/home");
    Dictionary query{{"text", Value("draft")}, {"title", Value("Caption")}};
    Ref<LTPostController> popup = make<LTPostController>(Value(query));
    popup->showInView(home->view(), false);
    EXPECT_EQ(popup->textView()->text(), "draft");
    EXPECT_EQ(popup->navigationItem()->title(), "Caption");

    popup->textView()->setText("draft, edited");
    Dictionary state;
    EXPECT_TRUE(popup->persistView(state));
    EXPECT_TRUE(state["__important__"].boolValue());
    EXPECT_EQ(state["text"].string(), "draft, edited");
    EXPECT_EQ(state["title"].string(), "Caption");

    Ref<LTPostController> restored = make<LTPostController>();
    restored->restoreView(state);
    restored->setDelegate(delegate);
    restored->showInView(home->view(), false);
    EXPECT_EQ(restored->textView()->text(), "draft, edited");
    // A text handed in from outside is taken over, not a preset of the text
    // view, so dropping it still asks; "Yes" closes.
    restored->cancel();
    driver->advanceClock(1);
    ASSERT_TRUE(driver->tap(driver->findView("Yes")));
    driver->advanceClock(1);
    EXPECT_EQ(delegate->cancels, 1);
    popup->dismissPopupViewControllerAnimated(false);
}

TEST(PostControllerStrip, TrimsSpacesAndTabsOnly) {
    EXPECT_EQ(LTPostController::stripWhitespace(" \tab \t"), "ab");
    EXPECT_EQ(LTPostController::stripWhitespace(" \t "), "");
    EXPECT_EQ(LTPostController::stripWhitespace("\n"), "\n");
}

} // namespace
} // namespace zd
