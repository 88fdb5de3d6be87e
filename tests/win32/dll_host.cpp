// The call script's host for stitchcalc.dll: a small loader for a 32-bit Windows DLL on 32-bit Linux.
//
// It maps the image at its preferred base (relocating it when that address is taken), points the msvcrt
// imports at the loader's C library and every other import at a stub that stops the run with the import's
// name, and finds the exports by their decorated names "_name@N". The entry point is not run: the library has
// no dynamic initialiser and nothing of it runs at load time.
#include "crt_imports.hpp"
#include "host_call.hpp"

#include <sys/mman.h>

#include <strings.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

extern "C" std::uint32_t stdcall_call(const void* fn, const std::uint32_t* slots, int count, std::int32_t* bytes_left,
                                      std::uint32_t* clobbered);

namespace sc::host {
namespace {

// The parts of the PE format that the loader reads.
#pragma pack(push, 1)
struct file_header {
    std::uint16_t machine, section_count;
    std::uint32_t time_stamp, symbol_table, symbol_count;
    std::uint16_t optional_header_size, characteristics;
};
struct data_directory {
    std::uint32_t rva, size;
};
struct optional_header {
    std::uint16_t magic;
    std::uint8_t linker_major, linker_minor;
    std::uint32_t code_size, data_size, bss_size, entry_point, code_base, data_base, image_base;
    std::uint32_t section_alignment, file_alignment;
    std::uint16_t versions[6];
    std::uint32_t win32_version, image_size, headers_size, checksum;
    std::uint16_t subsystem, dll_characteristics;
    std::uint32_t stack_reserve, stack_commit, heap_reserve, heap_commit, loader_flags, directory_count;
    data_directory directories[16];
};
struct section_header {
    char name[8];
    std::uint32_t virtual_size, rva, raw_size, raw_offset, relocations, line_numbers;
    std::uint16_t relocation_count, line_number_count;
    std::uint32_t characteristics;
};
struct export_directory {
    std::uint32_t characteristics, time_stamp;
    std::uint16_t major, minor;
    std::uint32_t name, ordinal_base, function_count, name_count, functions, names, ordinals;
};
struct import_descriptor {
    std::uint32_t lookup_table, time_stamp, forwarder_chain, name, address_table;
};
#pragma pack(pop)

constexpr std::uint16_t machine_i386 = 0x14C;
constexpr std::uint16_t pe32_magic = 0x10B;
constexpr int export_entry = 0, import_entry = 1, relocation_entry = 5;
constexpr std::uint32_t import_by_ordinal = 0x80000000;
constexpr int relocation_highlow = 3;

unsigned char* image = nullptr;
const optional_header* headers = nullptr;

[[noreturn]] void fail(const char* what, const char* detail = "") {
    std::fprintf(stderr, "loader: %s%s\n", what, detail);
    std::exit(2);
}

template <class T>
T* at(std::uint32_t rva) {
    return reinterpret_cast<T*>(image + rva);
}

// Stubs for the imports the loader does not supply: each one stops the run, naming the import.
constexpr int stub_count = 256;
const char* stub_names[stub_count];
template <int I>
void unresolved_import() {
    std::fprintf(stderr, "loader: the DLL called its import %s\n", stub_names[I]);
    std::abort();
}
template <int... I>
constexpr auto make_stubs(std::integer_sequence<int, I...>) {
    return std::array<void (*)(), sizeof...(I)>{&unresolved_import<I>...};
}
const auto stubs = make_stubs(std::make_integer_sequence<int, stub_count>{});
int stubs_used = 0;

const void* stub_for(const char* dll, const char* name) {
    if (stubs_used == stub_count) fail("too many unresolved imports");
    static char names[stub_count][96];
    std::snprintf(names[stubs_used], sizeof names[0], "%s!%s", dll, name);
    stub_names[stubs_used] = names[stubs_used];
    return reinterpret_cast<const void*>(stubs[static_cast<std::size_t>(stubs_used++)]);
}

bool same_dll(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

void resolve_imports() {
    const data_directory& dir = headers->directories[import_entry];
    if (dir.size == 0) return;
    for (auto* d = at<import_descriptor>(dir.rva); d->name != 0; ++d) {
        const char* dll = at<const char>(d->name);
        const bool crt = same_dll(dll, "msvcrt.dll");
        if (!crt && !same_dll(dll, "KERNEL32.dll")) fail("the DLL imports from ", dll);
        auto* lookup = at<std::uint32_t>(d->lookup_table != 0 ? d->lookup_table : d->address_table);
        auto* slot = at<std::uint32_t>(d->address_table);
        for (; *lookup != 0; ++lookup, ++slot) {
            char ordinal[16];
            const char* name = ordinal;
            if (*lookup & import_by_ordinal)
                std::snprintf(ordinal, sizeof ordinal, "#%u", *lookup & 0xFFFF);
            else
                name = at<const char>(*lookup + 2);
            const void* fn = crt ? crt_function(name) : nullptr;
            if (fn == nullptr) fn = stub_for(dll, name);
            *slot = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(fn));
        }
    }
}

void relocate(std::uint32_t delta) {
    const data_directory& dir = headers->directories[relocation_entry];
    if (dir.size == 0) fail("the DLL cannot be mapped at its base and has no relocations");
    for (std::uint32_t offset = 0; offset < dir.size;) {
        const auto* block = at<const std::uint32_t>(dir.rva + offset);
        const std::uint32_t page = block[0], bytes = block[1];
        const auto* entries = reinterpret_cast<const std::uint16_t*>(block + 2);
        for (std::uint32_t i = 0; i < (bytes - 8) / 2; ++i)
            if (entries[i] >> 12 == relocation_highlow) *at<std::uint32_t>(page + (entries[i] & 0xFFF)) += delta;
        offset += bytes;
    }
}

void load(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) fail("cannot open ", path);
    std::vector<unsigned char> file;
    unsigned char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) file.insert(file.end(), buffer, buffer + n);
    std::fclose(f);

