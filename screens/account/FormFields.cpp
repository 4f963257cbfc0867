/*
 * Builds a preset text field and strips the blanks from the ends of a string.
 */
#include "screens/account/FormFields.h"

#include "lattice/style/LTDefaultStyleSheet.h"
#include "platform/ui/UITextField.h"

#include <algorithm>
#include <cctype>

namespace zd {

Ref<UITextField> makeFormField(const std::string& placeholder, Weak<UITextFieldDelegate> delegate) {
    auto field = make<UITextField>();
    field->setPlaceholder(placeholder);
    // The cast gives null when the global sheet is of another type; the field then keeps its own
    // font.
    if (auto sheet = std::dynamic_pointer_cast<LTDefaultStyleSheet>(LTStyleSheet::globalStyleSheet()))
        field->setFont(sheet->font());
    field->setAutocapitalizationType(UITextAutocapitalizationTypeNone);
    field->setAutocorrectionType(UITextAutocorrectionTypeNo);
    field->setClearButtonMode(UITextFieldViewModeWhileEditing);
    field->setDelegate(std::move(delegate));
    return field;
}

std::string trimmedText(const std::string& text) {
    // isspace is undefined for negative values, which bytes past 0x7F are where char is signed.
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    auto first = std::find_if_not(text.begin(), text.end(), blank);
    // base() stands one past the last character kept: " ab " gives first 1 and last 3. With blanks
    // alone, first is the end and last the beginning, so the result is empty.
    auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

} // namespace zd
