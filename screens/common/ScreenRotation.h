// The app's one rule for turning a screen: with the lock-portrait
// preference only portrait; otherwise every orientation but upside-down
// portrait, which a tablet allows too. A form that reloads its rows on a
// turn keeps the field being typed in, with its keys and caret.
#pragma once

#include "platform/ui/UITypes.h"

namespace zd {

class UITableView;

bool screenAllowsOrientation(UIInterfaceOrientation orientation);

// Reloads the form's rows after a turn; a field being typed in, which its
// row's new cell holds again, takes the keys back at once.
void reloadFormAfterTurn(UITableView& table);

} // namespace zd
