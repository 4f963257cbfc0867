// Paragraphs with letters of a right-to-left script among other nodes (a
// bold word, a link, a smiley, a quote's name): their runs stand where
// Pango sets the same bytes when it lays the whole paragraph out, so a
// Hebrew or Arabic post with markup reads as one without; a tap finds the
// link where it is drawn.
#include "lattice/text/tests/TextTestSupport.h"

#include "lattice/text/LTStyledFrame.h"
#include "lattice/text/tests/ParagraphPlaces.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

#include <fstream>

using namespace zd;
using namespace zd::test;

namespace {

// The same sentence with a bold word first, in the middle and last, a link,
// a smiley, and as a quote under its poster's name.
struct Markup {
    const char* name;
    std::string (*make)(const std::vector<std::string>& words);
    bool quote = false;
};

const Markup kMarkups[] = {
    {"a bold word first",
     [](const std::vector<std::string>& w) { return "<b>" + w[0] + "</b> " + joinedWords(w, 1, w.size()); }},
    {"a bold word in the middle",
     [](const std::vector<std::string>& w) {
         return joinedWords(w, 0, 3) + " <b>" + joinedWords(w, 3, 5) + "</b> " + joinedWords(w, 5, w.size());
     }},
    {"a bold word last",
     [](const std::vector<std::string>& w) {
         return joinedWords(w, 0, w.size() - 1) + " <b>" + w.back() + "</b>";
     }},
    {"a link",
     [](const std::vector<std::string>& w) {
         return joinedWords(w, 0, 2) + " <a href=\"zd://t/1\">" + joinedWords(w, 2, 5) + "</a> " +
                joinedWords(w, 5, w.size());
     }},
    {"a smiley",
     [](const std::vector<std::string>& w) {
         return joinedWords(w, 0, 4) + " <zdimg src=\"bundle://smile.gif\" width=\"18\" height=\"18\"/> " +
                joinedWords(w, 4, w.size());
     }},
    {"a quote with its name",
     [](const std::vector<std::string>& w) {
         return "<div class=\"quoted0\"><b>" + w[0] + " wrote:</b>\n" + joinedWords(w, 1, w.size()) + "</div>";
     },
     /*quote=*/true},
};

// The quote box's padding (the test sheet's, as the app's).
constexpr CGFloat kQuotePadding = 13;

class BidiLayoutTest : public StyledTextTest {
protected:
    Ref<LTStyledText> laidOut(std::string_view markup, CGFloat width) {
        // As the thread screen reads a post: a line end is a line break.
        Ref<LTStyledText> text = LTStyledText::textFromXHTML(markup, /*lineBreaks=*/true, /*urls=*/false);
        text->setFont(font);
        text->setWidth(width);
        return text;
    }

    Ref<UIFont> font = UIFont::systemFontOfSize(14);
};

} // namespace

TEST_F(BidiLayoutTest, RunsStandWherePangoSetsTheWholeParagraph) {
    for (const BidiSentence& script : bidiSentences()) {
        for (const Markup& markup : kMarkups) {
            for (CGFloat width : {CGFloat(300), CGFloat(200)}) {
                SCOPED_TRACE(std::string(script.name) + ", " + markup.name + ", " + std::to_string(int(width)));
                Ref<LTStyledText> text = laidOut(markup.make(script.words), width);
                const LTStyledFrame* first = text->rootFrame().get();
                CGFloat left = 0, box = width;
                std::vector<const LTStyledFrame*> runs;
                if (markup.quote) {
                    // The name's line inside the quote's padding; the
                    // quoted words after the line break are a paragraph of
                    // one run, which the platform sets.
                    left = kQuotePadding;
                    box = width - 2 * kQuotePadding;
                    const std::string name = script.words[0] + " wrote:";
                    for (const LTStyledFrame* run : runsOf(first->firstChildFrame().get()))
                        if (paragraphOf(runs) != name) runs.push_back(run);
                    ASSERT_EQ(paragraphOf(runs), name);
                } else {
                    runs = runsOf(first);
                }
                ASSERT_FALSE(runs.empty());
                expectRunsWherePangoSetsThem(runs, left, box, font);
            }
        }
    }
}

// A tap finds a link where it is drawn in a right-to-left paragraph, and a
// link that ends inside a run of the other direction (its Latin word, then
// the paragraph's next Latin word outside it, all read left to right) is
// cut into pieces that cover its own runs alone: a tap on the word between
// them opens nothing, and the pieces light as one link.
TEST_F(BidiLayoutTest, ALinkIsFoundWhereItIsDrawn) {
    const std::string before = "אבג ", link = "דהו abc", after = " def זחט";
    Ref<LTStyledText> text = laidOut(before + "<a href=\"zd://t/1\">" + link + "</a>" + after, 300);
    const std::vector<const LTStyledFrame*> runs = runsOf(text->rootFrame().get());
    ASSERT_EQ(paragraphOf(runs), before + link + after);
    expectRunsWherePangoSetsThem(runs, 0, 300, font);

    auto runWith = [&](std::string_view words) -> const LTStyledFrame* {
        for (const LTStyledFrame* run : runs)
            if (auto* text = dynamic_cast<const LTStyledTextFrame*>(run); text && text->text().find(words) != std::string::npos)
                return run;
        return nullptr;
    };
    auto isLink = [&](const Ref<LTStyledFrame>& hit) {
        return hit && dynamic_cast<LTStyledLinkNode*>(hit->element().get()) != nullptr;
    };
    auto middle = [](const LTStyledFrame& frame) { return CGPointMake(CGRectGetMidX(frame.bounds()), CGRectGetMidY(frame.bounds())); };
    for (const char* inLink : {"דהו", "abc"}) {
        SCOPED_TRACE(inLink);
        ASSERT_TRUE(runWith(inLink));
        EXPECT_TRUE(isLink(text->hitTest(middle(*runWith(inLink)))));
    }
    for (const char* outside : {"def", "אבג", "זחט"}) {
        SCOPED_TRACE(outside);
        ASSERT_TRUE(runWith(outside));
        EXPECT_FALSE(isLink(text->hitTest(middle(*runWith(outside)))));
    }

    // The link's pieces, one chain, each round its own runs.
    std::vector<const LTStyledInlineFrame*> pieces;
    for (const LTStyledFrame* frame = text->rootFrame().get(); frame; frame = frame->nextFrame().get())
        if (auto* piece = dynamic_cast<const LTStyledInlineFrame*>(frame)) pieces.push_back(piece);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0]->inlineNextFrame().get(), pieces[1]);
    EXPECT_EQ(pieces[1]->inlinePreviousFrame().get(), pieces[0]);
    for (const LTStyledInlineFrame* piece : pieces) {
        ASSERT_TRUE(piece->firstChildFrame());
        for (const LTStyledFrame* child = piece->firstChildFrame().get(); child; child = child->nextFrame().get()) {
            EXPECT_GE(child->x(), piece->x() - 0.01);
            EXPECT_LE(child->x() + child->width(), piece->x() + piece->width() + 0.01);
        }
        EXPECT_FALSE(CGRectContainsPoint(piece->bounds(), middle(*runWith("def"))));
    }
}
