/*
 * Shared steps for message screens: page arithmetic and wording, the paging row, a notice shown in
 * place of the table, and the composer with its draft key. Nothing here remembers a screen between
 * calls. The page number belongs to the caller and turnPage changes it by reference, while the
 * notice lives in the caller's view and is found again by its tag, so showing, placing and hiding
 * it need the same view and tag.
 */
#include "screens/messages/MessageListParts.h"

#include "core/addon/AddonReply.h"
#include "core/codecs/TextCodecs.h"
#include "lattice/compose/LTMessageController.h"
#include "lattice/core/LTStringAdditions.h"
#include "core/state/DataManager.h"
#include "lattice/core/LTDraftStore.h"
#include "lattice/compose/LTMessageField.h"
#include "lattice/navigator/LTBaseNavigationController.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/views/LTActivityLabel.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/common/PageArithmetic.h"

#include <algorithm>
#include <map>

namespace zd::messages {

int sentFolderID() { return DataManager::sharedDataManager()->isMYBB() ? 2 : -1; }

std::string word(std::string_view key) {
    // English fallback for keys that have no translation, which come back from localizedString
    // unchanged. The transparent std::less<> lets find take the string_view without building a
    // string.
    static const std::map<std::string, std::string, std::less<>> english = {
        {"__ZD_IS", "is"},
        {"__ZD_ARE", "are"},
        {"__ZD_MESSAGE", "message"},
        {"__ZD_MESSAGES", "messages"},
        {"__ZD_CONVERSATION", "conversation"},
        {"__ZD_CONVERSATIONS", "conversations"},
    };
    std::string text = localizedString(key);
    if (text != key) return text;
    auto found = english.find(key);
    return found == english.end() ? text : found->second;
}

int pageSize(int preference, int fallback) { return preference < 1 ? fallback : preference; }

// A page size of 0 or less is raised to 1 before it reaches the page arithmetic.
long pageCount(long total, int perPage) { return paging::pageCount(total, std::max(perPage, 1)); }

bool turnPage(int& page, int step, long pages) {
    // False means page was left as it was, at the first page going back or the last going on. Only
    // the sign of step counts, and 0 goes forward: page 3 of 5 with step 4 becomes 4.
    if (step < 0 ? page <= 1 : page >= pages) return false;
    page += step < 0 ? -1 : 1;
    return true;
}

std::string pageCaption(long currentPage, long pages, long total, std::string_view singular, std::string_view plural,
                        std::string_view ending) {
    // Zero takes the singular too, so an empty list reads "There is 0 conversation" in English.
    const bool one = total < 2;
    // A forum whose total holds fewer pages than the one it answered still
    // has that page.
    pages = std::max(pages, currentPage);
    // In English, page 2 of 3 with 25 conversations gives "You are on page 2 of 3.", a line break,
    // then "There are 25 conversations" and the closing full stop. A given ending goes in before
    // that stop.
    std::string caption = localizedString("You are on page") + " " + reply::countText(currentPage) + " " +
                          localizedString("of") + " " + reply::countText(pages) + ".\n" + localizedString("There") + " " +
                          word(one ? "__ZD_IS" : "__ZD_ARE") + " " + reply::countText(total) + " " +
                          word(one ? singular : plural);
    if (!ending.empty()) caption += " " + localizedString(ending);
    return caption + ".";
}

Ref<ButtonTableItem> pagingRow(long currentPage, long pages, UIAction previous, UIAction next, std::string caption) {
    auto item = make<ButtonTableItem>();
    // Of three pages, the first gets only Next, the second both buttons and the third only
    // Previous. A single page gets neither and the row just carries the caption.
    if (currentPage >= 2) {
        item->setLeftButtonText(previous, localizedString("Previous Page"));
        if (currentPage != pages) item->setRightButtonText(next, localizedString("Next Page"));
    } else if (pages > 1) {
        item->setRightButtonText(next, localizedString("Next Page"));
        if (currentPage != 1) item->setLeftButtonText(previous, localizedString("Previous Page"));
    }
    item->setCaption(std::move(caption));
    return item;
}

// Text that cannot be encoded becomes an empty string, so the caller cannot tell it from empty
// input.
std::string escaped(std::string_view text) { return urlEncodeUsingEncoding(text, UTF8StringEncoding).value_or(""); }

void placeNotice(UIView& view, long tag) {
    // Applies the same frame as showNotice with the current screen width, for use after the width
    // changes. Without a notice in the view it does nothing.
    if (Ref<UIView> notice = view.viewWithTag(tag))
        notice->setFrame(CGRectMake(10, 10, LTScreenBounds().size.width - 20, 40));
}

Ref<UILabel> showNotice(UIView& view, UIView& table, long tag, const std::string& text) {
    table.setHidden(true);
    view.setBackgroundColor(UIColor::darkGrayColor());
    // hideNotice only hides the label, so a later call finds it here and reuses it instead of
    // stacking another on top. A view with this tag that is not a label is ignored and a new label
    // is added.
    auto label = std::dynamic_pointer_cast<UILabel>(view.viewWithTag(tag));
    if (!label) {
        label = make<UILabel>(CGRectMake(10, 10, LTScreenBounds().size.width - 20, 40));
        label->setFont(UIFont::boldSystemFontOfSize(LTIsPad() ? 20 : 14));
        label->setTextColor(UIColor::whiteColor());
        label->setBackgroundColor(UIColor::clearColor());
        label->setTextAlignment(UITextAlignment::Center);
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumFontSize(8);
        label->setShadowColor(UIColor::colorWithWhite(0, 0.35));
        label->setShadowOffset(CGSizeMake(2, 2));
        label->setTag(tag);
        view.addSubview(label);
    }
    label->setText(text);
    label->setHidden(false);
    return label;
}

void hideNotice(UIView& view, UIView& table, long tag) {
    if (Ref<UIView> notice = view.viewWithTag(tag)) notice->setHidden(true);
    table.setHidden(false);
}

Ref<UIView> loadingLabel() {
    return make<LTActivityLabel>(CGRectZero, LTActivityLabelStyleBlackBezel, localizedString("Loading..."));
}

Ref<LTMessageController> presentComposer(UIViewController& screen, Weak<LTMessageControllerDelegate> delegate,
                                         std::string draftKey,
                                         const std::function<void(LTMessageController&)>& prepare) {
    auto composer = make<LTMessageController>();
    composer->setDelegate(std::move(delegate));
    composer->setDraftKey(std::move(draftKey));
    composer->setFields({make<LTMessageTextField>(localizedString("To"), true),
                         make<LTMessageSubjectField>(localizedString("Subject"), true)});
    // The fields must be set before this lookup, since it asks for the view of the first one, the
    // recipients.
    if (auto to = std::dynamic_pointer_cast<UITextField>(composer->viewForFieldAtIndex(0))) {
        to->setPlaceholder(localizedString("Separate recipients with ;"));
        to->setText("");
    }
    // Runs after the default fields and placeholder are in place, so the caller can fill in or
    // replace them, and before the composer is presented.
    if (prepare) prepare(*composer);
    auto navigation = make<LTBaseNavigationController>();
    navigation->pushViewController(composer, false);
    screen.presentModalViewController(navigation, true);
    return composer;
}

std::string draftKey(std::string_view what) {
    const DataManager& data = *DataManager::sharedDataManager();
    const std::optional<std::int64_t>& forum = data.currentForumID();
    // Without a current forum there is no id to build a key from, and the optional must not be
    // read.
    if (!forum) return {};
    // One person's unsent message is never offered to another account.
    return "message site=" + std::to_string(*forum) +
           LTDraftStore::keyPart("account", data.loggedIn() ? data.loggedInUsername() : "") + " " + std::string(what);
}

std::string fieldText(const std::vector<Ref<LTMessageField>>& fields, size_t index) {
    // An index past the end, or a field that is not a text field, gives an empty string, the same
    // as a field left blank.
    auto field = index < fields.size() ? cast<LTMessageTextField>(fields[index]) : nullptr;
    return field ? field->text() : std::string();
}

} // namespace zd::messages
