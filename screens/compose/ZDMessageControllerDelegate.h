// ZDMessageControllerDelegate: what the forum's composer tells the screen
// that owns it, beyond what any message composer does: the advanced page's
// request to delete the post being edited.
//
// Apart from ZDMessageController.h so that the thread and forum screens can
// be the composer's delegate without pulling in the composer and its pages.
#pragma once

#include "lattice/compose/LTMessageControllerDelegate.h"

#include <string>

namespace zd {

class ZDMessageController;

class ZDMessageControllerDelegate : public LTMessageControllerDelegate {
public:
    virtual void deletePostMessage(ZDMessageController&, const std::string& /*message*/) {}
};

} // namespace zd
