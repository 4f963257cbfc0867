// Posts of any length: a post of one run of text is one frame as wide as
// the post, as tall as its lines, and drawing it draws what is in sight
// rather than every line.
#include "lattice/text/tests/TextTestSupport.h"

#include "lattice/text/LTStyledFrame.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>

using namespace zd;
using namespace zd::test;

namespace {

constexpr CGFloat kWidth = 300;

std::string repeated(std::string_view piece, size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += piece;
    return text;
}

class LongPostTest : public StyledTextTest {
protected:
    Ref<LTStyledText> laidOut(std::string_view markup) {
        Ref<LTStyledText> text = LTStyledText::textFromXHTML(markup, false, false);
        text->setFont(font);
        text->setWidth(kWidth);
        return text;
    }

    Ref<UIFont> font = UIFont::systemFontOfSize(14);
};

// The calls drawing makes with the post's top at `y` on a phone's screen.
std::vector<CGDrawingRecord> drawingCalls(LTStyledText& text, CGFloat y) {
    auto context = CGContext::createRecording(CGSizeMake(320, 480));
    UIGraphicsPushContext(context);
    text.drawAtPoint(CGPointMake(0, y), false);
    UIGraphicsPopContext();
    return *context->recordedCalls();
}

Ref<UIImage> picture() {
    UIGraphicsBeginImageContextWithOptions(CGSize{18, 18}, false, 1);
    UIGraphicsGetCurrentContext()->setRGBFillColor(1, 0.8, 0.1, 1);
    UIGraphicsGetCurrentContext()->fillRect(CGRect{{0, 0}, {18, 18}});
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

} // namespace

TEST_F(LongPostTest, ALongPlainPostIsOneFrameOfWholeLines) {
    const std::string body = repeated("Every post body is laid out in the width of the screen, line by line. ", 20 << 10);
    Ref<LTStyledText> text = laidOut(body);
    ASSERT_EQ(dump(text), "'" + body + "'");
    const CGSize whole = sizeWithFont(body, font, CGSizeMake(kWidth, 1e9));
    EXPECT_EQ(text->height(), whole.height);
    LTStyledFrame* frame = text->rootFrame().get();
    ASSERT_TRUE(dynamic_cast<LTStyledTextFrame*>(frame));
    EXPECT_FALSE(frame->nextFrame());
    EXPECT_EQ(frame->bounds(), CGRectMake(0, 0, kWidth, whole.height));
    const double lines = frame->height() / font->lineHeight();
    EXPECT_EQ(lines, std::round(lines));
}

TEST_F(LongPostTest, DrawingALongPostDrawsWhatIsInSight) {
    const std::string body = repeated("Every post body is laid out in the width of the screen, line by line. ", 200 << 10);
    for (const std::string& markup : {body, "<b>Bold</b> " + body}) {
        SCOPED_TRACE(markup.substr(0, 12));
        Ref<LTStyledText> text = laidOut(markup);
        ASSERT_GT(text->height(), 50000);
        for (CGFloat y : {CGFloat(0), -text->height() / 2, 480 - text->height()}) {
            size_t bytes = 0;
            for (const CGDrawingRecord& call : drawingCalls(*text, y))
                if (call.op == "showText") bytes += call.text.size();
            // A screenful is some 30 lines of 50 letters: drawn, and little more.
            EXPECT_GT(bytes, 1000u) << y;
            EXPECT_LT(bytes, 12000u) << y;
        }
    }

    // Text with a picture on every line: the pictures in sight are drawn.
    Ref<UIImage> image = picture();
    Ref<LTStyledNode> first, last;
    for (int i = 0; i < 3000; ++i) {
        auto words = make<LTStyledTextNode>("a line of words beside a picture ");
        auto smiley = make<LTStyledImageNode>();
        smiley->setImage(image);
        smiley->setWidth(18);
        smiley->setHeight(18);
        words->setNextSibling(smiley);
        if (last) last->setNextSibling(words);
        else first = words;
        last = smiley;
    }
    auto pictures = make<LTStyledText>(first);
    pictures->setFont(font);
    pictures->setWidth(kWidth);
    ASSERT_GT(pictures->height(), 20000);
    int drawn = 0;
    for (const CGDrawingRecord& call : drawingCalls(*pictures, -pictures->height() / 2)) drawn += call.op == "drawImage";
    EXPECT_GT(drawn, 10);
    EXPECT_LT(drawn, 100);
}

// A long post in a script whose lines a fallback font sets taller than the
// post's font: its lines stand at the font's line height all the same, so
// the post is as tall as it draws, and it draws what its whole text drawn
// at once does, pixel for pixel.
TEST_F(LongPostTest, ALongChinesePostIsAsTallAsItDraws) {
    std::string body = repeated("論壇的每一個帖子都按屏幕的寬度排版，（測試）15 3.5。\n天氣很好。\n", 4300);
    body += "完";
    Ref<LTStyledText> text = laidOut(body);
    ASSERT_EQ(dump(text), "'" + body + "'");

    const CGSize whole = sizeWithFont(body, font, CGSizeMake(kWidth, 1e9));
    EXPECT_EQ(text->height(), whole.height);
    EXPECT_EQ(std::fmod(whole.height, font->lineHeight()), 0);

    auto picture = [&](const std::function<void()>& draw) {
        auto context = CGContext::createImageContext(CGSizeMake(kWidth, whole.height + 20), false, 1);
        context->setRGBFillColor(0, 0, 0, 1);
        UIGraphicsPushContext(context);
        draw();
        UIGraphicsPopContext();
        return context;
    };
    auto post = picture([&] { text->drawAtPoint(CGPointZero, false); });
    if (auto png = UIImagePNGRepresentation(UIImage::imageWithCGImage(post->makeImage())))
        std::ofstream(test::picturePath("long-chinese-post.png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    auto all = picture([&] { drawInRect(body, CGRectMake(0, 0, kWidth, 1e9), font); });
    const std::span<const std::uint8_t> postPixels = post->pixelData(), allPixels = all->pixelData();
    EXPECT_TRUE(std::equal(postPixels.begin(), postPixels.end(), allPixels.begin(), allPixels.end()))
        << "the post draws as its whole text";
    size_t inkBottom = 0;
    for (size_t y = 0; y < post->pixelHeight(); ++y)
        for (size_t x = 0; x < post->pixelWidth(); ++x)
            if (post->pixelAt(x, y).a != 0) inkBottom = y + 1;
    EXPECT_LE(CGFloat(inkBottom), whole.height) << "nothing drawn below the post";
    EXPECT_GT(CGFloat(inkBottom), whole.height - font->lineHeight()) << "its last line drawn";
}

// A post in a right-to-left script is set from the right edge of the post,
// its full stop at the left end of the line, as its readers read it; a
// paragraph of the other direction beside it keeps its own.
TEST_F(LongPostTest, ARightToLeftPostStartsAtTheRight) {
    const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D.";
    Ref<LTStyledText> text = laidOut(hebrew + "\nHello.");
    auto context = CGContext::createImageContext(CGSizeMake(kWidth, 2 * font->lineHeight()), false, 1);
    context->setRGBFillColor(0, 0, 0, 1);
    UIGraphicsPushContext(context);
    text->drawAtPoint(CGPointZero, false);
    UIGraphicsPopContext();
    auto inkColumns = [&](int line) {
        std::pair<int, int> columns{-1, -1};
        for (size_t y = size_t(line * font->lineHeight()); y < size_t((line + 1) * font->lineHeight()); ++y)
            for (size_t x = 0; x < context->pixelWidth(); ++x)
                if (context->pixelAt(x, y).a > 128) {
                    columns.first = columns.first < 0 ? int(x) : std::min(columns.first, int(x));
                    columns.second = std::max(columns.second, int(x) + 1);
                }
        return columns;
    };
    const auto [hebrewLeft, hebrewRight] = inkColumns(0);
    const auto [latinLeft, latinRight] = inkColumns(1);
    EXPECT_GT(hebrewRight, kWidth - 3) << "right to left, from the right edge";
    EXPECT_GT(hebrewLeft, kWidth / 2);
    EXPECT_LT(latinLeft, 3) << "left to right, from the left edge";
    EXPECT_LT(latinRight, kWidth / 2);
    // The full stop ends the line at its left: the leftmost ink is a dot, low on the line.
    int dotTop = -1;
    for (size_t y = 0; y < size_t(font->lineHeight()); ++y)
        for (int x = hebrewLeft; x < hebrewLeft + 2; ++x)
            if (context->pixelAt(size_t(x), y).a > 128 && dotTop < 0) dotTop = int(y);
    EXPECT_GT(dotTop, font->lineHeight() / 2) << "the full stop at the left end";
}
