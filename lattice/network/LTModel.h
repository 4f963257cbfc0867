// The model behind a list or photo screen, and the request-backed model.
//
// LTModel loads its content, answers whether it is loaded, loading or
// outdated, and tells its observers (never owned) what happened.
// LTURLRequestModel keeps that state from the callbacks of the LTURLRequest
// it loads through; LTUserInfo rides on a request so that the queue can
// cancel the requests made for an object that goes away.
#pragma once

#include "lattice/network/LTURLRequest.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zd {

class LTModel;

// A position in a sectioned list.
struct LTIndexPath {
    int section = 0;
    int row = 0;
};

// Every message is optional: the defaults do nothing.
class LTModelDelegate {
public:
    virtual ~LTModelDelegate() = default;
    virtual void modelDidStartLoad(LTModel&) {}
    virtual void modelDidFinishLoad(LTModel&) {}
    virtual void modelDidFailLoadWithError(LTModel&, const Error&) {}
    virtual void modelDidCancelLoad(LTModel&) {}
    virtual void modelDidChange(LTModel&) {}
    virtual void modelDidUpdateObject(LTModel&, const Ref<Object>&, LTIndexPath) {}
    virtual void modelDidInsertObject(LTModel&, const Ref<Object>&, LTIndexPath) {}
    virtual void modelDidDeleteObject(LTModel&, const Ref<Object>&, LTIndexPath) {}
    virtual void modelDidBeginUpdates(LTModel&) {}
    virtual void modelDidEndUpdates(LTModel&) {}
};

class LTModel : public Object {
public:
    std::vector<Weak<LTModelDelegate>>& delegates() { return delegates_; }

    virtual bool isLoaded() const { return true; }
    virtual bool isLoading() const { return false; }
    virtual bool isLoadingMore() const { return false; }
    virtual bool isOutdated() const { return false; }
    virtual void load(std::int32_t /*cachePolicy*/, bool /*more*/) {}
    virtual void cancel() {}
    virtual void invalidate(bool /*erase*/) {}

    void didStartLoad() { tell(&LTModelDelegate::modelDidStartLoad); }
    void didFinishLoad() { tell(&LTModelDelegate::modelDidFinishLoad); }
    void didFailLoadWithError(const Error& error) { tell(&LTModelDelegate::modelDidFailLoadWithError, error); }
    void didCancelLoad() { tell(&LTModelDelegate::modelDidCancelLoad); }
    void beginUpdates() { tell(&LTModelDelegate::modelDidBeginUpdates); }
    void endUpdates() { tell(&LTModelDelegate::modelDidEndUpdates); }
    void didUpdateObject(const Ref<Object>& object, LTIndexPath path) { tell(&LTModelDelegate::modelDidUpdateObject, object, path); }
    void didInsertObject(const Ref<Object>& object, LTIndexPath path) { tell(&LTModelDelegate::modelDidInsertObject, object, path); }
    void didDeleteObject(const Ref<Object>& object, LTIndexPath path) { tell(&LTModelDelegate::modelDidDeleteObject, object, path); }
    void didChange() { tell(&LTModelDelegate::modelDidChange); }

private:
    // Over a snapshot, so an observer may leave the list while being told.
    template <typename Method, typename... Args> void tell(Method method, const Args&... args) {
        const auto snapshot = delegates_;
        for (const auto& link : snapshot)
            if (auto delegate = link.lock()) ((*delegate).*method)(*this, args...);
    }

    std::vector<Weak<LTModelDelegate>> delegates_;
};

class LTURLRequestModel : public LTModel, public LTURLRequestDelegate {
public:
    ~LTURLRequestModel() override;

    const std::optional<Date>& loadedTime() const { return loadedTime_; }
    void setLoadedTime(std::optional<Date> time) { loadedTime_ = time; }
    const std::optional<std::string>& cacheKey() const { return cacheKey_; }
    void setCacheKey(std::optional<std::string> key) { cacheKey_ = std::move(key); }
    bool hasNoMore() const { return hasNoMore_; }
    void setHasNoMore(bool noMore) { hasNoMore_ = noMore; }

    bool isLoaded() const override { return loadedTime_.has_value(); }
    bool isLoading() const override { return loadingRequest_ != nullptr; }
    bool isLoadingMore() const override { return isLoadingMore_; }
    bool isOutdated() const override;
    void cancel() override;
    void invalidate(bool erase) override;
    void reset();

    void requestDidStartLoad(LTURLRequest& request) override;
    void requestDidFinishLoad(LTURLRequest& request) override;
    void requestDidFailLoadWithError(LTURLRequest& request, const Error& error) override;
    void requestDidCancelLoad(LTURLRequest& request) override;

protected:
    // Set by a subclass while a load that appends a further page runs.
    bool isLoadingMore_ = false;

private:
    Ref<LTURLRequest> loadingRequest_;
    std::optional<Date> loadedTime_;
    std::optional<std::string> cacheKey_;
    bool hasNoMore_ = false;
};

class LTUserInfo : public Object {
public:
    LTUserInfo(std::string topic, Ref<Object> strongRef, Weak<Object> weakRef)
        : topic_(std::move(topic)), strongRef_(std::move(strongRef)), weakRef_(std::move(weakRef)) {}
    static Ref<LTUserInfo> topic(std::string topic, Ref<Object> strongRef, Weak<Object> weakRef) {
        return make<LTUserInfo>(std::move(topic), std::move(strongRef), std::move(weakRef));
    }
    static Ref<LTUserInfo> topic(std::string topic) { return make<LTUserInfo>(std::move(topic), nullptr, Weak<Object>()); }
    static Ref<LTUserInfo> weakRef(Weak<Object> object) { return make<LTUserInfo>(std::string(), nullptr, std::move(object)); }

    const std::string& topic() const { return topic_; }
    void setTopic(std::string topic) { topic_ = std::move(topic); }
    const Ref<Object>& strongRef() const { return strongRef_; }
    void setStrongRef(Ref<Object> object) { strongRef_ = std::move(object); }
    const Weak<Object>& weakRef() const { return weakRef_; }
    void setWeakRef(Weak<Object> object) { weakRef_ = std::move(object); }

private:
    std::string topic_;
    Ref<Object> strongRef_;
    Weak<Object> weakRef_;
};

} // namespace zd
