#include "screens/profile/OnlineReply.h"

namespace zd {

OnlineReply readOnline(const Value& data) {
    OnlineReply online;
    online.guests = data["num_guests"].integerValue();
    if (data["users"].isArray()) online.users = data["users"];
    return online;
}

} // namespace zd
