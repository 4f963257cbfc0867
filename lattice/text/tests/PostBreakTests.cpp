// A hard break inside a post's paragraph (U+2028, NEL, VT, FF) ends its
// line there, as a line break does, and hides nothing: in posts of
// ordinary words in several paragraphs, Latin, Hebrew and Arabic, with a
// bold run and a link, a break between words, inside the bold run or the
// link, at a paragraph's start or end, two in a row and beside a CR LF
// leaves every word drawn, each on the line it stands on with <br> in the
// break's place, and the post as tall; a right-to-left paragraph with a
// break stands where Pango sets it with a U+2028 there, as a label sets it.
#include "lattice/text/tests/TextTestSupport.h"

#include "lattice/text/LTStyledFrame.h"
#include "lattice/text/tests/ParagraphPlaces.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/HardBreak.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"

#include <algorithm>
#include <random>

using namespace zd;
using namespace zd::test;

namespace {

struct NamedBreak {
    const char* name;
    std::string text; // as the markup holds it
};

const NamedBreak kBreaks[] = {
    {"U+2028", "\xE2\x80\xA8"},
    {"NEL", "\xC2\x85"},
    {"VT", "\x0B"},
    {"FF", "\x0C"},
};

struct Script {
    const char* name;
    std::vector<std::string> words;
};

const Script kScripts[] = {
    {"Latin",
     {"the", "table", "was", "made", "from", "old", "oak", "boards", "and", "finished", "with", "linseed", "oil",
      "before", "the", "rain", "came", "into", "our", "small", "workshop", "last", "summer"}},
    {"Hebrew",
     {"שלום", "לכולם", "זה", "פוסט", "קצר", "בעברית", "על", "עבודה", "בעץ", "אלון", "ואגוז", "מהסדנה", "היום",
      "גמרתי", "את", "השולחן", "החדש", "בגינה", "אחרי", "הגשם"}},
    {"Arabic",
     {"مرحبا", "بالجميع", "هذه", "مشاركة", "قصيرة", "عن", "النجارة", "في", "الورشة", "اليوم", "أنهيت", "الطاولة",
      "الجديدة", "من", "خشب", "البلوط", "بعد", "المطر"}},
};

// Where in its paragraph the break stands.
enum class Place { BetweenWords, InsideBold, InsideLink, AtParagraphStart, AtParagraphEnd, TwoInARow, BeforeCRLF, AtPostStart };

struct NamedPlace {
    const char* name;
    Place place;
};

const NamedPlace kPlaces[] = {
    {"between words", Place::BetweenWords},          {"inside the bold run", Place::InsideBold},
    {"inside the link", Place::InsideLink},          {"at a paragraph's start", Place::AtParagraphStart},
    {"at a paragraph's end", Place::AtParagraphEnd}, {"two in a row", Place::TwoInARow},
    {"before a CR LF", Place::BeforeCRLF},           {"at the post's start", Place::AtPostStart},
};

// A paragraph of `count` words of the script, from `pick`, with a bold run
// and a link of two words each; `mark` stands where the break goes.
struct Paragraph {
    std::vector<std::string> words;
    size_t bold = 0, link = 0; // the first word of each
};

Paragraph paragraphOf(const Script& script, std::mt19937& pick) {
    Paragraph p;
    const size_t count = 9 + pick() % 5;
    for (size_t i = 0; i < count; ++i) p.words.push_back(script.words[pick() % script.words.size()]);
    p.bold = 1 + pick() % 2;
    p.link = p.bold + 3 + pick() % 2;
    return p;
}

// The paragraph's markup, `mark` put in at `place` (" " for none): in the
// gap before a word, or at the paragraph's start or end.
std::string markupOf(const Paragraph& p, Place place, const std::string& mark) {
    auto gapBefore = [&](size_t i) -> std::string {
        switch (place) {
        case Place::BetweenWords: return i == p.bold + 2 ? mark : " ";
        case Place::InsideBold: return i == p.bold + 1 ? mark : " ";
        case Place::InsideLink: return i == p.link + 1 ? mark : " ";
        case Place::TwoInARow: return i == 1 ? mark + mark : " ";
        default: return " ";
        }
    };
    std::string out = place == Place::AtParagraphStart || place == Place::AtPostStart ? mark : "";
    for (size_t i = 0; i < p.words.size(); ++i) {
        if (i > 0) out += gapBefore(i);
        if (i == p.bold) out += "<b>";
        if (i == p.link) out += "<a href=\"http://example.com/oak\">";
        out += p.words[i];
        if (i == p.bold + 1) out += "</b>";
        if (i == p.link + 1) out += "</a>";
    }
    if (place == Place::AtParagraphEnd) out += mark;
    if (place == Place::BeforeCRLF) out += mark + "&#13;\n";
    return out;
}

// A post of three paragraphs, the break in the middle one (or at the
// post's start, in the first), written with `mark` for it.
struct Post {
    Paragraph first, middle, last;
    Place place;
    std::string markup(const std::string& mark) const {
        const bool inFirst = place == Place::AtPostStart;
        return markupOf(first, inFirst ? place : Place::BetweenWords, inFirst ? mark : " ") + "\n" +
               markupOf(middle, inFirst ? Place::BetweenWords : place, inFirst ? " " : mark) +
               (place == Place::BeforeCRLF ? "" : "\n") + markupOf(last, Place::BetweenWords, " ");
    }
};

std::string withoutMarks(std::string text) {
    for (const std::string_view mark : {"\xE2\x80\x8E", "\xE2\x80\x8F", "\xE2\x80\x8D"})
        for (size_t at; (at = text.find(mark)) != std::string::npos;) text.erase(at, mark.size());
    return text;
}

// Each word a drawing painted, with the top of the line it stands on.
struct DrawnWord {
    std::string word;
    long top;
    bool operator<(const DrawnWord& other) const { return std::tie(top, word) < std::tie(other.top, other.word); }
    bool operator==(const DrawnWord& other) const = default;
};

std::vector<DrawnWord> drawnWords(LTStyledText& text) {
    auto context = CGContext::createRecording(CGSizeMake(text.width(), text.height() + 20));
    UIGraphicsPushContext(context);
    text.drawAtPoint(CGPointZero);
    UIGraphicsPopContext();
    std::vector<DrawnWord> words;
    for (const CGDrawingRecord& call : *context->recordedCalls()) {
        if (call.op != "showText") continue;
        const std::string shown = withoutMarks(call.text);
        for (size_t at = 0; at < shown.size();) {
            const size_t end = std::min(shown.find(' ', at), shown.size());
            if (end > at) words.push_back({shown.substr(at, end - at), std::lround(call.args[1])});
            at = end + 1;
        }
    }
    std::sort(words.begin(), words.end());
    return words;
}

std::vector<std::string> wordsOf(const Post& post) {
    std::vector<std::string> all;
    for (const Paragraph* p : {&post.first, &post.middle, &post.last}) all.insert(all.end(), p->words.begin(), p->words.end());
    std::sort(all.begin(), all.end());
    return all;
}

class PostBreakTest : public StyledTextTest {
protected:
    Ref<LTStyledText> laidOut(const std::string& markup, CGFloat width) {
        // As the thread screen reads a post.
        Ref<LTStyledText> text = LTStyledText::textFromXHTML(markup, /*lineBreaks=*/true, /*urls=*/true);
        text->setFont(font);
        text->setWidth(width);
        return text;
    }
    Ref<UIFont> font = UIFont::systemFontOfSize(14);
};

} // namespace

