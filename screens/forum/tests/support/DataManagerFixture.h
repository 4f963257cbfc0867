// A data manager on files of a temporary folder, with the app's style sheet
// installed and preferences a test sets through the user defaults, and a
// headless application on a phone or a tablet.
#pragma once

#include "core/addon/tests/support/DemoForumSetUp.h"
#include "core/state/DataManager.h"
#include "core/state/Preferences.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UITestDriver.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/common/tests/support/ScreenTestEnd.h"
#include "screens/common/tests/support/StyleServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace zd::test {

class DataManagerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testFolder.emplace("forum");
        defaults = useFolderDefaults(*testFolder);
        DataManager::setServices(std::make_shared<StyleServices>());
        DataManager::sharedDataManager()->readPreferences();
        DefaultStyleSheet::install();
    }

    void TearDown() override { endScreenTest(nullptr, {.folder = &testFolder}); }

    DataManager& data() { return *DataManager::sharedDataManager(); }

    // Sets a preference as the settings screen would and reads it back in.
    void setPreference(std::string_view key, Value value) {
        defaults->setObject(std::move(value), key);
        data().readPreferences();
    }

    std::optional<TestFolder> testFolder;
    Ref<UserDefaults> defaults;
};

} // namespace zd::test
