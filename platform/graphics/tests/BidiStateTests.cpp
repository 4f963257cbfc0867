// The bidirectional state a window of a paragraph starts in: laid out after
// its prefix and before its suffix, a window's characters take the levels
// they take in the whole paragraph, as Pango's bidirectional algorithm
// resolves them, and the prefix and suffix move no line break, width or
// glyph of the window.
#include "platform/graphics/UIFont.h"
#include "platform/graphics/detail/BidiState.h"
#include "platform/graphics/detail/FontImpl.h"
#include "platform/graphics/detail/LayoutCache.h"

#include <fribidi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zd;
using detail::BidiState;

namespace {

const std::string LRE = "\u202A", RLE = "\u202B", PDF = "\u202C", LRO = "\u202D", RLO = "\u202E";
const std::string LRI = "\u2066", RLI = "\u2067", FSI = "\u2068", PDI = "\u2069";

struct Character {
    size_t start;   // byte
    char32_t code;
    FriBidiCharType type;
};

std::vector<Character> charactersOf(std::string_view text) {
    std::vector<Character> characters;
    for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p)) {
        const char32_t c = g_utf8_get_char(p);
        characters.push_back({size_t(p - text.data()), c, fribidi_get_bidi_type(c)});
    }
    return characters;
}

// The level of each character of `text` as Pango resolves it in a
// paragraph of the direction given.
std::vector<int> levelsOf(std::string_view text, PangoDirection direction) {
    const size_t count = size_t(g_utf8_strlen(text.data(), gssize(text.size())));
    guint8* levels = pango_log2vis_get_embedding_levels(text.data(), int(text.size()), &direction);
    std::vector<int> read(levels, levels + count);
    g_free(levels);
    return read;
}

bool removed(FriBidiCharType type) { return type == FRIBIDI_TYPE_BN || (type & FRIBIDI_MASK_EXPLICIT); }
bool numberPart(FriBidiCharType type) {
    return type == FRIBIDI_TYPE_EN || type == FRIBIDI_TYPE_AN || type == FRIBIDI_TYPE_ES || type == FRIBIDI_TYPE_ET ||
           type == FRIBIDI_TYPE_CS;
}
bool separator(FriBidiCharType type) {
    return type == FRIBIDI_TYPE_ES || type == FRIBIDI_TYPE_ET || type == FRIBIDI_TYPE_CS;
}

// Whether a cut before character `at` is one the state cannot carry
// (BidiState.h): inside a number, between a separator and a digit (W4,
// W5), before a mark (W1), or inside a pair of brackets (N0).
bool cutBeyondTheState(const std::vector<Character>& characters, size_t at) {
    long before = long(at) - 1;
    while (before >= 0 && removed(characters[size_t(before)].type)) --before;
    size_t after = at;
    while (after < characters.size() && removed(characters[after].type)) ++after;
    if (before >= 0 && after < characters.size()) {
        const FriBidiCharType a = characters[size_t(before)].type, b = characters[after].type;
        if ((separator(a) && numberPart(b)) || (separator(b) && numberPart(a))) return true;
        if (b == FRIBIDI_TYPE_NSM) return true;
    }
    int open = 0;
    for (size_t i = 0; i < at; ++i) {
        if (characters[i].code == '(') ++open;
        if (characters[i].code == ')' && open > 0) --open;
    }
    return open > 0;
}

struct Paragraph {
    const char* name;
    std::string text;
};

// Paragraphs whose windows must each resolve as the whole does.
const std::vector<Paragraph>& paragraphs() {
    static const std::vector<Paragraph> made = {
        {"Hebrew, Latin and numbers", "שלום John 2024 עולם 3,500 reply (test) 15 נפלאות Mary 7"},
        {"Arabic, Latin and numbers", "مرحبا John 2024 بالعالم ٣٥٠٠ 3,500 Mary 15-3 هذا 7 نص x 8"},
        {"numbers after an Arabic word", "Forum كلمة 1234 15-3 reply 99 كلمة 2 x"},
        {"Arabic-Indic digits after a Latin word", "Forum ٣٥٠٠ - שלום x ١٢ + y"},
        {"embeddings", "Reply " + RLE + "שלום 2024 John " + LRE + "deep 15 words" + PDF + " עולם" + PDF +
                           " and 3 " + LRE + "more" + PDF + " x"},
        {"overrides", "Reply " + RLO + "abc 12 שלום" + PDF + " x " + LRO + "שלום 3 abc" + PDF + " 4 y"},
        {"isolates, some as deep one after another",
         "User " + RLI + "שלום 2024" + PDI + " wrote " + LRI + "John 7" + PDI + " and " + RLI + "12 עולם" + PDI + " x " +
             LRI + RLI + "א 5" + PDI + " b" + PDI + " 9"},
        {"first-strong isolates", "x " + FSI + "12 שלום" + PDI + " y " + FSI + "- " + PDI + " z " + FSI + "3" + PDI +
                                      LRI + "א" + PDI + " w " + FSI + "abc" + PDI + " 5"},
        {"an isolate open to the end", "John " + RLI + "שלום 2024 John 3,500 עולם x 12 y"},
        {"an embedding inside an isolate inside an embedding",
         "a " + LRE + "b " + RLI + "ג " + LRE + "d 1" + PDF + " ה" + PDI + " 2" + PDF + " e"},
        {"controls that close nothing", "a" + PDF + " b " + PDI + " ג " + PDF + PDI + " 4 d"},
    };
    return made;
}

} // namespace

