/*
 * Checks a movie URL's scheme and characters, then passes its text to an external opener and
 * returns that launch's result.
 */
#include "platform/ui/MPMoviePlayerController.h"

#include "platform/foundation/Log.h"
#include "platform/ui/detail/ExternalProgram.h"

#include <algorithm>

namespace zd {

MPMoviePlayerController::MPMoviePlayerController(URL contentURL) : contentURL_(std::move(contentURL)) {}

bool MPMoviePlayerController::play() {
    const std::string& scheme = contentURL_.scheme();
    const std::string& text = contentURL_.absoluteString();
    const bool playable = scheme == "http" || scheme == "https" || scheme == "file";
    // Without the unsigned cast, bytes above 0x7f would be negative where char is signed and count
    // as control characters.
    const bool clean = std::none_of(text.begin(), text.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    // The empty test must precede text[0]; a leading dash could be read as an option.
    if (!playable || !clean || text.empty() || text[0] == '-') {
        zlog("Not playing a movie from a URL that is not http, https or file");
        return false;
    }
    return detail::launchExternalProgram({"xdg-open", text});
}

} // namespace zd
