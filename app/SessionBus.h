// SessionBus: a D-Bus session bus of the program's own, for runs where none
// is known.
//
// With no session bus named (no DBUS_SESSION_BUS_ADDRESS and no bus socket
// in XDG_RUNTIME_DIR) but an X display, the first library to want the bus
// (the keychain, the accessibility bridge) would launch one through the
// display, and that bus, with the keyring daemon and accessibility launcher
// it starts, would stay after the program ends. Instead the program starts
// a bus for its run, in a process group of its own, names it in its
// environment before any library looks, and ends the group (the bus and
// every service the bus started) when it ends.
#pragma once

#include <memory>
#include <string>

#include <sys/types.h>

namespace zd {

class SessionBus {
public:
    // A bus for this run, or nullptr when one is already known, when there
    // is no display to launch one through, or when none could be started
    // (which is logged; libraries then work without a bus).
    static std::unique_ptr<SessionBus> startIfNeeded();

    // Ends the bus and what it started.
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    const std::string& address() const { return address_; }

private:
    SessionBus(pid_t pid, std::string address) : pid_(pid), address_(std::move(address)) {}

    pid_t pid_;
    std::string address_;
};

} // namespace zd
