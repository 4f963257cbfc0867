/*
 * Finds SDL at run time and fills the function table that the window front end calls through.
 * load() binds once and keeps the outcome, good or bad, in one static state, which failure() reads
 * for its message.
 */
#include "platform/ui/detail/SDLLibrary.h"

#include <dlfcn.h>

#include <type_traits>

namespace zd::detail {

namespace {

// SDL 2 has kept this name for all its releases.
constexpr const char* kLibraryName = "libSDL2-2.0.so.0";

struct LoaderState {
    bool tried = false;
    bool loaded = false;
    SDLLibrary library;
    std::string failure;
};

LoaderState& state() {
    static LoaderState loader;
    return loader;
}

bool bind(SDLLibrary& library, std::string& failure) {
    // The handle is not closed, because the bound pointers lead into the library.
    void* handle = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = ::dlerror();
        failure = error ? error : kLibraryName;
        return false;
    }
    bool complete = true;
    auto find = [&](auto& function, const char* symbol) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, symbol));
        // One missing function makes the whole library unusable; the search goes on, but the
        // message names the first one missing.
        if (!function && complete) {
            complete = false;
            failure = std::string(kLibraryName) + " has no " + symbol;
        }
    };
#define ZD_SDL_BIND(name) find(library.name, "SDL_" #name);
    ZD_SDL_FUNCTIONS(ZD_SDL_BIND)
#undef ZD_SDL_BIND
    return complete;
}

} // namespace

const SDLLibrary* SDLLibrary::load() {
    LoaderState& loader = state();
    if (!loader.tried) {
        loader.tried = true;
        loader.loaded = bind(loader.library, loader.failure);
    }
    return loader.loaded ? &loader.library : nullptr;
}

const std::string& SDLLibrary::failure() { return state().failure; }

} // namespace zd::detail
