// Serves GLib's default main context from the main run loop.
//
// The web engine and the location service are GLib libraries: their
// sockets, timers and replies arrive through GLib's default main context,
// which nothing else in the application runs. While at least one user holds
// a GLibPump::Hold, a repeating timer on the main run loop (common modes)
// dispatches whatever the context has ready. The pump starts with the first
// hold and stops with the last, so a program that never makes a web view or
// asks for a location never runs it. Main thread only.
#pragma once

namespace zd::detail {

class GLibPump {
public:
    // Keeps the pump running for as long as it lives.
    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };

    // Dispatches what the context has ready now, without waiting.
    static void dispatchPending();
    // Waits on the GLib context alone until `done` answers true or the
    // seconds have passed; false on time-out. The application's own run
    // loop does not run meanwhile (a synchronous call into the engine).
    static bool waitFor(bool (*done)(void*), void* context, double seconds);
};

} // namespace zd::detail
