// A data manager on files of a temporary folder, with the app's style sheet
// installed and preferences a test sets through the user defaults, and a
// headless application on a phone or a tablet.
#pragma once

#include "core/state/DataManager.h"
#include "core/state/Preferences.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UITestDriver.h"
#include "screens/common/DefaultStyleSheet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace zd::test {

class StyleServices : public DataManagerServices {
public:
    void installDefaultStyleSheet() override { DefaultStyleSheet::install(); }
    void installStyleSheet(const Ref<Object>& sheet) override { DefaultStyleSheet::installBranded(sheet); }
};

class DataManagerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        root = fs::temp_directory_path() / ("zd-forum-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        ::setenv("ZENDREL_DOCUMENTS_DIR", (root / "documents").c_str(), 1);
        defaults = make<UserDefaults>((root / "defaults.json").string());
        DataManager::setUserDefaults(defaults);
        DataManager::setServices(std::make_shared<StyleServices>());
        DataManager::sharedDataManager()->readPreferences();
        DefaultStyleSheet::install();
    }

    void TearDown() override {
        DataManager::releaseSharedDataManager();
        DataManager::setUserDefaults(nullptr);
        DataManager::setServices(nullptr);
        LTStyleSheet::setGlobalStyleSheet(nullptr);
        UIDevice::setProfile(UIDeviceProfile::phone());
        ::unsetenv("ZENDREL_DOCUMENTS_DIR");
        std::filesystem::remove_all(root);
    }

    DataManager& data() { return *DataManager::sharedDataManager(); }

    // Sets a preference as the settings screen would and reads it back in.
    void setPreference(std::string_view key, Value value) {
        defaults->setObject(std::move(value), key);
        data().readPreferences();
    }

    std::filesystem::path root;
    Ref<UserDefaults> defaults;
};

} // namespace zd::test
