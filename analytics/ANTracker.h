// ANTracker: the page-view and event tracker, the one entry point of the
// analytics component.
//
// Once started with an account (several, separated by commas), each page
// view or event becomes one hit per account in the hit store, and a
// repeating timer hands the stored hits to the dispatcher, which deletes
// each one the collector acknowledged. Custom variables set before a page
// view or event travel with that one hit (visitor-level ones return with the
// first hit of every later start). The timer stops when a dispatch finds
// nothing to send and starts again with the next event. Nothing is sent
// until setCollector() names the collector. Refusals answer false with an
// error of kANTrackerErrorDomain (or the store's domain); nothing throws.
// All calls belong to the thread whose run loop runs the timer and the
// dispatcher's connection (the main thread); the operations that change
// the tracker hold one recursive lock.
#pragma once

#include "analytics/ANAdInfo.h"
#include "analytics/ANDataDispatcher.h"
#include "analytics/ANErrors.h"
#include "analytics/ANEvent.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace zd {

class ANPersistentHitStore;
class ANTracker;

class ANTrackerDelegate {
public:
    virtual ~ANTrackerDelegate() = default;
    virtual void hitDispatched(const std::string& hitString) { (void)hitString; }
    virtual void trackerDispatchDidComplete(ANTracker& tracker, unsigned eventsDispatched, unsigned eventsFailedDispatch) {
        (void)tracker;
        (void)eventsDispatched;
        (void)eventsFailedDispatch;
    }
};

class ANTracker : public Object, public ANDataDispatcherDelegate {
public:
    static constexpr unsigned MaxEventsPerStart = 500;
    static constexpr size_t MaxCustomVariableLength = 64;

    static Ref<ANTracker> sharedTracker();
    // Tests make trackers of their own; the program uses the shared one.
    ANTracker();
    ~ANTracker() override;

    bool startTrackerWithAccountID(const std::string& accountIDs, int dispatchPeriod,
                                   Weak<ANTrackerDelegate> delegate = {});
    // Stored hits stay for the next start.
    void stopTracker();
    bool isStarted() const;

    // A page path; one without a leading "/" gets one.
    bool trackPageview(const std::optional<std::string>& pageURL, Error* error = nullptr);
    bool trackEvent(const std::optional<std::string>& category, const std::optional<std::string>& action,
                    const std::optional<std::string>& label, int value, Error* error = nullptr);

    bool setCustomVariableAtIndex(int index, const std::optional<std::string>& name,
                                  const std::optional<std::string>& value, int scope, Error* error = nullptr);
    // Page scope.
    bool setCustomVariableAtIndex(int index, const std::optional<std::string>& name,
                                  const std::optional<std::string>& value, Error* error = nullptr);
    std::optional<std::string> getVisitorCustomVarAtIndex(int index);

    bool addTransaction(const std::optional<std::string>& orderID, double totalPrice,
                        const std::optional<std::string>& storeName, double totalTax, double shippingCost,
                        Error* error = nullptr);
    bool addItem(const std::optional<std::string>& orderID, const std::optional<std::string>& itemSKU,
                 double itemPrice, double itemCount, const std::optional<std::string>& itemName,
                 const std::optional<std::string>& itemCategory, Error* error = nullptr);
    bool trackTransactions(Error* error = nullptr);
    bool clearTransactions(Error* error = nullptr);
    bool setReferrer(const std::string& referrer, Error* error = nullptr);

    // Hands the stored hits to the dispatcher; false when not started, busy
    // or with nothing to send.
    bool dispatch();
    // Blocks until every stored hit was acknowledged (true) or timeout
    // seconds have passed.
    bool dispatchSynchronous(double timeout);
    void setDispatchPeriod(int seconds);

    // Where hits go; until it is set the dispatcher has no collector.
    void setCollector(const std::string& host, int port);
    unsigned sampleRate() const { return sampleRate_; }
    void setSampleRate(unsigned rate);
    bool anonymizeIp() const { return anonymizeIp_; }
    void setAnonymizeIp(bool anonymize);
    bool dryRun() const { return dryRun_; }
    void setDryRun(bool dryRun);
    bool debug() const { return debug_; }
    void setDebug(bool debug);
    void setUseServerTime(bool useServerTime);
    void setHitIdGenerator(ANAdHitIdGenerator generator);
    // Identifiers, the hit store's folder and dispatcher back-off draw
    // from this source; it takes effect at the next start.
    void setRandomSource(ANRandomSource random);

    // The user agent of every dispatcher made afterwards opens with these.
    static void setProductAndVersion(const std::optional<std::string>& product,
                                     const std::optional<std::string>& version);
    static bool getPipelineMode();

    std::optional<std::string> visitorIDForAds();
    std::optional<std::string> sessionIDForAds();
    std::optional<std::string> accountIDForAdk();
    ANPersistentHitStore* persistentHitStore();
    Ref<ANDataDispatcher> getDispatcher();

    // ANDataDispatcherDelegate
    void dataDispatcherDispatched(ANDataDispatcher& dispatcher, const ANHit& hit) override;
    void dataDispatcherDidComplete(ANDataDispatcher& dispatcher) override;

private:
    struct Private;

    bool dispatch(bool synchronous, double timeout);
    std::optional<ANEvent> createEvent(const std::optional<std::string>& category,
                                       const std::optional<std::string>& action,
                                       const std::optional<std::string>& label, int value, Error* error);
    bool checkForErrors(const std::optional<std::string>& category, const std::optional<std::string>& action,
                        Error* error);
    void resetPowerSaveMode();
    void startTimer();
    void stopTimer();

    std::unique_ptr<Private> private_;
    bool debug_ = false;
    bool dryRun_ = false;
    bool anonymizeIp_ = false;
    unsigned sampleRate_ = 100;
    std::string collectorHost_;
    int collectorPort_ = 80;
    ANRandomSource random_ = ANSystemRandomSource();
};

} // namespace zd
