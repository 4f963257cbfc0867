// InputStream: the bytes of a request body, read in pieces as they are sent.
//
// An HTTPStream reads its body through one: over bytes held in memory, or
// over a file opened when the exchange starts and measured then, so a file
// that grows meanwhile never sends more than announced. The methods are
// virtual so a wrapper (the client library's throttled body stream) can
// stand wherever a body stream is expected.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zd {

class InputStream : public Object {
public:
    enum class Status { NotOpen, Open, AtEnd, Closed, Error };

    static Ref<InputStream> withData(std::shared_ptr<const Data> data);
    static Ref<InputStream> withFile(std::string path);

    // False (with streamError()) when the bytes cannot be reached.
    virtual bool open() = 0;
    virtual void close() = 0;
    // Up to maxLength bytes into buffer: the count, 0 at the end, -1 on error.
    virtual long read(std::uint8_t* buffer, size_t maxLength) = 0;
    // Moves to offset from the start, for a body sent again; false when it cannot.
    virtual bool seek(std::uint64_t offset) = 0;
    // The number of bytes the stream holds; known once open.
    virtual std::optional<std::uint64_t> length() const = 0;
    virtual Status streamStatus() const = 0;
    virtual std::optional<Error> streamError() const = 0;
};

} // namespace zd
