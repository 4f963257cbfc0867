/*
 * Carries the data manager's analytics calls over to the one shared tracker, and works out the
 * collector address on which starting it depends. fromEnvironment() passes its text to parse(),
 * and the resulting address, if any, is given to the constructor by whoever creates the object.
 * startTracker() does nothing without an address; stopping, custom variables and page views are
 * forwarded either way.
 */
#include "analytics/ANTrackerServices.h"

#include "analytics/ANTracker.h"
#include "platform/foundation/DebugLog.h"
#include "platform/foundation/Log.h"

#include <cctype>
#include <cstdlib>

namespace zd {

// "[::1]:8080" gives host "::1" and port 8080. Without brackets the first colon ends the host, so
// a bare "::1" has an empty host and is refused.
std::optional<ANCollectorAddress> ANCollectorAddress::parse(const std::string& text) {
    ANCollectorAddress address;
    std::string rest = text;
    if (rest.starts_with("[")) {
        size_t close = rest.find(']');
        if (close == std::string::npos) return std::nullopt;
        address.host = rest.substr(1, close - 1);
        rest = rest.substr(close + 1);
        // After the bracket nothing or a colon may follow; the port code below skips that first
        // character unseen.
        if (!rest.empty() && rest.front() != ':') return std::nullopt;
    } else {
        size_t colon = rest.find(':');
        address.host = rest.substr(0, colon);
        rest = colon == std::string::npos ? std::string() : rest.substr(colon);
    }
    if (address.host.empty()) return std::nullopt;
    if (!rest.empty()) {
        std::string digits = rest.substr(1);
        // Five digits at most keep atoi within int. "host:" with no digits is refused, not given
        // port 80.
        if (digits.empty() || digits.size() > 5) return std::nullopt;
        for (char c : digits)
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        address.port = std::atoi(digits.c_str());
        if (address.port < 1 || address.port > 65535) return std::nullopt;
    }
    return address;
}

std::optional<ANCollectorAddress> ANCollectorAddress::fromEnvironment() {
    const char* text = std::getenv("ZENDREL_ANALYTICS_COLLECTOR");
    // An unset or empty variable means no collector and is not logged; malformed text is.
    if (!text || !*text) return std::nullopt;
    std::optional<ANCollectorAddress> address = parse(text);
    if (!address) zlog("ZENDREL_ANALYTICS_COLLECTOR is not host:port; page views are not counted");
    return address;
}

ANTrackerServices::ANTrackerServices(std::optional<ANCollectorAddress> collector) : collector_(std::move(collector)) {}

void ANTrackerServices::startTracker(const std::string& account, double dispatchPeriodSeconds) {
    if (!collector_) {
        // Told once per object, however often a start is tried.
        if (!toldNoCollector_) zdebug("No analytics collector is set: page views are not counted");
        toldNoCollector_ = true;
        return;
    }
    Ref<ANTracker> tracker = ANTracker::sharedTracker();
    tracker->setCollector(collector_->host, collector_->port);
    // The cast drops the fraction: 20.9 becomes 20.
    tracker->startTrackerWithAccountID(account, static_cast<int>(dispatchPeriodSeconds));
}

void ANTrackerServices::stopTracker() { ANTracker::sharedTracker()->stopTracker(); }

// Refusals (a tracker that was never started among them) are ignored, as
// the data manager's callers expect.
void ANTrackerServices::setCustomVariable(int index, const std::string& name, const std::string& value) {
    ANTracker::sharedTracker()->setCustomVariableAtIndex(index, name, value);
}

void ANTrackerServices::trackPageview(const std::string& page) { ANTracker::sharedTracker()->trackPageview(page); }

} // namespace zd
