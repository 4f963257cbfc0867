/*
 * Makes the views of a composer's header fields and carries their values to and from the
 * composer's saved state. A recipient field builds a token picker on the controller's data source
 * and saves tokens and typed text together; a text field saves one plain string. Each restore
 * reads the shape its own persist wrote, so the two must change together.
 */
#include "lattice/compose/LTMessageField.h"

#include "lattice/compose/LTMessageController.h"
#include "lattice/compose/LTPickerTextField.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/ui/UIButton.h"

namespace zd {

Ref<UIView> LTMessageField::createViewForController(LTMessageController&) { return nullptr; }

Value LTMessageField::persistField(UIView&) { return {}; }

void LTMessageField::restoreField(UIView&, const Value&) {}

// ---- Recipients

Ref<UIView> LTMessageRecipientField::createViewForController(LTMessageController& controller) {
    auto field = make<LTPickerTextField>();
    field->setDataSource(controller.dataSource());
    field->setAutocorrectionType(UITextAutocorrectionTypeNo);
    field->setAutocapitalizationType(UITextAutocapitalizationTypeNone);
    field->setRightViewMode(UITextFieldViewModeAlways);
    if (controller.showsRecipientPicker()) {
        Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeContactAdd);
        // The controller holds the field views, so a strong reference kept in the button's action
        // would form a cycle and neither would be freed.
        Weak<LTMessageController> weak = controller.self<LTMessageController>();
        button->addTarget(UIAction([weak](Object*) {
                              if (auto owner = weak.lock()) owner->showRecipientPicker();
                          }),
                          UIControlEventTouchUpInside);
        field->setRightView(button);
    }
    return field;
}

Value LTMessageRecipientField::persistField(UIView& view) {
    auto* picker = dynamic_cast<LTPickerTextField*>(&view);
    if (!picker) return Dictionary{{"text", std::string(dynamic_cast<UITextField&>(view).text())}};
    Array cells;
    // Tokens whose objects cannot be archived are left out, so the restored list may be shorter
    // than the one on screen.
    for (const Ref<Object>& object : picker->cells())
        if (dynamic_cast<const NSCoding*>(object.get())) cells.push_back(NSKeyedArchiver::archivedValueWithRootObject(object));
    return Dictionary{{"cells", std::move(cells)}, {"text", picker->text()}};
}

void LTMessageRecipientField::restoreField(UIView& view, const Value& data) {
    if (auto* picker = dynamic_cast<LTPickerTextField*>(&view)) {
        // Tokens already there go first, or a second restore would double them.
        picker->removeAllCells();
        for (const Value& archive : data["cells"].array()) {
            std::string error;
            if (Ref<Object> object = NSKeyedUnarchiver::unarchiveObjectWithValue(archive, &error))
                picker->addCellWithObject(object);
            else zlog("message composer: a saved recipient could not be read back: %s", error.c_str());
        }
    }
    // The text goes in last because addCellWithObject empties it for each token.
    if (auto* field = dynamic_cast<UITextField*>(&view)) field->setText(std::string(data["text"].string()));
}

// Recipients show only as placeholders: with the title "To:", one object and one null give "To:
// <object>, (null)".
std::string LTMessageRecipientField::description() const {
    std::string list;
    for (const Ref<Object>& recipient : recipients_) {
        if (!list.empty()) list += ", ";
        list += recipient ? "<object>" : "(null)";
    }
    return title() + " " + list;
}

// ---- Texts

Ref<UIView> LTMessageTextField::createViewForController(LTMessageController&) { return make<LTPickerTextField>(); }

Value LTMessageTextField::persistField(UIView& view) {
    // A view that is no text field yields a null value.
    if (auto* field = dynamic_cast<UITextField*>(&view)) return field->text();
    return {};
}

void LTMessageTextField::restoreField(UIView& view, const Value& data) {
    if (auto* field = dynamic_cast<UITextField*>(&view)) field->setText(std::string(data.string()));
}

} // namespace zd
