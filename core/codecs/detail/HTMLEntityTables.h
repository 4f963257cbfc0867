// The escape tables of the HTML escaper: entity text paired with the code
// point it stands for, sorted by code point.
#pragma once

#include <cstdint>
#include <span>

namespace zd {

struct HTMLEscapeMap {
    const char* entity;
    std::uint32_t codePoint;
};

namespace detail {

// The 252 named references of HTML 4.01 plus "&apos;".
std::span<const HTMLEscapeMap> htmlFullEscapeTable();
// Markup characters and the typographic marks that need an entity.
std::span<const HTMLEscapeMap> htmlShortEscapeTable();

} // namespace detail
} // namespace zd
