// ShownNumbers: the texts a person sees, and the numbers among them that no
// forum could have meant.
//
// shownTexts() walks every visible window's view tree as drawn: each view
// that shows (not hidden, not transparent) gives its text (labels, buttons,
// table rows, section titles, navigation titles, badges that are labels),
// each tab bar its tabs' titles and badges, each alert its title and
// message. impossibleNumberIn() judges one text: a minus before a digit
// (a count or an id below zero), "nan" or "inf" as a word, an exponent
// ("1e+12"), or a number past 2147483647, the most any count can be
// ("2147483K+" counts: what it stands for reaches past that).
//
//   for (const std::string& text : shownTexts())
//       if (auto why = impossibleNumberIn(text)) ADD_FAILURE() << text << ": " << *why;
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zd::test {

std::vector<std::string> shownTexts();

// Why the text names a number no count or id can be, or none.
std::optional<std::string> impossibleNumberIn(std::string_view text);

} // namespace zd::test
