// NKInputStream: a request body stream that takes part in the bandwidth
// account.
//
// The engine sends every request body through one, over the body's bytes or
// its file. Each read is counted into the shared account and, while a limit
// is in force, cut to what the current window still allows, and the
// owning request's stream is paused or resumed by the account. Everything
// else is passed to the wrapped stream.
#pragma once

#include "platform/net/InputStream.h"

#include <mutex>

namespace zd {

class NKHTTPRequest;

class NKInputStream final : public InputStream {
public:
    static Ref<NKInputStream> inputStreamWithFileAtPath(std::string path, const Ref<NKHTTPRequest>& request);
    static Ref<NKInputStream> inputStreamWithData(std::shared_ptr<const Data> data, const Ref<NKHTTPRequest>& request);

    NKInputStream(Ref<InputStream> stream, Weak<NKHTTPRequest> request);

    const Ref<InputStream>& stream() const { return stream_; }
    void setStream(Ref<InputStream> stream) { stream_ = std::move(stream); }
    Ref<NKHTTPRequest> request() const { return request_.lock(); }

    bool open() override;
    void close() override;
    long read(std::uint8_t* buffer, size_t maxLength) override;
    bool seek(std::uint64_t offset) override;
    std::optional<std::uint64_t> length() const override;
    Status streamStatus() const override;
    std::optional<Error> streamError() const override;

private:
    Ref<InputStream> stream_;
    Weak<NKHTTPRequest> request_;
};

} // namespace zd
