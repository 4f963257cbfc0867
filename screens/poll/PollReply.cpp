/*
 * Turns the loosely typed data of a poll reply into the struct the screen works from, with every
 * vote and share already made a number that the sums, rows and slices can use as it stands.
 */
#include "screens/poll/PollReply.h"

#include "core/addon/AddonReply.h"

#include <algorithm>

namespace zd {

std::int64_t pollVoteSum(const Array& options) {
    std::int64_t sum = 0;
    for (const Value& option : options) sum += reply::count(option["votes"]);
    return sum;
}

PollReply readPoll(const Value& data) {
    PollReply poll;
    poll.canVote = data["canvote"].boolValue();
    poll.multiple = data["multiple"].boolValue();
    poll.total = static_cast<std::int32_t>(reply::count(data["total"]));
    poll.title = data["title"].stringValue();
    poll.options = reply::rows(data["options"]);
    for (Value& option : poll.options) {
        option.set("votes", reply::count(option["votes"]));
        // A share that is no number becomes 0, and the rest are clamped: -1 gives 0 and 1e12 gives
        // 100.
        option.set("percent", std::clamp(reply::number(option["percent"]).value_or(0.0), 0.0, 100.0));
    }
    const Value& status = data["pollstatus"];
    if (!status.isNull()) poll.status = status.stringValue();
    return poll;
}

} // namespace zd
