#include "platform/ui/UIWebView.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/GLibPump.h"
#include "platform/ui/detail/WebEngineLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <strings.h>
#include <utility>
#include <vector>

namespace zd {

namespace {

// How far a finger moves before a touch scrolls the page instead of tapping.
constexpr CGFloat kScrollThreshold = 10;
// Pages change by themselves (images arrive, scripts run); a picture this
// often keeps the view current without measurable cost.
constexpr double kRefreshInterval = 0.5;
// After input the page needs a moment to react before a picture shows it.
constexpr double kSettleDelay = 0.15;

// What counts as a field the keys type into: editable content, a text
// area, a select (typed letters and the arrows choose its option) and the
// inputs that take typed text, a date's or a time's parts typed digits. The
// input's type property, unlike its attribute, reads an unknown or missing
// type as "text", as the page shows it. A checkbox, radio, button, range,
// colour or file input takes no text, nor does a week (the engine gives it
// no parts to type into), nor a field that is read only.
constexpr const char* kEditableFunction =
    "function editable(e){if(e.isContentEditable||e.tagName==='SELECT')return true;"
    "if(e.readOnly)return false;if(e.tagName==='TEXTAREA')return true;"
    "return e.tagName==='INPUT'&&"
    "/^(text|search|url|tel|email|password|number|date|time|datetime-local|month)$/.test(e.type);}";

// A page in a window that is never shown counts as inactive, and the engine
// then leaves focus where it was on a click; the field under the tap is
// focused here instead. Answers whether an editable element has the focus.
std::string focusScript(CGPoint point) {
    return std::string("(function(x,y){") + kEditableFunction +
           "var e=document.elementFromPoint(x,y);while(e&&!editable(e))e=e.parentElement;"
           "if(e)e.focus();else if(document.activeElement)document.activeElement.blur();"
           "var a=document.activeElement;return !!a&&editable(a);})(" +
           std::to_string(point.x) + "," + std::to_string(point.y) + ")";
}

// Whether an editable element has the focus, once a key may have moved it.
std::string editableFocusedScript() {
    return std::string("(function(){") + kEditableFunction + "var a=document.activeElement;return !!a&&editable(a);})()";
}

// Brings the focused field into sight within the page's viewport, now and
// again once the page has taken the size it was just given (the engine
// resizes it after this call returns; the page's resize event tells).
constexpr const char* kFocusedIntoSightScript =
    "(function(){var e=document.activeElement;if(!e||e===document.body||e===document.documentElement)return;"
    "function show(){var r=e.getBoundingClientRect();"
    "if(r.top<0||r.bottom>window.innerHeight)e.scrollIntoView({block:'center',inline:'nearest'});}"
    "show();window.addEventListener('resize',function once(){window.removeEventListener('resize',once);show();});})()";

// Whether the point of the page lies in one of its frames.
std::string frameAtScript(CGPoint point) {
    return "(function(x,y){var e=document.elementFromPoint(x,y);"
           "return !!e&&/^(IFRAME|FRAME|OBJECT|EMBED)$/.test(e.tagName);})(" +
           std::to_string(point.x) + "," + std::to_string(point.y) + ")";
}

// Where the page's viewport is scrolled and how far it can go, as "x y
// maxX maxY" in whole points (read back whatever the locale: the engine
// sets the process's own). A viewport whose overflow is hidden (the
// root's, or the body's when the root leaves it visible) does not move
// under the person's hand, though a script could still move it.
constexpr const char* kScrollScript =
    "(function(){var d=document.documentElement,b=document.body,s=document.scrollingElement||d;if(!s)return '';"
    "function moves(axis){var o=getComputedStyle(d)['overflow'+axis];"
    "if(o==='visible'&&b)o=getComputedStyle(b)['overflow'+axis];return o!=='hidden'&&o!=='clip';}"
    "return [window.scrollX,window.scrollY,moves('X')?s.scrollWidth-s.clientWidth:0,"
    "moves('Y')?s.scrollHeight-s.clientHeight:0].map(Math.round).join(' ');})()";

bool isWebScheme(const URL& url) {
    for (const char* web : {"http", "https", "data", "about", "blob"})
        if (strcasecmp(url.scheme().c_str(), web) == 0) return true;
    return false;
}

Error errorFromPage(const detail::web::PageFailure& failure) {
    using detail::web::FailureKind;
    std::string domain = NSURLErrorDomain;
    std::int64_t code = NSURLErrorUnknown;
    switch (failure.kind) {
    case FailureKind::Cancelled: code = NSURLErrorCancelled; break;
    case FailureKind::CannotConnect: code = NSURLErrorCannotConnectToHost; break;
    case FailureKind::UnsupportedURL: code = NSURLErrorUnsupportedURL; break;
    case FailureKind::FileDoesNotExist: code = -1100; break;
    case FailureKind::TimedOut: code = NSURLErrorTimedOut; break;
    case FailureKind::ConnectionLost: code = NSURLErrorNetworkConnectionLost; break;
    case FailureKind::CannotFindHost: code = NSURLErrorCannotFindHost; break;
    case FailureKind::SecureConnection: code = NSURLErrorSecureConnectionFailed; break;
    case FailureKind::UntrustedCertificate: code = -1202; break;
    case FailureKind::EmptyErrorReply: code = NSURLErrorBadServerResponse; break;
    case FailureKind::Unknown: break;
    case FailureKind::Engine:
        domain = WebKitErrorDomain;
        code = failure.engineCode;
        break;
    }
    Value info = Dictionary();
    info.set(Error::LocalizedDescriptionKey, failure.message);
    if (!failure.uri.empty()) info.set("NSErrorFailingURLStringKey", failure.uri);
    return Error(std::move(domain), code, std::move(info));
}

std::optional<URLRequest> requestFromPage(const detail::web::PageRequest& pageRequest) {
    std::optional<URL> url = URL::parse(pageRequest.url);
    if (!url) return std::nullopt;
    URLRequest request;
    request.url = *url;
    request.method = pageRequest.method;
    for (const auto& [name, value] : pageRequest.headers) request.headers.add(name, value);
    return request;
}

detail::web::PageRequest pageRequestFrom(const URLRequest& request) {
    detail::web::PageRequest pageRequest;
    pageRequest.url = request.url.absoluteString();
    pageRequest.method = request.method;
    for (const auto& [name, value] : request.headers.fields()) pageRequest.headers.emplace_back(name, value);
    return pageRequest;
}

int pixels(CGFloat length) { return std::max(1, static_cast<int>(std::lround(length))); }

} // namespace

// The view's side of its page: the page (null while the engine is off),
// what the view keeps between the page's reports, and the answers to them.
struct UIWebView::Engine final : detail::web::PageClient {
    explicit Engine(UIWebView& view) : owner(view) {}
    ~Engine();

