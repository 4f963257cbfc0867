// UIImageWriteToSavedPhotosAlbum: keeps a picture in the person's photo
// library, the pictures folder the image picker lists.
//
// It takes the picture's own bytes, as downloaded, and writes them only
// when they decode as an image within UIImage's pixel limit, so nothing
// that is not a picture lands in the folder. Each picture gets a new name
// ("Photo 1.jpg", "Photo 2.jpg" ...); an existing file is never written over.
#pragma once

#include "platform/foundation/Error.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zd {

// The path written, or nullopt with *error set.
std::optional<std::string> UIImageWriteToSavedPhotosAlbum(std::span<const std::uint8_t> bytes,
                                                          std::optional<Error>* error = nullptr);

} // namespace zd
