// The news screen against the demo forum: which section the path asks for,
// paging with Load More and the refresh of everything loaded, the section
// picker on a phone (turned or not) and a tablet, the menu's popover closed
// by a tap beside it, the article cell's layout, and the lines its title and
// summary show in every script.
#include "core/addon/AddonReply.h"
#include "core/addon/ZDAddonRequests.h"
#include "core/codecs/JSONAdditions.h"
#include "core/state/Preferences.h"
#include "lattice/tables/tests/RowInk.h"
#include "lattice/tables/LTListDataSource.h"
#include "lattice/views/LTImageView.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UITableView.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/forum/tests/support/ForumScreenFixture.h"
#include "screens/news/NewsScreens.h"
#include "screens/news/NewsSectionTableItem.h"
#include "screens/news/NewsSectionTableViewController.h"
#include "tools/demo-forum/SubscriptionNewsSeed.h"

#include <cmath>
#include <filesystem>

namespace zd {
namespace {

namespace keys = preference_keys;
namespace seed = demo_seed;

// Opens the news screen by its URL against the demo forum and checks what it asks for, how it
// pages and how it lays out. Most tests set the default section, page size or device profile
// first, open the screen through openNews(), wait until nothing is loading, then read the last
// request sent and the views on show. Two tests hand the screen a reply built in place so that the
// row's text is under their control, and two lay out an article cell with no screen at all.
// Requests are counted from a mark taken just before the action under test, so that a cancel can
// be shown to send nothing.
class NewsTest : public test::ForumScreenFixture {
protected:
    void SetUp() override {
        test::ForumScreenFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the lines below would go on to use a navigator that may not have been set up.
        if (HasFatalFailure()) return;
        registerNewsScreens();
        navigator->URLMap()->fromToViewController("zd://newsSection/(initWithSectionID:)",
                                                  "NewsSectionTableViewController");
    }

    // Gives null when the URL doesn't lead to this kind of screen, so callers assert on the result
    // before using it.
    Ref<NewsSectionTableViewController> openNews(const std::string& id) {
        auto screen = std::dynamic_pointer_cast<NewsSectionTableViewController>(
            navigator->openURLAction(LTURLAction::actionWithURLPath("zd://newsSection/" + id)));
        // Asking for the view makes the screen load it, as in UIKit, so the first request is under
        // way before the wait below looks at isLoading().
        if (screen) screen->view();
        wait(screen);
        return screen;
    }
    // A null screen counts as finished, which lets openNews() pass on a failed cast and leave the
    // report to its caller. Once nothing is loading, the run until idle lets the remaining work
    // settle before rows and frames are read. A timeout is recorded as a failure, but the test
    // carries on.
    void wait(const Ref<NewsSectionTableViewController>& screen) {
        EXPECT_TRUE(driver->runUntil([&] { return !screen || !screen->isLoading(); }, 20));
        driver->runUntilIdle();
    }
    // Hands back a copy of the list's items, articles first and the footer row last. It is empty
    // when the data source isn't a list.
    static std::vector<Ref<Object>> rows(const Ref<NewsSectionTableViewController>& screen) {
        auto list = std::dynamic_pointer_cast<LTListDataSource>(screen->dataSource());
        return list ? list->items() : std::vector<Ref<Object>>{};
    }
    // The footer is recognised by being the last row and a button item; with no rows, or another
    // kind of row at the end, the answer is null.
    static Ref<ButtonTableItem> footer(const Ref<NewsSectionTableViewController>& screen) {
        auto all = rows(screen);
        return all.empty() ? nullptr : std::dynamic_pointer_cast<ButtonTableItem>(all.back());
    }
    // Opens the picker and answers with the sections.
    void openPicker(const Ref<NewsSectionTableViewController>& screen) {
        screen->sectionsPressed();
        wait(screen);
        // Opening the picker sends a request of its own, so a test that counts requests must take
        // its mark after this helper returns. A failed assertion here leaves only the helper, not
        // the test that called it.
        ASSERT_EQ(field(lastRequest(), "cmd"), "get_cms_sections");
        ASSERT_TRUE(screen->sectionPickerController());
    }
};

TEST_F(NewsTest, ThePathsIdOrTheDefaultSectionIsAskedFor) {
    struct Case {
        const char* path;
        std::int64_t defaultSection;
        const char* sent;
        const char* title;
    };
    // A default of 0 means the data manager knows none, so -1 is sent as it stands. With a default
    // of 5 the path's -1 is replaced by 5, while a path that names section 3 wins over that same
    // default.
    const Case cases[] = {
        {"-1", 0, "-1", "Front Page"},
        {"-1", 5, "5", "Member Projects"},
        {"3", 5, "3", "Workshop News"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " with default " + std::to_string(c.defaultSection));
        // Must come before the screen is opened, because the section is worked out for the request
        // that goes out while it loads.
        data().setDefaultCMSSection(c.defaultSection);
        auto screen = openNews(c.path);
        ASSERT_TRUE(screen);
        Value sent = lastRequest();
        EXPECT_EQ(field(sent, "cmd"), "get_cms_section");
        EXPECT_EQ(field(sent, "sectionid"), c.sent);
        EXPECT_EQ(field(sent, "page"), "1");
        EXPECT_EQ(screen->navigationItem()->title(), c.title);
        EXPECT_EQ(alerts(), "");
    }
}

TEST_F(NewsTest, LoadMoreAppendsAndARefreshAsksForEverythingLoaded) {
    // With ten to a page, the forum's 25 articles arrive as 10, 10 and 5, so the third page is a
    // short one and the last.
    setPreference(keys::ThreadsPerFetch, 10);
    auto screen = openNews("-1");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->articles().size(), 10u);
    Ref<ButtonTableItem> more = footer(screen);
    ASSERT_TRUE(more);
    EXPECT_EQ(more->cButtonText(), "Load More Articles");
    EXPECT_EQ(more->caption(), "Viewing 10 of 25 articles.");
    auto first = std::dynamic_pointer_cast<NewsSectionTableItem>(rows(screen).front());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->URL(), "zd://threadTableView/1?cms=1");
    EXPECT_FALSE(first->newsImage().empty()) << "the first article has a picture";
    EXPECT_TRUE(driver->savePNG(test::picturePath("news.png")));

