// The thread row: its height by preview, device and preference; where its
// labels, badge and icons go on phones and tablets in both orientations;
// what it shows of unread, replied, attached and polled threads; the whole
// count in the reply badge, however long; and the font sizes of each
// reading size.
#include "screens/forum/ThreadSummaryTableItem.h"
#include "screens/forum/tests/support/DataManagerFixture.h"

#include "core/addon/AddonReply.h"
#include "core/state/DataManager.h"
#include "lattice/controls/LTThumbView.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/tests/support/EmptyWindowApp.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

namespace keys = preference_keys;

// Builds thread rows directly, with no list screen behind them, and compares what each cell
// reports with tables of expected values. A test calls start() first to put up the device and
// orientation, then sets preferences through the inherited setPreference(), makes an item with
// thread(), changes its state and hands it to cellFor(), which returns a laid-out cell. Keep that
// order when adding cases: row width, fonts and avatar placement all vary with what was set up
// before the cell was built. The last test goes one step further and renders the cell, to check
// the text drawn and not only the label's frame.
class ThreadRowTest : public test::DataManagerFixture {
protected:
    // Can be called again within a test to change device; the loops below do so for each case.
    // Preferences live in the fixture's defaults, not in the driver, so a case sets the ones it
    // depends on.
    void start(bool tablet, bool landscape = false) {
        UITestDriver::Options options;
        options.profile = tablet ? UIDeviceProfile::tablet() : UIDeviceProfile::phone();
        options.orientation = landscape ? UIInterfaceOrientationLandscapeLeft : UIInterfaceOrientationPortrait;
        // The old application must be gone before the next one is built. Assigning alone would
        // construct the new driver first and destroy the old one afterwards, leaving two alive for
        // a moment.
        driver.reset();
        driver = std::make_unique<UITestDriver>(options);
        driver->start(make<test::EmptyWindowApp>());
    }

    // The width comes from rowWidth(), which takes no cell or table, so the device must already be
    // started. The height stays 65 even for items whose row would be taller; row heights are
    // checked through tableViewRowHeightForObject() instead. No table holds the cell, so layout is
    // run by hand, after the frame and the item are in place.
    Ref<ThreadSummaryTableItemCell> cellFor(const Ref<ThreadSummaryTableItem>& item) {
        Ref<ThreadSummaryTableItemCell> cell = make<ThreadSummaryTableItemCell>();
        cell->setFrame(CGRectMake(0, 0, ThreadSummaryTableItemCell::rowWidth(), 65));
        cell->setObject(item);
        cell->layoutSubviews();
        return cell;
    }

    // Passing std::nullopt and passing an empty string are different cases: the height test
    // expects 105 for the first and 65 for the second. Every call returns a new item, so state set
    // on one does not reach the next.
    static Ref<ThreadSummaryTableItem> thread(std::optional<std::string> summary = "A short preview.") {
        return ThreadSummaryTableItem::itemWithText("Planing end grain", std::move(summary), "oakley", "Today, 09:12", 0,
                                                    false, "zd://threadTableView/7");
    }

    std::unique_ptr<UITestDriver> driver;
    // Serves only as the table argument of the height call. It stays 320 points wide in the tablet
    // cases too, so the extra height expected there does not come from a wider table.
    Ref<UITableView> table = make<UITableView>(CGRectMake(0, 0, 320, 480));
};

TEST_F(ThreadRowTest, HeightFollowsPreviewAndDevice) {
    struct Case {
        const char* what;
        bool tablet, previewPreference, itemPreview;
        std::optional<std::string> summary;
        CGFloat height;
    };
    // A phone row is 65 points and a tablet row 75; a preview adds 40, giving 105 and 115. Either
    // the preference or the item's own flag is enough to ask for the preview, but a summary of
    // nothing but whitespace cancels it. A null summary does not cancel it.
    const Case cases[] = {
        {"previews off", false, false, false, "Text", 65},
        {"previews on", false, true, false, "Text", 105},
        {"item asks for its preview", false, false, true, "Text", 105},
        {"blank preview", false, true, false, " \t ", 65},
        {"empty preview", false, true, false, "", 65},
        {"null preview", false, true, false, std::nullopt, 105},
        {"tablet", true, false, false, "Text", 75},
        {"tablet with preview", true, true, false, "Text", 115},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.tablet);
        setPreference(keys::ShowThreadPreview, c.previewPreference);
        Ref<ThreadSummaryTableItem> item = thread(c.summary);
        item->setShowPreview(c.itemPreview);
        // The expected height also steers the label check that follows: anything above 75 is a row
        // with a preview, since 75 is the tallest row without one. With previews off the label
        // must be empty even though the item has a summary.
        EXPECT_EQ(ThreadSummaryTableItemCell::tableViewRowHeightForObject(*table, item), c.height);
        // A null preview gets the tall row but shows nothing.
        EXPECT_EQ(cellFor(item)->threadSummaryLabel()->text(),
                  c.height > 75 && c.summary ? *c.summary : std::string());
    }
}

