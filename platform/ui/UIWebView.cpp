#include "platform/ui/UIWebView.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/detail/GLibPump.h"
#include "platform/ui/detail/Utf8.h"
#include "platform/ui/detail/WebEngine.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <vector>

namespace zd {

namespace {

double scriptLimit = 5;

// How far a finger moves before a touch scrolls the page instead of tapping.
constexpr CGFloat kScrollThreshold = 10;
// Pages change by themselves (images arrive, scripts run); a picture this
// often keeps the view current without measurable cost.
constexpr double kRefreshInterval = 0.5;
// After input the page needs a moment to react before a picture shows it.
constexpr double kSettleDelay = 0.15;

// A page in a window that is never shown counts as inactive, and the engine
// then leaves focus where it was on a click; the field under the tap is
// focused here instead. Answers whether an editable element has the focus.
std::string focusScript(CGPoint point) {
    return "(function(x,y){function editable(e){return e.isContentEditable||/^(INPUT|TEXTAREA|SELECT)$/.test(e.tagName);}"
           "var e=document.elementFromPoint(x,y);while(e&&!editable(e))e=e.parentElement;"
           "if(e)e.focus();else if(document.activeElement)document.activeElement.blur();"
           "var a=document.activeElement;return !!a&&editable(a);})(" +
           std::to_string(point.x) + "," + std::to_string(point.y) + ")";
}

std::string textOf(JSCValue* value) {
    if (!value) return {};
    if (!jsc_value_is_string(value) && !jsc_value_is_number(value) && !jsc_value_is_boolean(value)) return {};
    char* text = jsc_value_to_string(value);
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

Error errorFromEngine(const GError* error, const char* uri) {
    std::string domain = NSURLErrorDomain;
    std::int64_t code = -1;
    if (error->domain == WEBKIT_NETWORK_ERROR) {
        switch (error->code) {
        case WEBKIT_NETWORK_ERROR_CANCELLED: code = NSURLErrorCancelled; break;
        case WEBKIT_NETWORK_ERROR_TRANSPORT: code = NSURLErrorCannotConnectToHost; break;
        case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL: code = NSURLErrorUnsupportedURL; break;
        case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST: code = -1100; break;
        default: code = NSURLErrorUnknown; break;
        }
    } else if (error->domain == G_IO_ERROR) {
        switch (error->code) {
        case G_IO_ERROR_CANCELLED: code = NSURLErrorCancelled; break;
        case G_IO_ERROR_TIMED_OUT: code = NSURLErrorTimedOut; break;
        case G_IO_ERROR_CONNECTION_REFUSED:
        case G_IO_ERROR_HOST_UNREACHABLE:
        case G_IO_ERROR_NETWORK_UNREACHABLE: code = NSURLErrorCannotConnectToHost; break;
        case G_IO_ERROR_CONNECTION_CLOSED: code = NSURLErrorNetworkConnectionLost; break;
        default: code = NSURLErrorUnknown; break;
        }
    } else if (error->domain == G_RESOLVER_ERROR) {
        code = NSURLErrorCannotFindHost;
    } else if (error->domain == G_TLS_ERROR) {
        code = NSURLErrorSecureConnectionFailed;
    } else {
        domain = WebKitErrorDomain;
        code = error->code;
    }
    Value info = Dictionary();
    info[Error::LocalizedDescriptionKey] = std::string(error->message ? error->message : "");
    if (uri) info["NSErrorFailingURLStringKey"] = std::string(uri);
    return Error(std::move(domain), code, std::move(info));
}

// The request as the delegate sees it: the engine's URL and headers, with
// the engine's user agent named as a browser would send it.
std::optional<URLRequest> requestFromEngine(WebKitURIRequest* engineRequest, WebKitWebView* page) {
    const char* uri = webkit_uri_request_get_uri(engineRequest);
    std::optional<URL> url = URL::parse(uri ? uri : "");
    if (!url) return std::nullopt;
    URLRequest request;
    request.url = *url;
    if (const char* method = webkit_uri_request_get_http_method(engineRequest)) request.method = method;
    if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(engineRequest)) {
        soup_message_headers_foreach(
            headers,
            [](const char* name, const char* value, gpointer out) {
                static_cast<HTTPHeaders*>(out)->add(name, value);
            },
            &request.headers);
    }
    if (!request.headers.value("User-Agent")) {
        const char* agent = webkit_settings_get_user_agent(webkit_web_view_get_settings(page));
        if (agent) request.headers.add("User-Agent", agent);
    }
    return request;
}

} // namespace

struct UIWebView::Engine {
    explicit Engine(UIWebView& view) : owner(view) {}
    ~Engine();

