// LTURLAction: what to open, handed to the navigator: a URL path plus how
// to open it (parent path, query, saved state to restore, animation, delay,
// transition). The chaining setters give back the same action:
//
//   navigator->openURLAction(LTURLAction::actionWithURLPath("zd://settings")->applyAnimated(true));
//
// The query is a dictionary of values, as the URL map passes it on. Objects
// that a value cannot hold (the button a screen was opened from) travel
// beside it as query objects: the screen being made reads them from the
// navigator's openingAction() while the action is opened.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <map>
#include <optional>
#include <string>

namespace zd {

class LTURLAction : public Object {
public:
    // The query key of the control a screen was opened from.
    static constexpr const char* TargetKey = "__target__";

    LTURLAction() = default;
    explicit LTURLAction(std::string URLPath) : urlPath_(std::move(URLPath)) {}
    static Ref<LTURLAction> actionWithURLPath(std::string URLPath) { return make<LTURLAction>(std::move(URLPath)); }

    const std::string& urlPath() const { return urlPath_; }
    void setUrlPath(std::string path) { urlPath_ = std::move(path); }
    const std::string& parentURLPath() const { return parentURLPath_; }
    void setParentURLPath(std::string path) { parentURLPath_ = std::move(path); }
    const std::optional<Dictionary>& query() const { return query_; }
    void setQuery(std::optional<Dictionary> query) { query_ = std::move(query); }
    const std::optional<Dictionary>& state() const { return state_; }
    void setState(std::optional<Dictionary> state) { state_ = std::move(state); }
    bool animated() const { return animated_; }
    void setAnimated(bool animated) { animated_ = animated; }
    bool withDelay() const { return withDelay_; }
    void setWithDelay(bool withDelay) { withDelay_ = withDelay; }
    // 0 none, 1 and 2 flips from left and right, 3 curl up, 4 curl down.
    int transition() const { return transition_; }
    void setTransition(int transition) { transition_ = transition; }

    // Objects of the query that a value cannot hold.
    Ref<Object> queryObject(const std::string& key) const;
    const std::map<std::string, Ref<Object>>& queryObjects() const { return queryObjects_; }

    Ref<LTURLAction> applyParentURLPath(std::string path);
    Ref<LTURLAction> applyQuery(Dictionary query);
    Ref<LTURLAction> applyQueryObject(std::string key, Ref<Object> object);
    Ref<LTURLAction> applyState(Dictionary state);
    Ref<LTURLAction> applyAnimated(bool animated);
    Ref<LTURLAction> applyWithDelay(bool withDelay);
    Ref<LTURLAction> applyTransition(int transition);

private:
    Ref<LTURLAction> self() { return std::static_pointer_cast<LTURLAction>(shared_from_this()); }

    std::string urlPath_;
    std::string parentURLPath_;
    std::optional<Dictionary> query_;
    std::map<std::string, Ref<Object>> queryObjects_;
    std::optional<Dictionary> state_;
    bool animated_ = false;
    bool withDelay_ = false;
    int transition_ = 0;
};

} // namespace zd
