/*
 * Shows a settings file as a grouped table and writes edits to a store as they happen. A reader
 * supplies the rows and the store their current values; both are built on first use unless a store
 * is set. Switches, sliders and text fields carry their row's key, so the edit handlers reach the
 * store without an index path and then post a notification. Selecting a row can push a value
 * picker or another pane, open an address, run a registered action or compose mail. The screen is
 * also its navigation controller's delegate, and ends itself when a screen outside the settings is
 * about to show.
 */
#include "lattice/settings/SKAppSettingsViewController.h"

#include "lattice/settings/SKSettingsCells.h"
#include "lattice/settings/SKSettingsReader.h"
#include "lattice/settings/SKSettingsRegistry.h"
#include "lattice/settings/SKSpecifier.h"
#include "lattice/settings/SKSpecifierValuesViewController.h"
#include "platform/foundation/DelayedPerform.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {

using namespace sk_types;

// The title-value cell serves every row that shows a title and a value.
Ref<SKPSTitleValueSpecifierViewCell> titleValueCell(UITableView& tableView, const std::string& type) {
    // The row type doubles as the reuse identifier, so rows of different types draw from separate
    // queues. If the queued cell is missing or of another class, the cast yields null and a new
    // cell is made.
    Ref<UITableViewCell> reused = tableView.dequeueReusableCellWithIdentifier(type);
    if (auto cell = std::dynamic_pointer_cast<SKPSTitleValueSpecifierViewCell>(reused)) return cell;
    return make<SKPSTitleValueSpecifierViewCell>(type);
}

// Reports through made whether the cell is new, so a caller can keep one-time setup apart from
// what must be set again for each row.
template <typename Cell> Ref<Cell> reusedCell(UITableView& tableView, const std::string& type, bool& made) {
    made = false;
    if (auto cell = std::dynamic_pointer_cast<Cell>(tableView.dequeueReusableCellWithIdentifier(type))) return cell;
    made = true;
    return make<Cell>(type);
}

// Plain rows accept whatever cell is queued under the type, so no cast is needed; an empty queue
// gives a new default-style cell.
Ref<UITableViewCell> plainCell(UITableView& tableView, const std::string& type) {
    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier(type);
    return cell ? cell : make<UITableViewCell>(UITableViewCellStyleDefault, type);
}

// Shown as text: what a stored value or a default reads as.
std::string textOf(const Value& value) { return value.isNull() ? std::string() : value.stringValue(); }

} // namespace

// The notification carries the key twice: wrapped as its object, and as the name of the single
// entry in the user info. A key "sound" switched on arrives with the info {sound: true}.
void SKAppSettingsViewController::postSettingChanged(const std::string& key, const Value& value) {
    Dictionary info;
    info.set(key, value);
    NotificationCenter::defaultCenter().post(SettingChangedNotification, make<SKChangedKey>(key), Value(std::move(info)));
}

SKAppSettingsViewController::SKAppSettingsViewController() = default;

// Delayed reloads are queued with this object as their target, so they are withdrawn before its
// address becomes invalid.
SKAppSettingsViewController::~SKAppSettingsViewController() { cancelPreviousPerformRequestsWithTarget(this); }

// Asking for the view first makes it load, and loading creates the table; without that call the
// result could still be null.
const Ref<UITableView>& SKAppSettingsViewController::tableView() {
    view();
    return tableView_;
}

// Built lazily because file and bundle path may be set after construction. Both setters drop the
// reader, so the next call reads with the new values.
const Ref<SKSettingsReader>& SKAppSettingsViewController::settingsReader() {
    if (!settingsReader_) settingsReader_ = make<SKSettingsReader>(file(), applicationBundlePath_);
    return settingsReader_;
}

std::shared_ptr<SKSettingsStore> SKAppSettingsViewController::settingsStore() {
    // A caller's store has to be set before the first use, or the user defaults are taken.
    if (!settingsStore_) settingsStore_ = make<SKSettingsStoreUserDefaults>();
    return settingsStore_;
}

void SKAppSettingsViewController::setFile(const std::string& file) {
    file_ = file;
    // The table is not reloaded here. A pane that is given a new file shows it when viewWillAppear
    // reloads the table.
    settingsReader_ = nullptr;
}

void SKAppSettingsViewController::setApplicationBundlePath(std::string path) {
    applicationBundlePath_ = std::move(path);
    settingsReader_ = nullptr;
}

