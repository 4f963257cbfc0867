// The web engine behind UIWebView: GTK and WebKitGTK, started on first use.
// Part of the web engine module (see WebEngineModule.h), never of the
// program itself.
//
// Starting needs a display. With none in the environment (a headless run
// without Xvfb around it) the engine starts a private Xvfb that ends with
// the process, so pages still render off-screen; without Xvfb installed, or
// when GTK cannot open the display, the engine stays off and every web view
// fails its loads with startFailure(). The page processes run in the
// engine's own sandbox when the machine can make one (bubblewrap and user
// namespaces); otherwise they run without and a line is logged once. TLS
// certificate errors fail the load. Main thread only.
#pragma once

#include "platform/ui/detail/WebEngineModule.h"

#include <string>

typedef struct _WebKitWebContext WebKitWebContext;

namespace zd::detail {

class WebEngine {
public:
    // The shared context, starting the engine on the first call; null when
    // it cannot start.
    static WebKitWebContext* context();
    // Why the engine is off; empty while it runs or before it was asked.
    static const std::string& startFailure();
    // Whether the page processes are sandboxed.
    static bool isSandboxed();
    // Lines go to the program's log through what it lent the module.
    static void setHost(const web::Host& host);
    static void log(const std::string& line);
};

} // namespace zd::detail
