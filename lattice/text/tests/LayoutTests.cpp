// Layout geometry at fixed widths, in the system font of size 14. Sizes are
// taken from the font where they depend on it, so the tests hold for any
// face the machine's fontconfig picks.
#include "lattice/text/tests/TextTestSupport.h"

#include "lattice/style/LTColorAdditions.h"
#include "lattice/style/LTGeometryStyles.h"
#include "lattice/text/LTStyledFrame.h"
#include "lattice/text/LTStyledLayout.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"

#include <algorithm>

using namespace zd;
using namespace zd::test;

namespace {

// A frame and how many parents it has, 0 for the root and its siblings. The pointer is borrowed:
// it holds only while the text keeps the layout it came from, so collect the frames anew after a
// change of width or font.
struct FrameInfo {
    const LTStyledFrame* frame;
    int depth;
};

// Every frame of the tree, depth first.
std::vector<FrameInfo> allFrames(const LTStyledFrame* first, int depth = 0) {
    std::vector<FrameInfo> out;
    for (const LTStyledFrame* f = first; f; f = f->nextFrame().get()) {
        out.push_back({f, depth});
        // A frame goes in before its children, and its whole subtree before its next sibling. The
        // tests that join the runs' words or look at the last frame rely on this order.
        auto inner = allFrames(f->firstChildFrame().get(), depth + 1);
        out.insert(out.end(), inner.begin(), inner.end());
    }
    return out;
}

std::vector<const LTStyledTextFrame*> textFrames(const Ref<LTStyledFrame>& root) {
    std::vector<const LTStyledTextFrame*> out;
    for (const FrameInfo& info : allFrames(root.get()))
        if (auto* text = dynamic_cast<const LTStyledTextFrame*>(info.frame)) out.push_back(text);
    return out;
}

// The same walk as textFrames() for a chosen frame type. The match is a dynamic_cast, so frames of
// a type derived from T are listed too.
template <typename T> std::vector<const T*> framesOf(const Ref<LTStyledFrame>& root) {
    std::vector<const T*> out;
    for (const FrameInfo& info : allFrames(root.get()))
        if (auto* frame = dynamic_cast<const T*>(info.frame)) out.push_back(frame);
    return out;
}

// Nothing is put between the pieces, so a space lost, doubled or moved by a line break shows up as
// a difference from the source words.
std::string joined(const std::vector<const LTStyledTextFrame*>& frames) {
    std::string text;
    for (auto* f : frames) text += f->text();
    return text;
}

bool isValidUTF8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the length: 0xD7 >> 5 is 6, so a Hebrew letter takes 2
        // bytes. A continuation byte such as 0x81 matches no pattern and gets 0, which is how a
        // piece cut inside a character is caught at its start.
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A character cut off at the end of the text fails here, before the loop below could read
        // past the end.
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

class LayoutTest : public StyledTextTest {
protected:
    // The base sets itself up first, so the sheet installed here is the one in force when a test
    // builds its text. The float classes in the markup need it.
    void SetUp() override {
        StyledTextTest::SetUp();
        LTStyleSheet::setGlobalStyleSheet(make<FloatSheet>());
        font = UIFont::systemFontOfSize(14);
    }

    // Only prepares the text: the frames are made when rootFrame() or height() is first asked for.
    // Line breaks are off unless a test asks for them, and the last argument is false throughout,
    // so the tests see plain words and explicit links alone.
    Ref<LTStyledText> laidOut(std::string_view markup, CGFloat width, bool lineBreaks = false) {
        Ref<LTStyledText> text = LTStyledText::textFromXHTML(markup, lineBreaks, false);
        text->setFont(font);
        text->setWidth(width);
        return text;
    }

    Ref<UIFont> font;
};

} // namespace