void SKAppSettingsViewController::loadView() {
    LTViewController::loadView();
    tableView_ = make<UITableView>(view()->bounds(), UITableViewStyleGrouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // The screen owns the table, so the table gets weak references back; strong ones would keep
    // both alive for good.
    tableView_->setDataSource(weakSelf<SKAppSettingsViewController>());
    tableView_->setDelegate(weakSelf<SKAppSettingsViewController>());
    view()->addSubview(tableView_);
    fitPopoverSize();
}

// A popover sizes itself by what the view fits into at the popover's width.
void SKAppSettingsViewController::fitPopoverSize() {
    setContentSizeForViewInPopover(view()->sizeThatFits(CGSizeMake(320, 2000)));
}

void SKAppSettingsViewController::synchronizeSettings() { settingsStore()->synchronize(); }

// Refreshes the table half a second later. The block holds the screen weakly, so a pending reload
// neither keeps it alive nor touches it once it is gone.
void SKAppSettingsViewController::reload() {
    Weak<SKAppSettingsViewController> weak = weakSelf<SKAppSettingsViewController>();
    performAfterDelay(this, 0.5, [weak] {
        if (Ref<SKAppSettingsViewController> screen = weak.lock(); screen && screen->tableView_)
            screen->tableView_->reloadData();
    });
}

// Ends the settings, from the Done button or when the navigation controller leaves them. The order
// counts: the field gives up the keyboard first, then the store is synchronized, and the delegate
// hears of it last, when the values are already written.
void SKAppSettingsViewController::dismiss() {
    if (currentFirstResponder_ && currentFirstResponder_->canResignFirstResponder())
        currentFirstResponder_->resignFirstResponder();
    synchronizeSettings();
    // Without this the navigation controller could go on calling this screen after it has ended.
    if (Ref<UINavigationController> navigation = navigationController()) navigation->setDelegate({});
    if (Ref<SKSettingsDelegate> settingsDelegate = delegate()) settingsDelegate->settingsViewControllerDidEnd(*this);
}

// ---- Appearance

void SKAppSettingsViewController::viewWillAppear(bool animated) {
    if (tableView_) {
        // Values may have changed in the picker or a child pane while this screen was covered, so
        // the rows are built again before it shows.
        tableView_->reloadData();
        tableView_->setFrame(view()->bounds());
    }
    // Cleared first, so a Done button left from an earlier appearance goes away if showDoneButton_
    // has been turned off since.
    navigationItem()->setRightBarButtonItem(nullptr);
    if (Ref<UINavigationController> navigation = navigationController())
        navigation->setDelegate(weakSelf<SKAppSettingsViewController>());
    if (showDoneButton_) {
        navigationItem()->setRightBarButtonItem(make<UIBarButtonItem>(
            UIBarButtonSystemItemDone, UIAction(self<SKAppSettingsViewController>(), &SKAppSettingsViewController::dismiss)));
    }
    // A title set beforehand stays, as pushChildPane relies on when it names the child after its
    // row.
    if (title().empty()) setTitle(localizedString("Settings"));
    // The reload above dropped the selection. The row that led away is selected again at once and
    // then faded out, so the user sees where they came from.
    if (currentIndexPath_ && animated && tableView_) {
        tableView_->selectRowAtIndexPath(*currentIndexPath_, /*animated=*/false, UITableViewScrollPositionNone);
        tableView_->deselectRowAtIndexPath(*currentIndexPath_, /*animated=*/true);
    }
    // Forgotten even when no fade took place, so a later appearance does not highlight a row from
    // an older visit.
    currentIndexPath_.reset();
    fitPopoverSize();
    LTViewController::viewWillAppear(animated);
}

// Starts the observations that last while the screen is visible. Their blocks hold the screen
// weakly, so an observation does not keep it alive.
void SKAppSettingsViewController::viewDidAppear(bool animated) {
    if (tableView_) tableView_->flashScrollIndicators();
    LTViewController::viewDidAppear(animated);
    Weak<SKAppSettingsViewController> weak = weakSelf<SKAppSettingsViewController>();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    Ref<Object> application = UIApplication::sharedApplication();
    auto synchronize = [weak](const Notification&) {
        if (Ref<SKAppSettingsViewController> screen = weak.lock()) screen->synchronizeSettings();
    };
    // Emptied before refilling, so appearing twice without disappearing in between does not double
    // the handlers.
    lifecycleObservations_.clear();
    // Going to the background and terminating both save the store, since the program may not run
    // again afterwards. Returning to the foreground reloads the table, as the values may have been
    // changed elsewhere meanwhile.
    lifecycleObservations_.push_back(center.observe(UIApplicationDidEnterBackgroundNotification, synchronize, application));
    lifecycleObservations_.push_back(center.observe(UIApplicationWillTerminateNotification, synchronize, application));
    lifecycleObservations_.push_back(center.observe(
        UIApplicationWillEnterForegroundNotification,
        [weak](const Notification&) {
            if (Ref<SKAppSettingsViewController> screen = weak.lock()) screen->reload();
        },
        application));
    keyboardShowObservation_ = center.observe(UIKeyboardWillShowNotification, [weak](const Notification& note) {
        if (Ref<SKAppSettingsViewController> screen = weak.lock()) screen->keyboardWillShow(note);
    });
    keyboardHideObservation_ = center.observe(UIKeyboardWillHideNotification, [weak](const Notification& note) {
        if (Ref<SKAppSettingsViewController> screen = weak.lock()) screen->keyboardWillHide(note);
    });
}

// Stops listening for the keyboard's coming before the screen leaves, so a keyboard raised by the
// next screen does not shrink this table. The field then gives up the keyboard while the hide
// handler is still in place.
void SKAppSettingsViewController::viewWillDisappear(bool animated) {
    keyboardShowObservation_.reset();
    if (currentFirstResponder_ && currentFirstResponder_->canResignFirstResponder())
        currentFirstResponder_->resignFirstResponder();
    LTViewController::viewWillDisappear(animated);
}

void SKAppSettingsViewController::viewDidDisappear(bool animated) {
    // Kept until now so the table still returns to full size as the keyboard goes.
    keyboardHideObservation_.reset();
    lifecycleObservations_.clear();
    LTViewController::viewDidDisappear(animated);
}

// Runs before another screen shows. Moving between settings panes and the value picker changes
// nothing; a controller of another kind means the settings are being left, so they are saved and
// closed. Going back from a child pane to its parent keeps them open, and one step further back
// ends them.
void SKAppSettingsViewController::navigationControllerWillShowViewControllerAnimated(
    UINavigationController&, const Ref<UIViewController>& controller, bool) {
    bool partOfSettings = std::dynamic_pointer_cast<SKAppSettingsViewController>(controller) ||
                          std::dynamic_pointer_cast<SKSpecifierValuesViewController>(controller);
    if (!partOfSettings) dismiss();
}

// Without a navigation controller the answer is false, and the keyboard handlers then leave the
// table as it is.
bool SKAppSettingsViewController::isTopScreen() const {
    Ref<UINavigationController> navigation = navigationController();
    return navigation && navigation->topViewController().get() == this;
}

// ---- Table

long SKAppSettingsViewController::numberOfSectionsInTableView(UITableView&) {
    return settingsReader()->numberOfSections();
}

long SKAppSettingsViewController::tableViewNumberOfRowsInSection(UITableView&, long section) {
    return settingsReader()->numberOfRowsForSection(section);
}

std::string SKAppSettingsViewController::tableViewTitleForHeaderInSection(UITableView&, long section) {
    return settingsReader()->titleForSection(section);
}

// A null result, from the delegate or for want of one, leaves the section with its title as
// header.
Ref<UIView> SKAppSettingsViewController::tableViewViewForHeaderInSection(UITableView& tableView, long section) {
    Ref<SKSettingsDelegate> settingsDelegate = delegate();
    return settingsDelegate ? settingsDelegate->tableViewViewForHeaderForKey(tableView,
                                                                              settingsReader()->keyForSection(section))
                            : nullptr;
}

// The delegate's height counts only when it also supplies a view and the height is not zero.
// Otherwise the title is measured, and a section without a title takes no header height.
std::optional<CGFloat> SKAppSettingsViewController::tableViewHeightForHeaderInSection(UITableView& tableView,
                                                                                      long section) {
    Ref<SKSettingsDelegate> settingsDelegate = delegate();
    if (settingsDelegate && tableViewViewForHeaderInSection(tableView, section)) {
        std::optional<CGFloat> height =
            settingsDelegate->tableViewHeightForHeaderForKey(tableView, settingsReader()->keyForSection(section));
        if (height && *height != 0) return height;
    }
    std::string title = settingsReader()->titleForSection(section);
    if (title.empty()) return 0;
    UILabel measure;
    measure.setFont(UIFont::boldSystemFontOfSize(UIFont::labelFontSize()));
    measure.setNumberOfLines(0);
    measure.setLineBreakMode(UILineBreakMode::WordWrap);
    measure.setText(title);
    // The title wraps within the table's width less 38 points, with a height limit too large to
    // matter. In a table 320 wide it gets 282; a measured height of 42.3 is rounded up to 43 and
    // becomes 58 with the added 15.
    CGSize size = measure.sizeThatFits(CGSizeMake(tableView.bounds().size.width - 38, 100000));
    return std::ceil(size.height) + 15;
}

std::string SKAppSettingsViewController::tableViewTitleForFooterInSection(UITableView&, long section) {
    std::string text = settingsReader()->footerTextForSection(section);
    // Sections count from 0, so with three of them the credits go under section 2. The section's
    // own footer text comes first, set off by a blank line.
    if (showCreditsFooter_ && section == settingsReader()->numberOfSections() - 1)
        return text.empty() ? std::string(CreditsFooter) : text + "\n\n" + CreditsFooter;
    return text;
}

std::optional<CGFloat> SKAppSettingsViewController::tableViewHeightForRowAtIndexPath(UITableView& tableView,
                                                                                    NSIndexPath indexPath) {
    Ref<SKSpecifier> row = settingsReader()->specifierForIndexPath(indexPath);
    // The delegate sizes custom rows; without a delegate or an answer the row gets height 0. The
    // other types use the table's common height.
    if (row && row->type() == CustomView) {
        Ref<SKSettingsDelegate> settingsDelegate = delegate();
        std::optional<CGFloat> height =
            settingsDelegate ? settingsDelegate->tableViewHeightForSpecifier(tableView, *row) : std::nullopt;
        return height.value_or(0);
    }
    return tableView.rowHeight();
}

// Builds the cell for a row by its type. Cells are reused, so what differs between rows of a type
// is set again for each of them.
Ref<UITableViewCell> SKAppSettingsViewController::tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                                NSIndexPath indexPath) {
    Ref<SKSpecifier> row = settingsReader()->specifierForIndexPath(indexPath);
    // An index path without a row still gets an empty cell, so the table is never handed null.
    if (!row) return make<UITableViewCell>();
    const std::string type = row->type();
    const std::string key = row->key();
    // A row without a key has nothing stored, so the null value sends it to its default below.
    Value stored = key.empty() ? Value() : settingsStore()->objectForKey(key);
    auto me = self<SKAppSettingsViewController>();

    if (type == ToggleSwitch) {
        bool made = false;
        auto cell = reusedCell<SKPSToggleSwitchSpecifierViewCell>(tableView, type, made);
        cell->label()->setText(row->title());
        bool on;
        // The stored value is compared with the row's own on and off values before it is read as a
        // boolean. With TrueValue "yes" and FalseValue "no", a stored "no" matches the third
        // branch and turns the switch off, whatever boolValue would make of that text.
        if (stored.isNull())
            on = row->defaultBoolValue();
        else if (row->has("TrueValue") && stored == row->trueValue())
            on = true;
        else if (row->has("FalseValue") && stored == row->falseValue())
            on = false;
        else
            on = stored.boolValue();
        cell->toggle()->setOn(on);
        cell->toggle()->setKey(key);
        // A reused switch still carries the action from its earlier row. Without the removal a
        // single flip would call toggledValue more than once.
        cell->toggle()->removeTarget(nullptr, UIControlEventValueChanged);
        cell->toggle()->addTarget(UIAction(me, &SKAppSettingsViewController::toggledValue), UIControlEventValueChanged);
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
        return cell;
    }
    if (type == MultiValue) {
        auto cell = titleValueCell(tableView, type);
        cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
        cell->textLabel()->setText(row->title());
        // The stored value, or the default if there is none, is translated into its title. A value
        // with no matching title leaves the text empty.
        cell->detailTextLabel()->setText(row->titleForCurrentValue(stored.isNull() ? row->defaultValue() : stored).value_or(""));
        return cell;
    }
    if (type == TitleValue) {
        auto cell = titleValueCell(tableView, type);
        cell->setAccessoryType(UITableViewCellAccessoryNone);
        cell->textLabel()->setText(row->title());
        Value value = stored.isNull() ? row->defaultValue() : stored;
        // With a list of values or titles the cell shows the title that belongs to the value;
        // without either it shows the value itself as text.
        bool hasChoices = row->has("Values") || row->has("Titles");
        cell->detailTextLabel()->setText(hasChoices ? row->titleForCurrentValue(value).value_or("") : textOf(value));
        // The row is read-only. Cells are queued by type, so this one cannot come back as a row
        // that has to react to touches.
        cell->setUserInteractionEnabled(false);
        return cell;
    }
    if (type == TextField) {
        bool made = false;
        auto cell = reusedCell<SKPSTextFieldSpecifierViewCell>(tableView, type, made);
        const Ref<SKTextField>& field = cell->textField();
        // These settings are the same for every text field row, so a new cell gets them once.
        if (made) {
            field->setTextAlignment(UITextAlignment::Left);
            field->setReturnKeyType(UIReturnKeyDone);
            cell->setAccessoryType(UITableViewCellAccessoryNone);
        }
        cell->label()->setText(row->title());
        // Only a missing value falls back to the default. An empty text that the user stored is
        // shown as empty.
        field->setText(stored.isNull() ? row->defaultStringValue() : textOf(stored));
        field->setKey(key);
        field->setDelegate(weakSelf<SKAppSettingsViewController>());
        field->removeTarget(nullptr, UIControlEventEditingChanged);
        field->addTarget(UIAction(me, &SKAppSettingsViewController::textChanged), UIControlEventEditingChanged);
        // Set for each row, as a reused field may come from one with other needs: left alone, a
        // password row's hidden entry would carry over to a plain one.
        field->setSecureTextEntry(row->isSecure());
        field->setKeyboardType(row->keyboardType());
        field->setAutocapitalizationType(row->autocapitalizationType());
        field->setAutocorrectionType(row->autoCorrectionType());
        cell->setNeedsLayout();
        return cell;
    }
    if (type == Slider) {
        bool made = false;
        auto cell = reusedCell<SKPSSliderSpecifierViewCell>(tableView, type, made);
        std::string minName = row->minimumValueImage();
        std::string maxName = row->maximumValueImage();
        if (!minName.empty())
            cell->minImage()->setImage(UIImage::imageWithContentsOfFile(settingsReader()->pathForImageNamed(minName)));
        if (!maxName.empty())
            cell->maxImage()->setImage(UIImage::imageWithContentsOfFile(settingsReader()->pathForImageNamed(maxName)));
        const Ref<SKSlider>& slider = cell->slider();
        // The range goes in before the value, because a slider keeps its value within its limits.
        // If a reused slider still ran from 0 to 1, a stored 40 would be cut to 1 before the new
        // maximum of 100 arrived.
        slider->setMinimumValue(row->minimumValue());
        slider->setMaximumValue(row->maximumValue());
        slider->setValue(static_cast<float>((stored.isNull() ? row->defaultValue() : stored).doubleValue()));
        slider->removeTarget(nullptr, UIControlEventValueChanged);
        slider->addTarget(UIAction(me, &SKAppSettingsViewController::sliderChangedValue), UIControlEventValueChanged);
        slider->setKey(key);
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
        cell->setNeedsLayout();
        return cell;
    }
    if (type == ChildPane) {
        auto cell = titleValueCell(tableView, type);
        cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
        cell->textLabel()->setText(row->title());
        cell->detailTextLabel()->setText({});
        return cell;
    }
    if (type == OpenURL || type == MailCompose) {
        auto cell = titleValueCell(tableView, type);
        cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
        cell->textLabel()->setText(row->title());
        // The default value serves as the detail text here; what is opened or mailed comes from
        // other entries of the row.
        cell->detailTextLabel()->setText(textOf(row->defaultValue()));
        return cell;
    }
    if (type == Button) {
        Ref<UITableViewCell> cell = plainCell(tableView, type);
        cell->textLabel()->setText(row->title());
        cell->textLabel()->setTextAlignment(UITextAlignment::Center);
        return cell;
    }
    if (type == CustomView) {
        // The delegate may decline by returning null. The row then gets the plain cell with its
        // title, as do types that none of the branches above know.
        if (Ref<SKSettingsDelegate> settingsDelegate = delegate())
            if (Ref<UITableViewCell> cell = settingsDelegate->tableViewCellForSpecifier(tableView, *row)) return cell;
    }
    Ref<UITableViewCell> cell = plainCell(tableView, type);
    cell->textLabel()->setText(row->title());
    return cell;
}