    // Each further page keeps the same page size and only raises the page number; a changed size
    // would shift the page borders and repeat or skip articles.
    for (int page = 2; page <= 3; ++page) {
        screen->loadMoreArticles();
        wait(screen);
        Value sent = lastRequest();
        EXPECT_EQ(field(sent, "page"), std::to_string(page));
        EXPECT_EQ(field(sent, "perpage"), "10");
    }
    EXPECT_EQ(screen->articles().size(), 25u);
    EXPECT_EQ(screen->currentPage(), 3);
    // 25 articles and one footer make 26. If the old footer stayed behind when a page was added,
    // the two loads would leave 28 rows.
    EXPECT_EQ(rows(screen).size(), 26u) << "one footer row only";
    // Once everything is loaded the footer row stays for its count but no longer offers the
    // button.
    EXPECT_FALSE(footer(screen)->hasButton());
    EXPECT_EQ(footer(screen)->caption(), "Viewing 25 of 25 articles.");

    screen->reloadPressed();
    wait(screen);
    Value sent = lastRequest();
    EXPECT_EQ(field(sent, "page"), "1");
    // The refresh multiplies the pages loaded by the page size, 3 × 10 = 30, and asks for them as
    // a single page 1. The size is the room those pages take, not the 25 articles they held.
    EXPECT_EQ(field(sent, "perpage"), "30");
    EXPECT_EQ(screen->articles().size(), 25u);
    // The request said page 1, yet the screen still counts three pages as loaded. Were it set back
    // to 1, the next Load More would ask for page 2 and add articles already in the list.
    EXPECT_EQ(screen->currentPage(), 3);
}

