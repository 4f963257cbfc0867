/*
 * Keeps copied text either in the installed clipboard functions or in memory, choosing anew at
 * each call, and keeps other values in a map by type. Reads and writes under a text type are
 * passed on to the plain string methods.
 */
#include "platform/ui/UIPasteboard.h"

namespace zd {

namespace {

UIPasteboard::Clipboard& systemClipboard() {
    // Built on first use, with both functions empty, so text stays in memory until a front end
    // installs them.
    static UIPasteboard::Clipboard clipboard;
    return clipboard;
}

bool isTextType(const std::string& type) {
    return type == kUTTypeUTF8PlainText || type == "public.text" || type == "public.plain-text";
}

} // namespace

Ref<UIPasteboard> UIPasteboard::generalPasteboard() {
    static Ref<UIPasteboard> general = make<UIPasteboard>();
    return general;
}

void UIPasteboard::setSystemClipboard(Clipboard clipboard) { systemClipboard() = std::move(clipboard); }

std::optional<std::string> UIPasteboard::string() const {
    const Clipboard& system = systemClipboard();
    if (system.read) return system.read();
    return text_;
}

void UIPasteboard::setString(const std::string& text) {
    ++changeCount_;
    const Clipboard& system = systemClipboard();
    if (system.write) system.write(text);
    else text_ = text;
}

Value UIPasteboard::valueForPasteboardType(const std::string& type) const {
    if (isTextType(type)) {
        std::optional<std::string> text = string();
        // No text gives an empty Value, whereas an empty string still counts as text.
        return text ? Value(*text) : Value();
    }
    auto it = values_.find(type);
    return it == values_.end() ? Value() : it->second;
}

void UIPasteboard::setValueForPasteboardType(const Value& value, const std::string& type) {
    if (isTextType(type) && value.isString()) {
        setString(std::string(value.string()));
        return;
    }
    ++changeCount_;
    values_[type] = value;
}

} // namespace zd
