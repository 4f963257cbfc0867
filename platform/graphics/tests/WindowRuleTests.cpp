// The one window rule of the field, the text view and the string drawing:
// which texts are laid out whole, how long a window is, and that every
// window is cut where a character as a reader sees it ends, between words
// where it can be, over ordinary text of every script the fonts cover.
#include "platform/graphics/TextBoundaries.h"
#include "platform/graphics/detail/WindowRule.h"

#include <gtest/gtest.h>
#include <pango/pango.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zd;
using detail::WindowRule;

namespace {

// The places where Pango breaks a line of the whole text.
std::vector<size_t> lineBreaks(const std::string& text) {
    // One attribute a character, and one at the end.
    const auto starts = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    std::vector<PangoLogAttr> attributes(size_t(std::count_if(text.begin(), text.end(), starts)) + 1);
    pango_get_log_attrs(text.data(), int(text.size()), -1, pango_language_get_default(), attributes.data(),
                        int(attributes.size()));
    std::vector<size_t> found;
    size_t character = 0;
    for (size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        if (attributes[character++].is_line_break) found.push_back(at);
    }
    return found;
}

std::string repeated(const std::string& unit, size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += unit;
    return text;
}

// Words drawn at random (the same each run).
std::string wordsOf(const std::vector<std::string>& words, size_t bytes, unsigned seed) {
    std::string text;
    while (text.size() < bytes) {
        seed = seed * 1103515245u + 12345u;
        text += words[(seed >> 16) % words.size()];
    }
    return text;
}

struct Script {
    const char* name;
    std::vector<std::string> words;
};

// Words with what a reader takes for one character of several code
// points: letters under marks, Thai clusters, emoji sequences, CR LF.
const std::vector<Script>& scripts() {
    static const std::vector<Script> found = {
        {"Latin with accents", {"caf\u00E9 ", "e\u0301t\u00E9 ", "na\u0308ive ", "the ", "workbench ", "2024, "}},
        {"pointed Hebrew", {"\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD ", "\u05E2\u05D5\u05B9\u05DC\u05B8\u05DD ", "12 "}},
        {"Arabic with harakat", {"\u0645\u064E\u0631\u0652\u062D\u064E\u0628\u064B\u0627 ", "\u0643\u064E\u062A\u064E\u0628\u064E ", "\u0661\u0665 "}},
        {"Thai without spaces", {"\u0E19\u0E49\u0E33", "\u0E04\u0E48\u0E33", "\u0E17\u0E33\u0E07\u0E32\u0E19", "\u0E2A\u0E33\u0E04\u0E31\u0E0D"}},
        {"Devanagari", {"\u0928\u092E\u0938\u094D\u0924\u0947 ", "\u0926\u0941\u0928\u093F\u092F\u093E "}},
        {"emoji sequences", {"\U0001F44D\U0001F3FD ", "\U0001F468\u200D\U0001F469\u200D\U0001F467 ", "\U0001F1EE\U0001F1F1 ", "ok "}},
        {"lines ended by CR LF", {"one\r\n", "two ", "\u05E9\u05DC\u05D5\u05DD\r\n"}},
        {"Chinese", {"\u8AD6", "\u58C7", "\u7684", "\u6BCF", "\u4E00", "\u500B", "\u3002"}},
    };
    return found;
}

} // namespace

