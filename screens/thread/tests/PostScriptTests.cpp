// Posts in a right-to-left script on the thread screen, as a member posts
// them through the add-on and the screen shows them on a phone and a
// tablet, with the posters' signatures hidden and shown: set from the
// right of the post's text, the full stop at the left end of the line,
// while a Latin post beside them starts at the left.
#include "core/addon/ZDFormDataRequest.h"
#include "core/codecs/JSONAdditions.h"
#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/views/LTStyledTextLabel.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UITableView.h"
#include "screens/thread/PostTableItem.h"
#include "screens/thread/PostTableItemCell.h"
#include "screens/thread/tests/support/ThreadScreenFixture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zd::test {
namespace {

namespace seed = demo_seed;

const std::string kShortHebrew = "שלום עולם, זה פוסט בעברית.";
const std::string kLongHebrew =
    "זהו פוסט ארוך בעברית שנכתב כדי לבדוק איך נראות כמה שורות של טקסט מימין לשמאל בשרשור. "
    "כל שורה צריכה להתחיל בקצה הימני של הפוסט ולהסתיים בצד השמאלי שלו, כמו שקוראים אותה. "
    "הנקודה שבסוף המשפט האחרון עומדת בקצה השמאלי של השורה.";
const std::string kSecondParagraph = "ופסקה שנייה אחרי ירידת שורה.";
const std::string kLatin = "Hello world, this is a post in English.";

// Where dark ink lies in a band of the screen, in points; -1 for none.
struct Ink {
    double left = -1, right = -1;
    bool any() const { return left >= 0; }
};

Ink inkIn(const CGContext& shot, CGRect band) {
    const double scale = shot.scaleFactor();
    auto pixels = [&](CGFloat at, size_t limit) {
        return std::min(limit, size_t(std::max<CGFloat>(0, at) * scale));
    };
    Ink ink;
    for (size_t y = pixels(band.origin.y, shot.pixelHeight()); y < pixels(CGRectGetMaxY(band), shot.pixelHeight()); ++y)
        for (size_t x = pixels(band.origin.x, shot.pixelWidth()); x < pixels(CGRectGetMaxX(band), shot.pixelWidth()); ++x) {
            const RGBA8 pixel = shot.pixelAt(x, y);
            if (pixel.a < 128 || pixel.r > 110 || pixel.g > 110 || pixel.b > 110) continue;
            const double at = double(x) / scale;
            ink.left = ink.left < 0 ? at : std::min(ink.left, at);
            ink.right = std::max(ink.right, at + 1 / scale);
        }
    return ink;
}

class PostScriptTest : public ThreadScreenFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { setUpWith(GetParam() ? UIDeviceProfile::tablet() : UIDeviceProfile::phone()); }

    // Sends one add-on command as the signed-in member; answers its data.
    Value send(std::initializer_list<std::pair<const char*, std::string>> fields) {
        auto request = ZDFormDataRequest::requestWithURL(URL::parse(*ZDFormDataRequest::forumEndpointURL()).value());
        for (const auto& [key, value] : fields) request->setPostValue(value, key);
        request->startSynchronous();
        std::optional<Value> reply = JSONValue(request->responseString().value_or(""));
        EXPECT_TRUE(reply && (*reply)["success"].boolValue()) << request->responseString().value_or("");
        return reply ? (*reply)["data"] : Value();
    }

    // The post's cell, its row scrolled to the top of the screen.
    Ref<PostTableItemCell> showPost(ThreadTableViewController& screen, std::int64_t postID) {
        const Ref<UITableView>& table = screen.tableView();
        const std::vector<Ref<Object>> list = rows(screen);
        for (size_t row = 0; row < list.size(); ++row) {
            auto item = cast<PostTableItem>(list[row]);
            if (!item || item->postID() != postID) continue;
            table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(long(row), 0), UITableViewScrollPositionTop, false);
            driver->runUntilIdle();
            for (const Ref<UITableViewCell>& cell : table->visibleCells())
                if (auto post = cast<PostTableItemCell>(cell); post && post->postID() == postID) return post;
        }
        return nullptr;
    }

    // The body's text on screen: the label less its inset.
    static CGRect textArea(PostTableItemCell& cell) {
        const Ref<LTStyledTextLabel>& label = cell.postBodyLabel();
        return UIEdgeInsetsInsetRect(lt::screenFrame(*label), label->contentInset());
    }
};

