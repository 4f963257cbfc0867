/*
 * Reads one settings row out of its dictionary. For the two row types that offer choices,
 * construction copies the choice lists aside, and the choice methods look only at that copy. A
 * value is matched against the choices to get a position, which then picks the title. Texts shown
 * to the person go through the row's reader while it is alive and come back untranslated once it
 * is gone.
 */
#include "lattice/settings/SKSpecifier.h"

#include "lattice/settings/SKSettingsReader.h"

#include <utility>

namespace zd {

namespace {

struct Trait {
    std::string_view name;
    int value;
};

// The platform's codes for the names a settings list may give.
constexpr Trait keyboardTypes[] = {
    {"Alphabet", UIKeyboardTypeASCIICapable}, {"NumbersAndPunctuation", UIKeyboardTypeNumbersAndPunctuation},
    {"URL", UIKeyboardTypeURL},               {"NumberPad", UIKeyboardTypeNumberPad},
    {"EmailAddress", UIKeyboardTypeEmailAddress},
};
constexpr Trait capitalizationTypes[] = {
    {"None", UITextAutocapitalizationTypeNone},
    {"Words", UITextAutocapitalizationTypeWords},
    {"Sentences", UITextAutocapitalizationTypeSentences},
    {"AllCharacters", UITextAutocapitalizationTypeAllCharacters},
};
constexpr Trait correctionTypes[] = {
    {"Default", UITextAutocorrectionTypeDefault},
    {"No", UITextAutocorrectionTypeNo},
    {"Yes", UITextAutocorrectionTypeYes},
};

// A value that is not a string and a name missing from the table both give 0, so "Telex" or the
// number 2 as a keyboard type reads as the platform's default.
template <size_t N> int traitFor(const Value& name, const Trait (&table)[N]) {
    if (!name.isString()) return 0;
    for (const Trait& trait : table)
        if (trait.name == name.string()) return trait.value;
    return 0;
}

} // namespace

SKSpecifier::SKSpecifier(Dictionary specifier) : specifierDict_(std::move(specifier)) {
    // type() reads specifierDict_, which the initializer has already filled. A list missing from
    // the row is simply not set.
    std::string rowType = type();
    if (rowType == sk_types::MultiValue || rowType == sk_types::TitleValue) {
        if (const Value* values = specifierDict_.find("Values")) multipleValuesDict_.set("Values", *values);
        if (const Value* titles = specifierDict_.find("Titles")) multipleValuesDict_.set("Titles", *titles);
    }
}

const Value& SKSpecifier::valueForKey(std::string_view key) const {
    const Value* value = specifierDict_.find(key);
    return value ? *value : Value::null();
}

std::string SKSpecifier::localizedObjectForKey(std::string_view key) const {
    std::string text = valueForKey(key).stringValue();
    if (Ref<SKSettingsReader> reader = settingsReader()) return reader->titleForStringId(text);
    return text;
}

std::string SKSpecifier::defaultStringValue() const { return defaultValue().stringValue(); }

bool SKSpecifier::defaultBoolValue() const {
    const Value& fallback = defaultValue();
    // The has() checks matter: an absent default and an absent "TrueValue" are both null and would
    // compare equal, turning the toggle on. "FalseValue" is tested before the plain boolean
    // reading, so a default of 1 with a "FalseValue" of 1 is off.
    if (has("TrueValue") && fallback == trueValue()) return true;
    if (has("FalseValue") && fallback == falseValue()) return false;
    return fallback.boolValue();
}

UIKeyboardType SKSpecifier::keyboardType() const {
    return static_cast<UIKeyboardType>(traitFor(valueForKey("KeyboardType"), keyboardTypes));
}

UITextAutocapitalizationType SKSpecifier::autocapitalizationType() const {
    return static_cast<UITextAutocapitalizationType>(
        traitFor(valueForKey("AutocapitalizationType"), capitalizationTypes));
}

UITextAutocorrectionType SKSpecifier::autoCorrectionType() const {
    return static_cast<UITextAutocorrectionType>(traitFor(valueForKey("AutocorrectionType"), correctionTypes));
}

const Array& SKSpecifier::multipleValues() const {
    const Value* values = multipleValuesDict_.find("Values");
    return values ? values->array() : Value::null().array();
}

const Array& SKSpecifier::multipleTitles() const {
    const Value* titles = multipleValuesDict_.find("Titles");
    return titles ? titles->array() : Value::null().array();
}

std::optional<size_t> SKSpecifier::indexOfValue(const Array& values, const Value& value, bool numberFallback) {
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == value) return i;
    if (!numberFallback || !value.isNumber()) return std::nullopt;
    // The text pass runs only after the whole list failed by equality, so an exact match further
    // down wins over a textual one. Among equal entries the first position is returned.
    Value asText(std::to_string(value.integerValue()));
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == asText) return i;
    return std::nullopt;
}

std::optional<std::string> SKSpecifier::titleForCurrentValue(const Value& value) const {
    const Array& values = multipleValues();
    const Array& titles = multipleTitles();
    // Equal sizes make the index found in values valid in titles too. Two values with one title
    // give nullopt even for the first value.
    if (values.size() != titles.size()) return std::nullopt;
    std::optional<size_t> index = indexOfValue(values, value, /*numberFallback=*/true);
    if (!index || !titles[*index].isString()) return std::nullopt;
    std::string title(titles[*index].string());
    if (Ref<SKSettingsReader> reader = settingsReader()) return reader->titleForStringId(title);
    return title;
}

} // namespace zd
