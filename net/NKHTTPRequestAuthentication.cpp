// The answer to a challenge: finding credentials (the request, the session
// stores, the keychain, the delegate, the login dialog), applying them to
// the outgoing message through the platform's authentication object,
// resending, and failing when every source has been tried and refused.
#include "net/NKHTTPRequest.h"

#include "net/detail/RequestGlobals.h"
#include "net/detail/RequestState.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/net/HTTPAuthentication.h"
#include "platform/net/StringEncoding.h"
#include "platform/security/Keychain.h"

#include <algorithm>

namespace zd {

using namespace detail;

namespace {

// The domain key is present only when the caller passes a domain, and then even if that domain is
// empty. Stored entries are compared as whole dictionaries, so the set of keys matters as well as
// their values.
Value credentialDictionary(const std::string& username, const std::string& password,
                           std::optional<std::string> domain = std::nullopt) {
    Dictionary credentials;
    credentials.set(NKCredentialUsernameKey, username);
    credentials.set(NKCredentialPasswordKey, password);
    if (domain) credentials.set(NKCredentialDomainKey, *domain);
    return Value(std::move(credentials));
}

// Both parts must be non-empty. The dictionary test comes first, so the null Value that the
// finders return for "nothing found" is turned away before any key is read.
bool hasUserAndPassword(const Value& credentials) {
    return credentials.isDictionary() && !credentials[NKCredentialUsernameKey].stringValue().empty() &&
           !credentials[NKCredentialPasswordKey].stringValue().empty();
}

// The keychain names a protection space by its parts; the password is the
// secret, the user name rides in the label.
std::string spaceName(const char* kind, const std::string& host, int port, const std::string& protocol,
                      const std::string& realm) {
    // Saving, loading and removing must build exactly the same string, or an item is not found
    // again. For kind "server", host "intranet", port 8080, protocol "http" and realm "Staff" the
    // name is "zendrel.http.server intranet:8080 http realm=Staff".
    return format("zendrel.http.%s %s:%d %s realm=%s", kind, host.c_str(), port, protocol.c_str(), realm.c_str());
}
constexpr const char* DefaultCredentialAccount = "default";

// Incomplete credentials are dropped without a word to the caller. Only the user name and password
// are written; a domain in the dictionary is not kept, and findCredentials adds it again from the
// request's own settings.
void saveToKeychain(const std::string& service, const Value& credentials) {
    if (!hasUserAndPassword(credentials)) return;
    std::string user{credentials[NKCredentialUsernameKey].string()};
    std::string password{credentials[NKCredentialPasswordKey].string()};
    Keychain& keychain = Keychain::shared();
    // Tries to overwrite the existing item first and adds one only when there is none, so saving
    // twice for one space changes the password instead of asking for a second item under the same
    // service and account.
    if (keychain.update(service, DefaultCredentialAccount, user, password) == KeychainStatus::ItemNotFound)
        keychain.add({service, DefaultCredentialAccount, user, password});
}

// Any status other than Success gives a null Value, so a caller sees a failed lookup and a missing
// item alike.
Value loadFromKeychain(const std::string& service) {
    KeychainItem item;
    if (Keychain::shared().find(service, DefaultCredentialAccount, &item, true) != KeychainStatus::Success)
        return Value();
    return credentialDictionary(item.label, item.secret);
}

// A URL without a port counts as port 0 in keychain names. Saving and looking up both go through
// here, so they agree with each other.
int portOf(const URL& url) { return url.port().value_or(0); }

// The session store of a server's credentials, or of a proxy's.
std::vector<NKSessionCredentials>& sessionStore(bool proxy) {
    // Hands out a reference without taking the lock. It is meant to be passed straight to
    // storeEntry or removeEntry, which lock before touching the vector.
    return proxy ? globals().sessionProxyCredentials : globals().sessionCredentials;
}

// Entries are told apart by their credentials alone: a new entry replaces one with equal
// credentials, whatever URL or proxy that one named, and goes to the end of the list. Searches run
// from the front, so older entries are met first.
void storeEntry(std::vector<NKSessionCredentials>& store, NKSessionCredentials entry) {
    std::lock_guard lock(globals().sessionCredentialsLock);
    std::erase_if(store, [&](const NKSessionCredentials& e) { return e.credentials == entry.credentials; });
    store.push_back(std::move(entry));
}

// Removing the first match is enough, because storeEntry leaves no two entries with equal
// credentials. When nothing matches the store stays as it was.
void removeEntry(std::vector<NKSessionCredentials>& store, const Value& credentials) {
    std::lock_guard lock(globals().sessionCredentialsLock);
    auto it = std::ranges::find_if(store, [&](const NKSessionCredentials& e) { return e.credentials == credentials; });
    if (it != store.end()) store.erase(it);
}

} // namespace

// ---- The session stores and the keychain

std::vector<NKSessionCredentials> NKHTTPRequest::sessionCredentialsStore() {
    // Returns a copy made under the lock, so the caller can walk it freely while other requests
    // store and remove entries; changing the copy's list does not change the store.
    std::lock_guard lock(globals().sessionCredentialsLock);
    return globals().sessionCredentials;
}

std::vector<NKSessionCredentials> NKHTTPRequest::sessionProxyCredentialsStore() {
    std::lock_guard lock(globals().sessionCredentialsLock);
    return globals().sessionProxyCredentials;
}

void NKHTTPRequest::storeAuthenticationCredentialsInSessionStore(NKSessionCredentials entry) {
    storeEntry(globals().sessionCredentials, std::move(entry));
}

void NKHTTPRequest::storeProxyAuthenticationCredentialsInSessionStore(NKSessionCredentials entry) {
    storeEntry(globals().sessionProxyCredentials, std::move(entry));
}

void NKHTTPRequest::removeAuthenticationCredentialsFromSessionStore(const Value& credentials) {
    removeEntry(globals().sessionCredentials, credentials);
}

void NKHTTPRequest::removeProxyAuthenticationCredentialsFromSessionStore(const Value& credentials) {
    removeEntry(globals().sessionProxyCredentials, credentials);
}

// The two saveCredentials overloads differ only in the protocol argument: with it the credentials
// belong to a server, without it to a proxy. Dropping that argument by mistake still compiles and
// files them under the other kind.
void NKHTTPRequest::saveCredentials(const Value& credentials, const std::string& host, int port,
                                    const std::string& protocol, const std::string& realm) {
    saveToKeychain(spaceName("server", host, port, protocol, realm), credentials);
}

void NKHTTPRequest::saveCredentials(const Value& credentials, const std::string& proxyHost, int port,
                                    const std::string& realm) {
    saveToKeychain(spaceName("proxy", proxyHost, port, "http", realm), credentials);
}

Value NKHTTPRequest::savedCredentialsForHost(const std::string& host, int port, const std::string& protocol,
                                             const std::string& realm) {
    return loadFromKeychain(spaceName("server", host, port, protocol, realm));
}

Value NKHTTPRequest::savedCredentialsForProxy(const std::string& host, int port, const std::string& protocol,
                                              const std::string& realm) {
    (void)protocol; // a proxy's space is always the HTTP proxy's
    return loadFromKeychain(spaceName("proxy", host, port, "http", realm));
}

void NKHTTPRequest::removeCredentialsForHost(const std::string& host, int port, const std::string& protocol,
                                             const std::string& realm) {
    Keychain::shared().remove(spaceName("server", host, port, protocol, realm), DefaultCredentialAccount);
}

void NKHTTPRequest::removeCredentialsForProxy(const std::string& host, int port, const std::string& realm) {
    Keychain::shared().remove(spaceName("proxy", host, port, "http", realm), DefaultCredentialAccount);
}

// Passing an empty function turns the dialog off, since presentDialog then reports that nobody was
// asked.
void NKHTTPRequest::setAuthenticationDialogPresenter(
    std::function<bool(const Ref<NKHTTPRequest>&, bool proxy)> presenter) {
    std::lock_guard lock(globals().settingsLock);
    globals().authenticationDialogPresenter = std::move(presenter);
}

// ---- Finding credentials

std::optional<NKSessionCredentials> NKHTTPRequest::findSessionAuthenticationCredentials() const {
    std::lock_guard lock(globals().sessionCredentialsLock);
    const URL& url = d_->description.url;
    // With status code 0 no challenge has been read yet, so the realm is unknown and entries are
    // accepted whatever realm they name.
    bool beforeChallenge = d_->response.responseStatusCode == 0;
    // An entry stored without a realm fits every realm; otherwise, once a response has arrived,
    // the two realms must be equal.
    auto realmMatches = [&](const NKSessionCredentials& entry) {
        return beforeChallenge || !entry.authenticationRealm ||
               *entry.authenticationRealm == d_->credentials.authenticationRealm;
    };
    // Two passes, the exact URL first and then the same host, port and scheme. With entries for /a
    // and /b of one server, in that order, a request for /b gets the entry for /b, while a request
    // for /c matches neither exactly and takes the one for /a.
    for (const NKSessionCredentials& entry : globals().sessionCredentials)
        if (entry.url.absoluteString() == url.absoluteString() && realmMatches(entry)) return entry;
    for (const NKSessionCredentials& entry : globals().sessionCredentials)
        if (entry.url.host() == url.host() && entry.url.port() == url.port() && entry.url.scheme() == url.scheme() &&
            realmMatches(entry))
            return entry;
    return std::nullopt;
}

// A proxy entry is matched by host and port alone. The realm plays no part, unlike in the search
// for a server's entry.
std::optional<NKSessionCredentials> NKHTTPRequest::findSessionProxyAuthenticationCredentials() const {
    std::lock_guard lock(globals().sessionCredentialsLock);
    for (const NKSessionCredentials& entry : globals().sessionProxyCredentials)
        if (entry.host == d_->credentials.proxyHost && entry.port == d_->credentials.proxyPort) return entry;
    return std::nullopt;
}

// Tries the URL's user info, the main request, this request's own fields and then the keychain,
// and returns the first complete pair, or a null Value when there is none.
Value NKHTTPRequest::findCredentials() {
    const RequestCredentials& c = d_->credentials;
    bool needsDomain = c.requestAuthentication && c.requestAuthentication->requiresAccountDomain();
    std::string user, password;
    const URL& url = d_->description.url;
    if (url.hasUserInfo()) {
        // User info in a URL is percent-escaped ("a%20b" for "a b").
        user = percentUnescapeBytes(url.user());
        password = percentUnescapeBytes(url.password());
    }
    // A pair is never mixed from two sources. If the URL gives user "ann" but no password, and the
    // request's own fields hold "bob" and "pw", both variables are overwritten and the result is
    // bob with pw.
    if (user.empty() || password.empty()) {
        Ref<NKHTTPRequest> main = mainRequest();
        if (main && !main->d_->credentials.username.empty() && !main->d_->credentials.password.empty()) {
            user = main->d_->credentials.username;
            password = main->d_->credentials.password;
        } else if (!c.username.empty() && !c.password.empty()) {
            user = c.username;
            password = c.password;
        }
    }
    // For a server the keychain is read only if the request allows keychain persistence. The name
    // is built from the current realm, so the realm must already be set from the challenge.
    if ((user.empty() || password.empty()) && c.useKeychainPersistence) {
        Value saved = savedCredentialsForHost(url.host(), portOf(url), url.scheme(), c.authenticationRealm);
        if (hasUserAndPassword(saved)) {
            user = saved[NKCredentialUsernameKey].string();
            password = saved[NKCredentialPasswordKey].string();
        }
    }
    if (user.empty() || password.empty()) return Value();
    // The domain comes from this request even when the user name and password came from the main
    // request, the URL or the keychain.
    return credentialDictionary(user, password, needsDomain ? std::optional(c.domain) : std::nullopt);
}

// Works like findCredentials without the URL step: the main request's proxy fields, then this
// request's, then the keychain.
Value NKHTTPRequest::findProxyCredentials() {
    const RequestCredentials& c = d_->credentials;
    bool needsDomain = c.proxyAuthentication && c.proxyAuthentication->requiresAccountDomain();
    std::string user, password;
    Ref<NKHTTPRequest> main = mainRequest();
    if (main && !main->d_->credentials.proxyUsername.empty() && !main->d_->credentials.proxyPassword.empty()) {
        user = main->d_->credentials.proxyUsername;
        password = main->d_->credentials.proxyPassword;
    } else if (!c.proxyUsername.empty() && !c.proxyPassword.empty()) {
        user = c.proxyUsername;
        password = c.proxyPassword;
    }
    if (user.empty() || password.empty()) {
        // For a proxy the keychain is consulted whatever the request says.
        Value saved = savedCredentialsForProxy(c.proxyHost, c.proxyPort, "http", c.proxyAuthenticationRealm);
        if (hasUserAndPassword(saved)) {
            user = saved[NKCredentialUsernameKey].string();
            password = saved[NKCredentialPasswordKey].string();
        }
    }
    if (user.empty() || password.empty()) return Value();
    return credentialDictionary(user, password, needsDomain ? std::optional(c.proxyDomain) : std::nullopt);
}

// ---- Applying

bool NKHTTPRequest::applyCredentials(const Value& credentials) { return applyChallengeCredentials(credentials, false); }

bool NKHTTPRequest::applyProxyCredentials(const Value& credentials) {
    return applyChallengeCredentials(credentials, true);
}

// Returns true only when the outgoing message now carries the answer. It then also records the
// credentials as the applied ones, which tells resumeWithKnownAuthentication on the next challenge
// that an attempt has already been made.
bool NKHTTPRequest::applyChallengeCredentials(const Value& credentials, bool proxy) {
    RequestCredentials& c = d_->credentials;
    // Counted before any check, so an attempt that fails below still raises the count.
    ++(proxy ? c.proxyAuthenticationRetryCount : c.authenticationRetryCount);
    const std::shared_ptr<HTTPAuthentication>& authentication = proxy ? c.proxyAuthentication : c.requestAuthentication;
    if (!hasUserAndPassword(credentials) || !authentication || !d_->description.message) return false;
    if (!authentication->apply(*d_->description.message, std::string(credentials[NKCredentialUsernameKey].string()),
                               std::string(credentials[NKCredentialPasswordKey].string()))) {
        // Credentials the authentication object would not take are dropped from the session store,
        // so the next search does not return them again.
        removeEntry(sessionStore(proxy), credentials);
        return false;
    }
    // Saving happens as soon as the credentials are applied, before the server has judged them. If
    // they are then refused, resumeWithKnownAuthentication takes the session entry out again.
    if (c.useKeychainPersistence) {
        if (proxy) saveProxyCredentialsToKeychain(credentials);
        else saveCredentialsToKeychain(credentials);
    }
    if (c.useSessionPersistence) {
        NKSessionCredentials entry;
        entry.authentication = authentication;
        entry.credentials = credentials;
        if (proxy) {
            entry.host = c.proxyHost;
            entry.port = c.proxyPort;
            entry.authenticationScheme = c.proxyAuthenticationScheme;
        } else {
            entry.url = d_->description.url;
            entry.authenticationScheme = c.authenticationScheme;
            // An empty realm is left unset rather than stored as an empty string, because an unset
            // realm matches any realm in findSessionAuthenticationCredentials.
            if (!c.authenticationRealm.empty()) entry.authenticationRealm = c.authenticationRealm;
        }
        storeEntry(sessionStore(proxy), std::move(entry));
    }
    (proxy ? c.proxyCredentials : c.requestCredentials) = credentials;
    return true;
}

void NKHTTPRequest::saveCredentialsToKeychain(const Value& credentials) {
    const URL& url = d_->description.url;
    saveCredentials(credentials, url.host(), portOf(url), url.scheme(), d_->credentials.authenticationRealm);
}

void NKHTTPRequest::saveProxyCredentialsToKeychain(const Value& credentials) {
    saveCredentials(credentials, d_->credentials.proxyHost, d_->credentials.proxyPort,
                    d_->credentials.proxyAuthenticationRealm);
}

// Applies the matching session entry's credentials through the request's
// own authentication object, which answers the current challenge.
bool NKHTTPRequest::applySessionEntry(bool proxy) {
    // The entry found is a copy, so it stays valid while applyChallengeCredentials removes or
    // replaces the stored one.
    std::optional<NKSessionCredentials> entry =
        proxy ? findSessionProxyAuthenticationCredentials() : findSessionAuthenticationCredentials();
    if (!entry) return false;
    return applyChallengeCredentials(entry->credentials, proxy);
}

// ---- Asking

bool NKHTTPRequest::askDelegateForCredentials() { return askDelegate(false); }

bool NKHTTPRequest::askDelegateForProxyCredentials() { return askDelegate(true); }

// True means that someone was asked, not that credentials exist. The answer comes later through
// retryUsingSuppliedCredentials or cancelAuthentication; until then the request waits.
bool NKHTTPRequest::askDelegate(bool proxy) {
    Ref<Object> target;
    {
        // resumeWithKnownAuthentication already holds this lock when it calls here on the same
        // thread, so the lock has to be recursive.
        std::lock_guard lock(d_->run.lock);
        target = std::dynamic_pointer_cast<Object>(d_->listeners.delegate.lock());
        // The queue is asked only when there is no live delegate. A delegate that exists but does
        // not respond is not passed over in favour of the queue.
        if (!target) target = d_->listeners.queue;
    }
    auto* asked = dynamic_cast<NKHTTPAuthenticationDelegate*>(target.get());
    if (!asked || !asked->respondsToAuthenticationNeeded(proxy)) return false;
    Ref<NKHTTPRequest> request = self<NKHTTPRequest>();
    // The closure holds target and request by value because asked is a bare pointer into target,
    // and the call may run after this function has returned.
    auto call = [target, asked, request, proxy] {
        if (proxy) asked->proxyAuthenticationNeededForRequest(*request);
        else asked->authenticationNeededForRequest(*request);
    };
    if (isMainThread()) {
        call();
    } else {
        performOnMainThread(call);
    }
    return true;
}

namespace {

bool presentDialog(const Ref<NKHTTPRequest>& request, bool proxy) {
    std::function<bool(const Ref<NKHTTPRequest>&, bool)> presenter;
    {
        // The presenter is copied out so that it runs without settingsLock held; it may then call
        // code that takes that lock.
        std::lock_guard lock(globals().settingsLock);
        presenter = globals().authenticationDialogPresenter;
    }
    if (!presenter) return false;
    // On the main thread the presenter's own answer is returned. From another thread the result is
    // true regardless, so a refusal there is turned into cancelAuthentication, without which the
    // request would wait for an answer that never comes.
    if (isMainThread()) return presenter(request, proxy);
    performOnMainThread([presenter, request, proxy] {
        if (!presenter(request, proxy)) request->cancelAuthentication();
    });
    return true;
}

} // namespace

bool NKHTTPRequest::showAuthenticationDialog() {
    if (!d_->credentials.shouldPresentAuthenticationDialog) return false;
    return presentDialog(self<NKHTTPRequest>(), false);
}

bool NKHTTPRequest::showProxyAuthenticationDialog() {
    if (!d_->credentials.shouldPresentProxyAuthenticationDialog) return false;
    return presentDialog(self<NKHTTPRequest>(), true);
}

// ---- Answers

void NKHTTPRequest::performOnRequestThread(std::function<void()> fn) {
    // Loop and mode are read together under the lock, and the work is handed over after it is
    // released. A request without a run loop of its own uses the network thread's.
    RunLoop* loop;
    std::string mode;
    {
        std::lock_guard lock(d_->run.lock);
        loop = d_->run.requestRunLoop ? d_->run.requestRunLoop : &networkThread().runLoop();
        mode = d_->description.runLoopMode;
    }
    loop->perform(std::move(fn), mode);
}

// Called once new credentials have been set on the request. The closure keeps a reference, so the
// request lives until the step has run on its own thread.
void NKHTTPRequest::retryUsingSuppliedCredentials() {
    Ref<NKHTTPRequest> request = self<NKHTTPRequest>();
    performOnRequestThread([request] {
        // An exception thrown here would otherwise escape into the run loop; it becomes the
        // request's failure instead.
        try {
            request->attemptToApplyCredentialsAndResume();
        } catch (const std::exception& e) {
            std::lock_guard lock(request->d_->run.lock);
            request->failWithException(typeid(e).name(), e.what());
        }
    });
}

void NKHTTPRequest::cancelAuthentication() {
    Ref<NKHTTPRequest> request = self<NKHTTPRequest>();
    performOnRequestThread([request] { request->failAuthentication(); });
}

void NKHTTPRequest::failAuthentication() {
    std::lock_guard lock(d_->run.lock);
    // A cancel can arrive after the request has failed, been cancelled or finished. It is then
    // ignored, so the first outcome stands.
    if (d_->run.error || isCancelled() || d_->run.markedFinished) return;
    failWithError(sharedError(NKAuthenticationErrorType));
}

// ---- The challenge step

void NKHTTPRequest::attemptToApplyCredentialsAndResume() {
    // The value 2 sends the answer to the proxy; any other value sends it to the server.
    if (d_->credentials.authenticationNeeded == 2) {
        attemptToApplyProxyCredentialsAndResume();
        return;
    }
    resumeWithKnownAuthentication(false);
}

void NKHTTPRequest::attemptToApplyProxyCredentialsAndResume() { resumeWithKnownAuthentication(true); }

// Prepares the authentication object, checks whether the last attempt was refused, and then either
// answers and restarts, asks someone and returns with the request waiting, or fails. An answer
// enters here again from the top, so the state left behind must suit a second pass.
void NKHTTPRequest::resumeWithKnownAuthentication(bool proxy) {
    std::lock_guard lock(d_->run.lock);
    if (d_->run.error || isCancelled()) return;
    RequestCredentials& c = d_->credentials;
    // These are references into the request's state, so replacing the object or clearing the realm
    // below changes the request itself and is seen by the finders and by
    // applyChallengeCredentials.
    std::shared_ptr<HTTPAuthentication>& authentication = proxy ? c.proxyAuthentication : c.requestAuthentication;
    std::string& scheme = proxy ? c.proxyAuthenticationScheme : c.authenticationScheme;
    std::string& realm = proxy ? c.proxyAuthenticationRealm : c.authenticationRealm;
    Value& applied = proxy ? c.proxyCredentials : c.requestCredentials;
    auto apply = [&](const Value& credentials) { return applyChallengeCredentials(credentials, proxy); };
    // The dialog is tried only if nobody could be asked through askDelegate.
    auto askSomeone = [&] {
        return askDelegate(proxy) || (proxy ? showProxyAuthenticationDialog() : showAuthenticationDialog());
    };
    const char* applyFailure = proxy ? "Failed to apply proxy credentials to request"
                                     : "Failed to apply credentials to request";

    // The challenge as it arrived; a request resumed by an answer keeps the
    // one it had.
    std::optional<HTTPMessage> challenge;
    if (d_->response.responseHeaders)
        challenge = HTTPMessage::response(d_->response.responseStatusCode, d_->response.responseStatusMessage,
                                          HTTPVersion::V1_1, *d_->response.responseHeaders);
    // The object is made on the first challenge and updated on later ones, since it must remember
    // the earlier attempt for isValid to tell a refusal from a first question.
    if (!authentication) {
        if (challenge) authentication = HTTPAuthentication::fromResponse(*challenge);
        if (!authentication) {
            cancelLoad();
            failWithError(requestError(NKInternalErrorWhileApplyingCredentialsType,
                                       "Failed to get authentication object from response headers"));
            return;
        }
        scheme = authentication->scheme();
    } else if (challenge) {
        authentication->update(*challenge);
    }
    // Schemes that need an account domain get an empty realm. This must come before any search,
    // because the session and keychain lookups use it.
    realm.clear();
    if (!authentication->requiresAccountDomain()) realm = authentication->realm();

    HTTPAuthentication::Failure why = HTTPAuthentication::Failure::None;
    if (!authentication->isValid(&why)) {
        // Refused: a fresh object answers the same challenge for whatever
        // source is tried next.
        authentication = challenge ? HTTPAuthentication::fromResponse(*challenge) : nullptr;
        cancelLoad();
        // Only a wrong user name or password is worth another source. Any other reason, or a
        // challenge from which no new object could be made, goes straight to the failure below.
        if (authentication && (why == HTTPAuthentication::Failure::BadPassword ||
                               why == HTTPAuthentication::Failure::BadUsername)) {
            // The lock is shared by all requests, so one at a time searches and asks. A request
            // that waited here may find a session entry that another has just stored and need not
            // ask again.
            std::unique_lock delegateLock(globals().delegateAuthenticationLock);
            // The refused credentials must leave the store before it is searched, or the same
            // entry would be found and sent again. Clearing the applied value lets the next pass
            // search for new credentials instead of reapplying these.
            if (!applied.isNull()) {
                removeEntry(sessionStore(proxy), applied);
                applied = Value();
            }
            // Checked again because the request may have been cancelled while this thread waited
            // for the lock.
            if (d_->run.error || isCancelled()) return;
            // After a refusal only the session store is searched before asking; findCredentials
            // and the keychain come into play again when the answer arrives.
            if (c.useSessionPersistence && applySessionEntry(proxy)) {
                // Released before the restart, so other requests waiting to authenticate are not
                // held up by it.
                delegateLock.unlock();
                startRequest();
                return;
            }
            d_->connection.lastActivityTime.reset();
            if (askSomeone()) return;
        }
        failWithError(sharedError(NKAuthenticationErrorType));
        return;
    }
    cancelLoad();

    if (!applied.isNull()) {
        // Still valid after a challenge: a Digest nonce went stale.
        if (apply(applied)) {
            startRequest();
        } else {
            failWithError(requestError(NKInternalErrorWhileApplyingCredentialsType, applyFailure));
        }
        return;
    }

    if (!authentication->requiresUsernameAndPassword()) {
        // A scheme this client cannot answer: nothing would ever resume the
        // request, so it fails here.
        zlog("NKHTTPRequest: %s asks for %s authentication, which is not supported",
             d_->description.url.wireString().c_str(), scheme.c_str());
        failWithError(requestError(NKAuthenticationErrorType,
                                   format("Authentication needed: the %s scheme is not supported", scheme.c_str())));
        return;
    }

    std::unique_lock delegateLock(globals().delegateAuthenticationLock);
    if (d_->run.error || isCancelled()) return;
    // The session store comes before the request's own sources, so credentials already used for
    // this server or proxy win over those in the URL or the fields.
    if (c.useSessionPersistence && applySessionEntry(proxy)) {
        delegateLock.unlock();
        startRequest();
        return;
    }
    Value found = proxy ? findProxyCredentials() : findCredentials();
    if (!found.isNull()) {
        // Credentials that were found but cannot be applied end the request with an internal
        // error; the delegate and dialog are not tried as a fallback.
        if (apply(found)) {
            delegateLock.unlock();
            startRequest();
        } else {
            failWithError(requestError(NKInternalErrorWhileApplyingCredentialsType, applyFailure));
        }
        return;
    }
    d_->connection.lastActivityTime.reset();
    // On success both locks are released by the return and the request stays without a load until
    // an answer calls back in. Otherwise every source is spent and the request fails.
    if (askSomeone()) return;
    failWithError(sharedError(NKAuthenticationErrorType));
}

} // namespace zd
