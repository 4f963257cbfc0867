// SKAppSettingsViewController: a settings list shown as a grouped table
// whose edits go straight to a settings store.
//
// The screen reads its list ("Root" unless setFile names another) through
// SKSettingsReader and draws each row by its type: switches, text fields
// and sliders write the store on every change and post
// "kAppSettingChanged" (object: an SKChangedKey; user info: {key: new
// value}); multi-value rows push the value picker, child panes push
// another settings screen of the same class (or a registered controller),
// and address, mail and button rows act at once. The pushed picker and
// child screen are kept and reused. The store is synchronised, and the
// delegate told settingsViewControllerDidEnd, when the navigation moves to
// a screen that is not part of the settings; the screen never closes itself.
//
//   auto settings = make<SKAppSettingsViewController>();
//   settings->setDelegate(self<MyScreen>());
//   navigationController->pushViewController(settings, true);
#pragma once

#include "lattice/navigator/LTViewController.h"
#include "lattice/settings/SKSettingsStore.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/MFMailComposeViewController.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zd {

class SKAppSettingsViewController;
class SKSettingsReader;
class SKSlider;
class SKSpecifier;
class SKSpecifierValuesViewController;
class SKSwitch;
class SKTextField;

// Every message but the first is optional: an empty answer means the
// delegate does not answer it.
class SKSettingsDelegate {
public:
    virtual ~SKSettingsDelegate() = default;
    // The person left the settings.
    virtual void settingsViewControllerDidEnd(SKAppSettingsViewController& sender) = 0;
    virtual std::optional<CGFloat> tableViewHeightForHeaderForKey(UITableView&, const std::string& /*key*/) {
        return std::nullopt;
    }
    virtual Ref<UIView> tableViewViewForHeaderForKey(UITableView&, const std::string& /*key*/) { return nullptr; }
    virtual std::optional<CGFloat> tableViewHeightForSpecifier(UITableView&, SKSpecifier&) { return std::nullopt; }
    virtual Ref<UITableViewCell> tableViewCellForSpecifier(UITableView&, SKSpecifier&) { return nullptr; }
    virtual std::optional<std::string> mailComposeBody() { return std::nullopt; }
    virtual Ref<UIViewController> viewControllerForMailComposeView() { return nullptr; }
};

// The object of "kAppSettingChanged": the key that changed.
class SKChangedKey : public Object {
public:
    explicit SKChangedKey(std::string key) : key_(std::move(key)) {}
    const std::string& key() const { return key_; }

private:
    std::string key_;
};

