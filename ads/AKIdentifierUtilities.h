// AKIdentifierUtilities: what an ad request tells about the device.
//
// There is no device identifier here and none is sent: "isu" is the MD5 of
// a random advertising identifier made once per installation and kept in a
// file of mode 0600 (AKSettings::advertisingIdentifierPath), which the
// person can have renewed. The other facts (model, machine, OS version,
// screen, status bar, language) come from the platform.
#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <vector>

namespace zd {

class AKIdentifierUtilities {
public:
    static AKIdentifierUtilities& sharedInstance();

    static bool isOSAtLeastMajor(int major, int minor, int bug);
    // The OS version split on "."; missing parts are 0.
    static void getOSMajor(int* major, int* minor, int* bugFix);

    // The installation's advertising identifier (32 hexadecimal digits),
    // made and stored on first use.
    std::string advertisingIdentifier();
    // Replaces it with a new random one.
    std::string renewAdvertisingIdentifier();
    // 32 upper-case hexadecimal digits of the MD5 of the identifier.
    std::string hashedAdvertisingIdentifier();

    // Whether the platform can open each URL.
    Dictionary canOpenURLs(const std::vector<std::string>& urls) const;

    bool isPhoneIdiom() const;
    std::string osVersion() const;

    // The device part of the request parameters.
    Dictionary parameters();

private:
    std::string identifierPath() const;

    std::optional<std::string> advertisingIdentifier_;
    std::string identifierPathUsed_;
};

} // namespace zd
