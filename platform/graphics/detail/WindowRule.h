// When a text is laid out in windows, how long a window is, and where one
// may be cut (private to the platform libraries).
//
// Pango lays a paragraph out in time that grows faster than its length,
// and with the square of a run in which no line may break (an address, a
// word typed on and on, a row of dashes). So what lays text out as a
// person edits it lays a long text out a window at a time: a field's line
// (FieldLine, in platform/ui), a text view's paragraph (TextViewLayout),
// and the string drawing a paragraph too long for a box to wait on
// (LineWindows). One rule says for all three:
//  - a text of up to kWholeBytes is laid out whole, unless it is wrapped
//    and holds a long run (holdsLongRun); an editor's key then costs no
//    more than a layout of kWholeBytes;
//  - a window holds about kWindowBytes, or kRunWindowBytes where a long
//    run, or a long run of blanks Pango would hang on one line, lies
//    within reach of it (windowBytes); a window of a box, which starts at
//    a line's start and gives lines until its last, holds four of its
//    lines (boxWindowBytes);
//  - a window is cut where the whole text lets a line break: after a
//    space where one lies in its half away from its start, else where
//    Pango breaks the words about the cut (a Thai or Lao word's end, which
//    it finds by its dictionary from the words on both sides: a word cut
//    in two reads as other words, and a window cut inside one would move
//    its line's break before it), else where a character as a reader sees
//    it ends (a letter with its marks, an emoji sequence, CR LF are never
//    parted) (windowEnd, cutNear). So a word cut at a window's end does
//    not fit a line the whole word would not, nor show the letter at the
//    cut in another form (Arabic letters join).
// A long run is one of more than kLongRun bytes, two run windows, where no
// line may break but between characters: no space, tab or line break in
// it, nor an ideograph, kana or Hangul syllable (which break anywhere).
//
//     if (!WindowRule::fitsWhole(text, wrapped))
//         for (size_t at = 0; at < text.size(); at = end)
//             end = WindowRule::windowEnd(text, at, WindowRule::windowBytes(text.substr(at)));
#pragma once

#include <cstddef>
#include <string_view>

namespace zd::detail {

struct WindowRule {
    static constexpr size_t kWholeBytes = 4096;
    static constexpr size_t kWindowBytes = 1024;
    static constexpr size_t kRunWindowBytes = 256;
    static constexpr size_t kLongRun = 2 * kRunWindowBytes;

    // Whether `text` is laid out in one layout: it is short, and, where
    // its lines are `wrapped` at a width, it holds no long run.
    static bool fitsWhole(std::string_view text, bool wrapped);

    // Whether `text` holds a long run, or a run of more than kLongRun
    // spaces and tabs.
    static bool holdsLongRun(std::string_view text);
    static bool holdsLongBlanks(std::string_view text);

    // How long a window of a box `width` points wide (none: 0) in type of
    // `pointSize` is: four lines of its narrowest letters, and no fewer
    // than kRunWindowBytes (LineWindows). A window found short grows.
    static size_t boxWindowBytes(double width, double pointSize);

    // How long a window that starts where `ahead` starts is: kRunWindowBytes
    // where the text within kWindowBytes and a long run of it holds a long
    // run or a long run of blanks, else kWindowBytes.
    static size_t windowBytes(std::string_view ahead);

    // Where a window of `text` that starts at `at` (a character's edge)
    // and holds about `bytes` ends: at the text's end where that lies
    // within reach, else after the last space in the window's second half,
    // else at the last place there where a line may break (lineBreakIn),
    // else at the nearest character's edge before its reach (after it, for
    // a character longer than the window). Always past `at` in a text that
    // goes on past it.
    static size_t windowEnd(std::string_view text, size_t at, size_t bytes);

    // Where to cut a window that reaches from `from` to about `at`, either
    // way: after the space nearest to `at` between them, else after one
    // within kCutReach past `at`, else at the place nearest to `at` within
    // kCutReach of it, on the side of `from`, where a line may break, else
    // at the edge of a character nearest to `at`; never at `from` in a text
    // that goes on past it.
    static constexpr size_t kCutReach = 64;
    static size_t cutNear(std::string_view text, size_t from, size_t at);

    // The last (or, `!last`, the first) place in [earliest, latest] where
    // Pango breaks a line of the whole text, read with kBreakContext bytes
    // on either side, so that its dictionary sees every word near the span
    // whole; npos when there is none.
    static constexpr size_t kBreakContext = 96;
    static size_t lineBreakIn(std::string_view text, size_t earliest, size_t latest, bool last);

    // The edge of a character as a reader sees it nearest to `at`, not
    // after it (or, `forward`, not before it); 0 and the text's size are
    // edges. Only the text near `at` is read: a letter under more marks
    // than any script sets is cut between two of them.
    static size_t characterEdge(std::string_view text, size_t at, bool forward);
    static bool isCharacterEdge(std::string_view text, size_t at) {
        return characterEdge(text, at, /*forward=*/false) == at;
    }
};

} // namespace zd::detail
