// The keyring daemon of the private session (with-keyring.sh) stopped and
// started again, as the next run finds it: the login collection unlocked
// with the session's password, every other collection read back from its
// file, locked. Waits on the bus name, never on a clock alone; the new
// daemon is stopped with this object. The process's shared connection to
// the old daemon is dropped: a Keychain made afterwards is the next run's.
#pragma once

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zd::testing {

class RestartedDaemon {
public:
    RestartedDaemon() = default;

    // Called under ASSERT_NO_FATAL_FAILURE.
    void restart() {
        const char* named = std::getenv("ZD_KEYRING_DAEMON");
        const char* password = std::getenv("ZD_KEYRING_PASSWORD");
        ASSERT_TRUE(named && password) << "run through with-keyring.sh, which names its daemon and password";
        GError* error = nullptr;
        bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        ASSERT_NE(bus_, nullptr) << (error ? error->message : "");

        ASSERT_EQ(::kill(static_cast<pid_t>(std::atoi(named)), SIGTERM), 0);
        ASSERT_TRUE(waitForOwner(false)) << "the daemon never left the bus";

        const char* argv[] = {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets", nullptr};
        gint input = -1;
        const bool spawned = g_spawn_async_with_pipes(
            nullptr, const_cast<char**>(argv), nullptr,
            GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                        G_SPAWN_STDERR_TO_DEV_NULL),
            nullptr, nullptr, &pid_, &input, nullptr, nullptr, &error);
        ASSERT_TRUE(spawned) << (error ? error->message : "");
        const ssize_t written = ::write(input, password, std::strlen(password));
        ::close(input);
        ASSERT_EQ(written, static_cast<ssize_t>(std::strlen(password)));
        ASSERT_TRUE(waitForOwner(true)) << "the new daemon never took the bus name";
        secret_service_disconnect();
    }

    ~RestartedDaemon() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            g_spawn_close_pid(pid_);
        }
        if (bus_) g_object_unref(bus_);
    }

    RestartedDaemon(const RestartedDaemon&) = delete;
    RestartedDaemon& operator=(const RestartedDaemon&) = delete;

private:
    bool hasOwner() {
        GVariant* reply = g_dbus_connection_call_sync(
            bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1,
            nullptr, nullptr);
        if (!reply) return false;
        gboolean owned = false;
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
        return owned;
    }

    // A loaded machine may take its time; a daemon that has died for good
    // is caught by the bound.
    bool waitForOwner(bool owned) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (hasOwner() != owned) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    GDBusConnection* bus_ = nullptr;
    GPid pid_ = 0;
};

} // namespace zd::testing
