// The pop-up notice: the first-run page and its stored version, the
// what's-new page with a section per release, OK, Return and Escape closing
// it, and both made through the class registry as screens outside the home
// folder do.
#include "platform/foundation/tests/support/TestPictures.h"
#include "screens/home/PopupNoticeViewController.h"
#include "screens/home/HomeScreens.h"
#include "screens/account/tests/support/AccountScreenFixture.h"

#include "lattice/tables/LTSectionedDataSource.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "screens/common/ButtonTableItem.h"

namespace zd::test {
namespace {

// Adds to the account fixture the three steps these tests share: putting a notice over the start
// screen, reaching the table rows behind it, and reading a row's text. The driver, the user
// defaults and the top-screen lookup come from the base class.
class PopupNoticeTest : public AccountScreenFixture {
protected:
    // Presents without animation and runs the driver until idle, so the caller can read the notice
    // straight away. The start screen must be on top when this is called.
    Ref<PopupNoticeViewController> present(Ref<PopupNoticeViewController> notice) {
        top<StartScreen>()->presentModalViewController(notice, false);
        driver.runUntilIdle();
        return notice;
    }

    // The cast is to a reference, so a data source of another kind throws std::bad_cast and fails
    // the test at once. Call it only after the notice has a data source, and keep the notice alive
    // while the result is in use.
    static const LTSectionedDataSource& rowsOf(PopupNoticeViewController& notice) {
        return dynamic_cast<const LTSectionedDataSource&>(*notice.dataSource());
    }

