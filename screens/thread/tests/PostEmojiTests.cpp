// Emoji in a post as a phone shows it: the newer ones (a log, a saw, a flag,
// people joined into one picture) and the older ones draw as colour
// pictures in the post's title and body, not as boxes of hex digits in the
// text's colour; a sequence draws as one picture, as wide as one emoji; and
// a line of them stands at the font's own line height.
#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/text/LTStyledText.h"
#include "lattice/views/LTStyledTextLabel.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "screens/thread/tests/PostFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace zd {
namespace {

// The pixels of a box of the screen that have a hue: a colour picture has
// many, text and a box of hex digits in the text's black or grey have none.
size_t colouredPixels(const CGContext& shot, CGRect box) {
    const double scale = shot.scaleFactor();
    auto pixel = [&](CGFloat at, size_t limit) { return std::min(limit, size_t(std::max<CGFloat>(0, at) * scale)); };
    size_t found = 0;
    for (size_t y = pixel(box.origin.y, shot.pixelHeight()); y < pixel(CGRectGetMaxY(box), shot.pixelHeight()); ++y)
        for (size_t x = pixel(box.origin.x, shot.pixelWidth()); x < pixel(CGRectGetMaxX(box), shot.pixelWidth()); ++x) {
            const RGBA8 dot = shot.pixelAt(x, y);
            const int high = std::max({dot.r, dot.g, dot.b}), low = std::min({dot.r, dot.g, dot.b});
            if (high - low >= 60) ++found;
        }
    return found;
}

TEST(PostEmojiTest, EmojiDrawAsColourPicturesAtTheFontsLineHeight) {
    struct Case {
        const char* name;
        std::string emoji;
        // The colour font draws a family in greys, on a tile of its own.
        bool coloured = true;
    };
    const Case cases[] = {
        {"a log", "\U0001FAB5"},
        {"a saw", "\U0001FA9A"},
        {"a flag", "\U0001F1FA\U0001F1F8"},
        {"a family", "\U0001F468\u200D\U0001F469\u200D\U0001F467", false},
        {"people holding hands", "\U0001F9D1\u200D\U0001F91D\u200D\U0001F9D1"},
        {"an older smile", "\U0001F600"},
        {"an older thumb with a skin tone", "\U0001F44D\U0001F3FD"},
    };
    test::PostsOnDevice device(UIDeviceProfile::phone());
    std::vector<Ref<PostTableItem>> posts;
    for (const Case& c : cases) {
        posts.push_back(test::samplePost(std::int64_t(posts.size() + 1), c.emoji + " " + c.emoji));
        posts.back()->setPostTitle(c.emoji);
    }
    // A post of plain words, whose row the emoji posts' rows match.
    posts.push_back(test::samplePost(std::int64_t(posts.size() + 1), "Plain words"));
    device.show(posts);
    EXPECT_TRUE(device.driver.savePNG(test::picturePath("post-emoji.png")));
    UITableView& table = *device.screen->tableView();
    const CGFloat plainRow = PostTableItemCell::tableViewRowHeightForObject(table, posts.back());

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        table.scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(long(i), 0), UITableViewScrollPositionTop, false);
        device.driver.runUntilIdle();
        PostTableItemCell* cell = device.screen->cellAt(long(i));
        ASSERT_TRUE(cell);
        const Ref<CGContext> shot = device.driver.renderScreen();
        // Black text, and a box of hex digits in its colour, has none.
        if (c.coloured) {
            EXPECT_GT(colouredPixels(*shot, lt::screenFrame(*cell->postTitleLabel())), 10u) << "in the title";
            EXPECT_GT(colouredPixels(*shot, lt::screenFrame(*cell->postBodyLabel())), 20u) << "in the body";
        }

        const Ref<UIFont>& font = cell->postTitleLabel()->font();
        EXPECT_NEAR(sizeWithFont(c.emoji, font).width, sizeWithFont("\U0001F600", font).width, 0.5)
            << "one picture";
        EXPECT_EQ(sizeWithFont("Re: " + c.emoji, font).height, font->lineHeight());
        EXPECT_EQ(PostTableItemCell::tableViewRowHeightForObject(table, posts[i]), plainRow)
            << "a line of emoji is a line of text";
    }
}

} // namespace
} // namespace zd
