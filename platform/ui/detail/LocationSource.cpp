/*
 * Feeds one location manager with fixes from the system's GeoClue service. The client library is
 * bound at run time into a table of function pointers, through which a source starts an
 * asynchronous client. When that start completes, the client is stored, its location changes are
 * watched and a fix it already has is passed on; a failed start goes to the manager as an error.
 * The callbacks share a heap-allocated state by raw pointer, so the destructor has to cancel,
 * remove or disconnect them before it frees that state.
 */
#include "platform/ui/detail/LocationSource.h"

#include "platform/ui/CLLocationManager.h"
#include "platform/ui/detail/GLibPump.h"

#include <geoclue.h>
#include <gio/gio.h>

#include <dlfcn.h>

#include <ctime>
#include <optional>
#include <type_traits>

namespace zd::detail {

namespace {

constexpr const char* kServiceName = "org.freedesktop.GeoClue2";
// The id the service's agent shows the person when it asks for consent.
constexpr const char* kDesktopId = "zendrel";
// Bounds how long a bus call may block its caller; serviceAvailable() can make two of them in a
// row.
constexpr int kBusCallTimeoutMs = 1000;

// Works for the bus methods that take no arguments and reply with one array of strings. A call
// that fails counts as the name not being listed.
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
    // "as" allocates an iterator that belongs to the caller, hence the g_variant_iter_free()
    // below.
    g_variant_get(reply, "(as)", &names);
    // "&s" borrows each string from the reply, so the reply may be released only after the loop.
    const char* each = nullptr;
    while (!found && g_variant_iter_next(names, "&s", &each)) found = g_strcmp0(each, name) == 0;
    g_variant_iter_free(names);
    g_variant_unref(reply);
    return found;
}

Error unavailable() {
    return Error::withDescription(kCLErrorDomain, kCLErrorLocationUnknown, "location unavailable");
}

// GeoClue's client library, loaded on the first location request rather
// than mapped at every start: few runs ever ask where they are. Its
// headers give the types only; it is called through these alone.
struct GeoClue {
    decltype(&::gclue_simple_new) simpleNew = nullptr;
    decltype(&::gclue_simple_new_finish) simpleNewFinish = nullptr;
    decltype(&::gclue_simple_get_location) simpleGetLocation = nullptr;
    decltype(&::gclue_location_get_latitude) latitude = nullptr;
    decltype(&::gclue_location_get_longitude) longitude = nullptr;
    decltype(&::gclue_location_get_accuracy) accuracy = nullptr;

    // Null when the library cannot be loaded; only the first call tries,
    // and the library then stays (its types stay registered with GLib).
    static const GeoClue* load() {
        // A failed load is remembered as an empty optional, so later calls return null without
        // trying again.
        static const std::optional<GeoClue> library = []() -> std::optional<GeoClue> {
            void* handle = ::dlopen("libgeoclue-2.so.0", RTLD_NOW | RTLD_LOCAL);
            if (!handle) return std::nullopt;
            GeoClue bound;
            bool complete = true;
            // One missing symbol spoils the whole table, so a caller that gets a non-null table
            // can use each pointer in it unchecked.
            auto find = [&](auto& function, const char* symbol) {
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, symbol));
                complete = complete && function;
            };
            find(bound.simpleNew, "gclue_simple_new");
            find(bound.simpleNewFinish, "gclue_simple_new_finish");
            find(bound.simpleGetLocation, "gclue_simple_get_location");
            find(bound.latitude, "gclue_location_get_latitude");
            find(bound.longitude, "gclue_location_get_longitude");
            find(bound.accuracy, "gclue_location_get_accuracy");
            if (!complete) return std::nullopt;
            return bound;
        }();
        return library ? &*library : nullptr;
    }
};

} // namespace

struct LocationSource::State {
    // Not owned: the manager has to outlive the source, since the callbacks call straight into it.
    CLLocationManager* manager;
    const GeoClue* geoclue = GeoClue::load();
    GCancellable* cancellable = g_cancellable_new();
    GClueSimple* client = nullptr;
    gulong notifyHandler = 0;
    // Id of the idle callback still waiting to report a failed load; 0 when there is none.
    guint failureReport = 0;
    // Constructed with the state and released with it, which ties the pump to the source's life.
    std::optional<GLibPump::Hold> pump{std::in_place};

    // Does nothing while there is no client or the client has no location yet. The fix is stamped
    // with the time of this report, in whole seconds since 1970, not with a time from the service.
    void report() {
        GClueLocation* location = client ? geoclue->simpleGetLocation(client) : nullptr;
        if (!location) return;
        CLLocationCoordinate2D coordinate{geoclue->latitude(location), geoclue->longitude(location)};
        manager->deliver(make<CLLocation>(coordinate, geoclue->accuracy(location),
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
        // The first list holds names now on the bus, the second those the bus can start on demand.
        // The second call is made only when the first does not find the name.
        bool found = nameListed(bus, "ListNames", kServiceName) || nameListed(bus, "ListActivatableNames", kServiceName);
        g_object_unref(bus);
        return found;
    }();
    return available;
}

LocationSource::LocationSource(CLLocationManager& manager) : state_(new State{&manager}) {
    if (!state_->geoclue) {
        // Reported from the loop, as the service's own failures are; a
        // source gone by then has removed it.
        state_->failureReport = g_idle_add(
            [](gpointer data) -> gboolean {
                auto* state = static_cast<State*>(data);
                // Cleared before fail(): this callback removes itself by its return value, so the
                // destructor must not find the id and remove it a second time.
                state->failureReport = 0;
                state->manager->fail(unavailable());
                return G_SOURCE_REMOVE;
            },
            state_);
        return;
    }
    state_->geoclue->simpleNew(
        kDesktopId, GCLUE_ACCURACY_LEVEL_EXACT, state_->cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
            GError* error = nullptr;
            // The callback captures nothing, as a C function pointer requires, so it fetches the
            // table again; load() returns the same one the constructor used.
            GClueSimple* client = GeoClue::load()->simpleNewFinish(result, &error);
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
            // The swapped form passes state as the first argument, so the handler can take that
            // alone and ignore the rest of the signal's arguments.
            state->notifyHandler = g_signal_connect_swapped(
                client, "notify::location", G_CALLBACK(+[](State* s) { s->report(); }), state);
            // A location the client had before the handler was connected raises no signal here, so
            // it is asked for once.
            state->report();
        },
        state_);
}

LocationSource::~LocationSource() {
    // A start still under way completes with "cancelled" and touches nothing.
    g_cancellable_cancel(state_->cancellable);
    // The idle callback holds the state's raw pointer and must not run after the delete below.
    if (state_->failureReport) g_source_remove(state_->failureReport);
    g_object_unref(state_->cancellable);
    if (state_->client) {
        // Disconnected before the reference is dropped, because the client could live on through
        // another reference and signal into freed state.
        g_signal_handler_disconnect(state_->client, state_->notifyHandler);
        g_object_unref(state_->client);
    }
    delete state_;
}

} // namespace zd::detail
