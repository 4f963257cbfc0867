/*
 * Paints the whole screen into a bitmap context and can save it as a PNG. Windows are drawn in the
 * order the window list gives, with the keyboard slipped in at the right depth and the status bar
 * on top. The windows draw in the portrait screen's coordinates, whereas the keyboard and status
 * bar are drawn in interface coordinates through a rotation. Text goes to the current graphics
 * context, so that has to be pushed around the parts drawn directly here.
 */
#include "platform/ui/detail/Renderer.h"

#include "platform/ui/detail/KeyboardLayout.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/foundation/Log.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/Animator.h"
#include "platform/ui/detail/Drawing.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace zd::detail {

namespace {

// Turns the context so that drawing in interface coordinates (origin at the
// interface's top left) lands on the portrait screen.
void rotateForInterface(CGContext& c, UIInterfaceOrientation orientation, CGSize screen) {
    // The translation comes first because the later rotation applies to points before it. On a 320
    // by 480 screen, landscape right takes interface point (x, y) to (320 - y, x), landscape left
    // to (y, 480 - x), and upside down to (320 - x, 480 - y).
    switch (orientation) {
    case UIInterfaceOrientationLandscapeRight:
        c.translateCTM(screen.width, 0);
        c.rotateCTM(std::numbers::pi / 2);
        break;
    case UIInterfaceOrientationLandscapeLeft:
        c.translateCTM(0, screen.height);
        c.rotateCTM(-std::numbers::pi / 2);
        break;
    case UIInterfaceOrientationPortraitUpsideDown:
        c.translateCTM(screen.width, screen.height);
        c.rotateCTM(std::numbers::pi);
        break;
    default: break;
    }
}

void drawStatusBar(CGContext& c, UIApplication& app, CGSize screen) {
    if (app.isStatusBarHidden()) return;
    UIInterfaceOrientation orientation = app.statusBarOrientation();
    // In landscape the bar runs along the portrait screen's long side.
    CGFloat width = UIInterfaceOrientationIsLandscape(orientation) ? screen.height : screen.width;
    CGRect bar = CGRectMake(0, 0, width, UIApplication::statusBarThickness);
    c.saveGState();
    rotateForInterface(c, orientation, screen);
    bool dark = app.statusBarStyle() != UIStatusBarStyleDefault;
    if (dark) {
        c.setFillColorWithColor(CGColor::gray(0, app.statusBarStyle() == UIStatusBarStyleBlackTranslucent ? 0.5 : 1));
        c.fillRect(bar);
    } else {
        fillVerticalGradient(c, bar, CGColor::gray(0.82), CGColor::gray(0.62));
    }
    CGColor ink = dark ? CGColor::gray(1) : CGColor::gray(0.1);
    const std::string clock = UIApplication::statusBarTimeText();
    Ref<UIFont> font = UIFont::boldSystemFontOfSize(14);
    c.setFillColorWithColor(ink);
    drawInRect(clock, CGRectMake(0, (bar.size.height - font->lineHeight()) / 2, width, font->lineHeight()), font,
               UILineBreakMode::Clip, UITextAlignment::Center);
    if (app.isNetworkActivityIndicatorVisible()) {
        // A small spinner beside the left edge.
        CGFloat phase = std::fmod(Animator::shared().now() * 8, 8);
        for (int i = 0; i < 8; ++i) {
            double angle = i * std::numbers::pi / 4;
            // The dot at the phase is the faintest and the one just behind it the brightest. At
            // phase 2, dot 2 has alpha 0.25 and dot 1 has 0.25 + 0.75 * 7 / 8, about 0.91. Adding
            // 8 keeps the argument of fmod positive, since i - phase can come close to -8.
            CGFloat alpha = CGFloat(0.25 + 0.75 * std::fmod(8 + i - phase, 8) / 8);
            c.setFillColorWithColor(ink.copyWithAlpha(alpha));
            c.fillEllipseInRect(CGRectMake(14 + 5 * std::cos(angle) - 1.2, 10 + 5 * std::sin(angle) - 1.2, 2.4, 2.4));
        }
    }
    c.restoreGState();
}

// Draws nothing when the application gives an empty keys frame. The key frames come from the same
// layout helper, given the same frame, orientation and screen as the panel, so the two line up.
void drawKeyboard(CGContext& c, UIApplication& app, CGSize screen) {
    CGRect frame = app.keyboardKeysFrame();
    if (CGRectIsEmpty(frame)) return;
    UIInterfaceOrientation orientation = app.statusBarOrientation();
    c.saveGState();
    rotateForInterface(c, orientation, screen);
    CGRect panel = keyboardPanel(frame, orientation, screen);
    fillVerticalGradient(c, panel, CGColor::rgb(0.62, 0.65, 0.70), CGColor::rgb(0.45, 0.48, 0.54));
    std::vector<KeyboardKey> keys = keyboardKeys(frame, orientation, screen, app.isKeyboardShifted());
    // Used only to size the fonts: a panel 200 high gives 40, hence letters of 20 points and words
    // of 13 (13.6 rounded down).
    CGFloat rowHeight = panel.size.height / 5;
    Ref<UIFont> letters = UIFont::systemFontOfSize(std::floor(rowHeight * 0.5));
    Ref<UIFont> words = UIFont::systemFontOfSize(std::floor(rowHeight * 0.34));
    for (const KeyboardKey& key : keys) {
        // The inset leaves gaps of 4 points across and 6 down between keys whose frames touch.
        CGRect face = CGRectInset(key.frame, 2, 3);
        // Command keys get the darker face and the smaller font for their words; a shift key that
        // is on takes the light face of a letter.
        bool command = key.kind != KeyboardKey::Kind::Character && key.kind != KeyboardKey::Kind::Space;
        bool lit = key.kind == KeyboardKey::Kind::Shift && app.isKeyboardShifted();
        // Command keys are darker, as the letters' frame around them.
        fillRoundedRect(c, face, 5, lit ? CGColor::gray(0.98) : command ? CGColor::rgb(0.68, 0.71, 0.76) : CGColor::gray(0.98));
        // The space bar has a face but no caption.
        if (key.kind == KeyboardKey::Kind::Space) continue;
        std::string shown = key.kind == KeyboardKey::Kind::Shift       ? "shift"
                            : key.kind == KeyboardKey::Kind::Backspace ? "delete"
                            : key.kind == KeyboardKey::Kind::Return    ? "return"
                                                                       : key.label;
        const Ref<UIFont>& font = command ? words : letters;
        c.setFillColorWithColor(CGColor::gray(0.1));
        drawInRect(shown, CGRectMake(face.origin.x, CGRectGetMidY(face) - font->lineHeight() / 2, face.size.width,
                                     font->lineHeight()),
                   font, UILineBreakMode::Clip, UITextAlignment::Center);
    }
    c.restoreGState();
}

} // namespace