    bool start();
    void resize(CGSize size);
    void requestPicture();
    void pictureSoon();
    void runScript(const std::string& script, std::function<void(const std::string&)> done);
    void click(CGPoint point);
    void key(guint keyval, const std::string& text);

    static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
    static void loadChanged(WebKitWebView*, WebKitLoadEvent, gpointer);
    static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer);
    static gboolean loadFailedWithTLSErrors(WebKitWebView*, gchar*, GTlsCertificate*, GTlsCertificateFlags, gpointer);
    static void processTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);

    void failLoad(const Error& error);

    UIWebView& owner;
    GtkWidget* window = nullptr;
    WebKitWebView* page = nullptr;
    GCancellable* cancellable = nullptr;
    std::optional<detail::GLibPump::Hold> pump;
    Ref<CGImage> picture;
    bool picturePending = false;
    bool pictureAgain = false;
    Ref<Timer> refreshTimer;
    Ref<Timer> settleTimer;
    // The request of the load under way, until the page reports its own URL.
    URLRequest loadingRequest;
    bool loadFailedOnce = false;
    // Touch tracking.
    CGPoint touchStart;
    CGPoint touchLast;
    bool scrolling = false;
    bool editableFocused = false;
    // A tap the person made that has not yet followed a link: each tap
    // follows at most one.
    bool tapUnused = false;
};

UIWebView::Engine::~Engine() {
    if (refreshTimer) refreshTimer->invalidate();
    if (settleTimer) settleTimer->invalidate();
    if (cancellable) {
        g_cancellable_cancel(cancellable);
        g_object_unref(cancellable);
    }
    if (page) g_signal_handlers_disconnect_by_data(page, this);
    if (window) gtk_widget_destroy(window);
}

bool UIWebView::Engine::start() {
    WebKitWebContext* context = detail::WebEngine::context();
    if (!context) return false;
    pump.emplace();
    cancellable = g_cancellable_new();
    page = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    WebKitSettings* settings = webkit_web_view_get_settings(page);
    // No GPU under Xvfb: the page is drawn in software, as the snapshot reads it.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_media_playback_requires_user_gesture(settings, owner.mediaPlaybackRequiresUserAction_);
    window = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(page));
    g_signal_connect(page, "decide-policy", G_CALLBACK(decidePolicy), this);
    g_signal_connect(page, "load-changed", G_CALLBACK(loadChanged), this);
    g_signal_connect(page, "load-failed", G_CALLBACK(loadFailed), this);
    g_signal_connect(page, "load-failed-with-tls-errors", G_CALLBACK(loadFailedWithTLSErrors), this);
    g_signal_connect(page, "web-process-terminated", G_CALLBACK(processTerminated), this);
    resize(owner.bounds().size);
    gtk_widget_show_all(window);
    // A window that is never shown never gets the focus by itself, and a
    // page without it ignores what is typed.
    gtk_widget_grab_focus(GTK_WIDGET(page));
    GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
    focus->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(page))));
    focus->focus_change.in = TRUE;
    gtk_widget_send_focus_change(GTK_WIDGET(page), focus);
    gdk_event_free(focus);
    return true;
}

void UIWebView::Engine::resize(CGSize size) {
    if (!window) return;
    int width = std::max(1, static_cast<int>(std::lround(size.width)));
    int height = std::max(1, static_cast<int>(std::lround(size.height)));
    gtk_widget_set_size_request(GTK_WIDGET(page), width, height);
    gtk_window_resize(GTK_WINDOW(window), width, height);
    pictureSoon();
}

