// OnlineReply: what "Who's Online" keeps of an "online" reply's data: the
// members on the forum, as the reply lists them, and the number of guests.
//
//   OnlineReply online = readOnline(reply.data());
#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>

namespace zd {

struct OnlineReply {
    // "num_guests" read as a count. Only a count of one or more is shown.
    std::int64_t guests = 0;
    // The members of "users" that are objects, as the reply gave them
    // ("userid", "username", "avatarurl", "me"); none when it is no list.
    Value users = Array();
};

OnlineReply readOnline(const Value& data);

} // namespace zd