    void start();
    void resize(CGSize size);
    // The keys come up at a frame of the screen, or go (null): a page the
    // keys type into takes the part above them.
    void keysMoved(std::optional<CGRect> frame);
    void requestPicture();
    void pictureSoon();
    // Presses the key in the page, as a keyboard would.
    bool press(detail::web::Key key);
    // Runs a script that answers whether an editable element has the
    // focus; the view takes first responder (with the keys) or gives it up
    // to match.
    void followFocus(const std::string& script);
    // A focus check asked again once the page has settled: a key goes
    // through the engine's input handling before the page sees it, so a
    // script sent with it may overtake it.
    std::string focusCheckWhenSettled;
    void failLoad(const Error& error);
    // Asks the page where it is scrolled; the answer replaces what the
    // wheel knows unless the view scrolled the page since the question.
    // Never waited for: a page busy with its own script answers when it
    // is free, and the wheel goes by what it last said.
    void askScroll();
    void scrolled(const std::string& answer, unsigned asked);
    // Scrolls the page by delta (points) as a person's hand does.
    void scrollPage(CGPoint delta);
    Ref<UIWebView> keep() { return std::static_pointer_cast<UIWebView>(owner.shared_from_this()); }

    // PageClient. Each keeps the view alive through what its delegate does.
    bool shouldNavigate(const detail::web::Navigation& navigation) override;
    bool shouldShowPage(const std::string& url) override;
    void loadStarted() override;
    void loadFinished() override;
    void loadFailed(const detail::web::PageFailure& failure) override;

