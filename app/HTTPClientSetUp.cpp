/*
 * Hands the HTTP client the bundle's names and versions under their CFBundle keys, and a handler
 * that turns its visibility reports into indicator calls.
 */
#include "app/HTTPClientSetUp.h"

#include "net/NKHTTPRequest.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/NetworkActivity.h"

namespace zd {

void setUpHTTPClient(const Bundle& bundle) {
    NKHTTPRequest::setBundleInformation(Dictionary{{"CFBundleDisplayName", bundle.displayName()},
                                                   {"CFBundleName", bundle.name()},
                                                   {"CFBundleShortVersionString", bundle.shortVersion()},
                                                   {"CFBundleVersion", bundle.version()}});
    // Captures nothing, so the handler does not depend on the bundle after this call.
    NKHTTPRequest::setNetworkActivityIndicatorHandler([](bool visible) {
        if (visible) networkActivityStarted();
        else networkActivityEnded();
    });
}

} // namespace zd
