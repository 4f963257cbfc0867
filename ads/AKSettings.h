// AKSettings: the ad component's addresses and the values it must be told.
//
// The server of the ad script, the ad server, the host whose reachability
// names the network type, the click domain of click tracking, the key that
// encrypts precise locations and the file of the advertising identifier are
// kept here, in one object, so that tests and the demo forum can point them
// at loopback. No ad server is configured by default: then no script or ad
// is fetched and the lists show no banner row (adsEnabled). There is no
// built-in location key, so precise locations are not sent until one is
// set.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zd {

struct AKSettings {
    // Base address of the server that serves the ad core script, its
    // scheme included ("https://..."; no path); empty: none.
    std::string scriptServerURL;
    // Base address of the ad server, the base URL of the script's page;
    // empty: none.
    std::string adServerURL;
    // The host AKNetworkChecker watches.
    std::string reachabilityHostName = "serve.ads.example.net";
    // Click-tracking URLs whose host ends with this suffix feed "pit".
    std::string clickDomainSuffix = ".click.ads.example.net";
    // The AES-128 key of precise locations; none: they are not sent.
    std::optional<std::array<std::uint8_t, 16>> locationKey;
    // The per-installation advertising identifier (mode 0600); empty: the
    // file "advertising-id" in the library folder.
    std::string advertisingIdentifierPath;

    // Whether banners may load: both servers are named.
    bool adsEnabled() const { return !scriptServerURL.empty() && !adServerURL.empty(); }

    static AKSettings& shared();
};

} // namespace zd
