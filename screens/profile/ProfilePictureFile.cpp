/*
 * Writes a picture as a PNG file for one upload and later deletes it; a null picture gives an
 * empty path, and a failed delete is ignored.
 */
#include "screens/profile/ProfilePictureFile.h"

#include "platform/graphics/UIImage.h"
#include "screens/common/ScratchPicture.h"

#include <filesystem>

namespace zd {

std::string writeUploadPicture(const Ref<UIImage>& image) {
    if (!image) return {};
    std::optional<Data> bytes = UIImagePNGRepresentation(image);
    return writePictureForUpload(bytes, "png");
}

void removeUploadPicture(std::string& path) {
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    path.clear();
}

} // namespace zd
