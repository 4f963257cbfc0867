// LTMessageControllerDelegate: what a message composer tells its owner.
//
// Apart from LTMessageController.h so that a screen which owns a composer
// can be its delegate without pulling in the composer's views.
#pragma once

#include "lattice/compose/LTMessageField.h"
#include "platform/foundation/Object.h"

#include <vector>

namespace zd {

class LTMessageController;

// All optional.
class LTMessageControllerDelegate {
public:
    virtual ~LTMessageControllerDelegate() = default;
    virtual void composeControllerDidSendFields(LTMessageController&, const std::vector<Ref<LTMessageField>>& /*fields*/) {}
    virtual void composeControllerWillCancel(LTMessageController&) {}
    virtual void composeControllerShowRecipientPicker(LTMessageController&) {}
    virtual void composeControllerShowAttachmentPicker(LTMessageController&) {}
};

} // namespace zd
