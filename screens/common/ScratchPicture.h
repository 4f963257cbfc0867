// A picture on its way up (an attachment, an avatar, an album photo), as a
// file of its own "image-N.<extension>" in the program's scratch folder
// (ScratchFolder): the folder is the person's alone (0700), the file
// readable by the person alone (0600), and what a killed run leaves there
// is swept at the next start. The file is created exclusively under a
// random name, in the folder opened without following a link, so a name
// placed there first (a link elsewhere) is never written through. The
// sender removes it when its upload has ended.
#pragma once

#include "platform/foundation/Value.h"

#include <string>
#include <string_view>

namespace zd {

// The file's path, or "" when it could not be written.
std::string writeScratchPicture(const Data& bytes, std::string_view extension);

// Tells the person, in an "Error" alert, that the picture picked for an
// upload could not be written (a full disk, say), as nothing else would.
void showPictureNotSavedAlert();

} // namespace zd