    UIWebView& owner;
    std::unique_ptr<detail::web::Page> page;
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
    // Where the keys are on the screen while they show.
    std::optional<CGRect> keys;
    std::vector<ObservationToken> keyObservers;
    // What the wheel knows of the page's scroll: its offset and the
    // largest offset its viewport allows, as the page last told (when it
    // loaded, with each picture and after each script), moved on by each
    // scroll since. Unknown while a page loads: the wheel passes it by.
    struct PageScroll {
        CGPoint offset;
        CGPoint maximum;
    };
    std::optional<PageScroll> pageScroll;
    // Counts the view's scrolls of the page and its loads: an answer to a
    // question asked before the latest one is out of date.
    unsigned scrollsSent = 0;
    // A tap the person made that has not yet followed a link: each tap
    // follows at most one.
    bool tapUnused = false;
    // The person's last tap landed in one of the page's frames
    // (framesStayOnTheWeb): what it starts comes from the frame.
    bool tapInFrame = false;
    // The application or a tap sent the page somewhere, and its document
    // has not yet come: the one it may show (keepsItsPage).
    bool pageExpected = false;
};

UIWebView::Engine::~Engine() {
    if (refreshTimer) refreshTimer->invalidate();
    if (settleTimer) settleTimer->invalidate();
    page.reset();
}

void UIWebView::Engine::start() {
    detail::web::Engine* engine = detail::WebEngineLoader::engine();
    if (!engine) return;
    // Before the page: the engine starts on the first one and its replies
    // come through GLib's main context.
    pump.emplace();
    // The tokens live with the engine, so a callback never outlives it.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    keyObservers.push_back(center.observe(UIKeyboardWillShowNotification, [this](const Notification& n) {
        const Value& frame = n.userInfo[UIKeyboardFrameEndUserInfoKey];
        if (frame.isString()) keysMoved(CGRectFromString(frame.string()));
    }));
    keyObservers.push_back(
        center.observe(UIKeyboardWillHideNotification, [this](const Notification&) { keysMoved(std::nullopt); }));
    const CGSize size = owner.pageSize();
    page = engine->makePage(*this, pixels(size.width), pixels(size.height),
                            owner.mediaPlaybackRequiresUserAction_, owner.framesStayOnTheWeb_);
    if (!page) {
        pump.reset();
        return;
    }
    if (!owner.allowsPageScripts_) page->setPageScriptsEnabled(false);
}

void UIWebView::Engine::resize(CGSize size) {
    if (!page) return;
    page->resize(pixels(size.width), pixels(size.height));
    pictureSoon();
}

void UIWebView::Engine::keysMoved(std::optional<CGRect> frame) {
    keys = frame;
    if (!page) return;
    resize(owner.pageSize());
    if (keys && owner.isFirstResponder()) page->runScript(kFocusedIntoSightScript, {});
}

void UIWebView::Engine::requestPicture() {
    if (!page) return;
    if (picturePending) {
        pictureAgain = true;
        return;
    }
    picturePending = true;
    askScroll();
    Weak<UIWebView> target = keep();
    page->snapshot([target](detail::web::Picture taken) {
        Ref<UIWebView> view = target.lock();
        if (!view || !view->engine_) return;
        Engine& engine = *view->engine_;
        engine.picturePending = false;
        if (!taken.rgba.empty()) {
            if (Ref<CGImage> image = CGImage::createWithRGBA(size_t(taken.width), size_t(taken.height),
                                                            taken.rgba.data(), size_t(taken.width) * 4)) {
                engine.picture = image;
                view->setNeedsDisplay();
            }
        }
        if (engine.pictureAgain) {
            engine.pictureAgain = false;
            engine.requestPicture();
        }
    });
}

