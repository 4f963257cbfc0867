// AKSearchBannerView: a banner for search ads.
//
// It runs the search variant of the ad core script (under "/safa/") and is
// given an AKSearchRequest's request, which passes the query.
#pragma once

#include "ads/AKBannerView.h"
#include "ads/AKObjectPrivate.h"

namespace zd {

class AKSearchObjectPrivate : public AKObjectPrivate {
public:
    std::string jsBuildAdURL() const override;
};

class AKSearchBannerView : public AKBannerView {
public:
    using AKBannerView::AKBannerView;

protected:
    Ref<AKObjectPrivate> makePrivateObject() override;
};

} // namespace zd
