/*
 * Makes new requests as AKRequestPrivate behind the abstract type, and formats the version string
 * once, on first use.
 */
#include "ads/AKRequest.h"

#include "ads/AKRequestPrivate.h"
#include "platform/foundation/Log.h"

namespace zd {

Ref<AKRequest> AKRequest::request() { return make<AKRequestPrivate>(); }

const std::string& AKRequest::sdkVersion() {
    static const std::string version = format("adk-sdk-v%d.%d.%d", 4, 1, 1);
    return version;
}

} // namespace zd