TEST_F(LayoutTest, WordsWrapAtTheWidthAndKeepTheirText) {
    const std::string words = "one two three four five six seven eight nine ten eleven twelve ";
    Ref<LTStyledText> text = laidOut(words + "<b>bold end</b>", 100);
    auto frames = textFrames(text->rootFrame());
    EXPECT_EQ(joined(frames), words + "bold end");

    // The top of each line, in order. A frame adds an entry only when it lies lower than the last
    // one, so several runs on one line count once.
    std::vector<CGFloat> lines;
    for (auto* f : frames) {
        EXPECT_LE(f->x() + f->width(), 100.0 + 1e-6) << f->text();
        EXPECT_GE(f->x(), 0);
        if (lines.empty() || f->y() > lines.back()) lines.push_back(f->y());
        // A run never ends inside a word.
        EXPECT_TRUE(f->text().ends_with(" ") || f->text() == "end") << f->text();
    }
    EXPECT_GE(lines.size(), 4u);
    const CGFloat lineHeight = sizeWithFont("one", font).height;
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_NEAR(lines[i] - lines[i - 1], lineHeight, 0.01);
    // A run of plain words on one line is one frame.
    EXPECT_LE(frames.size(), lines.size() + 2);
    // The text's height is rounded up to a whole point, while the lines inside it stand at
    // fractional heights.
    EXPECT_EQ(text->height(), std::ceil(lines.back() + lineHeight));
}

TEST_F(LayoutTest, AWordWiderThanTheLineBreaksBetweenCharacters) {
    const std::string longWord(60, 'm');
    Ref<LTStyledText> text = laidOut(longWord + " <b>after</b>", 100);
    auto frames = textFrames(text->rootFrame());
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(joined(frames), longWord + " after");
    // No empty line in front of a word that starts a line.
    EXPECT_EQ(frames[0]->y(), 0);
    for (auto* f : frames) EXPECT_LE(f->x() + f->width(), 100.0 + 1e-6);
    std::vector<CGFloat> ys;
    for (auto* f : frames) ys.push_back(f->y());
    EXPECT_TRUE(std::is_sorted(ys.begin(), ys.end()));
    // std::unique only drops equal neighbours, so the count is the number of lines only because
    // the tops were found to be sorted just above.
    EXPECT_GT(std::unique(ys.begin(), ys.end()) - ys.begin(), 3);
}

TEST_F(LayoutTest, CombiningMarksAndRightToLeftLettersStayWhole) {
    std::string accented, hebrew;
    for (int i = 0; i < 40; ++i) accented += "e\xCC\x81";                       // e + combining acute
    for (int i = 0; i < 12; ++i) hebrew += "\xD7\xA9\xD6\xB8\xD7\x9C\xD7\x95\xD6\xB9\xD7\x9D"; // shin+qamats, lamed, vav+holam, mem
    for (const std::string& word : {accented, hebrew}) {
        // A lone text node becomes a single frame whatever its width, as the next test shows. The
        // italic x makes this a text of several runs, so the long word is cut into frames whose
        // edges can be checked.
        Ref<LTStyledText> text = laidOut(word + " <i>x</i>", 40);
        auto frames = textFrames(text->rootFrame());
        ASSERT_GE(frames.size(), 3u);
        EXPECT_EQ(joined(frames), word + " x");
        for (auto* f : frames) {
            EXPECT_TRUE(isValidUTF8(f->text()));
            // No piece starts with a mark that belongs to the letter before.
            EXPECT_FALSE(f->text().starts_with("\xCC\x81"));
            // The vowel points in this word start with the byte 0xD6 and its letters with 0xD7, so
            // a leading 0xD6 means a point was parted from its letter.
            EXPECT_FALSE(f->text().starts_with("\xD6"));
        }
    }
}

TEST_F(LayoutTest, OneWholeTextIsMeasuredByThePlatformInOneGo) {
    // The node is built by hand, so no parser stands between the string and the layout, and the
    // same string can be measured below for comparison.
    auto root = make<LTStyledTextNode>("a whole paragraph of text that needs several lines at this width");
    auto text = make<LTStyledText>(root);
    text->setFont(font);
    text->setWidth(120);
    auto frames = textFrames(text->rootFrame());
    ASSERT_EQ(frames.size(), 1u);
    // The height of 1e9 stands for no limit: only the width of 120 may shape the result.
    const CGSize expected = sizeWithFont(root->text(), font, CGSize{120, 1e9});
    // As wide as the layout: a right-to-left paragraph aligns to its right.
    EXPECT_EQ(frames[0]->bounds().size.width, 120);
    EXPECT_EQ(frames[0]->bounds().size.height, expected.height);
    EXPECT_EQ(text->height(), std::ceil(expected.height));
}

