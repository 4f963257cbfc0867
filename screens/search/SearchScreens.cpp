/*
 * Makes the search form and its option picker reachable by address. It maps the form's address
 * table and stores a factory for each class name and initializer, to be run when the navigator
 * needs that screen. The form's factories drop their arguments, while the picker's takes the query
 * it is given and fetches the opening row from the navigator's current action.
 */
#include "screens/search/SearchScreens.h"

#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "platform/foundation/ClassRegistry.h"
#include "screens/common/ScreenAddresses.h"
#include "screens/search/SearchDetailTableTextItem.h"
#include "screens/search/SearchDetailViewController.h"
#include "screens/search/SearchViewController.h"

namespace zd {

void registerSearchScreens() {
    registerScreenAddresses(SearchScreenAddresses);
    ClassRegistry& registry = ClassRegistry::shared();
    registry.registerInitializer("SearchViewController", "init", [] { return make<SearchViewController>(); });
    registry.registerInitializer("SearchViewController", "initWithNavigatorURL:query:",
                                 [](Value, Value) { return make<SearchViewController>(); });
    // The row travels beside the query: only a form's own row opens a picker.
    registry.registerInitializer("SearchDetailViewController", "initWithNavigatorURL:query:", [](Value, Value query) {
        // Stays null without a navigator, without an opening action, or when the object under
        // FieldKey is of another type. The picker is then made with a null row.
        Ref<SearchDetailTableTextItem> field;
        if (Ref<LTBaseNavigator> navigator = LTNavigator::navigator())
            if (const Ref<LTURLAction>& action = navigator->openingAction())
                field = std::dynamic_pointer_cast<SearchDetailTableTextItem>(
                    action->queryObject(SearchDetailTableTextItem::FieldKey));
        // A query that is not a dictionary is replaced by an empty one.
        return make<SearchDetailViewController>(query.isDictionary() ? query.dictionary() : Dictionary(), field);
    });
}

} // namespace zd
