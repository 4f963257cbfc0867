/*
 * Records clicks, navigations, flags and timings between ad requests and turns them into request
 * parameters. Numbers live in one store and timings in another, and synchronize writes both back.
 * A click goes through urlForClick, which starts the "pcl" timing that addClickTrackingURL may
 * later attach a value to. collect then reads everything into a dictionary and, when consuming,
 * clears most of what it reported.
 */
#include "ads/AKStatistics.h"

#include "ads/AKNetworkUtilities.h"
#include "ads/AKSettings.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Random.h"
#include "platform/net/URL.h"

#include <cmath>

namespace zd {

namespace {

Ref<AKStatistics>& shared() {
    static Ref<AKStatistics> statistics;
    return statistics;
}

// Timings are reported in this order and a later one overwrites an equal key, so a "pai" timing
// would replace the "pai" value kept on the click.
constexpr const char* kTimingOrder[] = {"prl", "pcl", "pai", "ppcl", "pcrl", "plpl", "plpd", "ptime"};
constexpr const char* kReportedNumbers[] = {"preqs", "pcbo", "aoi_timedout", "aoi_nofill",
                                            "pclb",  "plpnc", "plpsnc",      "pcc"};
// After a consuming collect the flags are removed and the counts go back to 0. "preqs" is in
// neither list, so its total keeps growing.
constexpr const char* kFlags[] = {"pcbo", "aoi_timedout", "aoi_nofill", "pclb"};
constexpr const char* kCounts[] = {"plpnc", "plpsnc", "pcc"};

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

AKStatistics& AKStatistics::sharedStatistics() {
    if (!shared()) shared() = make<AKStatistics>();
    return *shared();
}

// The stores write themselves back when destroyed, and the next sharedStatistics call makes an
// object with a new session id. References obtained earlier must not be used after this.
void AKStatistics::releaseSharedStatistics() { shared().reset(); }

AKStatistics::AKStatistics()
    : sessionId_(static_cast<std::uint32_t>(Random::uint64())),
      statistics_(make<AKStatisticsCore>("shared")),
      timingMgr_(make<AKTimingManager>("shared")) {}

void AKStatistics::incrementClickCount() { statistics_->addValue(1, "pcc"); }
void AKStatistics::resetClickCount() { statistics_->setNumber(Value(0), "pcc"); }
void AKStatistics::incrementPageNavigationCount() { statistics_->addValue(1, "plpnc"); }
void AKStatistics::resetPageNavigationCount() { statistics_->setNumber(Value(0), "plpnc"); }
void AKStatistics::incrementSSLPageNavigationCount() { statistics_->addValue(1, "plpsnc"); }
void AKStatistics::resetSSLPageNavigationCount() { statistics_->setNumber(Value(0), "plpsnc"); }
std::int64_t AKStatistics::incrementAdRequestCount() { return statistics_->addValue(1, "preqs"); }
std::int64_t AKStatistics::adRequestCount() const { return statistics_->numberForKey("preqs").integerValue(); }
void AKStatistics::setAdRequestCount(std::int64_t count) {
    statistics_->setNumber(Value(static_cast<long long>(count)), "preqs");
}

void AKStatistics::setFlagWithParameterName(std::string_view name) { statistics_->setNumber(Value(1), name); }
void AKStatistics::resetFlagWithParameterName(std::string_view name) { statistics_->removeObjectForKey(name); }

Ref<AKTiming> AKStatistics::startTimingNamed(std::string_view name) {
    // Restarting a name discards the old timing together with its values. The result is null only
    // for an empty name, which is why urlForClick uses it unchecked.
    timingMgr_->removeTimingForCategory(name);
    auto timing = timingMgr_->addTimingWithCategory(name);
    if (timing) timing->start();
    return timing;
}

void AKStatistics::endTimingNamed(std::string_view name) {
    if (auto timing = timingMgr_->timingForCategory(name)) timing->end();
}

void AKStatistics::removeTimingNamed(std::string_view name) { timingMgr_->removeTimingForCategory(name); }

Ref<AKTiming> AKStatistics::timingNamed(std::string_view name) const { return timingMgr_->timingForCategory(name); }

bool AKStatistics::isTimingClick() const {
    auto click = timingNamed("pcl");
    return click && click->isActive();
}

void AKStatistics::addClickTrackingURL(const URL& url) {
    const std::string& suffix = AKSettings::shared().clickDomainSuffix;
    // An empty suffix would match every host, so it turns this off. The path needs five characters
    // for substr(4) to leave something: "/abcdef" is stored as "def".
    if (suffix.empty() || !endsWith(url.host(), suffix) || url.path().size() < 5) return;
    if (auto click = timingNamed("pcl")) click->setValue(Value(url.path().substr(4)), "pit");
}

std::string AKStatistics::urlForClick(const std::string& url) {
    if (url == "about:blank" || url.starts_with("akmsg:") || url.starts_with("adpub:")) return url;
    incrementClickCount();
    auto click = startTimingNamed("pcl");
    startTimingNamed("pcrl");
    // The click ends the interval "ppcl", while "pcl" is still running when this function returns.
    endTimingNamed("ppcl");
    click->setValue(Value(Clock::now().seconds), "date");
    if (std::optional<URL> parsed = URL::parse(url)) {
        std::optional<std::string> ai = AKNetworkUtilities::parameterValueForKey("ai", *parsed);
        if (ai && !ai->empty()) click->setValue(Value(*ai), "pai");
    }
    endTimingNamed("pcrl");
    return url;
}

Dictionary AKStatistics::collect(bool consume) {
    Dictionary parameters;
    parameters.set("session_id", Value(sessionId_));

    auto click = timingNamed("pcl");
    const bool dropWaitForClick = !click;
    if (dropWaitForClick && consume) removeTimingNamed("ppcl");
    std::optional<long long> clickBackTime;
    // With the "pclb" flag set, the time since the click's date is reported instead of the
    // timing's own length: a date of 100.0 and a time of 102.5 give 2500, which overwrites "pcl"
    // further down.
    if (statistics_->numberForKey("pclb").integerValue() != 0 && click) {
        const Value date = click->valueForKey("date");
        if (!date.isNull()) {
            clickBackTime = std::llround(std::fabs(Clock::now().seconds - date.doubleValue()) * 1000);
            if (consume) click->removeValueForKey("date");
        }
    }

    for (const char* name : kTimingOrder) {
        if (dropWaitForClick && std::string_view(name) == "ppcl") continue;
        auto timing = timingNamed(name);
        if (!timing) continue;
        parameters.set(name, timing->elapsedMillisecondsString());
        for (const auto& [key, value] : timing->keysAndValues()) {
            // A report leaves the date on the timing, so it is skipped here to match the consuming
            // path, which has already removed it.
            if (clickBackTime && key == "date") continue;
            parameters.set(std::string{key}, value);
        }
    }
    // This has to follow the loop above, which still reads the timings. "ptime" is kept and so
    // appears in later requests too.
    if (consume)
        for (const char* name : kTimingOrder)
            if (std::string_view(name) != "ptime") removeTimingNamed(name);
    if (clickBackTime) parameters.set("pcl", Value(*clickBackTime));

    for (const char* key : kReportedNumbers) {
        const Value number = statistics_->numberForKey(key);
        // A zero count and a missing number look the same here, and both are left out.
        if (number.integerValue() != 0) parameters.set(key, number);
    }
    if (consume) {
        for (const char* flag : kFlags) statistics_->removeObjectForKey(flag);
        for (const char* count : kCounts) statistics_->setNumber(Value(0), count);
    }
    return parameters;
}

void AKStatistics::synchronize() {
    statistics_->synchronize();
    timingMgr_->synchronize();
}

} // namespace zd
