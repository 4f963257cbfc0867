// AKRequest: what a publisher asks of an ad.
//
// The banner is given a request to load: targeting (gender, birthday,
// keywords, location), extra parameters for the ad server and the test
// devices. Every request is in fact an AKRequestPrivate, which turns it into
// the parameters of the ad server; request() and copy() make those.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

class AKRequest : public Object {
public:
    enum Gender : std::int32_t { GenderUnknown = 0, GenderMale = 1, GenderFemale = 2 };

    // A new empty request.
    static Ref<AKRequest> request();
    // "adk-sdk-v4.1.1"
    static const std::string& sdkVersion();

    virtual Ref<AKRequest> copy() const = 0;

    const std::optional<Dictionary>& additionalParameters() const { return additionalParameters_; }
    void setAdditionalParameters(std::optional<Dictionary> parameters) { additionalParameters_ = std::move(parameters); }
    // Identifiers of the devices that get test ads: here, advertising
    // identifiers (AKIdentifierUtilities).
    const std::vector<std::string>& testDevices() const { return testDevices_; }
    void setTestDevices(std::vector<std::string> devices) { testDevices_ = std::move(devices); }
    bool testing() const { return testing_; }
    void setTesting(bool testing) { testing_ = testing; }
    std::int32_t gender() const { return gender_; }
    void setGender(std::int32_t gender) { gender_ = gender; }
    const std::optional<Date>& birthday() const { return birthday_; }
    void setBirthday(std::optional<Date> birthday) { birthday_ = birthday; }
    const std::optional<std::vector<std::string>>& keywords() const { return keywords_; }
    void setKeywords(std::optional<std::vector<std::string>> keywords) { keywords_ = std::move(keywords); }

    virtual void setBirthdayWithMonth(int /*month*/, int /*day*/, int /*year*/) {}
    virtual void setLocationWithLatitude(float /*latitude*/, float /*longitude*/, float /*accuracy*/) {}
    virtual void setLocationWithDescription(std::string_view /*description*/) {}
    virtual void addKeyword(std::string_view /*keyword*/) {}

protected:
    AKRequest() = default;

    std::optional<Dictionary> additionalParameters_;
    std::vector<std::string> testDevices_;
    bool testing_ = false;
    std::int32_t gender_ = GenderUnknown;
    std::optional<Date> birthday_;
    std::optional<std::vector<std::string>> keywords_;
};

} // namespace zd
