/*
 * Turns page views, events and e-commerce orders into stored hits and sends those hits in batches.
 * State that exists only between start and stop sits in one Private record, and a null private_
 * means "not started", which is why the methods test it first. Settings are kept in the tracker's
 * own fields as well, so they can be made before a start and are copied into the store and
 * dispatcher when the record is built. Events pass through createEvent() into the hit store;
 * dispatch() hands copies to the dispatcher, whose callbacks delete what was delivered and end the
 * busy state. Those callbacks may run delegate code that stops the tracker, so code after such a
 * call must test private_ again or leave it alone.
 */
#include "analytics/ANTracker.h"

#include "analytics/ANHitBuilder.h"
#include "analytics/ANPersistentHitStore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"

#include <mutex>
#include <vector>

namespace zd {

namespace {

// One lock for the class: the shared instance's creation and every
// operation that changes a tracker.
std::recursive_mutex& classLock() {
    // Recursive because locked operations call one another: a delegate called during a locked
    // synchronous dispatch, for example, may track an event on the same thread. With a plain mutex
    // that would deadlock.
    static std::recursive_mutex lock;
    return lock;
}

// Read once, when a start builds a dispatcher; later changes don't reach a dispatcher that already
// exists.
struct ProductAndVersion {
    std::string product = "ZendrelAnalytics";
    std::string version = "1.4";
};
ProductAndVersion& productAndVersion() {
    static ProductAndVersion value;
    return value;
}
// Shared by all trackers and kept across stops: the mode the last completed dispatch ended with,
// true until one completes.
bool sPipelineMode = true;

// Callers may pass a null error; the constant false lets a refusal be a single return statement.
bool fail(Error* error, std::int64_t code) {
    if (error) *error = Error(kANTrackerErrorDomain, code);
    return false;
}

// Counts UTF-8 characters, not bytes, by skipping continuation bytes (10xxxxxx). "é" is C3 A9: C3
// counts, A9 masks to 80 and does not, so the result is 1.
size_t characterCount(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

// Empty parts are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty part, so
// the result always has at least one element.
std::vector<std::string> splitOnCommas(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', start)) {
        parts.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

} // namespace

// What exists only while the tracker is started.
struct ANTracker::Private {
    std::vector<std::string> accountIDs;
    // Zero or less means no repeating timer.
    int dispatchPeriod = -1;
    Ref<Timer> dispatchTimer;
    Weak<ANTrackerDelegate> delegate;
    // Counts accepted events against MaxEventsPerStart; it returns to zero only with a new record,
    // that is, after a stop.
    unsigned eventCount = 0;
    unsigned hitsDispatched = 0;
    unsigned hitsInDispatch = 0; // 0: no dispatch running
    std::shared_ptr<ANHitBuilder> hitBuilder;
    std::unique_ptr<ANPersistentHitStore> hitStore;
    Ref<ANDataDispatcher> dispatcher;
    // Variables waiting for the next page view or event, which takes the whole buffer with it.
    std::optional<ANCustomVariableBuffer> customVariableBuffer;
    // True after a dispatch found the store empty and stopped the timer; the next event starts the
    // timer again.
    bool powerSaveMode = false;
    bool useServerTime = false;
    std::map<std::string, ANTransaction> transactions;
    // Order ID, then SKU, to item.
    std::map<std::string, std::map<std::string, ANItem>> items;
    ANAdHitIdGenerator hitIdGenerator;
};

Ref<ANTracker> ANTracker::sharedTracker() {
    std::lock_guard lock(classLock());
    static Ref<ANTracker> shared = make<ANTracker>();
    return shared;
}

ANTracker::ANTracker() = default;

ANTracker::~ANTracker() {
    if (private_ && private_->dispatchTimer) private_->dispatchTimer->invalidate();
}

bool ANTracker::isStarted() const { return private_ != nullptr; }

// ---- Start and stop

bool ANTracker::startTrackerWithAccountID(const std::string& accountIDs, int dispatchPeriod,
                                          Weak<ANTrackerDelegate> delegate) {
    std::lock_guard lock(classLock());
    // Starting a running tracker keeps its store, dispatcher, event count and pending orders; only
    // the session, accounts, delegate and period below are renewed. A changed random source or
    // product name therefore needs a stop first.
    if (!private_) {
        auto record = std::make_unique<Private>();
        record->hitBuilder = std::make_shared<ANHitBuilder>();
        record->hitStore = std::make_unique<ANPersistentHitStore>(record->hitBuilder, std::nullopt, random_);
        record->hitStore->setAnonymizeIp(anonymizeIp_);
        record->hitStore->setSampleRate(sampleRate_);
        record->hitStore->setDebug(debug_);
        const ProductAndVersion& names = productAndVersion();
        record->dispatcher = make<ANDataDispatcher>(weakSelf<ANTracker>(), names.product, names.version);
        record->dispatcher->setDryRun(dryRun_);
        record->dispatcher->setDebug(debug_);
        record->dispatcher->setRandomSource(random_);
        record->dispatcher->setDestinationHost(collectorHost_);
        record->dispatcher->setDestinationPort(collectorPort_);
        ANAdInfo::shared().setRandomSource(random_);
        // Installed only once fully set up, so no half-built record is ever seen through private_.
        private_ = std::move(record);
    }
    private_->hitStore->startNewSession();
    private_->accountIDs = splitOnCommas(accountIDs);
    private_->hitBuilder->setAccountIDs(private_->accountIDs);
    private_->delegate = std::move(delegate);
    // Must follow the installation of private_, since without it the call returns at once and no
    // timer would run.
    setDispatchPeriod(dispatchPeriod);
    return true;
}

void ANTracker::stopTracker() {
    std::lock_guard lock(classLock());
    if (!private_) return;
    // Has to come before the move below, because stopTimer() finds the timer through private_.
    stopTimer();
    // A dispatch still running ends with its dispatcher; its hits stay.
    std::unique_ptr<Private> record = std::move(private_);
    // private_ is already null here, so a callback made while cancelling returns at its first
    // check instead of touching the old record.
    record->dispatcher->cancelDispatch();
    ANAdInfo::shared().setAdHitId(0);
}

// ---- Events

bool ANTracker::checkForErrors(const std::optional<std::string>& category, const std::optional<std::string>& action,
                               Error* error) {
    if (!private_) return fail(error, kANTrackerNotStartedError);
    if (!category || !action) return fail(error, kANTrackerInvalidInputError);
    // Tested last, so refused input uses up none of the allowance. The count before this event is
    // compared: with a limit of 500, the 500th event sees 499 and passes, the 501st sees 500 and
    // fails.
    if (private_->eventCount++ >= MaxEventsPerStart) return fail(error, kANTrackerEventsPerSessionLimitError);
    return true;
}

// Builds an event and, except for transactions and items, stores it. Those two come back unstored,
// because trackTransactions() must attach their data first. An empty result means the event was
// refused or not stored.
std::optional<ANEvent> ANTracker::createEvent(const std::optional<std::string>& category,
                                              const std::optional<std::string>& action,
                                              const std::optional<std::string>& label, int value, Error* error) {
    std::optional<ANEvent> event;
    if (checkForErrors(category, action, error)) {
        event.emplace(*category, *action, label, value);
        event->useServerTime = private_->useServerTime;
        if (*category != kANTransactionEventCategory && *category != kANItemEventCategory) {
            event->customVariableBuffer = std::move(private_->customVariableBuffer);
            // Moving from an optional leaves it engaged, so without this reset the next event
            // would carry a moved-from buffer.
            private_->customVariableBuffer.reset();
            event->adHitId = private_->hitIdGenerator.adHitId();
            if (!private_->hitStore->putEvent(*event, error)) event.reset();
        }
    }
    // Runs for refused events too; it acts only when the timer was stopped for lack of hits.
    resetPowerSaveMode();
    return event;
}

bool ANTracker::trackPageview(const std::optional<std::string>& pageURL, Error* error) {
    std::lock_guard lock(classLock());
    std::optional<std::string> path = pageURL;
    // "home" becomes "/home" and "" becomes "/". A missing path stays missing, so that
    // checkForErrors() can refuse it.
    if (path && (path->empty() || path->front() != '/')) path = "/" + *path;
    return createEvent(kANPageviewEventCategory, path, std::nullopt, -1, error).has_value();
}

bool ANTracker::trackEvent(const std::optional<std::string>& category, const std::optional<std::string>& action,
                           const std::optional<std::string>& label, int value, Error* error) {
    std::lock_guard lock(classLock());
    return createEvent(category, action, label, value, error).has_value();
}

void ANTracker::resetPowerSaveMode() {
    if (private_ && private_->powerSaveMode && private_->dispatchPeriod > 0) {
        private_->powerSaveMode = false;
        startTimer();
    }
}

// ---- Custom variables

bool ANTracker::setCustomVariableAtIndex(int index, const std::optional<std::string>& name,
                                         const std::optional<std::string>& value, int scope, Error* error) {
    if (!private_) return fail(error, kANTrackerNotStartedError);
    if (index < 1 || index > kANMaxCustomVariables) return fail(error, kANTrackerInvalidInputError);
    // Lengths are in characters: 64 two-byte letters pass although they take 128 bytes. The scope
    // test relies on Visitor being the lowest scope value and Page the highest.
    if (!name || characterCount(*name) > MaxCustomVariableLength || !value ||
        characterCount(*value) > MaxCustomVariableLength || scope < ANCustomVariable::Visitor ||
        scope > ANCustomVariable::Page)
        return fail(error, kANTrackerInvalidInputError);
    if (!private_->customVariableBuffer) private_->customVariableBuffer.emplace();
    return private_->customVariableBuffer->addCustomVariable({index, *name, *value, scope});
}

bool ANTracker::setCustomVariableAtIndex(int index, const std::optional<std::string>& name,
                                         const std::optional<std::string>& value, Error* error) {
    return setCustomVariableAtIndex(index, name, value, ANCustomVariable::Page, error);
}

std::optional<std::string> ANTracker::getVisitorCustomVarAtIndex(int index) {
    if (!private_) {
        zlog("Error: getVisitorCustomVarAtIndex called when tracker is not started");
        return std::nullopt;
    }
    if (index < 1 || index > kANMaxCustomVariables) {
        zlog("Error: index must be between 1 and kANMaxCustomVariables");
        return std::nullopt;
    }
    return private_->hitStore->getVisitorCustomVarAtSlot(index);
}

// ---- E-commerce

bool ANTracker::addTransaction(const std::optional<std::string>& orderID, double totalPrice,
                               const std::optional<std::string>& storeName, double totalTax, double shippingCost,
                               Error* error) {
    std::lock_guard lock(classLock());
    if (!private_) return fail(error, kANTrackerNotStartedError);
    if (!orderID || orderID->empty()) return fail(error, kANTrackerInvalidInputError);
    // A second call with the same order ID replaces the first; nothing is stored as a hit until
    // trackTransactions().
    private_->transactions[*orderID] = ANTransaction{*orderID, storeName, totalPrice, totalTax, shippingCost};
    return true;
}

bool ANTracker::addItem(const std::optional<std::string>& orderID, const std::optional<std::string>& itemSKU,
                        double itemPrice, double itemCount, const std::optional<std::string>& itemName,
                        const std::optional<std::string>& itemCategory, Error* error) {
    std::lock_guard lock(classLock());
    if (!private_) return fail(error, kANTrackerNotStartedError);
    if (!orderID || orderID->empty() || !itemSKU || itemSKU->empty()) return fail(error, kANTrackerInvalidInputError);
    // trackTransactions() reaches items only through their transaction, so an item for an unknown
    // order gets a placeholder with zero totals. A later addTransaction() replaces the placeholder
    // and the items stay.
    if (!private_->transactions.count(*orderID))
        private_->transactions[*orderID] = ANTransaction{*orderID, std::nullopt, 0, 0, 0};
    // The same SKU in the same order replaces the earlier item rather than adding to its count.
    // The count is cut to a whole number: 2.9 becomes 2.
    private_->items[*orderID][*itemSKU] =
        ANItem{*orderID, *itemSKU, itemName, itemCategory, itemPrice, static_cast<std::int32_t>(itemCount)};
    return true;
}

// Stores each transaction followed by its items and stops at the first failure. Each one counts as
// an event, so an order with three items uses four of the start's allowance. With nothing added it
// returns true.
bool ANTracker::trackTransactions(Error* error) {
    std::lock_guard lock(classLock());
    if (!private_) return fail(error, kANTrackerNotStartedError);
    auto store = [&](const char* category, auto attach) {
        // The empty strings only satisfy the check for a present category and action; the real
        // content is attached below, before the event is stored.
        std::optional<ANEvent> event = createEvent(category, "", "", 0, error);
        if (!event) return false;
        attach(*event);
        return private_->hitStore->putEvent(std::move(*event), error);
    };
    bool stored = true;
    for (const auto& [orderID, transaction] : private_->transactions) {
        // Named copies of the bindings: not every compiler lets a lambda capture a binding.
        const auto& order = transaction;
        stored = store(kANTransactionEventCategory, [&](ANEvent& event) { event.transaction = order; });
        if (auto items = private_->items.find(orderID); stored && items != private_->items.end())
            for (const auto& [sku, item] : items->second) {
                const auto& line = item;
                stored = store(kANItemEventCategory, [&](ANEvent& event) { event.item = line; });
                if (!stored) break;
            }
        if (!stored) break;
    }
    // Both maps are emptied after a failure as well, so a caller who wants to try again has to add
    // the orders again.
    private_->transactions.clear();
    private_->items.clear();
    return stored;
}

bool ANTracker::clearTransactions(Error* error) {
    std::lock_guard lock(classLock());
    if (!private_) return fail(error, kANTrackerNotStartedError);
    private_->transactions.clear();
    private_->items.clear();
    return true;
}

bool ANTracker::setReferrer(const std::string& referrer, Error* error) {
    std::lock_guard lock(classLock());
    if (!private_) return fail(error, kANTrackerNotStartedError);
    return private_->hitStore->setReferrer(referrer, error);
}

// ---- Dispatch

bool ANTracker::dispatch() {
    std::lock_guard lock(classLock());
    if (debug_) zlog("dispatch called");
    return dispatch(false, 0);
}

bool ANTracker::dispatchSynchronous(double timeout) {
    std::lock_guard lock(classLock());
    if (debug_) zlog("synchronous dispatch called");
    return dispatch(true, timeout);
}

// Common path of both public forms, called with the lock held. Asynchronously, true means only
// that the hits were handed over; synchronously, it is the dispatcher's own verdict.
bool ANTracker::dispatch(bool synchronous, double timeout) {
    if (!private_) {
        if (debug_) zlog("dispatch called while tracker is not active");
        return false;
    }
    // Hits stay in the store until acknowledged, so a second dispatch during a running one would
    // send the same hits twice.
    if (private_->hitsInDispatch != 0) {
        if (debug_) zlog("dispatch called but dispatcher was busy");
        return false;
    }
    private_->hitsInDispatch = private_->hitStore->storedHits();
    if (private_->hitsInDispatch == 0) {
        if (debug_) zlog("dispatch called but nothing to dispatch");
        stopTimer();
        // Lets the next event restart the timer; hitsInDispatch is 0 here, so the tracker doesn't
        // count as busy.
        private_->powerSaveMode = true;
        return false;
    }
    // Cleared before the hand-over, as the callbacks count up from here.
    private_->hitsDispatched = 0;
    std::vector<ANHit> hits = private_->hitStore->peekHits(-1);
    if (debug_) zlog("dispatching %d hits", static_cast<int>(hits.size()));
    // This reference keeps the dispatcher alive through the call even if a delegate stops the
    // tracker and so destroys the record.
    Ref<ANDataDispatcher> dispatcher = private_->dispatcher;
    if (!synchronous) {
        dispatcher->dispatchHits(std::move(hits));
        return true;
    }
    bool delivered = dispatcher->dispatchHitsSynchronously(std::move(hits), timeout);
    // A delegate may have stopped the tracker while the call blocked, hence the new test.
    if (private_) private_->hitsInDispatch = 0;
    return delivered;
}

void ANTracker::dataDispatcherDispatched(ANDataDispatcher& dispatcher, const ANHit& hit) {
    // After a stop and a new start, a dispatcher from the earlier start may still report; its hits
    // must not be counted in the current dispatch.
    if (!private_ || &dispatcher != private_->dispatcher.get()) return;
    private_->hitStore->deleteHit(hit.hitId);
    ++private_->hitsDispatched;
    // Comes last because the delegate may stop the tracker, after which private_ is gone.
    if (auto delegate = private_->delegate.lock()) delegate->hitDispatched(hit.hitString);
}

void ANTracker::dataDispatcherDidComplete(ANDataDispatcher& dispatcher) {
    if (!private_ || &dispatcher != private_->dispatcher.get()) return;
    sPipelineMode = dispatcher.pipelineMode();
    // Copied first, because the delegate may begin another dispatch, which overwrites both counts.
    unsigned handed = private_->hitsInDispatch, dispatched = private_->hitsDispatched;
    // Cleared before the delegate is told, so that it can dispatch again from within its callback.
    private_->hitsInDispatch = 0;
    if (auto delegate = private_->delegate.lock())
        delegate->trackerDispatchDidComplete(*this, dispatched, handed > dispatched ? handed - dispatched : 0);
}

// A positive period restarts the timer with the new interval; zero or less leaves only explicit
// dispatches.
void ANTracker::setDispatchPeriod(int seconds) {
    if (!private_) return;
    int old = private_->dispatchPeriod;
    private_->dispatchPeriod = seconds;
    if (old > 0) stopTimer();
    if (seconds > 0) startTimer();
}

// Needs a started tracker: private_ is used unchecked after stopTimer(). Stopping first keeps it
// to one timer at a time.
void ANTracker::startTimer() {
    stopTimer();
    // The weak reference keeps the timer from holding the tracker alive.
    private_->dispatchTimer = Timer::scheduled(private_->dispatchPeriod, true, [weak = weakSelf<ANTracker>()](Timer&) {
        if (auto tracker = weak.lock()) tracker->dispatch();
    });
}

// Does nothing without a timer, so callers needn't check. It can run inside the timer's own
// callback, when that dispatch finds no hits.
void ANTracker::stopTimer() {
    if (!private_ || !private_->dispatchTimer) return;
    private_->dispatchTimer->invalidate();
    private_->dispatchTimer.reset();
}

// ---- Settings

void ANTracker::setCollector(const std::string& host, int port) {
    collectorHost_ = host;
    collectorPort_ = port;
    if (private_) {
        private_->dispatcher->setDestinationHost(host);
        private_->dispatcher->setDestinationPort(port);
    }
}

void ANTracker::setSampleRate(unsigned rate) {
    // A refused rate leaves the old one in force. A negative argument converts to a huge unsigned
    // number and is refused here too.
    if (rate > 100) {
        zlog("Invalid sample rate: %u (should be between 0 and 100)", rate);
        return;
    }
    sampleRate_ = rate;
    if (private_) private_->hitStore->setSampleRate(rate);
}

void ANTracker::setAnonymizeIp(bool anonymize) {
    anonymizeIp_ = anonymize;
    if (private_) private_->hitStore->setAnonymizeIp(anonymize);
}

void ANTracker::setDryRun(bool dryRun) {
    dryRun_ = dryRun;
    if (private_) private_->dispatcher->setDryRun(dryRun);
}

void ANTracker::setDebug(bool debug) {
    debug_ = debug;
    if (private_) {
        private_->hitStore->setDebug(debug);
        private_->dispatcher->setDebug(debug);
    }
}

void ANTracker::setUseServerTime(bool useServerTime) {
    // Kept only in the record: it has no effect before a start and is lost at a stop, unlike the
    // settings above.
    if (private_) private_->useServerTime = useServerTime;
}

void ANTracker::setHitIdGenerator(ANAdHitIdGenerator generator) {
    // Like the server-time setting, this must be set again after each stop and start.
    if (private_) private_->hitIdGenerator = generator;
}

void ANTracker::setRandomSource(ANRandomSource random) { random_ = std::move(random); }

void ANTracker::setProductAndVersion(const std::optional<std::string>& product, const std::optional<std::string>& version) {
    std::lock_guard lock(classLock());
    // A missing part keeps its current value, so either can be changed alone.
    if (product) productAndVersion().product = *product;
    if (version) productAndVersion().version = *version;
}

bool ANTracker::getPipelineMode() { return sPipelineMode; }

std::optional<std::string> ANTracker::visitorIDForAds() {
    std::lock_guard lock(classLock());
    return private_ ? private_->hitStore->visitorIDForAds() : std::nullopt;
}

std::optional<std::string> ANTracker::sessionIDForAds() {
    std::lock_guard lock(classLock());
    return private_ ? private_->hitStore->sessionIDForAds() : std::nullopt;
}

std::optional<std::string> ANTracker::accountIDForAdk() {
    std::lock_guard lock(classLock());
    if (!private_ || private_->accountIDs.empty()) return std::nullopt;
    // With several accounts the first one listed is used: "a,b" gives "a".
    return private_->accountIDs.front();
}

// The record owns the store, so this pointer is invalid after stopTracker(); don't keep it.
ANPersistentHitStore* ANTracker::persistentHitStore() { return private_ ? private_->hitStore.get() : nullptr; }

// The reference may outlive a stop, but the tracker then ignores that dispatcher's callbacks.
Ref<ANDataDispatcher> ANTracker::getDispatcher() { return private_ ? private_->dispatcher : nullptr; }

} // namespace zd