void UIWebView::Engine::requestPicture() {
    if (!page) return;
    if (picturePending) {
        pictureAgain = true;
        return;
    }
    picturePending = true;
    auto* target = new Weak<UIWebView>(std::static_pointer_cast<UIWebView>(owner.shared_from_this()));
    webkit_web_view_get_snapshot(
        page, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Weak<UIWebView>> target(static_cast<Weak<UIWebView>*>(data));
            GError* error = nullptr;
            cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
            Ref<UIWebView> view = target->lock();
            if (error) g_error_free(error);
            if (!view || !view->engine_) {
                if (surface) cairo_surface_destroy(surface);
                return;
            }
            Engine& engine = *view->engine_;
            engine.picturePending = false;
            if (surface) {
                cairo_surface_flush(surface);
                if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
                    cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32) {
                    const int width = cairo_image_surface_get_width(surface);
                    const int height = cairo_image_surface_get_height(surface);
                    const int stride = cairo_image_surface_get_stride(surface);
                    const unsigned char* bytes = cairo_image_surface_get_data(surface);
                    // Premultiplied native ARGB words to straight RGBA bytes.
                    std::vector<std::uint8_t> rgba(size_t(width) * size_t(height) * 4);
                    for (int y = 0; y < height; ++y) {
                        const auto* row = reinterpret_cast<const std::uint32_t*>(bytes + size_t(y) * size_t(stride));
                        for (int x = 0; x < width; ++x) {
                            std::uint32_t word = row[x];
                            std::uint8_t a = word >> 24;
                            auto straight = [a](std::uint32_t c) {
                                return static_cast<std::uint8_t>(a ? std::min<std::uint32_t>(255, c * 255 / a) : 0);
                            };
                            std::uint8_t* out = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
                            out[0] = straight((word >> 16) & 0xff);
                            out[1] = straight((word >> 8) & 0xff);
                            out[2] = straight(word & 0xff);
                            out[3] = a;
                        }
                    }
                    if (Ref<CGImage> image = CGImage::createWithRGBA(size_t(width), size_t(height), rgba.data(),
                                                                    size_t(width) * 4)) {
                        engine.picture = image;
                        view->setNeedsDisplay();
                    }
                }
                cairo_surface_destroy(surface);
            }
            if (engine.pictureAgain) {
                engine.pictureAgain = false;
                engine.requestPicture();
            }
        },
        target);
}

void UIWebView::Engine::pictureSoon() {
    if (!page) return;
    if (settleTimer) settleTimer->invalidate();
    Weak<UIWebView> target = std::static_pointer_cast<UIWebView>(owner.shared_from_this());
    settleTimer = make<Timer>(kSettleDelay, false, [target](Timer&) {
        if (Ref<UIWebView> view = target.lock(); view && view->engine_) view->engine_->requestPicture();
    });
    RunLoop::main().addTimer(settleTimer, CommonModes);
}

void UIWebView::Engine::runScript(const std::string& script, std::function<void(const std::string&)> done) {
    if (!page) return;
    struct Call {
        Weak<UIWebView> target;
        std::function<void(const std::string&)> done;
    };
    auto* call = new Call{std::static_pointer_cast<UIWebView>(owner.shared_from_this()), std::move(done)};
    webkit_web_view_evaluate_javascript(
        page, script.c_str(), -1, nullptr, nullptr, cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Call> call(static_cast<Call*>(data));
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            std::string text = textOf(value);
            if (value) g_object_unref(value);
            if (error) g_error_free(error);
            if (call->target.lock() && call->done) call->done(text);
        },
        call);
}

void UIWebView::Engine::click(CGPoint point) {
    GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(page));
    if (!target) return;
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(page)));
    for (GdkEventType type : {GDK_MOTION_NOTIFY, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        if (type == GDK_MOTION_NOTIFY) {
            event->motion.window = GDK_WINDOW(g_object_ref(target));
            event->motion.x = point.x;
            event->motion.y = point.y;
            event->motion.time = GDK_CURRENT_TIME;
        } else {
            event->button.window = GDK_WINDOW(g_object_ref(target));
            event->button.x = point.x;
            event->button.y = point.y;
            event->button.button = 1;
            event->button.time = GDK_CURRENT_TIME;
            event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
        }
        gdk_event_set_device(event, gdk_seat_get_pointer(seat));
        gtk_widget_event(GTK_WIDGET(page), event);
        gdk_event_free(event);
    }
}

void UIWebView::Engine::key(guint keyval, const std::string& text) {
    GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(page));
    if (!target) return;
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(page));
    GdkSeat* seat = gdk_display_get_default_seat(display);
    guint16 keycode = 0;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0)
        keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    gtk_widget_grab_focus(GTK_WIDGET(page));
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(target));
        event->key.keyval = keyval;
        event->key.hardware_keycode = keycode;
        event->key.time = GDK_CURRENT_TIME;
        event->key.string = g_strdup(text.c_str());
        event->key.length = static_cast<gint>(text.size());
        gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
        gtk_widget_event(GTK_WIDGET(page), event);
        gdk_event_free(event);
    }
}

