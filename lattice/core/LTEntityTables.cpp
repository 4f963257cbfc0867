#include "lattice/core/LTEntityTables.h"

#include "core/codecs/HTMLEntityTables.h"
#include "core/codecs/detail/UTF8.h"

namespace zd {

namespace {

std::mutex sharedMutex;
Ref<LTEntityTables> sharedTables;

// "&eacute;" -> "eacute".
std::string_view nameOf(const HTMLEscapeMap& entry) {
    std::string_view entity = entry.entity;
    return entity.substr(1, entity.size() - 2);
}

} // namespace

Ref<LTEntityTables> LTEntityTables::sharedInstance() {
    std::lock_guard lock(sharedMutex);
    if (!sharedTables) sharedTables = make<LTEntityTables>(Token{});
    return sharedTables;
}

void LTEntityTables::releaseSharedInstance() {
    std::lock_guard lock(sharedMutex);
    sharedTables.reset();
}

const LTEntityTables::Table& LTEntityTables::iso88591() const {
    std::call_once(built_, [this] {
        for (const HTMLEscapeMap& entry : htmlFullEscapeTable()) {
            char32_t c = entry.codePoint;
            std::string replacement;
            if (c == 0xA0) {
                // Plain text has no use for a space that does not break.
                replacement = " ";
            } else if (c == '"' || c == '\'' || c == '&' || c == '<' || c == '>' ||
                       (c >= 0xA1 && c <= 0xFF && c != 0xAD)) {
                detail::appendUTF8(replacement, c);
            } else {
                continue;
            }
            table_.emplace(nameOf(entry), std::move(replacement));
        }
    });
    return table_;
}

const std::string* LTEntityTables::replacementFor(std::string_view name) const {
    const Table& table = iso88591();
    auto found = table.find(name);
    return found == table.end() ? nullptr : &found->second;
}

} // namespace zd
