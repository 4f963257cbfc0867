// Starts another program with an argument vector, never through a shell.
//
// Every command line handed over is recorded in order (the test driver
// reads them back). Programs are started only once a front end with a
// window allows it: headless runs and tests record and start nothing, as
// they open no URLs. A started program runs on its own; a thread reaps it.
#pragma once

#include <string>
#include <vector>

namespace zd::detail {

// Starts argv[0] (looked up in PATH) with argv; false when it could not be
// started or argv is empty. Records argv either way.
bool launchExternalProgram(const std::vector<std::string>& argv);
// The same without recording, for callers that keep their own log.
bool spawnDetached(const std::vector<std::string>& argv);

const std::vector<std::vector<std::string>>& launchedExternalPrograms();
void clearLaunchedExternalPrograms();
void setStartsExternalPrograms(bool starts);
bool startsExternalPrograms();

// Whether the program is found in PATH, as the launcher would find it.
bool isProgramInPath(const std::string& name);

} // namespace zd::detail
