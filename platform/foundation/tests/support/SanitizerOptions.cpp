// The address sanitizer's settings for every test program of the sanitized
// build; ASAN_OPTIONS in the environment still overrides them.
//
// Freed memory waits in a quarantine of 32 MB rather than the default
// 256 MB before it is used again. A use after free is still caught for all
// a test freed lately, which is where the tests' own faults lie, while a
// test that allocates much (text laid out in many scripts, a thread page)
// reuses its memory instead of faulting in fresh pages for everything it
// frees: that cost a third of such a test's time.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=32";
}
