// UIImagePickerController: lets the person choose a picture.
//
// A navigation controller whose list shows the picture files of the
// pictures folder (XDG_PICTURES_DIR from the user's user-dirs.dirs, else
// ~/Pictures; tests set another with setPicturesDirectory). Only pictures
// are listed (by extension), and a choice is decoded with UIImage's limits,
// so a file too large for the pixel limit or not a picture is refused with
// an alert and the list stays. There is no camera on this machine: only
// the library sources are available. Cancel (the navigation bar's button,
// or Escape) tells the delegate and closes the picker when the delegate left
// it up; a choice goes to the delegate, which closes the picker, or the
// picker closes itself when it has no delegate. Presented, the picker takes
// the first responder from the screen it covers, so that Escape reaches it.
#pragma once

#include "platform/graphics/UIImage.h"
#include "platform/ui/UINavigationController.h"

#include <string>

namespace zd {

class UIImagePickerController;

enum UIImagePickerControllerSourceType : int {
    UIImagePickerControllerSourceTypePhotoLibrary = 0,
    UIImagePickerControllerSourceTypeCamera = 1,
    UIImagePickerControllerSourceTypeSavedPhotosAlbum = 2,
};

// What was picked: the picture and where it came from.
struct UIImagePickerMediaInfo {
    std::string mediaType = "public.image";
    Ref<UIImage> originalImage;
    // There is no editor: with editing allowed this is the original.
    Ref<UIImage> editedImage;
    std::string path;
};

// Every message is optional.
class UIImagePickerControllerDelegate {
public:
    virtual ~UIImagePickerControllerDelegate() = default;
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(UIImagePickerController&,
                                                                    const UIImagePickerMediaInfo&) {}
    virtual void imagePickerControllerDidCancel(UIImagePickerController&) {}
};

class UIImagePickerController : public UINavigationController {
public:
    UIImagePickerController();
    ~UIImagePickerController() override;

    static bool isSourceTypeAvailable(UIImagePickerControllerSourceType type);
    // The folder the picker lists; set() overrides it for the process ("" restores it).
    static std::string picturesDirectory();
    static void setPicturesDirectory(std::string path);

    UIImagePickerControllerSourceType sourceType() const { return sourceType_; }
    // An unavailable source keeps the current one.
    void setSourceType(UIImagePickerControllerSourceType type);
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool allows) { allowsEditing_ = allows; }

    // The picker's own delegate (the navigation controller's is delegate()).
    Ref<UIImagePickerControllerDelegate> pickerDelegate() const { return pickerDelegate_.lock(); }
    void setPickerDelegate(const Ref<UIImagePickerControllerDelegate>& delegate) { pickerDelegate_ = delegate; }

    // The file names listed, in order.
    std::vector<std::string> pictureNames() const;
    // What the list does on a tap and on Cancel (Escape too); nothing once
    // the picker is being dismissed.
    void pickFile(const std::string& name);
    void cancel();

    // UIResponder:
    bool canBecomeFirstResponder() const override;
    bool handleEscape() override;
    // UIViewController:
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void closeIfStillShown();

    UIImagePickerControllerSourceType sourceType_ = UIImagePickerControllerSourceTypePhotoLibrary;
    bool allowsEditing_ = false;
    Weak<UIImagePickerControllerDelegate> pickerDelegate_;
};

} // namespace zd
