// ProfilePhotosPhotosPreviewViewController: a picked picture full screen,
// before it goes into an album, with Cancel, "Edit Caption" and Upload in
// a toolbar and the caption in a strip above it.
#pragma once

#include "lattice/navigator/LTViewController.h"
#include "lattice/popups/LTPostController.h"

#include <string>

namespace zd {

class ProfilePhotosPhotosViewController;
class UIImage;
class UILabel;

class ProfilePhotosPhotosPreviewViewController : public LTViewController, public LTPostControllerDelegate {
public:
    enum ViewTag : long { ToolbarTag = 1, CaptionTag = 2 };

    ProfilePhotosPhotosPreviewViewController();

    const Ref<UIImage>& image() const { return image_; }
    // Keeps the picture and builds the screen around it.
    void setImage(const Ref<UIImage>& image);
    const std::string& caption() const { return caption_; }
    Ref<ProfilePhotosPhotosViewController> profilePhotosPhotosViewController() const { return photos_.lock(); }
    void setProfilePhotosPhotosViewController(const Ref<ProfilePhotosPhotosViewController>& screen) { photos_ = screen; }
    const Ref<LTPostController>& captionEditor() const { return editor_; }

    void cancelPressed();
    void showCaptionEditor();
    void uploadPressed();

    // LTPostControllerDelegate
    void postControllerDidPostTextWithResult(LTPostController& controller, const std::string& text,
                                             const Ref<Object>& result) override;

private:
    std::string caption_;
    Ref<UIImage> image_;
    Weak<ProfilePhotosPhotosViewController> photos_;
    Ref<UILabel> captionLabel_;
    Ref<LTPostController> editor_;
};

} // namespace zd