// Every window of every paragraph, from every character on (to the end,
// and a dozen characters long), in both directions: laid out after its
// prefix and before its suffix, each of its characters has the level it
// has in the whole paragraph, but where the cut is one the state cannot
// carry (inside a number or a pair of brackets) or the window's trailing
// white space, which the algorithm sets at the paragraph's level at any
// text's end (L1).
TEST(BidiState, AWindowBetweenItsPrefixAndSuffixResolvesAsTheWholeParagraph) {
    for (const Paragraph& paragraph : paragraphs()) {
        for (PangoDirection direction : {PANGO_DIRECTION_LTR, PANGO_DIRECTION_RTL}) {
            SCOPED_TRACE(std::string(paragraph.name) + (direction == PANGO_DIRECTION_RTL ? ", right to left" : ""));
            const std::string& text = paragraph.text;
            const std::vector<Character> characters = charactersOf(text);
            const std::vector<int> whole = levelsOf(text, direction);
            auto following = [&](size_t from) {
                return [&text, from](size_t offset) { return std::string_view(text).substr(std::min(text.size(), from + offset)); };
            };
            BidiState before(direction);
            for (size_t first = 0; first < characters.size(); ++first) {
                if (first > 0) {
                    const size_t from = characters[first - 1].start, to = characters[first].start;
                    before.read(std::string_view(text).substr(from, to - from), following(to));
                }
                if (cutBeyondTheState(characters, first)) continue;
                for (size_t end : {characters.size(), std::min(characters.size(), first + 12)}) {
                    if (end < characters.size() && cutBeyondTheState(characters, end)) continue;
                    const size_t from = characters[first].start;
                    const size_t to = end < characters.size() ? characters[end].start : text.size();
                    const std::string_view window = std::string_view(text).substr(from, to - from);
                    BidiState after = before;
                    after.read(window, following(to));
                    const std::string prefix = before.prefix(window);
                    const std::string suffix = end < characters.size() ? after.suffix(window, text.substr(to)) : "";
                    const std::vector<int> levels = levelsOf(prefix + std::string(window) + suffix, direction);
                    const size_t skipped = size_t(g_utf8_strlen(prefix.data(), gssize(prefix.size())));
                    // L1 sets white space and isolate controls at a text's end at the paragraph's level.
                    size_t last = end;
                    while (end < characters.size() && last > first &&
                           (removed(characters[last - 1].type) || characters[last - 1].type == FRIBIDI_TYPE_WS ||
                            FRIBIDI_IS_ISOLATE(characters[last - 1].type)))
                        --last;
                    for (size_t i = first; i < last; ++i) {
                        if (removed(characters[i].type)) continue;
                        EXPECT_EQ(levels[skipped + i - first], whole[i])
                            << "character " << i << " of the window from " << first << " to " << end;
                    }
                }
            }
        }
    }
}

