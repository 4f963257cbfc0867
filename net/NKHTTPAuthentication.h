// What the request engine keeps and asks when a server or proxy wants
// credentials: the keys of a credential dictionary, one entry of the
// session store, and the interface through which a delegate (or a queue on
// its delegate's behalf) is asked for a user name and password.
//
// An asked delegate answers later on the main thread by setting the
// request's username and password (or proxy fields) and calling
// retryUsingSuppliedCredentials(), or by calling cancelAuthentication().
#pragma once

#include "platform/foundation/Value.h"
#include "platform/net/URL.h"

#include <memory>
#include <optional>
#include <string>

namespace zd {

class HTTPAuthentication;
class NKHTTPRequest;

// Keys of a credential dictionary.
inline constexpr const char* NKCredentialUsernameKey = "Username";
inline constexpr const char* NKCredentialPasswordKey = "Password";
inline constexpr const char* NKCredentialDomainKey = "Domain";

// Credentials that worked, kept for the rest of the process run (never on
// disk). A server entry has a URL, a proxy entry a host and port. An entry
// without an authentication object came from a request that sent its own
// user name and password and met no challenge: Basic is sent from it.
struct NKSessionCredentials {
    std::shared_ptr<HTTPAuthentication> authentication;
    Value credentials;
    URL url;
    std::string host;
    int port = 0;
    std::string authenticationScheme;
    std::optional<std::string> authenticationRealm;
};

class NKHTTPAuthenticationDelegate {
public:
    virtual ~NKHTTPAuthenticationDelegate() = default;
    // Whether the question is answered at all; a queue says yes only when
    // its own delegate does.
    virtual bool respondsToAuthenticationNeeded(bool proxy) const {
        (void)proxy;
        return true;
    }
    virtual void authenticationNeededForRequest(NKHTTPRequest& request) { (void)request; }
    virtual void proxyAuthenticationNeededForRequest(NKHTTPRequest& request) { (void)request; }
};

} // namespace zd
