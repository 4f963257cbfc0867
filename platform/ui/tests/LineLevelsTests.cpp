// The levels of a long line, read a chunk at a time and read again after
// edits, are those the bidirectional algorithm resolves for the whole
// paragraph at once (Pango's FriBidi, as a layout of the whole line
// resolves it), and the stretches the field's window walks by are the
// ones those levels make; an edit reads little more than its own chunk.
#include "platform/foundation/tests/support/TestNames.h"
#include "platform/graphics/detail/PreparedText.h" // firstStrongLetter
#include "platform/graphics/detail/WindowRule.h"
#include "platform/ui/detail/LineLevels.h"
#include "platform/ui/tests/support/LongLines.h"

#include <gtest/gtest.h>
#include <glib.h>
#include <pango/pango.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace zd;
using detail::LineLevels;

namespace {

// The whole paragraph's levels, one a byte (each character's at each of
// its bytes).
std::vector<int> wholeLevels(const std::string& text, PangoDirection direction) {
    const std::unique_ptr<guint8, decltype(&g_free)> levels(
        pango_log2vis_get_embedding_levels(text.data(), int(text.size()), &direction), g_free);
    std::vector<int> bytes(text.size());
    size_t character = 0;
    for (const char* at = text.data(); at < text.data() + text.size(); ++character) {
        const char* next = g_utf8_next_char(at);
        std::fill(bytes.begin() + (at - text.data()), bytes.begin() + (next - text.data()), levels.get()[character]);
        at = next;
    }
    return bytes;
}

PangoDirection paragraphDirection(const std::string& text) {
    return detail::firstStrongLetter(text).direction == PANGO_DIRECTION_RTL ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR;
}

size_t characterStart(const std::string& text, size_t at) {
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return std::min(at, text.size());
}

// Every character's level, and the stretches around characters at a
// stride: the whole paragraph's.
void expectLevelsOfTheWhole(LineLevels& levels, const std::string& text, PangoDirection direction) {
    const std::vector<int> whole = wholeLevels(text, direction);
    size_t wrong = 0;
    for (size_t at = 0; at < text.size(); at = size_t(g_utf8_next_char(text.data() + at) - text.data()))
        if (levels.levelAt(text, at) != whole[at] && ++wrong <= 5)
            ADD_FAILURE() << "the level at byte " << at << " is " << levels.levelAt(text, at) << ", the whole's "
                          << whole[at];
    ASSERT_EQ(wrong, 0u);
    for (size_t at = 0; at < text.size(); at = characterStart(text, at + 397)) {
        const int level = whole[at];
        size_t start = at, end = at;
        while (start > 0 && whole[start - 1] == level) --start;
        while (end < text.size() && whole[end] == level) ++end;
        ASSERT_EQ(levels.runStart(text, at), start) << "at " << at;
        ASSERT_EQ(levels.runEnd(text, at), end) << "at " << at;
        // Read no further than asked, where the stretch goes on.
        size_t reached = at + 40;
        while (reached < text.size() && (static_cast<unsigned char>(text[reached]) & 0xC0) == 0x80) ++reached;
        ASSERT_EQ(levels.runEnd(text, at, 40), std::min(end, reached)) << "at " << at;
        // The stretches at its own level, at the one just above the
        // paragraph's, and one between (embeddings go tens of levels deep).
        for (const int above : {level, (level + levels.paragraphLevel() + 1) / 2, levels.paragraphLevel() + 1}) {
            if (above > level || above <= levels.paragraphLevel()) continue;
            start = end = at;
            while (start > 0 && whole[start - 1] >= above) --start;
            while (end < text.size() && whole[end] >= above) ++end;
            ASSERT_EQ(levels.stretchStart(text, at, above), start) << "at " << at << ", level " << above;
            ASSERT_EQ(levels.stretchEnd(text, at, above), end) << "at " << at << ", level " << above;
        }
    }
}

struct LineLevelsTest : ::testing::TestWithParam<size_t> {
    const test::LongLine& line() const { return test::longLines()[GetParam()]; }
};

} // namespace

