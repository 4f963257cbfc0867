#include "platform/ui/detail/ExternalOpener.h"

#include "platform/ui/detail/ExternalProgram.h"

namespace zd::detail {

bool openWithDesktop(const std::string& url) {
    // "--" is not understood by xdg-open; a URL never starts with "-"
    // because the application only hands out URLs with a scheme.
    if (url.empty() || url[0] == '-') return false;
    return spawnDetached({"xdg-open", url});
}

} // namespace zd::detail