void UIWebView::Engine::pictureSoon() {
    if (!page) return;
    if (settleTimer) settleTimer->invalidate();
    Weak<UIWebView> target = keep();
    settleTimer = make<Timer>(kSettleDelay, false, [target](Timer&) {
        Ref<UIWebView> view = target.lock();
        if (!view || !view->engine_) return;
        Engine& engine = *view->engine_;
        engine.requestPicture();
        if (!engine.focusCheckWhenSettled.empty()) engine.followFocus(std::exchange(engine.focusCheckWhenSettled, {}));
    });
    RunLoop::main().addTimer(settleTimer, CommonModes);
}

bool UIWebView::Engine::press(detail::web::Key key) {
    if (!page) return false;
    page->pressKey(key);
    pictureSoon();
    return true;
}

void UIWebView::Engine::followFocus(const std::string& script) {
    if (!page) return;
    Weak<UIWebView> target = keep();
    page->runScript(script, [target](std::string answer) {
        Ref<UIWebView> view = target.lock();
        if (!view || !view->engine_) return;
        view->engine_->editableFocused = answer == "true";
        if (view->engine_->editableFocused) view->becomeFirstResponder();
        else if (view->isFirstResponder()) view->resignFirstResponder();
    });
}

void UIWebView::Engine::askScroll() {
    if (!page) return;
    Weak<UIWebView> target = keep();
    page->runScript(kScrollScript, [target, asked = scrollsSent](std::string answer) {
        if (Ref<UIWebView> view = target.lock(); view && view->engine_) view->engine_->scrolled(answer, asked);
    });
}

void UIWebView::Engine::scrolled(const std::string& answer, unsigned asked) {
    if (asked != scrollsSent) return;
    long x = 0, y = 0, maxX = 0, maxY = 0;
    if (std::sscanf(answer.c_str(), "%ld %ld %ld %ld", &x, &y, &maxX, &maxY) != 4) {
        pageScroll.reset();
        return;
    }
    pageScroll = PageScroll{CGPointMake(CGFloat(x), CGFloat(y)),
                            CGPointMake(CGFloat(std::max(0L, maxX)), CGFloat(std::max(0L, maxY)))};
}

void UIWebView::Engine::scrollPage(CGPoint delta) {
    if (!page) return;
    if (pageScroll) {
        CGPoint& offset = pageScroll->offset;
        offset = CGPointMake(std::clamp<CGFloat>(offset.x + delta.x, 0, pageScroll->maximum.x),
                             std::clamp<CGFloat>(offset.y + delta.y, 0, pageScroll->maximum.y));
    }
    ++scrollsSent;
    page->runScript("window.scrollBy(" + std::to_string(delta.x) + "," + std::to_string(delta.y) + ")", {});
    askScroll();
    pictureSoon();
}

void UIWebView::Engine::failLoad(const Error& error) {
    loadFailedOnce = true;
    if (Ref<UIWebViewDelegate> delegate = owner.delegate()) delegate->webViewDidFailLoadWithError(owner, error);
    pictureSoon();
}

bool UIWebView::Engine::shouldNavigate(const detail::web::Navigation& navigation) {
    std::optional<URLRequest> request = requestFromPage(navigation.request);
    if (!request) return false;
    // A frame kept on the web cannot move the page by itself, but a tap on
    // a link of its aimed at the top still does: such a way to another
    // scheme comes from the frame, not from the page.
    if (owner.framesStayOnTheWeb_ && tapInFrame && navigation.userGesture && !isWebScheme(request->url)) {
        zlog("A web view refuses a frame's way to %s", request->url.absoluteString().c_str());
        tapInFrame = false;
        return false;
    }
    auto navigationType = static_cast<UIWebViewNavigationType>(navigation.type);
    // A page's script can click its own links; only a link the person
    // tapped counts as followed, once per tap.
    if (navigationType == UIWebViewNavigationTypeLinkClicked) {
        if (tapUnused && navigation.userGesture)
            tapUnused = false;
        else
            navigationType = UIWebViewNavigationTypeOther;
    }
    Ref<UIWebView> view = keep();
    Ref<UIWebViewDelegate> delegate = view->delegate();
    bool allowed = !delegate || delegate->webViewShouldStartLoadWithRequestNavigationType(*view, *request, navigationType);
    if (!allowed || !view->engine_) return false;
    if (navigation.userGesture && (navigationType == UIWebViewNavigationTypeLinkClicked ||
                                   navigationType == UIWebViewNavigationTypeFormSubmitted))
        pageExpected = true;
    if (navigation.newWindow) {
        // There are no other windows: the page opens here.
        view->loadRequest(*request);
        return false;
    }
    if (navigation.mainFrame) loadingRequest = *request;
    return true;
}

