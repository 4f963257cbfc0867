// The named character references of HTML: entity text paired with the code
// point it stands for, sorted by code point. This is the one entity table of
// the program: the HTML escaper and unescaper of TextCodecs and the UI
// foundation's markup stripper (LTEntityTables) all read it.
#pragma once

#include <cstdint>
#include <span>

namespace zd {

struct HTMLEscapeMap {
    const char* entity;
    std::uint32_t codePoint;
};

// The 252 named references of HTML 4.01 plus "&apos;".
std::span<const HTMLEscapeMap> htmlFullEscapeTable();
// Markup characters and the typographic marks that need an entity.
std::span<const HTMLEscapeMap> htmlShortEscapeTable();

} // namespace zd
