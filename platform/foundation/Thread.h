// Thread: a named thread that runs its own run loop until stopped.
//
// The HTTP client's network thread is one of these: work reaches it through
// runLoop().perform(...), and it keeps serving its loop in the default mode
// until stop().
#pragma once

#include "platform/foundation/Object.h"

#include <string>

namespace zd {

class RunLoop;

class Thread : public Object {
public:
    explicit Thread(std::string name);
    ~Thread() override; // stops and joins

    void start();
    // The thread's loop; valid once start() has returned.
    RunLoop& runLoop();
    void stop();
    void join();
    const std::string& name() const { return name_; }

private:
    std::string name_;
    struct Impl;
    std::shared_ptr<Impl> impl_; // shared with the running thread
};

} // namespace zd
