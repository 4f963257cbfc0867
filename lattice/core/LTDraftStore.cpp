#include "lattice/core/LTDraftStore.h"

#include "core/codecs/JSONCodec.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/UIApplication.h"

#include <cctype>

namespace zd {

namespace {

constexpr const char* KeyEntry = "key";
constexpr const char* DraftEntry = "draft";

} // namespace

std::string LTDraftStore::directory() { return Paths::join(Paths::documentsDirectory(), "Drafts"); }

// A digest, so that no key can name a path outside the folder.
std::string LTDraftStore::pathForKey(const std::string& key) {
    return Paths::join(directory(), Crypto::sha256Hex(key) + ".json");
}

std::optional<Dictionary> LTDraftStore::load(const std::string& key) {
    const std::string path = pathForKey(key);
    if (!FileManager::fileExists(path)) return std::nullopt;
    std::optional<Data> bytes = FileManager::contentsOfFile(path);
    if (!bytes) return std::nullopt;
    JSONCodec codec;
    std::optional<Value> file =
        codec.objectWithString(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!file || !file->isDictionary() || (*file)[KeyEntry].stringValue() != key || !(*file)[DraftEntry].isDictionary()) {
        zlog("drafts: \"%s\" is not a draft; left alone", path.c_str());
        return std::nullopt;
    }
    return (*file)[DraftEntry].dictionary();
}

bool LTDraftStore::save(const std::string& key, const Dictionary& draft) {
    Error error("", 0);
    if (!FileManager::createDirectory(directory(), true, &error, 0700) && !FileManager::fileExists(directory())) {
        zlog("drafts: %s", error.localizedDescription().c_str());
        return false;
    }
    JSONCodec codec;
    std::optional<std::string> text = codec.stringWithObject(Value(Dictionary{{KeyEntry, key}, {DraftEntry, draft}}));
    if (!text) return false;
    if (!FileManager::writeAtomically(pathForKey(key), *text, 0600, &error)) {
        zlog("drafts: %s", error.localizedDescription().c_str());
        return false;
    }
    return true;
}

void LTDraftStore::remove(const std::string& key) {
    const std::string path = pathForKey(key);
    if (FileManager::fileExists(path)) FileManager::removeItem(path);
}

std::string LTDraftStore::keyPart(std::string_view name, std::string_view value) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string part = " " + std::string(name) + "=";
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            part += static_cast<char>(c);
        } else {
            part += '%';
            part += Hex[c >> 4];
            part += Hex[c & 15];
        }
    }
    return part;
}

// ---- LTDraftKeeper

LTDraftKeeper::LTDraftKeeper(std::string key, Snapshot snapshot) : key_(std::move(key)), snapshot_(std::move(snapshot)) {
    // A background program may be ended without another word.
    auto save = [this](const Notification&) { saveIfChanged(); };
    background_ = NotificationCenter::defaultCenter().observe(UIApplicationDidEnterBackgroundNotification, save);
    termination_ = NotificationCenter::defaultCenter().observe(UIApplicationWillTerminateNotification, save);
}

LTDraftKeeper::~LTDraftKeeper() { cancelTimer(); }

void LTDraftKeeper::changed() {
    if (!snapshot_) return;
    dirty_ = true;
    // A write already due takes this change along: putting it off at every
    // key would leave nothing on disk while the person types on.
    if (!timer_) schedule(SaveDelay);
}

void LTDraftKeeper::saveIfChanged() {
    cancelTimer();
    if (!dirty_ || !snapshot_) return;
    std::optional<Dictionary> draft = snapshot_();
    if (!draft) {
        dirty_ = false;
        LTDraftStore::remove(key_);
        return;
    }
    if (LTDraftStore::save(key_, *draft)) {
        dirty_ = false;
        return;
    }
    // The text is only in memory: once the disk has room again it is kept.
    schedule(RetryDelay);
}

void LTDraftKeeper::schedule(double delay) {
    cancelTimer();
    Weak<LTDraftKeeper> weak = self<LTDraftKeeper>();
    timer_ = make<Timer>(delay, false, [weak](Timer&) {
        if (auto keeper = weak.lock()) keeper->saveIfChanged();
    });
    // Also while a finger is down or a list scrolls: the person may be
    // ended then as at any other time.
    RunLoop::current().addTimer(timer_, CommonModes);
}

void LTDraftKeeper::discard() {
    cancelTimer();
    dirty_ = false;
    LTDraftStore::remove(key_);
}

void LTDraftKeeper::detach() {
    cancelTimer();
    snapshot_ = nullptr;
    background_.reset();
    termination_.reset();
}

void LTDraftKeeper::cancelTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

} // namespace zd