TEST_P(PostScriptTest, AHebrewPostIsSetFromTheRightAndALatinOneFromTheLeft) {
    logIn();
    setPreference("ZD_JUMP_TO_WHERE", 2);
    const Value thread = send({{"cmd", "post_message"},
                               {"forumid", std::to_string(seed::ShowAndTellForumID)},
                               {"subject", "שרשור בעברית"},
                               {"message", kShortHebrew}});
    const std::string threadID = std::to_string(thread["threadid"].integerValue());
    auto reply = [&](const std::string& message) {
        return send({{"cmd", "post_reply"}, {"threadid", threadID}, {"message", message}})["postid"].integerValue();
    };
    const std::int64_t shortID = thread["postid"].integerValue();
    const std::int64_t longID = reply(kLongHebrew + "\n" + kSecondParagraph);
    const std::int64_t latinID = reply(kLatin);

    struct Post {
        const char* name;
        std::int64_t id;
        std::string firstParagraph;
        bool rightToLeft;
    };
    const Post posts[] = {
        {"one line of Hebrew", shortID, kShortHebrew, true},
        {"lines of Hebrew", longID, kLongHebrew, true},
        {"Latin", latinID, kLatin, false},
    };
    for (bool signatures : {false, true}) {
        SCOPED_TRACE(signatures ? "signatures shown" : "signatures hidden");
        setPreference("ZD_SHOW_SIGNATURES", signatures);
        auto screen = openThread("zd://threadTableView/" + threadID);
        ASSERT_TRUE(screen);
        const Ref<UIFont> font = UIFont::systemFontOfSize(PostTableItemCell::bodyFontSize(data().pFontSize()));
        const CGFloat line = font->lineHeight();
        for (const Post& post : posts) {
            SCOPED_TRACE(post.name);
            Ref<PostTableItemCell> cell = showPost(*screen, post.id);
            ASSERT_TRUE(cell);
            Ref<CGContext> shot = driver->renderScreen();
            EXPECT_TRUE(driver->savePNG(test::picturePath(std::string("post-script-") + (GetParam() ? "tablet-" : "phone-") +
                                                          (signatures ? "signed-" : "") + std::to_string(post.id) + ".png")));
            const CGRect area = textArea(*cell);
            const double start = CGRectGetMinX(area), end = CGRectGetMaxX(area);
            const int lines = int(std::lround(
                sizeWithFont(post.firstParagraph, font, CGSizeMake(area.size.width, std::numeric_limits<CGFloat>::max()))
                    .height /
                line));
            ASSERT_GE(lines, 1);
            if (post.id == longID) {
                EXPECT_GE(lines, 3);
            }
            for (int i = 0; i < lines; ++i) {
                SCOPED_TRACE("line " + std::to_string(i));
                // The ink of a fallback font's tall letters reaches into the
                // lines beside it, so the line is read between: its letters'
                // bodies, and the foot where a full stop sits. A pixel or
                // two of slack for ink beside the text's edges.
                const CGFloat top = area.origin.y + i * line;
                const CGRect bodies = CGRectMake(start - 2, top + line * 0.3, area.size.width + 4, line * 0.4);
                const CGRect feet = CGRectMake(start - 2, top + line * 0.7, area.size.width + 4, line * 0.16);
                const Ink ink = inkIn(*shot, CGRectUnion(bodies, feet));
                ASSERT_TRUE(ink.any());
                if (!post.rightToLeft) {
                    EXPECT_LT(ink.left, start + 3) << "from the left edge of the text";
                    EXPECT_LT(ink.right, end - 20);
                    continue;
                }
                EXPECT_GT(ink.right, end - 4) << "from the right edge of the text, " << start << " to " << end;
                EXPECT_LE(ink.right, end + 1);
                if (i + 1 < lines) continue;
                // The full stop ends the paragraph at the left: at the foot
                // of the line, apart from every letter.
                EXPECT_GT(ink.left, start + 3) << "a last line shorter than the text";
                EXPECT_LE(inkIn(*shot, feet).left + 2, inkIn(*shot, bodies).left) << "the full stop at the left end";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PhoneAndTablet, PostScriptTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tablet" : "Phone"; });

} // namespace
} // namespace zd::test
