#include "lattice/launcher/LTLauncherItem.h"

#include "lattice/launcher/LTLauncherView.h"

namespace zd {
namespace {

std::string stringFor(const Value& archive, std::string_view key) {
    const Value& value = archive[key];
    return value.isString() ? std::string{value.string()} : std::string{};
}

void setString(Value& archive, std::string_view key, const std::string& value) {
    if (!value.empty()) archive.set(key, value);
}

} // namespace

LTLauncherItem::LTLauncherItem(std::string title, std::string image, std::string URL, bool canDelete)
    : title_(std::move(title)), image_(std::move(image)), URL_(std::move(URL)), canDelete_(canDelete) {}

LTLauncherItem::LTLauncherItem(const Value& archive)
    : title_(stringFor(archive, "title")), image_(stringFor(archive, "image")), URL_(stringFor(archive, "URL")),
      style_(stringFor(archive, "style")), canDelete_(archive["canDelete"].boolValue()) {}

Value LTLauncherItem::archive() const {
    Value archive{Dictionary{}};
    setString(archive, "title", title_);
    setString(archive, "image", image_);
    setString(archive, "URL", URL_);
    setString(archive, "style", style_);
    archive.set("canDelete", canDelete_);
    return archive;
}

void LTLauncherItem::setBadgeNumber(int number) {
    badgeNumber_ = number;
    if (Ref<LTLauncherView> launcher = launcher_.lock()) launcher->updateItemBadge(*this);
}

} // namespace zd
