// Any bytes as the data of a "get_poll" reply. The poll keeps the options
// that are objects, in the reply's order, every one of them; each
// option's votes are a count and its share lies within 0...100, so the sum
// of the votes is never negative and never overflows. Reading twice gives
// the same poll.
#include "core/addon/AddonReply.h"
#include "fuzz/ReplyData.h"
#include "screens/poll/PollReply.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, size_t size) {
    std::optional<zd::Value> parsed = zd::fuzz::replyData(bytes, size);
    if (!parsed) return 0;
    const zd::Value& data = *parsed;
    const zd::PollReply poll = zd::readPoll(data);

    const zd::Array rows = zd::reply::rows(data["options"]);
    if (poll.options.size() != rows.size()) std::abort();
    std::int64_t sum = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const zd::Value& option = poll.options[i];
        if (!option.isDictionary() || !(option["title"] == rows[i]["title"])) std::abort();
        if (!option["votes"].isInteger()) std::abort();
        const std::int64_t votes = option["votes"].integerValue();
        if (votes < 0 || votes > zd::reply::kMaxCount || votes != zd::reply::count(rows[i]["votes"])) std::abort();
        const double percent = option["percent"].doubleValue();
        if (!(percent >= 0 && percent <= 100)) std::abort();
        sum += votes;
    }
    if (zd::pollVoteSum(poll.options) != sum || sum < 0) std::abort();
    if (poll.total < 0) std::abort();
    if (poll.status.has_value() == data["pollstatus"].isNull()) std::abort();

    const zd::PollReply again = zd::readPoll(data);
    if (again.canVote != poll.canVote || again.multiple != poll.multiple || again.total != poll.total ||
        again.title != poll.title || !(again.options == poll.options) || again.status != poll.status)
        std::abort();
    return 0;
}