// A state read a piece at a time is the state read at once, and states
// compare equal where what follows them lays out alike.
TEST(BidiState, ReadingInPiecesGivesTheSameState) {
    for (const Paragraph& paragraph : paragraphs()) {
        SCOPED_TRACE(paragraph.name);
        const std::string& text = paragraph.text;
        auto following = [&](size_t from) {
            return [&text, from](size_t offset) { return std::string_view(text).substr(std::min(text.size(), from + offset)); };
        };
        for (PangoDirection direction : {PANGO_DIRECTION_LTR, PANGO_DIRECTION_RTL}) {
            BidiState whole(direction);
            whole.read(text);
            for (const Character& cut : charactersOf(text)) {
                BidiState pieces(direction);
                pieces.read(std::string_view(text).substr(0, cut.start), following(cut.start));
                pieces.read(std::string_view(text).substr(cut.start));
                EXPECT_TRUE(pieces == whole) << "cut at " << cut.start << (direction == PANGO_DIRECTION_RTL ? ", right to left" : "");
            }
        }
    }
    struct Case {
        const char* name;
        std::string first, second;
        bool equal;
    };
    const Case cases[] = {
        {"other letters of one script", "Forum reply", "thread quote", true},
        {"plain ASCII, and the same with a letter outside it", "Forum reply (12)", "Forum répla (12)", true},
        {"the same last letter, other numbers after it", "Forum 12", "Forum 3,500", true},
        {"a Hebrew letter after Latin", "Forum", "Forum שלום", false},
        {"an Arabic letter before a number", "שלום 12", "مرحبا 12", false},
        {"an embedding open", "abc", "abc " + RLE, false},
        {"an embedding closed again", "abc", "ab" + LRE + PDF + "c", true},
        {"an embedding of the other direction, which makes Pango resolve the paragraph", "abc",
         "ab" + RLE + PDF + "c", false},
        {"an isolate closed, which the next one as deep goes on from", "abc", "ab " + RLI + "ש" + PDI + " c", false},
    };
    for (const Case& c : cases) {
        BidiState first(PANGO_DIRECTION_LTR), second(PANGO_DIRECTION_LTR);
        first.read(c.first);
        second.read(c.second);
        EXPECT_EQ(first == second, c.equal) << c.name;
    }
}

// A run of blanks after a blank leaves the state as the first blank left
// it, wherever the blank stands (inside embeddings, overrides and
// isolates, after numbers, in either direction): a window that ends
// before a long run of blanks hands the next window, after the run, the
// state after its own last blank, and does not read the run.
TEST(BidiState, BlanksAfterABlankLeaveTheStateAsItWas) {
    for (const Paragraph& paragraph : paragraphs()) {
        SCOPED_TRACE(paragraph.name);
        const std::string& text = paragraph.text;
        for (PangoDirection direction : {PANGO_DIRECTION_LTR, PANGO_DIRECTION_RTL}) {
            for (const Character& cut : charactersOf(text)) {
                for (const char* blank : {" ", "\t"}) {
                    const std::string before = text.substr(0, cut.start) + blank;
                    BidiState once(direction), run(direction);
                    once.read(before);
                    run.read(before + "\t  \t\t   \t " + blank);
                    EXPECT_TRUE(once == run) << "after " << cut.start << " bytes and a " << (*blank == ' ' ? "space" : "tab")
                                             << (direction == PANGO_DIRECTION_RTL ? ", right to left" : "");
                }
            }
        }
    }
}

// A paragraph's start needs no prefix, nor does a place after text that
// leaves nothing behind in the direction of its paragraph; the first
// letter of the other direction does, and so do digits at a window's start
// that its own next letter would give another script, and a window of one
// direction in a paragraph Pango resolves (it sets a text of one direction
// at its paragraph's level, embeddings or not). A window needs a suffix
// only where what follows it is not what its end shows without one.
TEST(BidiState, APrefixOrSuffixIsWrittenOnlyWhereAWindowNeedsOne) {
    const std::string window = "and more";
    BidiState state(PANGO_DIRECTION_LTR);
    EXPECT_EQ(state.prefix(window), "");
    state.read("Forum reply 12 (quote) ");
    EXPECT_EQ(state.prefix(window), "");
    BidiState end = state;
    end.read(window);
    EXPECT_EQ(end.suffix(window, " words and 15 more"), "");
    EXPECT_EQ(end.suffix(window, " - - שלום"), "") << "neutrals after an L take the paragraph's L whatever follows";
    const std::string hebrew = window + " שלום -";
    end.read(" שלום -");
    EXPECT_EQ(end.suffix(hebrew, " - and more"), "");
    EXPECT_NE(end.suffix(hebrew, " - עולם"), "") << "neutrals between two R letters";
    EXPECT_NE(end.suffix(hebrew, " " + RLE + "עולם"), "") << "neutrals before an embedding of the other direction";
    EXPECT_NE(end.suffix(hebrew, " 15 more"), "") << "neutrals between an R and a number after it";
    state.read("שלום ");
    EXPECT_NE(state.prefix(window), "");
    EXPECT_EQ(state.prefix(window).substr(state.prefix(window).size() - 3), "\u2028") << "it ends its own line";

    BidiState rightToLeft(PANGO_DIRECTION_RTL);
    rightToLeft.read("שלום עולם ");
    EXPECT_EQ(rightToLeft.prefix("ועוד"), "");
    EXPECT_EQ(rightToLeft.prefix("12 ועוד"), "");
    EXPECT_NE(rightToLeft.prefix("12 and more"), "") << "its digits take the script of the letters before them";
    rightToLeft.read("12 ");
    EXPECT_NE(rightToLeft.prefix("ועוד"), "") << "a paragraph with a number is resolved";
    EXPECT_EQ(rightToLeft.prefix("ועוד 15"), "");
}

