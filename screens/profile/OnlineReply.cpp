/*
 * Turns an "online" reply's data into an OnlineReply, reading each field through a reply helper.
 */
#include "screens/profile/OnlineReply.h"

#include "core/addon/AddonReply.h"

namespace zd {

OnlineReply readOnline(const Value& data) {
    OnlineReply online;
    online.guests = reply::count(data["num_guests"]);
    online.users = reply::rows(data["users"]);
    return online;
}

} // namespace zd
