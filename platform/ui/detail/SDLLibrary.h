// SDL, loaded the first time a window is made. Linked, it would map some
// forty more shared objects at every start (its audio, X11 and Wayland
// back ends and what they bring), although headless runs and the tests
// never open a window. Only the functions the window front end calls are
// bound; SDL.h is included for its types and constants alone, so nothing
// else may call SDL directly. Main thread only.
#pragma once

#include <SDL.h>

#include <string>

namespace zd::detail {

#define ZD_SDL_FUNCTIONS(F)                                                                                            \
    F(Init)                                                                                                            \
    F(Quit)                                                                                                            \
    F(GetError)                                                                                                        \
    F(free)                                                                                                            \
    F(CreateWindow)                                                                                                    \
    F(DestroyWindow)                                                                                                   \
    F(SetWindowTitle)                                                                                                  \
    F(SetWindowSize)                                                                                                   \
    F(GetWindowSize)                                                                                                   \
    F(CreateRenderer)                                                                                                  \
    F(DestroyRenderer)                                                                                                 \
    F(GetRendererOutputSize)                                                                                           \
    F(CreateTexture)                                                                                                   \
    F(DestroyTexture)                                                                                                  \
    F(UpdateTexture)                                                                                                   \
    F(RenderClear)                                                                                                     \
    F(RenderCopyEx)                                                                                                    \
    F(RenderPresent)                                                                                                   \
    F(PollEvent)                                                                                                       \
    F(StartTextInput)                                                                                                  \
    F(StopTextInput)                                                                                                   \
    F(HasClipboardText)                                                                                                \
    F(GetClipboardText)                                                                                                \
    F(SetClipboardText)                                                                                                \
    F(GetMouseState)                                                                                                   \
    F(GetGlobalMouseState)                                                                                             \
    F(GetWindowPosition)                                                                                               \
    F(GetModState)                                                                                                     \
    F(GetNumTouchFingers)

struct SDLLibrary {
#define ZD_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
    ZD_SDL_FUNCTIONS(ZD_SDL_MEMBER)
#undef ZD_SDL_MEMBER

    // The bound library, or null when it cannot be loaded (failure() says
    // why). Only the first call tries; the library then stays for the life
    // of the process, as SDL_Quit leaves it usable for another window.
    static const SDLLibrary* load();
    static const std::string& failure();
};

} // namespace zd::detail