bool UIWebView::Engine::shouldShowPage(const std::string& url) {
    if (!owner.keepsItsPage_ || std::exchange(pageExpected, false)) return true;
    zlog("A web view keeps its page from a navigation nobody asked for, to %s", url.c_str());
    return false;
}

void UIWebView::Engine::loadStarted() {
    Ref<UIWebView> view = keep();
    loadFailedOnce = false;
    // What the page before said of its scroll, asked or answered, is over.
    pageScroll.reset();
    ++scrollsSent;
    if (Ref<UIWebViewDelegate> delegate = view->delegate()) delegate->webViewDidStartLoad(*view);
}

void UIWebView::Engine::loadFinished() {
    Ref<UIWebView> view = keep();
    // Until the new page answers, the wheel passes it by, as while it loads.
    askScroll();
    if (!loadFailedOnce)
        if (Ref<UIWebViewDelegate> delegate = view->delegate()) delegate->webViewDidFinishLoad(*view);
    if (view->engine_) view->engine_->requestPicture();
}

void UIWebView::Engine::loadFailed(const detail::web::PageFailure& failure) {
    Ref<UIWebView> view = keep();
    failLoad(errorFromPage(failure));
}

// --- UIWebView ----------------------------------------------------------------------

UIWebView::UIWebView() : UIWebView(CGRectZero) {}

UIWebView::UIWebView(CGRect frame) : UIView(frame) {}

UIWebView::~UIWebView() = default;

void UIWebView::setUp() {
    if (engine_) return;
    engine_ = std::make_unique<Engine>(*this);
    engine_->start();
}

namespace {

Error engineOff() {
    detail::web::Engine* engine = detail::WebEngineLoader::engine();
    const std::string reason = engine ? engine->startFailure() : detail::WebEngineLoader::failure();
    return Error::withDescription(WebKitErrorDomain, 0, "The web engine is off: " + reason);
}

} // namespace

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
        failLater(engineOff());
        return;
    }
    if (request.method != "GET" || request.body) {
        failLater(Error::withDescription(NSURLErrorDomain, NSURLErrorUnsupportedURL, "A web view loads GET requests only."));
        return;
    }
    engine_->loadingRequest = request;
    engine_->pageExpected = true;
    engine_->page->load(pageRequestFrom(request));
}

void UIWebView::loadHTMLString(const std::string& html, const std::optional<URL>& baseURL) {
    setUp();
    if (!engine_->page) {
        failLater(engineOff());
        return;
    }
    URLRequest request;
    if (baseURL) request.url = *baseURL;
    else if (auto blank = URL::parse("about:blank")) request.url = *blank;
    engine_->loadingRequest = request;
    // A page given as text comes without a reply to show it by.
    engine_->page->loadHTML(html, baseURL ? baseURL->absoluteString() : std::string());
}

URLRequest UIWebView::request() const {
    if (!engine_ || !engine_->page) return {};
    // The engine's URL once a load has begun; the request we made (with its
    // headers) while that is still the one shown.
    std::optional<URL> url = URL::parse(engine_->page->uri());
    if (!url || *url == engine_->loadingRequest.url) return engine_->loadingRequest;
    URLRequest current;
    current.url = *url;
    return current;
}

