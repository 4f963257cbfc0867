// zdebug writes a line the way zlog does (Log.h), but only when ZENDREL_LOG
// is "debug": tracing that helps a developer follow the flow and only
// clutters a person's terminal at the default level.
#pragma once

namespace zd {

void zdebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool debugLogging();

} // namespace zd