TEST_F(NewsTest, ThePickerCancelsOrTakesTheRowShownOrChosen) {
    // Naming a default gives the screen a known section to start from, one that isn't in the
    // wheel's first row, so a wheel that simply started at row 0 would be caught.
    data().setDefaultCMSSection(seed::WorkshopNewsSectionID);
    auto screen = openNews("-1");
    ASSERT_TRUE(screen);

    // Cancel: the sheet goes and nothing is sent.
    openPicker(screen);
    ASSERT_TRUE(screen->pickerSheet());
    EXPECT_TRUE(screen->pickerSheet()->isVisible());
    Ref<UIPickerView> wheel = screen->sectionPickerController()->pickerView();
    EXPECT_EQ(wheel->selectedRowInComponent(0), 1) << "the wheel starts at the section shown";
    EXPECT_TRUE(driver->savePNG(test::picturePath("picker-phone.png")));
    // Taken after the picker has fetched its sections, so the count can only grow through what
    // Cancel does.
    size_t mark = requestCount();
    ASSERT_TRUE(driver->tap("Cancel"));
    driver->runUntilIdle();
    EXPECT_EQ(requestCount(), mark);
    EXPECT_FALSE(screen->pickerSheet()->isVisible());
    // The screen was opened with -1 but now holds the id that stood for, and Cancel leaves it
    // alone.
    EXPECT_EQ(screen->sectionID(), seed::WorkshopNewsSectionID);

    // Done with the wheel unmoved: the section shown, from page 1.
    openPicker(screen);
    mark = requestCount();
    ASSERT_TRUE(driver->tap("Done"));
    wait(screen);
    // Done always loads the section, even when it is the one already shown, and does so with
    // exactly one request.
    ASSERT_EQ(requestCount(), mark + 1);
    EXPECT_EQ(field(lastRequest(), "sectionid"), std::to_string(seed::WorkshopNewsSectionID));

    // Done after choosing another row.
    openPicker(screen);
    // The wheel's row is tapped by its title. The run until idle then lets the wheel settle on the
    // new row before Done reads the choice.
    ASSERT_TRUE(driver->tap("Member Projects"));
    driver->runUntilIdle();
    ASSERT_TRUE(driver->tap("Done"));
    wait(screen);
    EXPECT_EQ(field(lastRequest(), "sectionid"), std::to_string(seed::MemberProjectsSectionID));
    // A change of section starts again at its first page, whatever page the former section had
    // reached.
    EXPECT_EQ(field(lastRequest(), "page"), "1");
    EXPECT_EQ(screen->sectionID(), seed::MemberProjectsSectionID);
    EXPECT_EQ(screen->navigationItem()->title(), "Member Projects");
}

// The phone's sheet keeps below the navigation bar and is as wide as the
// interface: the panel spans it with Done at its right edge and ends within
// it, opened in either orientation and turned while up. The sheet has no
// Cancel button of its own; Escape is the panel's.
TEST_F(NewsTest, OnAPhoneThePanelSpansItsSheetTurnedOrNotAndEscapeCancelsIt) {
    data().setDefaultCMSSection(seed::WorkshopNewsSectionID);
    auto screen = openNews("-1");
    ASSERT_TRUE(screen);
    struct Start {
        const char* name;
        UIInterfaceOrientation opened, turned;
    };
    // Each entry opens the sheet in one orientation and turns it to the other while it is up, so
    // both the first layout and the later one are checked, from upright to lying and back.
    const Start starts[] = {{"upright", UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeLeft},
                            {"lying", UIInterfaceOrientationLandscapeRight, UIInterfaceOrientationPortrait}};
    for (const Start& start : starts) {
        // The device is turned before the picker opens, so that the sheet is first laid out in
        // this orientation instead of being adjusted to it.
        driver->rotate(start.opened);
        driver->runUntilIdle();
        openPicker(screen);
        ASSERT_TRUE(screen->pickerSheet() && screen->pickerSheet()->isVisible());
        const Ref<ZDSectionPickerController>& panel = screen->sectionPickerController();
        // The first pass turns to the orientation already in force and so checks the sheet as it
        // opened; the second turns it for real.
        for (UIInterfaceOrientation now : {start.opened, start.turned}) {
            SCOPED_TRACE(std::string(start.name) + (now == start.opened ? ", as opened" : ", turned"));
            driver->rotate(now);
            driver->runUntilIdle();
            const CGRect sheet = screen->pickerSheet()->bounds();
            const CGRect frame = panel->view()->frame();
            EXPECT_EQ(frame.origin, CGPointZero);
            EXPECT_EQ(frame.size.width, sheet.size.width) << "the panel spans the sheet";
            // Together with the next check this nests the three: the wheel ends inside the panel
            // and the panel inside the sheet, so a lying phone's lower height cuts nothing off.
            EXPECT_LE(CGRectGetMaxY(frame), sheet.size.height) << "the panel ends within the sheet";
            EXPECT_LE(CGRectGetMaxY(panel->pickerView()->frame()), frame.size.height) << "the wheel ends within the panel";
            EXPECT_EQ(panel->pickerView()->frame().size.width, frame.size.width);
            // Done follows the right edge, so on a panel 320 wide it ends at 315 and moves out as
            // the panel widens. Cancel keeps its distance of 10 from the left in both
            // orientations.
            EXPECT_EQ(CGRectGetMaxX(panel->doneControl()->frame()), frame.size.width - 5) << "Done at the right edge";
            EXPECT_EQ(panel->cancelControl()->frame().origin.x, 10);
            const std::string picture = std::string("picker-phone-") + start.name + (now == start.opened ? "" : "-turned");
            EXPECT_TRUE(driver->savePNG(test::picturePath(picture + ".png")));
        }
        const size_t mark = requestCount();
        driver->pressKey(UIKey::Escape);
        // The sheet may take some time to go, so the test waits for it instead of looking once.
        ASSERT_TRUE(driver->runUntil([&] { return !screen->pickerSheet()->isVisible(); }, 20)) << "Escape cancels";
        driver->runUntilIdle();
        EXPECT_EQ(requestCount(), mark) << "a cancel asks for nothing";
        EXPECT_EQ(screen->sectionID(), seed::WorkshopNewsSectionID);
    }
    // Leaves the device upright whichever way the table's last entry ends.
    driver->rotate(UIInterfaceOrientationPortrait);
}