TEST_F(LayoutTest, ConsecutiveLineBreaksLeaveAnEmptyLine) {
    Ref<LTStyledText> text = laidOut("a<br><br>b", 200, true);
    auto frames = textFrames(text->rootFrame());
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0]->y(), 0);
    // Two heights lie above b: the measured height of the line with a, then one ltLineHeight for
    // the empty line, which has no words to measure. With a single break, below, only the first
    // remains.
    EXPECT_NEAR(frames[1]->y(), sizeWithFont("a", font).height + ltLineHeight(*font), 0.01);

    Ref<LTStyledText> single = laidOut("a<br>b", 200, true);
    EXPECT_NEAR(textFrames(single->rootFrame())[1]->y(), sizeWithFont("a", font).height, 0.01);
}

TEST_F(LayoutTest, ImagesTakeTheirSizeAndSitOnTheLine) {
    // Text beside a taller picture sits on the line's baseline.
    Ref<LTStyledText> text = laidOut("text <zdimg src=\"bundle://none.png\" width=\"30\" height=\"60\"></zdimg>", 200);
    auto texts = textFrames(text->rootFrame());
    auto images = framesOf<LTStyledImageFrame>(text->rootFrame());
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_EQ(images.size(), 1u);
    // The picture begins where the text run ends, and at the top of the line because at 60 points
    // it is the tallest thing there.
    EXPECT_EQ(images[0]->bounds(), (CGRect{{texts[0]->width(), 0}, {30, 60}}));
    EXPECT_NEAR(texts[0]->y(), 60 - (texts[0]->height() - font->descender()), 0.01);
    EXPECT_EQ(text->height(), 60);

    // A picture wider than an empty line widens the text instead of
    // leaving an empty line above it.
    auto wide = make<LTStyledImageNode>("bundle://wide.png");
    wide->setWidth(150);
    wide->setHeight(40);
    // The layout is driven directly here, as the width it arrives at and its list of images are
    // what is checked. Font and width are set before layout() runs.
    LTStyledLayout layout(wide);
    layout.setFont(font);
    layout.setWidth(100);
    layout.layout(wide);
    // The width given was 100. The layout reports 150 because the picture cannot be broken and the
    // result grows to hold it.
    EXPECT_EQ(layout.width(), 150);
    EXPECT_EQ(layout.rootFrame()->bounds(), (CGRect{{0, 0}, {150, 40}}));
    ASSERT_EQ(layout.invalidImages().size(), 1u);
    // The list holds weak references, so lock() yields the node only while something else, here
    // the local variable, keeps it alive.
    EXPECT_EQ(layout.invalidImages()[0].lock(), wide);

    // A post picture in its inset border: the frame is the node's size.
    Ref<LTStyledText> post = laidOut("x<img src=\"http://p.example/a.png\" width=\"50\" height=\"20\">", 200);
    auto postImages = framesOf<LTStyledImageFrame>(post->rootFrame());
    ASSERT_EQ(postImages.size(), 1u);
    EXPECT_EQ(postImages[0]->width(), 50);
    EXPECT_EQ(postImages[0]->height(), 20);
    EXPECT_GT(postImages[0]->y(), textFrames(post->rootFrame())[0]->y());
}

