// ANTrackerServices: the data manager's analytics calls, carried out by the
// shared tracker.
//
// The application registers one with DataManager::setServices(). It starts
// the tracker only when a collector address is set: without one, nothing is
// stored or sent, so no analytics leave the machine unless the person or the
// build asks for it. The address comes from the program (make run points it
// at the demo forum's collector) or from ZENDREL_ANALYTICS_COLLECTOR
// ("host:port", "[v6 address]:port"; the port defaults to 80).
#pragma once

#include "core/state/DataManagerServices.h"

#include <optional>
#include <string>

namespace zd {

struct ANCollectorAddress {
    std::string host;
    int port = 80;

    // nullopt for an empty text or a port outside 1..65535.
    static std::optional<ANCollectorAddress> parse(const std::string& text);
    static std::optional<ANCollectorAddress> fromEnvironment();
};

class ANTrackerServices : public DataManagerServices {
public:
    explicit ANTrackerServices(std::optional<ANCollectorAddress> collector);

    const std::optional<ANCollectorAddress>& collector() const { return collector_; }

    void startTracker(const std::string& account, double dispatchPeriodSeconds) override;
    void stopTracker() override;
    void setCustomVariable(int index, const std::string& name, const std::string& value) override;
    void trackPageview(const std::string& page) override;

private:
    std::optional<ANCollectorAddress> collector_;
    bool toldNoCollector_ = false;
};

} // namespace zd
