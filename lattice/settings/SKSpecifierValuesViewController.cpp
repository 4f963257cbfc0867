/*
 * Shows the choices of one settings row as a table and writes the tapped one to the store. The
 * checked position is worked out from the stored value, or from the row's default when nothing is
 * stored, and kept in checkedItem_, which the cells read when they are built. Each appearance
 * works it out again, because the same picker serves one row after another. Between appearing and
 * disappearing, a notification from the user defaults triggers the same calculation and reloads
 * the table if the position moved.
 */
#include "lattice/settings/SKSpecifierValuesViewController.h"

#include "lattice/settings/SKAppSettingsViewController.h"
#include "lattice/settings/SKSettingsReader.h"
#include "lattice/settings/SKSpecifier.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UILabel.h"

namespace zd {

SKSpecifierValuesViewController::SKSpecifierValuesViewController() = default;
SKSpecifierValuesViewController::~SKSpecifierValuesViewController() = default;

std::shared_ptr<SKSettingsStore> SKSpecifierValuesViewController::settingsStore() {
    if (!settingsStore_) settingsStore_ = make<SKSettingsStoreUserDefaults>();
    return settingsStore_;
}

const Ref<UITableView>& SKSpecifierValuesViewController::tableView() {
    // Asking for the view makes it load if it has not yet, and loadView is what creates
    // tableView_.
    view();
    return tableView_;
}

void SKSpecifierValuesViewController::loadView() {
    // The base call comes first because the view it sets up gives the table its bounds and its
    // parent.
    LTViewController::loadView();
    tableView_ = make<UITableView>(view()->bounds(), UITableViewStyleGrouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // The controller owns the table, so the table gets weak references back; strong ones would
    // keep both alive for good.
    tableView_->setDataSource(weakSelf<SKSpecifierValuesViewController>());
    tableView_->setDelegate(weakSelf<SKSpecifierValuesViewController>());
    view()->addSubview(tableView_);
}

void SKSpecifierValuesViewController::viewWillAppear(bool animated) {
    if (currentSpecifier_) {
        setTitle(currentSpecifier_->title());
        // The check is settled before reloadData, since the cells compare themselves with
        // checkedItem_. Scrolling follows the reload so that the row belongs to the new list.
        updateCheckedItem();
    }
    if (tableView_) {
        tableView_->reloadData();
        if (checkedItem_)
            tableView_->scrollToRowAtIndexPath(*checkedItem_, UITableViewScrollPositionMiddle, /*animated=*/false);
    }
    LTViewController::viewWillAppear(animated);
}

void SKSpecifierValuesViewController::viewDidAppear(bool animated) {
    LTViewController::viewDidAppear(animated);
    Weak<SKSpecifierValuesViewController> weak = weakSelf<SKSpecifierValuesViewController>();
    // The user defaults tell of changes on the thread that made them.
    defaultsObservation_ = NotificationCenter::defaultCenter().observe(
        UserDefaults::DidChangeNotification, [weak](const Notification&) {
            // The work moves to the main thread because it touches the table. The picker may be
            // gone by the time it runs, so the weak reference is locked there and not earlier.
            runOnMainThread([weak] {
                if (Ref<SKSpecifierValuesViewController> picker = weak.lock()) picker->userDefaultsDidChange();
            });
        });
}

void SKSpecifierValuesViewController::viewDidDisappear(bool animated) {
    defaultsObservation_.reset();
    LTViewController::viewDidDisappear(animated);
}

bool SKSpecifierValuesViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return orientation == UIInterfaceOrientationPortrait || orientation == UIInterfaceOrientationPortraitUpsideDown;
}

void SKSpecifierValuesViewController::updateCheckedItem() {
    checkedItem_.reset();
    if (!currentSpecifier_) return;
    const Array& values = currentSpecifier_->multipleValues();
    Value stored = settingsStore()->objectForKey(currentSpecifier_->key());
    // A stored number may match a choice written as text, but a default has to equal its choice
    // exactly. With the choices "1" and "3", a stored 3 checks row 1, while a default of integer 3
    // checks nothing.
    std::optional<size_t> index =
        stored.isNull() ? SKSpecifier::indexOfValue(values, currentSpecifier_->defaultValue(), /*numberFallback=*/false)
                        : SKSpecifier::indexOfValue(values, stored, /*numberFallback=*/true);
    if (index) checkedItem_ = NSIndexPath::indexPathForRow(static_cast<long>(*index), 0);
}

void SKSpecifierValuesViewController::userDefaultsDidChange() {
    std::optional<NSIndexPath> before = checkedItem_;
    if (currentSpecifier_) updateCheckedItem();
    // A change to some other key leaves the position as it was and costs no reload.
    if (before != checkedItem_ && tableView_) tableView_->reloadData();
}

void SKSpecifierValuesViewController::selectCell(UITableViewCell& cell) {
    cell.setAccessoryType(UITableViewCellAccessoryCheckmark);
    cell.textLabel()->setTextColor(UIColor::colorWithRed(0.318, 0.4, 0.569, 1.0));
}

void SKSpecifierValuesViewController::deselectCell(UITableViewCell& cell) {
    // Cells are reused, so the mark and the colour that selectCell sets must both be undone here,
    // or a recycled cell would still look checked.
    cell.setAccessoryType(UITableViewCellAccessoryNone);
    cell.textLabel()->setTextColor(UIColor::darkTextColor());
}

long SKSpecifierValuesViewController::tableViewNumberOfRowsInSection(UITableView&, long) {
    // The row count follows the values, not the titles, so a choice that lacks a title still gets
    // a row.
    return currentSpecifier_ ? static_cast<long>(currentSpecifier_->multipleValuesCount()) : 0;
}

Ref<UITableViewCell> SKSpecifierValuesViewController::tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                                    NSIndexPath indexPath) {
    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier("kCellValue");
    if (!cell) cell = make<UITableViewCell>(UITableViewCellStyleDefault, "kCellValue");
    if (checkedItem_ && *checkedItem_ == indexPath)
        selectCell(*cell);
    else
        deselectCell(*cell);
    // A row without a title shows no text rather than failing.
    const Array& titles = currentSpecifier_ ? currentSpecifier_->multipleTitles() : Array();
    // titles stays in scope until the method returns, so this reference into it remains valid
    // while the text is read.
    const Value& title = static_cast<size_t>(indexPath.row) < titles.size() ? titles[static_cast<size_t>(indexPath.row)]
                                                                            : Value::null();
    std::string text = title.stringValue();
    cell->textLabel()->setText(settingsReader_ && !text.empty() ? settingsReader_->titleForStringId(text) : text);
    return cell;
}

