/*
 * The request callbacks keep loadingRequest_ set from start until finish, failure or cancel, and a
 * finished first load records the time and cache key on which isOutdated and invalidate depend.
 */
#include "lattice/network/LTModel.h"

#include "lattice/network/LTURLCache.h"
#include "lattice/network/LTURLRequestQueue.h"
#include "platform/foundation/Clock.h"

namespace zd {

LTURLRequestModel::~LTURLRequestModel() {
    // The queue matches delegates by identity only; this object is not
    // reachable through a strong link any more.
    LTURLRequestQueue::mainQueue()->cancelRequestsWithDelegate(this);
    if (Ref<LTURLRequest> request = std::move(loadingRequest_)) request->cancel();
}

bool LTURLRequestModel::isOutdated() const {
    // After invalidate the key is gone but the time remains, so a loaded model is outdated at
    // once. After reset both are gone, and it is not.
    if (!cacheKey_) return loadedTime_.has_value();
    if (!loadedTime_) return false;
    return Clock::now().seconds - loadedTime_->seconds > LTURLCache::sharedCache()->invalidationAge();
}

void LTURLRequestModel::cancel() {
    if (loadingRequest_) loadingRequest_->cancel();
}

void LTURLRequestModel::invalidate(bool erase) {
    if (!cacheKey_) return;
    if (erase) LTURLCache::sharedCache()->removeKey(*cacheKey_);
    else LTURLCache::sharedCache()->invalidateKey(*cacheKey_);
    cacheKey_.reset();
}

void LTURLRequestModel::reset() {
    cacheKey_.reset();
    loadedTime_.reset();
}

void LTURLRequestModel::requestDidStartLoad(LTURLRequest& request) {
    loadingRequest_ = request.self<LTURLRequest>();
    didStartLoad();
}

void LTURLRequestModel::requestDidFinishLoad(LTURLRequest& request) {
    // Loading more leaves the first load's time and key in place, so further pages do not make old
    // data look fresh.
    if (!isLoadingMore_) {
        loadedTime_ = request.timestamp();
        cacheKey_ = request.cacheKey();
    }
    loadingRequest_.reset();
    didFinishLoad();
}

void LTURLRequestModel::requestDidFailLoadWithError(LTURLRequest&, const Error& error) {
    loadingRequest_.reset();
    didFailLoadWithError(error);
}

void LTURLRequestModel::requestDidCancelLoad(LTURLRequest&) {
    loadingRequest_.reset();
    didCancelLoad();
}

} // namespace zd
