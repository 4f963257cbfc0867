// Long lines a person pastes into a subject or a search field, drawn from
// ordinary words at random (the same each run): a reply's subject of a
// Hebrew paragraph (a left-to-right line of right-to-left runs, one of
// them as long as the line where no Latin word breaks it), Hebrew and
// Arabic with Latin words and digits, Latin with Hebrew words, and with
// Hebrew in the embeddings (RLE ... PDF, some left open a while) and
// isolates (RLI ... PDI) a forum's editor writes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zd::test {

// `bytes` or more of words drawn from `words` after `start`.
inline std::string wordsOf(const std::string& start, const std::vector<std::string>& words, size_t bytes,
                           unsigned seed) {
    std::string text = start;
    while (text.size() < bytes) {
        seed = seed * 1103515245u + 12345u;
        text += words[(seed >> 16) % words.size()];
    }
    return text;
}

struct LongLine {
    const char* what;
    std::string start;
    std::vector<std::string> words;
    unsigned seed;
    std::string text(size_t bytes) const { return wordsOf(start, words, bytes, seed); }
};

inline const std::vector<LongLine>& longLines() {
    static const std::vector<LongLine> lines = [] {
        const std::vector<std::string> hebrew = {
            "\u05E9\u05DC\u05D5\u05DD ", "\u05D0\u05DC\u05D5\u05DF ", "\u05D1\u05E9\u05E0\u05EA ",
            "\u05E2\u05D5\u05DC\u05DD ", "\u05DE\u05D9\u05DC\u05D9\u05DD ", "\u05E0\u05E4\u05D2\u05E9\u05E0\u05D5 ",
            "\u05D4\u05D5\u05D3\u05E2\u05D4, ", "\u05D0\u05E8\u05D5\u05DB\u05D4. "};
        std::vector<std::string> hebrewAndDigits = hebrew;
        for (const char* more : {"2024 ", "12 ", "3.5 "}) hebrewAndDigits.push_back(more);
        std::vector<std::string> hebrewWithLatin = hebrewAndDigits;
        for (const char* more : {"Zendrel ", "forum ", "ok, "}) hebrewWithLatin.push_back(more);
        const std::vector<std::string> arabic = {
            "\u0645\u0631\u062D\u0628\u0627 ", "\u0628\u0627\u0644\u0639\u0627\u0644\u0645 ", "\u0641\u064A ",
            "\u0645\u0627\u064A\u0648 ", "\u0643\u062A\u0628 ", "\u0661\u0665 ", "\u0662\u0660\u0662\u0664 ",
            "\u060C ", "42 ", "Zendrel "};
        const std::vector<std::string> latinWithHebrew = {"the ", "workbench ", "of ", "a ", "glued ", "steam ",
                                                          "box, ", "oak ", "2024 ", "\u05E9\u05DC\u05D5\u05DD ",
                                                          "\u05E2\u05D5\u05DC\u05DD "};
        std::vector<std::string> latinWithEmbeddings = latinWithHebrew;
        latinWithEmbeddings.push_back("\u202B\u05E9\u05DC\u05D5\u05DD 12 \u05E2\u05D5\u05DC\u05DD "); // left open a while
        latinWithEmbeddings.push_back("\u202C ");
        latinWithEmbeddings.push_back("\u2067\u05E9\u05DC\u05D5\u05DD 12 the \u05D0\u05DC\u05D5\u05DF, 3,500 oak\u2069 ");
        return std::vector<LongLine>{
            {"a reply's subject of Hebrew with Latin and digits", "Re: ", hebrewWithLatin, 3},
            {"a reply's subject of Hebrew and digits", "Re: ", hebrewAndDigits, 5},
            {"Hebrew with Latin and digits", "\u05E9\u05DC\u05D5\u05DD ", hebrewWithLatin, 7},
            {"Arabic with digits and Latin", "\u0645\u0631\u062D\u0628\u0627 ", arabic, 11},
            {"Latin with Hebrew words", "Hello ", latinWithHebrew, 13},
            {"Latin with Hebrew in embeddings and isolates", "Hello ", latinWithEmbeddings, 17},
        };
    }();
    return lines;
}

} // namespace zd::test