TEST_F(NewsTest, OnATabletThePickerStaysInAPopoverUntilDone) {
    // Set before the screen opens, so that the screen is built for a tablet and puts the panel in
    // a popover instead of a sheet.
    UIDevice::setProfile(UIDeviceProfile::tablet());
    auto screen = openNews("-1");
    ASSERT_TRUE(screen);
    openPicker(screen);
    ASSERT_TRUE(screen->popover());
    EXPECT_FALSE(screen->pickerSheet());
    EXPECT_TRUE(screen->popover()->isPopoverVisible());
    EXPECT_EQ(screen->popover()->popoverContentSize().width, 325);
    EXPECT_EQ(screen->popover()->popoverContentSize().height, 270);
    // The refusal is what keeps the panel up when something other than its own buttons asks to
    // close it.
    EXPECT_FALSE(screen->popoverControllerShouldDismissPopover(*screen->popover()));
    // The bar's buttons are off while the panel is up, so no second action can start beneath it;
    // closing the panel must turn them on again, as checked below.
    EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem()->isEnabled());
    EXPECT_TRUE(driver->savePNG(test::picturePath("picker-tablet.png")));
    // Calls the delegate method the panel's Done leads to, with false for not cancelled. The wheel
    // hasn't moved, so the row it started on is taken.
    screen->sectionDone(false);
    wait(screen);
    EXPECT_FALSE(screen->popover()->isPopoverVisible());
    EXPECT_TRUE(screen->navigationItem()->rightBarButtonItem()->isEnabled());
    // The screen was opened with -1, but a choice from the wheel is sent as that section's own id.
    EXPECT_EQ(field(lastRequest(), "sectionid"), std::to_string(seed::FrontPageSectionID));
}

