#include "platform/ui/detail/FrontEnd.h"

namespace zd::detail {

bool runWindowFrontEnd(UIApplication&, const UIApplicationOptions&, int*) { return false; }

} // namespace zd::detail
