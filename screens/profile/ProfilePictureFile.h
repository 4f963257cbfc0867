// The picture an upload sends, as a PNG file of its own in the temporary
// folder. The file is created exclusively under a random name, so a name
// another program placed there first (a link elsewhere) is never written
// through; the sender removes it when its upload has ended.
#pragma once

#include "platform/foundation/Object.h"

#include <string>

namespace zd {

class UIImage;

// The file's path, or "" when the picture could not be written.
std::string writeUploadPicture(const Ref<UIImage>& image);
// Removes the file, if any, and forgets its path.
void removeUploadPicture(std::string& path);

} // namespace zd
