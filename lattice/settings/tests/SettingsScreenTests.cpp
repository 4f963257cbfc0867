// The settings table screen and its pieces through the UI test driver:
// switches, text fields and the value picker writing the store and telling
// of it, leaving the settings, child panes, the keyboard in landscape, the
// web page's links, the cells' layouts and the size asked of a popover.
#include "lattice/navigator/tests/NavigatorFixtures.h"
#include "lattice/settings/SKAppSettingsViewController.h"
#include "lattice/settings/SKAppSettingsWebViewController.h"
#include "lattice/settings/SKSettingsCells.h"
#include "lattice/settings/SKSettingsReader.h"
#include "lattice/settings/SKSpecifierValuesViewController.h"
#include "lattice/settings/tests/SettingsListFixture.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/MFMailComposeViewController.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zd::test {
namespace {

// Serves as the settings delegate and counts how often it is told that the settings ended. The
// controller that reports is not looked at, so a report from any pane adds one. Tests expect 0
// while the user moves about inside the settings and 1 once the screen itself is left.
class EndCounter : public Object, public SKSettingsDelegate {
public:
    void settingsViewControllerDidEnd(SKAppSettingsViewController&) override { ++ends; }
    int ends = 0;
};

// A group entry starts a section and the entries after it are its rows. Section 0 has share at row
// 0, plain at 1, name at 2, count at 3, More at 4 and Unknown at 5; section 1 has only the slider
// level at row 0. The tests address cells by these numbers, so a row put in the middle shifts the
// later ones, and a new group at the end changes which footer is the last.
const char* rootRows =
    "<dict><key>Type</key><string>PSGroupSpecifier</string><key>Title</key><string>Switches</string></dict>"
    "<dict><key>Type</key><string>PSToggleSwitchSpecifier</string><key>Key</key><string>share</string>"
    "<key>Title</key><string>Sharing</string><key>TrueValue</key><string>On</string>"
    "<key>FalseValue</key><string>Off</string></dict>"
    "<dict><key>Type</key><string>PSToggleSwitchSpecifier</string><key>Key</key><string>plain</string>"
    "<key>Title</key><string>Plain</string></dict>"
    "<dict><key>Type</key><string>PSTextFieldSpecifier</string><key>Key</key><string>name</string>"
    "<key>Title</key><string>Name</string></dict>"
    "<dict><key>Type</key><string>PSMultiValueSpecifier</string><key>Key</key><string>count</string>"
    "<key>Title</key><string>Count</string><key>DefaultValue</key><string>1</string>"
    "<key>Values</key><array><string>1</string><string>3</string></array>"
    "<key>Titles</key><array><string>One</string><string>Three</string></array></dict>"
    "<dict><key>Type</key><string>PSChildPaneSpecifier</string><key>Title</key><string>More</string>"
    "<key>File</key><string>Child</string></dict>"
    "<dict><key>Type</key><string>SKButtonSpecifier</string><key>Title</key><string>Unknown</string>"
    "<key>SKButtonClass</key><string>Nowhere</string><key>SKButtonAction</key><string>nothing:key:</string></dict>"
    "<dict><key>Type</key><string>PSGroupSpecifier</string><key>Title</key><string>Last</string>"
    "<key>FooterText</key><string>Footer</string></dict>"
    "<dict><key>Type</key><string>PSSliderSpecifier</string><key>Key</key><string>level</string>"
    "<key>MinimumValue</key><real>0</real><key>MaximumValue</key><real>10</real></dict>";

// Each test starts on a settings screen pushed over home, fed by the two lists and backed by
// defaults. Change notifications collect in posted in the order they arrive, so comparing the full
// list catches one that is missing, doubled or out of place.
class SettingsScreenTest : public NavigatorTest {
protected:
    // The lists are written before their path is handed over, and path, store and delegate are all
    // set before the push, because showing the screen needs its rows and values. The observer
    // comes last, which keeps anything told during the first showing out of posted.
    void SetUp() override {
        NavigatorTest::SetUp();
        bundle.writeList("Root", rootRows);
        bundle.writeList("Child", "<dict><key>Type</key><string>PSToggleSwitchSpecifier</string><key>Key</key>"
                                  "<string>inner</string><key>Title</key><string>Inner</string></dict>");
        home = open("zd://shared/home");
        screen = make<SKAppSettingsViewController>();
        screen->setApplicationBundlePath(bundle.root());
        screen->setSettingsStore(make<SKSettingsStoreUserDefaults>(defaults));
        screen->setDelegate(ender);
        home->navigationController()->pushViewController(screen, false);
        driver->runUntilIdle();
        changes = NotificationCenter::defaultCenter().observe(
            SKAppSettingsViewController::SettingChangedNotification, [this](const Notification& note) {
                // A record reads key=userInfo, for example share={"share": "On"}. A notification
                // whose object is not an SKChangedKey is recorded with "?" as its key, so it fails
                // a comparison instead of going unnoticed.
                auto key = std::dynamic_pointer_cast<SKChangedKey>(note.object);
                posted.push_back((key ? key->key() : "?") + "=" + note.userInfo.description());
            });
    }

