#include "lattice/views/detail/LTContentLinks.h"

#include "platform/foundation/Log.h"

namespace zd {

void LTOpenContentLink(const std::string& URL) { zlog("Opening: %s", URL.c_str()); }

} // namespace zd
