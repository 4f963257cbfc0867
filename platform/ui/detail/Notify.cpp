#include "platform/ui/detail/Notify.h"

namespace zd::detail {

void postNotification(std::string_view, const Ref<Object>&, const Value&) {
    // FIXME: posts once the foundation's notification centre lands.
}

} // namespace zd::detail
