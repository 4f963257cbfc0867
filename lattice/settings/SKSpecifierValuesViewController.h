// SKSpecifierValuesViewController: the choices of a multi-value settings
// row, one row each, the current one checked.
//
// A tap stores the chosen value at once (and synchronises the store),
// moves the check and posts "kAppSettingChanged"; tapping the checked row
// changes nothing. While on screen it follows changes of the user
// defaults made elsewhere, so the check always shows what is stored. The
// settings screen keeps one picker and hands it each row before pushing it.
#pragma once

#include "lattice/navigator/LTViewController.h"
#include "lattice/settings/SKSettingsStore.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UITableView.h"

#include <optional>

namespace zd {

class SKSettingsReader;
class SKSpecifier;

class SKSpecifierValuesViewController : public LTViewController,
                                        public UITableViewDataSource,
                                        public UITableViewDelegate {
public:
    SKSpecifierValuesViewController();
    ~SKSpecifierValuesViewController() override;

    const Ref<SKSpecifier>& currentSpecifier() const { return currentSpecifier_; }
    void setCurrentSpecifier(const Ref<SKSpecifier>& specifier) { currentSpecifier_ = specifier; }
    const Ref<SKSettingsReader>& settingsReader() const { return settingsReader_; }
    void setSettingsReader(const Ref<SKSettingsReader>& reader) { settingsReader_ = reader; }
    // Made on first use over the standard user defaults when none was set.
    std::shared_ptr<SKSettingsStore> settingsStore();
    void setSettingsStore(std::shared_ptr<SKSettingsStore> store) { settingsStore_ = std::move(store); }

    const std::optional<NSIndexPath>& checkedItem() const { return checkedItem_; }
    const Ref<UITableView>& tableView();

    void updateCheckedItem();
    void userDefaultsDidChange();
    void selectCell(UITableViewCell& cell);
    void deselectCell(UITableViewCell& cell);

    // UIViewController
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;

    // UITableViewDataSource
    long numberOfSectionsInTableView(UITableView&) override { return 1; }
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    std::string tableViewTitleForFooterInSection(UITableView& tableView, long section) override;

    // UITableViewDelegate
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

private:
    Ref<UITableView> tableView_;
    Ref<SKSpecifier> currentSpecifier_;
    std::optional<NSIndexPath> checkedItem_;
    Ref<SKSettingsReader> settingsReader_;
    std::shared_ptr<SKSettingsStore> settingsStore_;
    ObservationToken defaultsObservation_;
};

} // namespace zd
