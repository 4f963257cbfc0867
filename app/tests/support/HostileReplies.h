// HostileReplies: what a hostile forum makes of the replies of a good one.
//
// Each mode rewrites every reply of the forum's add-on and of the central
// service in one way: every number, every row (an object inside a list),
// every list or every string of the reply's "data" and of its shared keys
// ("pm_notices", "sub_notices", "ads") becomes something a forum may send
// but no screen should trust. The envelope's "success", "message" and
// "code" stay as they were, so the screens go on to read "data". The ad
// modes leave the JSON alone and set the ad page's refresh header instead.
//
//   std::optional<std::string> text = rewriteReply(HostileMode::RowAsNull, forumText);
//
// Numbers sent as text ("12", "-3.5") count as numbers: forums send most of
// their counts and ids so; but not the text value of a name and value pair
// ({"name": "Posts", "value": "12"}), which the forum wrote for people. Two modes grow a reply (20 000 rows, 1 MB
// strings); they stop growing it at ReplyBudgetBytes, under the client's
// own limit on a reply (ZDFormDataRequest::MaxReplyBytes), since a reply
// the client refuses whole shows none of what it holds.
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
    RowAsNumber,
    RowAsString,
    RowAsNull,
    RowAsList,
    ListAsString,
    ListAsObject,
    ListOfManyRows,
    StringUnbroken,
    StringOfWords,
    AdRefreshZero,
    AdRefreshMinusOne,
    AdRefreshLong,
    AdRefreshHuge,
    AdRefreshInfinite,
    AdRefreshNaN,
    AdRefreshWord,
};

enum class HostileFamily { AsSent, Numbers, Rows, Lists, Strings, AdRefresh };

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
inline constexpr size_t WordsBytes = 1024 * 1024;
inline constexpr size_t ReplyBudgetBytes = size_t{60} << 20;

// The reply's JSON text rewritten by the mode, or none when the text is no
// JSON object (an error page goes through as it came).
std::optional<std::string> rewriteReply(HostileMode mode, std::string_view text);

// An ad page's headers: its refresh interval set as the mode says; other
// modes change nothing.
void rewriteAdPageHeaders(HostileMode mode, HTTPHeaders& headers);

} // namespace zd::test
