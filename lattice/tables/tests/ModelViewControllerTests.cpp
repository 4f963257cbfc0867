// The model view controller: which hooks run, in which order, for a
// sequence of model events, whether the screen shows or not.
#include "lattice/navigator/LTBaseNavigator.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/network/LTURLRequest.h"
#include "lattice/tables/LTModelViewController.h"
#include "platform/ui/UIDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zd {
namespace {

using Log = std::vector<std::string>;

// A model whose state the test sets; loads are recorded, not run.
class ScriptedModel : public LTModel {
public:
    // The flags are independent and nothing here changes them. A test sets them before sending an
    // event, so that the model's answers agree with what it announces.
    bool loaded = false, loading = false, outdated = false;
    std::vector<std::pair<std::int32_t, bool>> loads;
    bool isLoaded() const override { return loaded; }
    bool isLoading() const override { return loading; }
    bool isOutdated() const override { return outdated; }
    // Notes the policy and the "more" flag and starts nothing, so the test has to send
    // didStartLoad and didFinishLoad itself.
    void load(std::int32_t policy, bool more) override { loads.emplace_back(policy, more); }
};

// Each logged hook adds one entry and does not call the base class. Flags are written as 1 or 0:
// "didLoad:1" is a first load and "loading:0" takes the loading view away.
class LoggingController : public LTModelViewController {
public:
    Log log;
    bool showable = true;
    Ref<LTModel> created;

protected:
    // Installs a model only if the test supplied one in created; otherwise the call is just
    // logged.
    void createModel() override {
        log.push_back("createModel");
        if (created) setModel(created);
    }
    bool canShowModel() override { return showable; }
    void didRefreshModel() override { log.push_back("didRefresh"); }
    void willLoadModel() override { log.push_back("willLoad"); }
    void didLoadModel(bool first) override { log.push_back(std::string("didLoad:") + (first ? "1" : "0")); }
    void didShowModel(bool first) override { log.push_back(std::string("didShow:") + (first ? "1" : "0")); }
    void showLoading(bool show) override { log.push_back(std::string("loading:") + (show ? "1" : "0")); }
    void showModel(bool show) override { log.push_back(std::string("model:") + (show ? "1" : "0")); }
    void showEmpty(bool show) override { log.push_back(std::string("empty:") + (show ? "1" : "0")); }
    void showError(bool show) override { log.push_back(std::string("error:") + (show ? "1" : "0")); }
};

class ModelViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override { UIDevice::setProfile(UIDeviceProfile::phone()); }
    Ref<LoggingController> controller = make<LoggingController>();
    Ref<ScriptedModel> model = make<ScriptedModel>();

    // Returns the log and leaves it empty, so the next check sees only hooks that ran since.
    Log take() { return std::exchange(controller->log, {}); }
};

TEST_F(ModelViewControllerTest, HookOrderPerEventSequence) {
    struct Case {
        const char* what;
        std::function<void(LoggingController&, ScriptedModel&)> events;
        Log expected;
    };
    // Declared before the table because one case captures it by reference and must not outlive it.
    const Error offline("NSURLErrorDomain", -1009);
    const Case cases[] = {
        {"already loaded",
         [](LoggingController& c, ScriptedModel& m) {
             // Loaded before it is set, so no load is seen to finish: "didLoad:0". It is still the
             // first time this model is shown: "didShow:1".
             m.loaded = true;
             c.setModel(m.self<LTModel>());
         },
         {"didRefresh", "didLoad:0", "model:1", "didShow:1"}},
        {"load then finish",
         [](LoggingController& c, ScriptedModel& m) {
             c.setModel(m.self<LTModel>());
             // The flags change before each notification, so the model is already in the announced
             // state when the controller hears of it.
             m.loading = true;
             m.didStartLoad();
             m.loading = false;
             m.loaded = true;
             m.didFinishLoad();
         },
         // The interstitial model shown since the screen appeared goes first.
         {"didRefresh", "willLoad", "model:0", "loading:1", "didLoad:1", "loading:0", "model:1", "didShow:1"}},
        {"load fails",
         [&offline](LoggingController& c, ScriptedModel& m) {
             c.setModel(m.self<LTModel>());
             m.loading = true;
             m.didStartLoad();
             m.loading = false;
             // After a failure there is no "didLoad" and no "model:1": the loading view goes away
             // first and the error is shown after it.
             m.didFailLoadWithError(offline);
         },
         {"didRefresh", "willLoad", "model:0", "loading:1", "loading:0", "error:1"}},
        {"loaded but nothing to show",
         [](LoggingController& c, ScriptedModel& m) {
             // A loaded model that may not be shown leads to "empty:1" in place of "model:1", and
             // no "didShow" follows.
             c.showable = false;
             m.loaded = true;
             c.setModel(m.self<LTModel>());
         },
         {"didRefresh", "didLoad:0", "empty:1"}},
        {"foreign model",
         [](LoggingController& c, ScriptedModel& m) {
             m.loaded = true;
             c.setModel(m.self<LTModel>());
             c.log.clear();
             auto other = make<ScriptedModel>();
             // The controller is added by hand to the delegates of a model it does not show, so
             // these events are addressed to it. It has to ignore them, hence the empty expected
             // log.
             other->delegates().push_back(Weak<LTModelDelegate>(c.self<LoggingController>()));
             other->didStartLoad();
             other->didFailLoadWithError(Error("NSURLErrorDomain", -1001));
             other->didChange();
         },
         {}},
        {"batched updates",
         [](LoggingController& c, ScriptedModel& m) {
             m.loaded = true;
             c.setModel(m.self<LTModel>());
             c.log.clear();
             // The "--" marker shows when the work happens: didChange logs nothing inside the
             // batch, and endUpdates brings a single refresh. The model was shown before, so the
             // entry is "didShow:0".
             m.beginUpdates();
             m.didChange();
             c.log.push_back("--");
             m.endUpdates();
         },
         {"--", "didRefresh", "didLoad:0", "model:1", "didShow:0"}},
    };
    for (const auto& c : cases) {
        // These hide the fixture's members, so no case inherits state from the one before.
        auto controller = make<LoggingController>();
        auto model = make<ScriptedModel>();
        // The hooks run at once only while the screen shows. What the appearance itself logs is
        // cleared, leaving the entries caused by the events.
        controller->viewWillAppear(false);
        controller->log.clear();
        c.events(*controller, *model);
        EXPECT_EQ(controller->log, c.expected) << c.what;
    }
}

