// UIPasteboard: the place copied text goes to and is pasted from.
//
// The general pasteboard is the system clipboard while the application
// runs in its window (so text copied here can be pasted in other programs
// and back), and a store in memory when it runs headless. Text travels
// under the plain-text types ("public.utf8-plain-text", "public.text",
// "public.plain-text"); values of other types stay in memory.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace zd {

inline constexpr const char* kUTTypeUTF8PlainText = "public.utf8-plain-text";

class UIPasteboard : public Object {
public:
    static Ref<UIPasteboard> generalPasteboard();

    // The text on the pasteboard, if any.
    std::optional<std::string> string() const;
    void setString(const std::string& text);
    bool containsString() const { return string().has_value(); }
    Value valueForPasteboardType(const std::string& type) const;
    void setValueForPasteboardType(const Value& value, const std::string& type);
    // Grows with every change made here.
    long changeCount() const { return changeCount_; }

    // Where text goes: the window front end installs the system
    // clipboard; without one (or with empty functions) text stays here.
    struct Clipboard {
        std::function<std::optional<std::string>()> read;
        std::function<void(const std::string&)> write;
    };
    static void setSystemClipboard(Clipboard clipboard);

private:
    std::map<std::string, Value> values_;
    std::optional<std::string> text_;
    long changeCount_ = 0;
};

} // namespace zd
