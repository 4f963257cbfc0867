// HostileReplies: what a hostile forum makes of the replies of a good one.
//
// Each mode rewrites every reply of the forum's add-on and of the central
// service in one way: every number, every row (an object inside a list),
// every list or every string of the reply's "data" and of its shared keys
// ("pm_notices", "sub_notices", "ads") becomes something a forum may send
// but no screen should trust. The envelope's "success", "message" and
// "code" stay as they were, so the screens go on to read "data"; but for
// the error modes, which turn every reply into a refusal ("success" false,
// no "data") whose "message" or "code" is hostile. The ad modes leave the
// JSON alone and set the ad page's refresh header instead.
//
//   std::optional<std::string> text = rewriteReply(HostileMode::RowAsNull, forumText);
//
// Numbers sent as text ("12", "-3.5") count as numbers: forums send most of
// their counts and ids so; but not the text value of a name and value pair
// ({"name": "Posts", "value": "12"}), which the forum wrote for people. The
// script modes write every string in another script, at least as long as it
// was, so a title stays short and a post long. Some modes grow a reply
// (20 000 rows, 1 MB strings, 200 KB words, a 1 MB message); they stop
// growing it at ReplyBudgetBytes, under the client's own limit on a reply
// (ZDFormDataRequest::MaxReplyBytes), since a reply the client refuses
// whole shows none of what it holds.
#pragma once

#include "platform/net/HTTPHeaders.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zd::test {

enum class HostileMode {
    AsSent,
    NumberZero,
    NumberMinusOne,
    NumberOneAndAHalf,
    NumberTrillion,
    NumberLargest,
    NumberSmallest,
    NumberHuge,
    NumberAsWord,
    NumberAsNaN,
    NumberAsNull,
    NumberBeyondDouble,
    NumberOfThirtyDigits,
    RowAsNumber,
    RowAsString,
    RowAsNull,
    RowAsList,
    RowsAmongBadOnes,
    ListAsString,
    ListAsObject,
    ListOfManyRows,
    StringUnbroken,
    StringOfWords,
    StringUnbrokenLong,
    StringChinese,
    StringRightToLeftWithDigits,
    StringCombiningMarks,
    StringEmoji,
    ErrorMessageOfWords,
    ErrorMessageOfMarks,
    ErrorMessageOfMixedDirections,
    ErrorCodeAsText,
    ErrorCodeHuge,
    ErrorCodeNegative,
    ErrorCodeNull,
    AdRefreshZero,
    AdRefreshMinusOne,
    AdRefreshLong,
    AdRefreshHuge,
    AdRefreshInfinite,
    AdRefreshNaN,
    AdRefreshWord,
};

enum class HostileFamily { AsSent, Numbers, Rows, Lists, Strings, Errors, AdRefresh };

struct HostileModeInfo {
    HostileMode mode;
    // How the failures name it: "numbers as -1", "rows as null".
    const char* name;
    HostileFamily family;
};

// Every mode, AsSent first, in the order of the enum.
std::span<const HostileModeInfo> hostileModes();
const HostileModeInfo& info(HostileMode mode);
// The mode so named, or none.
std::optional<HostileMode> hostileModeNamed(std::string_view name);

inline constexpr size_t ManyRows = 20000;
inline constexpr size_t UnbrokenBytes = 20 * 1024;
inline constexpr size_t LongUnbrokenBytes = 200 * 1024;
inline constexpr size_t WordsBytes = 1024 * 1024;
inline constexpr size_t ErrorMessageBytes = 1024 * 1024;
inline constexpr size_t ReplyBudgetBytes = size_t{60} << 20;

// What the long strings and the script modes repeat. Mixed directions:
// Hebrew and Arabic with digits and a Latin word between them, as a
// forum's titles and posts mix them. Combining marks: letters under and
// over two marks each, and a decomposed accent.
inline constexpr std::string_view WordsSentence = "A hostile forum sends a megabyte of ordinary words. ";
inline constexpr std::string_view ChineseSentence =
    "\u8bba\u575b\u91cc\u7684\u670b\u53cb\u4eec\u597d\uff0c\u4eca\u5929\u6211\u4eec\u8c08\u8c08\u6728\u5de5\u7684"
    "\u6f06\u9762\u548c\u80f6\u6c34\u3002";
inline constexpr std::string_view MixedDirectionsSentence =
    "\u05e9\u05dc\u05d5\u05dd 15 \u05e2\u05d5\u05dc\u05dd (test) 3.5 \u0645\u0631\u062d\u0628\u0627 "
    "\u0628\u0627\u0644\u0639\u0627\u0644\u0645 2026 ";
inline constexpr std::string_view CombiningMarksSentence =
    "Z\u0337\u0322a\u0338\u031bl\u0336\u0328g\u0335\u0321o\u0334\u0327 cafe\u0301 "
    "t\u0303\u0323e\u0302\u0330x\u0307\u0324t\u030c\u0331 ";
inline constexpr std::string_view EmojiSentence =
    "\U0001F44D\U0001F3FD \U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466 \U0001F1EF\U0001F1F5 "
    "\u2764\uFE0F \U0001F389 ok ";

// The reply's JSON text rewritten by the mode, or none when the text is no
// JSON object (an error page goes through as it came).
std::optional<std::string> rewriteReply(HostileMode mode, std::string_view text);

// An ad page's headers: its refresh interval set as the mode says; other
// modes change nothing.
void rewriteAdPageHeaders(HostileMode mode, HTTPHeaders& headers);

} // namespace zd::test
