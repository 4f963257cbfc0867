// SKSpecifier: one row of a settings list, with typed access to the row's
// dictionary ("Type", "Key", "Title", "DefaultValue", ...).
//
// Texts shown to the person ("Title", "FooterText", the choices' titles)
// are translated through the reader that handed the row out, which sets
// itself as the row's reader each time. Class and selector names in a row
// are only names here; the settings screen resolves them through its own
// fixed registry (SKSettingsRegistry), never through the program at large.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UITypes.h"

#include <optional>
#include <string>
#include <string_view>

namespace zd {

class SKSettingsReader;

namespace sk_types {
inline constexpr const char* Group = "PSGroupSpecifier";
inline constexpr const char* ToggleSwitch = "PSToggleSwitchSpecifier";
inline constexpr const char* MultiValue = "PSMultiValueSpecifier";
inline constexpr const char* TitleValue = "PSTitleValueSpecifier";
inline constexpr const char* TextField = "PSTextFieldSpecifier";
inline constexpr const char* Slider = "PSSliderSpecifier";
inline constexpr const char* ChildPane = "PSChildPaneSpecifier";
inline constexpr const char* OpenURL = "SKOpenURLSpecifier";
inline constexpr const char* Button = "SKButtonSpecifier";
inline constexpr const char* MailCompose = "SKMailComposeSpecifier";
inline constexpr const char* CustomView = "SKCustomViewSpecifier";
} // namespace sk_types

class SKSpecifier : public Object {
public:
    explicit SKSpecifier(Dictionary specifier);

    const Dictionary& specifierDict() const { return specifierDict_; }
    // {"Values", "Titles"} of a multi-value or title-value row; empty otherwise.
    const Dictionary& multipleValuesDict() const { return multipleValuesDict_; }
    Ref<SKSettingsReader> settingsReader() const { return settingsReader_.lock(); }
    void setSettingsReader(const Ref<SKSettingsReader>& reader) { settingsReader_ = reader; }

    // The row's value for the key; null when absent.
    const Value& valueForKey(std::string_view key) const;
    bool has(std::string_view key) const { return specifierDict_.contains(key); }

    std::string key() const { return valueForKey("Key").stringValue(); }
    std::string type() const { return valueForKey("Type").stringValue(); }
    std::string file() const { return valueForKey("File").stringValue(); }
    const Value& defaultValue() const { return valueForKey("DefaultValue"); }
    const Value& trueValue() const { return valueForKey("TrueValue"); }
    const Value& falseValue() const { return valueForKey("FalseValue"); }
    std::string minimumValueImage() const { return valueForKey("MinimumValueImage").stringValue(); }
    std::string maximumValueImage() const { return valueForKey("MaximumValueImage").stringValue(); }

    std::string title() const { return localizedObjectForKey("Title"); }
    std::string footerText() const { return localizedObjectForKey("FooterText"); }
    // The translation of the row's text under key; empty when absent.
    std::string localizedObjectForKey(std::string_view key) const;

    std::string defaultStringValue() const;
    // On when the default equals "TrueValue", off when it equals
    // "FalseValue", else the default read as a boolean (off when absent).
    bool defaultBoolValue() const;
    float minimumValue() const { return static_cast<float>(valueForKey("MinimumValue").doubleValue()); }
    float maximumValue() const { return static_cast<float>(valueForKey("MaximumValue").doubleValue()); }
    bool isSecure() const { return valueForKey("IsSecure").boolValue(); }
    UIKeyboardType keyboardType() const;
    UITextAutocapitalizationType autocapitalizationType() const;
    UITextAutocorrectionType autoCorrectionType() const;

    const Array& multipleValues() const;
    const Array& multipleTitles() const;
    size_t multipleValuesCount() const { return multipleValues().size(); }
    // The translated title of the choice that value names; nullopt when
    // values and titles do not pair up or no choice matches. A number
    // also matches its integer written as text (3 finds "3").
    std::optional<std::string> titleForCurrentValue(const Value& value) const;

    // The names a child-pane or button row gives; empty when absent.
    std::string viewControllerClass() const { return valueForKey("SKViewControllerClass").stringValue(); }
    std::string viewControllerSelector() const { return valueForKey("SKViewControllerSelector").stringValue(); }
    std::string buttonClass() const { return valueForKey("SKButtonClass").stringValue(); }
    std::string buttonAction() const { return valueForKey("SKButtonAction").stringValue(); }

    // The position of value among values, by equality, then (for a number)
    // by its integer as text; what the value picker checks.
    static std::optional<size_t> indexOfValue(const Array& values, const Value& value, bool numberFallback);

private:
    Dictionary specifierDict_;
    Dictionary multipleValuesDict_;
    Weak<SKSettingsReader> settingsReader_;
};

} // namespace zd
