/*
 * Drives a screen from its model. refresh() decides whether the model must load; the model answers
 * through the delegate methods, which record what is owed and ask for an update. updateView() then
 * runs updateViewStates(), which calls the hooks and switches presentations, and finally checks
 * whether an outdated model needs reloading. All of this shares the flags_ word, so the order in
 * which flags are set and cleared matters.
 */
#include "lattice/tables/LTModelViewController.h"

#include "lattice/navigator/LTBaseNavigator.h"
#include "lattice/navigator/LTControllerAdditions.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/network/LTURLRequest.h"

#include <algorithm>

namespace zd {

LTModelViewController::LTModelViewController() = default;

LTModelViewController::~LTModelViewController() {
    // Our own link has expired by now; drop it with any others that have.
    if (model_) std::erase_if(model_->delegates(), [](const Weak<LTModelDelegate>& link) { return link.expired(); });
}

// Takes this controller off the model's delegate list, along with links that have expired. It must
// run before model_ is replaced, or the old model would go on reporting here.
void LTModelViewController::leaveModel() {
    if (!model_) return;
    LTModelDelegate* self = this;
    std::erase_if(model_->delegates(), [self](const Weak<LTModelDelegate>& link) {
        auto delegate = link.lock();
        return !delegate || delegate.get() == self;
    });
}

Ref<LTModel> LTModelViewController::model() {
    if (!model_) {
        auto navigator = LTNavigator::navigator();
        // createModel() delivers its model through setModel(). The base version does nothing, so
        // the interstitial model fills in. Callers use the result unchecked, so an override of
        // createInterstitialModel() must set a model too.
        if (!navigator || !navigator->isDelayed()) createModel();
        if (!model_) createInterstitialModel();
    }
    return model_;
}

void LTModelViewController::setModel(Ref<LTModel> model) {
    if (model == model_) return;
    leaveModel();
    model_ = std::move(model);
    if (model_)
        model_->delegates().push_back(
            Weak<LTModelDelegate>(std::static_pointer_cast<LTModelDelegate>(self<LTModelViewController>())));
    modelError_.reset();
    if (model_) {
        // Hooks still owed for the previous model are dropped, and the next didShowModel() will
        // report a first time.
        clear(ModelWillLoadInvalid);
        clear(ModelDidLoadInvalid);
        clear(ModelDidLoadFirstTimeInvalid);
        set(ModelDidShowFirstTimeInvalid);
    }
    // After setModel(nullptr) this still ends with a model, because refresh() calls model(), which
    // makes one.
    refresh();
}

void LTModelViewController::setModelError(std::optional<Error> error) {
    if (error == modelError_) return;
    modelError_ = std::move(error);
    invalidateView();
}

void LTModelViewController::createInterstitialModel() { setModel(make<LTModel>()); }

void LTModelViewController::invalidateModel() {
    bool hadModel = model_ != nullptr;
    // The hide hooks run while the old model is still in place; with model_ already null, a hook
    // that asked for model() would create one too early.
    resetViewStates();
    leaveModel();
    model_ = nullptr;
    if (hadModel) model();
}

bool LTModelViewController::shouldLoad() { return !model()->isLoaded(); }

// A recorded error blocks automatic reloading. Otherwise a failed model that stays outdated would
// be loaded again at the end of every view update.
bool LTModelViewController::shouldReload() { return !modelError_ && model()->isOutdated(); }

void LTModelViewController::reload() {
    set(ViewInvalid);
    model()->load(LTURLRequestCachePolicyNetwork, false);
}

void LTModelViewController::reloadIfNeeded() {
    if (shouldReload() && !model()->isLoading()) reload();
}

void LTModelViewController::refresh() {
    set(ViewInvalid);
    set(ModelDidRefreshInvalid);
    Ref<LTModel> model = this->model();
    bool loading = model->isLoading();
    bool loaded = model->isLoaded();
    // The cases are tried in order: first load, reload of outdated content from the network, then
    // more content. A model that is already loading, or needs nothing, falls to the last branch.
    if (!loaded && !loading && shouldLoad()) {
        model->load(LTURLRequestCachePolicyDefault, false);
    } else if (loaded && !loading && shouldReload()) {
        model->load(LTURLRequestCachePolicyNetwork, false);
    } else if (!loading && shouldLoadMore()) {
        model->load(LTURLRequestCachePolicyDefault, true);
    } else {
        set(ModelDidLoadInvalid);
        if (isViewAppearing()) updateView();
    }
}

// Suspension is one flag, not a count, so a single endUpdates() ends it however many times this
// was called.
void LTModelViewController::beginUpdates() { set(ViewSuspended); }

void LTModelViewController::endUpdates() {
    clear(ViewSuspended);
    updateView();
}

void LTModelViewController::invalidateView() {
    set(ViewInvalid);
    if (isViewAppearing()) updateView();
}

void LTModelViewController::updateView() {
    // UpdatingView stops recursion when a hook, or the model being made below, asks for an update.
    if (!has(ViewInvalid) || has(ViewSuspended) || has(UpdatingView)) return;
    set(UpdatingView);
    // If this makes the model, setModel() calls refresh(), whose own update returns at once; the
    // flags it raised are handled by updateViewStates() below.
    model();
    view();
    updateViewStates();
    Value frozen = frozenState();
    // Frozen state waits until the model is showing, then is restored once and discarded.
    if (frozen.isDictionary() && has(ShowingModel)) {
        lt::restoreView(*this, frozen.dictionary());
        setFrozenState({});
    }
    // Both flags are cleared before reloadIfNeeded(), so events from a load it starts can run an
    // update of their own.
    clear(ViewInvalid);
    clear(UpdatingView);
    reloadIfNeeded();
}

void LTModelViewController::updateViewStates() {
    if (has(ModelDidRefreshInvalid)) {
        didRefreshModel();
        clear(ModelDidRefreshInvalid);
    }
    if (has(ModelWillLoadInvalid)) {
        willLoadModel();
        clear(ModelWillLoadInvalid);
    }
    if (has(ModelDidLoadInvalid)) {
        // The first-time flag is set when a load starts, so a didLoadModel() owed by refresh()
        // without a load passes false.
        didLoadModel(has(ModelDidLoadFirstTimeInvalid));
        clear(ModelDidLoadInvalid);
        clear(ModelDidLoadFirstTimeInvalid);
        // Forgetting that the model is showing makes the code below call showModel(true) again for
        // the new content.
        clear(ShowingModel);
    }

    // Hiding happens as each state is settled, while showing waits in these locals until the end,
    // so the outgoing presentation is gone before the new one arrives. Model and loading can show
    // together, as during a reload.
    bool showModel = false, showLoading = false, showError = false, showEmpty = false;
    Ref<LTModel> model = this->model();
    if (model->isLoaded() || !shouldLoad()) {
        if (canShowModel()) {
            showModel = !has(ShowingModel);
            set(ShowingModel);
        } else if (has(ShowingModel)) {
            this->showModel(false);
            clear(ShowingModel);
        }
    } else if (has(ShowingModel)) {
        this->showModel(false);
        clear(ShowingModel);
    }

    if (model->isLoading()) {
        showLoading = !has(ShowingLoading);
        set(ShowingLoading);
    } else if (has(ShowingLoading)) {
        this->showLoading(false);
        clear(ShowingLoading);
    }

    if (modelError_) {
        showError = !has(ShowingError);
        set(ShowingError);
    } else if (has(ShowingError)) {
        this->showError(false);
        clear(ShowingError);
    }

    // Empty depends on the other three, so it is decided after them.
    if (!has(ShowingLoading) && !has(ShowingModel) && !has(ShowingError)) {
        showEmpty = !has(ShowingEmpty);
        set(ShowingEmpty);
    } else if (has(ShowingEmpty)) {
        this->showEmpty(false);
        clear(ShowingEmpty);
    }

    if (showModel) {
        this->showModel(true);
        didShowModel(has(ModelDidShowFirstTimeInvalid));
        clear(ModelDidShowFirstTimeInvalid);
    }
    if (showEmpty) this->showEmpty(true);
    if (showError) this->showError(true);
    if (showLoading) this->showLoading(true);
}

void LTModelViewController::resetViewStates() {
    if (has(ShowingLoading)) {
        showLoading(false);
        clear(ShowingLoading);
    }
    if (has(ShowingModel)) {
        showModel(false);
        clear(ShowingModel);
    }
    if (has(ShowingError)) {
        showError(false);
        clear(ShowingError);
    }
    if (has(ShowingEmpty)) {
        showEmpty(false);
        clear(ShowingEmpty);
    }
}

void LTModelViewController::viewWillAppear(bool animated) {
    // The base marks the view appearing; the update must see that.
    LTViewController::viewWillAppear(animated);
    updateView();
}

void LTModelViewController::didReceiveMemoryWarning() {
    // Taken before the base handles the warning, so that handling cannot alter the answer. Only a
    // screen that has appeared and is now hidden refreshes.
    bool hidden = hasViewAppeared() && !isViewAppearing();
    LTViewController::didReceiveMemoryWarning();
    if (hidden) refresh();
}

void LTModelViewController::modelDidStartLoad(LTModel& model) {
    if (&model != this->model().get()) return;
    set(ModelWillLoadInvalid);
    set(ModelDidLoadFirstTimeInvalid);
    invalidateView();
}

void LTModelViewController::modelDidFinishLoad(LTModel& model) {
    if (!isOwnModel(model)) return;
    // Reset directly, since setModelError() would start an update before the finished load is
    // flagged.
    modelError_.reset();
    set(ModelDidLoadInvalid);
    invalidateView();
}

void LTModelViewController::modelDidFailLoadWithError(LTModel& model, const Error& error) {
    if (isOwnModel(model)) setModelError(error);
}

void LTModelViewController::modelDidCancelLoad(LTModel& model) {
    // No hook is owed; the update hides the loading notice once the model is no longer loading.
    if (isOwnModel(model)) invalidateView();
}

void LTModelViewController::modelDidChange(LTModel& model) {
    if (isOwnModel(model)) refresh();
}

void LTModelViewController::modelDidBeginUpdates(LTModel& model) {
    if (isOwnModel(model)) beginUpdates();
}

void LTModelViewController::modelDidEndUpdates(LTModel& model) {
    if (isOwnModel(model)) endUpdates();
}

} // namespace zd
