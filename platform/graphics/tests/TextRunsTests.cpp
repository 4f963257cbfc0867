// What text laid out a run at a time asks of the platform: the direction
// and levels of a paragraph's bytes, the order of a line's runs by their
// levels, where a line of it may break, and runs' widths that add up to
// their line's, alone and beside the letters of the runs around them.
#include "platform/graphics/TextRuns.h"

#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/tests/support/ParagraphReference.h"

#include <gtest/gtest.h>
#include <pango/pango.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace zd;

namespace {

// A paragraph's direction and levels, one per character rather than per
// byte.
struct Read {
    bool rightToLeft = false;
    std::vector<int> levels;
};

Read readCharacters(std::string text) {
    const std::string given = text;
    std::vector<std::uint8_t> levels;
    const ParagraphDirection direction = readParagraph(text, levels);
    EXPECT_EQ(levels.size(), text.size());
    EXPECT_EQ(text.size(), given.size()) << "read in place, the same length";
    Read out{direction.rightToLeft, {}};
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(given[i]) & 0xC0) != 0x80) out.levels.push_back(levels[i]);
        else EXPECT_EQ(levels[i], levels[i - 1]) << "a character's bytes share its level";
    EXPECT_EQ(direction.setsRightToLeft,
              direction.rightToLeft || std::any_of(out.levels.begin(), out.levels.end(), [](int l) { return l != 0; }));
    return out;
}

} // namespace

