// ANEvent: one page view, event, e-commerce transaction or item on its way
// to becoming hits.
//
// The tracker makes an event for each call it accepts; the hit store fills
// its session fields (visitor, timestamps, visits) and hands it to the hit
// builder, which writes one hit string per account. The small records an
// event carries (custom variables, an item, a transaction) are values that
// move with it. Every session field starts at -1: "not yet set by a store".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zd {

// Categories that mark the hit kind; any other category is an ordinary event.
inline constexpr const char* kANPageviewEventCategory = "__##ANPAGEVIEW##__";
inline constexpr const char* kANTransactionEventCategory = "__##ANTRANSACTION##__";
inline constexpr const char* kANItemEventCategory = "__##ANITEM##__";

// Custom variables occupy slots 1..kANMaxCustomVariables.
inline constexpr int kANMaxCustomVariables = 5;

struct ANCustomVariable {
    // Scope 1 is the visitor, 2 the session, 3 the page (the default).
    enum Scope { Visitor = 1, Session = 2, Page = 3 };

    int index;
    std::string name;
    std::string value;
    int scope;
};

// At most one variable per slot; a later one for a slot replaces it.
class ANCustomVariableBuffer {
public:
    // False for an index outside 1..kANMaxCustomVariables.
    bool addCustomVariable(ANCustomVariable variable);
    const ANCustomVariable* customVariableAt(int index) const;
    bool isSlotAvailable(int index) const;
    bool hasCustomVariables() const;

private:
    std::array<std::optional<ANCustomVariable>, kANMaxCustomVariables> slots_;
};

struct ANItem {
    std::string orderID;
    std::string itemSKU;
    std::optional<std::string> itemName;
    std::optional<std::string> itemCategory;
    double itemPrice = 0;
    std::int32_t itemCount = 0;
};

struct ANTransaction {
    std::string orderID;
    std::optional<std::string> storeName;
    double totalCost = 0;
    double totalTax = 0;
    double shippingCost = 0;
};

struct ANEvent {
    // A new event: no session fields yet.
    ANEvent(std::string category, std::string action, std::optional<std::string> label, std::int32_t value);
    // An event read back from the older stored-events layout.
    ANEvent(std::int64_t eventID, std::int32_t randomVal, std::int32_t timestampFirst,
            std::int32_t timestampPrevious, std::int32_t timestampCurrent, std::int32_t visits,
            std::string category, std::string action, std::optional<std::string> label, std::int32_t value);

    bool isSessionInitialized() const { return timestampFirst >= 0; }

    std::int64_t eventID = -1;
    std::int32_t visitorId = -1;
    std::string accountId;
    std::int32_t randomVal = -1;
    std::int32_t adHitId = 0;
    std::int32_t timestampFirst = -1;
    std::int32_t timestampPrevious = -1;
    std::int32_t timestampCurrent = -1;
    std::int32_t visits = -1;
    bool anonymizeIp = false;
    std::string category;
    std::string action;
    std::optional<std::string> label;
    std::int32_t value = -1; // -1: no value
    bool useServerTime = false;
    std::optional<ANCustomVariableBuffer> customVariableBuffer;
    std::optional<ANItem> item;
    std::optional<ANTransaction> transaction;
};

// The campaign that brought the visitor, as the hit store keeps it.
struct ANReferrer {
    std::string referrer;
    std::int32_t timestamp = 0;
    std::int32_t visit = 0;
    std::int32_t index = 0;
};

// A stored hit: its request text and its row in the hit store.
struct ANHit {
    std::string hitString;
    std::uint64_t hitId = 0;
};

} // namespace zd
