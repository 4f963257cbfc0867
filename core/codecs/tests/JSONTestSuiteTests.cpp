// Runs the peer suite of parsing cases: y_ files must parse, n_ files must be
// refused unless a rule of this codec accepts them (listed below), and i_
// files may go either way but must not crash.
#include "core/codecs/JsonParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#ifndef ZD_JSON_TEST_SUITE_DIR
#error "ZD_JSON_TEST_SUITE_DIR must name the test_parsing folder"
#endif

namespace zd {
namespace {

// Refused by strict JSON, accepted by the rules of this codec.
const std::map<std::string, std::string> kAcceptedByCodecRules = {
    {"n_array_1_true_without_comma.json", "elements may be separated by white space alone"},
    {"n_array_inner_array_no_comma.json", "elements may be separated by white space alone"},
    {"n_structure_whitespace_formfeed.json", "form feed is white space"},
    {"n_multidigit_number_then_00.json", "the text ends at its first NUL byte"},
    {"n_string_1_surrogate_then_escape_u.json", "a broken \\u escape is recorded and the parse goes on"},
    {"n_string_1_surrogate_then_escape_u1.json", "a broken \\u escape is recorded and the parse goes on"},
    {"n_string_1_surrogate_then_escape_u1x.json", "a broken \\u escape is recorded and the parse goes on"},
    {"n_string_incomplete_surrogate.json", "a broken \\u escape is recorded and the parse goes on"},
    {"n_string_invalid_unicode_escape.json", "a broken \\u escape is recorded and the parse goes on"},
    {"n_string_incomplete_escaped_character.json", "a broken \\u escape is recorded and the parse goes on"},
    {"n_string_invalid-utf-8-in-escape.json", "a broken \\u escape is recorded and the parse goes on"},
};

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(JSONTestSuite, EveryParsingCaseBehaves) {
    const std::filesystem::path folder = ZD_JSON_TEST_SUITE_DIR;
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    int counted = 0;
    std::set<std::string> exceptionsSeen;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(name);
        ++counted;
        const std::string text = readFile(entry.path());
        JsonParser parser;
        std::optional<Value> value = parser.fragmentWithString(text);
        switch (name[0]) {
        case 'y': EXPECT_TRUE(value) << JsonBase::describeErrorTrace(parser.errorTrace()); break;
        case 'n':
            if (kAcceptedByCodecRules.contains(name)) {
                exceptionsSeen.insert(name);
                EXPECT_TRUE(value) << "accepted because " << kAcceptedByCodecRules.at(name);
            } else {
                EXPECT_FALSE(value) << "parsed as " << value->description();
                if (!value) {
                    EXPECT_FALSE(parser.errorTrace().empty());
                }
            }
            break;
        default: break; // i_: either answer is fine; getting here without a crash is the test
        }
    }
    EXPECT_GT(counted, 300);
    // Every listed exception names a file of the suite.
    EXPECT_EQ(exceptionsSeen.size(), kAcceptedByCodecRules.size());
}

} // namespace
} // namespace zd
