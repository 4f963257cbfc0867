#include "net/NKInputStream.h"

#include "net/NKHTTPRequest.h"

namespace zd {

namespace {

// Serialises the accounting of body reads across all requests, so that two
// reads cannot both take what is left of one window.
std::mutex& readLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

Ref<NKInputStream> NKInputStream::inputStreamWithFileAtPath(std::string path, const Ref<NKHTTPRequest>& request) {
    return make<NKInputStream>(InputStream::withFile(std::move(path)), request);
}

Ref<NKInputStream> NKInputStream::inputStreamWithData(std::shared_ptr<const Data> data,
                                                      const Ref<NKHTTPRequest>& request) {
    return make<NKInputStream>(InputStream::withData(std::move(data)), request);
}

NKInputStream::NKInputStream(Ref<InputStream> stream, Weak<NKHTTPRequest> request)
    : stream_(std::move(stream)), request_(std::move(request)) {}

long NKInputStream::read(std::uint8_t* buffer, size_t maxLength) {
    {
        std::lock_guard lock(readLock());
        if (NKHTTPRequest::isBandwidthThrottled() && NKHTTPRequest::maxBandwidthPerSecond() > 0) {
            unsigned long allowed = NKHTTPRequest::maxUploadReadLength();
            // Never a read of nothing: that would end the body.
            if (maxLength >= allowed) maxLength = allowed == 0 ? 1 : allowed;
        }
        NKHTTPRequest::incrementBandwidthUsedInLastSecond(static_cast<unsigned long>(maxLength));
    }
    // Outside the read lock: the request takes its own lock, which other
    // threads may hold while they wait for this one.
    if (Ref<NKHTTPRequest> owner = request_.lock()) owner->performThrottling();
    return stream_->read(buffer, maxLength);
}

bool NKInputStream::open() { return stream_->open(); }
void NKInputStream::close() { stream_->close(); }
bool NKInputStream::seek(std::uint64_t offset) { return stream_->seek(offset); }
std::optional<std::uint64_t> NKInputStream::length() const { return stream_->length(); }
InputStream::Status NKInputStream::streamStatus() const { return stream_->streamStatus(); }
std::optional<Error> NKInputStream::streamError() const { return stream_->streamError(); }

} // namespace zd
