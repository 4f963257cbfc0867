// Hard line breaks: where a line ends whatever its width. This is the one
// place that says which they are, for the string drawing, the text view
// and the styled text of posts alike.
//
// A paragraph ends at "\n", "\r\n" (one break), "\r" or U+2029: the
// direction algorithm and line breaking start again after it, as Pango
// sets a paragraph. A line ends inside its paragraph at U+2028, and at VT
// (U+000B), FF (U+000C) and NEL (U+0085), which Unicode's line breaking
// makes hard breaks as well: Pango's own break attributes mark a mandatory
// break after each, as after U+2028, but its layout runs on past them and
// shows them as boxes of hex digits, so what hands Pango a text puts a
// break Pango ends a line at in their place (the string drawing a U+2028,
// the text view a break of the same length). On one line every hard break
// shows as one space, as a line feed does.
//
//     const BreakPlace found = nextHardBreak(text, from);  // a paragraph's
//     if (found.found()) ... text.substr(from, found.at - from) ... found.next ...
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zd {

struct HardBreak {
    size_t length = 0;          // in bytes; 0 where there is none
    bool endsParagraph = false; // else it ends a line inside its paragraph
    explicit operator bool() const { return length != 0; }
};

// The hard break of `text` that starts at `at`, if one does ("\r\n" as
// one, from its "\r").
HardBreak hardBreakAt(std::string_view text, size_t at);
// The hard break of `text` that ends at `at`, if one does ("\r\n" as one,
// from after its "\n"; none inside it).
HardBreak hardBreakBefore(std::string_view text, size_t at);

// Whether `at` stands between the "\r" and the "\n" of a "\r\n", inside
// the one break they make: no caret, cut or edit's edge stands there.
inline bool standsInsideBreak(std::string_view text, size_t at) {
    return at > 0 && at < text.size() && text[at - 1] == '\r' && text[at] == '\n';
}

// Where a hard break of `text` starts at or after `from`, and where the
// text after it starts; npos for both where none does.
struct BreakPlace {
    size_t at = std::string::npos;
    size_t next = std::string::npos;
    bool found() const { return at != std::string::npos; }
};
// The first that ends a paragraph, or with `insideParagraphs` the first of
// any kind.
BreakPlace nextHardBreak(std::string_view text, size_t from, bool insideParagraphs = false);

// The one break inside a paragraph that Pango's layout ends a line at.
inline constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";

// Looking for breaks quickly. The bytes a hard break may start with: a
// paragraph's ("\n", "\r", and the first of U+2029's), one Pango runs past
// (VT, FF, and the first of NEL's); U+2028 starts as U+2029 does. A text
// holding none of them holds no such break.
inline constexpr std::string_view kParagraphBreakFirstBytes = "\n\r\xE2";
inline constexpr std::string_view kRunPastBreakFirstBytes = "\x0B\x0C\xC2";

// Which breaks a search looks for: a paragraph's, a line's that Pango's
// layout runs past, or any.
enum class BreakKinds { Paragraph, RunPastByPango, Any };

// Where the first byte at or after `from` that a break of `kinds` may
// start with stands, or npos: eight bytes at a time where none of them is
// one, so a megabyte of blanks, or of words in any script, is passed over
// quickly.
size_t findBreakStart(std::string_view text, size_t from = 0, BreakKinds kinds = BreakKinds::Any);

// Whether a hard break may start with `byte`: a look before hardBreakAt.
inline constexpr std::array<bool, 256> kMayStartBreak = [] {
    std::array<bool, 256> starts{};
    for (const std::string_view set : {kParagraphBreakFirstBytes, kRunPastBreakFirstBytes})
        for (const char c : set) starts[static_cast<unsigned char>(c)] = true;
    return starts;
}();
inline bool mayStartBreak(char byte) { return kMayStartBreak[static_cast<unsigned char>(byte)]; }

} // namespace zd