TEST(TextRuns, LevelsFollowTheDirectionOfEachRun) {
    const struct {
        const char* what;
        std::string text;
        bool rightToLeft;
        std::vector<int> levels;
    } cases[] = {
        {"Latin", "ab 12", false, {0, 0, 0, 0, 0}},
        {"Hebrew in Latin", "a אב b", false, {0, 0, 1, 1, 0, 0}},
        {"Latin and digits in Hebrew", "אב cd 12.", true, {1, 1, 1, 2, 2, 2, 2, 2, 1}},
        {"digits after Hebrew", "אב 12.", true, {1, 1, 1, 2, 2, 1}},
        {"Arabic digits after Arabic", "عد ١٢", true, {1, 1, 1, 2, 2}},
        {"a line end read as a space", "א\nb", true, {1, 1, 2}},
        {"broken UTF-8, a neutral byte", std::string("א\xFF") + "א", true, {1, 1, 1}},
        {"direction from the first letter that has one", "12, אב cd", true, {2, 2, 1, 1, 1, 1, 1, 2, 2}},
        // A tab is set at the paragraph's level, where a space between two
        // Hebrew words would take theirs.
        {"a tab between Hebrew words in Latin", "ab אב\tגד", false, {0, 0, 0, 1, 1, 0, 1, 1}},
        // An isolate alone asks for right to left: the numbers in it stand
        // in the order it gives them.
        {"numbers in a right-to-left isolate", "x \xE2\x81\xA7" "12 34\xE2\x81\xA9 y", false,
         {0, 0, 0, 2, 2, 1, 2, 2, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Read read = readCharacters(c.text);
        EXPECT_EQ(read.rightToLeft, c.rightToLeft);
        EXPECT_EQ(read.levels, c.levels);
    }
}

TEST(TextRuns, OnlyTextWithRightToLeftLettersSetsAnyRightToLeft) {
    const struct {
        const char* text;
        bool setsRightToLeft;
    } cases[] = {
        {"", false},
        {"plain Latin, 12.5%", false},
        {"Ελληνικά и кириллица", false},
        {"中文和日本語", false},
        {"\xFF\xFE broken", false},
        {"a byte order mark \xEF\xBB\xBF alone", false},
        {"שלום", true},
        {"a مرحبا b", true},
        {"mark \xE2\x80\x8F here", true},
        {"\xFF א", true},
        {"\xE2\x81\xA7" "1 2\xE2\x81\xA9", true},
    };
    for (const auto& c : cases) {
        std::string paragraph = c.text;
        std::vector<std::uint8_t> levels;
        EXPECT_EQ(readParagraph(paragraph, levels).setsRightToLeft, c.setsRightToLeft) << c.text;
        // The quick look never misses one that does.
        if (c.setsRightToLeft) {
            EXPECT_TRUE(mayHaveRightToLeft(c.text)) << c.text;
        }
    }
}

TEST(TextRuns, RunsStandInTheOrderOfTheirLevels) {
    const struct {
        std::vector<std::uint8_t> levels;
        std::vector<size_t> order;
    } cases[] = {
        {{}, {}},
        {{0, 0, 0}, {0, 1, 2}},
        {{1, 1, 1}, {2, 1, 0}},
        {{0, 1, 1, 0}, {0, 2, 1, 3}},
        // A Latin run inside a right-to-left line keeps its own order.
        {{1, 2, 2, 1}, {3, 1, 2, 0}},
        {{1, 2, 3, 3, 2, 1}, {5, 1, 3, 2, 4, 0}},
        {{2, 2}, {0, 1}},
        {{3}, {0}},
    };
    std::vector<size_t> order{7, 7};
    for (const auto& c : cases) {
        visualOrder(c.levels, order);
        EXPECT_EQ(order, c.order);
    }
}

TEST(TextRuns, RunsAddUpToTheirLine) {
    const Ref<UIFont> font = UIFont::systemFontOfSize(14);
    for (const char* words : {"Every post body is laid out", "שלום לכולם זה פוסט", "مرحبا بالجميع هذه مشاركة"}) {
        SCOPED_TRACE(words);
        const std::string line = words;
        CGFloat sum = 0;
        for (size_t at = 0; at < line.size();) {
            size_t end = line.find(' ', at);
            end = end == std::string::npos ? line.size() : end + 1;
            sum += runWidth(line.substr(at, end - at), font);
            at = end;
        }
        const CGFloat whole = runWidth(line, font);
        EXPECT_NEAR(sum, whole, 0.01);
        // Unrounded, where the measure of a box rounds up.
        EXPECT_EQ(sizeWithFont(line, font).width, std::ceil(whole - 1e-6));
    }
    EXPECT_EQ(runWidth("abc", nullptr), 0);
}

// Every place in a paragraph where a line may break, asked of LineBreaks
// from the start as a layout asks it, is where Pango's line breaking over
// the whole paragraph allows one, and no other.
TEST(TextRuns, LinesBreakWherePangoBreaksThem) {
    const char* const paragraphs[] = {
        "Every post body is laid out, word by word (as here).",
        "שלום לכולם, זה פוסט קצר בעברית.",
        "مرحبا بالجميع، هذه مشاركة قصيرة؟ نعم!",
        // Punctuation a line never starts with, after a space, nor ends
        // with, before one.
        "שלום עולם . Hello world [ קצר ] ועוד ( a ) b ! c ; d",
        "quoted \"words\" and 'more' « guillemets » and „low“",
        "numbers 3,500 and 12.5% and $40 and -7 and 1/2 and ١٢٣٫٤",
        "well-known cross-reference — dashes – and http://example.org/a/b?c=d&e",
        ("non\xC2\xA0" "breaking and zero\xE2\x80\x8Bwidth and word\xE2\x81\xA0joined"),
        "中文和日本語のテキスト、漢字 and Latin",
        "marks on letters: שָׁלוֹם עֲלֵיכֶם and e\xCC\x81t\xC3\xA9",
        "a picture \xEF\xBF\xBC between \xEF\xBF\xBC\xEF\xBF\xBC words",
        "tabs\tbetween\t\twords and   many   spaces",
        "emoji \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ok \xF0\x9F\x87\xAE\xF0\x9F\x87\xB1 flags",
        "   leading spaces and trailing ones   ",
        "(opening] (( double )) ?! ,, .. :: after",
    };
    for (const char* given : paragraphs) {
        SCOPED_TRACE(given);
        std::string text = given;
        std::vector<std::uint8_t> levels;
        readParagraph(text, levels);
        const glong characters = g_utf8_strlen(text.data(), gssize(text.size()));
        std::vector<PangoLogAttr> attributes(size_t(characters) + 1);
        pango_get_log_attrs(text.data(), int(text.size()), -1, pango_language_get_default(), attributes.data(),
                            int(attributes.size()));
        std::vector<size_t> expected;
        size_t character = 0;
        for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at), ++character)
            if (at != text.data() && attributes[character].is_line_break) expected.push_back(size_t(at - text.data()));

        LineBreaks breaks;
        breaks.reset(text);
        std::vector<size_t> found;
        for (size_t at = breaks.next(0); at < text.size(); at = breaks.next(at)) found.push_back(at);
        EXPECT_EQ(found, expected);
        // Asked place by place, out of order, the answers are the same.
        LineBreaks asked;
        asked.reset(text);
        for (size_t at = text.size(); at-- > 1;) {
            if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
            EXPECT_EQ(asked.before(at), std::find(expected.begin(), expected.end(), at) != expected.end()) << "at " << at;
        }
    }
}