bool SKAppSettingsViewController::tableViewRowHoldsFieldAtIndexPath(UITableView&, NSIndexPath indexPath) {
    Ref<SKSpecifier> row = settingsReader()->specifierForIndexPath(indexPath);
    return row && row->type() == TextField;
}

std::optional<NSIndexPath> SKAppSettingsViewController::tableViewWillSelectRowAtIndexPath(UITableView&,
                                                                                         NSIndexPath indexPath) {
    Ref<SKSpecifier> row = settingsReader()->specifierForIndexPath(indexPath);
    // Refuses the selection, so a tap on the row does nothing and the setting changes through the
    // switch itself.
    if (row && row->type() == ToggleSwitch) return std::nullopt;
    return indexPath;
}

// Acts on a tapped row by its type. Rows that lead to the picker or a child pane stay selected,
// since viewWillAppear fades them on return; most others are deselected at once.
void SKAppSettingsViewController::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    Ref<SKSpecifier> row = settingsReader()->specifierForIndexPath(indexPath);
    if (!row) return;
    const std::string type = row->type();
    if (type == MultiValue) {
        pushValuePicker(row, indexPath);
    } else if (type == ChildPane) {
        // A controller class takes precedence over a file when a row names both. With neither, the
        // tap has no effect beyond the fading highlight.
        if (!row->viewControllerClass().empty()) {
            tableView.deselectRowAtIndexPath(indexPath, /*animated=*/true);
            pushCustomChild(row);
        } else if (!row->file().empty()) {
            pushChildPane(row, indexPath);
        } else {
            tableView.deselectRowAtIndexPath(indexPath, /*animated=*/true);
        }
    } else if (type == TextField) {
        // The table may have no visible cell for the path, or one of another class; the cast then
        // gives null and no field is focused.
        if (auto cell = std::dynamic_pointer_cast<SKPSTextFieldSpecifierViewCell>(tableView.cellForRowAtIndexPath(indexPath)))
            cell->textField()->becomeFirstResponder();
    } else if (type == OpenURL) {
        tableView.deselectRowAtIndexPath(indexPath, /*animated=*/true);
        // The address to open comes from the row's file entry, not from the default value shown as
        // its detail text.
        if (Ref<UIApplication> application = UIApplication::sharedApplication()) application->openURL(row->file());
    } else if (type == Button) {
        tableView.deselectRowAtIndexPath(indexPath, /*animated=*/true);
        // The action is looked up by class and action name. If nothing is registered under them
        // the result is empty and the tap does nothing more.
        if (SKSettingsRegistry::ButtonAction action = SKSettingsRegistry::buttonAction(row->buttonClass(), row->buttonAction()))
            action(self<SKAppSettingsViewController>(), row->key());
    } else if (type == MailCompose) {
        tableView.deselectRowAtIndexPath(indexPath, /*animated=*/true);
        composeMail(row);
    } else {
        tableView.deselectRowAtIndexPath(indexPath, /*animated=*/false);
    }
}

