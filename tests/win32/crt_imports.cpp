// msvcrt imports of the DLL, answered by the loader's C library. msvcrt and the 32-bit Linux C library agree on
// the cdecl convention for these functions (arguments on the stack, the caller removes them, doubles returned
// on the x87 stack); but a Windows caller aligns its stack to 4 bytes only, so every function goes through a
// wrapper that realigns it. The heap functions are left out on purpose: the library uses no heap, so a call
// to one of them stops the run.
#include "crt_imports.hpp"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define REALIGN __attribute__((force_align_arg_pointer))

namespace sc::host {
namespace {

// The transcendental functions are taken in extended precision and rounded once to double, which gives the
// correctly rounded result nearly always, as the native library does.
REALIGN double crt_sin(double x) { return static_cast<double>(sinl(x)); }
REALIGN double crt_cos(double x) { return static_cast<double>(cosl(x)); }
REALIGN double crt_tan(double x) { return static_cast<double>(tanl(x)); }
REALIGN double crt_asin(double x) { return static_cast<double>(asinl(x)); }
REALIGN double crt_acos(double x) { return static_cast<double>(acosl(x)); }
REALIGN double crt_atan(double x) { return static_cast<double>(atanl(x)); }
REALIGN double crt_atan2(double y, double x) { return static_cast<double>(atan2l(y, x)); }
REALIGN double crt_exp(double x) { return static_cast<double>(expl(x)); }
REALIGN double crt_log(double x) { return static_cast<double>(logl(x)); }
REALIGN double crt_log10(double x) { return static_cast<double>(log10l(x)); }
REALIGN double crt_pow(double x, double y) { return static_cast<double>(powl(x, y)); }
REALIGN double crt_hypot(double x, double y) { return static_cast<double>(hypotl(x, y)); }
REALIGN double crt_sqrt(double x) { return std::sqrt(x); }
REALIGN double crt_fabs(double x) { return std::fabs(x); }
REALIGN double crt_floor(double x) { return std::floor(x); }
REALIGN double crt_ceil(double x) { return std::ceil(x); }
REALIGN double crt_fmod(double x, double y) { return std::fmod(x, y); }
REALIGN int crt_abs(int x) { return std::abs(x); }
REALIGN long crt_labs(long x) { return std::labs(x); }

REALIGN void* crt_memcpy(void* d, const void* s, std::size_t n) { return std::memcpy(d, s, n); }
REALIGN void* crt_memmove(void* d, const void* s, std::size_t n) { return std::memmove(d, s, n); }
REALIGN void* crt_memset(void* d, int c, std::size_t n) { return std::memset(d, c, n); }
REALIGN int crt_memcmp(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n); }
REALIGN std::size_t crt_strlen(const char* s) { return std::strlen(s); }
REALIGN int crt_strcmp(const char* a, const char* b) { return std::strcmp(a, b); }
REALIGN int crt_strncmp(const char* a, const char* b, std::size_t n) { return std::strncmp(a, b, n); }
REALIGN char* crt_strcpy(char* d, const char* s) { return std::strcpy(d, s); }
REALIGN char* crt_strncpy(char* d, const char* s, std::size_t n) { return std::strncpy(d, s, n); }
REALIGN char* crt_strcat(char* d, const char* s) { return std::strcat(d, s); }

REALIGN std::FILE* crt_fopen(const char* path, const char* mode) { return std::fopen(path, mode); }
REALIGN int crt_fclose(std::FILE* f) { return std::fclose(f); }
REALIGN std::size_t crt_fread(void* p, std::size_t size, std::size_t n, std::FILE* f) {
    return std::fread(p, size, n, f);
}
REALIGN std::size_t crt_fwrite(const void* p, std::size_t size, std::size_t n, std::FILE* f) {
    return std::fwrite(p, size, n, f);
}
REALIGN int crt_fseek(std::FILE* f, long offset, int whence) { return std::fseek(f, offset, whence); }
REALIGN long crt_ftell(std::FILE* f) { return std::ftell(f); }
REALIGN void crt_rewind(std::FILE* f) { std::rewind(f); }
REALIGN int crt_fflush(std::FILE* f) { return std::fflush(f); }

REALIGN int crt_sprintf(char* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vsprintf(out, format, args);
    va_end(args);
    return n;
}
REALIGN int crt_snprintf(char* out, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(out, size, format, args);
    va_end(args);
    return n;
}
REALIGN int crt_vsnprintf(char* out, std::size_t size, const char* format, va_list args) {
    return std::vsnprintf(out, size, format, args);
}
// msvcrt's _itoa: the digits of `value` in `radix`, with a sign in base 10.
REALIGN char* crt_itoa(int value, char* out, int radix) {
    char digits[40];
    int n = 0;
    unsigned v = (radix == 10 && value < 0) ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[n++] = "0123456789abcdefghijklmnopqrstuvwxyz"[v % static_cast<unsigned>(radix)];
        v /= static_cast<unsigned>(radix);
    } while (v != 0);
    char* p = out;
    if (radix == 10 && value < 0) *p++ = '-';
    while (n > 0) *p++ = digits[--n];
    *p = '\0';
    return out;
}
REALIGN int crt_atoi(const char* s) { return std::atoi(s); }
REALIGN long crt_strtol(const char* s, char** end, int base) { return std::strtol(s, end, base); }

