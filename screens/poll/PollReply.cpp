#include "screens/poll/PollReply.h"

#include <charconv>
#include <string>

namespace zd {

namespace {

// An option's vote count, a number or decimal text, read within what a
// count can hold: integerValue() reads a value past the bounds (1e300) as
// the bound, so only a value that is the bound exactly is taken as it,
// however many zeros lead its digits.
std::optional<std::int64_t> voteCount(const Value& votes) {
    std::int64_t count = votes.integerValue();
    if (count != INT64_MAX && count != INT64_MIN) return count;
    if (votes.isInteger()) return count;
    const std::string text = votes.stringValue();
    std::int64_t written = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), written);
    if (error == std::errc() && end == text.data() + text.size() && written == count) return count;
    return std::nullopt;
}

} // namespace

std::optional<std::int64_t> pollVoteSum(const Array& options) {
    // Added up wide, so that the answer does not hang on the options' order
    // (a partial sum may pass 64 bits where the whole does not); no array
    // has the 2^63 options that could carry this sum past its own range.
    __int128 sum = 0;
    for (const Value& option : options) {
        std::optional<std::int64_t> count = voteCount(option["votes"]);
        if (!count) return std::nullopt;
        sum += *count;
    }
    if (sum < INT64_MIN || sum > INT64_MAX) return std::nullopt;
    return static_cast<std::int64_t>(sum);
}

std::optional<PollReply> readPoll(const Value& data) {
    if (!pollVoteSum(data["options"].array())) return std::nullopt;
    PollReply poll;
    poll.canVote = data["canvote"].boolValue();
    poll.multiple = data["multiple"].boolValue();
    poll.total = static_cast<std::int32_t>(data["total"].integerValue());
    poll.title = data["title"].stringValue();
    poll.options = data["options"].array();
    const Value& status = data["pollstatus"];
    if (!status.isNull()) poll.status = status.stringValue();
    return poll;
}

} // namespace zd