    Ref<UITableViewCell> cell(long row, long section = 0) {
        return screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section));
    }
    // Aims at the row's text label, or at the cell itself when that label is empty, then lets the
    // push, focus change or deselection that follows finish, so callers can look at the outcome at
    // once. The result is what the driver said of the tap, not proof that the row did anything.
    bool tapRow(long row, long section = 0) {
        bool tapped = driver->tap(cell(row, section)->textLabel()->text().empty()
                                      ? Ref<UIView>(cell(row, section))
                                      : Ref<UIView>(cell(row, section)->textLabel()));
        driver->runUntilIdle();
        return tapped;
    }
    Ref<UIViewController> topScreen() { return home->navigationController()->topViewController(); }

    SettingsBundle bundle{"settings-screen"};
    Ref<UIViewController> home;
    Ref<SKAppSettingsViewController> screen;
    Ref<EndCounter> ender = make<EndCounter>();
    std::vector<std::string> posted;
    // Declared after posted and so destroyed before it: the callback registered here writes into
    // posted.
    ObservationToken changes;
};

TEST_F(SettingsScreenTest, SwitchRowsCannotBeSelectedAndStoreTheirValues) {
    auto sharing = std::dynamic_pointer_cast<SKPSToggleSwitchSpecifierViewCell>(cell(0));
    ASSERT_TRUE(sharing);
    // Nothing is stored under share yet and the row gives no DefaultValue, so the switch starts
    // off.
    EXPECT_FALSE(sharing->toggle()->isOn());
    // A tap beside the switch lands on the row, yet must neither leave it selected nor count as a
    // change of value.
    ASSERT_TRUE(driver->tap(sharing->label()));
    driver->runUntilIdle();
    EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow());
    EXPECT_TRUE(posted.empty());

    // A switch with a text for "on" stores and tells that text, not a boolean.
    ASSERT_TRUE(driver->tap(sharing->toggle()));
    driver->runUntilIdle();
    EXPECT_EQ(defaults->objectForKey("share"), Value("On"));
    ASSERT_TRUE(driver->tap(sharing->toggle()));
    driver->runUntilIdle();
    EXPECT_EQ(defaults->objectForKey("share"), Value("Off"));
    // This row names no TrueValue or FalseValue, so turning it on stores the boolean itself.
    auto plain = std::dynamic_pointer_cast<SKPSToggleSwitchSpecifierViewCell>(cell(1));
    ASSERT_TRUE(driver->tap(plain->toggle()));
    driver->runUntilIdle();
    EXPECT_EQ(defaults->objectForKey("plain"), Value(true));
    EXPECT_EQ(posted, (std::vector<std::string>{"share={\"share\": \"On\"}", "share={\"share\": \"Off\"}",
                                                "plain={\"plain\": true}"}));
}

TEST_F(SettingsScreenTest, EveryKeystrokeInATextFieldWritesAndTells) {
    // The tap is aimed at the row, not at its text field, so the row has to pass the focus on. The
    // typing below depends on the field having it.
    ASSERT_TRUE(tapRow(2));
    auto field = std::dynamic_pointer_cast<SKPSTextFieldSpecifierViewCell>(cell(2))->textField();
    ASSERT_TRUE(field->isFirstResponder());
    // Three separate calls must give three notifications, each with the whole text so far ("a",
    // "ab", "abc") and not just the new letter.
    for (const char* key : {"a", "b", "c"}) driver->typeText(key);
    driver->runUntilIdle();
    EXPECT_EQ(defaults->objectForKey("name"), Value("abc"));
    EXPECT_EQ(posted, (std::vector<std::string>{"name={\"name\": \"a\"}", "name={\"name\": \"ab\"}",
                                                "name={\"name\": \"abc\"}"}));
}

