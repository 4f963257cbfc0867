// SearchDetailTableTextItem: a form row that reads its current choice and
// opens the option picker with the choices it carries.
//
// The row keeps the picker's query beside its text: the choices in display
// order ("validSelections"), the current choice ("defaultSelection") and
// the picker's title ("title"). Tapping the row opens "zd://search/detail"
// with that query and the row itself as the query object "field"; the
// picker writes the marked choice back through chooseAt() when it goes, so
// the next opening starts from it. Forms read their options back from
// text(), or from chosenIndex() where two choices may read the same (two
// sub-forums called "General"): the choice is a position in the list, the
// text only what the row shows.
#pragma once

#include "lattice/tables/LTTableItem.h"

#include <optional>
#include <string>
#include <vector>

namespace zd {

class SearchDetailTableTextItem : public LTTableTextItem {
public:
    // The path every picker row opens, and the pattern a form maps it by.
    static constexpr const char* PickerURL = "zd://search/detail";
    static constexpr const char* PickerPattern = "zd://search/detail?";
    // The query object that carries the row to its picker.
    static constexpr const char* FieldKey = "field";
    // The query's position of the current choice in "validSelections".
    static constexpr const char* SelectedIndexKey = "selectedIndex";

    // itemWithText:URL:validSelections:title:
    static Ref<SearchDetailTableTextItem> itemWithTextURLValidSelectionsTitle(std::string text, std::string URL,
                                                                             std::vector<std::string> choices,
                                                                             std::string title);

    // The picker's query: "validSelections", "defaultSelection", "title",
    // and "selectedIndex" while the current choice is one of the list.
    const Dictionary& validSelections() const { return validSelections_; }
    std::string defaultSelection() const;
    // The position of the current choice in the list, if it is one of them.
    std::optional<size_t> chosenIndex() const;
    // The row's text and the picker's preselected choice become the text;
    // of equal choices the first is meant.
    void choose(const std::string& text);
    // The choice at that position of the list (past its end: nothing).
    void chooseAt(size_t index);

private:
    Dictionary validSelections_;
};

} // namespace zd
