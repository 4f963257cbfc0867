/*
 * Points the banner at the search script by overriding the factory that makes its private object.
 */
#include "ads/AKSearchBannerView.h"

#include "ads/AKSettings.h"

namespace zd {

std::string AKSearchObjectPrivate::jsBuildAdURL() const {
    return AKSettings::shared().scriptServerURL + "/safa/adk-core-v40.js";
}

Ref<AKObjectPrivate> AKSearchBannerView::makePrivateObject() {
    return AKObjectPrivate::create<AKSearchObjectPrivate>(bounds(), self<UIView>());
}

} // namespace zd