TEST_F(SettingsScreenTest, TheValuePickerChecksTheStoredValueAndFollowsOutsideChanges) {
    // Stored as a number although the row's Values are texts: 3 has to match "3" at index 1 and so
    // show the title at index 1, "Three". The row was drawn before this write, hence the reload.
    defaults->setObject(Value(3), "count");
    screen->tableView()->reloadData();
    driver->runUntilIdle();
    EXPECT_EQ(cell(3)->detailTextLabel()->text(), "Three");
    ASSERT_TRUE(tapRow(3));
    auto picker = std::dynamic_pointer_cast<SKSpecifierValuesViewController>(topScreen());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->title(), "Count");
    ASSERT_TRUE(picker->checkedItem());
    EXPECT_EQ(picker->checkedItem()->row, 1) << "the number 3 matches the text \"3\"";
    // Asks the table for the cell on each call, so a check made after the table has renewed its
    // rows does not look at a stale cell.
    auto row = [&](long r) { return picker->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(r, 0)); };
    EXPECT_EQ(row(1)->accessoryType(), UITableViewCellAccessoryCheckmark);

    // The checked row again: nothing stored, nothing told.
    ASSERT_TRUE(driver->tap(row(1)));
    driver->runUntilIdle();
    EXPECT_TRUE(posted.empty());
    // Still the number. Writing the tapped row's own value would have put the text "3" here.
    EXPECT_EQ(defaults->objectForKey("count"), Value(3));

    // What gets stored is the entry from Values, "1", not the title "One" that the row shows.
    ASSERT_TRUE(driver->tap(row(0)));
    driver->runUntilIdle();
    EXPECT_EQ(defaults->objectForKey("count"), Value("1"));
    EXPECT_EQ(posted, (std::vector<std::string>{"count={\"count\": \"1\"}"}));
    EXPECT_EQ(row(0)->accessoryType(), UITableViewCellAccessoryCheckmark);
    EXPECT_EQ(row(1)->accessoryType(), UITableViewCellAccessoryNone);

    // Changed elsewhere while the picker shows: the check follows.
    defaults->setObject(Value("3"), "count");
    driver->runUntilIdle();
    EXPECT_EQ(picker->checkedItem()->row, 1);
    EXPECT_EQ(row(1)->accessoryType(), UITableViewCellAccessoryCheckmark);
    EXPECT_EQ(ender->ends, 0) << "pushing the picker is not leaving the settings";
}

TEST_F(SettingsScreenTest, LeavingTheSettingsTellsTheDelegateOnceAndPushingDoesNot) {
    // Three round trips follow, to the child pane, the picker and the child pane again. Each
    // covers the settings screen and then uncovers it, and none may reach the delegate.
    ASSERT_TRUE(tapRow(4));
    auto child = std::dynamic_pointer_cast<SKAppSettingsViewController>(topScreen());
    ASSERT_TRUE(child);
    EXPECT_EQ(child, screen->childPane());
    // The title comes from the row that opened the pane; the Child list itself holds no such text.
    EXPECT_EQ(child->title(), "More");
    EXPECT_TRUE(driver->findView("Inner"));
    home->navigationController()->popViewControllerAnimated(true);
    driver->runUntilIdle();
    ASSERT_TRUE(tapRow(3));
    home->navigationController()->popViewControllerAnimated(true);
    driver->runUntilIdle();
    ASSERT_TRUE(tapRow(4));
    EXPECT_EQ(topScreen(), child) << "the child pane is kept and reused";
    home->navigationController()->popViewControllerAnimated(true);
    driver->runUntilIdle();
    EXPECT_EQ(ender->ends, 0);

    // This pop takes away the settings screen itself, which is the one step that has to be
    // reported.
    home->navigationController()->popViewControllerAnimated(true);
    driver->runUntilIdle();
    EXPECT_EQ(topScreen(), home);
    EXPECT_EQ(ender->ends, 1);
    // The fixture still owns the screen, so a weak pointer to it could not have run out by itself.
    // Finding it empty means the navigation controller's delegate was given up on leaving.
    EXPECT_FALSE(home->navigationController()->delegate().lock());
}

