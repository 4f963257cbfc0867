/*
 * Works out where the drawn keyboard's keys lie, which key is under a point and which window
 * receives the typing. Keys are laid out in interface coordinates, upright for the user, while
 * touches and the keyboard's rectangle come in the coordinates of the portrait screen. A touch is
 * therefore turned into interface coordinates before it is compared with the key frames, and
 * callers must pass the same orientation and screen size for both.
 */
#include "platform/ui/detail/KeyboardLayout.h"

#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>
#include <cctype>

namespace zd::detail {

Ref<UIWindow> windowTypedInto(const UIApplication& application) {
    if (!application.isKeyboardVisible()) return nullptr;
    auto takesText = [](const Ref<UIWindow>& window) {
        // With no first responder the cast gets null and gives null, so the window does not count
        // as taking text.
        return window && !window->isHidden() && dynamic_cast<UIKeyInput*>(window->firstResponder().get());
    };
    Ref<UIWindow> window = UIWindow::keyWindow();
    // Passes on one step only. The last test covers the window reached as well, which may be null,
    // hidden or without a text field.
    if (window && !takesText(window)) window = window->typingPassesTo();
    return takesText(window) ? window : nullptr;
}

namespace {

bool landscape(UIInterfaceOrientation orientation) {
    return orientation == UIInterfaceOrientationLandscapeLeft || orientation == UIInterfaceOrientationLandscapeRight;
}

} // namespace

CGFloat keysHeight(UIUserInterfaceIdiom idiom, UIInterfaceOrientation orientation) {
    if (idiom == UIUserInterfaceIdiomPad) return landscape(orientation) ? 350 : 263;
    return landscape(orientation) ? 160 : 216;
}

CGFloat tallestKeysHeight(UIUserInterfaceIdiom idiom) {
    // One landscape side is enough, as both give the same height: 350 on a pad, 216 on other
    // devices.
    return std::max(keysHeight(idiom, UIInterfaceOrientationPortrait), keysHeight(idiom, UIInterfaceOrientationLandscapeLeft));
}

// Only the size of keysOnScreen counts; the panel is put along the interface's bottom edge. On a
// 320 by 480 screen in landscape, keys covering 160 by 480 give a panel 480 wide and 160 high at y
// = 320 - 160 = 160.
CGRect keyboardPanel(CGRect keysOnScreen, UIInterfaceOrientation orientation, CGSize screen) {
    const bool wide = landscape(orientation);
    CGFloat width = wide ? screen.height : screen.width;
    CGFloat height = wide ? keysOnScreen.size.width : keysOnScreen.size.height;
    CGFloat interfaceHeight = wide ? screen.width : screen.height;
    return CGRectMake(0, interfaceHeight - height, width, height);
}

std::vector<KeyboardKey> keyboardKeys(CGRect keysOnScreen, UIInterfaceOrientation orientation, CGSize screen,
                                      bool shifted) {
    std::vector<KeyboardKey> keys;
    // While no keys are drawn the list is empty, so no point finds a key.
    if (CGRectIsEmpty(keysOnScreen)) return keys;
    const CGRect panel = keyboardPanel(keysOnScreen, orientation, screen);
    // Positions below count in tenths of the panel's width: a panel of 320 by 216 has units of 32
    // and rows of 43.2.
    const CGFloat unit = panel.size.width / 10, rowHeight = panel.size.height / 5;
    auto place = [&](int row, CGFloat from, CGFloat widthInUnits) {
        return CGRectMake(panel.origin.x + unit * from, panel.origin.y + rowHeight * CGFloat(row), unit * widthInUnits,
                          rowHeight);
    };
    // Gives each byte of the string a key one unit wide, so it takes ASCII only. Shift changes
    // letters and leaves the digits as they are.
    auto characters = [&](int row, const std::string& row_, CGFloat from) {
        for (size_t i = 0; i < row_.size(); ++i) {
            char c = row_[i];
            if (std::isalpha(static_cast<unsigned char>(c)))
                c = static_cast<char>(shifted ? std::toupper(static_cast<unsigned char>(c))
                                              : std::tolower(static_cast<unsigned char>(c)));
            std::string text(1, c);
            keys.push_back({KeyboardKey::Kind::Character, text, text, place(row, from + CGFloat(i), 1)});
        }
    };
    characters(0, "1234567890", 0);
    characters(1, "QWERTYUIOP", 0);
    // Nine letters from 0.5 end at 9.5, which leaves half a unit without a key on either side.
    characters(2, "ASDFGHJKL", 0.5);
    keys.push_back({KeyboardKey::Kind::Shift, "Shift", {}, place(3, 0, 1.5)});
    // Seven letters fill 1.5 to 8.5, exactly between Shift and Backspace.
    characters(3, "ZXCVBNM", 1.5);
    keys.push_back({KeyboardKey::Kind::Backspace, "Backspace", {}, place(3, 8.5, 1.5)});
    // Space covers 2 to 7.5 and Return 7.5 to 10; the first two units of the row hold no key.
    keys.push_back({KeyboardKey::Kind::Space, "Space", " ", place(4, 2, 5.5)});
    keys.push_back({KeyboardKey::Kind::Return, "Return", "\n", place(4, 7.5, 2.5)});
    return keys;
}

// The size is that of the portrait screen in every orientation. For LandscapeRight on 320 by 480,
// the screen point (300, 100) becomes (100, 20).
CGPoint interfacePointFromScreen(CGPoint p, UIInterfaceOrientation orientation, CGSize screen) {
    switch (orientation) {
    case UIInterfaceOrientationLandscapeRight: return CGPointMake(p.y, screen.width - p.x);
    case UIInterfaceOrientationLandscapeLeft: return CGPointMake(screen.height - p.y, p.x);
    case UIInterfaceOrientationPortraitUpsideDown: return CGPointMake(screen.width - p.x, screen.height - p.y);
    default: return p;
    }
}

// Undoes interfacePointFromScreen case by case, so the two must change together: (100, 20) gives
// back (320 - 20, 100) = (300, 100).
CGPoint screenPointFromInterface(CGPoint p, UIInterfaceOrientation orientation, CGSize screen) {
    switch (orientation) {
    case UIInterfaceOrientationLandscapeRight: return CGPointMake(screen.width - p.y, p.x);
    case UIInterfaceOrientationLandscapeLeft: return CGPointMake(p.y, screen.height - p.x);
    case UIInterfaceOrientationPortraitUpsideDown: return CGPointMake(screen.width - p.x, screen.height - p.y);
    default: return p;
    }
}

std::optional<KeyboardKey> keyAtScreenPoint(const std::vector<KeyboardKey>& keys, CGPoint point,
                                            UIInterfaceOrientation orientation, CGSize screen) {
    // The keys' frames are in interface coordinates, so the point is turned once and compared with
    // each. A point in a gap between keys, or off the panel, gives no key.
    CGPoint inside = interfacePointFromScreen(point, orientation, screen);
    for (const KeyboardKey& key : keys)
        if (CGRectContainsPoint(key.frame, inside)) return key;
    return std::nullopt;
}

} // namespace zd::detail
