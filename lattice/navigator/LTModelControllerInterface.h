// LTModelControllerInterface: what the navigator needs of the toolkit's
// screens that show a model: reloading it (a shake, when enabled) and
// making it after the screen's state was restored.
#pragma once

namespace zd {

class LTModelControllerInterface {
public:
    virtual ~LTModelControllerInterface() = default;
    virtual void reload() = 0;
    // Makes the model when the screen has none yet.
    virtual void loadModel() = 0;
};

} // namespace zd
