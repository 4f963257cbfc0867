// PollReply: what the poll screen keeps of a "get_poll" reply's data.
//
// The reply is read once, whole: options whose votes no 64-bit count can
// hold, or whose sum cannot be held, make the reply unreadable, and the
// screen reports it as it reports text that is no JSON.
//
//   if (std::optional<PollReply> poll = readPoll(reply.data())) show(*poll);
#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zd {

struct PollReply {
    bool canVote = false;
    bool multiple = false;
    // Stored, never shown: the reply's "total" cut to 32 bits.
    std::int32_t total = 0;
    std::string title;
    // The options as the reply gave them ("title", "votes", "percent",
    // "voted", "optionid").
    Array options;
    // None when the reply has no "pollstatus".
    std::optional<std::string> status;
};

// Nothing when the votes cannot be counted.
std::optional<PollReply> readPoll(const Value& data);

// The options' "votes" added up; none when a count, or the whole sum,
// cannot be held in 64 bits, in whatever order the options come.
std::optional<std::int64_t> pollVoteSum(const Array& options);

} // namespace zd
