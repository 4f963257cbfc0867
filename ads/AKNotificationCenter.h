// AKNotificationCenter: the ad notification centre, apart from the
// application's.
//
// In-ad messages that the web view delegates do not carry out themselves
// ("loadAdURL", "invalidRequest", "unableToServe", "settings"...) are posted
// here, named by the message, from the web view that sent them, with the
// message's parameters as user info. The native side answers a page by
// calling its receive function, "ADK_ReceiveMessage(name, json)".
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/net/URL.h"

#include <string>

namespace zd {

class UIWebView;

inline constexpr const char* kJSReceiveMessageMethod = "ADK_ReceiveMessage";
inline constexpr const char* kURLKey = "url";
inline constexpr const char* kObjectKey = "object";

class AKNotificationCenter : public NotificationCenter {
public:
    static AKNotificationCenter& defaultCenter();

    // Calls the page's receive function with the name and, when given, the
    // user info as a JSON object.
    static void postJSNotification(const std::string& name, const Value& userInfo, UIWebView& webView);

    // Posts the message the URL holds (nothing for no message) after the
    // delay, on a later pass of the main run loop; the object is held until
    // then.
    void postNotificationFromURL(const URL& url, const Ref<Object>& object, double delay);
    void postNotificationFromURL(const URL& url, const Ref<Object>& object);
};

} // namespace zd