TEST_F(ThreadRowTest, LayoutByDeviceOrientationAndAvatars) {
    // Where avatars is false the avatar rectangle is only a placeholder, because the test then
    // checks that the view is hidden and not where it lies.
    struct Case {
        const char* what;
        bool tablet, landscape, avatars;
        CGRect avatar, title, poster, date, badge;
    };
    // Phone portrait W = 320, landscape 480; tablet portrait 768, landscape 1024.
    const Case cases[] = {
        {"phone", false, false, true, CGRectMake(5, 5, 30, 30), CGRectMake(5, 40, 300, 20), CGRectMake(40, 5, 220, 16),
         CGRectMake(140, 21, 170, 16), CGRectMake(275, 3, 35, 16)},
        {"phone landscape", false, true, true, CGRectMake(5, 5, 30, 30), CGRectMake(5, 40, 460, 20),
         CGRectMake(40, 5, 380, 16), CGRectMake(300, 21, 160, 16), CGRectMake(435, 3, 35, 16)},
        {"phone without avatars", false, false, false, CGRectZero, CGRectMake(5, 40, 300, 20),
         CGRectMake(5, 5, 220, 16), CGRectMake(140, 21, 170, 16), CGRectMake(275, 3, 35, 16)},
        {"tablet", true, false, true, CGRectMake(5, 5, 40, 40), CGRectMake(5, 50, 748, 20), CGRectMake(50, 10, 329, 16),
         CGRectMake(384, 25, 364, 16), CGRectMake(723, 3, 35, 16)},
        {"tablet landscape", true, true, true, CGRectMake(5, 5, 40, 40), CGRectMake(5, 50, 1004, 20),
         CGRectMake(50, 10, 467, 16), CGRectMake(495, 25, 502, 16), CGRectMake(979, 3, 35, 16)},
        {"tablet without avatars", true, false, false, CGRectZero, CGRectMake(5, 50, 748, 20),
         CGRectMake(5, 10, 329, 16), CGRectMake(384, 25, 364, 16), CGRectMake(723, 3, 35, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.tablet, c.landscape);
        setPreference(keys::ShowAvatars, c.avatars);
        Ref<ThreadSummaryTableItem> item = thread();
        // Gives the badge something to show. Two digits fit its usual 35-point box, whose right
        // edge is 10 points in from the row's: 275 + 35 = 310 on a 320-point phone, 723 + 35 = 758
        // on a 768-point tablet.
        item->setThreadPosts("12");
        Ref<ThreadSummaryTableItemCell> cell = cellFor(item);
        // Compares exactly, without tolerance, and prints the actual frame on failure. The inner
        // trace adds the view's name to the device's.
        auto expectFrame = [](const Ref<UIView>& view, CGRect expected, const char* name) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(CGRectEqualToRect(view->frame(), expected))
                << view->frame().origin.x << "," << view->frame().origin.y << " " << view->frame().size.width << "x"
                << view->frame().size.height;
        };
        // Without avatars only the poster's name moves, from x 40 to 5 on the phone and from 50 to
        // 5 on the tablet, keeping its width. The title stays at its height, so the avatar's space
        // above it is not closed up.
        if (c.avatars) expectFrame(cell->threadAvatar(), c.avatar, "avatar");
        else EXPECT_TRUE(cell->threadAvatar()->isHidden());
        expectFrame(cell->threadTitleLabel(), c.title, "title");
        expectFrame(cell->threadPosterLabel(), c.poster, "poster");
        expectFrame(cell->threadDateLabel(), c.date, "date");
        expectFrame(cell->threadPosts(), c.badge, "badge");
    }
}

