// LTModelViewController: the base of screens whose content comes from a
// model.
//
// It watches one model (weakly: a model's late message to a controller
// that has gone is dropped) and keeps which of four presentations is on
// screen: the model's content, a loading notice, an error notice or an
// empty notice. Model events only set flags; the next view update, at
// once while the screen shows and else when it next appears, delivers the
// owed hooks in a fixed order. Subclasses draw by overriding the hooks.
#pragma once

#include "lattice/navigator/LTModelControllerInterface.h"
#include "lattice/navigator/LTViewController.h"
#include "lattice/network/LTModel.h"

#include <cstdint>
#include <optional>

namespace zd {

class LTModelViewController : public LTViewController,
                              public LTModelDelegate,
                              public LTModelControllerInterface {
public:
    LTModelViewController();
    ~LTModelViewController() override;

    // The model, made through createModel on first use (the interstitial
    // model while the navigator is delayed).
    Ref<LTModel> model();
    void setModel(Ref<LTModel> model);
    const std::optional<Error>& modelError() const { return modelError_; }
    void setModelError(std::optional<Error> error);

    bool isModelCreated() const { return model_ != nullptr; }
    // Throws the model away and, when there was one, makes a fresh one.
    void invalidateModel();

    virtual bool shouldLoad();
    virtual bool shouldReload();
    virtual bool shouldLoadMore() { return false; }
    virtual bool canShowModel() { return true; }

    void reload() override;
    void reloadIfNeeded();
    void loadModel() override { model(); }
    // Loads, reloads or loads more as the model needs, else owes a
    // didLoadModel and updates the view.
    void refresh();
    void beginUpdates();
    void endUpdates();
    void invalidateView();
    void updateView();

    void viewWillAppear(bool animated) override;
    void didReceiveMemoryWarning() override;
    void delayDidEnd() override { invalidateModel(); }

    void modelDidStartLoad(LTModel& model) override;
    void modelDidFinishLoad(LTModel& model) override;
    void modelDidFailLoadWithError(LTModel& model, const Error& error) override;
    void modelDidCancelLoad(LTModel& model) override;
    void modelDidChange(LTModel& model) override;
    void modelDidBeginUpdates(LTModel& model) override;
    void modelDidEndUpdates(LTModel& model) override;

    // What is on screen.
    bool isShowingModel() const { return has(ShowingModel); }
    bool isShowingLoading() const { return has(ShowingLoading); }
    bool isShowingError() const { return has(ShowingError); }
    bool isShowingEmpty() const { return has(ShowingEmpty); }

protected:
    virtual void createModel() {}
    // A plain model: loaded, nothing to show.
    virtual void createInterstitialModel();
    virtual void updateViewStates();
    void resetViewStates();

    virtual void didRefreshModel() {}
    virtual void willLoadModel() {}
    virtual void didLoadModel(bool firstTime) { (void)firstTime; }
    virtual void didShowModel(bool firstTime) { (void)firstTime; }
    virtual void showLoading(bool show) { (void)show; }
    virtual void showModel(bool show) { (void)show; }
    virtual void showEmpty(bool show) { (void)show; }
    virtual void showError(bool show) { (void)show; }

    // Whether the event comes from the model this controller watches.
    bool isOwnModel(const LTModel& model) const { return model_.get() == &model; }

private:
    enum Flag : std::uint16_t {
        ModelDidRefreshInvalid = 1 << 0,
        ModelWillLoadInvalid = 1 << 1,
        ModelDidLoadInvalid = 1 << 2,
        ModelDidLoadFirstTimeInvalid = 1 << 3,
        ModelDidShowFirstTimeInvalid = 1 << 4,
        ViewInvalid = 1 << 5,
        ViewSuspended = 1 << 6,
        UpdatingView = 1 << 7,
        ShowingEmpty = 1 << 8,
        ShowingLoading = 1 << 9,
        ShowingModel = 1 << 10,
        ShowingError = 1 << 11,
    };
    bool has(Flag flag) const { return (flags_ & flag) != 0; }
    void set(Flag flag) { flags_ |= flag; }
    void clear(Flag flag) { flags_ &= static_cast<std::uint16_t>(~flag); }
    void leaveModel();

    Ref<LTModel> model_;
    std::optional<Error> modelError_;
    std::uint16_t flags_ = ViewInvalid;
};

} // namespace zd
