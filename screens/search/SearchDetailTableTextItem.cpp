/*
 * Builds a form row whose text, default selection and selected index change together, whether the
 * choice is given by text or by position. The same dictionary is the picker's query, so whatever
 * is stored here is what the next picker opens with.
 */
#include "screens/search/SearchDetailTableTextItem.h"

#include <algorithm>

namespace zd {

Ref<SearchDetailTableTextItem> SearchDetailTableTextItem::itemWithTextURLValidSelectionsTitle(
    std::string text, std::string URL, std::vector<std::string> choices, std::string title) {
    auto item = itemWithText<SearchDetailTableTextItem>(text, URL, URL);
    Array list;
    for (std::string& choice : choices) list.push_back(Value(std::move(choice)));
    item->validSelections_.set("validSelections", std::move(list));
    item->validSelections_.set("defaultSelection", std::move(text));
    item->validSelections_.set("title", std::move(title));
    // Works out the selected index for the starting text; it reads the item's own text because the
    // parameter has been moved from.
    item->choose(item->text());
    return item;
}

std::string SearchDetailTableTextItem::defaultSelection() const {
    const Value* choice = validSelections_.find("defaultSelection");
    return choice ? std::string(choice->string()) : std::string();
}

std::optional<size_t> SearchDetailTableTextItem::chosenIndex() const {
    const Value* index = validSelections_.find(SelectedIndexKey);
    if (!index || !index->isInteger() || index->integerValue() < 0) return std::nullopt;
    return static_cast<size_t>(index->integerValue());
}

// Given "General" in the list General, News, General, this stores index 0. A text outside the list
// still becomes the row's text, but the old index is erased so that it can't point at a different
// choice.
void SearchDetailTableTextItem::choose(const std::string& text) {
    setText(text);
    validSelections_.set("defaultSelection", text);
    const Array& choices = validSelections_["validSelections"].array();
    auto found = std::find_if(choices.begin(), choices.end(), [&](const Value& choice) { return choice.string() == text; });
    if (found == choices.end()) validSelections_.erase(SelectedIndexKey);
    else validSelections_.set(SelectedIndexKey, Value(static_cast<std::int64_t>(found - choices.begin())));
}

// Keeps the exact position where texts repeat: index 2 of General, News, General stays 2, which
// choose() would turn into 0.
void SearchDetailTableTextItem::chooseAt(size_t index) {
    const Array& choices = validSelections_["validSelections"].array();
    if (index >= choices.size()) return;
    const std::string text(choices[index].string());
    setText(text);
    validSelections_.set("defaultSelection", text);
    validSelections_.set(SelectedIndexKey, Value(static_cast<std::int64_t>(index)));
}

} // namespace zd
