// The program's side of a benchmark against the demo forum: the app's
// style sheets and the demo forum's directory forum as the current one,
// read with the defaults the benchmark made (and may have set first).
#pragma once

#include "core/state/DataManager.h"
#include "platform/foundation/UserDefaults.h"
#include "screens/common/DefaultStyleSheet.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <memory>
#include <string>

namespace zd::bench {

class StyleServices : public DataManagerServices {
public:
    void installDefaultStyleSheet() override { DefaultStyleSheet::install(); }
    void installStyleSheet(const Ref<Object>& sheet) override { DefaultStyleSheet::installBranded(sheet); }
};

inline DataManager& useDemoForum(const Ref<UserDefaults>& defaults, const std::string& baseURL) {
    DataManager::setUserDefaults(defaults);
    DataManager::setServices(std::make_shared<StyleServices>());
    DataManager& data = *DataManager::sharedDataManager();
    data.readPreferences();
    DefaultStyleSheet::install();
    data.cacheForumInfo(demo_seed::DirectoryForumID, demo_seed::ForumName, baseURL, "-1", Value());
    data.setCurrentForumID(demo_seed::DirectoryForumID);
    data.setForumPlatform("vb41");
    data.setForumVersion("1.7.0");
    return data;
}

} // namespace zd::bench
