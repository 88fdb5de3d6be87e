// The buffers a host hands the library, each allocated at its exact size with nothing around it, so that the
// address sanitizer sees a read or write one byte past any of them; and the few checks the fuzz targets share.
#pragma once

#include <stitchcalc/stitchcalc.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace sc::fuzz {

// The stream buffer of the record-stream conversions and the pattern image.
inline constexpr std::size_t stream_bytes = SC_IMAGE_CAPACITY;
inline constexpr std::size_t file_header_bytes = sizeof(sc_image_header); // a pattern file begins with it
// What td_vu2uu copies: 8000 stitch records.
inline constexpr std::size_t compact_copy_bytes = 128000;
// The largest marks array of the record checks, and the one of td_kk2qq_chk.
inline constexpr std::size_t block_marks = SC_BLOCK_CAPACITY;
inline constexpr std::size_t stream_marks = 5000;

// A broken promise: says which and stops the run, so that libFuzzer keeps the input.
[[noreturn]] inline void broken(const char* export_name, const char* promise, std::uint16_t answer) {
    std::fprintf(stderr, "promise broken: %s %s (answer %u)\n", export_name, promise, answer);
    std::abort();
}

template <class T>
T* allocate(std::size_t count) {
    void* memory = std::calloc(count, sizeof(T));
    if (memory == nullptr) std::abort();
    return static_cast<T*>(memory);
}

// One set of a host's buffers: the five, the stream, the copy destination, the marks and the outputs of the
// look-ups. Never copied by value; copy_from copies the contents.
struct host {
    sc_stitch_record* stitches = allocate<sc_stitch_record>(SC_STITCH_CAPACITY);
    sc_correspondence_record* owners = allocate<sc_correspondence_record>(SC_STITCH_CAPACITY);
    sc_block_record* blocks = allocate<sc_block_record>(SC_BLOCK_CAPACITY);
    sc_point* points = allocate<sc_point>(SC_POINT_CAPACITY);
    sc_pattern_header* header = allocate<sc_pattern_header>(1);
    std::uint8_t* stream = allocate<std::uint8_t>(stream_bytes);
    sc_stitch_record* copy = allocate<sc_stitch_record>(compact_copy_bytes / sizeof(sc_stitch_record));
    std::uint16_t* marks = allocate<std::uint16_t>(block_marks);
    std::uint16_t* stream_check_marks = allocate<std::uint16_t>(stream_marks);
    // Replacement records of tkx_kukan_mod: as many as the point list has pairs.
    sc_block_record* replacement = allocate<sc_block_record>(SC_POINT_CAPACITY);
    // The scalar outputs of the look-ups and of the conversions.
    std::uint16_t outputs[8] = {};
    std::uint32_t length = 0;

    host() = default;
    host(const host&) = delete;
    host& operator=(const host&) = delete;
    ~host() {
        for (void* p : {static_cast<void*>(stitches), static_cast<void*>(owners), static_cast<void*>(blocks),
                        static_cast<void*>(points), static_cast<void*>(header), static_cast<void*>(stream),
                        static_cast<void*>(copy), static_cast<void*>(marks), static_cast<void*>(stream_check_marks),
                        static_cast<void*>(replacement)})
            std::free(p);
    }

    // Applies `f(pointer, bytes)` to every buffer of this set and the same one of `other`.
    template <class F>
    void each_buffer(host& other, F f) {
        f(stitches, other.stitches, SC_STITCH_CAPACITY * sizeof(sc_stitch_record));
        f(owners, other.owners, SC_STITCH_CAPACITY * sizeof(sc_correspondence_record));
        f(blocks, other.blocks, SC_BLOCK_CAPACITY * sizeof(sc_block_record));
        f(points, other.points, SC_POINT_CAPACITY * sizeof(sc_point));
        f(header, other.header, sizeof(sc_pattern_header));
        f(stream, other.stream, stream_bytes);
        f(copy, other.copy, compact_copy_bytes);
        f(marks, other.marks, block_marks * sizeof(std::uint16_t));
        f(stream_check_marks, other.stream_check_marks, stream_marks * sizeof(std::uint16_t));
        f(replacement, other.replacement, SC_POINT_CAPACITY * sizeof(sc_block_record));
        f(outputs, other.outputs, sizeof outputs);
        f(&length, &other.length, sizeof length);
    }

    void copy_from(host& other) {
        each_buffer(other, [](void* to, const void* from, std::size_t n) { std::memcpy(to, from, n); });
    }

    bool same_as(host& other) {
        bool same = true;
        each_buffer(other, [&](const void* a, const void* b, std::size_t n) { same = same && !std::memcmp(a, b, n); });
        return same;
    }

    void clear() {
        each_buffer(*this, [](void* to, const void*, std::size_t n) { std::memset(to, 0, n); });
    }

