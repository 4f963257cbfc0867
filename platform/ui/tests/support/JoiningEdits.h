// Edits that join what stood on either side of the caret into one
// character as a reader sees it, for tests of where an editor leaves its
// caret: the rest of a family joined by ZWJ and the emoji after it, two
// regional indicators made one flag, a ZWJ typed between two emoji, a
// letter typed before the mark that starts a paragraph.
#pragma once

#include <cstddef>
#include <string>

namespace zd::test {

struct JoiningEdit {
    const char* what;
    const char* text;
    size_t caret;      // bytes
    const char* typed; // empty: Backspace
    size_t edited;     // where the edit left the caret, in bytes, before it moves to a place
};

inline constexpr JoiningEdit kJoiningEdits[] = {
    {"Backspace on a family joined by ZWJ, before an emoji",
     "ok \U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F600 abc", 21, "", 17},
    {"Backspace between two flags", "\U0001F1EF\U0001F1F5\U0001F1FB\U0001F1F3 abc", 8, "", 4},
    {"a ZWJ typed between two emoji", "\U0001F600\U0001F600", 4, "\u200D", 7},
    {"a letter typed before a mark that starts a paragraph", "\u0301abc", 0, "e", 1},
};

} // namespace zd::test
