// AKNotification: an in-ad message read from the URL a page navigates to.
//
// Pages and the ad core script speak to the native side by navigating to
// URLs of two schemes: "akmsg" (the path names the message, the query holds
// its parameters) and "adpub" (three fixed hosts: "launch", "closecanvas",
// "log"). Any other URL is no message.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/net/URL.h"

#include <string>

namespace zd {

inline constexpr const char* kURLNotificationScheme = "akmsg";
inline constexpr const char* kURLAdNotificationScheme = "adpub";

class AKNotification : public Object {
public:
    AKNotification(std::string name, Dictionary parameters)
        : name_(std::move(name)), parameters_(std::move(parameters)) {}

    // Null when the URL is no message.
    static Ref<AKNotification> notificationFromURL(const URL& url);
    static bool isNotificationURL(const URL& url) { return isAKMSGNotificationURL(url) || isAdNotificationURL(url); }
    static bool isAKMSGNotificationURL(const URL& url);
    static bool isAdNotificationURL(const URL& url);

    const std::string& name() const { return name_; }
    const Dictionary& parameters() const { return parameters_; }
    // The parameter's text; "" when missing.
    std::string parameter(std::string_view key) const;
    std::string description() const;

private:
    std::string name_;
    Dictionary parameters_;
};

} // namespace zd