TEST_F(PostBreakTest, ABreakInAParagraphEndsItsLineAsALineBreakDoesAndHidesNothing) {
    std::mt19937 pick(115);
    for (const Script& script : kScripts)
        for (const NamedPlace& place : kPlaces)
            for (const NamedBreak& hard : kBreaks) {
                SCOPED_TRACE(std::string(script.name) + ", " + hard.name + " " + place.name);
                Post post{paragraphOf(kScripts[0], pick), paragraphOf(script, pick), paragraphOf(kScripts[0], pick),
                          place.place};
                const std::vector<std::string> words = wordsOf(post);
                for (const CGFloat width : {CGFloat(300), CGFloat(180)}) {
                    SCOPED_TRACE("width " + std::to_string(int(width)));
                    Ref<LTStyledText> broken = laidOut(post.markup(hard.text), width);
                    Ref<LTStyledText> withBR = laidOut(post.markup("<br>"), width);
                    ASSERT_TRUE(broken && withBR);
                    EXPECT_EQ(broken->height(), withBR->height()) << post.markup(hard.text);
                    const std::vector<DrawnWord> drawn = drawnWords(*broken);
                    std::vector<std::string> drawnAlone;
                    for (const DrawnWord& each : drawn) drawnAlone.push_back(each.word);
                    std::sort(drawnAlone.begin(), drawnAlone.end());
                    EXPECT_EQ(drawnAlone, words) << "every word drawn, once";
                    EXPECT_EQ(drawn, drawnWords(*withBR)) << "each on the line it takes with <br> there";
                }
            }
}

