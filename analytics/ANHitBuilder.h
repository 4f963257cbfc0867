// ANHitBuilder: writes the collector's query strings for an event.
//
// One event becomes one hit per account: the path "/__an.gif" with the
// kind's parameters (page view, event, transaction or item), the visitor
// cookie with the session times and the campaign, and the time the hit was
// built. The screen size, language and country the hits report are read
// from the system once; tests set them to fixed values.
#pragma once

#include "analytics/ANEvent.h"

#include <optional>
#include <string>
#include <vector>

namespace zd {

inline constexpr const char* kANHitPath = "/__an.gif";
inline constexpr const char* kANProtocolVersion = "4.8mi";

class ANHitBuilder {
public:
    // What the hits tell about the device.
    struct Environment {
        int screenWidth = 0, screenHeight = 0; // points
        std::string language;                  // "en"
        std::string country;                   // "us"
        static Environment current();
    };

    ANHitBuilder();

    const std::vector<std::string>& accountIDs() const { return accountIDs_; }
    void setAccountIDs(std::vector<std::string> accountIDs) { accountIDs_ = std::move(accountIDs); }
    const Environment& environment() const { return environment_; }
    void setEnvironment(Environment environment) { environment_ = std::move(environment); }

    // One complete hit per account id, in their order. The event's account
    // id is set to each in turn.
    std::vector<std::string> constructHitRequestPath(ANEvent& event, const std::optional<ANReferrer>& referrer) const;

    // The kind's path and query, without cookie, anonymisation and time.
    std::string constructPageviewRequestPath(const ANEvent& event) const;
    std::string constructEventRequestPath(const ANEvent& event) const;
    std::string constructTransactionRequestPath(const ANEvent& event) const;
    std::string constructItemRequestPath(const ANEvent& event) const;

    static std::string getEscapedCookieString(const ANEvent& event, const std::optional<ANReferrer>& referrer);
    // "8(...)9(...)11(...)": names, values and scopes of the event's custom
    // variables; empty when it has none.
    static std::string customVariableParamsForEvent(const ANEvent& event);
    static std::string x10ProjectForProjectNumber(int project, const ANCustomVariableBuffer& variables);
    static void x10Escape(std::string& text);

    static std::string encodeString(const std::optional<std::string>& text);
    static std::string encodeInt(int value);
    static std::string encodeDouble(double value);

private:
    std::vector<std::string> accountIDs_;
    Environment environment_;
};

} // namespace zd