    // A row that is not a text item reads as an empty string, so a wrong kind of row shows up as a
    // failed comparison and not as a null dereference.
    static std::string textOf(const Ref<Object>& row) {
        auto item = std::dynamic_pointer_cast<LTTableTextItem>(row);
        return item ? item->text() : std::string();
    }
};

TEST_F(PopupNoticeTest, TheFirstRunNoticeTellsWhereTheSettingsAreAndMarksTheVersion) {
    // A version is stored beforehand, so the last version check sees what the notice wrote over it
    // and not merely a setting that was empty.
    data().userDefaults().setString("1.0.0", preference_keys::LastLaunchedVersion);
    auto notice = make<PopupNoticeViewController>();
    notice->setType(PopupNoticeViewController::FirstRun);
    present(notice);
    const LTSectionedDataSource& rows = rowsOf(*notice);
    EXPECT_EQ(*rows.sections(), (std::vector<std::string>{"Settings", "Push Notifications"}));
    // This one is an assertion because the lines below index sections 0 and 1 and would read past
    // the end if the test went on.
    ASSERT_EQ(rows.items().size(), 2u);
    // This edition has no More tab: the settings are an icon on the home screen.
    EXPECT_EQ(textOf(rows.items()[0][0]),
              "Various settings can be found in the app by tapping the \"Settings\" icon on the Home Page.");
    std::string push = textOf(rows.items()[1][0]);
    EXPECT_NE(push.find("tap the \"Settings\" icon on the Home Page."), std::string::npos) << push;
    EXPECT_NE(push.find("minute.\n\nOnce this account is created, the forums you add as favorites"), std::string::npos);
    // Four paragraphs have three gaps, and a blank line between paragraphs is two newlines: 3 x 2
    // = 6.
    EXPECT_EQ(std::count(push.begin(), push.end(), '\n'), 6) << "four paragraphs";
    EXPECT_EQ(rows.items()[1].size(), 1u) << "OK is not among the notices";
    EXPECT_EQ(data().userDefaults().stringForKey(preference_keys::LastLaunchedVersion), Bundle::main().shortVersion());
    EXPECT_TRUE(driver.savePNG(test::picturePath("notice-first-run.png")));
}

// As it opens, unscrolled, and scrolled to its end, the notice shows all of
// its OK button inside the window and clear of the scrolling notices; the
// notices above it scroll on their own. The first-run notice is taller than
// a phone's window; a long what's-new notice too.
TEST_F(PopupNoticeTest, TheOKButtonIsWhollyInTheWindowWithoutScrolling) {
    for (int type : {PopupNoticeViewController::FirstRun, PopupNoticeViewController::WhatsNew}) {
        SCOPED_TRACE(type);
        auto notice = make<PopupNoticeViewController>();
        notice->setType(type);
        // Twelve long entries make this notice overflow the table, which the height assertion
        // below confirms before any geometry is judged.
        if (type == PopupNoticeViewController::WhatsNew)
            notice->setChanged({{"2.0", std::vector<std::string>(12, "A change that takes a line or two to tell.")}});
        // Sliding up, as the home screen shows it.
        top<StartScreen>()->presentModalViewController(notice, true);
        // The slide takes time, so the test waits for the notice to become the top screen and then
        // for idle. Measuring earlier could catch the button in mid-movement.
        ASSERT_TRUE(driver.runUntil([&] { return top<PopupNoticeViewController>() == notice; }));
        driver.runUntilIdle();
        const Ref<UITableView>& table = notice->tableView();
        // If the content fitted the table, the furthest offset would be 0 and the scrolled pass
        // would only repeat the first one.
        ASSERT_GT(table->contentSize().height, table->bounds().size.height) << "the notices need scrolling";
        if (type == PopupNoticeViewController::FirstRun) {
            EXPECT_TRUE(driver.savePNG(test::picturePath("notice-first-run-opened.png")));
        }
        const CGRect window = notice->view()->window()->bounds();
        EXPECT_EQ(window.size.width, 320);
        EXPECT_EQ(window.size.height, 480);
        // The unscrolled pass has to come first, because the second moves the table and nothing
        // moves it back. The end offset is content height less visible height: 700 of content in a
        // 400 high table would give 300.
        for (bool scrolled : {false, true}) {
            SCOPED_TRACE(scrolled ? "scrolled to the end" : "as it opened");
            if (scrolled) {
                table->setContentOffset(
                    CGPointMake(0, std::max<CGFloat>(0, table->contentSize().height - table->bounds().size.height)));
                driver.runUntilIdle();
            }
            Ref<UIView> ok = findButton(PopupNoticeViewController::OKTitle);
            ASSERT_TRUE(ok);
            // Converting to a null view gives window coordinates, as in UIKit. The button and the
            // table have different parents, so their edges can be compared only after both are
            // converted.
            CGRect button = ok->convertRectToView(ok->bounds(), nullptr);
            CGRect notices = table->convertRectToView(table->bounds(), nullptr);
            // In a window 480 high the button's lower edge may reach 475 at most, which leaves 5
            // points free below it.
            EXPECT_LE(CGRectGetMaxY(button), CGRectGetMaxY(window) - 5) << "the button ends at the window's edge";
            EXPECT_GE(CGRectGetMinY(button), CGRectGetMaxY(notices)) << "the notices run under the button";
            EXPECT_GE(CGRectGetMinY(notices), CGRectGetMinY(window) + 20) << "the notices sit under the status bar";
        }
        // Closing the notice also prepares the next pass of the loop, which needs the start screen
        // on top again to present from.
        EXPECT_TRUE(tapButton(PopupNoticeViewController::OKTitle));
        EXPECT_TRUE(driver.runUntil([&] { return !top<PopupNoticeViewController>(); }));
    }
}

// The notice has one answer: Return and Escape are its OK, whichever kind
// it is. A second key while it slides away closes nothing more.
TEST_F(PopupNoticeTest, ReturnAndEscapeAreItsOK) {
    for (int type : {PopupNoticeViewController::FirstRun, PopupNoticeViewController::WhatsNew}) {
        // Two kinds of notice by two keys gives four runs, each with a notice of its own. The
        // trace text names the pair that failed.
        for (bool escape : {true, false}) {
            SCOPED_TRACE(std::string(type == PopupNoticeViewController::FirstRun ? "first run" : "what's new") +
                         (escape ? ", Escape" : ", Return"));
            auto notice = make<PopupNoticeViewController>();
            notice->setType(type);
            if (type == PopupNoticeViewController::WhatsNew) notice->setChanged({{"2.0", {"A change."}}});
            // The screen is remembered before the notice covers it, so the last check can compare
            // identity: a second key that closed or replaced the start screen would be noticed.
            const Ref<StartScreen> screen = top<StartScreen>();
            ASSERT_TRUE(screen);
            screen->presentModalViewController(notice, true);
            ASSERT_TRUE(driver.runUntil([&] { return top<PopupNoticeViewController>() == notice; }));
            driver.runUntilIdle();
            // The second press follows directly, with no wait for the notice to go in between, so
            // that it falls within the closing slide.
            for (int press = 0; press < 2; ++press) {
                if (escape) driver.pressKey(UIKey::Escape);
                else driver.typeText("\n");
            }
            EXPECT_TRUE(driver.runUntil([&] { return !top<PopupNoticeViewController>(); }));
            driver.runUntilIdle();
            EXPECT_TRUE(top<StartScreen>() == screen) << "the screen under it stays";
        }
    }
}

TEST_F(PopupNoticeTest, WhatsNewListsEachNewerReleaseAndOKCloses) {
    // With 1.5.0 stored, the releases 1.5.4, 1.5.5 and 1.5.7 count as newer and are listed in
    // rising order, one section each.
    data().userDefaults().setString("1.5.0", preference_keys::LastLaunchedVersion);
    showChangedNotice(top<StartScreen>());
    driver.runUntilIdle();
    auto notice = top<PopupNoticeViewController>();
    ASSERT_TRUE(notice);
    const LTSectionedDataSource& rows = rowsOf(*notice);
    EXPECT_EQ(*rows.sections(),
              (std::vector<std::string>{"New In Version 1.5.4", "New In Version 1.5.5", "New In Version 1.5.7"}));
    ASSERT_EQ(rows.items().size(), 3u);
    EXPECT_EQ(rows.items()[0].size(), 3u);
    EXPECT_EQ(textOf(rows.items()[2][0]), "Signatures can be shown under posts, and your own added to what you write.");
    EXPECT_EQ(rows.items()[2].size(), 1u) << "OK is not among the notices";
    // The button is held in a bar apart from the table, so it is read through the bar's object and
    // not through the data source's rows.
    ASSERT_TRUE(notice->okBar());
    auto ok = std::dynamic_pointer_cast<ButtonTableItem>(notice->okBar()->object());
    ASSERT_TRUE(ok) << "the OK row is under the notices";
    EXPECT_EQ(ok->cButtonText(), PopupNoticeViewController::OKTitle);
    EXPECT_FALSE(ok->gray());

    notice->tableView()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(1, 2),
                                                UITableViewScrollPositionBottom, false);
    driver.runUntilIdle();
    ASSERT_TRUE(tapButton(PopupNoticeViewController::OKTitle));
    EXPECT_FALSE(top<PopupNoticeViewController>());

