/*
 * Loads the web engine's shared module on the first request and keeps the resulting engine, or the
 * reason there is none, for the rest of the process. A load passes three steps, opening the
 * library, finding its entry point and calling it with the host's log function, and the first to
 * fail leaves its reason in the shared state.
 */
#include "platform/ui/detail/WebEngineLoader.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

#include <dlfcn.h>

namespace zd::detail {

namespace {

struct LoaderState {
    bool tried = false;
    web::Engine* engine = nullptr;
    std::string failure;
};

LoaderState& state() {
    static LoaderState loader;
    return loader;
}

// The line goes in as an argument, so a percent sign in it is not read as a format.
void logFromModule(const std::string& line) { zlog("%s", line.c_str()); }

void load(LoaderState& loader) {
    const std::string path = WebEngineLoader::modulePath();
    // Local: the engine's symbols stay its own. Never closed, since the
    // engine's libraries keep threads and handlers that outlive any page.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* error = ::dlerror();
        loader.failure = "its module could not be loaded (" + std::string(error ? error : path) + ")";
        return;
    }
    auto entry = reinterpret_cast<web::EntryPoint>(::dlsym(module, web::kEntryPoint));
    if (!entry) {
        loader.failure = "its module " + path + " is from another build";
        return;
    }
    web::Host host;
    host.log = logFromModule;
    loader.engine = entry(host);
    if (!loader.engine) loader.failure = "its module did not start";
}

} // namespace

web::Engine* WebEngineLoader::engine() {
    LoaderState& loader = state();
    if (!loader.tried) {
        // Set before loading, so a failed load is neither tried nor logged again.
        loader.tried = true;
        load(loader);
        if (!loader.engine) zlog("The web engine is off: %s", loader.failure.c_str());
    }
    return loader.engine;
}

// Does not start a load: empty until engine() has been called and failed.
const std::string& WebEngineLoader::failure() { return state().failure; }

std::string WebEngineLoader::modulePath() {
    return Paths::join(Bundle::main().libraryPath(), std::string(web::kModuleName) + ".so");
}

} // namespace zd::detail
