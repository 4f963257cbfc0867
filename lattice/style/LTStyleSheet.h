// LTStyleSheet: where every screen gets its named style chains.
//
// Callers ask the one global sheet for a style by the name of one of its
// style methods ("tabBar", "linkText:"), optionally with a control state,
// and get the chain back, built on the first request and cached under the
// name and state from then on. A memory warning empties the cache; chains
// already handed out stay valid. Style methods are found at run time in a
// table per sheet class: a subclass's table names its parent's, and a name
// in the subclass's table hides the parent's entry. A name that ends in ":"
// takes the control state (0 normal, 1 highlighted, 2 disabled, 4 selected).
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zd {

class LTStyle;

class LTStyleSheet : public Object {
public:
    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using StyleMap = std::unordered_map<std::string, Ref<LTStyle>, StringHash, std::equal_to<>>;

    // A style method: builds a new chain for the state on every call.
    using StyleMethod = std::function<Ref<LTStyle>(LTStyleSheet& sheet, unsigned state)>;

    using MethodMap = std::unordered_map<std::string, StyleMethod, StringHash, std::equal_to<>>;

    // The style methods one sheet class adds or overrides, and its parent's.
    class StyleTable {
    public:
        StyleTable(const StyleTable* parent, MethodMap methods) : parent_(parent), methods_(std::move(methods)) {}
        // The nearest entry for the name, this class's before its parent's.
        const StyleMethod* find(std::string_view selector) const;

    private:
        const StyleTable* parent_;
        MethodMap methods_;
    };

    // Table entries from member functions of Sheet: with the state for names
    // ending in ":", without it otherwise.
    template <typename Sheet> static StyleMethod method(Ref<LTStyle> (Sheet::*style)(unsigned)) {
        return [style](LTStyleSheet& sheet, unsigned state) { return (static_cast<Sheet&>(sheet).*style)(state); };
    }
    template <typename Sheet> static StyleMethod method(Ref<LTStyle> (Sheet::*style)()) {
        return [style](LTStyleSheet& sheet, unsigned) { return (static_cast<Sheet&>(sheet).*style)(); };
    }

    LTStyleSheet();
    ~LTStyleSheet() override;

    // The global sheet; when none is set, a new stock sheet becomes it.
    static Ref<LTStyleSheet> globalStyleSheet();
    // Replaces the global sheet (its cache goes with it).
    static void setGlobalStyleSheet(Ref<LTStyleSheet> sheet);

    Ref<LTStyle> styleWithSelector(std::string_view selector) { return styleWithSelector(selector, 0); }
    // The cached chain for the name and state, else the style method's new
    // one (cached); nullptr when the sheet has no such method or it builds
    // nothing, which is not cached.
    Ref<LTStyle> styleWithSelector(std::string_view selector, unsigned state);
    bool respondsToSelector(std::string_view selector) const { return styleTable().find(selector) != nullptr; }

    // The cache, by "selector" for state 0 and "selector<state>" otherwise.
    const StyleMap& styles() const { return styles_; }
    void freeMemory() { styles_.clear(); }
    void didReceiveMemoryWarning(const Notification&) { freeMemory(); }

    // The base table is empty: the stock sheet adds the styles.
    static const StyleTable& table();
    // The table of the object's own class.
    virtual const StyleTable& styleTable() const { return table(); }

private:
    StyleMap styles_;
    ObservationToken memoryWarning_;
};

} // namespace zd
