// Where a window of a long paragraph may end (private).
//
// A window is laid out alone, and its last line, which it may cut short,
// is laid out again by the next. The lines before that one are the
// paragraph's only if the window's text breaks them as the whole text
// does, and in scripts written without spaces Pango finds where a line may
// break from the words about it: Thai by its dictionary, which reads a
// word cut in two ("สวัสด" for "สวัสดี") as other words and moves the break
// before it. So a window ends where the whole text lets a line break,
// found from the text on both sides of the cut, or failing that (digits, a
// word of Hebrew letters run together) where a character as a reader sees
// it ends, never between a letter and its marks.
#pragma once

#include <cstddef>
#include <string_view>

namespace zd::detail {

// Where a window of `text` that starts at `from` and would end at `end`
// ends: the last place at or after `earliest` and up to `end` where a line
// may break as it may in the whole text, else the last place in that span
// between characters as a reader sees them, else `end` moved back to a
// code point's start. `from` <= `earliest` <= `end` < text.size().
size_t windowCut(std::string_view text, size_t from, size_t earliest, size_t end);

} // namespace zd::detail