// What a window is laid out with around it moves none of its line breaks
// and changes none of its glyphs or widths, whatever the window starts
// with: a prefix stands on a line of its own before it (even where the
// window starts with a control, which Pango reads as a letter at a text's
// start), and a suffix after one blank Pango lets hang.
TEST(BidiState, APrefixAndSuffixMoveNoLineBreakNorGlyph) {
    auto font = UIFont::systemFontOfSize(15);
    // A state whose prefix and suffix are long but set no text of the
    // window otherwise: left to right, in isolates closed, before an R.
    BidiState state(PANGO_DIRECTION_LTR);
    state.read("abc " + RLI + "ש " + LRE + "d" + PDF + PDI + " " + FSI + "- " + PDI + " efg ");
    const std::string window[] = {
        "Every post body is laid out in the width of the screen, line by line, each word whole",
        RLE + PDF + "a control first, then words that wrap at the width of the box more than once",
        "(brackets) and \u201Cquotes\u201D and -15 and $20 at the start of lines that wrap on and on",
        "論壇的每一個帖子都按屏幕的寬度排版，一行又一行，每個字都完整",
        "averyveryverylongwordthatcannotfitonalineandmustbecutbetweencharacterstwiceover",
        // A mark before these on their line would take a line of its own.
        "\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014"
        "\u2014\u2014\u2014\u2014 dashes longer than a line, then words that wrap",
        "words that end with blanks that hang past the width of the line of the box   ",
    };
    // A suffix as a window needs it after an R and a neutral.
    BidiState beforeNeutrals(PANGO_DIRECTION_LTR);
    beforeNeutrals.read("abc שלום -");
    for (const std::string& text : window) {
        SCOPED_TRACE(text);
        const std::string prefix = state.prefix(text), suffix = beforeNeutrals.suffix(text, " - עולם 12");
        ASSERT_NE(prefix, "");
        ASSERT_NE(suffix, "");
        for (PangoWrapMode wrap : {PANGO_WRAP_WORD_CHAR, PANGO_WRAP_CHAR}) {
            const detail::LayoutShape shape{200 * PANGO_SCALE, wrap, PANGO_DIRECTION_LTR};
            const detail::LayoutRef alone = detail::makeLayout(text, *font, shape);
            const detail::LayoutRef around = detail::makeLayout(prefix + text + suffix, *font, shape);
            struct Line {
                size_t start;
                int width;
                std::vector<PangoGlyph> glyphs;
                bool operator==(const Line&) const = default;
            };
            auto linesOf = [&](PangoLayout* layout, size_t skipped) {
                std::vector<Line> lines;
                for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next) {
                    auto* line = static_cast<PangoLayoutLine*>(l->data);
                    if (size_t(line->start_index) < skipped || size_t(line->start_index) >= skipped + text.size()) continue;
                    PangoRectangle logical;
                    pango_layout_line_get_extents(line, nullptr, &logical);
                    Line read{size_t(line->start_index) - skipped, logical.width, {}};
                    for (GSList* run = line->runs; run; run = run->next) {
                        const PangoGlyphString* glyphs = static_cast<PangoGlyphItem*>(run->data)->glyphs;
                        for (int i = 0; i < glyphs->num_glyphs; ++i) read.glyphs.push_back(glyphs->glyphs[i].glyph);
                    }
                    lines.push_back(std::move(read));
                }
                return lines;
            };
            std::vector<Line> alongside = linesOf(around.get(), prefix.size());
            std::vector<Line> own = linesOf(alone.get(), 0);
            ASSERT_GT(own.size(), 1u);
            // The window's last line, which no window gives, may end otherwise.
            alongside.pop_back();
            own.pop_back();
            EXPECT_EQ(alongside, own);
        }
    }
}
