// Paths: where the application keeps its files.
//
// Documents hold what the user would miss (the forum store), caches what can
// be fetched again, the config folder the user defaults; each follows the XDG
// variables and can be pointed elsewhere: one folder each, or all below
// $ZENDREL_HOME (which every test run sets to a folder of the build tree).
// The folders are made by whoever writes there, not here.
//
//   documents  $ZENDREL_DOCUMENTS_DIR, $ZENDREL_HOME/documents, $XDG_DATA_HOME/zendrel, ~/.local/share/zendrel
//   caches     $ZENDREL_CACHES_DIR,    $ZENDREL_HOME/caches,    $XDG_CACHE_HOME/zendrel, ~/.cache/zendrel
//   config     $ZENDREL_CONFIG_DIR,    $ZENDREL_HOME/config,    $XDG_CONFIG_HOME/zendrel, ~/.config/zendrel
//   library    $ZENDREL_LIBRARY_DIR,   $ZENDREL_HOME/library,   $XDG_STATE_HOME/zendrel, ~/.local/state/zendrel
//   temporary  $TMPDIR, else /tmp
//   scratch    <caches>/zendrel-scratch: the program's own temporary files (a
//              picked photo on its way up), which no other user's program
//              can reach; what a run leaves there is swept at the next start
//              (ScratchFolder makes the files and sweeps them)
#pragma once

#include <string>
#include <string_view>

namespace zd {

class Paths {
public:
    static std::string documentsDirectory();
    static std::string cachesDirectory();
    static std::string configDirectory();
    // The program's own state that the user never handles as documents
    // (the analytics hit store).
    static std::string libraryDirectory();
    static std::string temporaryDirectory();
    static std::string scratchDirectory();
    // The home folder ($HOME, else the password database's entry).
    static std::string homeDirectory();

    // base + "/" + component, without doubling the slash; an absolute
    // component is still appended, never substituted.
    static std::string join(std::string_view base, std::string_view component);
    static std::string lastComponent(std::string_view path);
    static std::string deletingLastComponent(std::string_view path);
    // The extension without its dot, or empty.
    static std::string extension(std::string_view path);
};

} // namespace zd
