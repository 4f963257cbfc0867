// Accessibility: what a screen reader (and the test driver) learns of the
// interface.
//
// Every view can be an accessibility element with a label, a value, traits
// and a frame on screen; a view that draws several things itself (a row of
// drawn buttons, a chart) is instead a container and hands out one
// UIAccessibilityElement per thing through the container calls on UIView.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <string>

namespace zd {

class UIView;

using UIAccessibilityTraits = std::uint64_t;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitNone = 0;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitButton = 1 << 0;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitLink = 1 << 1;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitImage = 1 << 2;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitSelected = 1 << 3;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitPlaysSound = 1 << 4;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitKeyboardKey = 1 << 5;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitStaticText = 1 << 6;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitSummaryElement = 1 << 7;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitNotEnabled = 1 << 8;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitUpdatesFrequently = 1 << 9;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitSearchField = 1 << 10;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitHeader = 1 << 11;

// One thing inside a container view. Its frame is in screen coordinates,
// as the container places it.
class UIAccessibilityElement : public Object {
public:
    explicit UIAccessibilityElement(const Ref<UIView>& container) : container_(container) {}

    Ref<UIView> accessibilityContainer() const { return container_.lock(); }
    bool isAccessibilityElement() const { return element_; }
    void setIsAccessibilityElement(bool element) { element_ = element; }
    const std::string& accessibilityLabel() const { return label_; }
    void setAccessibilityLabel(std::string label) { label_ = std::move(label); }
    const std::string& accessibilityHint() const { return hint_; }
    void setAccessibilityHint(std::string hint) { hint_ = std::move(hint); }
    const std::string& accessibilityValue() const { return value_; }
    void setAccessibilityValue(std::string value) { value_ = std::move(value); }
    UIAccessibilityTraits accessibilityTraits() const { return traits_; }
    void setAccessibilityTraits(UIAccessibilityTraits traits) { traits_ = traits; }
    CGRect accessibilityFrame() const { return frame_; }
    void setAccessibilityFrame(CGRect frame) { frame_ = frame; }

private:
    Weak<UIView> container_;
    std::string label_;
    std::string hint_;
    std::string value_;
    UIAccessibilityTraits traits_ = UIAccessibilityTraitNone;
    CGRect frame_ = CGRectZero;
    bool element_ = true;
};

} // namespace zd