std::string SKSpecifierValuesViewController::tableViewTitleForFooterInSection(UITableView&, long) {
    return currentSpecifier_ ? currentSpecifier_->footerText() : std::string();
}

void SKSpecifierValuesViewController::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    if (checkedItem_ && *checkedItem_ == indexPath) {
        tableView.deselectRowAtIndexPath(indexPath, /*animated=*/true);
        return;
    }
    tableView.deselectRowAtIndexPath(indexPath, /*animated=*/true);
    // The table has no cell for a row that is scrolled out of sight. Such a row gets its look from
    // tableViewCellForRowAtIndexPath when it is next shown.
    if (checkedItem_)
        if (Ref<UITableViewCell> old = tableView.cellForRowAtIndexPath(*checkedItem_)) deselectCell(*old);
    if (Ref<UITableViewCell> tapped = tableView.cellForRowAtIndexPath(indexPath)) selectCell(*tapped);
    // Set before the store is written: the write can announce a change of the user defaults, and
    // userDefaultsDidChange then finds the position already right and does not reload.
    checkedItem_ = indexPath;
    if (!currentSpecifier_) return;
    const Array& values = currentSpecifier_->multipleValues();
    if (static_cast<size_t>(indexPath.row) >= values.size()) return;
    Value value = values[static_cast<size_t>(indexPath.row)];
    std::string key = currentSpecifier_->key();
    settingsStore()->setObject(value, key);
    settingsStore()->synchronize();
    // Posted after the store has taken the value, so a listener that reads the setting back finds
    // the new one.
    SKAppSettingsViewController::postSettingChanged(key, value);
}

} // namespace zd
