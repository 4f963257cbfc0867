#include "platform/ui/detail/LocationSource.h"

#include "platform/ui/CLLocationManager.h"
#include "platform/ui/detail/GLibPump.h"

#include <geoclue.h>
#include <gio/gio.h>

#include <ctime>
#include <optional>

namespace zd::detail {

namespace {

constexpr const char* kServiceName = "org.freedesktop.GeoClue2";
// The id the service's agent shows the person when it asks for consent.
constexpr const char* kDesktopId = "zendrel";
constexpr int kBusCallTimeoutMs = 1000;

bool nameListed(GDBusConnection* bus, const char* method, const char* name) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method, nullptr, G_VARIANT_TYPE("(as)"),
                                                  G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, &error);
    if (!reply) {
        g_error_free(error);
        return false;
    }
    bool found = false;
    GVariantIter* names = nullptr;
    g_variant_get(reply, "(as)", &names);
    const char* each = nullptr;
    while (!found && g_variant_iter_next(names, "&s", &each)) found = g_strcmp0(each, name) == 0;
    g_variant_iter_free(names);
    g_variant_unref(reply);
    return found;
}

Error unavailable() {
    return Error::withDescription(kCLErrorDomain, kCLErrorLocationUnknown, "location unavailable");
}

} // namespace

struct LocationSource::State {
    CLLocationManager* manager;
    GCancellable* cancellable = g_cancellable_new();
    GClueSimple* client = nullptr;
    gulong notifyHandler = 0;
    std::optional<GLibPump::Hold> pump{std::in_place};

    void report() {
        GClueLocation* location = client ? gclue_simple_get_location(client) : nullptr;
        if (!location) return;
        CLLocationCoordinate2D coordinate{gclue_location_get_latitude(location), gclue_location_get_longitude(location)};
        manager->deliver(make<CLLocation>(coordinate, gclue_location_get_accuracy(location),
                                          static_cast<double>(std::time(nullptr))));
    }
};

bool LocationSource::serviceAvailable() {
    static const bool available = [] {
        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
        if (!bus) {
            g_error_free(error);
            return false;
        }
        bool found = nameListed(bus, "ListNames", kServiceName) || nameListed(bus, "ListActivatableNames", kServiceName);
        g_object_unref(bus);
        return found;
    }();
    return available;
}

LocationSource::LocationSource(CLLocationManager& manager) : state_(new State{&manager}) {
    gclue_simple_new(
        kDesktopId, GCLUE_ACCURACY_LEVEL_EXACT, state_->cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
            GError* error = nullptr;
            GClueSimple* client = gclue_simple_new_finish(result, &error);
            if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
                // The source is gone; so is its state.
                g_error_free(error);
                return;
            }
            auto* state = static_cast<State*>(data);
            if (!client) {
                if (error) g_error_free(error);
                state->manager->fail(unavailable());
                return;
            }
            state->client = client;
            state->notifyHandler = g_signal_connect_swapped(
                client, "notify::location", G_CALLBACK(+[](State* s) { s->report(); }), state);
            state->report();
        },
        state_);
}

LocationSource::~LocationSource() {
    // A start still under way completes with "cancelled" and touches nothing.
    g_cancellable_cancel(state_->cancellable);
    g_object_unref(state_->cancellable);
    if (state_->client) {
        g_signal_handler_disconnect(state_->client, state_->notifyHandler);
        g_object_unref(state_->client);
    }
    delete state_;
}

} // namespace zd::detail