class SKAppSettingsViewController : public LTViewController,
                                    public UITableViewDataSource,
                                    public UITableViewDelegate,
                                    public UITextFieldDelegate,
                                    public UINavigationControllerDelegate,
                                    public MFMailComposeViewControllerDelegate {
public:
    static constexpr const char* SettingChangedNotification = "kAppSettingChanged";
    static constexpr const char* CreditsFooter = "Powered by SettingsKit";
    // Posts "kAppSettingChanged" for key with its new value.
    static void postSettingChanged(const std::string& key, const Value& value);

    // Credits footer and Done button on, as a screen made in code starts.
    SKAppSettingsViewController();
    ~SKAppSettingsViewController() override;

    Ref<SKSettingsDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(Weak<SKSettingsDelegate> delegate) { delegate_ = std::move(delegate); }

    const Ref<UITableView>& tableView();
    // Read on first use; dropped when the file changes.
    const Ref<SKSettingsReader>& settingsReader();
    // An SKSettingsStoreUserDefaults over the standard defaults unless set.
    std::shared_ptr<SKSettingsStore> settingsStore();
    void setSettingsStore(std::shared_ptr<SKSettingsStore> store) { settingsStore_ = std::move(store); }
    // "Root" while unset.
    std::string file() const { return file_.empty() ? "Root" : file_; }
    void setFile(const std::string& file);
    // Where the lists are looked for; empty: the application bundle.
    const std::string& applicationBundlePath() const { return applicationBundlePath_; }
    void setApplicationBundlePath(std::string path);

    bool showCreditsFooter() const { return showCreditsFooter_; }
    void setShowCreditsFooter(bool show) { showCreditsFooter_ = show; }
    bool showDoneButton() const { return showDoneButton_; }
    void setShowDoneButton(bool show) { showDoneButton_ = show; }
    const std::optional<NSIndexPath>& currentIndexPath() const { return currentIndexPath_; }
    const Ref<UIResponder>& currentFirstResponder() const { return currentFirstResponder_; }

    // The kept screens: the value picker and the child pane, once pushed.
    const Ref<SKSpecifierValuesViewController>& valuePicker() const { return valuePicker_; }
    const Ref<SKAppSettingsViewController>& childPane() const { return childPane_; }

    void synchronizeSettings();
    // Reloads the table half a second later.
    void reload();
    // The person leaves: the keyboard goes, the store is saved, the
    // delegate hears settingsViewControllerDidEnd.
    void dismiss();

    // Control actions.
    void toggledValue(SKSwitch* toggle);
    void sliderChangedValue(SKSlider* slider);
    void textChanged(SKTextField* field);

    // UIViewController
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) override { return true; }

    // UITableViewDataSource
    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    std::string tableViewTitleForHeaderInSection(UITableView& tableView, long section) override;
    std::string tableViewTitleForFooterInSection(UITableView& tableView, long section) override;
    bool tableViewRowHoldsFieldAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    // UITableViewDelegate
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(UITableView& tableView, long section) override;
    Ref<UIView> tableViewViewForHeaderInSection(UITableView& tableView, long section) override;
    std::optional<NSIndexPath> tableViewWillSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    // UITextFieldDelegate
    bool textFieldShouldBeginEditing(UITextField& field) override;
    void textFieldDidBeginEditing(UITextField& field) override;
    void textFieldDidEndEditing(UITextField& field) override;
    bool textFieldShouldReturn(UITextField& field) override;

    // UINavigationControllerDelegate
    void navigationControllerWillShowViewControllerAnimated(UINavigationController& navigationController,
                                                           const Ref<UIViewController>& controller,
                                                           bool animated) override;

    // MFMailComposeViewControllerDelegate
    void mailComposeControllerDidFinishWithResultError(MFMailComposeViewController& controller,
                                                       MFMailComposeResult result,
                                                       const std::optional<Error>& error) override;

protected:
    // A new settings screen of this screen's own class, for a child pane.
    virtual Ref<SKAppSettingsViewController> makeChildPane();

private:
    void keyboardWillShow(const Notification& notification);
    void keyboardWillHide(const Notification& notification);
    void pushValuePicker(const Ref<SKSpecifier>& row, NSIndexPath indexPath);
    void pushChildPane(const Ref<SKSpecifier>& row, NSIndexPath indexPath);
    void pushCustomChild(const Ref<SKSpecifier>& row);
    void composeMail(const Ref<SKSpecifier>& row);
    bool isTopScreen() const;
    // contentSizeForViewInPopover: the size the view fits into 320 by 2000.
    void fitPopoverSize();

    Weak<SKSettingsDelegate> delegate_;
    Ref<UITableView> tableView_;
    Ref<SKSettingsReader> settingsReader_;
    std::shared_ptr<SKSettingsStore> settingsStore_;
    std::string file_;
    std::string applicationBundlePath_;
    Ref<SKSpecifierValuesViewController> valuePicker_;
    Ref<SKAppSettingsViewController> childPane_;
    std::optional<NSIndexPath> currentIndexPath_;
    Ref<UIResponder> currentFirstResponder_;
    bool showCreditsFooter_ = true;
    bool showDoneButton_ = true;
    std::vector<ObservationToken> lifecycleObservations_;
    ObservationToken keyboardShowObservation_;
    ObservationToken keyboardHideObservation_;
};

} // namespace zd