    std::uint16_t rebuild() { return td_qq2qu_Making(stitches, owners, blocks, points, header, 0); }
};

// The part of a pattern that the promises speak of: the blocks up to the end block, the stitch list, the
// correspondence table and both counts, as the editing promise tests state them.
inline bool same_pattern(const host& a, const host& b) {
    const sc_pattern_header& ha = *a.header;
    const sc_pattern_header& hb = *b.header;
    if (ha.stitch_count != hb.stitch_count || ha.block_count != hb.block_count) return false;
    const auto records = [](std::int16_t count, std::size_t capacity) {
        return count < 0 ? std::size_t{0}
                         : (static_cast<std::size_t>(count) > capacity ? capacity : std::size_t(count));
    };
    const std::size_t stitches = records(ha.stitch_count, SC_STITCH_CAPACITY);
    const std::size_t blocks = records(ha.block_count, SC_BLOCK_CAPACITY);
    return !std::memcmp(a.blocks, b.blocks, blocks * sizeof(sc_block_record)) &&
           !std::memcmp(a.stitches, b.stitches, stitches * sizeof(sc_stitch_record)) &&
           !std::memcmp(a.owners, b.owners, stitches * sizeof(sc_correspondence_record));
}

// Where two patterns part, for the report of a broken promise.
inline void print_difference(const host& a, const host& b) {
    std::fprintf(stderr, "counts %d/%d and %d/%d\n", a.header->stitch_count, a.header->block_count,
                 b.header->stitch_count, b.header->block_count);
    const auto first = [](const char* what, const void* x, const void* y, std::size_t records, std::size_t size) {
        for (std::size_t i = 0; i < records; ++i)
            if (std::memcmp(static_cast<const char*>(x) + i * size, static_cast<const char*>(y) + i * size, size)) {
                std::fprintf(stderr, "%s differ from record %zu\n", what, i);
                for (std::size_t k = i > 2 ? i - 2 : 0; k < i + 3 && k < records; ++k) {
                    std::fprintf(stderr, "  %zu ", k);
                    for (std::size_t c = 0; c < size; ++c)
                        std::fprintf(stderr, "%02x", static_cast<const unsigned char*>(x)[k * size + c]);
                    std::fprintf(stderr, "  ");
                    for (std::size_t c = 0; c < size; ++c)
                        std::fprintf(stderr, "%02x", static_cast<const unsigned char*>(y)[k * size + c]);
                    std::fprintf(stderr, "\n");
                }
                return;
            }
    };
    for (int i = 0; i < 8; ++i) {
        const auto* x = reinterpret_cast<const unsigned char*>(&a.blocks[i]);
        const auto* y = reinterpret_cast<const unsigned char*>(&b.blocks[i]);
        for (int k = 0; k < 16; ++k) std::fprintf(stderr, "%02x", x[k]);
        std::fprintf(stderr, "  ");
        for (int k = 0; k < 16; ++k) std::fprintf(stderr, "%02x", y[k]);
        std::fprintf(stderr, "\n");
    }
    first("blocks", a.blocks, b.blocks, SC_BLOCK_CAPACITY, sizeof(sc_block_record));
    first("stitches", a.stitches, b.stitches, SC_STITCH_CAPACITY, sizeof(sc_stitch_record));
    first("owners", a.owners, b.owners, SC_STITCH_CAPACITY, sizeof(sc_correspondence_record));
}

// The blocks and stitch records of a pattern, for tracing a broken promise.
inline void print_pattern(const char* title, const host& a, int records) {
    std::fprintf(stderr, "%s: %d stitches, %d blocks\n", title, a.header->stitch_count, a.header->block_count);
    for (int i = 0; i < records; ++i) {
        const auto* x = reinterpret_cast<const unsigned char*>(&a.blocks[i]);
        const auto* y = reinterpret_cast<const unsigned char*>(&a.stitches[i]);
        std::fprintf(stderr, "%3d ", i);
        for (int k = 0; k < 16; ++k) std::fprintf(stderr, "%02x", x[k]);
        std::fprintf(stderr, "  ");
        for (int k = 0; k < 16; ++k) std::fprintf(stderr, "%02x", y[k]);
        std::fprintf(stderr, "\n");
    }
}

// The needle points alone: the stitch list and its count.
inline bool same_stitches(const host& a, const host& b) {
    const std::int16_t count = a.header->stitch_count;
    if (count != b.header->stitch_count) return false;
    const std::size_t n =
        count < 0 ? 0 : static_cast<std::size_t>(count > SC_STITCH_CAPACITY ? SC_STITCH_CAPACITY : count);
    return !std::memcmp(a.stitches, b.stitches, n * sizeof(sc_stitch_record));
}

} // namespace sc::fuzz
