// Paragraphs with letters of a right-to-left script among other nodes (a
// bold word, a link, a smiley, a quote's name): their runs stand where
// Pango sets the same bytes when it lays the whole paragraph out, breaking
// lines where it breaks them, so a Hebrew or Arabic post with markup reads
// as one without; Arabic letters join across a link's edge as they do
// without it; each run draws its letters in its frame, the runs of a line
// on one baseline; a tap finds the link where it is drawn.
#include "lattice/text/tests/TextTestSupport.h"

#include "lattice/text/LTStyledFrame.h"
#include "lattice/text/tests/ParagraphPlaces.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>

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

// Paragraphs whose runs meet where the lines, levels or letters of a
// paragraph set a run at a time may part from Pango's: punctuation a line
// may neither start nor end with, punctuation right after a bold word or a
// link, spaces after a run of the other direction at a line's end, an
// isolate the only thing set right to left, Arabic letters that join
// across a link's or a bold word's edge, tabs between runs.
struct EdgeParagraph {
    const char* name;
    const char* markup;
};

const EdgeParagraph kEdgeParagraphs[] = {
    {"punctuation set apart by spaces",
     "שלום עולם <b>זה</b> פוסט . Hello world שלום עולם זה פוסט [ קצר ] ועוד מילים ( כאן ) ! ועוד"},
    {"punctuation right after a bold word and a link",
     "שלום <b>עולם</b>, זה <a href=\"zd://t/1\">פוסט</a>. ועוד <b>מילה</b>; ועוד (<b>שתיים</b>) אחרונות!"},
    {"spaces after a run of the other direction",
     "אבג דהו <b>abc</b> def ghi   זחט יכל מנס עפצ   klm <b>nop</b>   רשת תאב"},
    {"Hebrew words at the ends of a Latin paragraph's lines",
     "Every <b>post</b> body שלום עולם   is laid out <a href=\"zd://t/1\">word</a> by word אבג דהו   and more"},
    {"an isolate the only thing set right to left",
     "abc \xE2\x81\xA7<b>12</b> 34, 56 78\xE2\x81\xA9 def ghi jkl mno"},
    {"Arabic letters joined across a link's and a bold word's edge",
     "<a href=\"zd://t/1\">في</a>مرحبا بالجميع، هذه <b>مشا</b>ركة قصيرة <a href=\"zd://t/2\">باللغ</a>ة العربية"},
    {"tabs between runs", "שלום\t<b>עולם</b>\tזה פוסט"},
};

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

