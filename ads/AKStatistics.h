// AKStatistics: what happened with the ads since the last ad request.
//
// Clicks, page navigations in the ad screens, flags of unusual endings and
// the timings of loading, clicking and landing pages are counted here and
// kept across launches (an AKStatisticsCore and an AKTimingManager, both
// "shared"). Each ad request reports them once through parameters(), which
// then resets them; reportParameters() shows the same without resetting.
#pragma once

#include "ads/AKStatisticsCore.h"
#include "ads/AKTimingManager.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zd {

class URL;

class AKStatistics : public Object {
public:
    static AKStatistics& sharedStatistics();
    static void releaseSharedStatistics();

    AKStatistics();

    std::uint32_t sessionId() const { return sessionId_; }

    void incrementClickCount();
    void resetClickCount();
    void incrementPageNavigationCount();
    void resetPageNavigationCount();
    void incrementSSLPageNavigationCount();
    void resetSSLPageNavigationCount();
    std::int64_t incrementAdRequestCount();
    std::int64_t adRequestCount() const;
    void setAdRequestCount(std::int64_t count);

    void setFlagWithParameterName(std::string_view name);
    void resetFlagWithParameterName(std::string_view name);
    void setBreakOutToSafari() { setFlagWithParameterName("pcbo"); }
    void resetBreakOutToSafari() { resetFlagWithParameterName("pcbo"); }
    void setClickBackgroundedApp() { setFlagWithParameterName("pclb"); }
    void resetClickBackgroundedApp() { resetFlagWithParameterName("pclb"); }
    void setAppOpenInterstitialNoFill() { setFlagWithParameterName("aoi_nofill"); }
    void resetAppOpenInterstitialNoFill() { resetFlagWithParameterName("aoi_nofill"); }
    void setAppOpenInterstitialTimeOut() { setFlagWithParameterName("aoi_timedout"); }
    void resetAppOpenInterstitialTimeOut() { resetFlagWithParameterName("aoi_timedout"); }

    // Drops any timing of that name and starts a new one.
    Ref<AKTiming> startTimingNamed(std::string_view name);
    void endTimingNamed(std::string_view name);
    void removeTimingNamed(std::string_view name);
    Ref<AKTiming> timingNamed(std::string_view name) const;
    bool isTimingClick() const;

    // Notes the path of a click-tracking URL of the ad network's click
    // domain (AKSettings) on the click's timing.
    void addClickTrackingURL(const URL& url);
    // Counts and times a click that leaves the ad; in-ad message URLs and
    // "about:blank" pass without effect. Answers the URL.
    std::string urlForClick(const std::string& url);

    // The statistics for the next request; resets what they report.
    Dictionary parameters() { return collect(true); }
    // The same, leaving everything as it was.
    Dictionary reportParameters() { return collect(false); }
    void synchronize();

    AKStatisticsCore& store() { return *statistics_; }

private:
    Dictionary collect(bool consume);

    std::uint32_t sessionId_;
    Ref<AKStatisticsCore> statistics_;
    Ref<AKTimingManager> timingMgr_;
};

} // namespace zd
