// MPMoviePlayerController: plays a movie by handing it to the desktop.
//
// There is no player inside the application: play() gives the movie's URL
// to xdg-open as one argument (no shell), which starts whatever player the
// desktop has for it. Only http, https and file URLs are handed out. Like
// every other program, the opener is started only under a window front end;
// headless runs and tests record the command line (UITestDriver).
#pragma once

#include "platform/foundation/Object.h"
#include "platform/net/URL.h"

namespace zd {

class MPMoviePlayerController : public Object {
public:
    explicit MPMoviePlayerController(URL contentURL);

    const URL& contentURL() const { return contentURL_; }
    void setContentURL(URL url) { contentURL_ = std::move(url); }

    // False when the URL is not one to hand out or the opener did not start.
    bool play();
    // The desktop's player runs on its own; there is nothing to stop here.
    void stop() {}

private:
    URL contentURL_;
};

} // namespace zd
