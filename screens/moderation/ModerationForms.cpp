// The moderation screen's forms: delete, ban and move, and the sections
// the spam and ban switches add and take away.
#include "screens/moderation/ModerationViewController.h"

#include "core/state/DataManager.h"
#include "lattice/tables/LTTableItem.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableView.h"
#include "screens/search/SearchDetailTableTextItem.h"
#include "screens/search/SearchFormDataSource.h"
#include "screens/search/SearchFormField.h"

namespace zd {

namespace {

using Rows = LTSectionedDataSource::Rows;

std::string tr(std::string_view text) { return localizedString(text); }

// Fills the placeholders from left to right. Two characters are replaced at each "%", whatever the
// second one is, so %d and %@ work alike. Spare arguments are dropped and unfilled placeholders
// stay in the text.
std::string withArguments(std::string format, std::initializer_list<std::string> arguments) {
    size_t at = 0;
    for (const std::string& argument : arguments) {
        size_t slot = format.find_first_of("%", at);
        if (slot == std::string::npos || slot + 1 >= format.size()) break;
        format.replace(slot, 2, argument);
        // The search goes on behind the inserted text, so a "%" in a user name is not taken for a
        // placeholder. With "%@: %@" and "Ban User", at becomes 8 and the next slot is found at
        // 10.
        at = slot + argument.size();
    }
    return format;
}

Ref<LTTableGrayTextItem> grayText(std::string text) {
    return LTTableTextItem::itemWithText<LTTableGrayTextItem>(std::move(text));
}

// Only the title is translated here. The initial text and the choices must arrive as they are to
// be shown, because the senders later compare the row's text with the translated labels.
Ref<SearchDetailTableTextItem> choiceRow(std::string initial, std::vector<std::string> choices, const char* title) {
    return SearchDetailTableTextItem::itemWithTextURLValidSelectionsTitle(
        std::move(initial), SearchDetailTableTextItem::PickerURL, std::move(choices), tr(title));
}

// Section numbers of the delete form, as the switches grow it.
constexpr size_t kFirstSpamAddition = 3;
// Sections 0 to 2 hold the question, the reason and the spam switch. Turning that switch on adds 3
// and, for punitive spam data, 4 with the ban switch, so the ban details start at 5. A section
// added to the form earlier on shifts these numbers.
constexpr size_t kFirstBanAddition = 5;
// The last of the three ban sections: group at 5, period at 6, reason at 7.
constexpr long kBanReasonSection = 7;

} // namespace

// The controller is handed over weakly as the field's delegate, since it holds the fields itself
// and a strong reference back would keep both alive.
Ref<UITextField> ModerationViewController::textField(const char* placeholder) {
    return makeSearchFormField(tr(placeholder), UIReturnKeyDone, weakSelf<ModerationViewController>());
}

// The populate methods call this, so Done arrives together with the form and not while a reply is
// still awaited.
void ModerationViewController::showDoneButton() {
    navigationItem()->setRightBarButtonItem(make<UIBarButtonItem>(
        UIBarButtonSystemItemDone, UIAction(self<ModerationViewController>(), &ModerationViewController::doDone)));
}

// Lists the titles in the order of banGroups_. chosenGroupID turns the picked position back into
// an ID by walking the same dictionary, so banGroups_ must not change while the row is in use.
Ref<SearchDetailTableTextItem> ModerationViewController::groupRow() {
    std::vector<std::string> titles;
    for (const auto& [groupID, title] : banGroups_) titles.push_back(title.stringValue());
    // With no groups the row stays empty and sends no group.
    std::string first = titles.empty() ? std::string() : titles.front();
    return choiceRow(std::move(first), std::move(titles), "Move Users To");
}

// The initial "Never" is the label that banTimeCode turns into PERMANENT.
Ref<SearchDetailTableTextItem> ModerationViewController::banTimeRowMade() {
    return choiceRow(tr("Never"), banPeriods(), "Lift Ban");
}

// Runs straight from loadView when the user may not handle spam, otherwise from takeSpamData once
// the reply has set allowSpamControls_.
void ModerationViewController::populateDelete() {
    showDoneButton();
    const bool posts = moderationMode_ == DeletePosts;
    // The count comes from the "postids" list: three IDs give "delete 3 post(s)".
    const std::string question =
        posts ? withArguments(tr("How would you like to delete %d post(s) from this thread?"),
                              {std::to_string(data_["postids"].array().size())})
              : tr("How would you like to delete this thread?");
    // doDeleteThread reads the answer from this row's text, so the labels here and there have to
    // stay the same.
    deleteMode_ = choiceRow(tr("Soft Delete"), {tr("Soft Delete"), tr("Physically Remove")}, "Delete Mode");
    reason_ = textField("Reason for deletion (optional)");
    std::vector<Rows> rows = {{grayText(question), deleteMode_}, {reason_}};
    std::vector<std::string> headers = {tr(posts ? "Delete Posts" : "Delete Thread"), ""};
    // Cleared first, so that isSpam() answers false for a form built without the switch.
    deleteAsSpam_ = nullptr;
    if (maySpam() && allowSpamControls_) {
        deleteAsSpam_ = make<UISwitch>();
        deleteAsSpam_->addTarget(UIAction(self<ModerationViewController>(), &ModerationViewController::toggleSwitched),
                                 UIControlEventValueChanged);
        rows.push_back({LTTableControlItem::itemWithCaption(tr("Delete As Spam"), deleteAsSpam_)});
        headers.push_back(tr(posts ? "Delete Posts As Spam" : "Delete Thread As Spam"));
    }
    // Rows and headers are matched by position, which is why the reason section pushes an empty
    // header instead of none.
    setDataSource(make<SearchFormDataSource>(std::move(rows), std::move(headers)));
}

void ModerationViewController::populateBan() {
    showDoneButton();
    const DataManager& manager = *DataManager::sharedDataManager();
    // One section without rows; it is there to carry the header that names the user.
    std::vector<Rows> rows = {{}};
    std::vector<std::string> headers = {withArguments("%@: %@", {tr("Ban User"), data_["username"].stringValue()})};
    // Stays null on the engines without a group row, and chosenGroupID then reports no group.
    moveUserTo_ = nullptr;
    // The same engines for which loadView fetched the ban data first, so banGroups_ has been
    // filled by now.
    if (manager.isVB() || manager.isMYBB()) {
        moveUserTo_ = groupRow();
        rows.push_back({moveUserTo_});
        headers.push_back(tr("Move Banned User To Usergroup"));
    }
    banTime_ = banTimeRowMade();
    banReason_ = textField("Reason for banning (optional)");
    rows.push_back({banTime_});
    headers.push_back(tr("Lift Ban When?"));
    rows.push_back({banReason_});
    headers.push_back("");
    setDataSource(make<SearchFormDataSource>(std::move(rows), std::move(headers)));
}

void ModerationViewController::populateMove() {
    showDoneButton();
    std::vector<Rows> rows;
    std::vector<std::string> headers;
    // doMoveThread sends a title under the same engine check; the two conditions belong together.
    if (DataManager::sharedDataManager()->isVB()) {
        threadTitle_ = textField("Thread title");
        // Starts from the present title, so a field left alone sends that title back unchanged.
        threadTitle_->setText(data_["thread_title"].stringValue());
        rows.push_back({grayText(tr("If you want to rename this thread, enter the new title below.")), threadTitle_});
        headers.push_back(tr("Rename Thread"));
    }
    std::vector<std::string> titles;
    // Keeps the order of forumList_, because doMoveThread finds the destination by the picked
    // position and not by its title.
    for (const Value& forum : forumList_.array()) titles.push_back(forum["title"].stringValue());
    std::string first = titles.empty() ? std::string() : titles.front();
    destinationForum_ = choiceRow(std::move(first), std::move(titles), "Destination Forum");
    rows.push_back({grayText(tr("Which forum do you want to move this thread into?")), destinationForum_});
    headers.push_back(tr("Move Thread"));
    redirectMode_ = choiceRow(tr("Leave No Redirect"), {tr("Leave No Redirect"), tr("Leave Permanent Redirect")},
                              "Redirect");
    rows.push_back({redirectMode_});
    headers.push_back(tr("Leave Redirect"));
    setDataSource(make<SearchFormDataSource>(std::move(rows), std::move(headers)));
}

// ---- The switches

void ModerationViewController::appendSections(std::vector<Rows> rows, std::vector<std::string> headers) {
    auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(dataSource());
    if (!source) return;
    std::vector<Rows> items = source->items();
    std::vector<std::string> titles = source->sections().value_or(std::vector<std::string>{});
    // Collects the numbers of the new sections for the table. Each is the size before the push:
    // three sections grown by two give 3 and 4.
    std::vector<long> added;
    for (size_t i = 0; i < rows.size(); ++i) {
        added.push_back(static_cast<long>(items.size()));
        items.push_back(std::move(rows[i]));
        titles.push_back(std::move(headers[i]));
    }
    // The data source takes the new sections before the table is told of them, so both agree on
    // the count when the updates end.
    source->setItems(std::move(items));
    source->setSections(std::move(titles));
    tableView()->beginUpdates();
    tableView()->insertSections(added, UITableViewRowAnimationFade);
    tableView()->endUpdates();
}

// Cuts off every section from first to the end. With eight sections, 5 removes 5, 6 and 7, while 3
// removes the spam and ban additions together.
void ModerationViewController::removeSectionsFrom(size_t first) {
    auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(dataSource());
    // Nothing lies behind first when the sections were not added, and the table is then left
    // alone.
    if (!source || source->items().size() <= first) return;
    std::vector<Rows> items = source->items();
    std::vector<std::string> titles = source->sections().value_or(std::vector<std::string>{});
    std::vector<long> removed;
    // The numbers are gathered before the resize, while items still has its old length.
    for (size_t i = first; i < items.size(); ++i) removed.push_back(static_cast<long>(i));
    items.resize(first);
    if (titles.size() > first) titles.resize(first);
    source->setItems(std::move(items));
    source->setSections(std::move(titles));
    tableView()->beginUpdates();
    tableView()->deleteSections(removed, UITableViewRowAnimationFade);
    tableView()->endUpdates();
}

// Serves both switches and tells them apart by pointer. Turning one on appends its sections,
// turning it off removes them and drops their controls.
void ModerationViewController::toggleSwitched(UISwitch* control) {
    const bool xen = DataManager::sharedDataManager()->isXEN();
    if (control && control == deleteAsSpam_.get()) {
        if (!control->isOn()) {
            // The senders read these members directly. Without the reset, a removed switch or row
            // would still count when Done is pressed.
            deleteAll_ = banUsers_ = nullptr;
            moveUserTo_ = banTime_ = nullptr;
            banReason_ = nullptr;
            removeSectionsFrom(kFirstSpamAddition);
            return;
        }
        std::vector<Rows> rows;
        std::vector<std::string> headers = {tr("Delete All Affected")};
        // XenForo gets a notice in place of the "Delete All" switch. deleteAll_ stays null there,
        // so "deleteother" is not sent.
        if (xen) {
            deleteAll_ = nullptr;
            rows.push_back({grayText(tr("If you delete as spam, all threads and posts by the affected users will be soft "
                                        "deleted."))});
        } else {
            deleteAll_ = make<UISwitch>();
            rows.push_back({grayText(tr("Would you like to delete all other affected posts and threads started by the "
                                        "affected users?")),
                            LTTableControlItem::itemWithCaption(tr("Delete All"), deleteAll_)});
        }
        banUsers_ = nullptr;
        // Set by takeSpamData from the reply; without it the form offers no ban at all.
        if (punitive_) {
            banUsers_ = make<UISwitch>();
            banUsers_->addTarget(UIAction(self<ModerationViewController>(), &ModerationViewController::toggleSwitched),
                                 UIControlEventValueChanged);
            std::string users;
            // Puts the separator before each name but the first: "ann" and "bob" become "ann,
            // bob".
            for (const std::string& user : punitiveUsers_) users += (users.empty() ? "" : ", ") + user;
            rows.push_back({LTTableControlItem::itemWithCaption(tr("Ban Affected Users"), banUsers_),
                            grayText(withArguments("%@: %@", {tr("Affected Users"), users}))});
            headers.push_back(tr("Ban Users"));
        }
        appendSections(std::move(rows), std::move(headers));
        return;
    }
    // On XenForo the ban switch opens no details. With banTime_ null, doDeleteThread passes an
    // empty label, which banTimeCode turns into PERMANENT.
    if (!control || control != banUsers_.get() || xen) return;
    if (!control->isOn()) {
        moveUserTo_ = banTime_ = nullptr;
        banReason_ = nullptr;
        // Section 4 with the ban switch itself stays, so the ban can be turned on again.
        removeSectionsFrom(kFirstBanAddition);
        return;
    }
    moveUserTo_ = groupRow();
    banTime_ = banTimeRowMade();
    banReason_ = textField("Reason for banning (optional)");
    appendSections({{moveUserTo_}, {banTime_}, {banReason_}},
                   {tr("Move Banned Users To Usergroup"), tr("Lift Ban When?"), ""});
    // Brings the last new section into view. The check makes sure section 7 exists: eight sections
    // pass, seven do not.
    if (tableView()->numberOfSections() > kBanReasonSection)
        tableView()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(0, kBanReasonSection),
                                            UITableViewScrollPositionTop, true);
}

} // namespace zd
