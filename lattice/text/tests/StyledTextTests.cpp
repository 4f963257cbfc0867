// The text object with the real loader: image loads from a loopback
// server, the broken-image picture, taps, and a sample post drawn to a PNG
// for review.
#include "lattice/text/tests/TextTestSupport.h"

#include "lattice/network/tests/NetworkTestSupport.h"
#include "lattice/style/tests/Canvas.h"
#include "lattice/text/LTStyledFrame.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/UIFont.h"
#include "platform/net/tests/support/TestHTTPServer.h"

#include <filesystem>
#include <fstream>
#include <iostream>

using namespace zd;
using namespace zd::test;

namespace {

// Stands in for the view that shows the text. It only counts redraw requests, so a test can tell
// how often, and whether, the text asked to be drawn again.
struct Redraws : Object, LTStyledTextDelegate {
    int count = 0;
    void styledTextNeedsDisplay(LTStyledText&) override { ++count; }
};

// Adds the phone profile, the style sheet and a loopback server to the loader fixture. The base
// set-up runs first and its tear-down last, so the loader is there for as long as the rest is in
// use. Each test gets a fresh fixture, and so a server whose request count starts at zero.
class TextLoadingTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        UIDevice::setProfile(UIDeviceProfile::phone());
        LTStyleSheet::setGlobalStyleSheet(make<MarkupStyleSheet>());
        // The one picture the tests share, 12 by 8. Other paths have no route unless a test adds
        // one, which is how /missing.png comes to fail.
        server.route("/ok.png", [](const RecordedRequest&) { return Reply::text(pngOf(12, 8), "image/png"); });
    }
    void TearDown() override {
        // The sheet is global, so it is taken down here lest it reach the next test.
        LTStyleSheet::setGlobalStyleSheet(nullptr);
        LoaderTest::TearDown();
    }

    // Follows the top-level chain only, so an image inside a link or a quote is not found. The
    // result keeps document order, which lets tests use the position in the markup as the index.
    static std::vector<Ref<LTStyledImageNode>> imagesOf(const Ref<LTStyledText>& text) {
        std::vector<Ref<LTStyledImageNode>> out;
        for (Ref<LTStyledNode> node = text->rootNode(); node; node = node->nextSibling())
            if (auto image = std::dynamic_pointer_cast<LTStyledImageNode>(node)) out.push_back(image);
        return out;
    }

    TestHTTPServer server;
};

using TapTest = StyledTextTest;

// A small yellow face, as the smilies of a post look.
Ref<UIImage> smiley() {
    // Scale 1 makes a point a pixel, so the picture is 18 by 18 pixels on any device profile.
    UIGraphicsBeginImageContextWithOptions(CGSize{18, 18}, false, 1);
    CGContext* c = UIGraphicsGetCurrentContext();
    c->setRGBFillColor(1, 0.8, 0.1, 1);
    c->fillEllipseInRect(CGRect{{1, 1}, {16, 16}});
    c->setRGBFillColor(0.2, 0.1, 0, 1);
    c->fillEllipseInRect(CGRect{{5, 5}, {2.5, 3}});
    c->fillEllipseInRect(CGRect{{10.5, 5}, {2.5, 3}});
    c->setRGBStrokeColor(0.2, 0.1, 0, 1);
    c->setLineWidth(1.3);
    // The mouth runs from 0.5 to 2.64 radians, which is about pi - 0.5, so both ends lie equally
    // far from the middle at x = 9. The eyes, spanning 5 to 7.5 and 10.5 to 13, mirror each other
    // about the same line.
    c->addArc(9, 9, 5, 0.5, 2.64, 0);
    c->strokePath();
    // The image has to be taken before the context is ended, since there is no current context to
    // read from afterwards.
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

} // namespace