REALIGN void crt_abort() {
    std::fputs("loader: the DLL called abort\n", stderr);
    std::abort();
}
REALIGN int* crt_errno() { return &errno; }

struct crt_entry {
    const char* name;
    const void* fn;
};

#define CRT(name, fn)                                                                                                  \
    { name, reinterpret_cast<const void*>(&fn) }
const crt_entry crt_table[] = {
    CRT("sin", crt_sin),
    CRT("cos", crt_cos),
    CRT("tan", crt_tan),
    CRT("asin", crt_asin),
    CRT("acos", crt_acos),
    CRT("atan", crt_atan),
    CRT("atan2", crt_atan2),
    CRT("exp", crt_exp),
    CRT("log", crt_log),
    CRT("log10", crt_log10),
    CRT("pow", crt_pow),
    CRT("_hypot", crt_hypot),
    CRT("hypot", crt_hypot),
    CRT("sqrt", crt_sqrt),
    CRT("fabs", crt_fabs),
    CRT("floor", crt_floor),
    CRT("ceil", crt_ceil),
    CRT("fmod", crt_fmod),
    CRT("abs", crt_abs),
    CRT("labs", crt_labs),
    CRT("memcpy", crt_memcpy),
    CRT("memmove", crt_memmove),
    CRT("memset", crt_memset),
    CRT("memcmp", crt_memcmp),
    CRT("strlen", crt_strlen),
    CRT("strcmp", crt_strcmp),
    CRT("strncmp", crt_strncmp),
    CRT("strcpy", crt_strcpy),
    CRT("strncpy", crt_strncpy),
    CRT("strcat", crt_strcat),
    CRT("fopen", crt_fopen),
    CRT("fclose", crt_fclose),
    CRT("fread", crt_fread),
    CRT("fwrite", crt_fwrite),
    CRT("fseek", crt_fseek),
    CRT("ftell", crt_ftell),
    CRT("rewind", crt_rewind),
    CRT("fflush", crt_fflush),
    CRT("sprintf", crt_sprintf),
    CRT("_snprintf", crt_snprintf),
    CRT("snprintf", crt_snprintf),
    CRT("_vsnprintf", crt_vsnprintf),
    CRT("vsnprintf", crt_vsnprintf),
    CRT("_itoa", crt_itoa),
    CRT("atoi", crt_atoi),
    CRT("strtol", crt_strtol),
    CRT("abort", crt_abort),
    CRT("_errno", crt_errno),
};

} // namespace

const void* crt_function(const char* name) {
    for (const crt_entry& e : crt_table)
        if (std::strcmp(e.name, name) == 0) return e.fn;
    return nullptr;
}

} // namespace sc::host