// A run beside the letters of the runs around it takes the room Pango gives
// it in the whole paragraph, where Arabic letters join across the runs'
// edges; drawn alone with a joiner on each side it joins, it takes that
// room too. Text that joins nothing takes its own room either way.
TEST(TextRuns, RunsAreShapedWithTheLettersBesideThem) {
    const Ref<UIFont> font = UIFont::systemFontOfSize(14);
    const Ref<UIFont> bold = UIFont::boldSystemFontOfSize(14);
    const struct {
        const char* what;
        std::string before, run, after;
        bool joinsBefore, joinsAfter;
    } cases[] = {
        {"a link's Arabic word that goes on after it", "", "في", "مرحبا", false, true},
        {"a bold part inside an Arabic word", "م", "حب", "ا", true, true},
        {"an Arabic word after a letter that joins nothing after it", "دا", "ر", "", false, false},
        {"an Arabic word between spaces", "في ", "مرحبا", " يا", false, false},
        {"Hebrew, whose letters do not join", "של", "ום", "עולם", false, false},
        {"Latin", "wor", "d", "s", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string paragraph = c.before + c.run + c.after;
        const size_t from = c.before.size(), to = from + c.run.size();
        // The neighbours given are the single characters beside the run.
        auto lastCharacter = [](const std::string& text) {
            size_t at = text.size();
            while (at > 0 && (static_cast<unsigned char>(text[--at]) & 0xC0) == 0x80) {}
            return text.substr(at);
        };
        const std::string before = c.before.empty() || c.before.back() == ' ' ? "" : lastCharacter(c.before);
        const std::string after =
            c.after.empty() || c.after.front() == ' ' ? "" : c.after.substr(0, size_t(g_utf8_skip[(unsigned char)c.after[0]]));
        const RunShape shape = shapeRunBetween(before, c.run, after, bold);
        EXPECT_EQ(shape.joinsBefore, c.joinsBefore);
        EXPECT_EQ(shape.joinsAfter, c.joinsAfter);

        test::ParagraphReference reference(paragraph, font, 1000, startsRightToLeft(paragraph));
        reference.setFont(from, to, bold);
        CGFloat set = 0;
        for (const auto& place : reference.placesOf(from, to)) set += place.right - place.left;
        EXPECT_NEAR(shape.width, set, 0.01);

        std::string drawn = c.run;
        if (shape.joinsBefore) drawn.insert(0, kZeroWidthJoiner);
        if (shape.joinsAfter) drawn += kZeroWidthJoiner;
        EXPECT_NEAR(runWidth(drawn, bold), shape.width, 0.01);
        if (!c.joinsBefore && !c.joinsAfter) {
            EXPECT_NEAR(shape.width, runWidth(c.run, bold), 0.01);
        }
    }
}
