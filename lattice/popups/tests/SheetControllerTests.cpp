// Action sheet and alert controllers through the real navigator: a button's
// address opens when it dismisses the sheet, a button without one opens
// nothing, a delegate's NO stops the address but still hears the dismissal,
// dismissal by code takes the cancel index, and a shown sheet keeps its
// controller after the caller lets go.
#include "lattice/navigator/tests/NavigatorFixtures.h"
#include "lattice/popups/LTActionSheetController.h"
#include "lattice/popups/LTAlertViewController.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

// One question put to the delegate: the button's index and the address that would open, empty for
// a button without one.
struct Dismissal {
    long index;
    std::optional<std::string> URL;
};

// Serves both controllers and logs their questions in one list, so the sheet and alert tests read
// the same fields. An empty answer stands for a delegate with no opinion, and the address then
// opens as it does after a yes.
class SheetDelegate : public Object, public LTActionSheetControllerDelegate, public LTAlertViewControllerDelegate {
public:
    std::optional<bool> actionSheetControllerDidDismissWithButtonIndexURL(LTActionSheetController&, long index,
                                                                         const std::optional<std::string>& URL) override {
        asked.push_back({index, URL});
        return answer;
    }
    std::optional<bool> alertViewControllerDidDismissWithButtonIndexURL(LTAlertViewController&, long index,
                                                                       const std::optional<std::string>& URL) override {
        asked.push_back({index, URL});
        return answer;
    }
    void actionSheetDidDismissWithButtonIndex(UIActionSheet&, long index) override { dismissed.push_back(index); }
    void alertViewDidDismissWithButtonIndex(UIAlertView&, long index) override { dismissed.push_back(index); }

    std::optional<bool> answer;
    std::vector<Dismissal> asked;
    std::vector<long> dismissed;
};

class SheetControllerTest : public test::NavigatorTest {
protected:
    void SetUp() override {
        NavigatorTest::SetUp();
        ClassRegistry::shared().registerInitializer("OpenedScreen", "init", [this] {
            // Counts constructions of the target screen, so the tests can tell that an address
            // opened without inspecting the navigator.
            ++opened;
            return make<UIViewController>();
        });
        navigator->URLMap()->fromToViewControllerSelector("zd://opened", "OpenedScreen", "init");
        home = open("zd://shared/home");
    }

    Ref<SheetDelegate> delegate = make<SheetDelegate>();
    Ref<UIViewController> home;
    int opened = 0;
};

TEST_F(SheetControllerTest, ASheetButtonOpensItsAddressUnlessRefused) {
    struct Case {
        const char* button;
        std::optional<bool> answer;
        int opens;
        std::optional<std::string> URL;
    };
    const Case cases[] = {
        {"Open", std::nullopt, 1, "zd://opened"},
        {"Open", true, 1, "zd://opened"},
        {"Open", false, 0, "zd://opened"},
        {"Nothing", std::nullopt, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.answer ? (*c.answer ? " yes" : " no") : " unasked"));
        opened = 0;
        delegate->answer = c.answer;
        // The delegate is shared by the four cases, so its logs are emptied here; otherwise the
        // size check of 1 would fail from the second case on.
        delegate->asked.clear();
        delegate->dismissed.clear();
        Weak<LTActionSheetController> weak;
        long index = -1;
        {
            // This inner block holds the test's sole strong reference. Once it closes, the weak
            // pointer shows whether the shown sheet keeps the controller alive by itself.
            Ref<LTActionSheetController> sheet = make<LTActionSheetController>("Choose", delegate);
            weak = sheet;
            sheet->addButtonWithTitleURL("Open", "zd://opened");
            sheet->addButtonWithTitleURL("Nothing", std::nullopt);
            sheet->addCancelButtonWithTitleURL("Cancel", std::nullopt);
            index = sheet->actionSheet()->indexOfButtonWithTitle(c.button);
            // Three buttons were added, so 7 lies past the end and must yield no address.
            EXPECT_FALSE(sheet->buttonURLAtIndex(7));
            sheet->showInView(home->view(), true);
        }
        driver->advanceClock(1);
        ASSERT_FALSE(weak.expired()) << "the sheet holds its controller while shown";
        ASSERT_TRUE(driver->tap(driver->findView(c.button)));
        driver->advanceClock(1);
        EXPECT_EQ(opened, c.opens);
        ASSERT_EQ(delegate->asked.size(), 1u);
        // The expected index was looked up by title before showing, so the check does not depend
        // on how the sheet orders its buttons.
        EXPECT_EQ(delegate->asked[0].index, index);
        EXPECT_EQ(delegate->asked[0].URL, c.URL);
        EXPECT_EQ(delegate->dismissed, std::vector<long>{index});
        driver->runUntilIdle();
        EXPECT_TRUE(weak.expired()) << "off screen, the sheet lets go";
    }
}

TEST_F(SheetControllerTest, DismissalByCodeTakesTheCancelIndex) {
    Ref<LTAlertViewController> alert = make<LTAlertViewController>("Sure?", "Really", delegate);
    alert->addButtonWithTitleURL("Go", "zd://opened");
    alert->showInView(nullptr, false);
    driver->advanceClock(1);
    // No cancel button was added, so the cancel index is -1. The dismissal by code then reports
    // -1, which matches no button, and that is why no address is passed or opened.
    EXPECT_EQ(alert->alertView()->cancelButtonIndex(), -1);
    alert->dismissPopupViewControllerAnimated(false);
    driver->advanceClock(1);
    ASSERT_EQ(delegate->asked.size(), 1u);
    EXPECT_FALSE(delegate->asked[0].URL) << "no button lies at an index outside the list";
    EXPECT_EQ(opened, 0);

    Ref<LTActionSheetController> sheet = make<LTActionSheetController>(std::nullopt, delegate);
    sheet->addButtonWithTitleURL("Go", "zd://opened");
    // Here the cancel button has an address of its own, so dismissal by code must open it: the
    // count goes from 0, checked above, to 1.
    const long cancel = sheet->addCancelButtonWithTitleURL("Stay", "zd://opened");
    sheet->showInView(home->view(), false);
    driver->advanceClock(1);
    sheet->dismissPopupViewControllerAnimated(false);
    driver->advanceClock(1);
    // The alert's dismissal was logged in the same list earlier, so the sheet's entry is the last
    // one.
    EXPECT_EQ(delegate->dismissed.back(), cancel);
    EXPECT_EQ(opened, 1);
    Dictionary state;
    EXPECT_FALSE(sheet->persistView(state)) << "sheets stay out of the saved history";
}

} // namespace
} // namespace zd
