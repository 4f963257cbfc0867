// PollReply: what the poll screen keeps of a "get_poll" reply's data.
//
// The reply is read once, through the reply readers: options that are no
// objects are left out, an option's "votes" is a count and its "percent" a
// share within 0...100, so whatever the forum sends, the rows and the chart
// show numbers a poll can have.
//
//   takePoll(readPoll(reply.data()));
#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zd {

struct PollReply {
    bool canVote = false;
    bool multiple = false;
    // Stored, never shown: the reply's "total", read as a count.
    std::int32_t total = 0;
    std::string title;
    // The options as the reply gave them ("title", "voted", "optionid"),
    // with "votes" a count and "percent" a number within 0...100 (0 where
    // the reply had none).
    Array options;
    // None when the reply has no "pollstatus".
    std::optional<std::string> status;
};

PollReply readPoll(const Value& data);

// The options' "votes" added up; each is a count, so the sum always fits.
std::int64_t pollVoteSum(const Array& options);

} // namespace zd
