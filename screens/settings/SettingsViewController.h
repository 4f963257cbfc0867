// SettingsViewController: the application's settings, at "zd://settings"
// (a new screen for every opening), opened by the home screen's Settings
// icon and the branded edition's tab.
//
// It is the settings kit's table screen over the list "Root" of the
// application bundle (Settings.bundle), writing the data manager's user
// defaults; what it adds is this application's own: the social-network
// switch (turned on, it asks the network to sign in, and falls back to off
// when there is no application or the sign-in fails; turned off, it signs
// out), the current-topics days (the forum screens rebuild their tabs),
// the two button actions the list names (the push account; clearing every
// saved forum login) and re-reading the preferences when the person leaves.
// Child panes are screens of this class too, made by the kit, and report
// to the root screen.
#pragma once

#include "core/state/DataManagerServices.h"
#include "lattice/settings/SKAppSettingsViewController.h"
#include "platform/ui/UIAlertView.h"

namespace zd {

struct KeychainClearResult;

class SettingsViewController : public SKAppSettingsViewController,
                               public SKSettingsDelegate,
                               public UIAlertViewDelegate,
                               public SocialNetSessionDelegate {
public:
    // The root screen: its own kit delegate, observing "kAppSettingChanged".
    static Ref<SettingsViewController> makeRoot();

    SettingsViewController();
    ~SettingsViewController() override;

    // Button actions the settings list names.
    static void pushSettingsAction(const Ref<SKAppSettingsViewController>& screen, const std::string& key);
    static void clearLoginsAction(const Ref<SKAppSettingsViewController>& screen, const std::string& key);

    // What "Clear saved logins" tells the person once the keyring answered.
    static std::string clearedMessage(const KeychainClearResult& result);

    void appSettingsChanged(const Notification& notification);
    // Stores the switch off and turns it off where the child pane shows it.
    void turnSocialNetOff();

    // UIViewController
    void viewWillAppear(bool animated) override;

    // SKSettingsDelegate
    void settingsViewControllerDidEnd(SKAppSettingsViewController& sender) override;

    // SocialNetSessionDelegate
    void snDidNotLogin(bool cancelled) override;

    // UIAlertViewDelegate
    void alertViewClickedButtonAtIndex(UIAlertView& alertView, long buttonIndex) override;

protected:
    Ref<SKAppSettingsViewController> makeChildPane() override;

private:
    // Every forum the store knows and every favourite: their ids.
    static std::vector<std::int64_t> forumIDsWithLogins();
    static void clearLogins();

    ObservationToken settingChanged_;
    // The confirmation this screen shows, answered by its own delegate call.
    Weak<UIAlertView> confirmation_;
};

} // namespace zd
