// The address sanitizer's settings for every test program of the sanitized
// build; ASAN_OPTIONS in the environment still overrides them.
//
// Freed memory waits in a quarantine of 32 MB rather than the default
// 256 MB before it is used again. A use after free is still caught for all
// a test freed lately, which is where the tests' own faults lie, while a
// test that allocates much (text laid out in many scripts, a thread page)
// reuses its memory instead of faulting in fresh pages for everything it
// frees: that cost a third of such a test's time.
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>

#include <link.h>

#include <cstdint>
#include <cstring>

extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=32";
}

// What the font libraries allocate for the life of the process is not a
// leak to look for (fontconfig reaches its patterns' elements by offsets,
// which the leak checker cannot follow), and the program tells the checker
// so by suppressions. A suppression is matched against the allocation's
// stack, whose first frame, the allocator, is looked up in the test
// program's debugging information: a symbolizer started for every test
// program that drew text, a third of a short test's time. Allocations
// made straight from those libraries are marked as not leaked instead, as
// they are made, so that nothing is left to match.
namespace {

struct Range {
    uintptr_t start = 0, end = 0;
};
constexpr const char* kFontLibraries[] = {"libfontconfig.so", "libpangoft2-1.0.so", "libpangocairo-1.0.so"};
constexpr size_t kLibraries = sizeof kFontLibraries / sizeof *kFontLibraries;
Range fontCode[kLibraries];
bool anyFontCode = false;

int noteFontCode(dl_phdr_info* info, size_t, void*) {
    const char* name = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
    if (!name) return 0;
    for (size_t i = 0; i < kLibraries; ++i) {
        if (std::strncmp(name + 1, kFontLibraries[i], std::strlen(kFontLibraries[i])) != 0) continue;
        for (int h = 0; h < info->dlpi_phnum; ++h) {
            const ElfW(Phdr)& header = info->dlpi_phdr[h];
            if (header.p_type != PT_LOAD || !(header.p_flags & PF_X)) continue;
            fontCode[i] = {info->dlpi_addr + header.p_vaddr, info->dlpi_addr + header.p_vaddr + header.p_memsz};
            anyFontCode = true;
        }
    }
    return 0;
}

void ignoreFontAllocation(const volatile void* pointer, size_t) {
    void* trace[2];
    int thread;
    void* address = const_cast<void*>(pointer);
    if (__asan_get_alloc_stack(address, trace, 2, &thread) < 2) return;
    const auto caller = reinterpret_cast<uintptr_t>(trace[1]);
    for (const Range& code : fontCode)
        if (caller >= code.start && caller < code.end) {
            __lsan_ignore_object(address);
            return;
        }
}

void forgetNothing(const volatile void*) {}

// The libraries are loaded with the program, before constructors run; a
// program without them allocates unwatched.
__attribute__((constructor)) void watchFontAllocations() {
    dl_iterate_phdr(noteFontCode, nullptr);
    if (anyFontCode) __sanitizer_install_malloc_and_free_hooks(ignoreFontAllocation, forgetNothing);
}

} // namespace
