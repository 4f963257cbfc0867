// A picture on its way up (an attachment, an avatar, an album photo), as a
// file of its own "image-N.<extension>" in the program's scratch folder
// (ScratchFolder): the folder is the person's alone (0700), the file
// readable by the person alone (0600), and what a killed run leaves there
// is swept at the next start. The file is created exclusively under a
// random name, in the folder opened without following a link, so a name
// placed there first (a link elsewhere) is never written through. The
// sender removes it when its upload has ended. Every upload writes through
// writePictureForUpload, so each tells the person alike when it cannot.
#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace zd {

// The file's path, or "" when it could not be written.
std::string writeScratchPicture(const Data& bytes, std::string_view extension);

// As writeScratchPicture, for a picture the person picked to upload (no
// bytes: it could not be encoded). When it cannot be written (a full disk,
// say) the person is told in an "Error" alert, as nothing else would say
// why nothing was sent, and the answer is "".
std::string writePictureForUpload(const std::optional<Data>& bytes, std::string_view extension);

} // namespace zd
