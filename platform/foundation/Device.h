// Device: what the application may tell about the machine it runs on.
//
// The model is the kind of device ("Linux"), shown in signatures; the
// machine name is the hardware name from uname ("x86_64"), the system name
// and version those of the kernel, and the name the host's name.
#pragma once

#include <string>

namespace zd {

class Device {
public:
    static const Device& current();

    const std::string& model() const { return model_; }
    const std::string& systemName() const { return systemName_; }
    const std::string& systemVersion() const { return systemVersion_; }
    const std::string& machine() const { return machine_; }
    const std::string& name() const { return name_; }

private:
    Device();
    std::string model_, systemName_, systemVersion_, machine_, name_;
};

} // namespace zd
