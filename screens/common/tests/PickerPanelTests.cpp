// The picker panels: what each offers (a required prefix has no Cancel),
// the row the section panel starts at, what Done and Cancel report, and
// the layout they take from the size their holder gives them.
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "screens/common/ZDPrefixPickerController.h"
#include "screens/common/ZDSectionPickerController.h"

#include <gtest/gtest.h>

#include <optional>

namespace zd {
namespace {

// Drives the prefix and section picker panels through one helper object that is both panels'
// delegate and, where a wheel needs rows, its three-row source. Either panel's report lands in one
// optional: empty means nothing was reported, false means Done and true means Cancel. Most tests
// set a panel up, call view() on it and read its controls directly. The last one puts the panel in
// a visible window and taps the controls by their labels, so the report travels the whole way from
// touch to delegate.
class Answers : public Object,
                public ZDPrefixPickerDelegate,
                public ZDSectionPickerDelegate,
                public UIPickerViewDataSource,
                public UIPickerViewDelegate {
public:
    void prefixDone(bool cancelled) override { result = cancelled; }
    void sectionDone(bool cancelled) override { result = cancelled; }
    long numberOfComponentsInPickerView(UIPickerView&) override { return 1; }
    long pickerViewNumberOfRowsInComponent(UIPickerView&, long) override { return 3; }
    std::string pickerViewTitleForRowForComponent(UIPickerView&, long row, long) override {
        return "Row " + std::to_string(row);
    }
    std::optional<bool> result;
};

// Panels and wheels receive the helper only as a Weak reference, so the fixture's own Ref is what
// keeps it alive for the whole test.
class PickerPanelTest : public ::testing::Test {
protected:
    void SetUp() override { driver.start(make<UIApplicationDelegate>()); }
    UITestDriver driver;
    Ref<Answers> answers = make<Answers>();
};

TEST_F(PickerPanelTest, ARequiredPrefixLeavesOnlyDone) {
    for (bool required : {false, true}) {
        SCOPED_TRACE(required ? "required" : "optional");
        auto panel = make<ZDPrefixPickerController>();
        // The requirement is set before view() is first called; a change made once the view exists
        // is not covered here.
        panel->setPrefixRequired(required);
        panel->setDelegate(Weak<ZDPrefixPickerDelegate>(answers));
        panel->view();
        EXPECT_EQ(panel->titleLabel()->text(), "Choose a Thread Prefix");
        ASSERT_TRUE(panel->doneControl());
        EXPECT_EQ(panel->doneControl()->titleForSegmentAtIndex(0), "Done");
        // Both sides are booleans: required gives no control and false == false, optional gives a
        // control and true == true.
        EXPECT_EQ(panel->cancelControl() != nullptr, !required);
        EXPECT_EQ(panel->pickerView()->superview(), panel->view());
        EXPECT_EQ(panel->pickerView()->frame().origin.y, 40);
    }
}

TEST_F(PickerPanelTest, TheSectionPanelStartsAtItsDefaultRow) {
    // -1 is the value the panel holds before anyone sets a row, and 2 is the last of the helper's
    // three rows.
    for (long row : {-1L, 2L}) {
        SCOPED_TRACE(row);
        auto panel = make<ZDSectionPickerController>();
        // The wheel gets its rows before view() is called, so row 2 exists by the time the
        // starting row is checked.
        panel->pickerView()->setDataSource(Weak<UIPickerViewDataSource>(answers));
        panel->pickerView()->setDelegate(Weak<UIPickerViewDelegate>(answers));
        EXPECT_EQ(panel->defaultRow(), -1) << "none until the opener says";
        panel->setDefaultRow(row);
        panel->view();
        EXPECT_EQ(panel->titleLabel()->text(), "Choose a Section");
        EXPECT_TRUE(panel->cancelControl());
        // With -1 the wheel rests on its first row, so the expected row is 0; with 2 it is 2.
        EXPECT_EQ(panel->pickerView()->selectedRowInComponent(0), row == -1 ? 0 : row);
    }
}

// Whoever holds the panel sizes it, again on every turn: the wheel spans
// it and ends within it as far as a wheel can be that short, Done keeps to
// its right edge.
TEST_F(PickerPanelTest, ThePanelLaysItselfOutFromTheSizeItIsGiven) {
    struct Case {
        const char* name;
        CGSize size;
        CGFloat wheelHeight;
    };
    // The wheel starts 40 down and takes what is left, held between 160 and 216. A height of 270
    // leaves 230, cut to 216; 256 leaves exactly 216; 210 leaves 170, used as it is; 150 leaves
    // 110, raised to 160, so the wheel then runs 50 past the panel's end.
    const Case cases[] = {
        {"popover", CGSizeMake(325, 270), 216},
        {"upright phone's sheet", CGSizeMake(320, 270), 216},
        {"taller than it needs", CGSizeMake(320, 436), 216},
        {"lying phone's sheet", CGSizeMake(480, 256), 216},
        {"shorter than its wheel", CGSizeMake(480, 210), 170},
        {"shorter than a wheel may be", CGSizeMake(480, 150), 160},
    };
    // One panel goes through all the sizes in turn, so each case also checks that nothing of the
    // previous layout is left over.
    auto panel = make<ZDSectionPickerController>();
    panel->view();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel->view()->setFrame(CGRectMake(0, 0, c.size.width, c.size.height));
        panel->view()->layoutIfNeeded();
        EXPECT_EQ(panel->pickerView()->frame(), CGRectMake(0, 40, c.size.width, c.wheelHeight));
        // Done is 50 wide and ends 5 short of the right edge: at a width of 325 it runs from 270
        // to 320. Cancel's place does not depend on the width.
        EXPECT_EQ(panel->doneControl()->frame(), CGRectMake(c.size.width - 55, 5, 50, 30));
        EXPECT_EQ(panel->cancelControl()->frame(), CGRectMake(10, 5, 50, 30));
        EXPECT_EQ(panel->titleLabel()->frame(), CGRectMake(5, 5, c.size.width - 10, 30));
    }
}

TEST_F(PickerPanelTest, DoneAndCancelTellTheDelegateAsAPersonTapsThem) {
    struct Case {
        const char* control;
        bool cancelled;
    };
    for (const Case& c : {Case{"Done", false}, Case{"Cancel", true}}) {
        SCOPED_TRACE(c.control);
        auto panel = make<ZDSectionPickerController>();
        panel->setDelegate(Weak<ZDSectionPickerDelegate>(answers));
        // Both rounds share the helper, so the last answer is cleared; otherwise a tap that
        // reported nothing could be judged by an old value.
        answers->result.reset();
        auto window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        window->addSubview(panel->view());
        window->makeKeyAndVisible();
        driver.runUntilIdle();
        ASSERT_TRUE(driver.tap(c.control));
        driver.runUntilIdle();
        EXPECT_EQ(answers->result, std::optional<bool>(c.cancelled));
        // Takes this round's panel off the screen before the next round shows another with the
        // same labels.
        window->setHidden(true);
    }
}

} // namespace
} // namespace zd
