// A person at the keyring daemon's own prompts, for tests that run with a
// private keyring and a private display (with-keyring.sh around
// with-display.sh): every prompt that shows is answered the same way, with a
// collection's password or by refusing, until this object goes; a held
// person lets each prompt wait until released, as a person takes a while. The daemon
// of with-keyring.sh started before the display existed, so the display is
// first named to the bus for the prompter it starts.
#pragma once

#define SECRET_API_SUBJECT_TO_CHANGE // as LockedCollection.h, whichever comes first
#include <libsecret/secret.h> // and with it the bus calls
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace zd::testing {

class KeyringPerson {
public:
    // Called under ASSERT_NO_FATAL_FAILURE: "unlock" with a password, or
    // "refuse". A held person leaves every prompt up until release().
    void start(const std::string& how, const std::string& password = {}, bool held = false) {
        const char* display = std::getenv("DISPLAY");
        ASSERT_TRUE(display && *display) << "run with a display (with-display.sh) for the keyring's prompts";
        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        ASSERT_NE(bus, nullptr) << (error ? error->message : "");
        GVariantBuilder environment;
        g_variant_builder_init(&environment, G_VARIANT_TYPE("a{ss}"));
        g_variant_builder_add(&environment, "{ss}", "DISPLAY", display);
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "UpdateActivationEnvironment", g_variant_new("(a{ss})", &environment), nullptr, G_DBUS_CALL_FLAGS_NONE,
            -1, nullptr, &error);
        g_object_unref(bus);
        ASSERT_NE(reply, nullptr) << (error ? error->message : "");
        g_variant_unref(reply);

        const char* script = std::getenv("ZD_KEYRING_PERSON");
        ASSERT_TRUE(script) << "run through with-keyring.sh, which names the script that answers prompts";
        char logName[] = "/tmp/zd-keyring-person.XXXXXX";
        const int log = ::mkstemp(logName);
        ASSERT_GE(log, 0);
        ::close(log);
        log_ = logName;
        if (held) {
            hold_ = log_ + ".hold";
            std::ofstream(hold_).put('\n');
        }
        pid_ = ::fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            // A group of its own, so its xdotool goes with it.
            ::setpgid(0, 0);
            ::execl("/bin/sh", "sh", script, log_.c_str(), how.c_str(), password.c_str(), hold_.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::setpgid(pid_, pid_);
    }

    // How many prompts were answered since start().
    int promptsAnswered() const {
        std::ifstream in(log_);
        std::string line;
        int count = 0;
        while (std::getline(in, line)) ++count;
        return count;
    }

    // A held person answers the prompt that is up, and every later one.
    void release() {
        if (!hold_.empty()) ::unlink(hold_.c_str());
    }

    // Leaves the prompts unanswered from now on; start() may follow.
    void stop() {
        if (pid_ > 0) {
            ::kill(-pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = 0;
        if (!log_.empty()) ::unlink(log_.c_str());
        log_.clear();
        release();
        hold_.clear();
    }

    KeyringPerson() = default;
    ~KeyringPerson() { stop(); }
    KeyringPerson(const KeyringPerson&) = delete;
    KeyringPerson& operator=(const KeyringPerson&) = delete;

private:
    pid_t pid_ = 0;
    std::string log_;
    std::string hold_;
};

} // namespace zd::testing