void SKAppSettingsViewController::pushValuePicker(const Ref<SKSpecifier>& row, NSIndexPath indexPath) {
    // One picker serves all multi-value rows of this screen, so the row, reader and store are set
    // again before each push. It shares this screen's store, and the choice made there shows up at
    // the reload on return.
    if (!valuePicker_) valuePicker_ = make<SKSpecifierValuesViewController>();
    currentIndexPath_ = indexPath;
    valuePicker_->setCurrentSpecifier(row);
    valuePicker_->setSettingsReader(settingsReader());
    valuePicker_->setSettingsStore(settingsStore());
    if (Ref<UINavigationController> navigation = navigationController())
        navigation->pushViewController(valuePicker_, /*animated=*/true);
}

Ref<SKAppSettingsViewController> SKAppSettingsViewController::makeChildPane() {
    return make<SKAppSettingsViewController>();
}

// Opens a pane for the row's file. The pane is made once and kept; store, delegate and bundle path
// are handed over at that moment, while file and title follow the row at each push.
void SKAppSettingsViewController::pushChildPane(const Ref<SKSpecifier>& row, NSIndexPath indexPath) {
    if (!childPane_) {
        childPane_ = makeChildPane();
        childPane_->setShowDoneButton(false);
        childPane_->setSettingsStore(settingsStore());
        childPane_->setDelegate(delegate_);
        childPane_->setApplicationBundlePath(applicationBundlePath_);
    }
    currentIndexPath_ = indexPath;
    // Setting the file also drops the pane's old reader, so it does not show the rows of the file
    // it was last used for.
    childPane_->setFile(row->file());
    childPane_->setTitle(row->title());
    // Keeps the credits off child panes.
    childPane_->setShowCreditsFooter(false);
    if (Ref<UINavigationController> navigation = navigationController())
        navigation->pushViewController(childPane_, /*animated=*/true);
}

