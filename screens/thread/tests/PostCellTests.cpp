// The post cell: row heights by case, reading fonts, the bar of actions by
// post, engine, add-on version and options (and its wrapping), its buttons
// and tick reaching the screen, thumbnails and their notification, the
// avatar's profile address and presence marks, the tablet's title clear of
// the avatar and the menu arrow in either direction, and pictures of a post
// on a phone and a tablet.
#include "lattice/controls/LTThumbView.h"
#include "lattice/tables/tests/RowInk.h"
#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/text/LTStyledImageNode.h"
#include "lattice/text/LTStyledText.h"
#include "lattice/views/LTImageView.h"
#include "lattice/views/LTSheetValues.h"
#include "lattice/views/LTStyledTextLabel.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableView.h"
#include "screens/thread/PostThumbView.h"
#include "platform/ui/UIWebView.h"
#include "screens/thread/PostVideoTemplate.h"
#include "screens/thread/tests/PostFixtures.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

using PostCellTest = test::PostScreenTest;

// Builds posts, shows them on a test screen and checks the cells that result: row heights, frames,
// fonts, the action bar, thumbnails, taps and drawn ink. The fixture's data object holds the
// forum's platform, version, login and options, which the cells read, so a test sets them before
// it shows or measures a post. After each showing the cell is fetched again from the screen. Taps
// go through the driver and come back as strings in the screen's action list or as an opened
// address. Tests of other devices and orientations make their own screen for each case.
std::vector<std::string> pictures(int count, const char* kind) {
    std::vector<std::string> list;
    for (int i = 0; i < count; ++i) list.push_back("http://127.0.0.1:9/" + std::string(kind) + std::to_string(i) + ".jpg");
    return list;
}

// The bar's buttons, left to right within each row, top row first.
std::vector<std::string> barTitles(const UIView& bar) {
    // The subviews come in the order the bar adds its buttons, which is right to left, so they are
    // collected and sorted by position.
    std::vector<Ref<UIButton>> buttons;
    for (const Ref<UIView>& view : bar.subviews())
        if (auto button = std::dynamic_pointer_cast<UIButton>(view)) buttons.push_back(button);
    // Buttons of one row share the same y exactly, so comparing y first and then x gives reading
    // order.
    std::sort(buttons.begin(), buttons.end(), [](const Ref<UIButton>& a, const Ref<UIButton>& b) {
        const CGPoint p = a->frame().origin, q = b->frame().origin;
        return p.y != q.y ? p.y < q.y : p.x < q.x;
    });
    std::vector<std::string> titles;
    for (const Ref<UIButton>& button : buttons) titles.push_back(button->titleForState(UIControlStateNormal));
    return titles;
}

// The tick is recognised by being a thumbnail view, where the actions are buttons. It lives in the
// bar, so with the bar closed there is none and the result is null.
Ref<UIView> tickOf(const PostTableItemCell& cell) {
    if (!cell.buttonBar()) return nullptr;
    for (const Ref<UIView>& view : cell.buttonBar()->subviews())
        if (std::dynamic_pointer_cast<LTThumbView>(view)) return view;
    return nullptr;
}

