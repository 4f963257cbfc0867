// The web engine module's pages and its entry point (see WebEngineModule.h):
// each page a WebKitWebView in an off-screen GTK window. Built into
// zendrel-web.so only; nothing here may use the project's libraries.
#include "platform/ui/detail/WebEngine.h"
#include "platform/ui/detail/WebEngineModule.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace zd::detail {

namespace {

using web::FailureKind;

std::string textOf(JSCValue* value) {
    if (!value) return {};
    if (!jsc_value_is_string(value) && !jsc_value_is_number(value) && !jsc_value_is_boolean(value)) return {};
    char* text = jsc_value_to_string(value);
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

web::PageFailure failureFromEngine(const GError* error, const char* uri) {
    web::PageFailure failure;
    failure.message = error->message ? error->message : "";
    failure.uri = uri ? uri : "";
    FailureKind& kind = failure.kind;
    if (error->domain == WEBKIT_NETWORK_ERROR) {
        switch (error->code) {
        case WEBKIT_NETWORK_ERROR_CANCELLED: kind = FailureKind::Cancelled; break;
        case WEBKIT_NETWORK_ERROR_TRANSPORT: kind = FailureKind::CannotConnect; break;
        case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL: kind = FailureKind::UnsupportedURL; break;
        case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST: kind = FailureKind::FileDoesNotExist; break;
        default: kind = FailureKind::Unknown; break;
        }
    } else if (error->domain == G_IO_ERROR) {
        switch (error->code) {
        case G_IO_ERROR_CANCELLED: kind = FailureKind::Cancelled; break;
        case G_IO_ERROR_TIMED_OUT: kind = FailureKind::TimedOut; break;
        case G_IO_ERROR_CONNECTION_REFUSED:
        case G_IO_ERROR_HOST_UNREACHABLE:
        case G_IO_ERROR_NETWORK_UNREACHABLE: kind = FailureKind::CannotConnect; break;
        case G_IO_ERROR_CONNECTION_CLOSED: kind = FailureKind::ConnectionLost; break;
        default: kind = FailureKind::Unknown; break;
        }
    } else if (error->domain == G_RESOLVER_ERROR) {
        kind = FailureKind::CannotFindHost;
    } else if (error->domain == G_TLS_ERROR) {
        kind = FailureKind::SecureConnection;
    } else {
        kind = FailureKind::Engine;
        failure.engineCode = error->code;
    }
    return failure;
}

// The request as the web view's delegate sees it: the engine's URL and
// headers, with the engine's user agent named as a browser would send it.
std::optional<web::PageRequest> requestFromEngine(WebKitURIRequest* engineRequest, WebKitWebView* view) {
    const char* uri = webkit_uri_request_get_uri(engineRequest);
    if (!uri || !*uri) return std::nullopt;
    web::PageRequest request;
    request.url = uri;
    if (const char* method = webkit_uri_request_get_http_method(engineRequest)) request.method = method;
    bool hasAgent = false;
    if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(engineRequest)) {
        soup_message_headers_foreach(
            headers,
            [](const char* name, const char* value, gpointer out) {
                static_cast<web::PageRequest*>(out)->headers.emplace_back(name, value);
            },
            &request);
        hasAgent = soup_message_headers_get_one(headers, "User-Agent") != nullptr;
    }
    if (!hasAgent) {
        const char* agent = webkit_settings_get_user_agent(webkit_web_view_get_settings(view));
        if (agent) request.headers.emplace_back("User-Agent", agent);
    }
    return request;
}

class Page final : public web::Page {
public:
    explicit Page(web::PageClient& client) : client_(client), self_(std::make_shared<Page*>(this)) {}
    ~Page() override;

    void start(WebKitWebContext* context, int width, int height, bool mediaNeedsGesture, bool framesStayOnWeb);

