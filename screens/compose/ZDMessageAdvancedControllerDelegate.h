// ZDMessageAdvancedControllerDelegate: what the composer's advanced page
// tells the composer. Apart from ZDMessageAdvancedController.h so that the
// composer's header need not pull in the page.
#pragma once

#include <string>

namespace zd {

class ZDMessageAdvancedController;

class ZDMessageAdvancedControllerDelegate {
public:
    virtual ~ZDMessageAdvancedControllerDelegate() = default;
    virtual void deletePostMessage(ZDMessageAdvancedController&, const std::string& /*message*/) {}
    // A picture joined the list, an upload finished or an attachment left
    // the list.
    virtual void attachmentsDidChange(ZDMessageAdvancedController&) {}
};

} // namespace zd