bool UIWebView::isLoading() const { return engine_ && engine_->page && engine_->page->isLoading(); }

bool UIWebView::canGoBack() const { return engine_ && engine_->page && engine_->page->canGoBack(); }

bool UIWebView::canGoForward() const { return engine_ && engine_->page && engine_->page->canGoForward(); }

void UIWebView::goBack() {
    if (!canGoBack()) return;
    engine_->pageExpected = true;
    engine_->page->goBack();
}

void UIWebView::goForward() {
    if (!canGoForward()) return;
    engine_->pageExpected = true;
    engine_->page->goForward();
}

void UIWebView::reload() {
    if (!engine_ || !engine_->page) return;
    engine_->pageExpected = true;
    engine_->page->reload();
}

void UIWebView::stopLoading() {
    if (engine_ && engine_->page) engine_->page->stopLoading();
}

void UIWebView::evaluateJavaScript(const std::string& script, std::function<void(const std::string&)> completion) {
    setUp();
    if (!engine_->page) {
        if (completion) RunLoop::main().perform([completion = std::move(completion)] { completion({}); });
        return;
    }
    // The engine runs the application's script as the person's doing: what
    // it starts is the page's, whatever the last tap touched.
    engine_->tapInFrame = false;
    // The script may move the page or change its length, so where it stands
    // is asked again behind it; the caller hears the answer once both have
    // come, with what the wheel knows already renewed.
    struct Answers {
        std::optional<std::string> script;
        bool scrollKnown = false;
        std::function<void(const std::string&)> completion;
    };
    auto answers = std::make_shared<Answers>();
    answers->completion = std::move(completion);
    Weak<UIWebView> target = std::static_pointer_cast<UIWebView>(shared_from_this());
    auto finish = [answers, target] {
        if (!answers->script || !answers->scrollKnown) return;
        Ref<UIWebView> view = target.lock();
        if (!view) return;
        if (view->engine_) view->engine_->pictureSoon();
        if (answers->completion) std::exchange(answers->completion, nullptr)(*answers->script);
    };
    engine_->page->runScript(script, [answers, finish](std::string text) {
        answers->script = std::move(text);
        finish();
    });
    engine_->page->runScript(kScrollScript, [answers, target, finish, asked = engine_->scrollsSent](std::string scroll) {
        answers->scrollKnown = true;
        if (Ref<UIWebView> view = target.lock(); view && view->engine_) view->engine_->scrolled(scroll, asked);
        finish();
    });
}

void UIWebView::setMediaPlaybackRequiresUserAction(bool required) {
    mediaPlaybackRequiresUserAction_ = required;
    if (engine_ && engine_->page) engine_->page->setMediaPlaybackRequiresUserGesture(required);
}

void UIWebView::setAllowsPageScripts(bool allows) {
    allowsPageScripts_ = allows;
    if (engine_ && engine_->page) engine_->page->setPageScriptsEnabled(allows);
}

Ref<CGImage> UIWebView::pageImage() const { return engine_ ? engine_->picture : nullptr; }

void UIWebView::setFrame(CGRect frame) {
    UIView::setFrame(frame);
    if (engine_) engine_->resize(pageSize());
}

void UIWebView::setBounds(CGRect bounds) {
    UIView::setBounds(bounds);
    if (engine_) engine_->resize(pageSize());
}

CGSize UIWebView::pageSize() const {
    const CGRect area = bounds();
    if (!engine_ || !engine_->keys || !isFirstResponder()) return area.size;
    UIWindow* window = windowPointer();
    if (!window) return area.size;
    // Measured in the view's own space, which a turned screen turns too.
    const CGRect keys = convertRectFromView(*engine_->keys, window);
    if (!CGRectIntersectsRect(area, keys)) return area.size;
    return CGSizeMake(area.size.width, std::clamp<CGFloat>(CGRectGetMinY(keys) - area.origin.y, 0, area.size.height));
}

