// ScratchFolder: the program's own folder for temporary files (a picture on
// its way up, an upload's body), Paths::scratchDirectory().
//
// The caches folder may be shared with other programs (ZENDREL_CACHES_DIR
// naming one's own cache root), so the folder carries the program's name,
// and it is used only when it is a real folder of this user: a symbolic
// link in its place is refused, never followed, and the folder's mode
// (0700) is set on the folder opened, not through a path. Files are made in
// it exclusively (0600) under a random name with the program's prefixes;
// the start-up sweep removes only such files (regular files of this user)
// and leaves everything else, the folder included. It runs before the
// program makes any file there, so what the current run writes is never
// swept.
//
//   if (auto file = ScratchFolder::createFile(ScratchFolder::PicturePrefix, ".png")) {
//       ... write to file->descriptor, close it, upload file->path ...
//   }
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zd {

class ScratchFolder {
public:
    // The names the program gives its files; the sweep removes no other.
    static constexpr std::string_view PicturePrefix = "image-";
    static constexpr std::string_view RequestBodyPrefix = "NKHTTPRequest-";

    struct File {
        std::string path;
        int descriptor = -1; // open for writing; the caller closes it
    };

    // A new empty file named prefix, a random number and suffix, made in the
    // folder (made first when missing); nullopt with errno set when the
    // folder is not this user's own real folder or no file could be made.
    static std::optional<File> createFile(std::string_view prefix, std::string_view suffix);

    // Removes the files a run left (a killed one, or one that never got to
    // remove them): only regular files of this user named with one of the
    // prefixes above. Called once at start-up, before anything writes there.
    static void sweep();
};

} // namespace zd
