// A post whose paragraph holds a hard break (U+2028, NEL, as a forum's
// Windows-1252 "…" read as Latin-1 becomes, VT or FF), as a member posts
// it through the add-on and the thread screen shows it: every word drawn,
// each on the line it takes where the post has a line feed instead, and
// the post as tall, in Latin and Hebrew posts with a bold run and a link
// on either side of the break.
#include "core/addon/ZDFormDataRequest.h"
#include "core/codecs/JSONAdditions.h"
#include "lattice/views/LTStyledTextLabel.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UITableView.h"
#include "screens/thread/PostTableItem.h"
#include "screens/thread/PostTableItemCell.h"
#include "screens/thread/tests/support/ThreadScreenFixture.h"

#include <algorithm>
#include <cmath>

namespace zd::test {
namespace {

struct NamedBreak {
    const char* name;
    std::string text;
};

const NamedBreak kBreaks[] = {
    {"U+2028", "\xE2\x80\xA8"},
    {"NEL", "\xC2\x85"},
    {"VT", "\x0B"},
    {"FF", "\x0C"},
};

// A member's message, BBCode and all, with `mark` between its bold run and
// its link, and in each of them.
struct Message {
    const char* script;
    std::string (*write)(const std::string& mark);
};

const Message kMessages[] = {
    {"Latin",
     [](const std::string& mark) {
         return "We oiled the [b]old" + mark + "oak bench[/b] twice" + mark + "before [url=https://example.com/oak]the" +
                mark + "winter rain[/url] came, and it held.";
     }},
    {"Hebrew",
     [](const std::string& mark) {
         return "שמנו את [b]ספסל" + mark + "האלון הישן[/b] פעמיים" + mark + "לפני [url=https://example.com/oak]גשם" +
                mark + "החורף[/url] והוא החזיק.";
     }},
};

// Each word a drawing painted, with the top of its line, in order of lines.
struct DrawnWord {
    std::string word;
    long top;
    bool operator<(const DrawnWord& other) const { return std::tie(top, word) < std::tie(other.top, other.word); }
    bool operator==(const DrawnWord& other) const = default;
};

std::vector<DrawnWord> drawnWords(LTStyledTextLabel& label) {
    auto context = CGContext::createRecording(label.bounds().size);
    UIGraphicsPushContext(context);
    label.drawRect(label.bounds());
    UIGraphicsPopContext();
    std::vector<DrawnWord> words;
    for (const CGDrawingRecord& call : *context->recordedCalls()) {
        if (call.op != "showText") continue;
        std::string shown = call.text;
        for (const std::string_view mark : {"\xE2\x80\x8E", "\xE2\x80\x8F", "\xE2\x80\x8D"})
            for (size_t at; (at = shown.find(mark)) != std::string::npos;) shown.erase(at, mark.size());
        for (size_t at = 0; at < shown.size();) {
            const size_t end = std::min(shown.find(' ', at), shown.size());
            if (end > at) words.push_back({shown.substr(at, end - at), std::lround(call.args[1])});
            at = end + 1;
        }
    }
    std::sort(words.begin(), words.end());
    return words;
}

// The words of a message as a reader sees them.
std::vector<std::string> wordsOf(std::string message) {
    for (const std::string_view tag : {"[b]", "[/b]", "[url=https://example.com/oak]", "[/url]"})
        for (size_t at; (at = message.find(tag)) != std::string::npos;) message.replace(at, tag.size(), " ");
    std::vector<std::string> words;
    for (size_t at = 0; at < message.size();) {
        const size_t end = std::min(message.find_first_of(" \n", at), message.size());
        if (end > at) words.push_back(message.substr(at, end - at));
        at = end + 1;
    }
    std::sort(words.begin(), words.end());
    return words;
}

using PostBreakTest = ThreadScreenFixture;

} // namespace

TEST_F(PostBreakTest, EveryWordAfterABreakInAPostShowsOnTheLineAfterIt) {
    logIn();
    setPreference("ZD_JUMP_TO_WHERE", 2);
    setPreference("ZD_SHOW_SIGNATURES", false);
    // One thread a break: each message with the break, then with a line feed.
    for (const NamedBreak& hard : kBreaks) {
        SCOPED_TRACE(hard.name);
        std::vector<std::string> messages;
        for (const Message& message : kMessages) {
            messages.push_back(message.write(hard.text));
            messages.push_back(message.write("\n"));
        }
        const Value thread = send({{"cmd", "post_message"},
                                   {"forumid", std::to_string(demo_seed::ShowAndTellForumID)},
                                   {"subject", std::string("Breaks: ") + hard.name},
                                   {"message", messages.front()}});
        const std::string threadID = std::to_string(thread["threadid"].integerValue());
        std::vector<std::int64_t> ids{thread["postid"].integerValue()};
        for (size_t i = 1; i < messages.size(); ++i)
            ids.push_back(send({{"cmd", "post_reply"}, {"threadid", threadID}, {"message", messages[i]}})["postid"].integerValue());
        auto screen = openThread("zd://threadTableView/" + threadID);
        ASSERT_TRUE(screen);
        for (size_t i = 0; i < messages.size(); i += 2) {
            SCOPED_TRACE(kMessages[i / 2].script);
            Ref<PostTableItemCell> broken = showPost(*screen, ids[i]);
            ASSERT_TRUE(broken);
            const CGFloat height = broken->postBodyLabel()->bounds().size.height;
            const std::vector<DrawnWord> drawn = drawnWords(*broken->postBodyLabel());
            EXPECT_TRUE(driver->savePNG(
                test::picturePath(std::string("post-break-") + hard.name + "-" + kMessages[i / 2].script + ".png")));
            Ref<PostTableItemCell> lineFeed = showPost(*screen, ids[i + 1]);
            ASSERT_TRUE(lineFeed);
            EXPECT_EQ(height, lineFeed->postBodyLabel()->bounds().size.height) << "as tall as with a line feed";
            EXPECT_EQ(drawn, drawnWords(*lineFeed->postBodyLabel())) << "each word on the line it takes with one";
            std::vector<std::string> words;
            for (const DrawnWord& each : drawn) words.push_back(each.word);
            std::sort(words.begin(), words.end());
            EXPECT_EQ(words, wordsOf(messages[i + 1])) << "every word drawn";
        }
    }
}

} // namespace zd::test
