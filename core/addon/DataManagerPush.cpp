// The data manager's push registration: the one part of its login state that
// sends an add-on request, so it is built with the request rather than with
// the local state.
#include "core/state/DataManager.h"

#include "core/addon/ZDAddonCommands.h"
#include "core/addon/ZDFormDataRequest.h"
#include "core/state/BuildFlags.h"
#include "net/NKFormDataRequest.h"

namespace zd {

void DataManager::initPushWithToken(const Data& token, std::function<void()> done) {
    if (pushIsHidden()) {
        tryingToUsePush_ = false;
        usingPush_ = false;
        if (done) done();
        return;
    }
    deviceToken_ = token;
    usingPush_ = false;
    readPushAccount([done = std::move(done)](DataManager& data, const std::optional<Credentials>& account) {
        if (account) data.registerPushDevice(*account);
        if (done) done();
    });
}

void DataManager::registerPushDevice(const Credentials& account) {
    usingPush_ = true;
    tryingToUsePush_ = true;
    pushUserName_ = account.username;
    pushPassword_ = account.password;
    if (zdIsBranded) return;

    // A plain form request: no client fields, the library's time-out, no
    // retries after it; nobody listens for the reply.
    Ref<NKFormDataRequest> request = NKFormDataRequest::requestWithURL(
        URL::parse(ZDFormDataRequest::centralServiceURL()).value_or(URL()));
    request->setPostValue("push", "cmd");
    request->setPostValue(pushUserName_, "username");
    request->setPostValue(pushPassword_, "password");
    request->setPostValue(deviceTokenDescription(deviceToken_), "token");
    request->setPostValue(1, "active");
    ZDAddonCommands::limitSends(*request);
    request->startAsynchronous();
}

} // namespace zd
