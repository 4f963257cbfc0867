// What the message screens share: the sent folder's id, the English words
// of the caption's grammar keys, the paging row under a list, the notice
// that stands in for a list the person may not see, the loading label, the
// message composer with its "To" and "Subject" fields. Kept apart so the
// folder list, the message view and the conversation list draw and word
// these alike.
#pragma once

#include "lattice/compose/LTMessageControllerDelegate.h"
#include "platform/ui/UIAction.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

class ButtonTableItem;
class UILabel;
class UIView;
class UIViewController;

namespace messages {

// 2 on MyBB, -1 on every other engine.
int sentFolderID();

// The string table's text for a key, or the English word for the grammar
// keys ("__ZD_IS", "__ZD_MESSAGES"...) that the table does not hold.
std::string word(std::string_view key);

// A page size preference below 1 reads as the fallback, so paging never
// divides by zero.
int pageSize(int preference, int fallback);
// ceil(total / perPage), perPage at least 1.
long pageCount(long total, int perPage);
// Moves the page one back (step -1) or on (+1); false, and the page
// unchanged, at the first page or at the last of pages.
bool turnPage(int& page, int step, long pages);

// "You are on page 1 of 2.\nThere are 16 messages in this folder." The
// ending is appended after the noun when not empty.
std::string pageCaption(long currentPage, long pages, long total, std::string_view singular,
                        std::string_view plural, std::string_view ending);

// The row under a page of a list: "Previous Page" from page 2 on, "Next
// Page" before the last page, and the caption.
Ref<ButtonTableItem> pagingRow(long currentPage, long pages, UIAction previous, UIAction next, std::string caption);

// The text percent-escaped as UTF-8, for a path or a query value.
std::string escaped(std::string_view text);

// The notice over a screen whose list may not show: made once with the
// tag, then shown again with the new text; the table is hidden and the
// view goes dark grey. hideNotice hides it and shows the table again.
Ref<UILabel> showNotice(UIView& view, UIView& table, long tag, const std::string& text);
void hideNotice(UIView& view, UIView& table, long tag);
// The frame a notice has at the present screen width.
void placeNotice(UIView& view, long tag);

// The "Loading..." label over a list.
Ref<UIView> loadingLabel();

// A new message's composer ("To" and "Subject", both required; "To" asks
// for names separated with ";"), prepared, then presented modally over the
// screen, where it puts back the draft kept under the key, if any.
Ref<LTMessageController> presentComposer(UIViewController& screen, Weak<LTMessageControllerDelegate> delegate,
                                         std::string draftKey,
                                         const std::function<void(LTMessageController&)>& prepare = {});
// The draft key of a message composer of the current forum and account:
// "what" names the message it writes ("message new", "reply pm=5"). Empty
// when no forum is open.
std::string draftKey(std::string_view what);
// The text of a sent field (the body is the last one); empty when absent.
std::string fieldText(const std::vector<Ref<LTMessageField>>& fields, size_t index);

} // namespace messages
} // namespace zd
