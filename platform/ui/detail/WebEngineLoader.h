// Loads the web engine module (see WebEngineModule.h) the first time a web
// view asks for it, from the program's library folder (Bundle), and keeps
// it for the life of the process. Main thread only.
#pragma once

#include "platform/ui/detail/WebEngineModule.h"

#include <string>

namespace zd::detail {

class WebEngineLoader {
public:
    // The module's engine; null when the module cannot be loaded, and then
    // failure() says why. Only the first call tries.
    static web::Engine* engine();
    static const std::string& failure();
    // Where the module is looked for.
    static std::string modulePath();
};

} // namespace zd::detail
