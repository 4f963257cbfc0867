// Smilies: text emoticons in post markup turned into the app's image tag.
//
// The thread and message views pass every post body through parseSmilies()
// before the styled-text parser sees it. Each emoticon of the table becomes
// <zdimg src="bundle://Smilies.bundle/<file>"/>. Rows apply in table order,
// so an earlier row wins where two overlap (":(" before ">:("). Markup is
// never touched: tags (the input's and those an earlier row inserted) and
// character references such as "&quot;" pass through whole.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zd {

struct Smiley {
    std::string_view text;
    std::string_view image;
};

// The emoticon table, in the order its rows are applied.
std::span<const Smiley> smileyTable();

std::string parseSmilies(std::string_view markup);

} // namespace zd
