// Every "__ZD_" placeholder a screen looks up has an English word: the
// sources of the screens and the toolkit are walked for the placeholders
// they name, so a placeholder added to a caption later is caught here too.
#include "platform/foundation/Locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace zd {
namespace {

// Each quoted "__ZD_..." word of upper-case letters and underscores.
void collectPlaceholders(const std::string& text, std::set<std::string>& found) {
    for (size_t at = text.find("\"__ZD_"); at != std::string::npos; at = text.find("\"__ZD_", at + 1)) {
        size_t end = at + 1;
        while (end < text.size() && ((text[end] >= 'A' && text[end] <= 'Z') || text[end] == '_')) ++end;
        if (end < text.size() && text[end] == '"' && end > at + 6) found.insert(text.substr(at + 1, end - at - 1));
    }
}

std::set<std::string> placeholdersInSources(const std::filesystem::path& root) {
    std::set<std::string> found;
    for (const char* folder : {"screens", "lattice", "core"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
            std::ifstream in(entry.path());
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            collectPlaceholders(text, found);
        }
    }
    return found;
}

TEST(LocalizedStringTest, NoPlaceholderTheScreensUseIsShownRaw) {
    const char* root = std::getenv("ZD_SOURCE_DIR");
    ASSERT_TRUE(root) << "the test runs with ZD_SOURCE_DIR set to the sources";
    const std::set<std::string> keys = placeholdersInSources(root);
    // The thread footer's words; the walk must have found at least these.
    for (const char* key : {"__ZD_IS", "__ZD_ARE", "__ZD_POST", "__ZD_POSTS"}) EXPECT_TRUE(keys.contains(key)) << key;
    for (const std::string& key : keys) {
        const std::string text = localizedString(key);
        EXPECT_FALSE(text.empty()) << key;
        EXPECT_EQ(text.find("__ZD_"), std::string::npos) << key << " is shown as " << text;
    }
    EXPECT_EQ(localizedString("__ZD_ARE") + " 38 " + localizedString("__ZD_POSTS"), "are 38 posts");
    // An ordinary English text is its own key.
    EXPECT_EQ(localizedString("Load More Threads"), "Load More Threads");
}

} // namespace
} // namespace zd