// Short enough, a text is laid out whole; one byte more, in windows; a run
// no line may break longer than two run windows makes even a short text
// wrapped at a width go in windows, where the scripts that break anywhere,
// and line breaks, do not.
TEST(WindowRuleTest, ATextIsLaidOutWholeUpToItsLimitAndWithoutALongRun) {
    const std::string words = repeated("a few words ", WindowRule::kWholeBytes);
    EXPECT_TRUE(WindowRule::fitsWhole(words.substr(0, WindowRule::kWholeBytes), /*wrapped=*/true));
    EXPECT_FALSE(WindowRule::fitsWhole(words.substr(0, WindowRule::kWholeBytes) + "x", /*wrapped=*/true));
    struct Case {
        const char* what;
        std::string run;
        bool longRun;
    };
    const Case cases[] = {
        {"digits just under the limit", std::string(WindowRule::kLongRun, '7'), false},
        {"digits just over it", std::string(WindowRule::kLongRun + 1, '7'), true},
        {"an address", "https://" + repeated("forum.example/thread/", WindowRule::kLongRun), true},
        {"Thai", repeated("\u0E19\u0E49\u0E33", WindowRule::kLongRun + 3), true},
        {"Chinese", repeated("\u8AD6\u58C7", WindowRule::kLongRun + 6), false},
        {"words on lines of their own", repeated("word\n", WindowRule::kLongRun + 5), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = "a few words " + c.run + " and more";
        EXPECT_EQ(WindowRule::holdsLongRun(text), c.longRun);
        EXPECT_EQ(WindowRule::fitsWhole(text, /*wrapped=*/true), !c.longRun);
        EXPECT_TRUE(WindowRule::fitsWhole(text, /*wrapped=*/false)) << "a line with no width wraps nothing";
    }
    EXPECT_FALSE(WindowRule::holdsLongBlanks("a" + std::string(WindowRule::kLongRun, ' ') + "b"));
    EXPECT_TRUE(WindowRule::holdsLongBlanks("a" + std::string(WindowRule::kLongRun, '\t') + " b"));
}

// A window is narrow where a long run, or a long run of blanks, lies within
// its reach, and wide elsewhere; a box's window holds four of its lines.
TEST(WindowRuleTest, AWindowIsNarrowWhereALongRunLiesAhead) {
    const std::string words = repeated("a few words ", 4 * WindowRule::kWindowBytes);
    EXPECT_EQ(WindowRule::windowBytes(words), WindowRule::kWindowBytes);
    const size_t within = WindowRule::kWindowBytes + WindowRule::kLongRun;
    for (const std::string& run : {std::string(WindowRule::kLongRun + 1, '7'), std::string(WindowRule::kLongRun + 1, ' ')}) {
        EXPECT_EQ(WindowRule::windowBytes(words.substr(0, within - run.size()) + run + words), WindowRule::kRunWindowBytes);
        EXPECT_EQ(WindowRule::windowBytes(words.substr(0, within) + run + words), WindowRule::kWindowBytes)
            << "a run out of reach";
    }
    EXPECT_EQ(WindowRule::boxWindowBytes(20, 15), WindowRule::kRunWindowBytes);
    EXPECT_GT(WindowRule::boxWindowBytes(1000, 15), WindowRule::kRunWindowBytes);
    EXPECT_GE(WindowRule::boxWindowBytes(1000, 15), 4 * 1000 / 15);
}

// Windows cut one after the other through text of every script, forward
// (windowEnd) and, as a field's window reaches either way, from any place
// either way (cutNear): every cut is the edge of a character as a reader
// sees it in the whole text, goes on past where it started, and falls just
// after a space wherever a space lies in reach; characterEdge finds the
// nearest edge either way.
TEST(WindowRuleTest, WindowsAreCutWhereACharacterEndsAndBetweenWords) {
    for (const Script& script : scripts()) {
        SCOPED_TRACE(script.name);
        const std::string text = wordsOf(script.words, 12 << 10, 29);
        const std::vector<size_t> edges = graphemeBoundaries(text);
        auto isEdge = [&](size_t at) { return std::binary_search(edges.begin(), edges.end(), at); };
        auto afterSpace = [&](size_t at) { return at > 0 && text[at - 1] == ' '; };
        const bool spaced = text.find(' ') != std::string::npos;
        for (const size_t bytes : {WindowRule::kRunWindowBytes, WindowRule::kWindowBytes}) {
            size_t windows = 0;
            for (size_t at = 0; at < text.size(); ++windows) {
                const size_t end = WindowRule::windowEnd(text, at, bytes);
                ASSERT_GT(end, at);
                ASSERT_TRUE(isEdge(end)) << "a window from " << at << " cut inside a character at " << end;
                if (end < text.size()) {
                    ASSERT_LE(end, at + bytes);
                    EXPECT_TRUE(!spaced || afterSpace(end)) << "a window from " << at << " cut at " << end;
                }
                at = end;
            }
            EXPECT_GE(windows, text.size() / bytes);
        }
        for (size_t at = 1; at < text.size(); at += 61) {
            const size_t before = WindowRule::characterEdge(text, at, /*forward=*/false);
            const size_t after = WindowRule::characterEdge(text, at, /*forward=*/true);
            ASSERT_TRUE(isEdge(before) && isEdge(after)) << "at " << at;
            ASSERT_TRUE(before <= at && at <= after) << "at " << at;
            const auto next = std::upper_bound(edges.begin(), edges.end(), before);
            ASSERT_TRUE(before == after || (next != edges.end() && *next == after))
                << "an edge between " << before << " and " << after;
            for (const bool forward : {true, false}) {
                const size_t from = forward ? before : after;
                const size_t reach = forward ? std::min(text.size(), from + 700) : (from > 700 ? from - 700 : 0);
                if (reach == from) continue;
                const size_t cut = WindowRule::cutNear(text, from, reach);
                ASSERT_NE(cut, from) << "from " << from;
                ASSERT_TRUE(isEdge(cut)) << "from " << from << " cut inside a character at " << cut;
                ASSERT_TRUE(forward ? cut > from && cut <= reach + WindowRule::kCutReach
                                    : cut < from && cut + WindowRule::kCutReach >= reach)
                    << "from " << from << " towards " << reach << " cut at " << cut;
                EXPECT_TRUE(!spaced || cut == text.size() || cut == 0 || afterSpace(cut)) << "from " << from << " cut at " << cut;
            }
        }
    }
}

// In text written without spaces, windows and a field's cuts fall where
// Pango breaks a line of the whole text: between Thai or Lao words, which
// it finds by a dictionary from the words about the cut, after a
// Chinese character, between the words of a long address; a window cut
// inside a Thai word would read as other words and move its line's break.
TEST(WindowRuleTest, WithoutSpacesWindowsAreCutWhereTheWholeTextBreaksALine) {
    const std::vector<Script> unspaced = {
        {"Thai", {"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22", "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35",
                  "\u0E04\u0E23\u0E31\u0E1A", "\u0E02\u0E2D\u0E1A\u0E04\u0E38\u0E13",
                  "\u0E01\u0E33\u0E25\u0E31\u0E07", "\u0E19\u0E49\u0E33", "\u0E04\u0E48\u0E33"}},
        {"Lao", {"\u0E9E\u0EB2\u0EAA\u0EB2\u0EA5\u0EB2\u0EA7", "\u0EAA\u0EB0\u0E9A\u0EB2\u0E8D\u0E94\u0EB5",
                 "\u0E99\u0EC9\u0EB3", "\u0E82\u0EAD\u0E9A\u0EC3\u0E88"}},
        {"Chinese", scripts().back().words},
        {"an address", {"forum.example/", "thread/", "2024-", "reply?", "page=", "7&"}},
        // Blanks break only where a word follows them.
        {"words between runs of tabs", {"one", "\t\t\t\t\t\t\t\t\t\t\t\t\t\t", "\u05E9\u05DC\u05D5\u05DD", "\t\t\t",
                                        "e\u0301"}},
    };
    for (const Script& script : unspaced) {
        SCOPED_TRACE(script.name);
        const std::string text = wordsOf(script.words, 12 << 10, 31);
        const std::vector<size_t> breaks = lineBreaks(text);
        auto breaksThere = [&](size_t at) { return std::binary_search(breaks.begin(), breaks.end(), at); };
        for (const size_t bytes : {WindowRule::kRunWindowBytes, WindowRule::kWindowBytes}) {
            for (size_t at = 0; at < text.size();) {
                const size_t end = WindowRule::windowEnd(text, at, bytes);
                ASSERT_GT(end, at);
                const auto last = std::upper_bound(breaks.begin(), breaks.end(), at + bytes);
                const bool inSecondHalf = last != breaks.begin() && *(last - 1) >= at + bytes / 2;
                if (end < text.size() && inSecondHalf) {
                    ASSERT_TRUE(breaksThere(end)) << "a window from " << at << " cut at " << end << ", where no line breaks";
                }
                at = end;
            }
        }
        for (size_t from = 0; from + 800 < text.size(); from += 997) {
            const size_t start = WindowRule::characterEdge(text, from, /*forward=*/true);
            for (const bool forward : {true, false}) {
                const size_t reach = forward ? start + 600 : start - std::min<size_t>(start, 600);
                if (reach == start) continue;
                const size_t cut = WindowRule::cutNear(text, start, reach);
                const size_t near = forward ? reach - WindowRule::kCutReach : reach;
                const bool breakNear = std::any_of(breaks.begin(), breaks.end(), [&](size_t b) {
                    return b >= near && b <= near + WindowRule::kCutReach && b != start;
                });
                if (breakNear) {
                    EXPECT_TRUE(breaksThere(cut)) << "from " << start << " towards " << reach << " cut at " << cut;
                }
            }
        }
    }
}