TEST_F(TextLoadingTest, ImagesLoadOnceThereIsADelegateAndFailuresShowTheBrokenPicture) {
    // One address that loads, one the server does not have, and three that are not web addresses.
    // The zdimg also carries a size, so a sized image is seen to fail like the others.
    const std::string markup = "<img src=\"" + server.url("/ok.png") + "\"><img src=\"" + server.url("/missing.png") +
                               "\"><img src=\"ftp://127.0.0.1/x.png\"><img src=\"file:///etc/passwd\">"
                               "<zdimg src=\"bundle://../../../etc/passwd\" width=\"9\" height=\"9\"></zdimg>";
    Ref<LTStyledText> text = LTStyledText::textFromXHTML(markup);
    text->setWidth(320);
    EXPECT_GT(text->height(), 0);
    EXPECT_EQ(text->invalidImages().size(), 5u);
    // Without a delegate nothing loads.
    RunLoop::main().runMode(DefaultRunLoopMode, 0.1);
    EXPECT_EQ(server.requestCount(), 0u);

    auto redraws = make<Redraws>();
    text->setDelegate(redraws);
    auto images = imagesOf(text);
    ASSERT_EQ(images.size(), 5u);
    // A failed load also ends with a picture, the broken one, so waiting for all five to have an
    // image covers success and failure alike.
    ASSERT_TRUE(runUntil([&] {
        return std::all_of(images.begin(), images.end(), [](const auto& i) { return i->image() != nullptr; });
    }));

    const Ref<UIImage> broken = UIImage::imageNamed(LTStyledText::BrokenImageName);
    ASSERT_TRUE(broken);
    EXPECT_EQ(images[0]->image()->size(), (CGSize{12, 8}));
    // Compares references, not pixels: each failed node must share the very object that
    // imageNamed() returned above.
    for (size_t i = 1; i < images.size(); ++i) EXPECT_EQ(images[i]->image(), broken) << images[i]->URL();
    // Only the web addresses reached the network.
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_GE(redraws->count, 3);
    // Nodes that failed have left the list as well as the one that loaded.
    EXPECT_TRUE(text->invalidImages().empty());

    // Laid out again, the loaded pictures give their nodes' frames.
    text->setWidth(300);
    EXPECT_TRUE(text->invalidImages().empty());
}

TEST_F(TextLoadingTest, AnImageInTheMemoryCacheShowsAtOnceWithOneRedraw) {
    const std::string url = server.url("/cached.png");
    Ref<LTStyledText> text = LTStyledText::textFromXHTML("before <img src=\"" + url + "\"> after");
    text->setWidth(320);
    // Laid out while the cache is still empty, so the node starts without a picture and
    // setDelegate() has to find it later.
    text->layoutIfNeeded();
    cache->storeImage(solidImage(7, 5), url);

    auto redraws = make<Redraws>();
    text->setDelegate(redraws);
    // No run loop turn has passed since setDelegate(), so the redraw must have come from within
    // that call.
    EXPECT_EQ(redraws->count, 1);
    ASSERT_TRUE(imagesOf(text)[0]->image());
    EXPECT_EQ(imagesOf(text)[0]->image()->size(), (CGSize{7, 5}));
    // Gives a stray request or a second redraw the time to show itself before the counts are
    // checked.
    RunLoop::main().runMode(DefaultRunLoopMode, 0.1);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(redraws->count, 1);

    // A node made once the picture is cached has it from the start.
    Ref<LTStyledText> later = LTStyledText::textFromXHTML("<img src=\"" + url + "\">");
    EXPECT_TRUE(imagesOf(later)[0]->image());
}

