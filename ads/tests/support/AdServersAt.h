// Points the ad script and ad servers at one address (a demo forum) for the
// life of the object, and back at nothing after.
#pragma once

#include "ads/AKSettings.h"

#include <string>

namespace zd {

struct AdServersAt {
    explicit AdServersAt(const std::string& url) {
        AKSettings::shared().scriptServerURL = url;
        AKSettings::shared().adServerURL = url;
    }
    ~AdServersAt() {
        AKSettings::shared().scriptServerURL.clear();
        AKSettings::shared().adServerURL.clear();
    }
    AdServersAt(const AdServersAt&) = delete;
    AdServersAt& operator=(const AdServersAt&) = delete;
};

} // namespace zd