TEST_F(ModelViewControllerTest, EventsWhileHiddenWaitForTheNextAppearance) {
    controller->setModel(model);
    // The load is requested at once, even though the screen has not appeared; only the hooks wait.
    EXPECT_EQ(model->loads, (std::vector<std::pair<std::int32_t, bool>>{{LTURLRequestCachePolicyDefault, false}}));
    model->loading = true;
    model->didStartLoad();
    model->loading = false;
    model->loaded = true;
    model->didFinishLoad();
    EXPECT_TRUE(take().empty());
    controller->viewWillAppear(false);
    // The whole load happened out of sight, so the loading view is never shown or hidden: the log
    // has no "loading" entry and goes straight to the finished model.
    EXPECT_EQ(take(), (Log{"didRefresh", "willLoad", "didLoad:1", "model:1", "didShow:1"}));

    // An outdated model reloads from the network, unless the last load failed.
    model->outdated = true;
    // Forgets the first load, so the check below sees only what refresh() asked for.
    model->loads.clear();
    controller->refresh();
    EXPECT_EQ(model->loads, (std::vector<std::pair<std::int32_t, bool>>{{LTURLRequestCachePolicyNetwork, false}}));
    model->didFailLoadWithError(Error("NSURLErrorDomain", -1009));
    // The model is still outdated here, so it is the recorded error that holds the reload back.
    // Finishing a load clears that error.
    EXPECT_FALSE(controller->shouldReload());
    model->didFinishLoad();
    EXPECT_FALSE(controller->modelError());
}

TEST_F(ModelViewControllerTest, DelayedNavigatorGetsTheInterstitialModelUntilTheDelayEnds) {
    auto navigator = LTNavigator::navigator();
    ASSERT_TRUE(navigator);
    // Supplied before the delay begins, so the delay is the one thing that keeps createModel from
    // installing it.
    controller->created = model;
    navigator->beginDelay();
    // Asking for the model would normally create it. During the delay the controller answers with
    // another model that already counts as loaded.
    auto interstitial = controller->model();
    EXPECT_NE(interstitial, model);
    EXPECT_TRUE(interstitial->isLoaded());
    EXPECT_TRUE(take().empty()) << "createModel is not asked during a delay";
    navigator->endDelay();
    // The test passes the news to the controller itself; the next call to model() then goes
    // through createModel.
    controller->delayDidEnd();
    EXPECT_EQ(controller->model(), model);
    // Checks the first entry alone, since other hooks may follow the creation.
    EXPECT_EQ(take().front(), "createModel");
}

TEST_F(ModelViewControllerTest, AModelOutlivingItsControllerDropsTheLateMessage) {
    controller->setModel(model);
    // Setting the model made the controller one of its delegates.
    EXPECT_EQ(model->delegates().size(), 1u);
    // This was the last strong reference, so the controller is destroyed while the model lives on.
    // The message after it must reach no one, and the model must end up with no delegates.
    controller.reset();
    model->didFinishLoad();
    EXPECT_TRUE(model->delegates().empty());
}

} // namespace
} // namespace zd
