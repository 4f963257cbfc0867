/*
 * Carries messages both ways between ad pages and native code. A page's URL is parsed by
 * AKNotification and posted under the message's name, at once or after a delay; answers go back as
 * a script call evaluated in the web view.
 */
#include "ads/AKNotificationCenter.h"

#include "ads/AKMacros.h"
#include "ads/AKNotification.h"
#include "platform/foundation/DelayedPerform.h"
#include "platform/ui/UIWebView.h"

namespace zd {

AKNotificationCenter& AKNotificationCenter::defaultCenter() {
    // Never destroyed: observers may unsubscribe while the process exits.
    static Ref<AKNotificationCenter>* center = new Ref<AKNotificationCenter>(make<AKNotificationCenter>());
    return **center;
}

// The name goes between single quotes unescaped, so it must hold no quote or backslash.
void AKNotificationCenter::postJSNotification(const std::string& name, const Value& userInfo, UIWebView& webView) {
    // The name is one of ours, never the page's; the user info goes as JSON.
    std::string script = userInfo.isNull()
                             ? std::string(kJSReceiveMessageMethod) + "('" + name + "');"
                             : std::string(kJSReceiveMessageMethod) + "('" + name + "', " + AKMacros::jsonify(userInfo) + ");";
    webView.evaluateJavaScript(script);
}

void AKNotificationCenter::postNotificationFromURL(const URL& url, const Ref<Object>& object, double delay) {
    // The block holds the centre weakly but the object strongly, so the sender still exists when
    // observers registered for it are matched.
    performAfterDelay(this, delay, [center = weakSelf<AKNotificationCenter>(), url, object] {
        if (Ref<AKNotificationCenter> strong = center.lock()) strong->postNotificationFromURL(url, object);
    });
}

void AKNotificationCenter::postNotificationFromURL(const URL& url, const Ref<Object>& object) {
    if (Ref<AKNotification> notification = AKNotification::notificationFromURL(url))
        post(notification->name(), object, Value(notification->parameters()));
}

} // namespace zd
