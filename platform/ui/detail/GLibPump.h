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

    // Dispatches what the context has ready now, without waiting. The
    // program never waits on the context itself: what the engine or the
    // location service answers comes through a callback.
    static void dispatchPending();
};

} // namespace zd::detail