// A 64 KB line, read afresh, then after edits of every kind a person makes
// (a letter, a word of another direction, a number, a deletion across words
// and chunks, a paste), at random places: every level and stretch is the
// whole paragraph's.
TEST_P(LineLevelsTest, ReadAChunkAtATimeAndAfterEditsTheLevelsAreTheWholeParagraphs) {
    std::string text = line().text(64 << 10);
    const PangoDirection direction = paragraphDirection(text);
    LineLevels levels;
    levels.reset(text, direction);
    expectLevelsOfTheWhole(levels, text, direction);
    const std::vector<std::string> typed = {"x", "\u05D0", "\u0628", "2024 ", "Re: ", "\u05E9\u05DC\u05D5\u05DD ",
                                            line().text(3000).substr(line().start.size())};
    unsigned seed = 17 + unsigned(GetParam());
    for (int edit = 0; edit < 24; ++edit) {
        SCOPED_TRACE("edit " + std::to_string(edit));
        seed = seed * 1103515245u + 12345u;
        const size_t from = characterStart(text, (seed >> 8) % (text.size() + 1));
        seed = seed * 1103515245u + 12345u;
        const bool deletes = edit % 3 == 2;
        const size_t oldTo = deletes ? characterStart(text, std::min(text.size(), from + (seed >> 8) % 9000)) : from;
        const std::string inserted = deletes && edit % 2 == 0 ? std::string() : typed[(seed >> 4) % typed.size()];
        text.replace(from, oldTo - from, inserted);
        levels.change(text, from, oldTo, from + inserted.size());
        expectLevelsOfTheWhole(levels, text, direction);
    }
}

// A word of the other direction typed just before where a chunk of the
// fresh text was cut changes the state every chunk after it starts in (the
// last strong letter before it): those chunks are read again, as far as
// their state changed; and one typed just after the cut changes the side
// the blank before it takes, in the chunk before. (Chunks are cut as
// windows are: WindowRule.)
TEST_P(LineLevelsTest, AWordTypedWhereAChunkEndsChangesTheChunksAfterIt) {
    std::string text = line().text(64 << 10);
    const PangoDirection direction = paragraphDirection(text);
    LineLevels levels;
    levels.reset(text, direction);
    expectLevelsOfTheWhole(levels, text, direction);
    std::vector<size_t> ends;
    for (size_t at = 0; at < text.size() && ends.size() < 12;)
        ends.push_back(at = detail::WindowRule::windowEnd(text, at, LineLevels::kChunkBytes));
    for (auto end = ends.rbegin(); end != ends.rend(); ++end) {
        if (*end >= text.size() || text[*end - 1] != ' ') continue;
        SCOPED_TRACE("before byte " + std::to_string(*end));
        // Of the other direction than the letter before the cut.
        const size_t before = characterStart(text, *end - 2);
        const bool hebrewBefore = static_cast<unsigned char>(text[before]) >= 0xC0;
        const std::string word = hebrewBefore ? " Zendrel" : " \u05E9\u05DC\u05D5\u05DD";
        text.insert(*end - 1, word);
        levels.change(text, *end - 1, *end - 1, *end - 1 + word.size());
        expectLevelsOfTheWhole(levels, text, direction);
        // And where the next one starts: the blank before it takes its side
        // from what follows it, in the chunk before.
        const size_t next = *end + word.size();
        const std::string first = hebrewBefore ? "\u05E9\u05DC\u05D5\u05DD " : "Zendrel ";
        text.insert(next, first);
        levels.change(text, next, next, next + first.size());
        expectLevelsOfTheWhole(levels, text, direction);
    }
}

// An edit in the middle of a long line reads its own chunk and those whose
// levels read it (the one before, for what follows it), and those after it
// only as far as the state they start in changed: a key costs a few chunks.
TEST_P(LineLevelsTest, AnEditReadsAFewChunks) {
    std::string text = line().text(256 << 10);
    const PangoDirection direction = paragraphDirection(text);
    LineLevels levels;
    levels.reset(text, direction);
    for (size_t at = 0; at < text.size(); at += LineLevels::kChunkBytes / 2) levels.levelAt(text, characterStart(text, at));
    for (const std::string& typed : {std::string("x"), std::string("\u05D0"), std::string("2024 ")}) {
        const size_t at = characterStart(text, text.size() / 2);
        text.insert(at, typed);
        levels.change(text, at, at, at + typed.size());
        const size_t before = LineLevels::bytesResolved();
        for (size_t byte = 0; byte < text.size(); byte += LineLevels::kChunkBytes / 2)
            levels.levelAt(text, characterStart(text, byte));
        EXPECT_LE(LineLevels::bytesResolved() - before, 4 * LineLevels::kChunkBytes) << "typing \"" << typed << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, LineLevelsTest, ::testing::Range(size_t(0), test::longLines().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return test::testNameFromWords(test::longLines()[info.param].what);
                         });
