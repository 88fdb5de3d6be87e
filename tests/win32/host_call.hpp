// How the call script reaches the library: by the export's name, with every argument in its own slot, the way
// a Windows host calls the DLL. The native host looks the names up in libstitchcalc.so; the loader finds the
// decorated names in stitchcalc.dll and calls them as stdcall.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace sc::host {

// One argument slot. A 16-bit value travels in the low half of its slot; the loader fills the upper half with
// rubbish, since the library must not read it.
struct arg {
    enum class kind { pointer, half, word };
    kind k;
    std::uintptr_t value;
};

inline arg ptr(const void* p) { return {arg::kind::pointer, reinterpret_cast<std::uintptr_t>(p)}; }
inline arg u16(std::uint16_t v) { return {arg::kind::half, v}; }
inline arg i16(std::int16_t v) { return {arg::kind::half, static_cast<std::uint16_t>(v)}; }
inline arg u32(std::uint32_t v) { return {arg::kind::word, v}; }

using entry = const void*;

// Opens the library named on the command line (the loader) or built beside the script (native); answers false
// with a message on stderr when it cannot.
bool open_library(int argc, char** argv);
// The export `name`, taking `arg_bytes` bytes of arguments; nullptr when the library has none.
entry find_export(const char* name, int arg_bytes);
// Calls an export and answers the low 16 bits of its result. The loader also checks that the export removed its
// arguments from the stack and kept the registers that a callee must keep, and stops the run when not.
std::uint16_t call(entry fn, std::initializer_list<arg> args);

} // namespace sc::host
