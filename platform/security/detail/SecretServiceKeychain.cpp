// Items kept by the Secret Service over D-Bus, through libsecret's
// synchronous calls. Items carry their own schema name, so only this
// program's generic passwords ever match a search; only a locked item, whose
// schema a collection read from its file no longer names, is looked for by
// service and account alone.
//
// A search never sees the items of a locked collection (the daemon cannot
// read their attributes), so a locked default collection would look empty:
// every operation first has it unlocked, which shows the daemon's own
// password prompt. A prompt the person dismisses, or one that cannot be
// shown, leaves it locked; then the operation answers InteractionNotAllowed
// and, for the rest of the run, no other prompt is shown. Another collection
// of the person's that holds a locked item of this program is asked to
// unlock the same way when an operation meets that item, and a refusal is
// kept for the rest of the run too, for that collection alone.
#include "platform/security/detail/KeychainBackend.h"

#include "platform/foundation/DebugLog.h"
#include "platform/foundation/Log.h"

#define SECRET_API_SUBJECT_TO_CHANGE // unlocking collections named by their paths
#include <libsecret/secret.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define ZD_LEAK_CHECK 1
#endif
#endif

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zd::detail {
namespace {

// libsecret keeps two small allocations of every prompt it shows the person
// (inside its own prompt object, never freed): the sanitizer build's leak
// check is told they are not the program's.
class PromptAllocations {
public:
#ifdef ZD_LEAK_CHECK
    PromptAllocations() { __lsan_disable(); }
    ~PromptAllocations() { __lsan_enable(); }
#else
    PromptAllocations() = default;
#endif
    PromptAllocations(const PromptAllocations&) = delete;
    PromptAllocations& operator=(const PromptAllocations&) = delete;
};

const SecretSchema kGenericPasswordSchema = {
    "org.zendrel.GenericPassword",
    SECRET_SCHEMA_NONE,
    {
        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct HashUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ItemListFree {
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};

using ServicePtr = std::unique_ptr<SecretService, GObjectUnref>;
using CollectionPtr = std::unique_ptr<SecretCollection, GObjectUnref>;
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;
using ItemList = std::unique_ptr<GList, ItemListFree>;

// The attributes name the strings they are given, which must outlive them.
class Attributes {
public:
    Attributes(std::string_view service, std::string_view account) : service_(service), account_(account) {
        table_.reset(g_hash_table_new(g_str_hash, g_str_equal));
        g_hash_table_insert(table_.get(), const_cast<char*>("service"), service_.data());
        g_hash_table_insert(table_.get(), const_cast<char*>("account"), account_.data());
    }
    GHashTable* get() const { return table_.get(); }

private:
    std::string service_;
    std::string account_;
    std::unique_ptr<GHashTable, HashUnref> table_;
};

// A keyring that does not answer is the developer's to hear of; a keyring
// left locked the person has chosen, or is told of in the window (the
// stayed-locked notice, or a message naming the keyring): that is traced
// only.
KeychainStatus statusFor(const GError* error, const char* operation) {
    const bool locked = error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED;
    const bool cancelled = error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED;
    if (locked || cancelled) zdebug("Keychain: %s failed: %s", operation, error->message);
    else zlog("Keychain: %s failed: %s", operation, error->message);
    if (locked) return KeychainStatus::InteractionNotAllowed;
    if (cancelled) return KeychainStatus::AuthFailed;
    return KeychainStatus::NotAvailable;
}

// An unlock whose prompt could not be shown ends as a keyring left locked,
// which the window tells: traced only.
void unlockFailed(const GError* error, const char* operation) {
    zdebug("Keychain: %s failed: %s", operation, error->message);
}

ValuePtr textValue(std::string_view secret) {
    return ValuePtr(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
}

class SecretServiceKeychain final : public KeychainBackend {
public:
    explicit SecretServiceKeychain(ServicePtr service) : service_(std::move(service)) {}

    KeychainStatus find(std::string_view service, std::string_view account, KeychainItem* item,
                        bool withSecret) override {
        GError* rawError = nullptr;
        SecretItem* found = nullptr;
        ItemList items;
        KeychainStatus status = unlockDefaultCollection();
        if (status == KeychainStatus::Success) status = search(service, account, items, found);
        if (status != KeychainStatus::Success) return status;
        if (!item) return KeychainStatus::Success;

        item->service = service;
        item->account = account;
        item->secret.clear();
        gchar* label = secret_item_get_label(found);
        item->label = label ? label : "";
        g_free(label);
        if (!withSecret) return KeychainStatus::Success;

        if (secret_item_get_locked(found)) return KeychainStatus::InteractionNotAllowed;
        ValuePtr value(secret_item_get_secret(found));
        if (!value && !secret_item_load_secret_sync(found, nullptr, &rawError)) {
            ErrorPtr error(rawError);
            return statusFor(error.get(), "reading a secret");
        }
        if (!value) value.reset(secret_item_get_secret(found));
        if (!value) return KeychainStatus::ItemNotFound;
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        item->secret.assign(bytes, length);
        return KeychainStatus::Success;
    }

    KeychainStatus add(const KeychainItem& item) override {
        ItemList items;
        SecretItem* found = nullptr;
        bool noDefaultCollection = false;
        KeychainStatus status = unlockDefaultCollection(&noDefaultCollection);
        if (status == KeychainStatus::Success) status = search(item.service, item.account, items, found);
        if (status == KeychainStatus::Success) return KeychainStatus::DuplicateItem;
        if (status != KeychainStatus::ItemNotFound) return status;

        Attributes attributes(item.service, item.account);
        ValuePtr value = textValue(item.secret);
        GError* rawError = nullptr;
        if (!secret_service_store_sync(service_.get(), &kGenericPasswordSchema, attributes.get(),
                                       SECRET_COLLECTION_DEFAULT, item.label.c_str(), value.get(), nullptr,
                                       &rawError)) {
            ErrorPtr error(rawError);
            // The store asked the daemon to create the default collection,
            // with its prompt for the new keyring's password; a daemon that
            // still answers without one has had that prompt refused (or
            // could not show it). The person's own cancel, as at an unlock
            // prompt, and the window says the login was not saved.
            if (noDefaultCollection && answersWithoutDefaultCollection()) {
                zdebug("Keychain: the new default keyring was not made (%s); the item is not stored",
                       error->message);
                return KeychainStatus::InteractionNotAllowed;
            }
            return statusFor(error.get(), "adding an item");
        }
        return KeychainStatus::Success;
    }

    KeychainStatus update(std::string_view service, std::string_view account, std::string_view label,
                          std::string_view secret) override {
        ItemList items;
        SecretItem* found = nullptr;
        KeychainStatus status = unlockDefaultCollection();
        if (status == KeychainStatus::Success) status = search(service, account, items, found);
        if (status != KeychainStatus::Success) return status;

        GError* rawError = nullptr;
        ValuePtr value = textValue(secret);
        if (!secret_item_set_secret_sync(found, value.get(), nullptr, &rawError)) {
            ErrorPtr error(rawError);
            return statusFor(error.get(), "updating a secret");
        }
        std::string labelText(label);
        if (!secret_item_set_label_sync(found, labelText.c_str(), nullptr, &rawError)) {
            ErrorPtr error(rawError);
            return statusFor(error.get(), "updating a label");
        }
        return KeychainStatus::Success;
    }

    KeychainStatus remove(std::string_view service, std::string_view account) override {
        // Clearing passes over locked items without a word, which would
        // report a locked item as deleted: every collection that holds one
        // is asked to unlock first. One that stays locked keeps its item,
        // and what the others held is deleted all the same.
        if (KeychainStatus status = unlockDefaultCollection(); status != KeychainStatus::Success) return status;
        unlockCollectionsHolding(service, account);
        Attributes attributes(service, account);
        GError* rawError = nullptr;
        gboolean removed =
            secret_service_clear_sync(service_.get(), &kGenericPasswordSchema, attributes.get(), nullptr, &rawError);
        if (rawError) {
            ErrorPtr error(rawError);
            return statusFor(error.get(), "deleting an item");
        }
        if (!lockedMatches(service, account).empty()) {
            zdebug("Keychain: an item to delete stays in a locked collection");
            return KeychainStatus::InteractionNotAllowed;
        }
        return removed ? KeychainStatus::Success : KeychainStatus::ItemNotFound;
    }

    std::string lockedKeyringHolding(std::string_view service, std::string_view account) override {
        if (defaultCollectionLocked()) return {};
        for (const std::string& path : lockedMatches(service, account)) {
            std::string label = collectionLabel(collectionOf(path));
            if (!label.empty()) return label;
        }
        return {};
    }

    void askAgainToUnlockOtherKeyrings() override { refused_.clear(); }

    bool isPersistent() const override { return true; }
    std::string name() const override { return "Secret Service"; }
    bool takeStayedLocked() override { return std::exchange(stayedLockedNotice_, false); }

private:
    GDBusConnection* bus() const { return g_dbus_proxy_get_connection(G_DBUS_PROXY(service_.get())); }

    // Success when there is no default collection yet (the first item
    // creates it, with the daemon's prompt for its password; `none` says so)
    // or when it is unlocked, after the daemon's prompt if need be.
    KeychainStatus unlockDefaultCollection(bool* none = nullptr) {
        GError* rawError = nullptr;
        CollectionPtr collection(
            secret_collection_for_alias_sync(service_.get(), "default", SECRET_COLLECTION_NONE, nullptr, &rawError));
        if (rawError) {
            ErrorPtr error(rawError);
            return statusFor(error.get(), "finding the default collection");
        }
        if (none) *none = !collection;
        if (!collection || !secret_collection_get_locked(collection.get())) return KeychainStatus::Success;
        if (stayedLocked_) return KeychainStatus::InteractionNotAllowed;

        GList* locked = g_list_append(nullptr, collection.get());
        gint unlocked = 0;
        zdebug("Keychain: the default keyring is locked; its prompt asks the person to unlock it");
        {
            [[maybe_unused]] PromptAllocations library;
            unlocked = secret_service_unlock_sync(service_.get(), locked, nullptr, nullptr, &rawError);
        }
        g_list_free(locked);
        zdebug("Keychain: the default keyring's prompt was answered");
        if (rawError) {
            ErrorPtr error(rawError);
            unlockFailed(error.get(), "unlocking the keyring");
        } else if (unlocked > 0) {
            return KeychainStatus::Success;
        }
        zdebug("Keychain: the default keyring stayed locked; saved logins are neither read nor saved in this run");
        stayedLocked_ = true;
        stayedLockedNotice_ = true;
        return KeychainStatus::InteractionNotAllowed;
    }

    // The daemon answers, and has no default collection.
    bool answersWithoutDefaultCollection() {
        GError* rawError = nullptr;
        CollectionPtr collection(
            secret_collection_for_alias_sync(service_.get(), "default", SECRET_COLLECTION_NONE, nullptr, &rawError));
        ErrorPtr error(rawError);
        return !error && !collection;
    }

    bool defaultCollectionLocked() {
        CollectionPtr collection(
            secret_collection_for_alias_sync(service_.get(), "default", SECRET_COLLECTION_NONE, nullptr, nullptr));
        return collection && secret_collection_get_locked(collection.get());
    }

    // Has every collection that holds a locked item for service and account
    // unlocked, with the daemon's prompt for each: Success when none stays
    // locked. A collection the person refused once is not asked again in
    // this run (every read would bring the prompt back).
    KeychainStatus unlockCollectionsHolding(std::string_view service, std::string_view account) {
        std::set<std::string> collections;
        for (const std::string& path : lockedMatches(service, account)) collections.insert(collectionOf(path));
        KeychainStatus status = KeychainStatus::Success;
        for (const std::string& collection : collections) {
            if (refused_.contains(collection)) {
                status = KeychainStatus::InteractionNotAllowed;
                continue;
            }
            const gchar* paths[] = {collection.c_str(), nullptr};
            GError* rawError = nullptr;
            gint unlocked = 0;
            zdebug("Keychain: the keyring %s holds the item, locked; its prompt asks the person to unlock it",
                   collection.c_str());
            {
                [[maybe_unused]] PromptAllocations library;
                unlocked = secret_service_unlock_dbus_paths_sync(service_.get(), paths, nullptr, nullptr, &rawError);
            }
            zdebug("Keychain: the prompt of the keyring %s was answered", collection.c_str());
            if (rawError) {
                ErrorPtr error(rawError);
                unlockFailed(error.get(), "unlocking a keyring");
            } else if (unlocked > 0) {
                continue;
            }
            zdebug("Keychain: the keyring %s stayed locked; the items in it stay out of reach in this run",
                 collection.c_str());
            refused_.insert(collection);
            status = KeychainStatus::InteractionNotAllowed;
        }
        return status;
    }

    // The paths of the locked items the daemon holds for service and
    // account. Asked of the daemon itself: an item of a locked collection
    // may have no readable properties to make an item object of. Nor is
    // the schema name asked for: a locked collection the daemon has read
    // from its file names every item's schema as a generic one, so the
    // program's own name would never match there.
    std::vector<std::string> lockedMatches(std::string_view service, std::string_view account) {
        const std::string serviceText(service), accountText(account);
        GVariantBuilder attributes;
        g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
        g_variant_builder_add(&attributes, "{ss}", "service", serviceText.c_str());
        g_variant_builder_add(&attributes, "{ss}", "account", accountText.c_str());
        GError* rawError = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            bus(), "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
            "SearchItems", g_variant_new("(a{ss})", &attributes), G_VARIANT_TYPE("(aoao)"), G_DBUS_CALL_FLAGS_NONE,
            -1, nullptr, &rawError);
        if (!reply) {
            ErrorPtr error(rawError);
            statusFor(error.get(), "searching for locked items");
            return {};
        }
        std::vector<std::string> paths;
        GVariant* locked = g_variant_get_child_value(reply, 1);
        GVariantIter iter;
        g_variant_iter_init(&iter, locked);
        const gchar* path = nullptr;
        while (g_variant_iter_next(&iter, "&o", &path)) paths.emplace_back(path);
        g_variant_unref(locked);
        g_variant_unref(reply);
        return paths;
    }

    // An item's path is its collection's path and the item's own name.
    static std::string collectionOf(const std::string& itemPath) {
        return itemPath.substr(0, itemPath.rfind('/'));
    }

    // The name the keyring shows for a collection, readable while it is
    // locked; empty when the daemon does not say.
    std::string collectionLabel(const std::string& path) {
        GVariant* reply = g_dbus_connection_call_sync(
            bus(), "org.freedesktop.secrets", path.c_str(), "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Label"), G_VARIANT_TYPE("(v)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (!reply) return {};
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        std::string label =
            g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ? g_variant_get_string(value, nullptr) : "";
        g_variant_unref(value);
        g_variant_unref(reply);
        return label;
    }

    // The first unlocked item for service and account; `items` keeps it
    // alive. Where the only match is locked, in whatever collection, that
    // collection is asked to unlock before the search is made again: only
    // the default collection was unlocked beforehand, and a collection read
    // from its file while locked answers no search by schema at all.
    KeychainStatus search(std::string_view service, std::string_view account, ItemList& items, SecretItem*& found) {
        KeychainStatus status = searchBySchema(service, account, items, found);
        if (status == KeychainStatus::Success && !secret_item_get_locked(found)) return status;
        if (status != KeychainStatus::Success && status != KeychainStatus::ItemNotFound) return status;
        if (lockedMatches(service, account).empty()) return status;
        if (unlockCollectionsHolding(service, account) != KeychainStatus::Success) {
            zdebug("Keychain: the item stays in a locked collection");
            return KeychainStatus::InteractionNotAllowed;
        }
        return searchBySchema(service, account, items, found);
    }

    KeychainStatus searchBySchema(std::string_view service, std::string_view account, ItemList& items,
                                  SecretItem*& found) {
        Attributes attributes(service, account);
        GError* rawError = nullptr;
        items.reset(secret_service_search_sync(service_.get(), &kGenericPasswordSchema, attributes.get(),
                                               SECRET_SEARCH_NONE, nullptr, &rawError));
        if (rawError) {
            ErrorPtr error(rawError);
            return statusFor(error.get(), "searching");
        }
        if (!items) return KeychainStatus::ItemNotFound;
        found = static_cast<SecretItem*>(items->data);
        return KeychainStatus::Success;
    }

    ServicePtr service_;
    bool stayedLocked_ = false;
    bool stayedLockedNotice_ = false;
    // The paths of other collections that stayed locked when asked.
    std::set<std::string> refused_;
};

} // namespace

std::unique_ptr<KeychainBackend> connectSecretService(std::string& whyNot) {
    GError* rawError = nullptr;
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &rawError));
    if (!service) {
        ErrorPtr error(rawError);
        whyNot = error ? error->message : "no answer";
        return nullptr;
    }
    return std::make_unique<SecretServiceKeychain>(std::move(service));
}

} // namespace zd::detail