void UIWebView::Engine::failLoad(const Error& error) {
    loadFailedOnce = true;
    if (Ref<UIWebViewDelegate> delegate = owner.delegate()) delegate->webViewDidFailLoadWithError(owner, error);
    pictureSoon();
}

gboolean UIWebView::Engine::decidePolicy(WebKitWebView* page, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer data) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto& engine = *static_cast<Engine*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    std::optional<URLRequest> request = requestFromEngine(webkit_navigation_action_get_request(action), page);
    if (!request) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    auto navigationType = static_cast<UIWebViewNavigationType>(webkit_navigation_action_get_navigation_type(action));
    // A page's script can click its own links; only a link the person
    // tapped counts as followed, once per tap.
    if (navigationType == UIWebViewNavigationTypeLinkClicked) {
        if (engine.tapUnused && webkit_navigation_action_is_user_gesture(action))
            engine.tapUnused = false;
        else
            navigationType = UIWebViewNavigationTypeOther;
    }
    // Keep the view alive through whatever the delegate does.
    Ref<UIWebView> view = std::static_pointer_cast<UIWebView>(engine.owner.shared_from_this());
    Ref<UIWebViewDelegate> delegate = view->delegate();
    bool allowed = !delegate || delegate->webViewShouldStartLoadWithRequestNavigationType(*view, *request, navigationType);
    if (!allowed || !view->engine_) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // There are no other windows: the page opens here.
        webkit_policy_decision_ignore(decision);
        view->loadRequest(*request);
        return TRUE;
    }
    if (!webkit_navigation_action_get_frame_name(action)) engine.loadingRequest = *request;
    webkit_policy_decision_use(decision);
    return TRUE;
}

void UIWebView::Engine::loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto& engine = *static_cast<Engine*>(data);
    Ref<UIWebView> view = std::static_pointer_cast<UIWebView>(engine.owner.shared_from_this());
    Ref<UIWebViewDelegate> delegate = view->delegate();
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        engine.loadFailedOnce = false;
        if (delegate) delegate->webViewDidStartLoad(*view);
        break;
    case WEBKIT_LOAD_FINISHED:
        if (!engine.loadFailedOnce && delegate) delegate->webViewDidFinishLoad(*view);
        if (view->engine_) view->engine_->requestPicture();
        break;
    default:
        break;
    }
}

gboolean UIWebView::Engine::loadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    auto& engine = *static_cast<Engine*>(data);
    Ref<UIWebView> view = std::static_pointer_cast<UIWebView>(engine.owner.shared_from_this());
    engine.failLoad(errorFromEngine(error, uri));
    // No error page: the delegate decides what the person sees.
    return TRUE;
}

gboolean UIWebView::Engine::loadFailedWithTLSErrors(WebKitWebView*, gchar* uri, GTlsCertificate*,
                                                    GTlsCertificateFlags, gpointer data) {
    auto& engine = *static_cast<Engine*>(data);
    Ref<UIWebView> view = std::static_pointer_cast<UIWebView>(engine.owner.shared_from_this());
    Value info = Dictionary();
    info[Error::LocalizedDescriptionKey] = "The server's certificate could not be verified.";
    info["NSErrorFailingURLStringKey"] = std::string(uri ? uri : "");
    engine.failLoad(Error(NSURLErrorDomain, -1202, std::move(info)));
    return TRUE;
}

void UIWebView::Engine::processTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
    zlog("A web page's process ended (%s)",
         reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                                                                ? "out of memory"
                                                                : "ended by the application");
}

// --- UIWebView ----------------------------------------------------------------------

UIWebView::UIWebView() : UIWebView(CGRectZero) {}

UIWebView::UIWebView(CGRect frame) : UIView(frame) {}

UIWebView::~UIWebView() = default;

void UIWebView::setUp() {
    if (engine_) return;
    engine_ = std::make_unique<Engine>(*this);
    if (!engine_->start()) engine_->page = nullptr;
}