    void resize(int width, int height) override;
    void load(const web::PageRequest& request) override;
    void loadHTML(const std::string& html, const std::string& baseURL) override;
    std::string uri() const override;
    bool isLoading() const override { return webkit_web_view_is_loading(view_); }
    bool canGoBack() const override { return webkit_web_view_can_go_back(view_); }
    bool canGoForward() const override { return webkit_web_view_can_go_forward(view_); }
    void goBack() override {
        go([](WebKitWebView* view) { webkit_web_view_go_back(view); });
    }
    void goForward() override {
        go([](WebKitWebView* view) { webkit_web_view_go_forward(view); });
    }
    void reload() override {
        go([](WebKitWebView* view) { webkit_web_view_reload(view); });
    }
    void stopLoading() override {
        waiting_ = nullptr;
        webkit_web_view_stop_loading(view_);
    }
    void snapshot(std::function<void(web::Picture)> done) override;
    void runScript(const std::string& script, std::function<void(std::string)> done) override;
    void click(double x, double y) override;
    void insertText(const std::string& text) override;
    void pressKey(web::Key pressed) override;
    void setMediaPlaybackRequiresUserGesture(bool required) override {
        webkit_settings_set_media_playback_requires_user_gesture(webkit_web_view_get_settings(view_), required);
    }
    void setPageScriptsEnabled(bool enabled) override {
        webkit_settings_set_enable_javascript_markup(webkit_web_view_get_settings(view_), enabled);
    }

private:
    void key(guint keyval, const std::string& text, GdkModifierType modifiers = GdkModifierType(0));
    // Sends the page somewhere, and once more, into a fresh process, should
    // the one it is in stop answering before the load begins.
    void go(std::function<void(WebKitWebView*)> navigation);

    static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
    static void loadChanged(WebKitWebView*, WebKitLoadEvent, gpointer);
    static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer);
    static gboolean loadFailedWithTLSErrors(WebKitWebView*, gchar*, GTlsCertificate*, GTlsCertificateFlags, gpointer);
    static void processTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
    static void responsivenessChanged(WebKitWebView*, GParamSpec*, gpointer);

    void finishLoad();

    web::PageClient& client_;
    // The status of the reply the page's own document came with.
    unsigned mainStatus_ = 0;
    // Counts the page's loads, so that a body read for one that another
    // has replaced since reports nothing.
    unsigned loads_ = 0;
    // Expires with the page: what the engine answers later finds no page.
    std::shared_ptr<Page*> self_;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GCancellable* cancellable_ = nullptr;
    // The navigation asked for whose load has not yet begun, and whether
    // it went to a fresh process already.
    std::function<void(WebKitWebView*)> waiting_;
    bool waitingMoved_ = false;
    // The page's process has shown a document (a fresh one that is slow to
    // start is never taken for a stuck one).
    bool processShowedPage_ = false;
};

Page::~Page() {
    self_.reset();
    if (cancellable_) {
        g_cancellable_cancel(cancellable_);
        g_object_unref(cancellable_);
    }
    if (view_) g_signal_handlers_disconnect_by_data(view_, this);
    if (window_) gtk_widget_destroy(window_);
}

void Page::start(WebKitWebContext* context, int width, int height, bool mediaNeedsGesture, bool framesStayOnWeb) {
    cancellable_ = g_cancellable_new();
    // The engine does not tell which frame a navigation comes from, so a
    // frame is kept from other schemes, and from the page itself, where it
    // starts: by a policy every document of the view carries, as if its
    // server had sent it. The sandbox gives every document all it may do
    // but navigate the top; the page is the top and still moves itself,
    // while its frames inherit the sandbox and cannot move it, by script,
    // by a link aimed at it, tapped or not.
    view_ = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-ephemeral", webkit_web_context_is_ephemeral(context),
        "default-content-security-policy",
        framesStayOnWeb ? "frame-src http: https: data: about: blob:; sandbox allow-scripts allow-same-origin "
                          "allow-forms allow-popups allow-popups-to-escape-sandbox allow-modals allow-downloads"
                        : nullptr,
        nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    // No GPU under Xvfb: the page is drawn in software, as the snapshot reads it.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_media_playback_requires_user_gesture(settings, mediaNeedsGesture);
    window_ = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(view_, "decide-policy", G_CALLBACK(decidePolicy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(loadChanged), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(loadFailed), this);
    g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(loadFailedWithTLSErrors), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(processTerminated), this);
    g_signal_connect(view_, "notify::is-web-process-responsive", G_CALLBACK(responsivenessChanged), this);
    resize(width, height);
    gtk_widget_show_all(window_);
    // A window that is never shown never gets the focus by itself, and a
    // page without it ignores what is typed.
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
    focus->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(view_))));
    focus->focus_change.in = TRUE;
    gtk_widget_send_focus_change(GTK_WIDGET(view_), focus);
    gdk_event_free(focus);
}

