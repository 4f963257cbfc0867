// Any bytes as the data of a "get_poll" reply. A poll read keeps every
// option, in the reply's order, and its votes add up, exactly, to a sum a
// 64-bit count holds; a poll refused has a count or a sum no 64-bit count
// holds, whatever order the options come in. A count at a bound is taken
// only where the reply wrote that very number. Reading twice gives the same
// poll.
#include "fuzz/ReplyData.h"
#include "screens/poll/PollReply.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

namespace {

// The reply wrote the bound itself, not a number past it.
bool writtenExactly(const zd::Value& votes, std::int64_t bound) {
    if (votes.isInteger()) return true;
    const std::string text = votes.stringValue();
    std::int64_t read = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
    return error == std::errc() && end == text.data() + text.size() && read == bound;
}

bool atBound(std::int64_t count) { return count == INT64_MAX || count == INT64_MIN; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, size_t size) {
    std::optional<zd::Value> parsed = zd::fuzz::replyData(bytes, size);
    if (!parsed) return 0;
    // Read as the screens read a reply: through a constant value, which no lookup changes.
    const zd::Value& data = *parsed;
    const zd::Array& options = data["options"].array();
    __int128 wideSum = 0;
    bool pastBound = false;
    for (const zd::Value& option : options) {
        const std::int64_t count = option["votes"].integerValue();
        wideSum += count;
        if (atBound(count) && !writtenExactly(option["votes"], count)) pastBound = true;
    }
    const bool sumHeld = wideSum >= INT64_MIN && wideSum <= INT64_MAX;

    std::optional<zd::PollReply> poll = zd::readPoll(data);
    std::optional<std::int64_t> sum = zd::pollVoteSum(options);
    if (poll.has_value() != sum.has_value()) std::abort();
    const zd::Array reversed(std::make_reverse_iterator(options.end()), std::make_reverse_iterator(options.begin()));
    if (zd::pollVoteSum(reversed) != sum) std::abort();
    if (!poll) {
        if (sumHeld && !pastBound) std::abort();
        return 0;
    }
    if (pastBound || !sumHeld || *sum != static_cast<std::int64_t>(wideSum)) std::abort();
    if (poll->options.size() != options.size()) std::abort();
    for (size_t i = 0; i < options.size(); ++i)
        if (!(poll->options[i] == options[i])) std::abort();
    if (pollVoteSum(poll->options) != sum) std::abort();
    if (poll->status.has_value() == data["pollstatus"].isNull()) std::abort();

    std::optional<zd::PollReply> again = zd::readPoll(data);
    if (!again || again->canVote != poll->canVote || again->multiple != poll->multiple ||
        again->total != poll->total || again->title != poll->title || !(again->options == poll->options) ||
        again->status != poll->status)
        std::abort();
    return 0;
}