// A load refused before the engine saw it fails from the run loop, as every
// other failure does, never inside the call that asked for it.
void UIWebView::failLater(Error error) {
    Weak<UIWebView> target = std::static_pointer_cast<UIWebView>(shared_from_this());
    RunLoop::main().perform([target, error = std::move(error)] {
        if (Ref<UIWebView> view = target.lock(); view && view->engine_) view->engine_->failLoad(error);
    });
}

void UIWebView::loadRequest(const URLRequest& request) {
    setUp();
    if (!engine_->page) {
        failLater(Error::withDescription(WebKitErrorDomain, 0, "The web engine is off: " + detail::WebEngine::startFailure()));
        return;
    }
    if (request.method != "GET" || request.body) {
        failLater(Error::withDescription(NSURLErrorDomain, NSURLErrorUnsupportedURL, "A web view loads GET requests only."));
        return;
    }
    WebKitURIRequest* engineRequest = webkit_uri_request_new(request.url.absoluteString().c_str());
    if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(engineRequest)) {
        for (const auto& [name, value] : request.headers.fields()) soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    engine_->loadingRequest = request;
    webkit_web_view_load_request(engine_->page, engineRequest);
    g_object_unref(engineRequest);
}

void UIWebView::loadHTMLString(const std::string& html, const std::optional<URL>& baseURL) {
    setUp();
    if (!engine_->page) {
        failLater(Error::withDescription(WebKitErrorDomain, 0, "The web engine is off: " + detail::WebEngine::startFailure()));
        return;
    }
    URLRequest request;
    if (baseURL) request.url = *baseURL;
    else if (auto blank = URL::parse("about:blank")) request.url = *blank;
    engine_->loadingRequest = request;
    webkit_web_view_load_html(engine_->page, html.c_str(), baseURL ? baseURL->absoluteString().c_str() : nullptr);
}

URLRequest UIWebView::request() const {
    if (!engine_ || !engine_->page) return {};
    // The engine's URL once a load has begun; the request we made (with its
    // headers) while that is still the one shown.
    const char* uri = webkit_web_view_get_uri(engine_->page);
    std::optional<URL> url = URL::parse(uri ? uri : "");
    if (!url || *url == engine_->loadingRequest.url) return engine_->loadingRequest;
    URLRequest current;
    current.url = *url;
    return current;
}

bool UIWebView::isLoading() const { return engine_ && engine_->page && webkit_web_view_is_loading(engine_->page); }

bool UIWebView::canGoBack() const { return engine_ && engine_->page && webkit_web_view_can_go_back(engine_->page); }

bool UIWebView::canGoForward() const {
    return engine_ && engine_->page && webkit_web_view_can_go_forward(engine_->page);
}

void UIWebView::goBack() {
    if (canGoBack()) webkit_web_view_go_back(engine_->page);
}

void UIWebView::goForward() {
    if (canGoForward()) webkit_web_view_go_forward(engine_->page);
}

void UIWebView::reload() {
    if (engine_ && engine_->page) webkit_web_view_reload(engine_->page);
}

void UIWebView::stopLoading() {
    if (engine_ && engine_->page) webkit_web_view_stop_loading(engine_->page);
}

std::string UIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    setUp();
    if (!engine_->page) return {};
    struct Answer {
        bool done = false;
        std::string text;
    };
    // Shared with the callback, which may come after a time-out.
    auto answer = std::make_shared<Answer>();
    engine_->runScript(script, [answer](const std::string& text) {
        answer->text = text;
        answer->done = true;
    });
    bool answered = detail::GLibPump::waitFor([](void* a) { return static_cast<Answer*>(a)->done; }, answer.get(),
                                              scriptLimit);
    if (!answered) {
        zlog("A page's script did not answer within %.1f s; its page process is ended", scriptLimit);
        webkit_web_view_terminate_web_process(engine_->page);
        return {};
    }
    engine_->pictureSoon();
    return answer->text;
}

double UIWebView::scriptTimeLimit() { return scriptLimit; }

void UIWebView::setScriptTimeLimit(double seconds) { scriptLimit = seconds > 0 ? seconds : scriptLimit; }

void UIWebView::setMediaPlaybackRequiresUserAction(bool required) {
    mediaPlaybackRequiresUserAction_ = required;
    if (engine_ && engine_->page)
        webkit_settings_set_media_playback_requires_user_gesture(webkit_web_view_get_settings(engine_->page), required);
}

Ref<CGImage> UIWebView::pageImage() const { return engine_ ? engine_->picture : nullptr; }

