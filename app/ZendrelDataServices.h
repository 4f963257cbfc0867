// ZendrelDataServices: the one services object the data manager gets at
// start-up, serving both the analytics tracker and the app style sheet.
//
// The data manager holds a single DataManagerServices, so the subsystems
// above the core share it: the tracker calls go to ANTrackerServices, the
// style sheet calls install the app sheet or a branded one, and the
// social-network session is the sharing folder's, made only where a dialog
// site is set (without one, sharing has nowhere to go).
#pragma once

#include "analytics/ANTrackerServices.h"

namespace zd {

class ZendrelDataServices : public ANTrackerServices {
public:
    using ANTrackerServices::ANTrackerServices;

    void installDefaultStyleSheet() override;
    void installStyleSheet(const Ref<Object>& styleSheet) override;
    Ref<SocialNetSession> makeSocialNetSession(const std::string& applicationID) override;
};

} // namespace zd
