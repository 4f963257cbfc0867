// SearchDetailTableTextItem: a form row that reads its current choice and
// opens the option picker with the choices it carries.
//
// The row keeps the picker's query beside its text: the choices in display
// order ("validSelections"), the current choice ("defaultSelection") and
// the picker's title ("title"). Tapping the row opens "zd://search/detail"
// with that query and the row itself as the query object "field"; the
// picker writes the marked choice back through choose() when it goes, so
// the next opening starts from it. Forms read their options back from
// text().
#pragma once

#include "lattice/tables/LTTableItem.h"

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

    // itemWithText:URL:validSelections:title:
    static Ref<SearchDetailTableTextItem> itemWithTextURLValidSelectionsTitle(std::string text, std::string URL,
                                                                             std::vector<std::string> choices,
                                                                             std::string title);

    // The picker's query: "validSelections", "defaultSelection", "title".
    const Dictionary& validSelections() const { return validSelections_; }
    std::string defaultSelection() const;
    // The row's text and the picker's preselected choice become the text.
    void choose(const std::string& text);

private:
    Dictionary validSelections_;
};

} // namespace zd
