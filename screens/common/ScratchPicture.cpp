#include "screens/common/ScratchPicture.h"

#include "platform/foundation/Locale.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/UIAlertView.h"

#include <cstdio>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace zd {

std::string writeScratchPicture(const Data& bytes, std::string_view extension) {
    static std::mt19937 generator{std::random_device{}()};
    const std::filesystem::path folder = Paths::scratchDirectory();
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, code);
    if (code) return {};
    for (int attempt = 0; attempt < 16; ++attempt) {
        auto name = "image-" + std::to_string(std::uniform_int_distribution<std::uint32_t>()(generator)) + "." +
                    std::string(extension);
        std::string path = (folder / name).string();
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        std::FILE* file = ::fdopen(fd, "wb");
        if (!file) {
            ::close(fd);
            std::filesystem::remove(path, code);
            return {};
        }
        bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        written = std::fclose(file) == 0 && written;
        if (written) return path;
        std::filesystem::remove(path, code);
        return {};
    }
    return {};
}

std::string writePictureForUpload(const std::optional<Data>& bytes, std::string_view extension) {
    std::string path = bytes ? writeScratchPicture(*bytes, extension) : std::string();
    if (!path.empty()) return path;
    auto alert = make<UIAlertView>(localizedString("Error"), localizedString("The picture could not be saved for uploading."),
                                   Weak<UIAlertViewDelegate>(), localizedString("OK"));
    alert->show();
    return {};
}

} // namespace zd