TEST_F(SettingsScreenTest, APopoverTakesTheSizeTheViewFits) {
    // The width is held to 320 and the height is left generous, so the table's content decides how
    // tall the popover gets. The second check rules out that the size is just the one a bare
    // UIViewController reports.
    const CGSize fitted = screen->view()->sizeThatFits(CGSizeMake(320, 2000));
    EXPECT_EQ(screen->contentSizeForViewInPopover(), fitted);
    EXPECT_NE(screen->contentSizeForViewInPopover(), make<UIViewController>()->contentSizeForViewInPopover())
        << "not the platform's default";
}

TEST_F(SettingsScreenTest, TheLastFooterCarriesTheCreditsUnlessTurnedOff) {
    UITableView& table = *screen->tableView();
    // Section 0 has no FooterText and is not the last, so it gets nothing. The last section's own
    // text comes first, then a blank line, then the credits.
    EXPECT_EQ(screen->tableViewTitleForFooterInSection(table, 0), "");
    EXPECT_EQ(screen->tableViewTitleForFooterInSection(table, 1), "Footer\n\nPowered by SettingsKit");
    // The next question for the footer must already reflect the switch; no reload is made in
    // between.
    screen->setShowCreditsFooter(false);
    EXPECT_EQ(screen->tableViewTitleForFooterInSection(table, 1), "Footer");
    EXPECT_TRUE(driver->findView("Done")) << "a screen made in code offers Done";
}

TEST_F(SettingsScreenTest, AButtonWhoseActionIsNotRegisteredOnlyDeselects) {
    // The row names the class Nowhere and the action nothing:key:, for which no handler was
    // registered. The tap still has to end with the row deselected and no other screen on top.
    ASSERT_TRUE(tapRow(5));
    EXPECT_EQ(topScreen(), screen);
    EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow());
}

TEST_F(SettingsScreenTest, InLandscapeTheTableShrinksToEndAboveTheKeyboard) {
    driver->rotate(UIInterfaceOrientationLandscapeRight);
    driver->runUntilIdle();
    // Measured after the turn, because the portrait height would be no fair measure for the
    // shrinking below.
    CGFloat fullHeight = screen->tableView()->frame().size.height;
    ASSERT_TRUE(tapRow(2));
    ASSERT_TRUE(driver->application()->isKeyboardVisible());
    CGRect keyboard = driver->application()->keyboardFrame();
    const Ref<UITableView>& table = screen->tableView();
    // Converting to a null view gives screen coordinates, which do not turn with the interface, so
    // the rectangle can be compared with the keyboard's. In them the table's lower end is its
    // smallest x: with a keyboard covering x from 0 to 162, the table has to begin at x 162.
    CGRect tableOnScreen = table->convertRectToView(table->bounds(), nullptr);
    EXPECT_LT(table->frame().size.height, fullHeight);
    // Landscape-right turns the screen's left edge into the bottom.
    CGFloat keyboardTop = keyboard.origin.x + keyboard.size.width;
    EXPECT_NEAR(tableOnScreen.origin.x, keyboardTop, 1.0) << "the table ends where the keyboard starts";

    // Hiding the keyboard must give back the exact height, not one that is merely close.
    screen->currentFirstResponder()->resignFirstResponder();
    driver->runUntilIdle();
    EXPECT_EQ(table->frame().size.height, fullHeight);
}

