/*
 * Runs the application in a desktop window through SDL. runWindowFrontEnd() builds one
 * WindowFrontEnd, whose open() must succeed before run() enters the main run loop. From then on a
 * repeating timer drains SDL's event queue into touches, keys and text for the application, while
 * the render handler calls present(), which draws the portrait screen into a bitmap, uploads it as
 * a texture and shows it turned for the interface orientation. Both directions share the portrait
 * pixel size, the scale and turnFor(), so a tap lands on what is shown under the pointer.
 */
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/CGContext.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/Animator.h"
#include "platform/ui/detail/DisplayPass.h"
#include "platform/ui/detail/ExternalOpener.h"
#include "platform/ui/detail/ExternalProgram.h"
#include "platform/ui/detail/FrontEnd.h"
#include "platform/ui/detail/Renderer.h"

#include "platform/ui/detail/SDLLibrary.h"
#include "platform/ui/detail/Wheel.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>

namespace zd::detail {

namespace {

// In seconds, so input waits about 10 ms at most before it is read, unless the main thread is
// busy.
constexpr double kEventPollInterval = 0.01;
// The longest the loop runs in one mode before looking at the application again.
constexpr double kModeCheckInterval = 0.05;

// The window shows the portrait screen turned upright for the interface:
// this is the turn, in degrees clockwise, for each orientation.
double turnFor(UIInterfaceOrientation orientation) {
    // present() turns the picture by this angle and toScreen() turns points back by its negative;
    // a new case here therefore serves both. Portrait and unlisted values fall to 0.
    switch (orientation) {
    case UIInterfaceOrientationLandscapeRight: return -90;
    case UIInterfaceOrientationLandscapeLeft: return 90;
    case UIInterfaceOrientationPortraitUpsideDown: return 180;
    default: return 0;
    }
}

// Owns the SDL window, renderer and texture, but only refers to the application and the options,
// so both must outlive it. Callbacks registered in run() capture this, which is why the destructor
// takes them out again.
class WindowFrontEnd {
public:
    WindowFrontEnd(UIApplication& application, const UIApplicationOptions& options)
        : app_(application), options_(options) {}

    // Also runs after an open() that failed half way, hence the null checks. Callbacks go first,
    // since they use this object or SDL; then the texture, the renderer that made it, the window,
    // and SDL itself last.
    ~WindowFrontEnd() {
        UIPasteboard::setSystemClipboard({});
        if (pollTimer_) pollTimer_->invalidate();
        setRenderHandler(nullptr);
        Animator::shared().setFrameRequestHandler(nullptr);
        if (texture_) sdl_->DestroyTexture(texture_);
        if (renderer_) sdl_->DestroyRenderer(renderer_);
        if (window_) sdl_->DestroyWindow(window_);
        if (sdl_) sdl_->Quit();
    }