TEST_F(BidiLayoutTest, EdgeParagraphsStandWherePangoSetsThem) {
    for (const EdgeParagraph& paragraph : kEdgeParagraphs) {
        for (CGFloat width = 120; width <= 320; width += 20) {
            SCOPED_TRACE(std::string(paragraph.name) + ", " + std::to_string(int(width)));
            Ref<LTStyledText> text = laidOut(paragraph.markup, width);
            const std::vector<const LTStyledFrame*> runs = runsOf(text->rootFrame().get());
            ASSERT_FALSE(runs.empty());
            expectRunsWherePangoSetsThem(runs, 0, width, font);
        }
    }

    // For a person to look at: each paragraph at a phone's post width.
    constexpr CGFloat kWidth = 200, kGap = 12;
    std::vector<Ref<LTStyledText>> texts;
    CGFloat height = 0;
    for (const EdgeParagraph& paragraph : kEdgeParagraphs) {
        texts.push_back(laidOut(paragraph.markup, kWidth));
        height += texts.back()->height() + kGap;
    }
    auto canvas = CGContext::createImageContext(CGSize{kWidth, height}, /*opaque=*/true, 2);
    canvas->setRGBFillColor(1, 1, 1, 1);
    canvas->fillRect(CGRect{{0, 0}, {kWidth, height}});
    canvas->setRGBFillColor(0, 0, 0, 1);
    UIGraphicsPushContext(canvas);
    CGFloat y = 0;
    for (const Ref<LTStyledText>& text : texts) {
        text->drawAtPoint(CGPointMake(0, y));
        y += text->height() + kGap;
    }
    UIGraphicsPopContext();
    const std::optional<Data> png = UIImagePNGRepresentation(UIImage::imageWithCGImage(canvas->makeImage()));
    ASSERT_TRUE(png);
    std::ofstream(test::picturePath("edge-paragraphs.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

// A paragraph beside a floating picture, or one whose picture floats
// inside it, is set in the room beside the picture as Pango sets it in a
// box that wide: the picture is no character of the paragraph.
TEST_F(BidiLayoutTest, AParagraphBesideAFloatStandsWherePangoSetsIt) {
    LTStyleSheet::setGlobalStyleSheet(make<FloatSheet>());
    const std::string picture = "<zdimg class=\"floatRight\" src=\"bundle://f.png\" width=\"40\" height=\"400\"></zdimg>";
    const std::string words = "אבג דהו <b>abc</b> def, ghi זחט יכל <a href=\"zd://t/1\">מנס</a> עפצ 12 34 klm רשת.";
    for (const std::string& markup : {picture + words, "אבג " + picture + words.substr(std::string("אבג ").size())}) {
        for (CGFloat width : {CGFloat(180), CGFloat(240), CGFloat(300)}) {
            SCOPED_TRACE(std::to_string(int(width)) + ": " + markup);
            Ref<LTStyledText> text = laidOut(markup, width);
            std::vector<const LTStyledFrame*> runs;
            for (const LTStyledFrame* run : runsOf(text->rootFrame().get()))
                if (!dynamic_cast<const LTStyledImageFrame*>(run)) runs.push_back(run);
            ASSERT_EQ(paragraphOf(runs), "אבג דהו abc def, ghi זחט יכל מנס עפצ 12 34 klm רשת.");
            expectRunsWherePangoSetsThem(runs, 0, width - 40, font);
        }
    }
}

// Each run draws its letters where Pango sets them, from the first to the
// last: a run drawn right to left whose line ended in a space that took
// no room keeps its first letter, and no run reaches into another's.
TEST_F(BidiLayoutTest, EachRunDrawsItsLettersWherePangoSetsThem) {
    constexpr CGFloat kWidth = 140, kScale = 2;
    for (const EdgeParagraph& paragraph : kEdgeParagraphs) {
        Ref<LTStyledText> text = laidOut(paragraph.markup, kWidth);
        const std::vector<const LTStyledFrame*> runs = runsOf(text->rootFrame().get());
        const ParagraphOfRuns whole = referenceOf(runs, kWidth, font);
        for (size_t i = 0; i < runs.size(); ++i) {
            auto* words = dynamic_cast<const LTStyledTextFrame*>(runs[i]);
            if (!words) continue;
            // From its first letter that draws to its last: white space and
            // the marks and isolates that only give a direction draw nothing.
            const std::string& letters = words->text();
            size_t first = std::string::npos, last = 0;
            for (size_t at = 0; at < letters.size();) {
                size_t end = at + 1;
                while (end < letters.size() && (static_cast<unsigned char>(letters[end]) & 0xC0) == 0x80) ++end;
                const std::string_view character = std::string_view(letters).substr(at, end - at);
                const bool drawsNothing = character == " " || character == "\t" || character == "\xE2\x80\x8E" ||
                                          character == "\xE2\x80\x8F" ||
                                          (character >= "\xE2\x81\xA6" && character <= "\xE2\x81\xA9");
                if (!drawsNothing) {
                    if (first == std::string::npos) first = at;
                    last = end;
                }
                at = end;
            }
            if (first == std::string::npos) continue;
            SCOPED_TRACE(std::string(paragraph.name) + ": '" + letters + "'");
            const auto places = whole.reference->placesOf(whole.starts[i] + first, whole.starts[i] + last);
            ASSERT_EQ(places.size(), 1u);

            const LTStyledFrame& run = *runs[i];
            auto canvas = CGContext::createImageContext(CGSize{kWidth + 40, run.y() + run.height()}, false, kScale);
            canvas->setRGBFillColor(0, 0, 0, 1);
            UIGraphicsPushContext(canvas);
            const_cast<LTStyledFrame&>(run).drawInRect(run.bounds());
            UIGraphicsPopContext();
            double left = -1, right = -1;
            for (size_t x = 0; x < canvas->pixelWidth(); ++x)
                for (size_t y = size_t(run.y() * kScale); y < canvas->pixelHeight(); ++y)
                    if (canvas->pixelAt(x, y).a > 96) {
                        if (left < 0) left = double(x) / kScale;
                        right = double(x + 1) / kScale;
                        break;
                    }
            ASSERT_GE(left, 0) << "drawn";
            // Ink lies within a glyph's side bearings of its advance.
            EXPECT_GE(left, places[0].left - 1.5);
            EXPECT_LE(right, places[0].right + 1.5);
            EXPECT_GE(right - left, places[0].right - places[0].left - 3) << "from the first letter to the last";
        }
    }
}

// Arabic letters on either side of a style's edge inside a word join as
// they do in the word set whole: the paragraph draws as it draws without
// the edge.
TEST_F(BidiLayoutTest, ArabicLettersJoinAcrossAStylesEdge) {
    const std::string words = "مرحبا بالجميع";
    struct Split {
        const char* name;
        std::string markup;
    };
    const Split splits[] = {
        {"a word's first letters", "<color color=\"#000000\">مرح</color>با بالجميع"},
        {"a word's middle", "مر<color color=\"#000000\">حب</color>ا بالجميع"},
        {"a word's last letters", "مرحبا بال<color color=\"#000000\">جميع</color>"},
    };
    constexpr CGFloat kWidth = 200, kScale = 2;
    auto drawn = [&](const std::string& markup) {
        Ref<LTStyledText> text = laidOut(markup, kWidth);
        auto canvas = CGContext::createImageContext(CGSize{kWidth, text->height()}, false, kScale);
        canvas->setRGBFillColor(0, 0, 0, 1);
        UIGraphicsPushContext(canvas);
        text->drawAtPoint(CGPointZero);
        UIGraphicsPopContext();
        return canvas;
    };
    const Ref<CGContext> whole = drawn(words);
    for (const Split& split : splits) {
        SCOPED_TRACE(split.name);
        const Ref<CGContext> cut = drawn(split.markup);
        ASSERT_EQ(cut->pixelHeight(), whole->pixelHeight());
        size_t ink = 0, apart = 0;
        for (size_t y = 0; y < whole->pixelHeight(); ++y)
            for (size_t x = 0; x < whole->pixelWidth(); ++x) {
                const int a = whole->pixelAt(x, y).a, b = cut->pixelAt(x, y).a;
                ink += a > 128;
                apart += std::abs(a - b) > 128;
            }
        ASSERT_GT(ink, 100u);
        // Glyphs placed a fraction of a pixel apart differ at their edges.
        EXPECT_LT(apart, ink / 20) << "of " << ink << " inked pixels";
        if (split.name == splits[1].name) {
            const std::optional<Data> png = UIImagePNGRepresentation(UIImage::imageWithCGImage(cut->makeImage()));
            ASSERT_TRUE(png);
            std::ofstream(test::picturePath("arabic-joined-across-an-edge.png"), std::ios::binary)
                .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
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

// The runs of a line stand on one baseline, as Pango sets a whole line:
// in paragraphs of ordinary Hebrew words with digits and Latin words, a
// bold word and a link, the letters and digits that sit on the baseline
// (none that reach below it) end at one height in every run of a line,
// though the Hebrew comes from another face than the digits and Latin.
TEST_F(BidiLayoutTest, TheRunsOfALineStandOnOneBaseline) {
    // Words none of whose letters reach below the baseline.
    const std::vector<std::string> hebrew = {"שלום", "בשנת", "מהסדנה", "הבית", "לכולם", "נפגשנו", "את", "הלחם", "החדש"};
    const std::vector<std::string> others = {"2024", "14", "1724", "John", "Smith", "Hill", "Mobil", "2"};
    constexpr CGFloat kScale = 4;
    std::mt19937 pick(4);
    size_t mixedLines = 0;
    for (int paragraph = 0; paragraph < 12; ++paragraph) {
        std::vector<std::string> words;
        for (int i = 0; i < 14; ++i)
            words.push_back(pick() % 3 ? hebrew[pick() % hebrew.size()] : others[pick() % others.size()]);
        words[0] = hebrew[pick() % hebrew.size()];
        const std::string markup = joinedWords(words, 0, 2) + " <b>" + joinedWords(words, 2, 4) + "</b> " +
                                   joinedWords(words, 4, 7) + " <a href=\"zd://t/1\">" + joinedWords(words, 7, 9) +
                                   "</a> " + joinedWords(words, 9, words.size());
        const CGFloat width = paragraph % 2 ? 300 : 180;
        SCOPED_TRACE(markup + " at " + std::to_string(int(width)));
        Ref<LTStyledText> text = laidOut(markup, width);
        // Each run's foot, by line.
        std::map<long, std::vector<std::pair<std::string, double>>> feet;
        for (const LTStyledFrame* run : runsOf(text->rootFrame().get())) {
            auto* words = dynamic_cast<const LTStyledTextFrame*>(run);
            if (!words || words->text().find_first_not_of(' ') == std::string::npos) continue;
            auto canvas = CGContext::createImageContext(CGSize{width + 40, run->y() + 2 * run->height()}, false, kScale);
            canvas->setRGBFillColor(0, 0, 0, 1);
            UIGraphicsPushContext(canvas);
            const_cast<LTStyledFrame*>(run)->drawInRect(run->bounds());
            UIGraphicsPopContext();
            double foot = -1;
            for (size_t y = size_t(run->y() * kScale); y < canvas->pixelHeight() && foot < 0; ++y) {
                const size_t row = canvas->pixelHeight() - 1 - (y - size_t(run->y() * kScale));
                for (size_t x = 0; x < canvas->pixelWidth(); ++x)
                    if (canvas->pixelAt(x, row).a > 128) {
                        foot = double(row + 1) / kScale;
                        break;
                    }
            }
            ASSERT_GE(foot, 0) << "'" << words->text() << "' drawn";
            feet[std::lround(run->y() / font->lineHeight())].push_back({words->text(), foot});
        }
        for (const auto& [line, runs] : feet) {
            bool digits = false, letters = false;
            for (const auto& [words, foot] : runs) {
                SCOPED_TRACE("line " + std::to_string(line) + ": '" + words + "' against '" + runs.front().first + "'");
                EXPECT_NEAR(foot, runs.front().second, 0.5);
                digits = digits || words.find_first_of("0123456789") != std::string::npos;
                letters = letters || static_cast<unsigned char>(words[0]) >= 0xD7;
            }
            mixedLines += digits && letters;
        }
    }
    EXPECT_GT(mixedLines, 5u) << "lines of Hebrew beside digits";
}