// The keys may be up already, typing into a field of the screen, when the
// focus moves into the page: they do not come again, so the page makes
// room for them now, as it does when they come up for it.
void UIWebView::didBecomeFirstResponder() {
    UIView::didBecomeFirstResponder();
    if (!engine_) return;
    UIApplication* application = UIApplication::sharedApplicationPointer();
    if (application && application->isKeyboardVisible()) engine_->keysMoved(application->keyboardFrame());
}

void UIWebView::didResignFirstResponder() {
    UIView::didResignFirstResponder();
    if (engine_) engine_->resize(pageSize());
}

void UIWebView::drawRect(CGRect) {
    if (!engine_ || !engine_->picture) return;
    // The part under the keys shows nothing of the page.
    const CGRect area = bounds();
    UIImage(engine_->picture, 1, UIImageOrientation::Up).drawInRect({area.origin, pageSize()});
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
    engine_->scrollPage(CGPointMake(dx, dy));
}

bool UIWebView::scrollByWheel(CGPoint delta) {
    if (!engine_ || !engine_->page || !engine_->pageScroll) return false;
    const Engine::PageScroll& known = *engine_->pageScroll;
    const bool moves = (delta.y > 0 && known.offset.y < known.maximum.y) || (delta.y < 0 && known.offset.y > 0) ||
                       (delta.x > 0 && known.offset.x < known.maximum.x) || (delta.x < 0 && known.offset.x > 0);
    if (!moves) return false;
    engine_->scrollPage(delta);
    return true;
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
    tapEnded(location);
    if (!engine_ || !engine_->page) return;
    engine_->tapUnused = true;
    if (framesStayOnTheWeb_) {
        // Whether the tap lands in a frame is asked before the click, so
        // that it is known when the navigations the click starts come.
        Weak<UIWebView> view = std::static_pointer_cast<UIWebView>(shared_from_this());
        engine_->page->runScript(frameAtScript(point), [view, point](std::string answer) {
            Ref<UIWebView> owner = view.lock();
            if (!owner || !owner->engine_ || !owner->engine_->page) return;
            owner->engine_->tapInFrame = answer == "true";
            owner->engine_->page->click(point.x, point.y);
            owner->engine_->pictureSoon();
        });
    } else {
        engine_->page->click(point.x, point.y);
    }
    // A tap into a field brings up the keyboard; a tap elsewhere puts it away.
    engine_->followFocus(focusScript(point));
    engine_->pictureSoon();
}

void UIWebView::touchesCancelled(const UITouchSet&, UIEvent*) {
    if (engine_) engine_->scrolling = false;
}

bool UIWebView::canBecomeFirstResponder() const { return engine_ && engine_->editableFocused; }

void UIWebView::insertText(const std::string& text) {
    if (!engine_ || !engine_->page) return;
    engine_->page->insertText(text);
    engine_->pictureSoon();
}

void UIWebView::deleteBackward() {
    if (engine_) engine_->press(detail::web::Key::Backspace);
}

bool UIWebView::deleteForward() { return engine_ && engine_->press(detail::web::Key::Delete); }

bool UIWebView::moveCaret(UITextCaretMovement movement) {
    using detail::web::Key;
    Key key = Key::Left;
    switch (movement) {
    case UITextCaretMovement::Left: key = Key::Left; break;
    case UITextCaretMovement::Right: key = Key::Right; break;
    case UITextCaretMovement::Up: key = Key::Up; break;
    case UITextCaretMovement::Down: key = Key::Down; break;
    case UITextCaretMovement::LineStart: key = Key::Home; break;
    case UITextCaretMovement::LineEnd: key = Key::End; break;
    }
    return engine_ && engine_->press(key);
}

// The page moves its focus as a browser does (to its next field, button or
// link); the keys stay only while a field has it.
bool UIWebView::moveFocus(bool forward) {
    if (!engine_ || !engine_->press(forward ? detail::web::Key::Tab : detail::web::Key::BackTab)) return false;
    engine_->followFocus(editableFocusedScript());
    engine_->focusCheckWhenSettled = editableFocusedScript();
    return true;
}

} // namespace zd