TEST_F(PostCellTest, RowHeightsCountBodyLikesThumbnailsAndVideo) {
    UITableView& table = *screen->tableView();
    struct Case {
        const char* name;
        bool attachments;
        int images, thumbnails;
        const char* likes;
        const char* video;
        CGFloat extra; // beyond the 100 of the header and the likes' own height
    };
    // The grid has three columns and takes 85 a row plus 20. Seven thumbnails fill three rows, 3 *
    // 85 + 20 = 275, and four fill two, 190. The shorter of the two lists decides, so thumbnails
    // without images add nothing. A video adds 210, but a template that asks for a string is not
    // used and adds no height.
    const Case cases[] = {
        {"nothing but the header", true, 0, 0, nullptr, nullptr, 0},
        {"seven thumbnails", true, 7, 7, nullptr, nullptr, 3 * 85 + 20},
        {"attachments turned off", false, 7, 7, nullptr, nullptr, 0},
        {"fewer thumbnails than images", true, 7, 4, nullptr, nullptr, 2 * 85 + 20},
        {"thumbnails without images", true, 0, 3, nullptr, nullptr, 0},
        {"likes", true, 0, 0, "<b>ann</b> and <b>bo</b> like this", nullptr, 0},
        {"a video", true, 0, 0, nullptr, "<iframe width=\"%f\" height=\"%d\" data=\"%f %d\"></iframe>", 210},
        {"a video template with a string", true, 0, 0, nullptr, "<iframe src=\"%s\" %f %d %f %d></iframe>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data->setShowAttachments(c.attachments);
        // The body is empty, so whatever exceeds the header's 100 comes from the part the case
        // adds.
        auto post = PostTableItem::itemWithText("", nullptr, "ann", "7", "now", false, "", pictures(c.images, "full"),
                                                pictures(c.thumbnails, "thumb"), 1);
        if (c.likes) post->setLikesText(LTStyledText::textFromXHTML(c.likes));
        if (c.video) post->setArticleVideo(c.video);
        // Measuring also sets the width and the font of the likes text. Its height is therefore
        // read afterwards, when it is the height the row was measured with.
        const CGFloat height = PostTableItemCell::tableViewRowHeightForObject(table, post);
        const CGFloat likes = post->likesText() ? post->likesText()->height() : 0;
        if (c.likes) {
            EXPECT_GT(likes, 0);
            EXPECT_EQ(post->likesText()->width(), 295);
            EXPECT_EQ(post->likesText()->font()->pointSize(), 10);
        }
        EXPECT_EQ(height, 100 + likes + c.extra);
    }

    // A body is measured in the width its label draws it in: the label's
    // 305 on a phone held upright, less its inset of 5 on each side.
    auto post = test::samplePost(1, "Some words of a body that runs over a line or two on a phone held upright.");
    const CGFloat height = PostTableItemCell::tableViewRowHeightForObject(table, post);
    EXPECT_EQ(post->postBody()->width(), 295);
    EXPECT_GT(post->postBody()->height(), 0);
    // With no likes, thumbnails or video, the row is just the header's 100 and the body.
    EXPECT_EQ(height, 100 + post->postBody()->height());

    // A tablet's header and video are taller.
    UIDevice::setProfile(UIDeviceProfile::tablet());
    auto article = PostTableItem::itemWithText("", nullptr, "", "", "", false, "", {}, {}, 2);
    article->setArticleVideo("<iframe width=\"%f\" height=\"%d\" data=\"%f %d\"></iframe>");
    // The profile is global, so the row is measured between the two switches and the phone is back
    // before the result is checked.
    const CGFloat tablet = PostTableItemCell::tableViewRowHeightForObject(table, article);
    UIDevice::setProfile(UIDeviceProfile::phone());
    // The same empty post with a video would be 100 + 210 on the phone.
    EXPECT_EQ(tablet, 200 + 410);
}

TEST_F(PostCellTest, ReadingFontsFollowTheFontSizePreference) {
    struct Case {
        int preference;
        CGFloat body, date;
    };
    // A preference n from 0 to 4 gives a body of 10 + 2n points and a date two points smaller, so
    // 3 gives 16 and 14. The unknown value 9 falls back to the sizes of 2.
    for (const Case& c : {Case{0, 10, 8}, Case{1, 12, 10}, Case{2, 14, 12}, Case{3, 16, 14}, Case{4, 18, 16},
                          Case{9, 14, 12}}) {
        SCOPED_TRACE(c.preference);
        data->setFontSize(c.preference);
        auto post = test::samplePost(1);
        // Measuring the row is what gives the body its font, so no cell is needed for this check.
        PostTableItemCell::tableViewRowHeightForObject(*screen->tableView(), post);
        EXPECT_EQ(post->postBody()->font()->pointSize(), c.body);
        // A new cell for each size, made after the preference was set, so no font from the size
        // before can remain.
        auto cell = make<PostTableItemCell>();
        cell->setObject(post);
        EXPECT_EQ(cell->postTitleLabel()->font()->pointSize(), c.body);
        EXPECT_TRUE(cell->postTitleLabel()->font()->isBold());
        EXPECT_EQ(cell->postDateLabel()->font()->pointSize(), c.date);
    }
}

TEST_F(PostCellTest, TheBarOffersThePostsActionsAndWrapsAtTheScreensWidth) {
    struct Case {
        const char* name;
        const char* platform;
        const char* version;
        bool loggedIn, deleted, likes, hideReport;
        std::vector<std::string> titles;
        CGFloat height;
    };
    // Titles are listed as they are read on screen, so the five of the first case are a row of
    // three and a row of two, 50 high each. Deleting a post removes Edit and Quote, which leaves
    // the other cases in one row. Report needs a login and add-on version 1.6.1 on vb38 or 1.2.1
    // on phpbb30, while xen10 has it at 1.0.0 already. The last button says Thank on vb38 and Like
    // on the other two, and turns to Unthank or Unlike once used.
    const Case cases[] = {
        {"everything, on vBulletin", "vb38", "1.6.1", true, false, false, false,
         {"Thank", "Edit", "Quote", "Share", "Report"}, 100},
        {"a deleted post", "vb38", "1.6.1", true, true, false, false, {"Share", "Report", "Thank"}, 50},
        {"already thanked", "vb38", "1.6.1", true, true, true, false, {"Share", "Report", "Unthank"}, 50},
        {"XenForo", "xen10", "1.0.0", true, true, false, false, {"Share", "Report", "Like"}, 50},
        {"already liked on XenForo", "xen10", "1.0.0", true, true, true, false, {"Share", "Report", "Unlike"}, 50},
        {"an add-on before reports", "vb38", "1.6.0", true, true, false, false, {"Share", "Thank"}, 50},
        {"phpBB before reports", "phpbb30", "1.2.0", true, true, false, false, {"Share", "Like"}, 50},
        {"phpBB with reports", "phpbb30", "1.2.1", true, true, false, false, {"Share", "Report", "Like"}, 50},
        {"logged out", "vb38", "1.6.1", false, true, false, false, {"Share", "Thank"}, 50},
        {"reports hidden by the build", "vb38", "1.6.1", true, true, false, true, {"Share", "Thank"}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data->data->setForumPlatform(c.platform);
        data->data->setForumVersion(c.version);
        data->data->setLoggedIn(c.loggedIn);
        Dictionary options;
        if (c.hideReport) options.set("ZD_HIDE_REPORT", true);
        // The options are replaced whole in each case, so a hidden Report does not carry over into
        // the next one.
        data->data->setOptions(Value(std::move(options)));
        auto post = test::samplePost(42);
        post->setPostDeleted(c.deleted);
        // Set in every case, logged out too, so the Thank or Like button is expected throughout
        // and only its wording changes.
        post->setCanLike(true);
        post->setLikes(c.likes);
        showPosts({post});
        PostTableItemCell* cell = screen->cellAt(0);
        ASSERT_TRUE(cell);
        cell->toggleButtonBar();
        ASSERT_TRUE(cell->buttonBar());
        EXPECT_EQ(barTitles(*cell->buttonBar()), c.titles);
        const CGRect bar = cell->buttonBar()->frame();
        EXPECT_EQ(bar.size.height, c.height);
        EXPECT_EQ(bar.size.width, 320);
        // The bar's frame is in the same coordinates as the cell's, not inside the cell. It starts
        // 65 below the cell's top, right under the header.
        EXPECT_EQ(bar.origin.y, cell->frame().origin.y + 65);
        cell->toggleButtonBar();
        EXPECT_FALSE(cell->buttonBar());
    }

    // On the phone held upright the fourth button starts a second row at
    // the right, and Share follows it there.
    data->data->setForumPlatform("vb38");
    data->data->setForumVersion("1.6.1");
    data->data->setLoggedIn(true);
    data->data->setOptions(Value(Dictionary()));
    auto post = test::samplePost(42);
    post->setCanLike(true);
    showPosts({post});
    PostTableItemCell* cell = screen->cellAt(0);
    cell->toggleButtonBar();
    std::vector<CGRect> frames;
    // Left unsorted on purpose: the order of the subviews shows in which order the buttons are
    // placed.
    for (const Ref<UIView>& view : cell->buttonBar()->subviews())
        if (std::dynamic_pointer_cast<UIButton>(view)) frames.push_back(view->frame());
    // Buttons are 80 wide and step left by 90: 235, 145, 55. The next would start at -35, off the
    // screen, so it goes back to 235 in a row 50 lower, and the fifth follows at 145.
    const std::vector<CGRect> expected = {CGRectMake(235, 10, 80, 30), CGRectMake(145, 10, 80, 30),
                                          CGRectMake(55, 10, 80, 30), CGRectMake(235, 60, 80, 30),
                                          CGRectMake(145, 60, 80, 30)};
    EXPECT_EQ(frames, expected);
}

TEST_F(PostCellTest, ABarOpeningBelowTheVisibleRowsIsScrolledIntoSight) {
    std::vector<Ref<PostTableItem>> posts;
    for (int i = 1; i <= 8; ++i) posts.push_back(test::samplePost(i));
    showPosts(posts);
    UITableView& table = *screen->tableView();
    // The fifth post's header just at the bottom edge: its bar would open
    // below what the list shows.
    const CGRect row = table.rectForRowAtIndexPath({0, 4});
    // Puts the bottom edge of the visible part 60 below the row's top. The header is 65 high and
    // the bar begins where it ends, so the whole bar would open 5 points or more out of sight.
    table.setContentOffset(CGPointMake(0, row.origin.y + 60 - table.bounds().size.height));
    driver->runUntilIdle();
    // Guards the setup: if the rows all fitted, or the fifth were too near the top, the list would
    // not need to scroll and the test would show nothing.
    ASSERT_GT(table.contentOffset().y, 0);
    PostTableItemCell* cell = screen->cellAt(4);
    ASSERT_TRUE(cell);
    cell->toggleButtonBar();
    driver->runUntilIdle();
    ASSERT_TRUE(cell->buttonBar());
    // The table's bounds start at its content offset, so they can be compared directly with the
    // bar's frame after the scrolling has ended.
    const CGRect bar = cell->buttonBar()->frame(), shown = table.bounds();
    EXPECT_EQ(bar.origin.y, row.origin.y + 65) << "the bar stays under its post's header";
    EXPECT_GE(bar.origin.y, shown.origin.y);
    EXPECT_LE(CGRectGetMaxY(bar), CGRectGetMaxY(shown)) << "every button can be reached";
}

TEST_F(PostCellTest, TheBarsButtonsAndTickReachTheScreen) {
    auto post = test::samplePost(42);
    post->setCanLike(true);
    showPosts({post});
    PostTableItemCell* cell = screen->cellAt(0);
    ASSERT_TRUE(driver->tap(cell->postReply()));
    ASSERT_TRUE(cell->buttonBarUp());
    // The bar stays open after each action, which lets the loop tap all five buttons and still
    // find the tick afterwards. Quote arrives at the screen as "reply" and Thank as "like".
    for (const char* title : {"Quote", "Edit", "Thank", "Report", "Share"}) ASSERT_TRUE(driver->tap(title)) << title;
    EXPECT_EQ(screen->actions,
              (std::vector<std::string>{"reply 42", "edit 42", "like 42", "report 42", "share 42"}));

    screen->actions.clear();
    // Unlike the action buttons, the tick closes the bar, so it has to be opened again below
    // before the post can be unticked.
    ASSERT_TRUE(driver->tap(tickOf(*cell)));
    EXPECT_FALSE(cell->buttonBarUp()) << "the tick closes the bar";
    EXPECT_TRUE(post->selected());
    EXPECT_EQ(cell->headerBar()->tag(), PostTableItemCell::kSelectedHeaderTag);
    auto sheet = std::dynamic_pointer_cast<DefaultStyleSheet>(LTStyleSheet::globalStyleSheet());
    EXPECT_TRUE(cell->headerBar()->backgroundColor()->isEqual(*sheet->threadViewPostHeaderSelectedBackgroundColor()));
    cell->toggleButtonBar();
    ASSERT_TRUE(driver->tap(tickOf(*cell)));
    // The list was cleared before the first tick, so it holds exactly the two taps, in order.
    EXPECT_EQ(screen->actions, (std::vector<std::string>{"tick 42", "untick 42"}));
    EXPECT_EQ(cell->headerBar()->tag(), PostTableItemCell::kHeaderTag);
    EXPECT_TRUE(cell->headerBar()->backgroundColor()->isEqual(*sheet->threadViewPostHeaderBackgroundColor()));

    // A private message has no bar: its menu button does nothing.
    post = test::samplePost(43);
    post->setIsPM(true);
    showPosts({post});
    cell = screen->cellAt(0);
    ASSERT_TRUE(driver->tap(cell->postReply()));
    EXPECT_FALSE(cell->buttonBarUp());
    // Calling this directly goes past the menu button's check for a message, so the bar does open
    // and its buttons can be read.
    cell->toggleButtonBar();
    EXPECT_EQ(barTitles(*cell->buttonBar()), (std::vector<std::string>{"Edit", "Quote"}))
        << "no Report and no Share for a message";
}

// A smiley's picture arrives after the post was drawn (here the broken-image
// picture of a failed load): the body is laid out again with it, its row
// measured again, and the picture grid moves down with the body.
TEST_F(PostCellTest, APictureThatArrivesInTheBodyMovesTheRowAndTheGrid) {
    // The address is on this machine and the load is expected to fail, so the test needs no
    // network to have a picture arrive late.
    const std::string body = "Free to a good home <zdimg src=\"http://127.0.0.1:1/smile.gif\"></zdimg>";
    auto post = test::samplePost(42, body);
    post->setPostImages(pictures(4, "full"));
    post->setPostImageThumbnails(pictures(4, "thumb"));
    showPosts({post});
    // The body is parsed into a text node followed by the picture's node, hence the sibling of the
    // root.
    Ref<LTStyledImageNode> smiley = cast<LTStyledImageNode>(post->postBody()->rootNode()->nextSibling());
    ASSERT_TRUE(smiley);
    // First wait for the picture itself, then let the driver run until idle, so that the layout it
    // sets off is finished before anything is measured.
    ASSERT_TRUE(driver->runUntil([&] { return smiley->image() != nullptr; }));
    driver->runUntilIdle();
    // The same body laid out without the picture.
    Ref<LTStyledText> bare = LTStyledText::textFromXHTML(body);
    // Font and width are copied from the shown body, so the picture is the one thing that can make
    // the two heights differ.
    bare->setFont(post->postBody()->font());
    bare->setWidth(post->postBody()->width());
    EXPECT_GE(post->postBody()->height(), bare->height() + 10) << "the 32-point picture makes its line taller";

    PostTableItemCell* cell = screen->cellAt(0);
    ASSERT_TRUE(cell);
    const CGFloat row = screen->tableView()->rectForRowAtIndexPath({0, 0}).size.height;
    // The table's own height for the row must match a fresh measurement. A height kept from before
    // the picture came would be too small.
    EXPECT_EQ(row, PostTableItemCell::tableViewRowHeightForObject(*screen->tableView(), post));
    ASSERT_EQ(cell->thumbnails().size(), 4u);
    // The grid starts at the header's 100 plus the body's new height, so it has moved by as much
    // as the body has grown.
    EXPECT_EQ(cell->thumbnails()[0]->frame().origin.y, post->postBody()->height() + 100);
    EXPECT_LE(CGRectGetMaxY(cell->postBodyLabel()->frame()), cell->thumbnails()[0]->frame().origin.y)
        << "the grid stays below the body";
    // With three columns the fourth thumbnail opens the second row and is the lowest. It ends 265
    // below the header and body together less the header, and the row allows 100 + 2 * 85 + 20 =
    // 290 beyond the body.
    EXPECT_LE(CGRectGetMaxY(cell->thumbnails()[3]->frame()), row) << "and inside the row";
}

TEST_F(PostCellTest, ThumbnailsSitInAGridAndTellTheScreenOfATap) {
    auto post = test::samplePost(42);
    post->setPostImages(pictures(7, "full"));
    post->setPostImageThumbnails(pictures(7, "thumb"));
    // The seed becomes part of the notification's name, so it is set before the post is shown, and
    // the screen listens for the same number.
    post->setSeed(77);
    screen->observeThumbnails(77);
    showPosts({post});
    PostTableItemCell* cell = screen->cellAt(0);
    ASSERT_EQ(cell->thumbnails().size(), 7u);
    const CGFloat top = post->postBody()->height() + 100;
    // Steps are 85, an 80-point picture and a gap of 5. Index 4 is the second column of the second
    // row and index 6 the first column of the third, which fixes the count of columns at three.
    EXPECT_EQ(cell->thumbnails()[0]->frame(), CGRectMake(5, top, 80, 80));
    EXPECT_EQ(cell->thumbnails()[4]->frame(), CGRectMake(5 + 85, top + 85, 80, 80));
    EXPECT_EQ(cell->thumbnails()[6]->frame(), CGRectMake(5, top + 170, 80, 80));
    EXPECT_EQ(cell->thumbnailClickedMessage(), "imageThumbnailClicked-77");

    ASSERT_TRUE(driver->tap(cell->thumbnails()[2]));
    ASSERT_EQ(screen->thumbnailTaps.size(), 1u);
    auto tapped = std::dynamic_pointer_cast<PostThumbView>(screen->thumbnailTaps[0]);
    ASSERT_TRUE(tapped);
    // The tapped view carries both addresses, the full picture's and the thumbnail's, and both
    // must come from the same index.
    EXPECT_EQ(tapped->defaultURL(), post->postImages()[2]);
    EXPECT_EQ(tapped->thumbURL(), post->postImageThumbnails()[2]);

    // An old add-on's short thumbnail list: only the images that have one.
    post = test::samplePost(43);
    post->setPostImages(pictures(5, "full"));
    post->setPostImageThumbnails(pictures(2, "thumb"));
    showPosts({post});
    EXPECT_EQ(screen->cellAt(0)->thumbnails().size(), 2u);

    // An article's video pushes the body down; the grid follows the body
    // instead of covering it, and stays inside the row.
    post = test::samplePost(44, "An article's body, a line or two of text under its video.");
    // The grid's place can no longer be worked out from the body's height alone, so the checks
    // below compare the edges of the parts as they were laid out: video, body, grid, end of row.
    post->setArticleVideo("<iframe width=\"%f\" height=\"%d\" data=\"%f %d\"></iframe>");
    post->setPostImages(pictures(4, "full"));
    post->setPostImageThumbnails(pictures(4, "thumb"));
    showPosts({post});
    cell = screen->cellAt(0);
    ASSERT_EQ(cell->thumbnails().size(), 4u);
    ASSERT_TRUE(cell->articleVideoView());
    const CGRect body = cell->postBodyLabel()->frame();
    EXPECT_GE(body.origin.y, CGRectGetMaxY(cell->articleVideoView()->frame()));
    EXPECT_GE(cell->thumbnails()[0]->frame().origin.y, CGRectGetMaxY(body));
    EXPECT_LE(CGRectGetMaxY(cell->thumbnails()[3]->frame()), cell->contentView()->bounds().size.height);
}

TEST_F(PostCellTest, TheAvatarOpensTheProfileAndTheMarkShowsPresence) {
    struct Case {
        std::int32_t presence;
        const char* mark;
    };
    // 0, 1 and 2 each have a picture. 7 is no known state and must show an empty address rather
    // than the mark of another state.
    for (const Case& c : {Case{0, "bundle://online_off.png"}, Case{1, "bundle://online_on.png"},
                          Case{2, "bundle://online_hidden.png"}, Case{7, ""}}) {
        SCOPED_TRACE(c.presence);
        auto post = test::samplePost(42);
        post->setUserOnline(c.presence);
        showPosts({post});
        EXPECT_EQ(screen->cellAt(0)->postUserOnline()->urlPath(), c.mark);
    }
    auto post = test::samplePost(42);
    // The slash would start another path segment and the space is not allowed in an address, so
    // they are expected as %2F and %20.
    post->setPostUserID("7/8 x");
    // An empty address stands for no avatar and is replaced by the bundled picture, which can
    // still be tapped.
    post->setPostAvatarURL("");
    showPosts({post});
    PostTableItemCell* cell = screen->cellAt(0);
    EXPECT_EQ(cell->postAvatar()->thumbURL(), "bundle://noavatar.png");
    ASSERT_TRUE(driver->tap(cell->postAvatar()));
    driver->runUntilIdle();
    EXPECT_EQ(opened(), "zd://profile/7%2F8%20x") << "the id cannot change the path";
}

TEST_F(PostCellTest, AReusedCellShowsOnlyItsNewItem) {
    auto first = test::samplePost(42);
    first->setPostUserID("7");
    first->setUserOnline(1);
    first->setLikesText(LTStyledText::textFromXHTML("ann likes this"));
    showPosts({first});
    PostTableItemCell* cell = screen->cellAt(0);
    ASSERT_TRUE(cell->likesTextLabel()->text());

    auto second = test::samplePost(43);
    second->setPostTitle("");
    second->setPostUserID("");
    second->setUserOnline(7);
    // Giving the live cell another item directly does what the table does when it reuses a cell,
    // and leaves no doubt that it is the same cell.
    cell->setObject(second);
    EXPECT_EQ(cell->postTitleLabel()->text(), "");
    EXPECT_FALSE(cell->likesTextLabel()->text());
    EXPECT_EQ(cell->postUserOnline()->urlPath(), "");
    // The menu button was already wired up for the first item. If the second item added another
    // handler, one tap would open the bar and close it again.
    ASSERT_TRUE(driver->tap(cell->postReply()));
    EXPECT_TRUE(cell->buttonBarUp()) << "one tap toggles the bar once";
    // The second item has no user id, so the tap must open nothing. If the first item's address
    // were still attached, profile 7 would open.
    ASSERT_TRUE(driver->tap(cell->postAvatar()));
    driver->runUntilIdle();
    EXPECT_EQ(opened(), "") << "no profile is left over from the last item";
}

TEST_F(PostCellTest, TheTitleAndPageButtonRowsTakeTheTabTint) {
    auto topic = make<PostTableTopicCell>();
    topic->setObject(LTTableTextItem::itemWithText("A thread about cake"));
    // These cells are in no table that would lay them out, so the test asks for it before it reads
    // fonts and colours.
    topic->layoutIfNeeded();
    EXPECT_EQ(topic->textLabel()->font()->pointSize(), 14);
    EXPECT_TRUE(topic->textLabel()->font()->isBold());
    EXPECT_EQ(topic->textLabel()->textAlignment(), UITextAlignment::Center);
    auto buttons = make<PostTableButtonCell>();
    buttons->setObject(LTTableTextItem::itemWithText("Next page"));
    buttons->layoutIfNeeded();
    // The two cells have different types, so they are taken as their common base to share one
    // loop.
    for (UITableViewCell* cell : {static_cast<UITableViewCell*>(topic.get()), static_cast<UITableViewCell*>(buttons.get())}) {
        ASSERT_TRUE(cell->backgroundColor());
        EXPECT_TRUE(cell->backgroundColor()->isEqual(*LTSheet().tabTintColor()));
    }
}

TEST(PostCellLayoutTest, PartsSitByDeviceAndOrientation) {
    struct Case {
        const char* name;
        UIDeviceProfile profile;
        UIInterfaceOrientation orientation;
        CGRect header, avatar, poster, date, title, menu, mark;
        CGFloat bodyX, bodyTop, bodyWidth;
    };
    const auto portrait = UIInterfaceOrientationPortrait, landscape = UIInterfaceOrientationLandscapeRight;
    // The numbers hang together. On the phone the title runs up to the menu arrow, 65 + 229 = 294,
    // and on its side 65 + 389 = 454. The body is 15 narrower than the screen, 305 of 320 and 465
    // of 480, and starts 10 below the header. On the tablet the date stands above the header,
    // which moves down by 30 and ends at 150, with the body 15 below it.
    const Case cases[] = {
        {"phone upright", UIDeviceProfile::phone(), portrait, CGRectMake(0, 0, 320, 65), CGRectMake(5, 5, 55, 55),
         CGRectMake(65, 5, 115, 20), CGRectMake(180, 5, 130, 20), CGRectMake(65, 25, 229, 35),
         CGRectMake(294, 40, 16, 16), CGRectMake(48, 48, 20, 20), 5, 75, 305},
        {"phone on its side", UIDeviceProfile::phone(), landscape, CGRectMake(0, 0, 480, 65), CGRectMake(5, 5, 55, 55),
         CGRectMake(65, 5, 185, 20), CGRectMake(270, 5, 200, 20), CGRectMake(65, 25, 389, 35),
         CGRectMake(454, 40, 16, 16), CGRectMake(48, 48, 20, 20), 5, 75, 465},
        {"tablet upright", UIDeviceProfile::tablet(), portrait, CGRectMake(0, 30, 768, 120),
         CGRectMake(10, 40, 100, 100), CGRectMake(125, 60, 600, 25), CGRectMake(10, 5, 300, 20),
         CGRectMake(125, 105, 584, 45), CGRectMake(724, 115, 24, 24), CGRectMake(90, 120, 35, 35), 10, 165, 738},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own device, gone at the end of the round, so no profile or orientation
        // reaches the next case.
        test::PostsOnDevice device(c.profile, c.orientation);
        device.show({test::samplePost(42)});
        PostTableItemCell* cell = device.screen->cellAt(0);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->headerBar()->frame(), c.header);
        EXPECT_EQ(cell->postAvatar()->frame(), c.avatar);
        EXPECT_EQ(cell->postPosterLabel()->frame(), c.poster);
        EXPECT_EQ(cell->postDateLabel()->frame(), c.date);
        EXPECT_EQ(cell->postTitleLabel()->frame(), c.title);
        EXPECT_EQ(cell->postReply()->frame(), c.menu);
        EXPECT_EQ(cell->postUserOnline()->frame(), c.mark);
        const CGRect body = cell->postBodyLabel()->frame();
        EXPECT_EQ(body.origin.x, c.bodyX);
        EXPECT_EQ(body.origin.y, c.bodyTop);
        EXPECT_EQ(body.size.width, c.bodyWidth);
        EXPECT_GT(body.size.height, 0) << "fitted to its text";
    }
}

// A post draws every line of its body whole, marks and all, as the thread
// draws its row: in one paragraph of a line, and in two and three, a line
// with marks darkens the row more than the same line without, the first
// line and the last too.
TEST_F(PostCellTest, APostDrawsEachLineOfItsBodyWholeWithItsMarks) {
    // Its body read as the thread screen reads a post, line breaks and all.
    auto post = [](const std::string& body) {
        auto item = PostTableItem::itemWithText("Re: cake", LTStyledText::textFromXHTML(body, /*lineBreaks=*/true, /*urls=*/true),
                                                "ann", "7", "Today 10:02", true, "bundle://noavatar.png", {}, {}, 1);
        item->setCanPost(true);
        return item;
    };
    // Returns how much dark ink the post's row has when drawn. A missing cell is reported with
    // EXPECT and counts as 0, because ASSERT returns without a value and cannot be used in a
    // function that gives one.
    auto darkness = [&](const std::string& body) {
        showPosts({post(body)});
        PostTableItemCell* cell = screen->cellAt(0);
        EXPECT_TRUE(cell);
        return cell ? test::darknessOf(*test::rowDrawing(*cell)) : 0;
    };
    for (const test::MarkedWords& words : test::markedWords())
        for (int lines = 1; lines <= 3; ++lines) {
            // Lines are counted from zero, so a marked line equal to the count is past the last
            // one and leaves them all bare.
            const size_t bare = darkness(test::linesOf(words, lines, lines));
            for (int line = 0; line < lines; ++line) {
                SCOPED_TRACE(std::string(words.script) + ", line " + std::to_string(line + 1) + " of " +
                             std::to_string(lines));
                // The marks are put on one line at a time. Marks cut off on a single line would
                // leave that row no darker than the bare one, and the trace names the line.
                EXPECT_GT(darkness(test::linesOf(words, lines, line)), bare);
            }
        }
    showPosts({post(test::linesOf(test::markedWords()[0], 3))});
    ASSERT_TRUE(screen->cellAt(0));
    EXPECT_TRUE(test::savePicture(*screen->cellAt(0), test::picturePath("post-marks.png")));
}

// Where dark ink lies across a box of the screen, in points; no ink reads
// as left beyond right.
struct InkSpan {
    double left = 1e9, right = -1;
};

// Finds the leftmost and rightmost dark pixel in a box given in points, and gives both back in
// points.
InkSpan inkAcross(const CGContext& shot, CGRect box) {
    const double scale = shot.scaleFactor();
    // Turns points into a pixel index kept within the picture. Negative values are raised to 0
    // first, since they cannot be converted to an unsigned index.
    auto pixel = [&](CGFloat at, size_t limit) { return std::min(limit, size_t(std::max<CGFloat>(0, at) * scale)); };
    InkSpan ink;
    for (size_t y = pixel(box.origin.y, shot.pixelHeight()); y < pixel(CGRectGetMaxY(box), shot.pixelHeight()); ++y)
        for (size_t x = pixel(box.origin.x, shot.pixelWidth()); x < pixel(CGRectGetMaxX(box), shot.pixelWidth()); ++x) {
            const RGBA8 dot = shot.pixelAt(x, y);
            // Counts only pixels that are at least half opaque and no brighter than 110 in any
            // channel, so light backgrounds, coloured parts and the pale edges of letters are
            // passed over.
            if (dot.a < 128 || dot.r > 110 || dot.g > 110 || dot.b > 110) continue;
            ink.left = std::min(ink.left, double(x) / scale);
            // The right edge of a pixel is one further than its index: at scale 2, pixel 9 covers
            // 4.5 to 5 points.
            ink.right = std::max(ink.right, double(x + 1) / scale);
        }
    return ink;
}

// On a tablet the post's title lies between the avatar and the menu arrow.
// A Latin title starts at the avatar's side, a Hebrew one at the arrow's:
// each keeps the same gap from what stands at its start, and a title long
// enough to fill its lines comes no nearer the arrow, in either direction.
TEST(PostCellLayoutTest, ATitleKeepsTheSameGapFromTheArrowAsFromTheAvatarInEitherDirection) {
    enum Start { AtTheAvatar, AtTheArrow };
    struct Title {
        const char* name;
        std::string text;
        Start start;
        // A wrapped line may end short of the box at its far side, and where a long Hebrew title's
        // ink begins depends on its line breaks, so such a title is held to the least gap alone.
        bool fillsALine;
    };
    // The Latin title comes first: its gap from the avatar is the measure.
    const Title titles[] = {
        {"Latin", "Re: cake", AtTheAvatar, false},
        {"Hebrew", "שרשור בעברית", AtTheArrow, false},
        {"Latin on two lines", std::string(30, 'W') + " and a Latin title long enough to fill its line and wrap",
         AtTheAvatar, true},
        {"Hebrew on two lines",
         "זהו נושא ארוך מאוד בעברית שנכתב כדי לבדוק איך הוא נשבר לשורות בתוך הקופסה של הכותרת", AtTheArrow, true},
    };
    test::PostsOnDevice device(UIDeviceProfile::tablet());
    std::vector<Ref<PostTableItem>> posts;
    for (const Title& title : titles) {
        posts.push_back(test::samplePost(std::int64_t(posts.size() + 1)));
        posts.back()->setPostTitle(title.text);
    }
    device.show(posts);
    EXPECT_TRUE(device.driver.savePNG(test::picturePath("post-titles-tablet.png")));
    double gap = 0;
    for (size_t i = 0; i < std::size(titles); ++i) {
        const Title& t = titles[i];
        SCOPED_TRACE(t.name);
        // A row must be on the screen to have a cell and to be in the picture, so each is scrolled
        // to the top first.
        device.screen->tableView()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(long(i), 0),
                                                           UITableViewScrollPositionTop, false);
        device.driver.runUntilIdle();
        PostTableItemCell* cell = device.screen->cellAt(long(i));
        ASSERT_TRUE(cell);
        const Ref<CGContext> shot = device.driver.renderScreen();
        // The search is limited to the title's own frame, so the avatar and the arrow beside it
        // add no ink.
        const InkSpan ink = inkAcross(*shot, lt::screenFrame(*cell->postTitleLabel()));
        ASSERT_LE(ink.left, ink.right) << "the title shows";
        const double fromAvatar = ink.left - CGRectGetMaxX(lt::screenFrame(*cell->postAvatar()));
        const double fromArrow = CGRectGetMinX(lt::screenFrame(*cell->postReply())) - ink.right;
        if (i == 0) {
            gap = fromAvatar;
            ASSERT_GT(gap, 10) << "a Latin title stands clear of the avatar";
        }
        if (t.start == AtTheAvatar) {
            // The tolerance of 1.5 points leaves room for the different space that letters have at
            // their sides.
            EXPECT_NEAR(fromAvatar, gap, 1.5);
        } else if (!t.fillsALine) {
            EXPECT_NEAR(fromArrow, gap, 1.5) << "ink ends at " << ink.right;
        }
        // Checked for all four titles. For the short Latin one it is easily met, and for the long
        // ones it shows that wrapping stops before the arrow.
        EXPECT_GE(fromArrow, gap - 1.5) << "ink ends at " << ink.right;
    }
}

