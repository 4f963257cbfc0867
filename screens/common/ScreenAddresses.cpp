/*
 * Hands each address of a table to the application, and lets links in content reach the patterns
 * marked for it.
 */
#include "screens/common/ScreenAddresses.h"

#include "core/addon/ZendrelApplication.h"
#include "lattice/views/LTContentLinks.h"

namespace zd {

void registerScreenAddresses(std::span<const URLMapRegistration> addresses) {
    for (const URLMapRegistration& address : addresses) {
        ZendrelApplication::addURLMapRegistration(address);
        if (address.contentLinks) LTAllowContentLinksTo(address.pattern);
    }
}

} // namespace zd