// The panel is kept up against a stray tap beside it, but Escape is its
// Cancel: the section stays and the bar's buttons come back.
TEST_F(NewsTest, OnATabletEscapeCancelsThePickerWhichATapBesideLeavesOpen) {
    UIDevice::setProfile(UIDeviceProfile::tablet());
    auto screen = openNews("-1");
    ASSERT_TRUE(screen);
    const std::int64_t section = screen->sectionID();
    openPicker(screen);
    driver->runUntilIdle();
    ASSERT_TRUE(screen->popover() && screen->popover()->isPopoverVisible());
    const size_t mark = requestCount();

    // A point near the left edge and low on the screen, away from the popover.
    driver->tapAt(CGPointMake(10, 900));
    driver->runUntilIdle();
    EXPECT_TRUE(screen->popover()->isPopoverVisible()) << "a tap beside does not close the picker";
    EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem()->isEnabled());

    driver->pressKey(UIKey::Escape);
    ASSERT_TRUE(driver->runUntil([&] { return !screen->popover()->isPopoverVisible(); }, 120));
    driver->runUntilIdle();
    EXPECT_TRUE(screen->navigationItem()->rightBarButtonItem()->isEnabled());
    // The back button is given back along with the bar's own buttons; if it stayed hidden, the
    // user would have no arrow to leave by after a cancel.
    EXPECT_FALSE(screen->navigationItem()->hidesBackButton());
    EXPECT_EQ(screen->sectionID(), section);
    EXPECT_EQ(requestCount(), mark) << "a cancel asks for nothing";
    EXPECT_TRUE(driver->savePNG(test::picturePath("picker-after-escape-tablet.png")));
}

TEST_F(NewsTest, OnATabletATapBesideTheMenuGivesTheButtonsBack) {
    UIDevice::setProfile(UIDeviceProfile::tablet());
    auto screen = openNews("-1");
    ASSERT_TRUE(screen);
    const size_t mark = requestCount();
    screen->multiButtonPressed();
    driver->runUntilIdle();
    // The test holds its own reference because the screen drops its one when the menu closes. The
    // wait below still asks this menu whether it is visible, after screen->menu() has become null.
    Ref<UIActionSheet> menu = screen->menu();
    ASSERT_TRUE(menu && menu->isVisible());
    EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem()->isEnabled());
    EXPECT_TRUE(screen->navigationItem()->hidesBackButton());
    // The menu hangs from the Action button and leaves Exit in sight.
    Ref<UIView> exit = driver->findView("Exit"), sections = driver->findView("Sections");
    ASSERT_TRUE(exit && sections);
    // Both frames are converted with a null target, which in UIKit means the window's coordinates,
    // so views from different parents can be compared.
    CGRect menuFrame = menu->convertRectToView(menu->bounds(), nullptr);
    CGRect exitFrame = exit->convertRectToView(exit->bounds(), nullptr);
    EXPECT_FALSE(CGRectIntersectsRect(menuFrame, exitFrame));
    // Half of the tablet's upright width of 768 is 384, so a menu starting beyond that lies in the
    // right half.
    EXPECT_GT(menuFrame.origin.x, 768 / 2) << "on the right, under Action";
    EXPECT_GE(menuFrame.origin.y, 44) << "under the bar";
    EXPECT_TRUE(driver->savePNG(test::picturePath("menu-open-tablet.png")));

    // Bottom left, far from the popover under the button at the top right.
    driver->tapAt(CGPointMake(10, 470));
    ASSERT_TRUE(driver->runUntil([&] { return !menu->isVisible(); }, 20));
    driver->runUntilIdle();
    EXPECT_TRUE(screen->navigationItem()->rightBarButtonItem()->isEnabled());
    EXPECT_FALSE(screen->navigationItem()->hidesBackButton());
    EXPECT_FALSE(screen->menu()) << "the menu is let go";
    EXPECT_EQ(requestCount(), mark) << "the tap beside is a cancel";
    EXPECT_TRUE(driver->savePNG(test::picturePath("menu-after-tap-beside-tablet.png")));
}

