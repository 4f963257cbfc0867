// A post of one long paragraph on the thread screen, as a forum sends it
// and the screen shows it on a phone and a tablet, upright and turned: its
// row is as tall as the lines its body draws, so the text's last line is
// the last one drawn, and the page line follows it at the distance it
// follows a short post.
#include "core/addon/ZDFormDataRequest.h"
#include "core/codecs/JSONAdditions.h"
#include "core/database/SQLDatabase.h"
#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/views/LTStyledTextLabel.h"
#include "platform/foundation/tests/support/Sanitizers.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"
#include "screens/thread/PostTableItem.h"
#include "screens/thread/PostTableItemCell.h"
#include "screens/thread/tests/support/ThreadScreenFixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zd::test {
namespace {

namespace seed = demo_seed;

// The text a view draws where `in` shows it (a post of a megabyte is a
// cell far taller than any picture), each paint with its box in `in`'s
// coordinates.
std::vector<CGDrawingRecord> textDrawn(UIView& view, const UIView& in) {
    const CGRect shown = CGRectIntersection(view.bounds(), in.convertRectToView(in.bounds(), &view));
    std::vector<CGDrawingRecord> texts;
    if (CGRectIsEmpty(shown)) return texts;
    auto context = CGContext::createRecording(shown.size);
    context->translateCTM(-shown.origin.x, -shown.origin.y);
    view.layer()->renderInContext(*context);
    for (const CGDrawingRecord& call : *context->recordedCalls())
        if (call.op == "showText") {
            texts.push_back(call);
            texts.back().deviceBounds =
                view.convertRectToView(CGRectOffset(call.deviceBounds, shown.origin.x, shown.origin.y), &in);
        }
    return texts;
}

// `piece` numbered again and again to about `bytes`, with no line break.
std::string paragraphOf(const std::string& piece, size_t bytes) {
    std::string text;
    for (int n = 1; text.size() < bytes; ++n) text += piece + std::to_string(n) + " ";
    return text + piece + "(the end)";
}

// Where a post's body ends on the screen and the page line starts.
struct PostEnd {
    std::string lastText; // of the body's last paint
    CGFloat bodyBottom = -1, pageTop = -1;
    CGFloat gap() const { return pageTop - bodyBottom; }
};

class LongPostRowTest : public ThreadScreenFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { setUpWith(GetParam() ? UIDeviceProfile::tablet() : UIDeviceProfile::phone()); }

    // A thread of one post of `body`, as a forum's database holds it (its
    // add-on takes no message this long); its address.
    std::string threadOf(const std::string& body) {
        auto request = ZDFormDataRequest::requestWithURL(URL::parse(*ZDFormDataRequest::forumEndpointURL()).value());
        request->setPostValue("post_message", "cmd");
        request->setPostValue(std::to_string(seed::ShowAndTellForumID), "forumid");
        request->setPostValue("A long post", "subject");
        request->setPostValue("A post.", "message");
        request->startSynchronous();
        const std::optional<Value> reply = JSONValue(request->responseString().value_or(""));
        EXPECT_TRUE(reply && (*reply)["success"].boolValue());
        const Value data = reply ? (*reply)["data"] : Value();
        Ref<SQLDatabase> db = SQLDatabase::databaseWithPath(testFolder->file("demo-forum.sqlite"));
        EXPECT_TRUE(db->open());
        EXPECT_TRUE(db->executeUpdate("UPDATE posts SET body = ? WHERE id = ?", Value(body), Value(data["postid"].integerValue())));
        db->close();
        return "zd://threadTableView/" + std::to_string(data["threadid"].integerValue());
    }

