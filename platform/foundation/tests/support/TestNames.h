// A parameterised test's name made from a row's words, as gtest takes it
// (letters and digits only): "member's profile" as "MemberSProfile".
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace zd::test {

inline std::string testNameFromWords(std::string_view words) {
    std::string name;
    bool capital = true;
    for (const char c : words) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += capital ? char(std::toupper(static_cast<unsigned char>(c))) : c;
            capital = false;
        } else {
            capital = true;
        }
    }
    return name;
}

} // namespace zd::test
