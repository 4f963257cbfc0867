#include "screens/profile/ProfilePictureFile.h"

#include "platform/foundation/Paths.h"
#include "platform/foundation/Random.h"
#include "platform/graphics/UIImage.h"

#include <cstdio>
#include <filesystem>

namespace zd {

std::string writeUploadPicture(const Ref<UIImage>& image) {
    if (!image) return {};
    std::optional<Data> bytes = UIImagePNGRepresentation(image);
    if (!bytes) return {};
    for (int attempt = 0; attempt < 16; ++attempt) {
        const auto number = static_cast<std::uint32_t>(Random::uint64());
        std::string path = Paths::join(Paths::temporaryDirectory(), "image-" + std::to_string(number) + ".png");
        std::FILE* file = std::fopen(path.c_str(), "wbx");
        if (!file) continue;
        bool written = std::fwrite(bytes->data(), 1, bytes->size(), file) == bytes->size();
        written = std::fclose(file) == 0 && written;
        if (written) return path;
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return {};
    }
    return {};
}

void removeUploadPicture(std::string& path) {
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    path.clear();
}

} // namespace zd
