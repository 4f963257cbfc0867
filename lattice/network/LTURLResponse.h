// The response processors of the cached loader: what turns the bytes a load
// delivered into the result a request's delegates read, or rejects them.
//
// A processor is set as a request's response(); the loader calls it once per
// request it serves, with the HTTP response (none when the cache answered)
// and the data: bytes, or an image when the memory image cache answered,
// or bytes with their image when the loader decoded them in the background.
// LTURLDataResponse keeps the bytes; LTURLImageResponse decodes an image
// (within the graphics platform's pixel limit) and feeds the memory cache.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <optional>
#include <variant>

namespace zd {

class HTTPURLResponse;
class LTURLRequest;
class UIImage;

// Bytes a load delivered together with the image decoded from them off the
// main thread (none when they are no image): the image processor uses it
// instead of decoding again.
struct LTURLDecodedBytes {
    std::shared_ptr<const Data> bytes;
    Ref<UIImage> image;
};

using LTURLResponseData = std::variant<std::monostate, std::shared_ptr<const Data>, Ref<UIImage>, LTURLDecodedBytes>;

class LTURLResponse {
public:
    virtual ~LTURLResponse() = default;
    // An error rejects the data; nullopt accepts it.
    virtual std::optional<Error> request(LTURLRequest& request, const HTTPURLResponse* response,
                                         const LTURLResponseData& data) = 0;
};

class LTURLDataResponse : public Object, public LTURLResponse {
public:
    std::optional<Error> request(LTURLRequest& request, const HTTPURLResponse* response,
                                 const LTURLResponseData& data) override;
    const std::shared_ptr<const Data>& data() const { return data_; }

private:
    std::shared_ptr<const Data> data_;
};

inline constexpr const char* LTURLImageResponseErrorDomain = "LTURLImageResponseErrorDomain";
inline constexpr std::int64_t LTURLImageResponseUndecodableError = 101;

class LTURLImageResponse : public Object, public LTURLResponse {
public:
    std::optional<Error> request(LTURLRequest& request, const HTTPURLResponse* response,
                                 const LTURLResponseData& data) override;
    const Ref<UIImage>& image() const { return image_; }

private:
    Ref<UIImage> image_;
};

} // namespace zd
