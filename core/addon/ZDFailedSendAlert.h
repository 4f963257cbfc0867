// ZDFailedSendAlert: the "Connection error" alert with a "Retry" button
// after a command that must not reach the forum twice was lost.
//
// Such a command (a message, a reply, a registration) may have reached the
// forum before its connection broke, so nothing resends it by itself: the
// screen keeps the failed request here, shows the alert, and sends the copy
// this hands back only when the person taps Retry. The screen owns one,
// shows it from addonRequestFailed and passes it the alert's answer.
#pragma once

#include "core/addon/ZDFormDataRequest.h"
#include "platform/ui/UIAlertView.h"

namespace zd {

class ZDFailedSendAlert {
public:
    // The tag the alert carries, so the screen tells it from its others.
    explicit ZDFailedSendAlert(long tag) : tag_(tag) {}

    // Keeps the failed request and shows "Connection error: ..." (the text
    // ZDFormDataRequest::failureMessage gives) with OK and Retry; the
    // delegate hears the answer.
    void show(ZDFormDataRequest& failed, Weak<UIAlertViewDelegate> delegate);
    bool isShownBy(const UIAlertView& alert) const { return alert.tag() == tag_; }
    // The answer to the alert: on Retry, a copy of the failed request with
    // its failures forgotten, ready to start again; else nothing. Either
    // way the failed request is let go.
    Ref<ZDFormDataRequest> answer(long buttonIndex);
    // A new send begins: an old failure no longer waits for its answer.
    void forget() { failed_ = nullptr; }

private:
    long tag_;
    Ref<ZDFormDataRequest> failed_;
};

} // namespace zd
