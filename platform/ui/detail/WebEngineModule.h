// What UIWebView and the web engine module say to each other.
//
// The engine (GTK, WebKitGTK and what they bring: a script engine, media
// and speech libraries, well over a hundred shared objects) lives in a
// module of its own, zendrel-web.so, that the program loads the first time
// a web view is made (detail/WebEngineLoader); a program that shows no web
// page never maps it. The module links none of the project's libraries, so
// nothing in it is a second copy of the program's state: the two sides
// speak only through the classes below, in standard types. Any change here
// changes kEntryPoint, so a module left over from another build is refused
// instead of misread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zd::detail::web {

// The symbol the module exports, with the interface's version in its name.
inline constexpr const char* kEntryPoint = "zd_web_engine_module_v5";
// The module's file, in the program's library folder.
inline constexpr const char* kModuleName = "zendrel-web";

struct PageRequest {
    std::string url;
    std::string method = "GET";
    std::vector<std::pair<std::string, std::string>> headers;
};

// Why a load failed, in the terms UIWebView reports it.
enum class FailureKind {
    Cancelled,
    CannotConnect,
    UnsupportedURL,
    FileDoesNotExist,
    TimedOut,
    ConnectionLost,
    CannotFindHost,
    SecureConnection,
    UntrustedCertificate,
    Unknown,
    Engine, // the engine's own code, in engineCode
    EmptyErrorReply, // the server's error status (in engineCode) with no body
};

struct PageFailure {
    FailureKind kind = FailureKind::Unknown;
    std::int64_t engineCode = 0;
    std::string message;
    std::string uri;
};

struct Navigation {
    PageRequest request;
    // The engine's navigation type, numbered as UIWebViewNavigationType.
    int type = 5;
    bool userGesture = false;
    bool newWindow = false;
    bool mainFrame = true;
};

// The keys that edit and move about in the page rather than type a
// character; the engine acts on each as on a keyboard's.
enum class Key { Backspace, Delete, Tab, BackTab, Left, Right, Up, Down, Home, End };

// Straight (not premultiplied) RGBA rows without padding; empty when no
// picture could be taken.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// The web view's side: what the page reports. Called on the main thread
// from the GLib main context, never after the page is destroyed.
class PageClient {
public:
    // Whether the navigation goes ahead; a refused one is dropped. The
    // engine does not say here which frame it is for (mainFrame is false
    // only for a new window's).
    virtual bool shouldNavigate(const Navigation& navigation) = 0;
    // The reply of a document for the page itself (its main frame, never
    // one of its frames) has come: whether the page shows it. A refused one
    // stops the load, which fails as interrupted.
    virtual bool shouldShowPage(const std::string& url) = 0;
    virtual void loadStarted() = 0;
    virtual void loadFinished() = 0;
    virtual void loadFailed(const PageFailure& failure) = 0;

protected:
    ~PageClient() = default;
};

// One page in a window that is never shown, at the web view's size. The
// callbacks of snapshot and runScript are dropped once the page is gone.
// Nothing here waits on the page's process; a navigation asked for while
// that process has stopped answering (a script that never ends) begins in
// a fresh one.
class Page {
public:
    virtual ~Page() = default;
    virtual void resize(int width, int height) = 0;
    virtual void load(const PageRequest& request) = 0;
    // baseURL empty: none.
    virtual void loadHTML(const std::string& html, const std::string& baseURL) = 0;
    virtual std::string uri() const = 0;
    virtual bool isLoading() const = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void reload() = 0;
    virtual void stopLoading() = 0;
    virtual void snapshot(std::function<void(Picture)> done) = 0;
    // The result as text: strings as they are, numbers and booleans written
    // out, "" for anything else or an error.
    virtual void runScript(const std::string& script, std::function<void(std::string)> done) = 0;
    // A click of the first button at a point of the page.
    virtual void click(double x, double y) = 0;
    // Key presses into the focused element: each character, "\n" as Return.
    virtual void insertText(const std::string& text) = 0;
    // A press and release of the key, into whatever has the focus.
    virtual void pressKey(Key key) = 0;
    virtual void setMediaPlaybackRequiresUserGesture(bool required) = 0;
    // Off: the page's own scripts (script elements, event attributes) are
    // dropped as it is read; runScript works either way.
    virtual void setPageScriptsEnabled(bool enabled) = 0;
};

class Engine {
public:
    // A page reporting to the client, or null when the engine cannot start
    // (startFailure() says why). The client outlives the page. With
    // framesStayOnWeb, frames inside the page load and go to web addresses
    // only (http, https, data, about, blob), and never navigate the page
    // itself: the engine refuses a frame's way to any other scheme, and to
    // the top, before asking the client.
    virtual std::unique_ptr<Page> makePage(PageClient& client, int width, int height, bool mediaNeedsGesture,
                                           bool framesStayOnWeb) = 0;
    virtual std::string startFailure() const = 0;
    virtual bool isSandboxed() const = 0;

protected:
    ~Engine() = default;
};

// What the program lends the module.
struct Host {
    void (*log)(const std::string& line) = nullptr;
};

// The entry point's type: the engine, made on the first call and kept.
using EntryPoint = Engine* (*)(const Host& host);

} // namespace zd::detail::web