void Page::resize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    gtk_widget_set_size_request(GTK_WIDGET(view_), width, height);
    gtk_window_resize(GTK_WINDOW(window_), width, height);
}

void Page::load(const web::PageRequest& request) {
    go([request](WebKitWebView* view) {
        WebKitURIRequest* engineRequest = webkit_uri_request_new(request.url.c_str());
        if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(engineRequest)) {
            for (const auto& [name, value] : request.headers)
                soup_message_headers_append(headers, name.c_str(), value.c_str());
        }
        webkit_web_view_load_request(view, engineRequest);
        g_object_unref(engineRequest);
    });
}

void Page::loadHTML(const std::string& html, const std::string& baseURL) {
    go([html, baseURL](WebKitWebView* view) {
        webkit_web_view_load_html(view, html.c_str(), baseURL.empty() ? nullptr : baseURL.c_str());
    });
}

void Page::go(std::function<void(WebKitWebView*)> navigation) {
    waiting_ = std::move(navigation);
    waitingMoved_ = false;
    waiting_(view_);
}

std::string Page::uri() const {
    const char* uri = webkit_web_view_get_uri(view_);
    return uri ? uri : "";
}

void Page::snapshot(std::function<void(web::Picture)> done) {
    struct Call {
        std::weak_ptr<Page*> page;
        std::function<void(web::Picture)> done;
    };
    webkit_web_view_get_snapshot(
        view_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, cancellable_,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Call> call(static_cast<Call*>(data));
            GError* error = nullptr;
            cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (error) g_error_free(error);
            if (call->page.expired()) {
                if (surface) cairo_surface_destroy(surface);
                return;
            }
            web::Picture picture;
            if (surface) {
                cairo_surface_flush(surface);
                if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
                    cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32) {
                    const int width = cairo_image_surface_get_width(surface);
                    const int height = cairo_image_surface_get_height(surface);
                    const int stride = cairo_image_surface_get_stride(surface);
                    const unsigned char* bytes = cairo_image_surface_get_data(surface);
                    // Premultiplied native ARGB words to straight RGBA bytes.
                    picture.width = width;
                    picture.height = height;
                    picture.rgba.resize(size_t(width) * size_t(height) * 4);
                    for (int y = 0; y < height; ++y) {
                        const auto* row = reinterpret_cast<const std::uint32_t*>(bytes + size_t(y) * size_t(stride));
                        for (int x = 0; x < width; ++x) {
                            std::uint32_t word = row[x];
                            std::uint8_t a = word >> 24;
                            auto straight = [a](std::uint32_t c) {
                                return static_cast<std::uint8_t>(a ? std::min<std::uint32_t>(255, c * 255 / a) : 0);
                            };
                            std::uint8_t* out = &picture.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
                            out[0] = straight((word >> 16) & 0xff);
                            out[1] = straight((word >> 8) & 0xff);
                            out[2] = straight(word & 0xff);
                            out[3] = a;
                        }
                    }
                }
                cairo_surface_destroy(surface);
            }
            if (call->done) call->done(std::move(picture));
        },
        new Call{self_, std::move(done)});
}

void Page::runScript(const std::string& script, std::function<void(std::string)> done) {
    struct Call {
        std::weak_ptr<Page*> page;
        std::function<void(std::string)> done;
    };
    webkit_web_view_evaluate_javascript(
        view_, script.c_str(), -1, nullptr, nullptr, cancellable_,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Call> call(static_cast<Call*>(data));
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            std::string text = textOf(value);
            if (value) g_object_unref(value);
            if (error) g_error_free(error);
            if (!call->page.expired() && call->done) call->done(std::move(text));
        },
        new Call{self_, std::move(done)});
}

void Page::click(double x, double y) {
    GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(view_));
    if (!target) return;
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(view_)));
    for (GdkEventType type : {GDK_MOTION_NOTIFY, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        if (type == GDK_MOTION_NOTIFY) {
            event->motion.window = GDK_WINDOW(g_object_ref(target));
            event->motion.x = x;
            event->motion.y = y;
            event->motion.time = GDK_CURRENT_TIME;
        } else {
            event->button.window = GDK_WINDOW(g_object_ref(target));
            event->button.x = x;
            event->button.y = y;
            event->button.button = 1;
            event->button.time = GDK_CURRENT_TIME;
            event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
        }
        gdk_event_set_device(event, gdk_seat_get_pointer(seat));
        gtk_widget_event(GTK_WIDGET(view_), event);
        gdk_event_free(event);
    }
}

