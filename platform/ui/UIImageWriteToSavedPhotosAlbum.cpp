/*
 * Stores a picture's bytes as a new numbered file in the picker's pictures folder. The data passes
 * one gate after another: it must decode, its leading bytes must name a known format or it is
 * re-encoded as PNG, and then the first free number is claimed by creating the file. Failures
 * leave through one lambda, which fills the caller's error when there is one, with codes 1 to 4
 * telling the stages apart.
 */
#include "platform/ui/UIImageWriteToSavedPhotosAlbum.h"

#include "platform/foundation/Paths.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIImagePickerController.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace zd {

namespace {

constexpr const char* kErrorDomain = "UIImageWriteErrorDomain";

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view magic) {
    return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

// The extension the picker knows the picture by, read from its first bytes.
std::optional<std::string> extensionOf(std::span<const std::uint8_t> bytes) {
    if (startsWith(bytes, "\x89PNG")) return "png";
    if (startsWith(bytes, "\xFF\xD8\xFF")) return "jpg";
    if (startsWith(bytes, "GIF8")) return "gif";
    if (startsWith(bytes, "BM")) return "bmp";
    if (startsWith(bytes, "II*") || startsWith(bytes, "MM\0*")) return "tif";
    // A RIFF file carries a four-byte length after its tag, so the form name sits at offset 8, and
    // 12 bytes must be present before it can be compared.
    if (bytes.size() >= 12 && startsWith(bytes, "RIFF") && std::memcmp(bytes.data() + 8, "WEBP", 4) == 0)
        return "webp";
    return std::nullopt;
}

Error failure(int code, std::string text) { return Error::withDescription(kErrorDomain, code, std::move(text)); }

} // namespace

std::optional<std::string> UIImageWriteToSavedPhotosAlbum(std::span<const std::uint8_t> bytes,
                                                          std::optional<Error>* error) {
    auto fail = [&](Error e) -> std::optional<std::string> {
        if (error) *error = std::move(e);
        return std::nullopt;
    };
    std::optional<Error> decodeError;
    Ref<UIImage> image = UIImage::decode(bytes, 1, &decodeError);
    if (!image) return fail(decodeError.value_or(failure(1, "The data is not a picture.")));

    // A format the picker would not list is kept as PNG.
    std::optional<std::string> extension = extensionOf(bytes);
    // Declared outside the branch because content may point into this buffer until the write below
    // is done.
    std::optional<Data> converted;
    std::span<const std::uint8_t> content = bytes;
    if (!extension) {
        converted = UIImagePNGRepresentation(image);
        if (!converted) return fail(failure(2, "The picture cannot be stored."));
        content = std::span<const std::uint8_t>(converted->data(), converted->size());
        extension = "png";
    }

    const std::string folder = UIImagePickerController::picturesDirectory();
    std::error_code ignored;
    // A failure here is not reported by itself: without the folder the open below fails with
    // something other than EEXIST, and the caller gets code 3.
    std::filesystem::create_directories(folder, ignored);
    for (int number = 1; number < 100000; ++number) {
        const std::string path = Paths::join(folder, "Photo " + std::to_string(number) + "." + *extension);
        // "x": the file is made here or not at all, so a name taken
        // meanwhile is skipped rather than written over.
        std::FILE* file = std::fopen(path.c_str(), "wbx");
        if (!file) {
            // Only a taken name moves on to the next number. Another error, such as a missing
            // permission, would repeat for the other names, so it ends the search.
            if (errno == EEXIST) continue;
            return fail(failure(3, std::string("Cannot write ") + path + ": " + std::strerror(errno)));
        }
        const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
        // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed
        // write and the partial file is removed.
        const bool closed = std::fclose(file) == 0;
        if (!written || !closed) {
            std::filesystem::remove(path, ignored);
            return fail(failure(3, "Cannot write " + path));
        }
        return path;
    }
    return fail(failure(4, "No free name in " + folder));
}

} // namespace zd