// The likes under a post are measured for its row in the width their label
// draws them in: a list of likers long enough to wrap into another count of
// lines at a few points less ends as far above the row's end as one name.
TEST(PostCellLayoutTest, TheLikesEndAsFarAboveTheRowsEndHoweverManyLinesTheyTake) {
    // Names of every length, so lines end at other names in another width.
    std::string many;
    // The number of letters w is 1 + (i * 7) % 11, which goes 1, 8, 4, 11 and so on and takes
    // every value from 1 to 11 in eleven names. An "a" ends each name.
    for (int i = 0; i < 400; ++i) many += (i ? ", <b>" : "<b>") + std::string(size_t(1 + i * 7 % 11), 'w') + "a</b>";
    many += " like this";
    const struct {
        const char* name;
        UIDeviceProfile profile;
        UIInterfaceOrientation orientation;
    } devices[] = {
        {"phone upright", UIDeviceProfile::phone(), UIInterfaceOrientationPortrait},
        {"phone on its side", UIDeviceProfile::phone(), UIInterfaceOrientationLandscapeRight},
        {"tablet upright", UIDeviceProfile::tablet(), UIInterfaceOrientationPortrait},
        {"tablet on its side", UIDeviceProfile::tablet(), UIInterfaceOrientationLandscapeRight},
    };
    for (const auto& d : devices) {
        SCOPED_TRACE(d.name);
        test::PostsOnDevice device(d.profile, d.orientation);
        std::vector<Ref<PostTableItem>> posts;
        for (const std::string& likes : {std::string("<b>ann</b> likes this"), many}) {
            posts.push_back(test::samplePost(std::int64_t(posts.size() + 1)));
            posts.back()->setLikesText(LTStyledText::textFromXHTML(likes));
        }
        device.show(posts);
        CGFloat gaps[2] = {};
        for (long i = 0; i < 2; ++i) {
            device.screen->tableView()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(i, 0),
                                                               UITableViewScrollPositionTop, false);
            device.driver.runUntilIdle();
            PostTableItemCell* cell = device.screen->cellAt(i);
            ASSERT_TRUE(cell);
            // The whole row drawn, however tall: the last line of the likes.
            auto drawing = CGContext::createRecording(cell->bounds().size);
            cell->layer()->renderInContext(*drawing);
            const UIView& likes = *cell->likesTextLabel();
            // The label's top is converted to the cell's coordinates, the ones the recorded text
            // is in, so the text of the header and the body above it can be left out.
            const CGFloat likesTop = likes.convertRectToView(likes.bounds(), cell).origin.y;
            CGFloat bottom = -1;
            for (const CGDrawingRecord& call : *drawing->recordedCalls())
                if (call.op == "showText" && CGRectGetMinY(call.deviceBounds) >= likesTop)
                    bottom = std::max(bottom, CGRectGetMaxY(call.deviceBounds));
            // The long list must also reach more than 200 points down, or it would not have
            // wrapped into enough lines to test anything.
            ASSERT_GT(bottom, likesTop + (i ? 200 : 0)) << "the likes' lines are drawn";
            gaps[i] = cell->bounds().size.height - bottom;
        }
        // Both gaps must be exactly equal. If the row were measured in another width than the
        // label draws in, the 400 names would break into a different number of lines and change
        // the gap, while the single name would not.
        EXPECT_EQ(gaps[1], gaps[0]);
    }
}