    // Shown once per version.
    showChangedNotice(top<StartScreen>());
    driver.runUntilIdle();
    EXPECT_FALSE(top<PopupNoticeViewController>());
}

TEST_F(PopupNoticeTest, TheRegistryMakesBothNoticesForScreensElsewhere) {
    // The registry creates classes by name, so the home screens must be registered before the
    // first create call below.
    registerHomeScreens();
    ClassRegistry& registry = ClassRegistry::shared();
    data().userDefaults().setString("1.5.0", preference_keys::LastLaunchedVersion);
    auto changed = std::dynamic_pointer_cast<PopupNoticeViewController>(
        registry.create("PopupNoticeViewController", "initWithChangedReleases"));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->type(), PopupNoticeViewController::WhatsNew);
    EXPECT_EQ(changed->changed().size(), 3u);
    // The first notice was created but never presented, and still the second create returns null.
    // Making the notice is therefore enough to use up its one showing for the version.
    EXPECT_FALSE(registry.create("PopupNoticeViewController", "initWithChangedReleases")) << "shown once per version";

    // Callers elsewhere hold only a plain object and reach the setter by its name. The argument 1
    // has to stand for the first-run kind, which the section titles at the end confirm.
    Ref<Object> made = registry.create("PopupNoticeViewController", "init");
    // The error starts with code 0, so any other code after the call means that perform reported a
    // failure.
    Error error("", 0);
    registry.perform(made, "PopupNoticeViewController", "setType:", {Value(1)}, &error);
    EXPECT_EQ(error.code(), 0) << error.localizedDescription();
    auto firstRun = std::dynamic_pointer_cast<PopupNoticeViewController>(made);
    ASSERT_TRUE(firstRun);
    present(firstRun);
    EXPECT_EQ(*rowsOf(*firstRun).sections(), (std::vector<std::string>{"Settings", "Push Notifications"}));
}

} // namespace
} // namespace zd::test
