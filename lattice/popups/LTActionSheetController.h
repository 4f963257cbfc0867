// LTActionSheetController: an action sheet that opens as a popup by
// address, each button optionally carrying an address that is opened when
// that button dismisses the sheet. The sheet holds its controller while it
// is on screen, so a caller may let go of the controller once it is shown.
#pragma once

#include "lattice/popups/LTButtonPopupController.h"
#include "platform/ui/UIActionSheet.h"

#include <optional>
#include <string>

namespace zd {

class LTActionSheetController;

using LTActionSheet = LTHeldController<UIActionSheet>;

class LTActionSheetControllerDelegate : public UIActionSheetDelegate {
public:
    // Whether the button's address (nullopt without one) may be opened;
    // nullopt lets it open.
    virtual std::optional<bool> actionSheetControllerDidDismissWithButtonIndexURL(
        LTActionSheetController&, long /*buttonIndex*/, const std::optional<std::string>& /*URL*/) {
        return std::nullopt;
    }
};

class LTActionSheetController : public LTButtonPopupController<UIActionSheet, LTActionSheetControllerDelegate>,
                                public UIActionSheetDelegate {
public:
    explicit LTActionSheetController(std::optional<std::string> title = std::nullopt,
                                     Weak<LTActionSheetControllerDelegate> delegate = {});
    ~LTActionSheetController() override;

    Ref<LTActionSheet> actionSheet() { return heldView(); }
    long addDestructiveButtonWithTitleURL(const std::string& title, std::optional<std::string> URL);

    // LTPopupViewController:
    void showInView(const Ref<UIView>& view, bool animated) override;

    // UIActionSheetDelegate:
    void actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long index) override;
    void actionSheetCancel(UIActionSheet& sheet) override;
    void willPresentActionSheet(UIActionSheet& sheet) override;
    void didPresentActionSheet(UIActionSheet& sheet) override;
    void actionSheetWillDismissWithButtonIndex(UIActionSheet& sheet, long index) override;
    void actionSheetDidDismissWithButtonIndex(UIActionSheet& sheet, long index) override;

protected:
    void loadView() override;

private:
    std::optional<std::string> title_;
};

} // namespace zd
