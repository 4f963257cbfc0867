/*
 * Forwards a notification to the default centre, copying the name into an owned string for post().
 */
#include "platform/ui/detail/Notify.h"

#include "platform/foundation/NotificationCenter.h"

namespace zd::detail {

void postNotification(std::string_view name, const Ref<Object>& object, const Value& userInfo) {
    NotificationCenter::defaultCenter().post(std::string(name), object, userInfo);
}

} // namespace zd::detail
