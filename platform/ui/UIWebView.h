// UIWebView: a web page inside the view tree.
//
// The page is loaded and run by the web engine (detail/WebEngine) in a
// window of its own that is never shown; the view draws the engine's latest
// picture of the page and forwards what a person does to it: a tap becomes
// a click at that point, a drag or the mouse wheel scrolls the page (the
// wheel only while the page can still move that way), and typed text
// reaches the focused field (the view becomes first responder, with the
// keyboard, while the page has an editable element focused).
//
// Every navigation, the first load included and whatever its scheme ("zd:",
// "akmsg:", "mailto:"...), is first offered to the delegate's
// webViewShouldStartLoadWithRequestNavigationType with how it came about;
// a page's script therefore never reaches the application by itself, the
// delegate decides. The engine does not say which frame navigates; a view
// that must hear other schemes from the page alone keeps its frames on the
// web and off the page (setFramesStayOnTheWeb), and one whose frames load
// anything keeps its page (setKeepsItsPage). Only a link the person tapped
// comes as LinkClicked, at most one per tap; a link the page's script
// clicks comes as Other.
//
// Loads report start, finish or failure (errors of NSURLErrorDomain, or
// WebKitErrorDomain 102 for a load that a refused navigation interrupted).
// The page shows an error reply's body, as a browser does; an error reply
// without one fails the load with NSURLErrorBadServerResponse instead of
// finishing it blank.
//
// Nothing here waits on the page: a page busy with its own script holds
// neither the program nor itself. evaluateJavaScript asks and returns; the
// answer comes through its completion from the run loop once the page has
// run the script, however long that takes. A page whose script never ends
// is ended only when the view is sent elsewhere and the engine finds that
// it no longer answers.
//
// While the keys type into the page, the page is only as tall as the part
// of the view above them (an input view or bar in their place included),
// as on a screen that makes room for them: it can scroll every field into
// sight, and the focused one is brought there (by the page itself, once
// it has its new size; nothing waits for it). The rest of the view lies
// under the keys.
//
// The engine starts with the first web view, never before, so programs and
// tests that make none need no display. Main thread only.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/net/URLConnection.h"
#include "platform/ui/UIView.h"
#include "platform/ui/detail/Wheel.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zd {

class CGImage;
class UIWebView;

enum UIWebViewNavigationType : int {
    UIWebViewNavigationTypeLinkClicked = 0,
    UIWebViewNavigationTypeFormSubmitted = 1,
    UIWebViewNavigationTypeBackForward = 2,
    UIWebViewNavigationTypeReload = 3,
    UIWebViewNavigationTypeFormResubmitted = 4,
    UIWebViewNavigationTypeOther = 5,
};

enum UIDataDetectorTypes : unsigned {
    UIDataDetectorTypeNone = 0,
    UIDataDetectorTypePhoneNumber = 1 << 0,
    UIDataDetectorTypeLink = 1 << 1,
    UIDataDetectorTypeAll = ~0u,
};

// The error domain of the engine's own failures; FrameLoadInterrupted is a
// load stopped because the delegate refused where it was going.
inline constexpr const char* WebKitErrorDomain = "WebKitErrorDomain";
inline constexpr std::int64_t WebKitErrorFrameLoadInterrupted = 102;

// Every message is optional.
class UIWebViewDelegate {
public:
    virtual ~UIWebViewDelegate() = default;
    virtual bool webViewShouldStartLoadWithRequestNavigationType(UIWebView&, const URLRequest&,
                                                                 UIWebViewNavigationType) {
        return true;
    }
    virtual void webViewDidStartLoad(UIWebView&) {}
    virtual void webViewDidFinishLoad(UIWebView&) {}
    virtual void webViewDidFailLoadWithError(UIWebView&, const Error&) {}
};

class UIWebView : public UIView, public UIKeyInput, public detail::WheelScrollable {
public:
    UIWebView();
    explicit UIWebView(CGRect frame);
    ~UIWebView() override;

