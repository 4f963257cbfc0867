// Ordinary words of every script the installed fonts cover, as people write
// them every day, for tests of what edits text: each script's words alone,
// beside Latin and digits, and in sentences drawn at random with a fixed
// seed, so a run tries the same texts each time. The words are the hard
// ones of their scripts: a tone mark over SARA AM (Thai, Lao), conjuncts
// (Devanagari), marks typed as separate characters (Vietnamese written
// decomposed), emoji made of several characters, pointed Hebrew and Arabic
// with its harakat.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace zd::test {

struct ScriptWords {
    const char* script;
    std::vector<const char*> words;
};

inline const std::vector<ScriptWords>& ordinaryWordsOfEveryScript() {
    static const std::vector<ScriptWords> scripts = {
        {"Thai",
         {"\u0E19\u0E49\u0E33",                               // water
          "\u0E04\u0E48\u0E33",                               // evening
          "\u0E15\u0E48\u0E33",                               // low
          "\u0E17\u0E33\u0E07\u0E32\u0E19",                   // to work
          "\u0E2A\u0E33\u0E04\u0E31\u0E0D",                   // important
          "\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22",       // Thai language
          "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35",             // hello
          "\u0E02\u0E2D\u0E1A\u0E04\u0E38\u0E13",             // thank you
          "\u0E01\u0E33\u0E25\u0E31\u0E07",                   // in the middle of
          "\u0E09\u0E31\u0E19\u0E14\u0E37\u0E48\u0E21\u0E19\u0E49\u0E33\u0E40\u0E22\u0E47\u0E19"}}, // I drink cold water
        {"Lao",
         {"\u0E99\u0EC9\u0EB3",                               // water
          "\u0E84\u0EB3",                                     // word
          "\u0EAA\u0EB0\u0E9A\u0EB2\u0E8D\u0E94\u0EB5",       // hello
          "\u0E9E\u0EB2\u0EAA\u0EB2\u0EA5\u0EB2\u0EA7",       // Lao language
          "\u0E82\u0EAD\u0E9A\u0EC3\u0E88"}},                 // thank you
        {"Devanagari",
         {"\u0928\u092E\u0938\u094D\u0924\u0947",             // hello
          "\u0926\u0941\u0928\u093F\u092F\u093E",             // world
          "\u0939\u093F\u0928\u094D\u0926\u0940",             // Hindi
          "\u0927\u0928\u094D\u092F\u0935\u093E\u0926",       // thank you
          "\u0915\u094D\u0937\u092E\u093E"}},                 // forgiveness
        {"Vietnamese written with separate marks",
         {"Tie\u0302\u0301ng",                                // language
          "Vie\u0323\u0302t",                                 // Viet
          "ngu\u031Bo\u031B\u0300i",                          // person
          "xin cha\u0300o",                                   // hello
          "\u0111u\u031Bo\u031B\u0323c"}},                    // can
        {"emoji of several characters",
         {"\U0001F44D\U0001F3FD",                             // thumbs up, a skin tone
          "\U0001F468\u200D\U0001F469\u200D\U0001F467",       // a family, joined
          "\U0001F1EF\U0001F1F5",                             // a flag
          "\u2764\uFE0F"}},                                   // a heart shown as emoji
        {"pointed Hebrew",
         {"\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD",       // peace
          "\u05D1\u05BC\u05B0\u05E8\u05B5\u05D0\u05E9\u05C1\u05B4\u05D9\u05EA", // in the beginning
          "\u05EA\u05BC\u05D5\u05B9\u05D3\u05B8\u05D4"}},     // thanks
        {"Arabic with harakat",
         {"\u0643\u064E\u062A\u064E\u0628\u064E",             // he wrote
          "\u0645\u064E\u0631\u0652\u062D\u064E\u0628\u064B\u0627", // welcome
          "\u0627\u0644\u0633\u0651\u064E\u0644\u064E\u0627\u0645\u064F", // peace
          "\u0639\u064E\u0644\u064E\u064A\u0652\u0643\u064F\u0645\u0652", // upon you
          "\u0628\u0650\u0633\u0652\u0645\u0650"}},           // in the name of
    };
    return scripts;
}

// Plain words of the three scripts a forum's drafts mix most, and numbers.
inline const std::vector<const char*> kLatinWords = {"hello", "world", "forum", "reply", "thread", "quote",
                                                     "post", "today", "thanks", "Zendrel", "version", "message"};
inline const std::vector<const char*> kHebrewWords = {
    "\u05E9\u05DC\u05D5\u05DD", "\u05E2\u05D5\u05DC\u05DD", "\u05EA\u05D5\u05D3\u05D4",
    "\u05D4\u05D5\u05D3\u05E2\u05D4", "\u05E4\u05D5\u05E8\u05D5\u05DD", "\u05D4\u05D9\u05D5\u05DD",
    "\u05EA\u05E9\u05D5\u05D1\u05D4", "\u05D7\u05D1\u05E8"};
inline const std::vector<const char*> kArabicWords = {
    "\u0645\u0631\u062D\u0628\u0627", "\u0628\u0627\u0644\u0639\u0627\u0644\u0645", "\u0634\u0643\u0631\u0627",
    "\u0645\u0646\u062A\u062F\u0649", "\u0631\u0633\u0627\u0644\u0629", "\u0627\u0644\u064A\u0648\u0645",
    "\u0643\u062A\u0627\u0628"};
inline const std::vector<const char*> kNumbers = {"42", "2024", "3.5", "100"};

// One of the words, drawn by `random`.
inline std::string anyOf(std::mt19937& random, const std::vector<const char*>& words) {
    return words[std::uniform_int_distribution<size_t>(0, words.size() - 1)(random)];
}

// `count` words of `words`, one in five drawn from `others` instead (a word
// of another script or a number inside a sentence), joined by spaces.
inline std::string sentence(std::mt19937& random, const std::vector<const char*>& words, size_t count,
                            const std::vector<const char*>& others = {}) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) text += ' ';
        const bool other = !others.empty() && std::uniform_int_distribution<int>(0, 4)(random) == 0;
        text += anyOf(random, other ? others : words);
    }
    return text;
}

} // namespace zd::test
