/*
 * Reads the machine's names from uname once, on the first call, into one shared object that lives
 * until the process ends.
 */
#include "platform/foundation/Device.h"

#include <sys/utsname.h>

namespace zd {

const Device& Device::current() {
    static const Device* device = new Device;
    return *device;
}

Device::Device() : model_("Linux"), systemName_("Linux") {
    utsname names{};
    if (::uname(&names) == 0) {
        systemName_ = names.sysname;
        systemVersion_ = names.release;
        machine_ = names.machine;
        name_ = names.nodename;
    }
}

} // namespace zd
