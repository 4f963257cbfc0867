/*
 * Turns a URL into a message name with its parameters, or into null. notificationFromURL tries the
 * "akmsg" scheme first and takes the name from the path, then the "adpub" scheme, whose hosts it
 * maps to names: "launch" becomes "open" and "closecanvas" becomes "close". Schemes and hosts are
 * compared in lower case, while a name taken from the path keeps its case.
 */
#include "ads/AKNotification.h"

#include "ads/AKNetworkUtilities.h"

#include <algorithm>
#include <cstdio>

namespace zd {
namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

bool AKNotification::isAKMSGNotificationURL(const URL& url) { return lowered(url.scheme()) == kURLNotificationScheme; }

bool AKNotification::isAdNotificationURL(const URL& url) { return lowered(url.scheme()) == kURLAdNotificationScheme; }

Ref<AKNotification> AKNotification::notificationFromURL(const URL& url) {
    const std::optional<std::string_view> query =
        url.hasQuery() ? std::optional<std::string_view>(url.query()) : std::nullopt;
    if (isAKMSGNotificationURL(url)) {
        // The host is not looked at: "akmsg://anything/loadAdURL?...".
        if (url.path().size() < 2) return nullptr;
        // The size check above leaves out "" and "/", which name nothing; substr(1) drops the
        // slash, so "/loadAdURL" gives "loadAdURL".
        return make<AKNotification>(url.path().substr(1), AKNetworkUtilities::dictionaryFromQueryString(query));
    }
    if (!isAdNotificationURL(url)) return nullptr;
    const std::string host = lowered(url.host());
    if (host == "launch") {
        Dictionary query_ = AKNetworkUtilities::dictionaryFromQueryString(query);
        Dictionary parameters{{"a", "browser"}};
        // The address moves from "url" to "u"; without one the message is still made, holding only
        // "a".
        if (const Value* target = query_.find("url")) parameters.set("u", *target);
        return make<AKNotification>("open", std::move(parameters));
    }
    if (host == "closecanvas") return make<AKNotification>("close", Dictionary());
    if (host == "log") return make<AKNotification>("log", AKNetworkUtilities::dictionaryFromQueryString(query));
    return nullptr;
}

std::string AKNotification::parameter(std::string_view key) const {
    const Value* value = parameters_.find(key);
    return value ? value->stringValue() : std::string();
}

std::string AKNotification::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "AKNotification<" + std::string(address) + ">: name:" + name_ +
           " parameters:" + Value(parameters_).description();
}

} // namespace zd