// A smiley has no size of its own: laid out before its picture is there it
// takes none, so its arrival lays the text out again at the picture's size,
// while a load still under way goes on rather than starting over.
TEST_F(TextLoadingTest, APictureWithoutASizeOfItsOwnLaysTheTextOutAgainWhenItArrives) {
    server.route("/tall.png", [](const RecordedRequest&) { return Reply::text(pngOf(10, 40), "image/png"); });
    // The delay holds this reply back, so its load is still under way when the other two pictures
    // arrive and cause a new layout.
    server.route("/slow.png", [](const RecordedRequest&) {
        Reply reply = Reply::text(pngOf(6, 30), "image/png");
        reply.headerDelay = 1;
        return reply;
    });
    Ref<LTStyledText> text = LTStyledText::textFromXHTML("Free to a good home <zdimg src=\"" + server.url("/tall.png") +
                                                         "\"></zdimg> and <zdimg src=\"" + server.url("/slow.png") +
                                                         "\"></zdimg> <zdimg src=\"" + server.url("/ok.png") +
                                                         "\" width=\"12\" height=\"8\"></zdimg>");
    text->setWidth(320);
    // Only the text line and the 8 point high sized image count so far. The two unsized ones add
    // nothing, which keeps the height below 30.
    const CGFloat before = text->height();
    EXPECT_LT(before, 30);
    auto redraws = make<Redraws>();
    text->setDelegate(redraws);
    auto images = imagesOf(text);
    ASSERT_EQ(images.size(), 3u);
    ASSERT_TRUE(runUntil([&] { return images[0]->image() && images[2]->image(); }));
    ASSERT_FALSE(images[1]->image()) << "the slow picture is still on its way";

    // Has to be asked before height() and the frame look-ups. Those answer with the new sizes
    // though nothing here calls layoutIfNeeded(), so they bring the layout up to date.
    EXPECT_TRUE(text->needsLayout()) << "the delegate can tell the text's size changed";
    EXPECT_GE(text->height(), 40);
    Ref<LTStyledFrame> tall = text->getFrameForNode(*images[0]);
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->bounds().size, (CGSize{10, 40}));
    // The width and height in the markup already matched this picture, so the new layout must
    // leave its frame at 12 by 8.
    Ref<LTStyledFrame> sized = text->getFrameForNode(*images[2]);
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->bounds().size, (CGSize{12, 8}));

    ASSERT_TRUE(runUntil([&] { return images[1]->image() != nullptr; }));
    // One request each for the tall, slow and ok pictures. Had the new layout restarted the slow
    // load, there would be a fourth.
    EXPECT_EQ(server.requestCount(), 3u) << "the new layout started no load over";
    EXPECT_EQ(text->getFrameForNode(*images[1])->bounds().size, (CGSize{6, 30}));
    EXPECT_GE(redraws->count, 2);
}

TEST_F(TextLoadingTest, DroppingTheTextCancelsItsLoads) {
    server.route("/slow.png", [](const RecordedRequest&) {
        Reply reply = Reply::text(pngOf(4, 4), "image/png");
        reply.headerDelay = 2;
        return reply;
    });
    Ref<LTStyledText> text = LTStyledText::textFromXHTML("<img src=\"" + server.url("/slow.png") + "\">");
    text->setWidth(320);
    text->layoutIfNeeded();
    auto redraws = make<Redraws>();
    text->setDelegate(redraws);
    // This reference keeps the node alive after the text is gone, so its image can still be looked
    // at.
    Ref<LTStyledImageNode> image = imagesOf(text)[0];
    // Waits until the request has reached the server. Dropping the text any earlier might only
    // show that a load never began.
    ASSERT_TRUE(runUntil([&] { return server.requestCount() >= 1; }));
    text.reset();
    // Cancelled, not failed: no broken picture, no redraw.
    EXPECT_FALSE(runUntil([&] { return image->image() != nullptr; }, 0.5));
    EXPECT_EQ(redraws->count, 0);
}

