/*
 * Collects the targeting set on a request and flattens it, together with device, network and
 * statistics values, into one dictionary. The setters only fill fields; the work is done in
 * assemble, which parameters and reportParameters call with opposite flags. A real request
 * consumes the shared statistics, so a second call no longer sees the counts and flags the first
 * one reported. The counter has to be set beforehand, since it is sent as "preqs".
 */
#include "ads/AKRequestPrivate.h"

#include "ads/AKIdentifierUtilities.h"
#include "ads/AKLocation.h"
#include "ads/AKNetworkChecker.h"
#include "ads/AKStatistics.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <ctime>

namespace zd {

AKRequestPrivate::AKRequestPrivate(const AKRequest& request) {
    additionalParameters_ = request.additionalParameters();
    testDevices_ = request.testDevices();
    testing_ = request.testing();
    gender_ = request.gender();
    birthday_ = request.birthday();
    keywords_ = request.keywords();
    // The location and the interstitial mark are fields of this class, so they can be read only
    // when the source is one too. The location is copied rather than shared, and counter_ stays 0.
    if (auto* other = dynamic_cast<const AKRequestPrivate*>(&request)) {
        location_ = other->location_ ? other->location_->copy() : nullptr;
        interstitialAd_ = other->interstitialAd_;
    }
}

// The cast selects the constructor taking an AKRequest; a memberwise copy would carry the counter
// along.
Ref<AKRequest> AKRequestPrivate::copy() const { return make<AKRequestPrivate>(static_cast<const AKRequest&>(*this)); }

void AKRequestPrivate::setBirthdayWithMonth(int month, int day, int year) {
    std::tm date{};
    // tm counts years from 1900 and months from 0, so 12/25/1990 becomes 90, 11, 25. timegm reads
    // the fields as UTC and birthdayString converts back in UTC, so the day does not shift with
    // the time zone and prints as "19901225".
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    birthday_ = Date{static_cast<double>(timegm(&date))};
}

void AKRequestPrivate::setLocationWithLatitude(float latitude, float longitude, float accuracy) {
    location_ = AKLocation::locationWithLatitude(latitude, longitude, accuracy);
}

void AKRequestPrivate::setLocationWithDescription(std::string_view description) {
    location_ = AKLocation::locationWithDescription(description);
}

void AKRequestPrivate::addKeyword(std::string_view keyword) {
    if (keyword.empty()) return;
    if (!keywords_) keywords_.emplace();
    keywords_->emplace_back(keyword);
}

std::optional<std::string> AKRequestPrivate::genderString() const {
    switch (gender_) {
    case GenderMale: return "m";
    case GenderFemale: return "f";
    default: return std::nullopt;
    }
}

std::optional<std::string> AKRequestPrivate::birthdayString() const {
    if (!birthday_) return std::nullopt;
    const std::time_t seconds = static_cast<std::time_t>(birthday_->seconds);
    std::tm date{};
    gmtime_r(&seconds, &date);
    return format("%04d%02d%02d", date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
}

bool AKRequestPrivate::deviceAtLeastMinimumOSMajorVersion(int major, int minor) {
    int osMajor, osMinor;
    AKIdentifierUtilities::getOSMajor(&osMajor, &osMinor, nullptr);
    // The minor version counts only when the majors are equal: for a minimum of 3.1, both 4.0 and
    // 3.1 pass while 3.0 fails.
    return osMajor > major || (osMajor == major && osMinor >= minor);
}

Dictionary AKRequestPrivate::assemble(bool forReport) const {
    AKIdentifierUtilities& identifiers = AKIdentifierUtilities::sharedInstance();
    Dictionary parameters = identifiers.parameters();
    if (forReport) parameters.erase("isu");
    parameters.set("js", sdkVersion());
    if (auto network = AKNetworkChecker::sharedChecker().networkTypeString()) parameters.set("net", *network);
    if (testing_) {
        parameters.set("testing", "1");
        if (!forReport) zlog("<Ads> \"testing\" property has been deprecated.  Use \"testDevices\" instead.");
    }
    if (std::find(testDevices_.begin(), testDevices_.end(), identifiers.advertisingIdentifier()) != testDevices_.end())
        parameters.set("adtest", "on");
    if (additionalParameters_) parameters.set("extras", *additionalParameters_);
    if (auto gender = genderString()) parameters.set("cust_gender", *gender);
    if (auto birthday = birthdayString()) parameters.set("cust_age", *birthday);
    if (keywords_) {
        Array keywords;
        for (const auto& keyword : *keywords_) keywords.emplace_back(keyword);
        parameters.set("kw", Value(std::move(keywords)));
    }
    if (location_ && !forReport)
        if (auto representation = location_->oolongRepresentation()) parameters.set("zloc", *representation);
    AKStatistics& statistics = AKStatistics::sharedStatistics();
    // Statistics go in after the targeting and overwrite a parameter of the same name. Taking
    // parameters() here resets them, so assembling a real request has a side effect although this
    // method is const.
    for (auto& [key, value] : forReport ? statistics.reportParameters() : statistics.parameters())
        parameters.set(std::string{key}, std::move(value));
    // The statistics may bring their own "preqs" total; setting it last makes this request's
    // counter win.
    parameters.set("preqs", Value(counter_));
    return parameters;
}

std::string AKRequestPrivate::description() const {
    std::string text = format("AKRequestPrivate<%p>: ", static_cast<const void*>(this));
    if (gender_ == GenderMale) text += "\ngender:Male";
    else if (gender_ == GenderFemale) text += "\ngender:Female";
    if (auto birthday = birthdayString()) text += "\nbirthday:" + *birthday;
    if (location_) text += "\nlocation:" + location_->description();
    if (keywords_) {
        Array keywords;
        for (const auto& keyword : *keywords_) keywords.emplace_back(keyword);
        text += "\nkeywords:" + Value(std::move(keywords)).description();
    }
    if (additionalParameters_) text += "\nadditionalParameters:" + Value(*additionalParameters_).description();
    return text;
}

} // namespace zd
