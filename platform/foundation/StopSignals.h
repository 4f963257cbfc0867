// StopSignals: SIGINT and SIGTERM read from a descriptor instead of handled.
//
// open() blocks both signals in the calling thread and answers a signalfd
// that reports them, so a stop runs as ordinary work on a run loop rather
// than inside a signal handler. Call it before any other thread exists:
// threads inherit the mask, and only the descriptor then sees the signals.
// A blocked mask would also pass to every program the process starts and
// keep SIGTERM from stopping them, so open() registers an at-fork handler
// that gives each forked child the default mask (libraries start their
// helpers with fork and exec: the D-Bus launcher a keyring lookup starts,
// for one). Code that starts programs with posix_spawn sets the mask in the
// spawn attributes itself.
#pragma once

namespace zd {

class StopSignals {
public:
    // The signalfd (close-on-exec, non-blocking), or -1 with errno set.
    static int open();
};

} // namespace zd
