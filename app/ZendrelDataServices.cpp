/*
 * Turns the data manager's style sheet calls into DefaultStyleSheet installs and builds the
 * sharing session on demand.
 */
#include "app/ZendrelDataServices.h"

#include "screens/common/DefaultStyleSheet.h"
#include "social/SNSettings.h"
#include "social/SocialNet.h"

namespace zd {

void ZendrelDataServices::installDefaultStyleSheet() { DefaultStyleSheet::install(); }

void ZendrelDataServices::installStyleSheet(const Ref<Object>& styleSheet) {
    DefaultStyleSheet::installBranded(styleSheet);
}

Ref<SocialNetSession> ZendrelDataServices::makeSocialNetSession(const std::string& applicationID) {
    // Callers must expect null; in that case the SocialNet class is not registered either.
    if (applicationID.empty() || !SNSettings::shared().dialogsConfigured()) return nullptr;
    SocialNet::registerClass();
    return make<SocialNet>(applicationID);
}

} // namespace zd