// A thread page as the app shows it, for the eye: quotes, thumbnails and an
// open bar on the first post.
void picturePosts(UIDeviceProfile profile, const char* file) {
    test::PostsOnDevice device(profile);
    auto first = test::samplePost(
        42, "<div class=\"quoted0\"><b>bo</b> wrote:<br>Is there cake?<div class=\"quoted1\">Asked twice.</div></div>"
            "There is cake, and tea too. <a href=\"http://example.com/\">The recipe</a>.");
    // The pictures come from the bundle, so the page looks the same without a network. The same
    // list serves as thumbnails, which gives every image one.
    first->setPostImages({"bundle://noavatar.png", "bundle://noavatar.png", "bundle://noavatar.png",
                          "bundle://noavatar.png"});
    first->setPostImageThumbnails(first->postImages());
    first->setCanLike(true);
    first->setUserOnline(PostTableItem::Online);
    first->setPostUserTitle("Baker");
    first->setPostUserJoinDate("May 2009");
    first->setPostUserNumPosts("1,204");
    auto second = test::samplePost(43, "Second post, plain.");
    second->setLikesText(LTStyledText::textFromXHTML("<b>ann</b> likes this"));
    device.show({first, second});
    auto* cell = device.screen->cellAt(0);
    // A failure here ends this helper alone, so the picture for the other device is still made.
    ASSERT_TRUE(cell);
    cell->toggleButtonBar();
    // Gives the pictures and the opening bar two seconds to settle before the page is saved.
    device.driver.runFor(2);
    // Only the saving is checked. What the picture shows is compared with nothing.
    EXPECT_TRUE(device.driver.savePNG(test::picturePath(file)));
}

TEST(PostCellPictureTest, APostOnAPhoneAndATablet) {
    picturePosts(UIDeviceProfile::phone(), "post-phone.png");
    picturePosts(UIDeviceProfile::tablet(), "post-tablet.png");
}

} // namespace
} // namespace zd

