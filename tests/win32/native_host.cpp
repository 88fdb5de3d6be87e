// The call script's host on the build machine: the shared library opened by name, its exports looked up as a
// host looks them up, and called with each argument in a register or stack slot of its own.
#include "host_call.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <utility>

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

// The most arguments that an export takes.
constexpr std::size_t max_slots = 11;
using slots = std::array<slot, max_slots>;

template <std::size_t>
using slot_at = slot;

// Calls `fn` as a function of the first slots, one parameter for each index. What dlsym answers is a data
// pointer that holds the bits of a function pointer, as POSIX promises.
template <std::size_t... i>
std::uint32_t call_with(entry fn, const slots& s, std::index_sequence<i...> /*indices*/) {
    using function = std::uint32_t (*)(slot_at<i>...);
    return std::bit_cast<function>(fn)(s[i]...);
}

template <std::size_t count>
std::uint32_t call_first(entry fn, const slots& s) {
    return call_with(fn, s, std::make_index_sequence<count>{});
}

} // namespace

bool open_library(int /*argc*/, char** /*argv*/) {
    library = dlopen(STITCHCALC_SO, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) (void)std::fprintf(stderr, "script: %s\n", dlerror());
    return library != nullptr;
}

entry find_export(const char* name, int /*arg_bytes*/) { return dlsym(library, name); }

std::uint16_t call(entry fn, std::initializer_list<arg> args) {
    slots s{};
    const std::size_t n = args.size();
    if (n <= s.size()) std::transform(args.begin(), args.end(), s.begin(), widen);
    switch (n) {
    case 2: return static_cast<std::uint16_t>(call_first<2>(fn, s));
    case 3: return static_cast<std::uint16_t>(call_first<3>(fn, s));
    case 4: return static_cast<std::uint16_t>(call_first<4>(fn, s));
    case 5: return static_cast<std::uint16_t>(call_first<5>(fn, s));
    case 6: return static_cast<std::uint16_t>(call_first<6>(fn, s));
    case 7: return static_cast<std::uint16_t>(call_first<7>(fn, s));
    case 8: return static_cast<std::uint16_t>(call_first<8>(fn, s));
    case max_slots: return static_cast<std::uint16_t>(call_first<max_slots>(fn, s));
    default: (void)std::fprintf(stderr, "script: no native call with %zu arguments\n", n); std::abort();
    }
}

} // namespace sc::host