TEST_F(LayoutTest, FloatsNarrowTheLinesBesideThem) {
    std::string words;
    // Forty words are enough to run past the foot of a 40 point picture, so that lines both beside
    // it and below it exist to be checked.
    for (int i = 0; i < 40; ++i) words += "word ";
    Ref<LTStyledText> text = laidOut(
        "<zdimg class=\"floatLeft\" src=\"bundle://f.png\" width=\"40\" height=\"40\"></zdimg>" + words, 200);
    auto images = framesOf<LTStyledImageFrame>(text->rootFrame());
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->bounds(), (CGRect{{0, 0}, {40, 40}}));
    auto frames = textFrames(text->rootFrame());
    bool sawBeside = false, sawBelow = false;
    for (auto* f : frames) {
        // What counts is where a line starts: one whose top is at 39 is still narrowed, though
        // most of it hangs below the picture.
        if (f->y() < 40) {
            EXPECT_GE(f->x(), 40) << f->text();
            EXPECT_LE(f->x() + f->width(), 200 + 1e-6);
            sawBeside = true;
        } else if (f->x() == 0) {
            // Only a line's first run can stand at 0, so later runs on the lines below are passed
            // over and one such frame is proof enough.
            sawBelow = true;
        }
    }
    EXPECT_TRUE(sawBeside);
    EXPECT_TRUE(sawBelow); // the full width returns below the picture

    Ref<LTStyledText> right = laidOut(
        "<zdimg class=\"floatRight\" src=\"bundle://f.png\" width=\"40\" height=\"40\"></zdimg>" + words, 200);
    auto rightImages = framesOf<LTStyledImageFrame>(right->rootFrame());
    ASSERT_EQ(rightImages.size(), 1u);
    // The box is 200 wide and the picture 40, so it starts at 160, which is also the limit for the
    // words beside it.
    EXPECT_EQ(rightImages[0]->x(), 160);
    for (auto* f : textFrames(right->rootFrame())) {
        if (f->y() < 40) {
            EXPECT_LE(f->x() + f->width(), 160 + 1e-6) << f->text();
        }
    }
}

TEST_F(LayoutTest, QuotesNestAsPaddedBoxes) {
    Ref<LTStyledText> text = laidOut("<div class=\"quoted0\">outer words<div class=\"quoted1\">inner words"
                                     "<div class=\"quoted2\">deepest</div></div></div>reply",
                                     300);
    std::vector<const LTStyledBoxFrame*> boxes;
    // Boxes without a style are left out, so that the three quotes are the only ones counted and
    // each entry's predecessor is the quote around it.
    for (const FrameInfo& info : allFrames(text->rootFrame().get()))
        if (auto* box = dynamic_cast<const LTStyledBoxFrame*>(info.frame); box && box->style()) boxes.push_back(box);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0]->bounds().origin, (CGPoint{0, 0}));
    EXPECT_EQ(boxes[0]->width(), 300);
    // Each level takes 13 points off both sides: the quotes start at 0, 13 and 26 and are 300, 274
    // and 248 wide. Above and below, at least 5 points of the outer box stay free, and the outer
    // quote's own words push the inner one further down.
    for (size_t i = 1; i < boxes.size(); ++i) {
        const CGRect outer = boxes[i - 1]->bounds(), inner = boxes[i]->bounds();
        EXPECT_EQ(inner.origin.x, outer.origin.x + 13);
        EXPECT_EQ(inner.size.width, outer.size.width - 26);
        EXPECT_GT(inner.origin.y, outer.origin.y + 5);
        EXPECT_LE(inner.origin.y + inner.size.height, outer.origin.y + outer.size.height - 5);
    }
    auto frames = textFrames(text->rootFrame());
    ASSERT_EQ(frames.back()->text(), "reply");
    EXPECT_EQ(frames.back()->x(), 0);
    // The reply comes after the outermost quote has closed, so it is back at the left edge and
    // clear of the box's bottom padding.
    EXPECT_GE(frames.back()->y(), boxes[0]->y() + boxes[0]->height());
    // Text inside a quote is inside its padding.
    EXPECT_EQ(frames[0]->text(), "outer words");
    EXPECT_EQ(frames[0]->x(), 13);
    EXPECT_EQ(frames[0]->y(), 5);
}

TEST_F(LayoutTest, ALinkCutOverLinesIsOneChainOfPieces) {
    Ref<LTStyledText> text =
        laidOut("see <a href=\"zd://t/1\">a rather long link text that wraps over lines</a> done", 120);
    auto pieces = framesOf<LTStyledInlineFrame>(text->rootFrame());
    ASSERT_GE(pieces.size(), 2u);
    EXPECT_FALSE(pieces[0]->inlinePreviousFrame());
    for (size_t i = 1; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i]->inlinePreviousFrame().get(), pieces[i - 1]);
        EXPECT_EQ(pieces[i - 1]->inlineNextFrame().get(), pieces[i]);
        // Strictly lower, not just different: a line holds one piece of this link. Each piece
        // after the first starts at 0, since only the first has "see " in front of it.
        EXPECT_GT(pieces[i]->y(), pieces[i - 1]->y());
        EXPECT_EQ(pieces[i]->x(), 0);
    }
    for (auto* piece : pieces) {
        // Each piece wraps its own words, which are bold.
        ASSERT_TRUE(piece->firstChildFrame());
        EXPECT_GE(piece->firstChildFrame()->x(), piece->x());
        EXPECT_LE(piece->firstChildFrame()->x() + piece->firstChildFrame()->width(), piece->x() + piece->width() + 1e-6);
        EXPECT_TRUE(piece->firstChildFrame()->font()->isBold());
    }
}

