// ZendrelApplicationServices: what start-up asks of the UI foundation, served by
// the real navigator, URL map and cached loader (ApplicationServices),
// and the rating prompt.
//
// main.cpp installs it as the application's services. The navigator keeps
// its history in the data manager's user defaults, where start-up rewrites
// it. startUIFoundation() does what the foundation needs once the
// application object exists: style images may come from URLs through the
// loader's cache, URLs for other applications go out only by the schemes
// the navigator hands out, and the home screen has its placeholder until
// the real one is registered.
#pragma once

#include "core/addon/ApplicationServices.h"
#include "platform/foundation/Object.h"

namespace zd {

class LTBaseNavigator;
class UIApplication;

class ZendrelApplicationServices : public ApplicationServices {
public:
    void setLoaderMaxContentLength(std::uint64_t length) override;
    void removeAllCachedResponses(bool fromDisk) override;
    void setSupportsShakeToReload(bool supports) override;
    void setHideCopyLink(bool hide) override;
    void setPersistenceMode(int mode) override;
    void registerURLMapping(const URLMapRegistration& registration) override;
    bool restoreViewControllers() override;
    void openURLAction(const std::string& url, bool animated) override;
    void ratingPromptAppLaunched(bool canPrompt, const std::string& forumName, const std::string& appID) override;
    void ratingPromptAppEnteredForeground(bool canPrompt, const std::string& forumName,
                                          const std::string& appID) override;

private:
    // The global navigator, saving into the data manager's defaults.
    static Ref<LTBaseNavigator> navigator();
};

void startUIFoundation(UIApplication& application);

} // namespace zd