TEST_F(TapTest, TapsFindLinksAndButtons) {
    Ref<LTStyledText> text = LTStyledText::textFromXHTML(
        "Go <a href=\"zd://threadTableView/9\">to the thread</a> now, or <button href=\"zd://pm\">write</button>");
    text->setFont(UIFont::systemFontOfSize(14));
    text->setWidth(320);

    // Resolves a point as a tap would: the hit frame gives its element, and the search climbs from
    // there to the nearest link, then to a button. A point on no frame, a frame without an element
    // and plain text all give an empty string.
    auto linkURLAt = [&](CGPoint point) -> std::string {
        Ref<LTStyledFrame> frame = text->hitTest(point);
        Ref<LTStyledElement> element = frame ? frame->element() : nullptr;
        if (!element) return "";
        if (auto link = element->ancestorOrSelfWithClass<LTStyledLinkNode>()) return link->URL();
        if (auto button = element->ancestorOrSelfWithClass<LTStyledButtonNode>()) return button->URL();
        return "";
    };
    // The text "Go " is the first node of the chain, so the link is its next sibling.
    auto link = std::dynamic_pointer_cast<LTStyledLinkNode>(text->rootNode()->nextSibling());
    ASSERT_TRUE(link);
    Ref<LTStyledFrame> linkFrame = text->getFrameForNode(*link);
    ASSERT_TRUE(linkFrame);
    const CGRect r = linkFrame->bounds();
    EXPECT_EQ(linkURLAt({r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}), "zd://threadTableView/9");
    // One point in from the corner, to check that the whole frame answers and not just its middle.
    EXPECT_EQ(linkURLAt({r.origin.x + 1, r.origin.y + 1}), "zd://threadTableView/9");
    EXPECT_EQ(linkURLAt({2, r.origin.y + r.size.height / 2}), ""); // "Go"
    EXPECT_FALSE(text->hitTest({5, 500}));

    auto button = std::dynamic_pointer_cast<LTStyledButtonNode>(LTStyledNode::findLastSibling(text->rootNode()));
    ASSERT_TRUE(button);
    // Takes the frame of the word inside the button, not of the button itself, so the hit starts
    // at the text and must climb to find the address.
    Ref<LTStyledFrame> word = text->getFrameForNode(*button->firstChild());
    ASSERT_TRUE(word);
    const CGRect w = word->bounds();
    EXPECT_EQ(linkURLAt({w.origin.x + w.size.width / 2, w.origin.y + w.size.height / 2}), "zd://pm");
}

TEST_F(TapTest, ATappedPostPictureNamesItsFullSizeAddress) {
    std::vector<std::string> heard;
    // The number ending the notification's name is the seed: the 42 given to textFromXHTML()
    // below, and again to setSeed(). An image with another seed, or none, is not heard here.
    ObservationToken token = NotificationCenter::defaultCenter().observe(
        "imageThumbnailClicked-42", [&](const Notification& n) { heard.emplace_back(n.userInfo.string()); });

    // The list pairs the full picture with its thumbnail. The image must report the full address
    // even though a thumbnail is known for it.
    Ref<LTStyledText> text = LTStyledText::textFromXHTML(
        "<img src=\"http://p.example/full.jpg\"><zdimg src=\"bundle://smile.png\"></zdimg>", false, true, 42,
        std::vector<LTPostImage>{{"http://p.example/full.jpg", "http://p.example/thumb.jpg"}}, std::nullopt,
        std::nullopt, std::nullopt);
    ASSERT_TRUE(text);
    // Calls the action directly on each node in place of a tap. Only the post picture is heard in
    // this round, since the smiley has no seed yet.
    for (Ref<LTStyledNode> node = text->rootNode(); node; node = node->nextSibling()) node->performDefaultAction();
    // A sized image carries no seed of its own and no full-size address.
    auto smile = std::dynamic_pointer_cast<LTStyledImageNode>(LTStyledNode::findLastSibling(text->rootNode()));
    ASSERT_TRUE(smile);
    // Once it has the seed the smiley does post, and with no full-size address to give it names
    // its own URL.
    smile->setSeed(42);
    smile->performDefaultAction();
    make<LTStyledImageNode>()->performDefaultAction(); // no URL: nothing

    // Two entries, in order: the post picture from the loop, then the smiley after it got its
    // seed. A further entry would mean that the unseeded smiley or the empty node had posted too.
    EXPECT_EQ(heard, (std::vector<std::string>{"http://p.example/full.jpg", "bundle://smile.png"}));
}