// Turned while the keys are up, the table still ends where they start, and
// when they go it is as tall as the screen opened in that orientation.
TEST_F(SettingsScreenTest, TurnedWithTheKeysUpTheTableStillEndsAboveThem) {
    const Ref<UITableView>& table = screen->tableView();
    // Where the keys start on the screen, along the interface's vertical.
    auto tableEndsAtTheKeys = [&] {
        // Brought into the view's own turned coordinates, the keyboard's top is its smallest y in
        // every orientation, so one comparison serves portrait and landscape alike.
        const CGRect keys = screen->view()->convertRectFromView(driver->application()->keyboardFrame(), nullptr);
        return std::fabs(CGRectGetMaxY(table->frame()) - CGRectGetMinY(keys)) <= 1;
    };
    const UIInterfaceOrientation P = UIInterfaceOrientationPortrait, L = UIInterfaceOrientationLandscapeRight;
    // The first entry is the orientation in which the keys come up and the later ones are turns
    // made while they stay up. {P, L, P} therefore also covers coming back to the starting
    // orientation.
    const std::vector<UIInterfaceOrientation> cases[] = {{P, L}, {P, L, P}, {L, P}, {L, P, L}};
    for (const auto& turns : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(turns.begin(), turns.end())));
        // All cases share one screen, so each relies on the one before having put the keys away.
        // This turn happens with no keyboard showing.
        driver->rotate(turns.front());
        ASSERT_TRUE(tapRow(2));
        ASSERT_TRUE(driver->application()->isKeyboardVisible());
        EXPECT_TRUE(tableEndsAtTheKeys());
        for (size_t i = 1; i < turns.size(); ++i) {
            // The table is checked as soon as rotate returns, with no further run of the loop here
            // to let a late adjustment arrive.
            driver->rotate(turns[i]);
            EXPECT_TRUE(tableEndsAtTheKeys()) << "turned";
        }
        screen->currentFirstResponder()->resignFirstResponder();
        driver->runUntilIdle();
        // The bounds are those of the orientation the case ended in. For {P, L}, a table put back
        // to the frame it had before the keys came up would have the portrait height and fail.
        EXPECT_EQ(NSStringFromCGRect(table->frame()), NSStringFromCGRect(screen->view()->bounds()));
    }
    // The last case ends in landscape, so the driver is turned back to portrait.
    driver->rotate(P);
}

TEST_F(SettingsScreenTest, TheWebPageKeepsItsOwnHostAndSendsMailLinksToTheMailSheet) {
    auto page = make<SKAppSettingsWebViewController>("http://example.org/about", "ignored");
    // Where stays is true the page loads the link itself, which takes in its own host whatever the
    // letter case, and about:blank. The others are refused, and of these just the https one is
    // passed on outside; the file and zd links go nowhere.
    struct Case {
        const char* link;
        bool stays;
    } cases[] = {
        {"http://example.org/more", true},
        {"http://EXAMPLE.org/x", true},
        {"about:blank", true},
        {"https://elsewhere.net/page", false},
        {"file:///etc/passwd", false},
        {"zd://settings", false},
    };
    for (const Case& c : cases) EXPECT_EQ(page->shouldStartLoadWithURL(*URL::parse(c.link)), c.stays) << c.link;
    EXPECT_EQ(driver->openedURLs(), (std::vector<std::string>{"https://elsewhere.net/page"}))
        << "only a web address goes to the desktop";

    // What a page's script asks for, untapped, neither leaves nor opens the
    // mail sheet; the view has loaded nothing, so nothing is its own page.
    for (const char* link : {"https://elsewhere.net/script", "file:///etc/passwd", "mailto:a@example.org"}) {
        URLRequest request;
        request.url = *URL::parse(link);
        // UIWebViewNavigationTypeOther marks a load that did not come from a tapped link, unlike
        // the direct calls above, which stand for links that may be acted on.
        EXPECT_FALSE(page->webViewShouldStartLoadWithRequestNavigationType(*page->webView(), request,
                                                                          UIWebViewNavigationTypeOther))
            << link;
    }
    driver->runUntilIdle();
    // The one address is still that from the table above, so the script's https link was not added
    // to it.
    EXPECT_EQ(driver->openedURLs().size(), 1u);
    EXPECT_FALSE(page->modalViewController());

    // A page from a bundle file that is not there loads nothing, so the
    // mail sheet can be shown over it without a web engine at work.
    auto mailer = make<SKAppSettingsWebViewController>("missing.html", "ignored");
    EXPECT_FALSE(mailer->url());
    // The page has to be on screen before it can present the mail sheet.
    home->navigationController()->pushViewController(mailer, false);
    driver->runUntilIdle();
    EXPECT_FALSE(mailer->shouldStartLoadWithURL(*URL::parse("mailto:a@example.org?x=1?y=2")));
    driver->runUntilIdle();
    EXPECT_FALSE(mailer->modalViewController()) << "two \"?\" do nothing";

    // A mail link is never loaded as a page, so the answer is false even though it is acted on.
    // The address before "?" becomes the recipient, "%20" in the subject turns into a space, and
    // cc is split at its comma into two addresses.
    EXPECT_FALSE(mailer->shouldStartLoadWithURL(
        *URL::parse("mailto:help@example.org?subject=Hello%20there&cc=one@example.org,two@example.org&Body=Hi")));
    driver->runUntilIdle();
    auto sheet = std::dynamic_pointer_cast<MFMailComposeViewController>(mailer->modalViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->toRecipients(), (std::vector<std::string>{"help@example.org"}));
    EXPECT_EQ(sheet->subject(), "Hello there");
    EXPECT_EQ(sheet->ccRecipients(), (std::vector<std::string>{"one@example.org", "two@example.org"}));
    EXPECT_EQ(sheet->messageBody(), "Hi") << "parameter names are read without regard to case";
    // Cancelling has to take the sheet off the page again, not just finish it.
    sheet->cancel();
    driver->runUntilIdle();
    EXPECT_FALSE(mailer->modalViewController());
}

