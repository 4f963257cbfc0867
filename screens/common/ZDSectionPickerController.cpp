#include "screens/common/ZDSectionPickerController.h"

#include "platform/foundation/Locale.h"
#include "platform/ui/UIPickerView.h"

namespace zd {

void ZDSectionPickerController::loadView() {
    ZDPickerPanel::loadView();
    buildPanel(localizedString("Choose a Section"), true);
    if (defaultRow_ != -1) {
        // The wheel asks its data source for rows only once it knows them.
        pickerView()->reloadAllComponents();
        pickerView()->selectRowInComponent(defaultRow_, 0, false);
    }
}

void ZDSectionPickerController::finished(bool cancelled) {
    if (auto delegate = delegate_.lock()) delegate->sectionDone(cancelled);
}

} // namespace zd
