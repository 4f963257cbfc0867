// What the data manager needs to know of the program and the device: the
// bundle's name, identifier, version and resource folder, and the device's
// model and machine names.
#pragma once

#include <string>

namespace zd::detail {

std::string appBundleName();
std::string appBundleIdentifier();
std::string appShortVersion();
std::string appResourcePath(const std::string& relativePath);
std::string deviceModel();
std::string deviceMachineName();
std::string deviceSystemVersion();

} // namespace zd::detail