TEST_F(TextLoadingTest, DrawsASamplePostForReview) {
    server.route("/photo.png", [](const RecordedRequest&) {
        // A colour gradient of 80 by 60 opaque pixels. The channels stay within a byte: red runs
        // from 40 to 198, green from 90 to 149 and blue from 200 down to 121.
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x)
                rgba.insert(rgba.end(), {std::uint8_t(40 + x * 2), std::uint8_t(90 + y), std::uint8_t(200 - x), 255});
        const Data png = *UIImagePNGRepresentation(
            UIImage::imageWithCGImage(CGImage::createWithRGBA(80, 60, rgba.data(), 80 * 4)));
        return Reply::text(std::string(png.begin(), png.end()), "image/png");
    });
    const std::string smileURL = server.url("/smile.png");
    // Cached before the markup is parsed, so the smiley needs no request. The server has no route
    // for its address.
    cache->storeImage(smiley(), smileURL);

    // The three quotes are nested, and each outer one has a line of its own before the next
    // begins. The search for the boxes below relies on that.
    const std::string markup =
        "<div class=\"quoted0\"><b>anna</b> wrote:<br>"
        "<div class=\"quoted1\"><b>ben</b> wrote:<br>"
        "<div class=\"quoted2\">The very first word on the matter, quoted twice over.</div>"
        "Second level with <i>a note</i>.</div>"
        "Outer quote, answering both.</div>"
        "Agreed <zdimg src=\"" + smileURL + "\" width=\"18\" height=\"18\"></zdimg> and see "
        "<a href=\"http://forum.example/t/12\">the old thread</a> or http://example.org/guide for more."
        "<img src=\"" + server.url("/photo.png") + "\" width=\"80\" height=\"60\">"
        "<color color=\"#aa2200\">Signed off in red.</color>";
    Ref<LTStyledText> text = LTStyledText::textFromXHTML(markup, true, true);
    ASSERT_TRUE(text);
    text->setFont(UIFont::systemFontOfSize(14));
    text->setWidth(300);
    auto redraws = make<Redraws>();
    text->setDelegate(redraws);
    text->layoutIfNeeded();
    // The smiley was in the memory cache; the photo loads.
    ASSERT_TRUE(runUntil([&] { return redraws->count >= 1; }));

    const CGFloat height = text->height();
    // The text is 300 wide and drawn at (10, 10), so 20 more each way leaves an even margin of 10.
    Canvas canvas(320, height + 20);
    canvas->setRGBFillColor(0, 0, 0, 1); // the label's text colour
    text->drawAtPoint({10, 10});

    // The three quote fills, outermost first, each at its box's top left.
    std::vector<const LTStyledBoxFrame*> boxes;
    // Walks the whole frame tree with a stack of its own. The order of visits does not matter, as
    // the boxes are sorted afterwards. The raw pointers hold only while the text keeps this
    // layout, so nothing may lay it out again before the pixels are checked.
    std::vector<const LTStyledFrame*> pending{text->rootFrame().get()};
    while (!pending.empty()) {
        const LTStyledFrame* f = pending.back();
        pending.pop_back();
        if (f->nextFrame()) pending.push_back(f->nextFrame().get());
        if (f->firstChildFrame()) pending.push_back(f->firstChildFrame().get());
        if (auto* box = dynamic_cast<const LTStyledBoxFrame*>(f); box && box->element() &&
                                                                  box->element()->className() &&
                                                                  box->element()->className()->starts_with("quoted"))
            boxes.push_back(box);
    }
    // An inner box starts below the first line of the one around it, so sorting by y puts the
    // outermost first, matching the order of the fills.
    std::sort(boxes.begin(), boxes.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
    ASSERT_EQ(boxes.size(), 3u);
    const RGBA8 fills[] = {{230, 237, 245, 255}, {215, 229, 245, 255}, {200, 221, 245, 255}};
    // The 10 is the offset the text was drawn at, and 4 and 3 step inside the box: a box at (0, 0)
    // is sampled at (14, 13). Neighbouring fills differ by 15 in red and 8 in green, so a
    // tolerance of 6 still tells them apart.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(pixelNear(canvas.at(int(boxes[i]->x() + 10 + 4), int(boxes[i]->y() + 10 + 3)), fills[i], 6)) << i;

    const std::string file = test::picturePath("sample-post.png");
    const std::optional<Data> png = UIImagePNGRepresentation(UIImage::imageWithCGImage(canvas->makeImage()));
    ASSERT_TRUE(png);
    // The stream is a temporary, closed at the end of this statement, so the size read below is
    // that of the finished file.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    EXPECT_GT(std::filesystem::file_size(file), 2000u);
}