void SKAppSettingsViewController::pushCustomChild(const Ref<SKSpecifier>& row) {
    std::string selector = row->viewControllerSelector();
    SKSettingsRegistry::ChildFactory factory =
        SKSettingsRegistry::childController(row->viewControllerClass(), selector.empty() ? "init" : selector);
    if (!factory) return;
    Ref<UIViewController> controller = factory(row->file(), row->key());
    if (!controller) return;
    // A custom child that is itself a settings screen joins in: it reports to the same delegate
    // and writes to the same store.
    if (auto settings = std::dynamic_pointer_cast<SKAppSettingsViewController>(controller)) {
        settings->setDelegate(delegate_);
        settings->setSettingsStore(settingsStore());
    }
    Ref<UINavigationController> navigation = navigationController();
    if (!navigation) return;
    // Must come before the push. A custom controller is not part of the settings for the
    // navigation check, so pushing it with the delegate in place would call dismiss() and end
    // them. viewWillAppear takes the role back on return.
    navigation->setDelegate({});
    navigation->pushViewController(controller, /*animated=*/true);
}

void SKAppSettingsViewController::composeMail(const Ref<SKSpecifier>& row) {
    // Without a mail account no composer is made; the user gets an explanation instead.
    if (!MFMailComposeViewController::canSendMail()) {
        auto alert = make<UIAlertView>(
            localizedString("Mail not configured"),
            localizedString("This device is not configured for sending Email. Please configure the Mail settings in "
                            "the Settings app."),
            Weak<UIAlertViewDelegate>(), localizedString("OK"));
        alert->show();
        return;
    }
    auto composer = make<MFMailComposeViewController>();
    // Turns a list value into plain strings, in order, for the three recipient fields.
    auto strings = [](const Value& list) {
        std::vector<std::string> out;
        for (const Value& entry : list.array()) out.push_back(entry.stringValue());
        return out;
    };
    // A field is filled in only if the row has its key, so the composer keeps its own defaults for
    // the rest. The names are compared as spelled here, and a settings file has to use the same
    // spelling.
    if (row->has("SKMailComposeSubject")) composer->setSubject(row->localizedObjectForKey("SKMailComposeSubject"));
    if (row->has("SKMailComposeToRecipents")) composer->setToRecipients(strings(row->valueForKey("SKMailComposeToRecipents")));
    if (row->has("SKMailComposeCcRecipents")) composer->setCcRecipients(strings(row->valueForKey("SKMailComposeCcRecipents")));
    if (row->has("SKMailComposeBccRecipents"))
        composer->setBccRecipients(strings(row->valueForKey("SKMailComposeBccRecipents")));
    Ref<SKSettingsDelegate> settingsDelegate = delegate();
    if (row->has("SKMailComposeBody")) {
        // The delegate's text wins over the one in the settings file, but it is asked only when
        // the row has a body entry at all. An empty optional falls back to the localized text;
        // whether it is HTML is decided by the row in both cases.
        std::optional<std::string> body = settingsDelegate ? settingsDelegate->mailComposeBody() : std::nullopt;
        composer->setMessageBody(body.value_or(row->localizedObjectForKey("SKMailComposeBody")),
                                 row->valueForKey("SKMailComposeBodyIsHTML").boolValue());
    }
    // The delegate may name another controller to present the composer; failing that, this screen
    // does it. The result then goes to whichever controller presents, provided it can receive it.
    Ref<UIViewController> presenter = settingsDelegate ? settingsDelegate->viewControllerForMailComposeView() : nullptr;
    if (!presenter) presenter = self<SKAppSettingsViewController>();
    if (auto mailDelegate = std::dynamic_pointer_cast<MFMailComposeViewControllerDelegate>(presenter))
        composer->setMailComposeDelegate(mailDelegate);
    presenter->presentModalViewController(composer, /*animated=*/true);
}

