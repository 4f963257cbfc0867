/*
 * Passes the search query to the ordinary ad request through its additional parameters, as "q".
 */
#include "ads/AKSearchRequest.h"

#include "ads/AKRequest.h"

namespace zd {

Ref<AKRequest> AKSearchRequest::request() const {
    Ref<AKRequest> request = AKRequest::request();
    Dictionary extras;
    if (query_) extras.set("q", *query_);
    request->setAdditionalParameters(std::move(extras));
    return request;
}

} // namespace zd
