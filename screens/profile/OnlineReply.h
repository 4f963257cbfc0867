// OnlineReply: what "Who's Online" keeps of an "online" reply's data: the
// members on the forum, as the reply lists them, and the number of guests.
//
//   OnlineReply online = readOnline(reply.data());
#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>

namespace zd {

struct OnlineReply {
    // "num_guests" whole: a busy forum's count is not cut to 32 bits. Only a
    // count of one or more is shown.
    std::int64_t guests = 0;
    // "users" when it is a list, else none; each member as the reply gave
    // it ("userid", "username", "avatarurl", "me").
    Value users = Array();
};

OnlineReply readOnline(const Value& data);

} // namespace zd