void SKAppSettingsViewController::mailComposeControllerDidFinishWithResultError(MFMailComposeViewController&,
                                                                               MFMailComposeResult,
                                                                               const std::optional<Error>&) {
    // Reached when this screen presented the composer itself. The composer is closed the same way
    // whether the mail was sent, saved, cancelled or failed.
    dismissModalViewControllerAnimated(true);
}

// ---- Edits

void SKAppSettingsViewController::toggledValue(SKSwitch* toggle) {
    if (!toggle) return;
    const std::string& key = toggle->key();
    // The row is needed for its own on and off values. If the key has no row, or the row no such
    // value, a plain boolean is stored.
    Ref<SKSpecifier> row = settingsReader()->specifierForKey(key);
    std::shared_ptr<SKSettingsStore> store = settingsStore();
    if (toggle->isOn()) {
        if (row && row->has("TrueValue"))
            store->setObject(row->trueValue(), key);
        else
            store->setBool(true, key);
    } else {
        if (row && row->has("FalseValue"))
            store->setObject(row->falseValue(), key);
        else
            store->setBool(false, key);
    }
    // Read back from the store, so observers get what was really written. For a row whose
    // TrueValue is "yes" they receive "yes" and not true.
    postSettingChanged(key, store->objectForKey(key));
}