void Page::insertText(const std::string& text) {
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return;
    const char* end = text.c_str() + text.size();
    for (const char* at = text.c_str(); at < end; at = g_utf8_next_char(at)) {
        const char* next = g_utf8_next_char(at);
        std::string piece(at, next);
        gunichar codePoint = g_utf8_get_char(at);
        if (codePoint == '\n') key(GDK_KEY_Return, "\r");
        else key(gdk_unicode_to_keyval(codePoint), piece);
    }
}

void Page::pressKey(web::Key pressed) {
    switch (pressed) {
    case web::Key::Backspace: key(GDK_KEY_BackSpace, "\b"); break;
    case web::Key::Delete: key(GDK_KEY_Delete, ""); break;
    case web::Key::Tab: key(GDK_KEY_Tab, "\t"); break;
    case web::Key::BackTab: key(GDK_KEY_ISO_Left_Tab, "", GDK_SHIFT_MASK); break;
    case web::Key::Left: key(GDK_KEY_Left, ""); break;
    case web::Key::Right: key(GDK_KEY_Right, ""); break;
    case web::Key::Up: key(GDK_KEY_Up, ""); break;
    case web::Key::Down: key(GDK_KEY_Down, ""); break;
    case web::Key::Home: key(GDK_KEY_Home, ""); break;
    case web::Key::End: key(GDK_KEY_End, ""); break;
    }
}

void Page::key(guint keyval, const std::string& text, GdkModifierType modifiers) {
    GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(view_));
    if (!target) return;
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(view_));
    GdkSeat* seat = gdk_display_get_default_seat(display);
    guint16 keycode = 0;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0)
        keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(target));
        event->key.keyval = keyval;
        event->key.state = modifiers;
        event->key.hardware_keycode = keycode;
        event->key.time = GDK_CURRENT_TIME;
        event->key.string = g_strdup(text.c_str());
        event->key.length = static_cast<gint>(text.size());
        gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
        gtk_widget_event(GTK_WIDGET(view_), event);
        gdk_event_free(event);
    }
}

// The client may let go of the web view, and with it this page, while it
// answers: nothing below touches the page after calling it.
gboolean Page::decidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                            gpointer data) {
    auto& page = *static_cast<Page*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* reply = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_main_frame_main_resource(reply)) return FALSE;
        WebKitURIResponse* response = webkit_response_policy_decision_get_response(reply);
        const char* uri = webkit_uri_response_get_uri(response);
        if (!page.client_.shouldShowPage(uri ? uri : "")) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        page.mainStatus_ = webkit_uri_response_get_status_code(response);
        return FALSE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    std::optional<web::PageRequest> request = requestFromEngine(webkit_navigation_action_get_request(action), view);
    if (!request) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    web::Navigation navigation;
    navigation.request = std::move(*request);
    navigation.type = static_cast<int>(webkit_navigation_action_get_navigation_type(action));
    navigation.userGesture = webkit_navigation_action_is_user_gesture(action);
    navigation.newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    navigation.mainFrame = !webkit_navigation_action_get_frame_name(action);
    // There are no other windows: the client opens an allowed new window's
    // page here itself.
    if (page.client_.shouldNavigate(navigation) && !navigation.newWindow) webkit_policy_decision_use(decision);
    else webkit_policy_decision_ignore(decision);
    return TRUE;
}

void Page::loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto& page = *static_cast<Page*>(data);
    if (event == WEBKIT_LOAD_COMMITTED) page.processShowedPage_ = true;
    if (event == WEBKIT_LOAD_STARTED) {
        page.waiting_ = nullptr;
        page.mainStatus_ = 0;
        ++page.loads_;
        page.client_.loadStarted();
    } else if (event == WEBKIT_LOAD_FINISHED) {
        page.finishLoad();
    }
}