TEST_F(SettingsScreenTest, CellsLayOutTheirPartsByWhatTheyShow) {
    auto frameOf = [](const Ref<UIView>& view) { return view->frame(); };
    auto textCell = make<SKPSTextFieldSpecifierViewCell>("PSTextFieldSpecifier");
    textCell->setFrame(CGRectMake(0, 0, 300, 44));
    textCell->label()->setText("Name");
    textCell->layoutIfNeeded();
    // Read from the cell instead of taking the 300 set above, since the content view need not be
    // as wide as the cell. The field starts at 9 + 97 + 5 = 111 and stops 9 short of the right
    // edge, so a content width of 300 would leave it 180.
    CGFloat contentWidth = textCell->contentView()->bounds().size.width;
    EXPECT_EQ(frameOf(textCell->textField()).origin.x, 9 + 97 + 5) << "a short label keeps 97 points";
    EXPECT_EQ(frameOf(textCell->textField()).size.width, contentWidth - 111 - 9);
    textCell->label()->setText("");
    // The cell has already been laid out once, and new text in a label need not mark the cell
    // itself; without this, layoutIfNeeded could leave the old frames standing.
    textCell->setNeedsLayout();
    textCell->layoutIfNeeded();
    EXPECT_EQ(frameOf(textCell->textField()).origin.x, 9) << "an empty label gives the field its place";
    EXPECT_EQ(frameOf(textCell->textField()).size.width, contentWidth - 18);

    // Without pictures the slider is 22 narrower than the content, and each picture takes 32 more:
    // 22, 54, 86. One picture alone also moves the centre by half of that, 16, away from its side.
    // With W 300 and just the minimum picture, the width is 246 and the centre 166, so the slider
    // runs from 43 to 289; with neither it runs from 11 to 289.
    struct Case {
        bool min, max;
        CGFloat widthLess, shift;
    } cases[] = {{false, false, 22, 0}, {true, true, 86, 0}, {true, false, 54, 16}, {false, true, 54, -16}};
    // Any picture will do, as the layout depends on whether there is one: 4 by 4 pixels of 4 bytes
    // each, hence 16 bytes to a row. The 32 points set aside do not follow from its size.
    std::vector<std::uint8_t> pixels(4 * 4 * 4, 0xff);
    auto picture = UIImage::imageWithCGImage(CGImage::createWithRGBA(4, 4, pixels.data(), 16));
    for (const Case& c : cases) {
        // A new cell for each case, so no picture is left over from the one before.
        auto slider = make<SKPSSliderSpecifierViewCell>("PSSliderSpecifier");
        slider->setFrame(CGRectMake(0, 0, 300, 44));
        if (c.min) slider->minImage()->setImage(picture);
        if (c.max) slider->maxImage()->setImage(picture);
        slider->layoutIfNeeded();
        CGFloat W = slider->contentView()->bounds().size.width;
        EXPECT_EQ(frameOf(slider->slider()).size.width, W - c.widthLess) << c.min << c.max;
        EXPECT_EQ(slider->slider()->center().x, W / 2 + c.shift) << c.min << c.max;
        EXPECT_EQ(slider->minImage()->isHidden(), !c.min);
        EXPECT_EQ(slider->maxImage()->isHidden(), !c.max);
    }
}

} // namespace
} // namespace zd::test
