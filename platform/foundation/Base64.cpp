/*
 * Turns bytes into padded Base64 text and back, both ways through one alphabet table. Decoding is
 * strict: a wrong length, a foreign character or misplaced padding gives nullopt, not partial
 * data.
 */
#include "platform/foundation/Base64.h"

namespace zd {

namespace {

constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

std::string base64Encode(const Data& data) {
    std::string out;
    // Four characters for each started group of three: 4 bytes give 6 / 3 * 4 = 8.
    out.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        unsigned chunk = unsigned(data[i]) << 16 | unsigned(data[i + 1]) << 8 | data[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) out += base64Alphabet[(chunk >> shift) & 63];
    }
    // One or two bytes remain; missing bits are zero, so "a" becomes "YQ==".
    if (size_t rest = data.size() - i) {
        unsigned chunk = unsigned(data[i]) << 16 | (rest == 2 ? unsigned(data[i + 1]) << 8 : 0);
        out += base64Alphabet[(chunk >> 18) & 63];
        out += base64Alphabet[(chunk >> 12) & 63];
        out += rest == 2 ? base64Alphabet[(chunk >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<Data> base64Decode(std::string_view text) {
    if (text.size() % 4) return std::nullopt;
    Data out;
    out.reserve(text.size() / 4 * 3);
    auto decode = [](char c) -> int {
        // The length 64 keeps the table's terminating null out of the search.
        const char* at = std::char_traits<char>::find(base64Alphabet, 64, c);
        return at ? static_cast<int>(at - base64Alphabet) : -1;
    };
    for (size_t i = 0; i < text.size(); i += 4) {
        int a = decode(text[i]), b = decode(text[i + 1]);
        bool last = i + 4 == text.size();
        // -2 marks padding, allowed only in the last group; -1 marks a bad character.
        int c = last && text[i + 2] == '=' ? -2 : decode(text[i + 2]);
        int d = last && text[i + 3] == '=' ? -2 : decode(text[i + 3]);
        // Padding in third place requires it in fourth: "YQ=x" is refused.
        if (a < 0 || b < 0 || c == -1 || d == -1 || (c == -2 && d != -2)) return std::nullopt;
        unsigned chunk = unsigned(a) << 18 | unsigned(b) << 12 | (c >= 0 ? unsigned(c) << 6 : 0) | (d >= 0 ? unsigned(d) : 0);
        out.push_back(static_cast<std::uint8_t>(chunk >> 16));
        if (c >= 0) out.push_back(static_cast<std::uint8_t>(chunk >> 8));
        if (d >= 0) out.push_back(static_cast<std::uint8_t>(chunk));
    }
    return out;
}

} // namespace zd
