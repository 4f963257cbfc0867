// A second keyring collection of the person's, locked, for the tests that
// run against the real daemon (with-keyring.sh).
#pragma once

#define SECRET_API_SUBJECT_TO_CHANGE // the daemon's own collection calls
#include "platform/security/Keychain.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <string>
#include <utility>
#include <vector>

namespace zd::testing {

// A second collection of the person's, made with its own password and
// locked, as a keyring that another program keeps may be. The daemon's
// own interface for a collection made without a prompt, as none can be
// shown here.
inline std::string makeLockedCollection(SecretService* service, const char* label,
                                        const std::vector<KeychainItem>& items) {
    GError* error = nullptr;
    SecretValue* password = secret_value_new("other-password", -1, "text/plain");
    GVariant* secret = secret_service_encode_dbus_secret(service, password);
    secret_value_unref(password);
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Collection.Label", g_variant_new_string(label));
    GVariant* reply = g_dbus_connection_call_sync(
        g_dbus_proxy_get_connection(G_DBUS_PROXY(service)), "org.freedesktop.secrets", "/org/freedesktop/secrets",
        "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "CreateWithMasterPassword",
        g_variant_new("(a{sv}@(oayays))", &properties, secret), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1,
        nullptr, &error);
    if (!reply) {
        ADD_FAILURE() << "no collection made: " << error->message;
        g_error_free(error);
        return {};
    }
    const char* madePath = nullptr;
    g_variant_get(reply, "(&o)", &madePath);
    std::string path = madePath;
    g_variant_unref(reply);

    const SecretSchema schema = {"org.zendrel.GenericPassword", SECRET_SCHEMA_NONE,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    for (const KeychainItem& item : items) {
        GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(item.service.c_str()));
        g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(item.account.c_str()));
        SecretValue* value = secret_value_new(item.secret.c_str(), -1, "text/plain");
        const bool stored = secret_service_store_sync(service, &schema, attributes, path.c_str(), item.label.c_str(),
                                                      value, nullptr, &error);
        secret_value_unref(value);
        g_hash_table_unref(attributes);
        EXPECT_TRUE(stored) << (error ? error->message : "");
        g_clear_error(&error);
    }

    SecretCollection* collection =
        secret_collection_new_for_dbus_path_sync(service, path.c_str(), SECRET_COLLECTION_NONE, nullptr, &error);
    EXPECT_NE(collection, nullptr) << (error ? error->message : "");
    g_clear_error(&error);
    if (!collection) return path;
    GList* collections = g_list_append(nullptr, collection);
    EXPECT_EQ(secret_service_lock_sync(service, collections, nullptr, nullptr, &error), 1) << (error ? error->message : "");
    g_clear_error(&error);
    g_list_free(collections);
    g_object_unref(collection);
    return path;
}

inline std::string makeLockedCollection(SecretService* service, const char* label, const KeychainItem& item) {
    return makeLockedCollection(service, label, std::vector<KeychainItem>{item});
}

// The collection at path unlocked with its password, as the person does at
// its prompt; the daemon's own interface again, as no prompt shows here.
inline void unlockCollection(SecretService* service, const std::string& path) {
    SecretValue* password = secret_value_new("other-password", -1, "text/plain");
    GVariant* secret = secret_service_encode_dbus_secret(service, password);
    secret_value_unref(password);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        g_dbus_proxy_get_connection(G_DBUS_PROXY(service)), "org.freedesktop.secrets", "/org/freedesktop/secrets",
        "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
        g_variant_new("(o@(oayays))", path.c_str(), secret), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    EXPECT_NE(reply, nullptr) << "not unlocked: " << (error ? error->message : "");
    if (reply) g_variant_unref(reply);
    g_clear_error(&error);
}

// The same, on the process's own connection to the daemon, for the items of
// one service: a collection "label" holding each account with its secret,
// locked, or unlocked again as the person may have done.
inline void makeLockedCollection(const char* label, const std::string& serviceName,
                                 const std::vector<std::pair<std::string, std::string>>& accounts,
                                 bool unlockedAgain = false) {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    ASSERT_NE(service, nullptr) << (error ? error->message : "");
    std::vector<KeychainItem> items;
    for (const auto& [account, secret] : accounts) items.push_back({serviceName, account, serviceName, secret});
    const std::string path = makeLockedCollection(service, label, items);
    EXPECT_FALSE(path.empty());
    if (unlockedAgain && !path.empty()) unlockCollection(service, path);
    g_object_unref(service);
}

// Items of one service in the unlocked login collection, stored without the
// program's Keychain (so that none is made before a daemon restart).
inline void storeInLoginCollection(const std::string& serviceName,
                                   const std::vector<std::pair<std::string, std::string>>& accounts) {
    const SecretSchema schema = {"org.zendrel.GenericPassword", SECRET_SCHEMA_NONE,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    for (const auto& [account, secret] : accounts) {
        GError* error = nullptr;
        EXPECT_TRUE(secret_password_store_sync(&schema, SECRET_COLLECTION_DEFAULT, serviceName.c_str(),
                                               secret.c_str(), nullptr, &error, "service", serviceName.c_str(),
                                               "account", account.c_str(), nullptr))
            << (error ? error->message : "");
        g_clear_error(&error);
    }
}

} // namespace zd::testing
