// The text field of a form with picker rows: the style sheet's font, no
// automatic capitals, a clear button while editing, the given return key
// and the screen as its delegate. Each field is itself a row of the form.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/ui/UITypes.h"

#include <string>

namespace zd {

class UITextField;
class UITextFieldDelegate;

Ref<UITextField> makeSearchFormField(const std::string& placeholder, UIReturnKeyType returnKey,
                                     Weak<UITextFieldDelegate> delegate);

} // namespace zd
