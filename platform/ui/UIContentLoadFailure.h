// UIContentLoadFailure: how whatever loads a screen's content tells the
// screen that the load failed for good, and that content came again.
//
// A screen that can show such a failure (the toolkit's lists: a notice
// over a list with nothing to show, and a button that tries again)
// implements UIContentLoadFailureDisplay; the loader finds it on its
// owner by a dynamic cast and says nothing to an owner that is not one.
//
//   if (auto* screen = dynamic_cast<UIContentLoadFailureDisplay*>(&owner))
//       screen->setContentLoadFailure(UIContentLoadFailure{error, "The server could not be reached.", retry});
#pragma once

#include "platform/foundation/Error.h"

#include <functional>
#include <optional>
#include <string>

namespace zd {

struct UIContentLoadFailure {
    Error error;
    // What went wrong, in a sentence for a person.
    std::string message;
    // Sends the failed request again; empty when it may not go twice.
    std::function<void()> retry;
};

class UIContentLoadFailureDisplay {
public:
    virtual ~UIContentLoadFailureDisplay() = default;
    // The failure, or none once content arrives again.
    virtual void setContentLoadFailure(std::optional<UIContentLoadFailure> failure) = 0;
};

} // namespace zd
