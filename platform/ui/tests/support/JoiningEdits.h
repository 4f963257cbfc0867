// Edits that join what stood on either side of the caret into one
// character as a reader sees it, for tests of where an editor leaves its
// caret and where its arrows go from there: the rest of a family joined by
// ZWJ and the emoji after it, two regional indicators made one flag, a ZWJ
// typed between two emoji, a letter typed before the mark that starts a
// paragraph. Places are bytes.
#pragma once

#include <cstddef>

namespace zd::test {

struct JoiningEdit {
    const char* what;
    const char* text;
    size_t caret;
    const char* typed; // empty: Backspace
    // Where the caret stays: after what was typed, where what Backspace took began.
    size_t edited;
    // Where Left and Right take the caret from there: to the edges of the
    // character the edit made, or past where the caret shows (a letter typed
    // before a mark shows it at the accented letter's end).
    size_t left, right;
    // After Backspace, the text a second Backspace leaves.
    const char* backspacedAgain;
};

inline constexpr JoiningEdit kJoiningEdits[] = {
    {"Backspace on a family joined by ZWJ, before an emoji",
     "ok \U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F600 abc", 21, "", 17, 3, 21,
     "ok \U0001F468\u200D\U0001F469\U0001F600 abc"},
    {"Backspace between two flags", "\U0001F1EF\U0001F1F5\U0001F1FB\U0001F1F3 abc", 8, "", 4, 0, 8,
     "\U0001F1FB\U0001F1F3 abc"},
    {"a ZWJ typed between two emoji", "\U0001F600\U0001F600", 4, "\u200D", 7, 0, 11, nullptr},
    {"a letter typed before a mark that starts a paragraph", "\u0301abc", 0, "e", 1, 0, 4, nullptr},
};

} // namespace zd::test
