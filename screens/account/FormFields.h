// The account forms' text fields: a field in the style
// sheet's font with no automatic capitals or corrections and a clear
// button while editing, answering to the screen as its delegate.
#pragma once

#include "platform/foundation/Object.h"

#include <string>

namespace zd {

class UITextField;
class UITextFieldDelegate;

Ref<UITextField> makeFormField(const std::string& placeholder, Weak<UITextFieldDelegate> delegate);

// The text with every run of blanks and line breaks at its ends cut off.
std::string trimmedText(const std::string& text);

} // namespace zd