// An error reply with a body is a page like any other, as a browser shows
// it; one without leaves nothing to show, and fails the load instead of
// finishing it blank.
void Page::finishLoad() {
    WebKitWebResource* resource = webkit_web_view_get_main_resource(view_);
    if (mainStatus_ < 400 || !resource) {
        client_.loadFinished();
        return;
    }
    struct Call {
        std::weak_ptr<Page*> page;
        unsigned load;
        unsigned status;
        std::string uri;
    };
    const char* uri = webkit_web_resource_get_uri(resource);
    webkit_web_resource_get_data(
        resource, cancellable_,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Call> call(static_cast<Call*>(data));
            GError* error = nullptr;
            gsize length = 0;
            guchar* bytes = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result, &length, &error);
            // The engine answers an empty body with a single NUL.
            const bool empty = length == 0 || (length == 1 && bytes && bytes[0] == 0);
            g_free(bytes);
            if (error) g_error_free(error);
            std::shared_ptr<Page*> alive = call->page.lock();
            if (!alive || (*alive)->loads_ != call->load) return;
            Page& page = **alive;
            if (!empty) {
                page.client_.loadFinished();
                return;
            }
            web::PageFailure failure;
            failure.kind = FailureKind::EmptyErrorReply;
            failure.engineCode = call->status;
            const char* phrase = soup_status_get_phrase(call->status);
            failure.message = "The server answered " + std::to_string(call->status) + (phrase ? std::string(" ") + phrase : "") +
                              " with no page.";
            failure.uri = call->uri;
            page.client_.loadFailed(failure);
        },
        new Call{self_, loads_, mainStatus_, uri ? uri : ""});
}

gboolean Page::loadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    static_cast<Page*>(data)->waiting_ = nullptr;
    static_cast<Page*>(data)->client_.loadFailed(failureFromEngine(error, uri));
    // No error page: the web view's delegate decides what the person sees.
    return TRUE;
}

gboolean Page::loadFailedWithTLSErrors(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags,
                                       gpointer data) {
    web::PageFailure failure;
    failure.kind = FailureKind::UntrustedCertificate;
    failure.message = "The server's certificate could not be verified.";
    failure.uri = uri ? uri : "";
    static_cast<Page*>(data)->client_.loadFailed(failure);
    return TRUE;
}

void Page::processTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    static_cast<Page*>(data)->processShowedPage_ = false;
    WebEngine::log(std::string("A web page's process ended (") +
                   (reason == WEBKIT_WEB_PROCESS_CRASHED                  ? "crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory"
                                                                          : "ended by the application") +
                   ")");
}

// A page may keep its process busy as long as it likes, and nothing here
// waits for it; but a process that has stopped answering (a script that
// never ends) cannot begin the next page the application asks for, so
// that page goes to a fresh process. The engine judges the answering.
// The client may let go of the page while it hears of the navigation.
void Page::responsivenessChanged(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto& page = *static_cast<Page*>(data);
    if (webkit_web_view_get_is_web_process_responsive(view) || !page.waiting_ || page.waitingMoved_ ||
        !page.processShowedPage_)
        return;
    WebEngine::log("A web page stopped answering before the next one could load; its process is ended");
    std::function<void(WebKitWebView*)> navigation = page.waiting_;
    webkit_web_view_terminate_web_process(view);
    page.processShowedPage_ = false;
    // A machine too slow to start the fresh process in the engine's time
    // is not stopped once more: the page then loads when it can.
    page.waiting_ = std::move(navigation);
    page.waitingMoved_ = true;
    page.waiting_(view);
}

class Engine final : public web::Engine {
public:
    std::unique_ptr<web::Page> makePage(web::PageClient& client, int width, int height, bool mediaNeedsGesture,
                                        bool framesStayOnWeb) override {
        WebKitWebContext* context = WebEngine::context();
        if (!context) return nullptr;
        auto page = std::make_unique<Page>(client);
        page->start(context, width, height, mediaNeedsGesture, framesStayOnWeb);
        return page;
    }
    std::string startFailure() const override { return WebEngine::startFailure(); }
    bool isSandboxed() const override { return WebEngine::isSandboxed(); }
};

} // namespace

} // namespace zd::detail

extern "C" __attribute__((visibility("default"))) zd::detail::web::Engine*
zd_web_engine_module_v5(const zd::detail::web::Host& host) {
    static zd::detail::Engine engine;
    zd::detail::WebEngine::setHost(host);
    return &engine;
}
