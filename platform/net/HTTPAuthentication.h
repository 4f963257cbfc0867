// HTTPAuthentication: the state of one answer to an HTTP challenge.
//
// A request that receives 401 or 407 makes one from the reply. It picks the
// strongest scheme it speaks among those offered (Digest with SHA-256, then
// Digest with MD5, then Basic), names that scheme and its realm, and writes
// the "Authorization" (or "Proxy-Authorization") field of an outgoing
// message from a user name and password. A later challenge is fed back with
// update(): a challenge that follows applied credentials means they were
// refused, and the object turns invalid with BadPassword, unless a Digest
// server only declared its nonce stale. A challenge offering only schemes
// this client does not speak (NTLM, Negotiate) still makes an object, which
// says so through isSupported() so the caller can fail with a clear error.
// One object answers for a server and realm in the session store, so
// requests on several threads apply it at once: it is thread-safe, and each
// Digest answer takes a nonce count of its own.
#pragma once

#include "platform/net/HTTPMessage.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zd {

class HTTPAuthentication {
public:
    enum class Failure { None, BadUsername, BadPassword, Other };

    // From a 401 or 407 reply; nullptr when it carries no readable challenge.
    static std::shared_ptr<HTTPAuthentication> fromResponse(const HTTPMessage& response);

    // "Basic", "Digest", or the offered scheme this client does not speak.
    std::string scheme() const;
    std::string realm() const;
    bool isProxy() const;
    bool isSupported() const;
    bool requiresUsernameAndPassword() const { return isSupported(); }
    bool requiresAccountDomain() const { return false; }

    // Feeds a later challenge from the same peer.
    void update(const HTTPMessage& response);
    // False once credentials were refused; `why` says how.
    bool isValid(Failure* why = nullptr) const;

    // Writes the credentials into `request`; false when they cannot be
    // applied (an unsupported scheme, a user name Basic cannot carry).
    bool apply(HTTPMessage& request, const std::string& username, const std::string& password);

private:
    enum class Kind { Basic, DigestMD5, DigestSHA256, Unsupported };

    bool readChallenge(const HTTPMessage& response);
    bool isValidLocked(Failure* why) const;

    mutable std::mutex mutex_;
    Kind kind_ = Kind::Unsupported;
    bool proxy_ = false;
    std::string scheme_, realm_;
    std::string nonce_, opaque_;
    bool session_ = false;  // the "-sess" algorithms
    bool qopAuth_ = false;
    bool stale_ = false;
    unsigned nonceCount_ = 0;
    bool applied_ = false;
    Failure failure_ = Failure::None;
};

} // namespace zd
