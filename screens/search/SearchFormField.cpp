/*
 * Builds a form's text field with the shared font and typing settings, leaving placeholder, return
 * key and delegate to the caller.
 */
#include "screens/search/SearchFormField.h"

#include "lattice/style/LTDefaultStyleSheet.h"
#include "platform/ui/UITextField.h"

namespace zd {

Ref<UITextField> makeSearchFormField(const std::string& placeholder, UIReturnKeyType returnKey,
                                     Weak<UITextFieldDelegate> delegate) {
    auto field = make<UITextField>();
    field->setPlaceholder(placeholder);
    // With any other kind of global style sheet the field keeps its own default font.
    if (auto sheet = std::dynamic_pointer_cast<LTDefaultStyleSheet>(LTStyleSheet::globalStyleSheet()))
        field->setFont(sheet->font());
    field->setAutocapitalizationType(UITextAutocapitalizationTypeNone);
    field->setClearButtonMode(UITextFieldViewModeWhileEditing);
    field->setReturnKeyType(returnKey);
    // Held weakly here, so the caller must keep the delegate alive.
    field->setDelegate(std::move(delegate));
    return field;
}

} // namespace zd