// Draws the view's layer as it stands: unlike renderScreen(), it does not lay the view out or push
// the context first.
void Renderer::renderView(UIView& view, const Ref<CGContext>& context) { CALayer::renderPresentation(*view.layer(), *context); }

void Renderer::renderScreen(const Ref<CGContext>& context) {
    CGRect screen = UIScreen::mainScreen()->bounds();
    context->saveGState();
    context->setFillColorWithColor(CGColor::gray(0));
    context->fillRect(screen);
    UIApplication* app = UIApplication::sharedApplicationPointer();
    bool keysDrawn = false;
    // The keys lie over the screens and under alerts, but over the window
    // they type into: an alert's own field has them on top of it.
    Ref<UIWindow> typedInto = app ? windowTypedInto(*app) : nullptr;
    // True from the start when nothing is typed into or the typed-into window lies below the
    // alerts; the keys then go in before the first alert-level window. If an alert has the field,
    // they wait for it: with alert A typed into and alert B above it, the order is A, keys, B.
    bool typedIntoDrawn = !typedInto || typedInto->windowLevel() < UIWindowLevelAlert;
    for (const Ref<UIWindow>& window : UIWindow::allWindows()) {
        if (app && !keysDrawn && typedIntoDrawn && window->windowLevel() >= UIWindowLevelAlert) {
            UIGraphicsPushContext(context);
            drawKeyboard(*context, *app, screen.size);
            UIGraphicsPopContext();
            keysDrawn = true;
        }
        // Pending layout is settled first, so that the window is drawn with up-to-date frames.
        window->layoutIfNeeded();
        CALayer::renderPresentation(*window->layer(), *context);
        if (window == typedInto) typedIntoDrawn = true;
    }
    if (app) {
        // The bars draw text, which goes to the current context.
        UIGraphicsPushContext(context);
        // Reached with the keys undrawn when no alert-level window followed the point where they
        // could go in, such as when there are no alerts at all.
        if (!keysDrawn) drawKeyboard(*context, *app, screen.size);
        drawStatusBar(*context, *app, screen.size);
        UIGraphicsPopContext();
    }
    context->restoreGState();
}

// Returns null when the image context cannot be created; writeScreenPNG() relies on that to tell
// failure.
Ref<CGContext> Renderer::renderScreen() {
    CGRect screen = UIScreen::mainScreen()->bounds();
    Ref<CGContext> context = CGContext::createImageContext(screen.size, true, UIScreen::mainScreen()->scale());
    if (context) renderScreen(context);
    return context;
}

// Returns true only when the screen was rendered, every byte was written and the file closed
// without error; either kind of failure is logged.
bool Renderer::writeScreenPNG(const std::string& path) {
    Ref<CGContext> context = renderScreen();
    Ref<CGImage> image = context ? context->makeImage() : nullptr;
    std::optional<Data> png =
        image ? UIImagePNGRepresentation(UIImage::imageWithCGImage(image, context->scaleFactor(), UIImageOrientation::Up))
              : std::nullopt;
    if (!png) {
        zlog("Could not render the screen to PNG");
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file && std::fwrite(png->data(), 1, png->size(), file) == png->size();
    // Closing flushes what is still buffered, so an error here means the write failed too.
    // fclose() stands first in the condition so that the file is closed even after a short write.
    if (file) ok = (std::fclose(file) == 0) && ok;
    if (!ok) zlog("Could not write the screen to %s", path.c_str());
    return ok;
}

} // namespace zd::detail
