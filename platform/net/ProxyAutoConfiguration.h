// ProxyAutoConfiguration: the proxies a proxy auto-configuration script
// picks for a URL.
//
// The script's FindProxyForURL(url, host) runs in an embedded JavaScript
// engine inside a child process of its own, under a time and a memory
// limit: a script that loops for ever or eats memory is stopped and counts
// as failed. It sees only the language and the standard helper functions
// (isPlainHostName, dnsDomainIs, shExpMatch, isInNet, dnsResolve,
// myIpAddress, weekdayRange...), never a file or a socket; name look-ups
// happen in the helpers. Scripts are fetched over http(s) or from a file.
#pragma once

#include "platform/net/HTTPStream.h"

#include <optional>
#include <string>
#include <vector>

namespace zd {

class URL;

// How long a script may run and how much memory its engine may take.
struct ProxyScriptLimits {
    double seconds = 2.0;
    size_t memoryBytes = 32u << 20;
};

class ProxyAutoConfiguration {
public:
    using Limits = ProxyScriptLimits;

    // One choice of the script's answer, in its order: a proxy, or nullopt
    // for "DIRECT".
    using Choice = std::optional<HTTPStream::Proxy>;

    // The script's choices for url; nullopt when the script fails (does not
    // compile, throws, answers no string, or runs past a limit).
    static std::optional<std::vector<Choice>> proxiesForURL(const std::string& script, const URL& url,
                                                            Limits limits = {});
    // The text of the script at url, or nullopt when it cannot be fetched.
    static std::optional<std::string> fetchScript(const URL& url, double timeoutSeconds = 10);
    // The choices of an answer such as "PROXY a:8080; SOCKS b:1080; DIRECT";
    // entries of a kind this client cannot speak are left out.
    static std::vector<Choice> parseAnswer(std::string_view answer);
};

} // namespace zd