    std::uint32_t pe = 0;
    if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z') fail("not a DLL: ", path);
    std::memcpy(&pe, &file[0x3C], 4);
    if (pe + 24 + sizeof(optional_header) > file.size() || std::memcmp(&file[pe], "PE\0\0", 4) != 0)
        fail("not a PE image: ", path);
    file_header fh;
    std::memcpy(&fh, &file[pe + 4], sizeof fh);
    optional_header oh;
    std::memcpy(&oh, &file[pe + 24], sizeof oh);
    if (fh.machine != machine_i386 || oh.magic != pe32_magic) fail("not a 32-bit x86 DLL: ", path);

    void* want = reinterpret_cast<void*>(static_cast<std::uintptr_t>(oh.image_base));
    void* got = mmap(want, oh.image_size, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (got == MAP_FAILED) fail("cannot map the image");
    image = static_cast<unsigned char*>(got);
    std::memcpy(image, file.data(), oh.headers_size);
    headers = at<const optional_header>(pe + 24);
    const auto* sections = at<const section_header>(pe + 24 + fh.optional_header_size);
    for (int i = 0; i < fh.section_count; ++i) {
        const section_header& s = sections[i];
        const std::uint32_t raw = s.raw_size < s.virtual_size || s.virtual_size == 0 ? s.raw_size : s.virtual_size;
        if (s.raw_offset + raw > file.size()) fail("a section lies outside the file");
        std::memcpy(image + s.rva, file.data() + s.raw_offset, raw);
    }
    if (got != want) relocate(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(got)) - oh.image_base);
    resolve_imports();
}

} // namespace

bool open_library(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s stitchcalc.dll\n", argv[0]);
        return false;
    }
    load(argv[1]);
    return true;
}

entry find_export(const char* name, int arg_bytes) {
    char decorated[128];
    std::snprintf(decorated, sizeof decorated, "_%s@%d", name, arg_bytes);
    const data_directory& dir = headers->directories[export_entry];
    if (dir.size == 0) return nullptr;
    const auto* exports = at<const export_directory>(dir.rva);
    const auto* names = at<const std::uint32_t>(exports->names);
    const auto* ordinals = at<const std::uint16_t>(exports->ordinals);
    const auto* functions = at<const std::uint32_t>(exports->functions);
    for (std::uint32_t i = 0; i < exports->name_count; ++i)
        if (std::strcmp(at<const char>(names[i]), decorated) == 0) return at<const void>(functions[ordinals[i]]);
    return nullptr;
}

std::uint16_t call(entry fn, std::initializer_list<arg> args) {
    std::uint32_t slots[16];
    int n = 0;
    for (const arg& a : args) {
        const auto v = static_cast<std::uint32_t>(a.value);
        // Rubbish in the upper half of every 16-bit argument.
        slots[n++] = a.k == arg::kind::half ? (v & 0xFFFF) | 0xDEAD0000 : v;
    }
    std::int32_t bytes_left = 0;
    std::uint32_t clobbered = 0;
    const std::uint32_t r = stdcall_call(fn, slots, n, &bytes_left, &clobbered);
    if (bytes_left != 0) {
        std::fprintf(stderr, "loader: an export left %d bytes on the stack\n", bytes_left);
        std::exit(3);
    }
    if (clobbered != 0) {
        std::fprintf(stderr, "loader: an export did not keep the registers %#x (ebx, esi, edi, ebp)\n", clobbered);
        std::exit(3);
    }
    return static_cast<std::uint16_t>(r);
}

} // namespace sc::host
