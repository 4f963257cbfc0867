// ANPersistentHitStore: the tracker's undelivered hits and visitor state in
// an SQLite file.
//
// Each stored event is sampled, opens a new session when it is the first of
// one, takes the session times, the cached visitor-level custom variables
// and the campaign referrer, and becomes one hit per account, all in one
// SQL transaction; the hits wait in the file until the collector has
// acknowledged them, so nothing is lost across restarts. The visitor is a
// random 31-bit store id chosen once per file. At most 1000 hits are kept:
// beyond that new events are refused until hits are delivered. When the
// file cannot be opened the store works without one and refuses every event.
#pragma once

#include "analytics/ANErrors.h"
#include "analytics/ANEvent.h"
#include "platform/foundation/Error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zd {

class ANHitBuilder;

class ANPersistentHitStore {
public:
    static constexpr const char* DatabaseFileName = "zdanalytics.sql";
    static constexpr unsigned MaxStoredHits = 1000;

    // Opens the file at path, or "zdanalytics.sql" in the library folder
    // (taking over one an older version left in the documents folder).
    explicit ANPersistentHitStore(std::shared_ptr<ANHitBuilder> hitBuilder,
                                  std::optional<std::string> path = std::nullopt,
                                  ANRandomSource random = ANSystemRandomSource());
    ~ANPersistentHitStore();
    ANPersistentHitStore(const ANPersistentHitStore&) = delete;
    ANPersistentHitStore& operator=(const ANPersistentHitStore&) = delete;

    static std::string defaultPath();
    bool hasDatabase() const;

    // True when stored, or dropped by sampling.
    bool putEvent(ANEvent event, Error* error = nullptr);
    bool putEvent(ANEvent event, bool allowSessionUpdate, Error* error);

    // Up to count hits (1000 for a negative count), oldest first.
    std::vector<ANHit> peekHits(int count);
    bool deleteHit(std::uint64_t hitId);
    unsigned storedHits() const { return storedHits_; }
    void setStoredHits(unsigned count) { storedHits_ = count; }
    void countHits();

    // The next stored event opens a new session, and takes the visitor-level
    // variables again.
    void startNewSession();

    // A campaign referrer as a query ("an_campaign=...&an_medium=...&
    // an_source=..." or "clid=..."); it ends the session.
    bool setReferrer(const std::string& referrer, Error* error = nullptr);
    std::optional<ANReferrer> getReferrer();
    // The cached value at index when it is visitor-level.
    std::optional<std::string> getVisitorCustomVarAtSlot(int index);

    std::optional<std::string> visitorIDForAds() const;
    std::optional<std::string> sessionIDForAds() const;

    bool anonymizeIp() const { return anonymizeIp_; }
    void setAnonymizeIp(bool anonymize) { anonymizeIp_ = anonymize; }
    unsigned sampleRate() const { return sampleRate_; }
    void setSampleRate(unsigned rate) { sampleRate_ = rate; }
    void setDebug(bool debug) { debug_ = debug; }

    std::int32_t storeID() const { return storeID_; }
    std::int32_t timestampFirst() const { return timestampFirst_; }
    std::int32_t timestampPrevious() const { return timestampPrevious_; }
    std::int32_t timestampCurrent() const { return timestampCurrent_; }
    std::int32_t visits() const { return visits_; }
    bool sessionStarted() const { return sessionStarted_; }

    // "an_source=a b&an_campaign=c" as the cookie carries it
    // ("anccn=c|ancsr=a%20b"); nullopt when it names no campaign.
    static std::optional<std::string> formatReferrer(const std::string& referrer);

private:
    struct Database;

    bool openDataBase(const std::string& path);
    void initializeSession();
    int updateSession();
    void putCustomVariables(ANEvent& event);
    bool getAndUpdateReferrer(std::optional<ANReferrer>& referrer);
    void migrateEventsToHits();
    bool fail(Error* error, std::int64_t code, const char* domain = kANPersistentEventStoreErrorDomain);

    std::unique_ptr<Database> db_;
    std::shared_ptr<ANHitBuilder> hitBuilder_;
    ANRandomSource random_;
    unsigned storedHits_ = 0;
    std::int32_t timestampFirst_ = 0, timestampPrevious_ = 0, timestampCurrent_ = 0, visits_ = 0;
    bool anonymizeIp_ = false;
    bool useStoredVisitorVars_ = true;
    bool sessionStarted_ = false;
    bool debug_ = false;
    unsigned sampleRate_ = 100;
    std::int32_t storeID_ = 0;
};

} // namespace zd
