// The call script's host on the build machine: the shared library opened by name, its exports looked up as a
// host looks them up, and called with each argument in a register or stack slot of its own.
#include "host_call.hpp"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace sc::host {
namespace {

void* library = nullptr;

using slot = std::uintptr_t;

// Every argument of an export is an integer or a pointer, so each takes one integer slot of the native
// convention, in order; a 16-bit value arrives extended, as the native compiler expects it.
slot widen(const arg& a) {
    if (a.k == arg::kind::half) return a.value & 0xFFFF;
    return a.value;
}

} // namespace

bool open_library(int, char**) {
    library = dlopen(STITCHCALC_SO, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) std::fprintf(stderr, "script: %s\n", dlerror());
    return library != nullptr;
}

entry find_export(const char* name, int) { return dlsym(library, name); }

std::uint16_t call(entry fn, std::initializer_list<arg> args) {
    slot s[12] = {};
    int n = 0;
    for (const arg& a : args) s[n++] = widen(a);
    const void* f = fn;
    std::uint32_t r = 0;
    switch (n) {
    case 2: r = reinterpret_cast<std::uint32_t (*)(slot, slot)>(f)(s[0], s[1]); break;
    case 3: r = reinterpret_cast<std::uint32_t (*)(slot, slot, slot)>(f)(s[0], s[1], s[2]); break;
    case 4: r = reinterpret_cast<std::uint32_t (*)(slot, slot, slot, slot)>(f)(s[0], s[1], s[2], s[3]); break;
    case 5:
        r = reinterpret_cast<std::uint32_t (*)(slot, slot, slot, slot, slot)>(f)(s[0], s[1], s[2], s[3], s[4]);
        break;
    case 6:
        r = reinterpret_cast<std::uint32_t (*)(slot, slot, slot, slot, slot, slot)>(f)(s[0], s[1], s[2], s[3], s[4],
                                                                                       s[5]);
        break;
    case 7:
        r = reinterpret_cast<std::uint32_t (*)(slot, slot, slot, slot, slot, slot, slot)>(f)(s[0], s[1], s[2], s[3],
                                                                                             s[4], s[5], s[6]);
        break;
    case 8:
        r = reinterpret_cast<std::uint32_t (*)(slot, slot, slot, slot, slot, slot, slot, slot)>(f)(
            s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
        break;
    case 11:
        r = reinterpret_cast<std::uint32_t (*)(slot, slot, slot, slot, slot, slot, slot, slot, slot, slot, slot)>(f)(
            s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10]);
        break;
    default: std::fprintf(stderr, "script: no native call with %d arguments\n", n); std::abort();
    }
    return static_cast<std::uint16_t>(r);
}

} // namespace sc::host