TEST_F(ThreadRowTest, BadgeTitleAndIconsShowTheThreadsState) {
    start(false);
    setPreference(keys::ShowAvatars, true);
    // A tint other than grey, so that the badge colours of unread and read threads can be told
    // apart below.
    data().setNavbarTint(UIColor::colorWithRed(0.5, 0.1, 0.1, 1));
    struct Case {
        const char* what;
        std::int32_t threadNew;
        bool isPM, announcement, attachment, poll;
        std::optional<std::string> posts;
        // Listed in the order the cell holds them, from right to left, 16 points apart: 260, 244,
        // 228. A message's unread or replied icon starts at 290, where a thread has its badge, and
        // moves the paperclip to 274; a read message keeps it at 260.
        std::vector<std::pair<std::string, CGFloat>> icons; // name, x
    };
    const Case cases[] = {
        {"read, no badge", 0, false, false, false, false, std::nullopt, {}},
        {"read thread", 0, false, false, false, false, "4", {}},
        {"unread thread", 1, false, false, false, false, "10K+", {}},
        {"announcement, attachment and poll", 0, false, true, true, true, "1",
         {{"exclamation.png", 260}, {"paperclip.png", 244}, {"poll.png", 228}}},
        {"unread message", 1, true, false, false, false, std::nullopt, {{"unread.png", 290}}},
        {"replied message with attachment", 2, true, false, true, false, std::nullopt,
         {{"replied.png", 290}, {"paperclip.png", 274}}},
        {"read message", 0, true, false, true, false, std::nullopt, {{"paperclip.png", 260}}},
    };
    // Carried through all the cases, so a badge, bold title or icon left over from an earlier one
    // shows up as a failure. It is never framed or laid out here, so the icon positions must be
    // right from setObject() alone.
    Ref<ThreadSummaryTableItemCell> reused = make<ThreadSummaryTableItemCell>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<ThreadSummaryTableItem> item = thread();
        item->setThreadNew(c.threadNew);
        item->setIsPM(c.isPM);
        item->setThreadAnnouncement(c.announcement);
        item->setHasAttachments(c.attachment);
        item->setHasPoll(c.poll);
        item->setThreadPosts(c.posts);
        // A fresh cell and one that showed every earlier case must agree.
        for (const Ref<ThreadSummaryTableItemCell>& cell : {cellFor(item), reused}) {
            // The fresh cell already took this item in cellFor(), so for it this is a second time
            // with the same item, which must not add the icons twice.
            cell->setObject(item);
            const Ref<UILabel>& badge = cell->threadPosts();
            if (c.posts) {
                EXPECT_FALSE(badge->isHidden());
                EXPECT_EQ(badge->text(), *c.posts);
                EXPECT_EQ(badge->backgroundColor(), c.threadNew > 0 ? data().navbarTint() : UIColor::grayColor());
            } else {
                EXPECT_TRUE(badge->isHidden());
            }
            // Only the value 1 makes the title bold; a replied message, with 2, keeps the plain
            // font.
            EXPECT_EQ(cell->threadTitleLabel()->font()->isBold(), c.threadNew == 1);
            // Stops the test on a mismatch, since the loop below indexes the cell's icons by the
            // expected count.
            ASSERT_EQ(cell->statusIcons().size(), c.icons.size());
            for (size_t i = 0; i < c.icons.size(); ++i) {
                EXPECT_EQ(cell->statusIcons()[i]->accessibilityLabel(), c.icons[i].first);
                EXPECT_EQ(cell->statusIcons()[i]->frame().origin.x, c.icons[i].second);
                EXPECT_EQ(cell->statusIcons()[i]->frame().size.width, 12);
            }
            EXPECT_EQ(cell->threadAvatar()->thumbURL(), "bundle://noavatar.png");
        }
    }
    Ref<ThreadSummaryTableItem> withAvatar = thread();
    withAvatar->setThreadAvatar("http://127.0.0.1/images/avatar/3.png");
    EXPECT_EQ(cellFor(withAvatar)->threadAvatar()->thumbURL(), "http://127.0.0.1/images/avatar/3.png");
}