TEST_F(LayoutTest, LayoutIsKeptUntilTheWidthOrFontChanges) {
    Ref<LTStyledText> text = laidOut("some <b>words</b>", 200);
    EXPECT_TRUE(text->needsLayout());
    // Holding a reference keeps the old root alive through the later layouts. Otherwise a new
    // frame could be given the same address and the comparison after the width changes would mean
    // nothing.
    const Ref<LTStyledFrame> first = text->rootFrame();
    EXPECT_FALSE(text->needsLayout());
    // Setting the values already in force must not discard the layout, so the very same root frame
    // is expected back.
    text->setWidth(200);
    text->setFont(font);
    EXPECT_EQ(text->rootFrame(), first);
    text->setWidth(150);
    EXPECT_TRUE(text->needsLayout());
    // Asking for the height lays the text out again, just as asking for the root frame does. The
    // words still fit one line at 150.
    EXPECT_EQ(text->height(), std::ceil(sizeWithFont("w", font).height));
    EXPECT_NE(text->rootFrame(), first);
    text->setFont(UIFont::systemFontOfSize(20));
    EXPECT_TRUE(text->needsLayout());
    // The fixture's font is still the one of size 14, so this compares the new height with a line
    // in the old size.
    EXPECT_GT(text->height(), sizeWithFont("w", font).height);
}

TEST_F(LayoutTest, RunsInTwoFacesShareTheLinesBaseline) {
    Ref<LTStyledText> text = laidOut("plain words <i>slanted</i> <b>heavy</b> end", 300);
    auto frames = textFrames(text->rootFrame());
    ASSERT_GE(frames.size(), 4u);
    // The baseline lies the ascender below a frame's top. A face with an ascender one point
    // smaller must therefore start one point lower. This holds for one line only, so 300 has to be
    // wide enough for all the words.
    const CGFloat baseline = frames[0]->y() + frames[0]->font()->ascender();
    for (auto* f : frames) {
        EXPECT_NEAR(f->y() + f->font()->ascender(), baseline, 0.01) << f->text();
        EXPECT_LE(f->y() + f->height(), text->height() + 0.01) << f->text();
    }
}

TEST_F(LayoutTest, ALinkAroundAQuoteAroundALinkLaysOutEveryWord) {
    // A block inside an inline ends the inline's chain of pieces: the inner
    // inline's piece has no inline parent, yet the outer one is still open.
    const char* markups[] = {
        "<a href=\"zd://t/1\"><p class=\"quoted0\"><a href=\"zd://t/2\"></a></p></a>",
        "<a href=\"zd://t/1\">see <div class=\"quoted0\">quoted words <a href=\"zd://t/2\">inner link words</a> "
        "tail</div> after</a> end",
        "<b>bold <a href=\"zd://t/1\">link <div class=\"quoted0\"><i>it <a href=\"zd://t/2\">in</a></i> "
        "more</div> out</a></b> done",
    };
    for (const char* markup : markups) {
        // The narrow width makes the words wrap inside the links and the quote as well, so pieces
        // end at line ends and at block edges in the same text.
        for (CGFloat width : {300.0, 60.0}) {
            Ref<LTStyledText> text = laidOut(markup, width);
            ASSERT_TRUE(text->rootFrame()) << markup;
            EXPECT_GT(text->height(), 0) << markup;
            std::string expected;
            // The expected words come from the parsed nodes, not from the markup, so whatever the
            // parser does to white space is on both sides and only words lost or repeated by the
            // layout can differ.
            for (LTStyledNode* node = text->rootNode().get(); node; node = node->nextSibling().get())
                expected += node->outerText();
            EXPECT_EQ(joined(textFrames(text->rootFrame())), expected) << markup << " at " << width;
        }
    }
}
