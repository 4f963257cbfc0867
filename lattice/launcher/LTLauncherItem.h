// LTLauncherItem: the model of one launcher icon.
//
// It names the title, the image address (or a ready image that takes its
// place), the address the owner opens on a tap (also the identity by which
// the launcher refuses duplicates), the button style, a badge count and
// whether the icon may be deleted in editing mode. The owner may keep its
// own record in rawData. The launcher that shows the item sets itself as
// the item's launcher; a badge set meanwhile goes straight to the button.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <string>

namespace zd {

class LTLauncherView;
class UIImage;

class LTLauncherItem : public Object {
public:
    LTLauncherItem(std::string title, std::string image, std::string URL, bool canDelete = false);
    // Read back from an archive(); raw image, raw data and badge start empty.
    explicit LTLauncherItem(const Value& archive);

    // "title", "image", "URL", "style" (when set) and "canDelete".
    Value archive() const;

    Ref<LTLauncherView> launcher() const { return launcher_.lock(); }
    void setLauncher(const Ref<LTLauncherView>& launcher) { launcher_ = launcher; }

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& image() const { return image_; }
    void setImage(std::string image) { image_ = std::move(image); }
    // Empty when the item opens nothing.
    const std::string& URL() const { return URL_; }
    void setURL(std::string URL) { URL_ = std::move(URL); }
    const Ref<UIImage>& rawImage() const { return rawImage_; }
    void setRawImage(Ref<UIImage> image) { rawImage_ = std::move(image); }
    const Value& rawData() const { return rawData_; }
    void setRawData(Value data) { rawData_ = std::move(data); }
    // The style sheet's selector for the button; empty means "launcherButton:".
    const std::string& style() const { return style_; }
    void setStyle(std::string style) { style_ = std::move(style); }
    int badgeNumber() const { return badgeNumber_; }
    // Stores the number and has the launcher, if any, show it.
    void setBadgeNumber(int number);
    bool canDelete() const { return canDelete_; }
    void setCanDelete(bool canDelete) { canDelete_ = canDelete; }

private:
    Weak<LTLauncherView> launcher_;
    std::string title_;
    std::string image_;
    std::string URL_;
    Ref<UIImage> rawImage_;
    Value rawData_;
    std::string style_;
    int badgeNumber_ = 0;
    bool canDelete_ = false;
};

} // namespace zd