void SKAppSettingsViewController::sliderChangedValue(SKSlider* slider) {
    if (!slider) return;
    // Saved at each change the slider reports, so observers can follow a drag; they get the value
    // as a double, though it is stored as a float.
    settingsStore()->setFloat(slider->value(), slider->key());
    postSettingChanged(slider->key(), Value(static_cast<double>(slider->value())));
}

void SKAppSettingsViewController::textChanged(SKTextField* field) {
    if (!field) return;
    // Runs on each edit, so nothing is left to save when editing ends. Clearing the field stores
    // an empty text rather than removing the entry, so the default does not come back.
    settingsStore()->setObject(Value(field->text()), field->key());
    postSettingChanged(field->key(), Value(field->text()));
}

bool SKAppSettingsViewController::textFieldShouldBeginEditing(UITextField& field) {
    field.setTextAlignment(UITextAlignment::Left);
    // Noted before editing starts, so a keyboard notification that arrives ahead of
    // textFieldDidBeginEditing already finds the field to scroll to.
    currentFirstResponder_ = field.self<UIResponder>();
    return true;
}

void SKAppSettingsViewController::textFieldDidBeginEditing(UITextField& field) {
    currentFirstResponder_ = field.self<UIResponder>();
    // Adds up the rows of all sections. With none left there is no row for the field to belong to,
    // so it gives the keyboard back.
    long rows = 0;
    if (tableView_)
        for (long section = 0; section < tableView_->numberOfSections(); ++section)
            rows += tableView_->numberOfRowsInSection(section);
    if (rows == 0) field.resignFirstResponder();
}

