#include "platform/ui/UIImagePickerController.h"

#include "platform/foundation/Paths.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/detail/ImagePickerList.h"

#include <cstdlib>
#include <fstream>

namespace zd {

namespace {

std::string& overrideDirectory() {
    static std::string folder;
    return folder;
}

// The XDG_PICTURES_DIR line of user-dirs.dirs: "$HOME/..." or an absolute path.
std::string picturesFromUserDirs(const std::string& home) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string file = (config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const std::string key = "XDG_PICTURES_DIR=\"";
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0) return home + value.substr(5);
        if (!value.empty() && value[0] == '/') return value;
    }
    return {};
}

} // namespace

// The list only keeps the picker's address, which is fixed before the base
// is built.
UIImagePickerController::UIImagePickerController() : UINavigationController(make<detail::ImagePickerList>(*this)) {}

UIImagePickerController::~UIImagePickerController() = default;

bool UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType type) {
    return type == UIImagePickerControllerSourceTypePhotoLibrary ||
           type == UIImagePickerControllerSourceTypeSavedPhotosAlbum;
}

std::string UIImagePickerController::picturesDirectory() {
    if (!overrideDirectory().empty()) return overrideDirectory();
    const std::string home = Paths::homeDirectory();
    std::string folder = picturesFromUserDirs(home);
    return folder.empty() ? home + "/Pictures" : folder;
}

void UIImagePickerController::setPicturesDirectory(std::string path) { overrideDirectory() = std::move(path); }

void UIImagePickerController::setSourceType(UIImagePickerControllerSourceType type) {
    if (isSourceTypeAvailable(type)) sourceType_ = type;
}

std::vector<std::string> UIImagePickerController::pictureNames() const {
    return detail::ImagePickerList::listPictures(picturesDirectory());
}

void UIImagePickerController::pickFile(const std::string& name) {
    // A second tap while the picker slides away has nothing left to answer.
    if (isBeingDismissed()) return;
    // Names come from the listing; one that climbs out of the folder is not one of them.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return;
    const std::string path = Paths::join(picturesDirectory(), name);
    std::optional<Error> error;
    Ref<UIImage> image = UIImage::decodeFile(path, &error);
    if (!image) {
        auto alert = make<UIAlertView>("Cannot Use Picture", error ? error->localizedDescription() : name,
                                       Weak<UIAlertViewDelegate>(), "OK");
        alert->show();
        return;
    }
    UIImagePickerMediaInfo info;
    info.originalImage = image;
    if (allowsEditing_) info.editedImage = image;
    info.path = path;
    Ref<UIImagePickerController> self = std::static_pointer_cast<UIImagePickerController>(shared_from_this());
    if (Ref<UIImagePickerControllerDelegate> delegate = pickerDelegate()) {
        delegate->imagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
        return;
    }
    closeIfStillShown();
}

void UIImagePickerController::cancel() {
    if (isBeingDismissed()) return;
    Ref<UIImagePickerController> self = std::static_pointer_cast<UIImagePickerController>(shared_from_this());
    if (Ref<UIImagePickerControllerDelegate> delegate = pickerDelegate()) delegate->imagePickerControllerDidCancel(*this);
    closeIfStillShown();
}

// Asked of the picker itself, not of the screen that presented it: when the
// delegate has closed it already, that screen's own close would close the
// screen instead.
void UIImagePickerController::closeIfStillShown() { dismissModalViewControllerAnimated(true); }

bool UIImagePickerController::canBecomeFirstResponder() const {
    return presentingViewController() && !isBeingDismissed();
}

bool UIImagePickerController::handleEscape() {
    cancel();
    return true;
}

void UIImagePickerController::viewWillAppear(bool animated) {
    UINavigationController::viewWillAppear(animated);
    // It covers the screen that presented it: a field there gives the keys
    // up, and Escape comes here.
    becomeFirstResponder();
}

void UIImagePickerController::viewWillDisappear(bool animated) {
    resignFirstResponder();
    UINavigationController::viewWillDisappear(animated);
}

} // namespace zd