void UIWebView::setFrame(CGRect frame) {
    UIView::setFrame(frame);
    if (engine_) engine_->resize(bounds().size);
}

void UIWebView::setBounds(CGRect bounds) {
    UIView::setBounds(bounds);
    if (engine_) engine_->resize(bounds.size);
}

void UIWebView::drawRect(CGRect) {
    if (!engine_ || !engine_->picture) return;
    UIImage(engine_->picture, 1, UIImageOrientation::Up).drawInRect(bounds());
}

void UIWebView::didMoveToWindow() {
    UIView::didMoveToWindow();
    if (!engine_ || !engine_->page) return;
    if (engine_->refreshTimer) engine_->refreshTimer->invalidate();
    engine_->refreshTimer.reset();
    if (!windowPointer()) return;
    Weak<UIWebView> target = std::static_pointer_cast<UIWebView>(shared_from_this());
    engine_->refreshTimer = make<Timer>(kRefreshInterval, true, [target](Timer&) {
        Ref<UIWebView> view = target.lock();
        if (view && view->engine_ && !view->isHidden()) view->engine_->requestPicture();
    });
    RunLoop::main().addTimer(engine_->refreshTimer, CommonModes);
    engine_->requestPicture();
}

void UIWebView::touchesBegan(const UITouchSet& touches, UIEvent*) {
    if (touches.empty() || !engine_) return;
    engine_->touchStart = engine_->touchLast = touches.front()->locationInView(this);
    engine_->scrolling = false;
}

void UIWebView::touchesMoved(const UITouchSet& touches, UIEvent*) {
    if (touches.empty() || !engine_ || !engine_->page) return;
    CGPoint point = touches.front()->locationInView(this);
    if (!engine_->scrolling && std::hypot(point.x - engine_->touchStart.x, point.y - engine_->touchStart.y) < kScrollThreshold)
        return;
    engine_->scrolling = true;
    // The page moves with the finger: dragging up shows what is below.
    const CGFloat dx = engine_->touchLast.x - point.x;
    const CGFloat dy = engine_->touchLast.y - point.y;
    engine_->touchLast = point;
    engine_->runScript("window.scrollBy(" + std::to_string(dx) + "," + std::to_string(dy) + ")", {});
    engine_->pictureSoon();
}

void UIWebView::touchesEnded(const UITouchSet& touches, UIEvent*) {
    if (touches.empty() || !engine_ || !engine_->page) return;
    if (engine_->scrolling) {
        engine_->scrolling = false;
        return;
    }
    const CGRect area = bounds();
    CGPoint location = touches.front()->locationInView(this);
    const CGPoint point{location.x - area.origin.x, location.y - area.origin.y};
    engine_->tapUnused = true;
    engine_->click(point);
    // A tap into a field brings up the keyboard; a tap elsewhere puts it away.
    Weak<UIWebView> target = std::static_pointer_cast<UIWebView>(shared_from_this());
    engine_->runScript(focusScript(point), [target](const std::string& answer) {
        Ref<UIWebView> view = target.lock();
        if (!view || !view->engine_) return;
        view->engine_->editableFocused = answer == "true";
        if (view->engine_->editableFocused) view->becomeFirstResponder();
        else if (view->isFirstResponder()) view->resignFirstResponder();
    });
    engine_->pictureSoon();
}

void UIWebView::touchesCancelled(const UITouchSet&, UIEvent*) {
    if (engine_) engine_->scrolling = false;
}

bool UIWebView::canBecomeFirstResponder() const { return engine_ && engine_->editableFocused; }

void UIWebView::insertText(const std::string& text) {
    if (!engine_ || !engine_->page) return;
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return;
    for (size_t index = 0; index < text.size();) {
        size_t end = index + 1;
        while (end < text.size() && detail::isUtf8Continuation(static_cast<unsigned char>(text[end]))) ++end;
        std::string piece = text.substr(index, end - index);
        index = end;
        gunichar codePoint = g_utf8_get_char(piece.c_str());
        if (codePoint == '\n') engine_->key(GDK_KEY_Return, "\r");
        else engine_->key(gdk_unicode_to_keyval(codePoint), piece);
    }
    engine_->pictureSoon();
}

void UIWebView::deleteBackward() {
    if (!engine_ || !engine_->page) return;
    engine_->key(GDK_KEY_BackSpace, "\b");
    engine_->pictureSoon();
}

} // namespace zd
