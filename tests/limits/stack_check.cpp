// Runs the call script against the shared library on a thread of 64 KB of stack, the most that any call may
// need, with an unmapped page below it, so that a call that needs more stops the run with a fault. The stack
// is painted before every call and read back after it, and the deepest call of each export is reported.
//
// The linker hands the script's main and its calls to the wrappers below (--wrap=main, --wrap=<call>).
#include "host_call.hpp"

#include <dlfcn.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

// The linker's --wrap gives the wrapped functions and their wrappers these names.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)

extern "C" int __real_main(int argc, char** argv);
extern "C" std::uint16_t
__real__ZN2sc4host4callEPKvSt16initializer_listINS0_3argEE(sc::host::entry fn,
                                                           std::initializer_list<sc::host::arg> args);

namespace {

constexpr std::size_t stack_bytes = std::size_t{64} * 1024;
constexpr unsigned char paint = 0xA5;
// The wrapper's own frame and the call's return address lie in this much stack above what is painted.
constexpr std::size_t unpainted_margin = 512;

unsigned char* stack_low = nullptr; // the lowest usable byte of the thread's stack
std::map<std::string, std::size_t> deepest;

struct run {
    int argc{};
    char** argv{};
    int result = 0;
};

void* run_script(void* arg) {
    auto* r = static_cast<run*>(arg);
    r->result = __real_main(r->argc, r->argv);
    return nullptr;
}

std::string name_of(sc::host::entry fn) {
    Dl_info info{};
    if (dladdr(fn, &info) != 0 && info.dli_sname != nullptr) return info.dli_sname;
    return "?";
}

} // namespace

// One export call: the bytes below the caller's frame are painted, and the lowest byte that the call wrote
// gives its depth.
extern "C" std::uint16_t
__wrap__ZN2sc4host4callEPKvSt16initializer_listINS0_3argEE(sc::host::entry fn,
                                                           std::initializer_list<sc::host::arg> args) {
    unsigned char here = 0;
    const auto frame = reinterpret_cast<std::uintptr_t>(&here);
    unsigned char* const top = stack_low + (frame - unpainted_margin - reinterpret_cast<std::uintptr_t>(stack_low));
    std::memset(stack_low, paint, static_cast<std::size_t>(top - stack_low));
    const std::uint16_t answer = __real__ZN2sc4host4callEPKvSt16initializer_listINS0_3argEE(fn, args);
    const unsigned char* touched = std::find_if(stack_low, top, [](unsigned char c) { return c != paint; });
    std::size_t& depth = deepest[name_of(fn)];
    depth = std::max(depth, static_cast<std::size_t>(frame - reinterpret_cast<std::uintptr_t>(touched)));
    return answer;
}

extern "C" int __wrap_main(int argc, char** argv) {
    const auto guard = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    void* area = ::mmap(nullptr, guard + stack_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED || ::mprotect(area, guard, PROT_NONE) != 0) {
        std::perror("stack_check");
        return 2;
    }
    stack_low = static_cast<unsigned char*>(area) + guard;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, stack_low, stack_bytes);
    run r{argc, argv};
    pthread_t thread{};
    if (pthread_create(&thread, &attr, run_script, &r) != 0) {
        std::perror("stack_check");
        return 2;
    }
    pthread_join(thread, nullptr);

    std::multimap<std::size_t, std::string, std::greater<>> by_depth;
    for (const auto& [name, depth] : deepest) by_depth.emplace(depth, name);
    (void)std::fprintf(stderr, "stack_check: %zu exports ran on %zu bytes of stack; the deepest:\n", deepest.size(),
                       stack_bytes);
    int shown = 0;
    for (const auto& [depth, name] : by_depth)
        if (shown++ < 5) (void)std::fprintf(stderr, "  %-26s %6zu bytes\n", name.c_str(), depth);
    return r.result;
}

// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