TEST_F(ThreadRowTest, FontSizesFollowTheReadingSize) {
    start(false);
    struct Case {
        int preference;
        CGFloat title, summary, poster, date;
    };
    // Preferences 0 to 4 each have their own sizes. Values outside that range, here 7 and -1, must
    // give the same sizes as 2.
    const Case cases[] = {
        {0, 13, 9, 9, 8}, {1, 15, 11, 11, 10}, {2, 16, 13, 12, 12}, {3, 17, 15, 13, 14}, {4, 19, 17, 15, 16},
        {7, 16, 13, 12, 12}, {-1, 16, 13, 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preference);
        setPreference(keys::FontSize, c.preference);
        Ref<ThreadSummaryTableItem> item = thread();
        // Only an unread title follows the reading size, so the title column applies to this
        // state.
        item->setThreadNew(1);
        Ref<ThreadSummaryTableItemCell> cell = cellFor(item);
        EXPECT_EQ(cell->threadTitleLabel()->font()->pointSize(), c.title);
        EXPECT_EQ(cell->threadSummaryLabel()->font()->pointSize(), c.summary);
        EXPECT_EQ(cell->threadPosterLabel()->font()->pointSize(), c.poster);
        EXPECT_EQ(cell->threadDateLabel()->font()->pointSize(), c.date);
        // A read thread's title is plain 16 at every size.
        item->setThreadNew(0);
        // A second cell is built from the changed item. At preference 0 the unread title is 13
        // points while this one stays at 16.
        Ref<ThreadSummaryTableItemCell> read = cellFor(item);
        EXPECT_EQ(read->threadTitleLabel()->font()->pointSize(), 16);
    }
}

// The reply badge shows the whole count as the lists write it, the
// largest a reply holds too, inside its rounded box; a long count widens the
// box to the left, and the icons and the poster's name give way to it.
TEST_F(ThreadRowTest, TheReplyBadgeShowsTheWholeCountInsideItsBox) {
    struct Device {
        const char* name;
        bool tablet, landscape;
    };
    const Device devices[] = {{"phone", false, false}, {"phone landscape", false, true}, {"tablet", true, false}};
    for (const Device& device : devices) {
        start(device.tablet, device.landscape);
        setPreference(keys::ShowAvatars, true);
        // Both values are spelled as the same type because the loop deduces one element type from
        // the braces; mixed types would not compile.
        for (std::int64_t count : {std::int64_t{12}, std::int64_t{reply::kMaxCount}}) {
            const std::string posts = DataManager::parsePosts(count);
            SCOPED_TRACE(std::string(device.name) + ", " + posts);
            Ref<ThreadSummaryTableItem> item = thread();
            item->setThreadPosts(posts);
            // All three icons are switched on so that the whole run of them has to make room for
            // the badge.
            item->setThreadAnnouncement(true);
            item->setHasAttachments(true);
            item->setHasPoll(true);
            Ref<ThreadSummaryTableItemCell> cell = cellFor(item);
            // Records the drawing calls in place of pixels, so the text and its bounds can be read
            // back.
            Ref<CGContext> context = CGContext::createRecording(cell->bounds().size);
            cell->layer()->renderInContext(*context);

            const CGRect badge = cell->threadPosts()->frame();
            std::vector<CGDrawingRecord> drawn;
            for (const CGDrawingRecord& call : *context->recordedCalls())
                if (call.op == "showText" && CGRectIntersectsRect(call.deviceBounds, badge)) drawn.push_back(call);
            // Exactly one piece of text may touch the badge's box: none means the count was not
            // drawn, and a second means another label runs into it. The date stays out of it on
            // the phone, as the badge ends at 3 + 16 = 19 and the date starts at 21.
            ASSERT_EQ(drawn.size(), 1u);
            EXPECT_EQ(drawn[0].text, posts) << "the count is cut";
            EXPECT_GE(drawn[0].deviceBounds.origin.x, badge.origin.x);
            EXPECT_LE(CGRectGetMaxX(drawn[0].deviceBounds), CGRectGetMaxX(badge));
            EXPECT_LE(CGRectGetMaxX(badge), cell->bounds().size.width);
            EXPECT_FALSE(CGRectIntersectsRect(badge, cell->threadPosterLabel()->frame())) << "over the poster's name";
            // Without this check a cell with no icons would pass the loop below without comparing
            // anything.
            ASSERT_EQ(cell->statusIcons().size(), 3u);
            for (const Ref<UIImageView>& icon : cell->statusIcons())
                EXPECT_FALSE(CGRectIntersectsRect(badge, icon->frame())) << "over " << icon->accessibilityLabel();
        }
    }
}

} // namespace
} // namespace zd
