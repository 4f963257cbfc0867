// Lines that mix directions, for tests of what edits text: a caret must
// stand, and the arrow keys must walk, in each of them as the line shows.
// Each is one paragraph short enough for one line of a phone's field.
#pragma once

namespace zd::test {

struct MixedLine {
    const char* what;
    const char* text;
};

inline constexpr MixedLine kMixedDirectionLines[] = {
    {"Latin with a Hebrew word", "ab \u05E9\u05DC\u05D5\u05DD cd"},
    {"Latin around two Hebrew words", "hello \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD world"},
    {"Hebrew with Latin and digits", "\u05E9\u05DC\u05D5\u05DD ab 12 \u05D0\u05D1"},
    {"Hebrew around a number", "\u05E9\u05DC\u05D5\u05DD 123 \u05E2\u05D5\u05DC\u05DD"},
    {"Hebrew with a year", "\u05D1\u05E9\u05E0\u05EA 2024 \u05E0\u05E4\u05D2\u05E9\u05E0\u05D5"},
    {"Arabic with a number", "\u0641\u064A 15 \u0645\u0627\u064A\u0648"},
    {"Arabic then Latin and digits", "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 hello 42"},
    {"Latin with an embedding (RLE ... PDF)", "abc\u202B\u05E9\u05DC\u05D5\u05DD def\u202C ghi"},
    {"Latin with an isolate (RLI ... PDI)", "abc \u2067\u05E9\u05DC\u05D5\u05DD 12\u2069 def"},
    {"Hebrew with a Latin isolate (LRI ... PDI)", "\u05E9\u05DC\u05D5\u05DD \u2066abc 3,500\u2069 \u05E2\u05D5\u05DC\u05DD"},
};

} // namespace zd::test
