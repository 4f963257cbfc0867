// The error domains and codes of the analytics tracker and its hit store,
// and the random source both draw from.
//
// The tracker answers refusals with a domain and a code and nothing else;
// the store answers SQLite's own code for a database failure. The random
// source is replaceable so that tests can fix identifiers and back-off.
#pragma once

#include <cstdint>
#include <functional>

namespace zd {

inline constexpr const char* kANTrackerErrorDomain = "org.zendrel.analytics.ANTrackerError";
inline constexpr const char* kANPersistentEventStoreErrorDomain = "org.zendrel.analytics.ANPersistentEventStoreError";

enum ANTrackerErrorCode : std::int64_t {
    kANTrackerNotStartedError = 0xbada55,
    kANTrackerInvalidInputError = 0xbade7a9, // also: the hit store is full
    kANTrackerEventsPerSessionLimitError = 0xbad5704e,
    kANTrackerNoDatabaseError = 0xbadbaddb, // a referrer without a database
};

inline constexpr std::int64_t kANPersistentEventStoreNoDatabaseError = 0xdeadc0de;

// 32 random bits per call.
using ANRandomSource = std::function<std::uint32_t()>;
// The system's secure generator.
ANRandomSource ANSystemRandomSource();

} // namespace zd
