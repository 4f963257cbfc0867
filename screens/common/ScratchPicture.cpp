/*
 * Writes picture bytes to a fresh scratch file and returns its path, or an empty string on
 * failure; a second function adds an alert.
 */
#include "screens/common/ScratchPicture.h"

#include "platform/foundation/Locale.h"
#include "platform/foundation/ScratchFolder.h"
#include "platform/ui/UIAlertView.h"

#include <cstdio>
#include <optional>

#include <unistd.h>

namespace zd {

std::string writeScratchPicture(const Data& bytes, std::string_view extension) {
    std::optional<ScratchFolder::File> made =
        ScratchFolder::createFile(ScratchFolder::PicturePrefix, "." + std::string(extension));
    if (!made) return {};
    std::FILE* file = ::fdopen(made->descriptor, "wb");
    // Once fdopen succeeds the stream owns the descriptor and fclose closes it; only on failure is
    // it closed by hand.
    if (!file) {
        ::close(made->descriptor);
        ::unlink(made->path.c_str());
        return {};
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that it runs even after a short write; it flushes buffered bytes, so
    // a full disk may show only here.
    written = std::fclose(file) == 0 && written;
    if (written) return made->path;
    ::unlink(made->path.c_str());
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