TEST_F(NewsTest, TheArticleCellMakesRoomForWhatTheArticleHas) {
    struct Case {
        const char* name;
        const char* summary;
        const char* image;
        CGFloat x;
        bool summaryShown;
    };
    // A picture pushes the text from 5 to 85 points from the left, with or without a summary. The
    // case without a summary expects its label to have no height.
    const Case cases[] = {
        {"picture and summary", "A short summary of the article.", "http://127.0.0.1/p.png", 85, true},
        {"summary only", "A short summary of the article.", "", 5, true},
        {"picture only", "", "http://127.0.0.1/p.png", 85, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = NewsSectionTableItem::itemWithTitle("Workshop open day", c.summary, "12 Mar 2026", "zd://x");
        item->setNewsImage(c.image);
        auto cell = make<NewsSectionTableItemCell>();
        cell->setFrame(CGRectMake(0, 0, 320, NewsSectionTableItemCell::kRowHeight));
        // The item goes in before the layout, because the layout depends on which of picture and
        // summary the item has.
        cell->setObject(item);
        cell->layoutSubviews();
        EXPECT_EQ(cell->titleLabel()->frame().origin.x, c.x);
        EXPECT_EQ(cell->titleLabel()->frame().origin.y, 2);
        EXPECT_EQ(cell->summaryLabel()->frame().size.height > 0, c.summaryShown);
        if (c.summaryShown) {
            // The summary begins exactly where the title ends, so a title that takes more lines
            // moves it down.
            EXPECT_EQ(cell->summaryLabel()->frame().origin.y, CGRectGetMaxY(cell->titleLabel()->frame()));
        }
        // The first character of the image text is zero only when there is no text, so an image
        // view is expected just when the case names a picture.
        EXPECT_EQ(cell->currentImageView() != nullptr, *c.image != 0);
        if (cell->currentImageView()) {
            EXPECT_EQ(cell->currentImageView()->frame(), CGRectMake(2, 2, 84, 84));
        }
        const CGRect date = cell->dateLabel()->frame();
        // The date is pinned to the bottom right corner of the content view: it ends 5 points from
        // the right edge and starts 14 above the bottom. Measuring from the content view keeps
        // this true at any row width.
        EXPECT_EQ(CGRectGetMaxX(date), cell->contentView()->bounds().size.width - 5);
        EXPECT_EQ(date.origin.y, cell->contentView()->bounds().size.height - 14);
    }
}

// The article as the forum sends it, titled and summarised in each script:
// the title's box is sized for two lines of bold 14 over a summary, and for
// the lines that fit in 64 points without one; the summary's for the whole
// lines that fit between it and the date. Each shows the lines its box holds, whatever fallback font draws
// them, and no line outside it, on a phone and a tablet, with a picture or
// not.
TEST_F(NewsTest, AnArticleRowShowsTheLinesItsBoxesHoldInEveryScript) {
    struct Layout {
        const char* name;
        bool longTitle, summary, image;
        int titleLines, summaryLines;
        const char* picture; // of the phone's row, in Chinese and Hebrew
    };
    // With a summary, the title and summary share five lines: two and three, or one and four.
    // Without one, the title may take four. A picture narrows the boxes but leaves these counts as
    // they are.
    const Layout layouts[] = {
        {"title and summary", true, true, false, 2, 3, "article"},
        {"title, summary and picture", true, true, true, 2, 3, nullptr},
        {"short title and summary", false, true, false, 1, 4, "article-short-title"},
        {"title alone", true, false, false, 4, 0, "article-title-alone"},
        {"title alone beside a picture", true, false, true, 4, 0, nullptr},
    };
    for (bool tablet : {false, true}) {
        UIDevice::setProfile(tablet ? UIDeviceProfile::tablet() : UIDeviceProfile::phone());
        auto screen = openNews("-1");
        ASSERT_TRUE(screen);
        ASSERT_FALSE(screen->articles().empty());
        for (const Layout& layout : layouts)
            for (const test::ScriptText& script : test::scriptTexts()) {
                SCOPED_TRACE(std::string(tablet ? "tablet, " : "phone, ") + layout.name + ", " + script.script);
                // Starts from an article the screen holds, so the fields not set here stay as the
                // forum sends them. From the second round on, that article is the one the previous
                // round put in, so title, preview and image must each be set or erased every time,
                // or a picture would linger into a layout without one.
                Value article = screen->articles()[0];
                article.set("title", layout.longTitle ? script.text : std::string("Workshop open day"));
                article.set("preview", layout.summary ? script.text : std::string());
                if (layout.image) article.set("image", forum->baseURL() + "/images/photo/1.png");
                else article.mutableDictionary().erase("image");
                // The total matches the one article sent, so the list has nothing more to load.
                const Dictionary data{{"articles", Array{article}}, {"total_articles", 1}};
                const Value reply = Dictionary{{"success", true}, {"data", data}};
                // The reply is written out as JSON and parsed again, so it reaches the screen in
                // the form a forum's answer would. The request is built only to tell the screen
                // which mode is being answered; LoadSection replaces the list instead of adding to
                // it.
                screen->addonReplySucceeded(
                    *ZDAddonRequests::makeRequest(NewsSectionTableViewController::LoadSection, "get_cms_section"),
                    AddonReply::parse(JSONRepresentation(reply).value_or("")));
                driver->runUntilIdle();
                auto cell = std::dynamic_pointer_cast<NewsSectionTableItemCell>(
                    screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
                ASSERT_TRUE(cell);
                // Shows that the table has given the row its full width; the line counts below
                // would mean little on a cell of another width.
                ASSERT_EQ(cell->frame().size.width, UIDevice::currentDevice()->profile().screenSize.width);
                const Ref<UILabel>& title = cell->titleLabel();
                // Compared with a small tolerance, since the height is a product of fractional
                // line heights. A box that isn't a whole number of lines would cut one through.
                EXPECT_NEAR(title->frame().size.height, layout.titleLines * title->font()->lineHeight(), 1e-6);
                // The long text must not fit, otherwise a full box would prove nothing; the short
                // title must fit in its single line.
                EXPECT_EQ(test::overflows(*title), layout.longTitle);
                EXPECT_EQ(test::lineFaults(*title, layout.titleLines, *cell), "") << "the title";
                const Ref<UILabel>& summary = cell->summaryLabel();
                EXPECT_NEAR(summary->frame().size.height, layout.summaryLines * summary->font()->lineHeight(), 1e-6);
                // With no summary the expected height above is zero lines, and there is no text to
                // look at.
                if (layout.summaryLines) {
                    EXPECT_TRUE(test::overflows(*summary));
                    EXPECT_EQ(test::lineFaults(*summary, layout.summaryLines, *cell), "") << "the summary";
                }
                if (!tablet && layout.picture && script.picture) {
                    EXPECT_TRUE(test::savePicture(
                        *cell, test::picturePath(std::string(layout.picture) + "-" + script.picture + ".png")));
                }
            }
        // Takes the phone's screens down before the next round switches the profile, so the
        // tablet's screen is opened afresh.
        navigator->removeAllViewControllers();
        driver->runUntilIdle();
    }
}

// The article's title and summary draw each line they show whole, marks
// and all, as the section's list draws the row: a long title's two lines
// over three of summary, and a short title's one over four.
TEST_F(NewsTest, AnArticleRowDrawsEachLineWholeWithItsMarks) {
    auto screen = openNews("-1");
    ASSERT_TRUE(screen);
    ASSERT_FALSE(screen->articles().empty());
    struct Layout {
        const char* name;
        bool longTitle;
        int titleLines, summaryLines;
    };
    for (const Layout& layout : {Layout{"title and summary", true, 2, 3}, Layout{"short title and summary", false, 1, 4}}) {
        SCOPED_TRACE(layout.name);
        const std::string longText = test::scriptTexts()[0].text;
        Value article = screen->articles()[0];
        article.set("title", layout.longTitle ? longText : std::string("Workshop open day"));
        article.set("preview", longText);
        // Without a picture the text has the row's whole width, whatever the demo article came
        // with.
        article.mutableDictionary().erase("image");
        const Dictionary data{{"articles", Array{article}}, {"total_articles", 1}};
        const Value reply = Dictionary{{"success", true}, {"data", data}};
        screen->addonReplySucceeded(*ZDAddonRequests::makeRequest(NewsSectionTableViewController::LoadSection, "get_cms_section"),
                                    AddonReply::parse(JSONRepresentation(reply).value_or("")));
        driver->runUntilIdle();
        auto cell = std::dynamic_pointer_cast<NewsSectionTableItemCell>(
            screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
        ASSERT_TRUE(cell);
        // Fatal, because the checks below are told how many lines each box holds and would report
        // false faults if the boxes had another size.
        ASSERT_NEAR(cell->titleLabel()->frame().size.height, layout.titleLines * cell->titleLabel()->font()->lineHeight(), 1e-6);
        ASSERT_NEAR(cell->summaryLabel()->frame().size.height,
                    layout.summaryLines * cell->summaryLabel()->font()->lineHeight(), 1e-6);
        // The long text has sized the boxes once; each script's marked words are then checked in
        // those same boxes, for the title and the summary alike.
        for (const test::MarkedWords& words : test::markedWords()) {
            SCOPED_TRACE(words.script);
            EXPECT_EQ(test::markFaults(*cell->titleLabel(), layout.titleLines, *cell, words), "") << "the title";
            EXPECT_EQ(test::markFaults(*cell->summaryLabel(), layout.summaryLines, *cell, words), "") << "the summary";
        }
    }
}

// However its title wraps, in any script, the row shows two lines of
// title at most and under them the whole lines of summary that fit above
// the date: a title of two lines leaves the summary a line less, and no
// line runs into the date.
TEST_F(NewsTest, TheArticleCellKeepsItsTextAboveTheDate) {
    const std::string latin = "Not an expert, but I have made every mistake at least once. Slow down at the end of the cut "
                              "and let the tool do the work. Let us know how it goes, and post a picture of the result.";
    const std::string hebrew = "שלום לכולם, אני חדש בפורום ובנגרות בכלל. ניסיתי להדביק שני קרשים של אלון בקצוות שלהם, "
                               "והחיבור נשבר אחרי שבוע בלבד. קראתי שהקצוות של העץ סופגים את הדבק כמו קש.";
    const std::string chinese = "木材会随着空气湿度的变化而收缩和膨胀，这是每一个木工都必须面对的问题。径向的变化大约是弦向的一半，"
                                "而纵向几乎可以忽略不计。所以在做桌面的时候，一定要给木板留出活动的空间。";
    const std::string picture = "http://127.0.0.1/p.png";
    struct Case {
        const char* name;
        std::string title, summary, image;
        int titleLines;
    };
    // Every summary is long enough to fill its box, so the number of lines shown depends on the
    // room the title leaves. The last case has no picture and so has wider lines to fill.
    const Case cases[] = {
        {"Latin, a title of one line", "Workshop open day", latin, picture, 1},
        {"Latin, a title of two lines", "Workshop open day moves to Saturday, same time and place", latin, picture, 2},
        {"Hebrew, a title of two lines", "איזה דבק הכי טוב לקצוות של עץ? שאלה של מתחיל בנגרות", hebrew, picture, 2},
        {"Arabic, a title of two lines", "ارتفاع طاولة العمل: عند المرفق أم عند المعصم؟ أريد رأيكم", hebrew, picture, 2},
        {"Chinese, a title of two lines, no picture",
         "木材的收缩与膨胀：一张速查表，适合所有木工爱好者在潮湿的季节里参考使用，也适合新手", chinese, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = NewsSectionTableItem::itemWithTitle(c.title, c.summary, "16 Dec 2026", "zd://x");
        item->setNewsImage(c.image);
        auto cell = make<NewsSectionTableItemCell>();
        cell->setFrame(CGRectMake(0, 0, 320, NewsSectionTableItemCell::kRowHeight));
        cell->setObject(item);
        cell->layoutSubviews();
        const CGRect title = cell->titleLabel()->frame(), summary = cell->summaryLabel()->frame();
        const CGRect date = cell->dateLabel()->frame();
        const CGFloat titleLine = cell->titleLabel()->font()->lineHeight();
        const CGFloat summaryLine = cell->summaryLabel()->font()->lineHeight();
        // The title's box fits its text: a one-line title gets one line's height, not the two it
        // might have had, and the rest goes to the summary.
        EXPECT_EQ(title.size.height, c.titleLines * titleLine);
        EXPECT_EQ(summary.origin.y, CGRectGetMaxY(title));
        // The height divided by the line height must come out whole; 2.5, say, would mean a line
        // cut in half.
        const double lines = summary.size.height / summaryLine;
        EXPECT_EQ(lines, std::round(lines)) << "whole lines of summary";
        EXPECT_GE(lines, 2);
        EXPECT_LE(CGRectGetMaxY(summary), date.origin.y) << "the summary ends above the date";
        // With the check before it, this fixes the count from both sides. If the summary began at
        // 40 with lines of 15 and the date at 74, two lines would end at 70 and a third at 85, so
        // two is the only count that passes both.
        EXPECT_GT(CGRectGetMaxY(summary) + summaryLine, date.origin.y) << "and shows every line that fits there";
    }
}

} // namespace
} // namespace zd
