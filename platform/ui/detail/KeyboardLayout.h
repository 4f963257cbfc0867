// The keys of the drawn keyboard: one layout for drawing them and for
// finding the key under a finger, so the two never disagree.
//
// Five rows: the digits, three rows of letters (the last between Shift and
// Backspace), then Space and Return. Letters show and type in lower case
// until Shift is pressed, which holds for one letter.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/UITypes.h"

#include <optional>
#include <string>
#include <vector>

namespace zd {
class UIApplication;
class UIWindow;
} // namespace zd

namespace zd::detail {

struct KeyboardKey {
    enum class Kind { Character, Shift, Backspace, Return, Space };
    Kind kind = Kind::Character;
    // What the key shows, and its name to find it by ("Shift", "Backspace",
    // "Return", "Space", or the character).
    std::string label;
    // What a tap types (characters only).
    std::string text;
    // In interface coordinates.
    CGRect frame{};
};

// The keys of a keyboard whose drawn part covers keysOnScreen.
std::vector<KeyboardKey> keyboardKeys(CGRect keysOnScreen, UIInterfaceOrientation orientation, CGSize screen,
                                      bool shifted);
// The window whose field the keys type into: the key window while the keys
// show and its first responder takes text, else the window it passes typing
// to (a popover's, the screen beneath) when that one's does, else none. The
// keys lie under alerts but over that window, whatever its level (a text
// alert's field).
Ref<UIWindow> windowTypedInto(const UIApplication& application);

// The keys' height on the interface of a device of that idiom, turned so:
// a phone's are lower in landscape, a tablet's taller.
CGFloat keysHeight(UIUserInterfaceIdiom idiom, UIInterfaceOrientation orientation);
// The tallest the keys of a device of that idiom are, in either orientation.
CGFloat tallestKeysHeight(UIUserInterfaceIdiom idiom);

// The panel the keys lie in, in interface coordinates.
CGRect keyboardPanel(CGRect keysOnScreen, UIInterfaceOrientation orientation, CGSize screen);

// Between screen coordinates and those of the interface, which turns with
// the status bar.
CGPoint interfacePointFromScreen(CGPoint point, UIInterfaceOrientation orientation, CGSize screen);
CGPoint screenPointFromInterface(CGPoint point, UIInterfaceOrientation orientation, CGSize screen);

std::optional<KeyboardKey> keyAtScreenPoint(const std::vector<KeyboardKey>& keys, CGPoint point,
                                            UIInterfaceOrientation orientation, CGSize screen);

} // namespace zd::detail
