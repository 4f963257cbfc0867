// The picture an upload sends, as a PNG file of its own in the program's
// private scratch folder (writeScratchPicture); the sender removes it when
// its upload has ended, and what a killed run leaves is swept at the next
// start.
#pragma once

#include "platform/foundation/Object.h"

#include <string>

namespace zd {

class UIImage;

// The file's path, or "" when the picture could not be written (the person
// has been told so, writePictureForUpload).
std::string writeUploadPicture(const Ref<UIImage>& image);
// Removes the file, if any, and forgets its path.
void removeUploadPicture(std::string& path);

} // namespace zd