    // Each failing step returns at once and leaves what was already made to the destructor. A
    // false result means run() must not be called, as it uses sdl_ and the other handles
    // unchecked.
    bool open() {
        // Without a display SDL would fail slowly or pick a driver nobody
        // sees; an explicit SDL_VIDEODRIVER is taken as meant.
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) return false;
        sdl_ = SDLLibrary::load();
        if (!sdl_) {
            zlog("Cannot open a window: %s", SDLLibrary::failure().c_str());
            return false;
        }
        if (sdl_->Init(SDL_INIT_VIDEO) != 0) {
            zlog("Cannot open a window: %s", sdl_->GetError());
            return false;
        }
        CGSize screen = UIScreen::mainScreen()->bounds().size;
        scale_ = UIScreen::mainScreen()->scale();
        // The size is in pixels and stays that of the portrait screen: 320 x 480 points at scale 2
        // give 640 x 960. Texture, bitmap and window all start from it.
        pixelWidth_ = int(screen.width * scale_);
        pixelHeight_ = int(screen.height * scale_);
        window_ = sdl_->CreateWindow("Zendrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pixelWidth_, pixelHeight_,
                                   SDL_WINDOW_SHOWN);
        if (!window_) {
            zlog("Cannot open a window: %s", sdl_->GetError());
            return false;
        }
        // A machine without usable graphics acceleration refuses this renderer; the software one
        // then takes over, without vsync.
        renderer_ = sdl_->CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!renderer_) renderer_ = sdl_->CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            zlog("Cannot draw in the window: %s", sdl_->GetError());
            return false;
        }
        // Cairo's native 32-bit words are what SDL calls ARGB8888.
        texture_ = sdl_->CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, pixelWidth_,
                                     pixelHeight_);
        if (!texture_) {
            zlog("Cannot draw in the window: %s", sdl_->GetError());
            return false;
        }
        context_ = CGContext::createImageContext(screen, true, scale_);
        return context_ != nullptr;
    }

    int run() {
        // The handlers are installed before launch(), so a link opened, an animation started or a
        // redraw asked for during launch already finds them.
        app_.setURLOpener(openWithDesktop);
        setStartsExternalPrograms(true);
        setRenderHandler([this] { present(); });
        Animator::shared().setFrameRequestHandler([] { setNeedsDisplayPass(); });
        pollTimer_ = make<Timer>(kEventPollInterval, true, [this](Timer&) { pollEvents(); });
        // In the common modes, so events still arrive while the loop runs in the tracking mode;
        // otherwise the release that ends a drag would not be seen.
        RunLoop::main().addTimer(pollTimer_, CommonModes);
        // SDL sends SDL_TEXTINPUT events only while text input is on, and pollEvents() takes typed
        // characters from nowhere else.
        sdl_->StartTextInput();
        UIPasteboard::setSystemClipboard({[sdl = sdl_]() -> std::optional<std::string> {
                                              if (!sdl->HasClipboardText()) return std::nullopt;
                                              char* text = sdl->GetClipboardText();
                                              if (!text) return std::nullopt;
                                              // SDL allocated the text, so it is copied first and
                                              // then given back through SDL's own free, not the C
                                              // library's.
                                              std::string copy = text;
                                              sdl->free(text);
                                              return copy;
                                          },
                                          [sdl = sdl_](const std::string& text) { sdl->SetClipboardText(text.c_str()); }});

        app_.launch(options_.launchOptions);
        if (options_.orientation != UIInterfaceOrientationPortrait)
            app_.rotateToInterfaceOrientation(options_.orientation, false);
        setNeedsDisplayPass();
        // Short runs, so the loop follows the application into the tracking
        // mode while a finger is down or content scrolls, and back.
        while (RunLoop::main().runMode(app_.runLoopMode(), kModeCheckInterval) != RunLoop::RunResult::Stopped) {
        }
        sdl_->StopTextInput();
        return 0;
    }