// Forgotten here, so dismiss() and viewWillDisappear do not try to take the keyboard from a field
// that has already let go.
void SKAppSettingsViewController::textFieldDidEndEditing(UITextField&) { currentFirstResponder_ = nullptr; }

bool SKAppSettingsViewController::textFieldShouldReturn(UITextField& field) {
    // Return just closes the keyboard; the text was stored by textChanged while typing.
    field.resignFirstResponder();
    return true;
}

// ---- Keyboard

void SKAppSettingsViewController::keyboardWillShow(const Notification& notification) {
    // Shortens the table by what the keyboard covers and scrolls to the row being edited. A screen
    // beneath another one keeps its size.
    if (!isTopScreen() || !tableView_) return;
    const Value& info = notification.userInfo;
    Ref<UIApplication> application = UIApplication::sharedApplication();
    Ref<UIWindow> window = application ? application->keyWindow() : nullptr;
    Ref<UIView> container = tableView_->superview();
    if (!window || !container) return;
    // The keyboard's frame is in screen coordinates; converted into the
    // table's own space it measures the covered part in any orientation
    // (swapping the axes alone gets one of the two landscapes wrong).
    const Value& frameText = info[UIKeyboardFrameEndUserInfoKey];
    // If the notification carries no end frame, the keyboard's current frame is taken from the
    // application.
    CGRect keyboard = CGRectFromString(frameText.isNull() ? NSStringFromCGRect(application->keyboardFrame()) : frameText.stringValue());
    CGRect keyboardHere = container->convertRectFromView(keyboard, window.get());
    // Measured from where the table rests without the keys (as their going
    // leaves it), not from its frame: shown again after a turn, the frame is
    // still the one shortened in the other orientation and bent by the turn.
    CGRect frame = view()->bounds();
    // With bounds from 0 to 416 and the keyboard's top at 200, 216 points are covered and the
    // table becomes 200 high. A negative result means the keyboard lies below the table, which
    // then keeps its full height; the clamp at 0 stops the height from going negative.
    CGFloat covered = CGRectGetMaxY(frame) - CGRectGetMinY(keyboardHere);
    if (covered > 0) frame.size.height = std::max<CGFloat>(0, frame.size.height - covered);
    auto* field = dynamic_cast<UIView*>(currentFirstResponder_.get());
    // Climbs two levels from the field to reach its cell. If that view is not a table cell, or no
    // field is being edited, there is no path and the table is resized without scrolling.
    Ref<UIView> cell = field && field->superview() ? field->superview()->superview() : nullptr;
    auto tableCell = std::dynamic_pointer_cast<UITableViewCell>(cell);
    std::optional<NSIndexPath> path = tableCell ? tableView_->indexPathForCell(*tableCell) : std::nullopt;
    UIView::beginAnimations("settingsKeyboard");
    // Duration and curve come from the notification, so the table's edge moves together with the
    // keyboard.
    UIView::setAnimationDuration(info[UIKeyboardAnimationDurationUserInfoKey].doubleValue());
    UIView::setAnimationCurve(static_cast<UIViewAnimationCurve>(info[UIKeyboardAnimationCurveUserInfoKey].intValue()));
    tableView_->setFrame(frame);
    // Scrolled in the same step, so the row being edited never leaves the
    // table (and with it the keyboard) on the way.
    if (path) tableView_->scrollToRowAtIndexPath(*path, UITableViewScrollPositionMiddle, /*animated=*/false);
    UIView::commitAnimations();
}

void SKAppSettingsViewController::keyboardWillHide(const Notification& notification) {
    if (!isTopScreen() || !tableView_) return;
    const Value& info = notification.userInfo;
    UIView::beginAnimations("settingsKeyboard");
    UIView::setAnimationDuration(info[UIKeyboardAnimationDurationUserInfoKey].doubleValue());
    UIView::setAnimationCurve(static_cast<UIViewAnimationCurve>(info[UIKeyboardAnimationCurveUserInfoKey].intValue()));
    // Returns to the full bounds, whatever height the keyboard left the table with. These are the
    // same bounds keyboardWillShow measures from, so repeated showing and hiding adds up no error.
    tableView_->setFrame(view()->bounds());
    UIView::commitAnimations();
}

} // namespace zd