    Ref<UIWebViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const Ref<UIWebViewDelegate>& delegate) { delegate_ = delegate; }

    // Loads the request; its headers (a "Referer") go with it. Only GET
    // requests can be given to the engine; another method fails the load.
    void loadRequest(const URLRequest& request);
    // Shows the page text; relative links resolve against baseURL (none:
    // "about:blank").
    void loadHTMLString(const std::string& html, const std::optional<URL>& baseURL);

    // The page's current request (its URL once a load has committed, else
    // the one being loaded); an empty URL before anything was loaded.
    URLRequest request() const;
    bool isLoading() const;
    bool canGoBack() const;
    bool canGoForward() const;
    void goBack();
    void goForward();
    void reload();
    void stopLoading();

    // Runs the script in the page. The completion, when given, hears its
    // result as text (strings as they are, numbers and booleans written
    // out, "" for anything else or an error) from the run loop, never
    // inside this call: once the page has run it, with "" when the page's
    // process ended first, or on the loop's next pass when there is no
    // page (the engine is off). A view let go of before the answer hears
    // nothing.
    void evaluateJavaScript(const std::string& script, std::function<void(const std::string&)> completion = {});

    // Page settings the screens set.
    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool scales) { scalesPageToFit_ = scales; }
    UIDataDetectorTypes dataDetectorTypes() const { return dataDetectorTypes_; }
    void setDataDetectorTypes(UIDataDetectorTypes types) { dataDetectorTypes_ = types; }
    bool allowsInlineMediaPlayback() const { return allowsInlineMediaPlayback_; }
    void setAllowsInlineMediaPlayback(bool allows) { allowsInlineMediaPlayback_ = allows; }
    bool mediaPlaybackRequiresUserAction() const { return mediaPlaybackRequiresUserAction_; }
    void setMediaPlaybackRequiresUserAction(bool required);
    // Frames inside the page load and go to web addresses only (http,
    // https, data, about, blob), and cannot navigate the page itself by
    // script or by a link aimed at the top; a tap that lands in a frame
    // starts no way to another scheme (the engine lets a tapped link move
    // the top). The engine cannot say which frame a navigation comes from,
    // so with this set any address of another scheme comes from the page's
    // own document (or the application). Set before the first load.
    bool framesStayOnTheWeb() const { return framesStayOnTheWeb_; }
    void setFramesStayOnTheWeb(bool stay) { framesStayOnTheWeb_ = stay; }
    // Whether the page itself (never one of its frames) shows only what the
    // application loads into it (loadRequest, loadHTMLString, reload, back
    // and forward, with the server's redirects) and what a navigation the
    // person's tap started brings. The delegate is asked before the engine
    // knows which frame a navigation is for; it tells once the document's
    // reply comes, and an untapped navigation of the page itself stops
    // there, failing as interrupted, while its frames load what the
    // delegate let them.
    bool keepsItsPage() const { return keepsItsPage_; }
    void setKeepsItsPage(bool keeps) { keepsItsPage_ = keeps; }
    // Whether the page's own scripts run. A view that shows what others
    // wrote turns them off, so the page cannot move itself or call out;
    // evaluateJavaScript, taps, scrolling and typing work either way. Takes effect from the next load.
    bool allowsPageScripts() const { return allowsPageScripts_; }
    void setAllowsPageScripts(bool allows);

    // The last picture of the page the view drew from; null before the
    // first one arrived. The picture is renewed after loads, input and
    // scripts, and twice a second while the view is in a window.
    Ref<CGImage> pageImage() const;

    // UIView.
    void setFrame(CGRect frame) override;
    void setBounds(CGRect bounds) override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }
    void didMoveToWindow() override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    // detail::WheelScrollable: the page scrolls under the wheel as under a
    // drag while it can still move that way; at its end, or when it does
    // not scroll at all (a banner, a player), the view beneath moves.
    bool scrollByWheel(CGPoint delta) override;
    bool canBecomeFirstResponder() const override;
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

    // UIKeyInput: typed text and the editing keys go to the page's focused
    // field as the engine's key presses: the arrows, Home and End move its
    // caret, Delete removes what follows it, and Tab and Shift-Tab move the
    // page's focus (the keys go once no field of the page has it).
    bool hasText() const override { return true; }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    bool deleteForward() override;
    bool moveCaret(UITextCaretMovement movement) override;
    bool moveFocus(bool forward) override;

    struct Engine;

protected:
    // A touch on the view ended as a tap at point (in the view's
    // coordinates), just before the page hears it as a click: it did not
    // move as far as a drag, and no scroll view around took it.
    virtual void tapEnded(CGPoint /*point*/) {}

private:
    void setUp();
    void failLater(Error error);
    // The page's size: the bounds, less what the keys cover while they
    // type into the page.
    CGSize pageSize() const;

    std::unique_ptr<Engine> engine_;
    Weak<UIWebViewDelegate> delegate_;
    bool scalesPageToFit_ = false;
    UIDataDetectorTypes dataDetectorTypes_ = UIDataDetectorTypePhoneNumber;
    bool allowsInlineMediaPlayback_ = false;
    bool mediaPlaybackRequiresUserAction_ = true;
    bool framesStayOnTheWeb_ = false;
    bool allowsPageScripts_ = true;
    bool keepsItsPage_ = false;
};

} // namespace zd