private:
    // Called after each frame, but SDL hears of it only when the text changes. A badge of 3 gives
    // "Zendrel (3)"; zero or less gives the bare name.
    void updateTitle() {
        std::string title = "Zendrel";
        if (app_.applicationIconBadgeNumber() > 0) title += " (" + std::to_string(app_.applicationIconBadgeNumber()) + ")";
        if (title != title_) {
            title_ = title;
            sdl_->SetWindowTitle(window_, title.c_str());
        }
    }

    void present() {
        UIInterfaceOrientation orientation = app_.statusBarOrientation();
        // The window is resized only when the orientation changes. shownOrientation_ starts as
        // portrait, which matches the window open() creates.
        if (orientation != shownOrientation_) {
            shownOrientation_ = orientation;
            bool landscape = UIInterfaceOrientationIsLandscape(orientation);
            sdl_->SetWindowSize(window_, landscape ? pixelHeight_ : pixelWidth_, landscape ? pixelWidth_ : pixelHeight_);
        }
        Renderer::renderScreen(context_);
        auto pixels = context_->pixelData();
        // The row length comes from the context rather than from the width, because bitmap rows
        // may be padded.
        sdl_->UpdateTexture(texture_, nullptr, pixels.data(), int(context_->bytesPerRow()));
        int w = 0, h = 0;
        sdl_->GetRendererOutputSize(renderer_, &w, &h);
        // The target keeps the portrait size even in landscape, since RenderCopyEx turns it about
        // its own centre. With 320 x 480 pixels in a 480 x 320 output it starts at (80, -80), and
        // after a quarter turn covers the output exactly.
        SDL_Rect target{(w - pixelWidth_) / 2, (h - pixelHeight_) / 2, pixelWidth_, pixelHeight_};
        sdl_->RenderClear(renderer_);
        sdl_->RenderCopyEx(renderer_, texture_, nullptr, &target, turnFor(orientation), nullptr, SDL_FLIP_NONE);
        sdl_->RenderPresent(renderer_);
        updateTitle();
    }

    // Where the pointer is for a button event, in the window. The event
    // carries the last position SDL saw moving; while another program held
    // the pointer (a keyring's prompt does) no moves reach the window, and
    // the first taps after it would land where the pointer was before it.
    SDL_Point pressedAt(const SDL_MouseButtonEvent& button) const {
        SDL_Point at{button.x, button.y};
        // For a mouse event made from a touch, the mouse pointer may be elsewhere, so the event's
        // own position stands.
        if (button.which == SDL_TOUCH_MOUSEID) return at;
        int globalX = 0, globalY = 0, windowX = 0, windowY = 0, w = 0, h = 0;
        sdl_->GetGlobalMouseState(&globalX, &globalY);
        sdl_->GetWindowPosition(window_, &windowX, &windowY);
        sdl_->GetWindowSize(window_, &w, &h);
        const SDL_Point pointer{globalX - windowX, globalY - windowY};
        // The pointer's desktop position less the window's: (500, 300) with the window at (400,
        // 200) gives (100, 100). A result outside the window is dropped for the event's position,
        // as on a release after dragging out.
        if (pointer.x >= 0 && pointer.y >= 0 && pointer.x < w && pointer.y < h) at = pointer;
        return at;
    }

    CGPoint toScreen(SDL_Point p) const { return toScreen(p.x, p.y); }

    // A point in the window to a point on the portrait screen.
    CGPoint toScreen(int x, int y) const {
        // Undoes the turn made in present(), about the centres of window and screen, then divides
        // by the scale to get points. For a 320 x 480 screen at scale 1 in LandscapeRight, the
        // window is 480 x 320 and the angle +90 degrees: window (0, 0) is (-240, -160) from the
        // centre and becomes (320, 0), the portrait screen's top right corner.
        int w = 0, h = 0;
        sdl_->GetWindowSize(window_, &w, &h);
        double angle = -turnFor(app_.statusBarOrientation()) * std::numbers::pi / 180;
        double dx = x - w / 2.0, dy = y - h / 2.0;
        double sx = dx * std::cos(angle) - dy * std::sin(angle) + pixelWidth_ / 2.0;
        double sy = dx * std::sin(angle) + dy * std::cos(angle) + pixelHeight_ / 2.0;
        return CGPointMake(sx / scale_, sy / scale_);
    }

    void rotate(int step) {
        // Neighbours in this list are a quarter turn apart, and the ends join up. Adding 4 keeps
        // the index from going negative: from portrait, step -1 gives (0 - 1 + 4) % 4 = 3,
        // LandscapeLeft.
        static const UIInterfaceOrientation order[] = {UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeRight,
                                                       UIInterfaceOrientationPortraitUpsideDown,
                                                       UIInterfaceOrientationLandscapeLeft};
        int current = 0;
        for (int i = 0; i < 4; ++i)
            if (order[i] == app_.statusBarOrientation()) current = i;
        app_.rotateToInterfaceOrientation(order[(current + step + 4) % 4], true);
    }

    // The pointer and its reflection through pinchCentre_: with the centre at (100, 100), a
    // pointer at (130, 90) puts the second finger at (70, 110). The pointer stays first, so each
    // finger keeps its place in the list through the drag.
    std::vector<CGPoint> mirrored(CGPoint p) const {
        return {p, CGPointMake(2 * pinchCentre_.x - p.x, 2 * pinchCentre_.y - p.y)};
    }

    // Two fingers level with the centre, each pinchRadius_ away, so they are twice the radius
    // apart.
    std::vector<CGPoint> pinchPoints() const {
        return {CGPointMake(pinchCentre_.x - pinchRadius_, pinchCentre_.y),
                CGPointMake(pinchCentre_.x + pinchRadius_, pinchCentre_.y)};
    }

    // A touchpad's pinch arrives as changes of the fingers' (normalised)
    // distance; it becomes two fingers about the pointer.
    void touchpadPinchBy(float distanceChange) {
        constexpr CGFloat kStartRadius = 40, kPointsPerUnit = 300;
        // The first change also begins the touches, at the pointer, and the centre then stays
        // fixed until the fingers lift. SDL_FINGERUP in pollEvents() ends them.
        if (!touchpadPinch_) {
            int x = 0, y = 0;
            sdl_->GetMouseState(&x, &y);
            pinchCentre_ = toScreen(x, y);
            pinchRadius_ = kStartRadius;
            touchpadPinch_ = true;
            app_.handleTouches(UITouchPhaseBegan, pinchPoints());
        }
        // A change of 0.1 moves each finger 30 points, so the first one takes the radius from 40
        // to 70. The floor of 4 keeps the fingers from meeting or crossing.
        pinchRadius_ = std::max<CGFloat>(4, pinchRadius_ + distanceChange * kPointsPerUnit);
        app_.handleTouches(UITouchPhaseMoved, pinchPoints());
    }

    // Empties the queue on each timer tick, so a burst of motion does not lag behind. Quitting
    // returns at once and leaves the remaining events unread.
    void pollEvents() {
        SDL_Event event;
        while (sdl_->PollEvent(&event)) {
            switch (event.type) {
            case SDL_QUIT: app_.terminate(); return;
            case SDL_MOUSEBUTTONDOWN:
                // SDL can also report touches as mouse events; during a touchpad pinch these are
                // skipped, or the same fingers would act twice.
                if (event.button.which == SDL_TOUCH_MOUSEID && touchpadPinch_) break;
                if (event.button.button == SDL_BUTTON_LEFT) {
                    mouseDown_ = true;
                    CGPoint p = toScreen(pressedAt(event.button));
                    // Ctrl + drag pinches: a second finger mirrors the
                    // pointer about where the drag began.
                    mousePinch_ = sdl_->GetModState() & KMOD_CTRL;
                    // Ctrl is read only at the press, so letting go of it in mid-drag does not
                    // change the number of fingers. Both start at p, which is what mirrored(p)
                    // gives when p is the centre.
                    if (mousePinch_) {
                        pinchCentre_ = p;
                        app_.handleTouches(UITouchPhaseBegan, {p, p});
                    } else {
                        app_.handleTouch(UITouchPhaseBegan, p);
                    }
                }
                break;
            case SDL_MOUSEMOTION:
                if (event.motion.which == SDL_TOUCH_MOUSEID && touchpadPinch_) break;
                if (!mouseDown_) break;
                if (mousePinch_) app_.handleTouches(UITouchPhaseMoved, mirrored(toScreen(event.motion.x, event.motion.y)));
                else app_.handleTouch(UITouchPhaseMoved, toScreen(event.motion.x, event.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.which == SDL_TOUCH_MOUSEID && touchpadPinch_) break;
                // mouseDown_ pairs the release with a press that was passed on, so no touch ends
                // that never began.
                if (event.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                    mouseDown_ = false;
                    CGPoint p = toScreen(pressedAt(event.button));
                    if (mousePinch_) app_.handleTouches(UITouchPhaseEnded, mirrored(p));
                    else app_.handleTouch(UITouchPhaseEnded, p);
                    mousePinch_ = false;
                }
                break;
            case SDL_MULTIGESTURE:
                if (event.mgesture.numFingers == 2) touchpadPinchBy(event.mgesture.dDist);
                break;
            case SDL_FINGERUP:
                // The pinch ends once one finger or none remains, at the last radius reached.
                if (touchpadPinch_ && sdl_->GetNumTouchFingers(event.tfinger.touchId) <= 1) {
                    touchpadPinch_ = false;
                    app_.handleTouches(UITouchPhaseEnded, pinchPoints());
                }
                break;
            case SDL_MOUSEWHEEL: {
                int x = 0, y = 0;
                sdl_->GetMouseState(&x, &y);
                turnWheel(toScreen(x, y), CGFloat(event.wheel.y));
                break;
            }
            case SDL_TEXTINPUT: app_.handleText(event.text.text); break;
            case SDL_KEYDOWN: {
                // Printable keys come through SDL_TEXTINPUT and are left out here, or they would
                // be typed twice. The Ctrl combinations must be tested before the plain arrows,
                // which ignore modifiers and would otherwise take Ctrl+Left and Ctrl+Right.
                SDL_Keycode key = event.key.keysym.sym;
                bool control = event.key.keysym.mod & KMOD_CTRL;
                bool shift = event.key.keysym.mod & KMOD_SHIFT;
                if (key == SDLK_BACKSPACE) app_.handleBackspace();
                else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) app_.handleText("\n");
                else if (control && key == SDLK_z) app_.handleShake();
                else if (control && key == SDLK_LEFT) rotate(-1);
                else if (control && key == SDLK_RIGHT) rotate(1);
                else if (key == SDLK_TAB) app_.handleKey(shift ? UIKey::BackTab : UIKey::Tab);
                else if (key == SDLK_ESCAPE) app_.handleKey(UIKey::Escape);
                else if (key == SDLK_LEFT) app_.handleKey(UIKey::Left);
                else if (key == SDLK_RIGHT) app_.handleKey(UIKey::Right);
                else if (key == SDLK_UP) app_.handleKey(UIKey::Up);
                else if (key == SDLK_DOWN) app_.handleKey(UIKey::Down);
                else if (key == SDLK_HOME) app_.handleKey(UIKey::Home);
                else if (key == SDLK_END) app_.handleKey(UIKey::End);
                else if (key == SDLK_DELETE) app_.handleKey(UIKey::Delete);
                break;
            }
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED: app_.enterBackground(); break;
                case SDL_WINDOWEVENT_RESTORED: app_.enterForeground(); break;
                // The desktop may have lost the window's contents, so the screen is drawn again
                // even though nothing in it changed.
                case SDL_WINDOWEVENT_EXPOSED: setNeedsDisplayPass(); break;
                default: break;
                }
                break;
            default: break;
            }
        }
    }

    UIApplication& app_;
    const UIApplicationOptions& options_;
    const SDLLibrary* sdl_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    Ref<CGContext> context_;
    Ref<Timer> pollTimer_;
    CGFloat scale_ = 1;
    // Portrait width and height, not swapped in landscape; present() swaps them only for the
    // window's size.
    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
    bool mouseDown_ = false;
    bool mousePinch_ = false;
    bool touchpadPinch_ = false;
    // Shared by the Ctrl drag and the touchpad pinch, in portrait screen points.
    CGPoint pinchCentre_;
    CGFloat pinchRadius_ = 0;
    UIInterfaceOrientation shownOrientation_ = UIInterfaceOrientationPortrait;
    std::string title_;
};

} // namespace

// False means no window could be opened and the application was not launched; status is then left
// untouched. It may be null when the caller does not need the result.
bool runWindowFrontEnd(UIApplication& application, const UIApplicationOptions& options, int* status) {
    WindowFrontEnd frontEnd(application, options);
    if (!frontEnd.open()) return false;
    int result = frontEnd.run();
    if (status) *status = result;
    return true;
}

} // namespace zd::detail
