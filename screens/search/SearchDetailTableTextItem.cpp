#include "screens/search/SearchDetailTableTextItem.h"

namespace zd {

Ref<SearchDetailTableTextItem> SearchDetailTableTextItem::itemWithTextURLValidSelectionsTitle(
    std::string text, std::string URL, std::vector<std::string> choices, std::string title) {
    auto item = itemWithText<SearchDetailTableTextItem>(text, URL, URL);
    Array list;
    for (std::string& choice : choices) list.push_back(Value(std::move(choice)));
    item->validSelections_.set("validSelections", std::move(list));
    item->validSelections_.set("defaultSelection", std::move(text));
    item->validSelections_.set("title", std::move(title));
    return item;
}

std::string SearchDetailTableTextItem::defaultSelection() const {
    const Value* choice = validSelections_.find("defaultSelection");
    return choice ? std::string(choice->string()) : std::string();
}

void SearchDetailTableTextItem::choose(const std::string& text) {
    setText(text);
    validSelections_.set("defaultSelection", text);
}

} // namespace zd
