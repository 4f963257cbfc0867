#include "platform/ui/detail/WebEngine.h"

#include "platform/foundation/SpawnProgram.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>


namespace zd::detail {

namespace {

struct EngineState {
    bool tried = false;
    WebKitWebContext* context = nullptr;
    std::string failure;
    bool sandboxed = false;
    pid_t privateServer = 0;
    web::Host host;
};

EngineState& state() {
    static EngineState engine;
    return engine;
}

bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

void stopPrivateServer() {
    pid_t pid = state().privateServer;
    if (pid <= 0) return;
    state().privateServer = 0;
    kill(pid, SIGTERM);
    int ignored = 0;
    waitpid(pid, &ignored, 0);
}

// Starts "Xvfb -displayfd" and points DISPLAY at it. "-terminate" ends the
// server once its last client (this process and its page processes) has
// gone, so it does not outlive a process that dies without running atexit.
bool startPrivateServer(std::string& failure) {
    // Only the writing end goes to the server.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0 || fcntl(pipeFds[1], F_SETFD, 0) != 0) {
        failure = "no pipe for the private display";
        return false;
    }
    // Started with the stop signals unblocked, so that SIGTERM ends it.
    pid_t pid = 0;
    const int status = spawnProgram({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-nolisten", "tcp",
                                     "-terminate", "-screen", "0", "1280x1024x24"},
                                    &pid, {.discardOutput = true});
    close(pipeFds[1]);
    if (status != 0) {
        close(pipeFds[0]);
        failure = "no display, and Xvfb could not be started";
        return false;
    }
    state().privateServer = pid;
    std::atexit(stopPrivateServer);

    std::string number;
    pollfd readable{pipeFds[0], POLLIN, 0};
    while (poll(&readable, 1, 10000) > 0) {
        char buffer[16];
        ssize_t count = read(pipeFds[0], buffer, sizeof buffer);
        if (count <= 0) break;
        number.append(buffer, static_cast<size_t>(count));
        if (number.find('\n') != std::string::npos) break;
    }
    close(pipeFds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) {
        stopPrivateServer();
        failure = "the private Xvfb did not report a display";
        return false;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

// The engine's sandbox is bubblewrap with fresh namespaces; a container
// that forbids them would make every page process fail to start.
bool machineAllowsSandbox() {
    gchar* argv[] = {const_cast<gchar*>("bwrap"), const_cast<gchar*>("--ro-bind"), const_cast<gchar*>("/"),
                     const_cast<gchar*>("/"),     const_cast<gchar*>("--unshare-all"),
                     const_cast<gchar*>("true"),  nullptr};
    gint status = -1;
    GError* error = nullptr;
    gboolean ran = g_spawn_sync(nullptr, argv, nullptr,
                                GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                                nullptr, nullptr, nullptr, nullptr, &status, &error);
    if (error) g_error_free(error);
    return ran && g_spawn_check_wait_status(status, nullptr);
}

void start(EngineState& engine) {
    if (!hasDisplay() && !startPrivateServer(engine.failure)) return;
    // The accessibility bridge would look for a session bus and wait for it.
    setenv("NO_AT_BRIDGE", "1", 0);
    if (!gtk_init_check(nullptr, nullptr)) {
        engine.failure = "GTK could not open the display";
        return;
    }
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    engine.context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    engine.sandboxed = machineAllowsSandbox();
    webkit_web_context_set_sandbox_enabled(engine.context, engine.sandboxed);
    if (!engine.sandboxed) WebEngine::log("Web pages run without the engine's sandbox: this machine cannot make one");
    webkit_web_context_set_cache_model(engine.context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
}

} // namespace

WebKitWebContext* WebEngine::context() {
    EngineState& engine = state();
    if (!engine.tried) {
        engine.tried = true;
        start(engine);
        if (!engine.context) log("The web engine is off: " + engine.failure);
    }
    return engine.context;
}

const std::string& WebEngine::startFailure() { return state().failure; }

bool WebEngine::isSandboxed() { return state().sandboxed; }

void WebEngine::setHost(const web::Host& host) { state().host = host; }

void WebEngine::log(const std::string& line) {
    if (state().host.log) state().host.log(line);
}

} // namespace zd::detail