// A Hebrew or Arabic paragraph, with Latin words and digits, a bold word
// and a link, and a break inside it: its runs stand where Pango sets the
// same bytes in the whole paragraph with a U+2028 in the break's place, as
// a label shows the break, direction and all.
TEST_F(PostBreakTest, ARightToLeftParagraphWithABreakStandsWherePangoSetsIt) {
    for (const BidiSentence& sentence : bidiSentences())
        for (const NamedBreak& hard : kBreaks)
            for (const size_t at : {size_t(2), size_t(4), size_t(7)}) {
                SCOPED_TRACE(std::string(sentence.name) + ", " + hard.name + " after word " + std::to_string(at));
                const std::vector<std::string>& w = sentence.words;
                const std::string plain = joinedWords(w, 0, at) + "\xE2\x80\xA8" + joinedWords(w, at, w.size());
                const std::string markup = joinedWords(w, 0, 1) + " <b>" + joinedWords(w, 1, 3) + "</b> " +
                                           joinedWords(w, 3, 4) + " <a href=\"zd://t/1\">" + joinedWords(w, 4, 6) +
                                           "</a> " + joinedWords(w, 6, w.size());
                // The break in place of the space before word `at`.
                size_t space = 0;
                for (size_t k = 0, seen = 0; k < markup.size() && seen < at; ++k) {
                    if (markup[k] == '<') k = markup.find('>', k);
                    else if (markup[k] == ' ' && ++seen == at) space = k;
                }
                ASSERT_GT(space, 0u);
                const std::string broken = markup.substr(0, space) + hard.text + markup.substr(space + 1);
                for (const CGFloat width : {CGFloat(300), CGFloat(160)}) {
                    Ref<LTStyledText> text = laidOut(broken, width);
                    const std::vector<const LTStyledFrame*> runs = runsOf(text->rootFrame().get());
                    ASSERT_GE(runs.size(), 5u);
                    ParagraphReference reference(plain, font, width, /*rightToLeft=*/startsRightToLeft(plain));
                    // Each run's bytes in the paragraph as the label reads it,
                    // in the run's font (all set before Pango lays it out).
                    size_t from = 0;
                    for (const LTStyledFrame* run : runs) {
                        auto* words = dynamic_cast<const LTStyledTextFrame*>(run);
                        ASSERT_TRUE(words);
                        if (run->width() == 0 || words->text().find_first_not_of(' ') == std::string::npos) continue;
                        const size_t start = plain.find(words->text(), from);
                        ASSERT_NE(start, std::string::npos) << words->text();
                        from = start + words->text().size();
                        if (words->font() != font) reference.setFont(start, from, words->font());
                    }
                    ASSERT_GE(reference.lineCount(), 2);
                    from = 0;
                    int lines = 0;
                    for (const LTStyledFrame* run : runs) {
                        auto* words = dynamic_cast<const LTStyledTextFrame*>(run);
                        if (run->width() == 0 || words->text().find_first_not_of(' ') == std::string::npos) continue;
                        SCOPED_TRACE("run '" + words->text() + "' at " + std::to_string(int(width)));
                        const size_t start = plain.find(words->text(), from);
                        from = start + words->text().size();
                        const std::vector<ParagraphReference::Place> places = reference.placesOf(start, from);
                        ASSERT_EQ(places.size(), 1u);
                        EXPECT_EQ(places[0].line, int(std::lround(run->y() / font->lineHeight())));
                        EXPECT_NEAR(run->x(), places[0].left, kPlaceTolerance);
                        EXPECT_NEAR(run->x() + run->width(), places[0].right, kPlaceTolerance);
                        lines = std::max(lines, places[0].line + 1);
                    }
                    EXPECT_EQ(lines, reference.lineCount());
                    EXPECT_EQ(text->height(), reference.lineCount() * font->lineHeight());
                }
            }
}
