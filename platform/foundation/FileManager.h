// FileManager: the file operations the application needs, with errors it
// can show.
//
// Every operation reports failure by returning false (or nullopt) and, when
// asked, an Error in ErrorDomain whose code is the errno value and whose
// description names the path. Copy and move refuse to replace an existing
// destination. writeAtomically() never leaves a half-written file behind:
// it writes a temporary file beside the target, flushes it to disk and
// renames it over the target.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

class FileManager {
public:
    static constexpr const char* ErrorDomain = "PosixErrorDomain";
    // Temporary files of writeAtomically() carry this after the target name.
    static constexpr std::string_view TemporarySuffix = ".tmp-";

    static bool fileExists(const std::string& path, bool* isDirectory = nullptr);
    static bool createDirectory(const std::string& path, bool withIntermediates, Error* error = nullptr,
                                unsigned mode = 0700);
    static bool copyItem(const std::string& from, const std::string& to, Error* error = nullptr);
    static bool moveItem(const std::string& from, const std::string& to, Error* error = nullptr);
    // Renames a file that cannot be used to "<path>.<label>-<local time>",
    // adding "-2", "-3"... when an earlier one took that name, so nothing
    // kept aside before is replaced; answers the new path.
    static std::optional<std::string> moveItemAside(const std::string& path, std::string_view label,
                                                    Error* error = nullptr);
    // Removes a file, or a folder with everything in it.
    static bool removeItem(const std::string& path, Error* error = nullptr);

    // Names in the folder (no "." or ".."), sorted.
    static std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path,
                                                                       Error* error = nullptr);
    static std::optional<std::uint64_t> fileSize(const std::string& path, Error* error = nullptr);
    // The total size of the files in a folder and below it.
    static std::optional<std::uint64_t> directorySize(const std::string& path, Error* error = nullptr);
    static std::optional<Date> modificationDate(const std::string& path, Error* error = nullptr);
    static bool setModificationDate(const std::string& path, Date date, Error* error = nullptr);

    static std::optional<Data> contentsOfFile(const std::string& path, Error* error = nullptr);
    static bool writeAtomically(const std::string& path, std::string_view bytes, unsigned mode = 0600,
                                Error* error = nullptr);

    // A path in the temporary folder that no file has, e.g. "/tmp/zendrel-3fa9c1d2e07b4a61".
    static std::string uniqueTemporaryPath(std::string_view prefix = "zendrel");
    // Creates a new empty file (mode 0600) in the temporary folder under a
    // name nobody else can take first; its path.
    static std::optional<std::string> createTemporaryFile(std::string_view prefix = "zendrel", Error* error = nullptr);
};

} // namespace zd
