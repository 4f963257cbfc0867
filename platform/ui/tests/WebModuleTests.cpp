// The web engine as a module of its own: a process maps none of the
// engine's libraries until its first web view needs them, and a web view
// whose module cannot be loaded reports an error instead of failing the
// program. Nor does a headless run map SDL or GeoClue, loaded only for a
// window or a location request. Each case runs in a fresh process of its own (the module, once
// loaded, stays for the life of the process), under the Xvfb that
// with-display.sh starts.
#include "platform/foundation/Error.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWebView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/tests/support/ScriptAnswer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

using namespace zd;

namespace {

// Sanitizer builds link the engine's libraries (see CMakeLists.txt); one
// compiler says so with a macro, the other through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define ZD_ENGINE_LINKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZD_ENGINE_LINKED 1
#endif
#endif
#ifdef ZD_ENGINE_LINKED
constexpr bool kEngineLinked = true;
#else
constexpr bool kEngineLinked = false;
#endif

// What the engine brings: the module, the engine and its script engine,
// the toolkit, media and speech.
const std::vector<std::string> kEngineLibraries = {"zendrel-web.so", "libwebkit2gtk",  "libjavascriptcoregtk",
                                                   "libgtk-3",       "libgstreamer-1", "libflite"};

// What only a window or a location request needs: SDL (and through it
// the audio and display libraries) and GeoClue's client.
const std::vector<std::string> kOnDemandLibraries = {"libSDL2", "libgeoclue"};

// Which of the libraries the process maps.
std::vector<std::string> mapped(const std::vector<std::string>& libraries) {
    std::ifstream maps("/proc/self/maps");
    std::vector<std::string> found;
    std::string line;
    while (std::getline(maps, line))
        for (const std::string& library : libraries)
            if (line.find("/" + library) != std::string::npos && std::find(found.begin(), found.end(), library) == found.end())
                found.push_back(library);
    return found;
}

std::vector<std::string> mappedEngineLibraries() { return mapped(kEngineLibraries); }

std::vector<std::string> mappedOnDemandLibraries() { return mapped(kOnDemandLibraries); }

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? "none" : text;
}

class Recorder : public UIWebViewDelegate {
public:
    void webViewDidFinishLoad(UIWebView&) override { ++finished; }
    void webViewDidFailLoadWithError(UIWebView&, const Error& error) override { errors.push_back(error); }
    int finished = 0;
    std::vector<Error> errors;
};

// A first screen without any web page.
class PlainApp : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        auto label = make<UILabel>(CGRectMake(10, 40, 300, 30));
        label->setText("No web page here");
        window->addSubview(label);
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
};

// The case's steps, in the child process; a failed step says what it saw
// on stderr and ends the child with status 1.
#define CHILD_CHECK(condition, message)                                                                                \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::cerr << "failed: " << message << std::endl;                                                           \
            std::_Exit(1);                                                                                             \
        }                                                                                                              \
    } while (0)

void engineWaitsForTheFirstWebView() {
    CHILD_CHECK(mappedEngineLibraries().empty(), "mapped before start-up: " << joined(mappedEngineLibraries()));
    UITestDriver driver;
    auto app = make<PlainApp>();
    driver.start(app);
    driver.runUntilIdle();
    CHILD_CHECK(mappedEngineLibraries().empty(), "mapped by a screen without web pages: " << joined(mappedEngineLibraries()));

    auto web = make<UIWebView>(CGRectMake(0, 100, 320, 200));
    auto recorder = make<Recorder>();
    web->setDelegate(recorder);
    app->window->addSubview(web);
    web->loadHTMLString("<html><body style='background:#00ff00'>page</body></html>", std::nullopt);
    CHILD_CHECK(driver.runUntil([&] { return recorder->finished > 0 || !recorder->errors.empty(); }, 30),
                "the page never finished");
    CHILD_CHECK(recorder->errors.empty(), "the page failed: " << recorder->errors.front().localizedDescription());
    const std::vector<std::string> mapped = mappedEngineLibraries();
    for (const char* needed : {"zendrel-web.so", "libwebkit2gtk"})
        CHILD_CHECK(std::find(mapped.begin(), mapped.end(), needed) != mapped.end(),
                    needed << " is not mapped with a page shown; mapped: " << joined(mapped));
    std::_Exit(0);
}

void headlessRunMapsNoWindowOrLocationLibrary() {
    CHILD_CHECK(mappedOnDemandLibraries().empty(), "mapped before start-up: " << joined(mappedOnDemandLibraries()));
    UITestDriver driver;
    auto app = make<PlainApp>();
    driver.start(app);
    driver.runUntilIdle();
    CHILD_CHECK(mappedOnDemandLibraries().empty(), "mapped by a headless screen: " << joined(mappedOnDemandLibraries()));
    std::_Exit(0);
}

void missingModuleFailsLoads() {
    // Before anything reads where the modules are.
    ::setenv("ZENDREL_LIBRARY_DIR", "/nonexistent/zendrel-modules", 1);
    UITestDriver driver;
    auto app = make<PlainApp>();
    driver.start(app);
    auto web = make<UIWebView>(CGRectMake(0, 100, 320, 200));
    auto recorder = make<Recorder>();
    web->setDelegate(recorder);
    app->window->addSubview(web);
    URLRequest request;
    request.url = *URL::parse("http://127.0.0.1:9/page");
    web->loadRequest(request);
    CHILD_CHECK(recorder->errors.empty(), "the failure came inside loadRequest");
    CHILD_CHECK(driver.runUntil([&] { return !recorder->errors.empty(); }, 10), "no failure was reported");
    const Error& error = recorder->errors.front();
    CHILD_CHECK(error.domain() == WebKitErrorDomain, "domain " << error.domain());
    CHILD_CHECK(error.localizedDescription().find("The web engine is off") == 0 &&
                    error.localizedDescription().find("zendrel-web.so") != std::string::npos,
                "description " << error.localizedDescription());
    // The view lives on without a page: scripts answer nothing, drawing and
    // touches do nothing.
    CHILD_CHECK(test::scriptAnswer(*web, "1+1").empty(), "a script answered");
    CHILD_CHECK(!web->isLoading() && !web->pageImage(), "a page appeared");
    driver.tapAt(CGPointMake(160, 200));
    driver.runUntilIdle();
    CHILD_CHECK(kEngineLinked || mappedEngineLibraries().empty(), "mapped: " << joined(mappedEngineLibraries()));
    std::_Exit(0);
}

class WebModuleTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(WebModuleTest, NoEngineLibraryIsMappedUntilAWebViewShowsAPage) {
    if (kEngineLinked) GTEST_SKIP() << "this build links the engine's libraries";
    EXPECT_EXIT(engineWaitsForTheFirstWebView(), ::testing::ExitedWithCode(0), "");
}

TEST_F(WebModuleTest, AHeadlessRunMapsNeitherSDLNorGeoClue) {
    if (kEngineLinked) GTEST_SKIP() << "this build links them";
    EXPECT_EXIT(headlessRunMapsNoWindowOrLocationLibrary(), ::testing::ExitedWithCode(0), "");
}

TEST_F(WebModuleTest, WithoutItsModuleAWebViewFailsItsLoadsWithAnError) {
    EXPECT_EXIT(missingModuleFailsLoads(), ::testing::ExitedWithCode(0), "");
}

} // namespace
