/*
 * Shows one centred message on an otherwise empty screen and can register that screen under the
 * home class name.
 */
#include "app/ZDHomePlaceholderViewController.h"

#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/UILabel.h"

namespace zd {

ZDHomePlaceholderViewController::ZDHomePlaceholderViewController() { setTitle("Zendrel"); }

void ZDHomePlaceholderViewController::loadView() {
    LTViewController::loadView();
    CGRect bounds = view()->bounds();
    // A view 320 wide gives a label 320 - 40 = 280 wide, with 20 free on each side.
    auto label = make<UILabel>(CGRectMake(20, 0, bounds.size.width - 40, bounds.size.height));
    label->setText(Message);
    // Zero sets no limit on lines, so the message can wrap.
    label->setNumberOfLines(0);
    label->setTextAlignment(UITextAlignment::Center);
    label->setAutoresizingMask(
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight));
    view()->addSubview(label);
}

void ZDHomePlaceholderViewController::registerAsHome() {
    ClassRegistry& registry = ClassRegistry::shared();
    constexpr const char* home = "HomeViewController";
    if (registry.hasClass(home)) return;
    registry.registerInitializer(home, "init", [] { return make<ZDHomePlaceholderViewController>(); });
    // Both arguments are ignored, as the message is the same for any URL.
    registry.registerInitializer(home, "initWithNavigatorURL:query:", [](Value, Value) {
        return make<ZDHomePlaceholderViewController>();
    });
}

} // namespace zd