    // The end of the screen's only post, scrolled to the bottom of the thread.
    PostEnd postEnd(ThreadTableViewController& screen, const std::string& picture) {
        const Ref<UITableView>& table = screen.tableView();
        const CGFloat bottom = table->contentSize().height + table->contentInset().bottom - table->bounds().size.height;
        table->setContentOffset(CGPointMake(0, std::max<CGFloat>(bottom, -table->contentInset().top)), false);
        driver->runUntilIdle();
        EXPECT_TRUE(driver->savePNG(test::picturePath(picture)));
        PostEnd end;
        for (const Ref<UITableViewCell>& cell : table->visibleCells()) {
            auto post = cast<PostTableItemCell>(cell);
            const CGRect area = post ? post->postBodyLabel()->convertRectToView(post->postBodyLabel()->bounds(), table.get())
                                     : CGRectNull;
            for (const CGDrawingRecord& text : textDrawn(*cell, *table)) {
                const CGRect box = text.deviceBounds;
                if (text.text.rfind("You are on page", 0) == 0) end.pageTop = box.origin.y;
                if (post && CGRectGetMinY(box) >= CGRectGetMinY(area) - 1 && CGRectGetMaxY(box) <= CGRectGetMaxY(area) + 1 &&
                    CGRectGetMaxY(box) > end.bodyBottom) {
                    end.bodyBottom = CGRectGetMaxY(box);
                    end.lastText = text.text;
                }
            }
        }
        return end;
    }
};

TEST_P(LongPostRowTest, ThePageLineFollowsALongPostsLastLineAsItFollowsAShortPost) {
    logIn();
    const char* device = GetParam() ? "tablet" : "phone";
    // The reference: a post of one line, upright and turned.
    PostEnd shortPost[2];
    {
        auto screen = openThread(threadOf("A short post."));
        ASSERT_TRUE(screen);
        for (bool turned : {false, true}) {
            driver->rotate(turned ? UIInterfaceOrientationLandscapeRight : UIInterfaceOrientationPortrait);
            shortPost[turned] = postEnd(*screen, std::string("long-post-") + device + (turned ? "-turned" : "") + "-short.png");
            ASSERT_EQ(shortPost[turned].lastText, "A short post.");
            ASSERT_GE(shortPost[turned].pageTop, 0) << "the page line shows";
        }
        driver->rotate(UIInterfaceOrientationPortrait);
        navigator->removeAllViewControllers();
        driver->runUntilIdle();
    }

    const struct {
        const char* name;
        std::string piece;
    } scripts[] = {
        {"Latin", "Every post body is laid out in the width of the screen, line by line. "},
        {"Hebrew", "שלום עולם (test) 15 3.5 זה טקסט ארוך. "},
        {"Arabic", "مرحبا بالعالم (test) 15 3.5 هذا نص ١٢٣ "},
        {"Chinese", "論壇的每一個帖子都按屏幕的寬度排版，（測試）15 3.5。"},
    };
    std::vector<size_t> sizes = {size_t(64) << 10};
    // A megabyte's rows take seconds each under the sanitizers.
    if (!kUnderAddressSanitizer) sizes.push_back(size_t(1) << 20);
    for (const auto& script : scripts) {
        for (size_t bytes : sizes) {
            const std::string name = std::string(script.name) + ", " + std::to_string(bytes >> 10) + " KB";
            SCOPED_TRACE(name);
            const std::string body = paragraphOf(script.piece, bytes);
            auto screen = openThread(threadOf(body));
            ASSERT_TRUE(screen);
            // A turn measures the post again in another width: shown at 64 KB.
            for (bool turned : {false, true}) {
                if (turned && bytes > (size_t(64) << 10)) continue;
                SCOPED_TRACE(turned ? "turned" : "upright");
                driver->rotate(turned ? UIInterfaceOrientationLandscapeRight : UIInterfaceOrientationPortrait);
                const PostEnd end = postEnd(*screen, std::string("long-post-") + device + (turned ? "-turned-" : "-") +
                                                         script.name + "-" + std::to_string(bytes >> 10) + ".png");
                const std::string ending = "(the end)";
                ASSERT_GE(end.lastText.size(), ending.size()) << "the body's end is drawn";
                EXPECT_EQ(end.lastText.substr(end.lastText.size() - ending.size()), ending) << "its last line drawn last";
                EXPECT_EQ(end.gap(), shortPost[turned].gap()) << "the page line as far below it as below a short post";
            }
            driver->rotate(UIInterfaceOrientationPortrait);
            navigator->removeAllViewControllers();
            driver->runUntilIdle();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PhoneAndTablet, LongPostRowTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tablet" : "Phone"; });

} // namespace
} // namespace zd::test
