// A fixed sequence of export calls on patterns of every kind, printing for each call its result and a digest of
// the five host buffers. The native build and the DLL run by the loader must print the same lines.
#include "host_call.hpp"
#include "support/pattern.hpp"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using namespace sc::test;
namespace host = sc::host;

// FNV-1a over a buffer.
std::uint64_t digest(const void* data, std::size_t bytes) {
    std::uint64_t h = 0xcbf29ce484222325;
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 0x100000001b3;
    return h;
}

host::entry qq2qu = nullptr;
int failures = 0;

host::entry need(const char* name, int arg_bytes) {
    const host::entry fn = host::find_export(name, arg_bytes);
    if (fn == nullptr) {
        std::printf("missing %s@%d\n", name, arg_bytes);
        ++failures;
    }
    return fn;
}

void report(const char* step, std::uint16_t result, pattern& p) {
    std::printf(
        "%-28s result %3u  stitches %5d  blocks %5d  %016llx %016llx %016llx %016llx %016llx\n", step, result,
        p.stitch_count(), p.block_count(),
        static_cast<unsigned long long>(digest(&p.stitch_at(0), SC_STITCH_CAPACITY * sizeof(sc_stitch_record))),
        static_cast<unsigned long long>(digest(&p.owner_at(0), SC_STITCH_CAPACITY * sizeof(sc_correspondence_record))),
        static_cast<unsigned long long>(digest(&p.block_at(0), SC_BLOCK_CAPACITY * sizeof(sc_block_record))),
        static_cast<unsigned long long>(digest(&p.point_at(0), SC_POINT_CAPACITY * sizeof(sc_point))),
        static_cast<unsigned long long>(digest(&p.header(), sizeof(sc_pattern_header))));
}

// td_qq2qu_Making on the pattern's buffers, twice: a rebuild of its own result must change nothing.
void make(const char* step, pattern& p) {
    if (qq2qu == nullptr) return;
    const auto run = [&] {
        return host::call(qq2qu, {host::ptr(&p.stitch_at(0)), host::ptr(&p.owner_at(0)), host::ptr(&p.block_at(0)),
                                  host::ptr(&p.point_at(0)), host::ptr(&p.header()), host::u32(0x5A5A5A5A)});
    };
    report(step, run(), p);
    char again[64];
    std::snprintf(again, sizeof again, "%s again", step);
    report(again, run(), p);
}

void end_and_make(const char* step, pattern p) {
    p.function(SC_CODE_END_OF_PATTERN);
    make(step, p);
}

void conversions() {
    end_and_make("feed and line", pattern{}.feed(50, 0).line(100, 0, pitch(25)));
    end_and_make("single stitches", pattern{}.stitch(10, 0).stitch(0, -7, speed{0x40}).stitch(120, 160));
    end_and_make("long feed", pattern{}.feed(1000, -731).line(-3, 301, pitch(30)));
    end_and_make("arc", pattern{}.feed(20, 20).arc({100, 100}, {100, -100}, pitch(12)));
    end_and_make("arc zigzag", pattern{}.arc({60, 30}, {60, -30}, pitch(8), zigzag{2, 10, 6}));
    end_and_make("circle", pattern{}.circle({200, 0}, {-100, 173}, pitch(15)));
    end_and_make("circle overlap", pattern{}.circle({200, 0}, {-100, 173}, pitch(15), overlap{4, 3}));
    end_and_make("smooth curve",
                 pattern{}.smooth_curve({{100, 40}, {80, -60}, {50, 90, corner}, {-40, 30}}, pitch(10)));
    end_and_make("polyline", pattern{}.polyline({{100, 0}, {0, 100, corner}, {-100, 0}}, pitch(20)));
    end_and_make("closed polyline", pattern{}.polyline({{100, 0}, {0, 100}, {-100, 0}, {2, -99}}, pitch(20),
                                                       start_backtack{4, 2}, end_backtack{2, 3}));
    end_and_make("even-pitch curve", pattern{}.even_curve({{60, 0}, {100, 100}, {-30, 70}}, pitch(9)));
    for (int type = 0; type < 4; ++type) {
        char step[32];
        std::snprintf(step, sizeof step, "line zigzag %d", type);
        end_and_make(step, pattern{}.line(157, 43, pitch(11), zigzag{type, 12, 7}));
    }
    end_and_make("line offset", pattern{}.line(200, 50, pitch(20), offset{15}));
    end_and_make("polyline offset", pattern{}.polyline({{100, 0}, {0, 100, corner}}, pitch(20), offset{-12}));
    end_and_make("multiple", pattern{}.line(150, 0, pitch(30), multiple{3, 10}));
    end_and_make("back and forth joined", pattern{}.line(150, 0, pitch(30), back_and_forth{4, -8, joined}));
    end_and_make("function codes", pattern{}
                                       .line(60, 0, pitch(20))
                                       .function(2)
                                       .feed(40, 40)
                                       .function(25, 3, 200)
                                       .function(28, 1, 2)
                                       .function(29, 3)
                                       .code19({1, 2, 3, 4, 5, 6, 7})
                                       .pending_value(77)
                                       .line(0, 80, pitch(20)));
    end_and_make("speed and quality",
                 pattern{}.line(90, 0, pitch(30), speed{0x60}, quality{{9, 8, 0x21, 6, 0x13, 4, {3, 2}}}));

    // Failures: no stitch, pitch out of range, an overlap where none is allowed, an unterminated shape.
    end_and_make("no stitch", pattern{}.feed(10, 10));
    end_and_make("pitch 0", pattern{}.line(100, 0, pitch(0)));
    end_and_make("pitch 201", pattern{}.line(100, 0, pitch(201)));
    end_and_make("arc overlap", pattern{}.arc({60, 30}, {60, -30}, pitch(8), overlap{2, 2}));
    pattern open_polyline;
    open_polyline.line(10, 0, pitch(5));
    sc_block_record unterminated{};
    unterminated.head = SC_BLOCK_MOVEMENT | SC_BLOCK_STITCH | SC_KIND_POLYLINE;
    unterminated.code = 1;
    unterminated.body.movement.pitch = 10;
    unterminated.body.movement.dx = 30;
    open_polyline.block(unterminated);
    make("unterminated polyline", open_polyline);

    // The whole block buffer: no end block and no empty record left for one.
    pattern full;
    for (int n = 1; n < SC_BLOCK_CAPACITY; ++n) full.line(3, 1, pitch(5));
    make("full block buffer", full);

    // 19000 one-stitch lines with a code 2 and a feed every 50 blocks.
    pattern large;
    for (int n = 1; n <= 19000; ++n) {
        large.line(7, 2, pitch(20));
        if (n % 50 == 0) large.function(2).feed(5, -3);
    }
    end_and_make("19000 blocks", large);
}

// Calls an export on the pattern's five buffers followed by `extra`.
template <class... Extra>
std::uint16_t call_on(host::entry fn, pattern& p, Extra... extra) {
    return host::call(fn, {host::ptr(&p.stitch_at(0)), host::ptr(&p.owner_at(0)), host::ptr(&p.block_at(0)),
                           host::ptr(&p.point_at(0)), host::ptr(&p.header()), extra...});
}

void report_bytes(const char* step, std::uint16_t result, const void* data, std::size_t bytes) {
    std::printf("%-28s result %5u  bytes %7zu  %016llx\n", step, result, bytes,
                static_cast<unsigned long long>(digest(data, bytes)));
}

// A record stream: its 64-byte header, an unread record 0, then the records, most significant byte first or
// last; the buffer has room for the image written over it.
struct stream {
    bool big_endian;
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(720080);
    std::size_t at = 72;

    explicit stream(bool be) : big_endian(be) {
        const char id[] = {'S', 'C', '1'};
        std::memcpy(bytes.data(), id, 3);
        bytes[6] = 9;
        for (std::size_t i = 16; i < 32; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
        for (std::size_t i = 32; i < 40; ++i) bytes[i] = static_cast<std::uint8_t>('a' + i - 32);
        bytes[42] = 1;
        bytes[43] = 2;
    }
    void word(std::size_t offset, int v) {
        const auto u = static_cast<std::uint16_t>(v);
        bytes[offset] = static_cast<std::uint8_t>(big_endian ? u >> 8 : u);
        bytes[offset + 1] = static_cast<std::uint8_t>(big_endian ? u : u >> 8);
    }
    stream& move(std::uint8_t b0, std::uint8_t b1, std::uint8_t pitch, int dx, int dy) {
        bytes[at] = b0;
        bytes[at + 1] = b1;
        bytes[at + 3] = pitch;
        word(at + 4, dx);
        word(at + 6, dy);
        at += 8;
        return *this;
    }
    stream& control(std::uint8_t code, std::uint8_t b2 = 0, std::uint8_t b3 = 0) {
        bytes[at] = 1;
        bytes[at + 1] = code;
        bytes[at + 2] = b2;
        bytes[at + 3] = b3;
        at += 8;
        return *this;
    }
};

stream sample_stream(bool big_endian) {
    stream s(big_endian);
    s.move(0x88, 0, 120, 40, -20)
        .move(0xC8, 0, 25, 100, 0)
        .control(42, 0xF6)
        .move(0xD8, 1, 20, 0, 60)
        .move(0xD8, 0, 20, -50, 10)
        .control(2)
        .move(0x88, 0, 120, -90, -50)
        .move(0xC4, 0, 0, 12, 5)
        .control(31);
    return s;
}

void streams() {
    const struct {
        const char* name;
        bool big_endian;
    } kinds[] = {{"td_kk2qq_byte", true}, {"td_kk2qq_byte_20000Block", true}, {"td_wv2qq_byte", false}};
    for (const auto& kind : kinds) {
        const host::entry fn = need(kind.name, 28);
        if (fn == nullptr) continue;
        pattern p;
        stream s = sample_stream(kind.big_endian);
        std::uint32_t length = 0;
        const std::uint16_t r = call_on(fn, p, host::ptr(s.bytes.data()), host::ptr(&length));
        report(kind.name, r, p);
        report_bytes("  image", r, s.bytes.data(), length);
        stream open(kind.big_endian);
        open.move(0xC8, 0, 25, 100, 0);
        report(kind.name, call_on(fn, p, host::ptr(open.bytes.data()), host::ptr(&length)), p);
    }
}

// A compact list: code byte, parameter and two sign-and-magnitude move bytes per record.
void compact_lists() {
    const host::entry to_blocks = need("td_uu_vu2k", 24);
    const host::entry copy_out = need("td_vu2uu", 12);
    if (to_blocks == nullptr || copy_out == nullptr) return;
    const std::uint8_t records[][4] = {{3, 0, 10, 0},   {3, 0, 10, 0},  {3, 0, 0, 10}, {0x21, 0, 5, 0x85},
                                       {1, 0, 0x81, 2}, {1, 0, 0, 0},   {6, 0, 0, 0},  {3, 0, 0x8A, 0},
                                       {3, 0, 0x8A, 1}, {1, 0, 30, 30}, {20, 0, 0, 0}, {31, 0, 0, 0}};
    for (const std::int16_t mode : {std::int16_t{0}, std::int16_t{16}}) {
        pattern p;
        std::memcpy(&p.stitch_at(0), records, sizeof records);
        p.header().stitch_count = static_cast<std::int16_t>(std::size(records));
        report(mode == 0 ? "td_uu_vu2k" : "td_uu_vu2k mode 16", call_on(to_blocks, p, host::i16(mode)), p);
        std::vector<sc_stitch_record> copy(8000);
        sc_pattern_header header{};
        const std::uint16_t r = host::call(copy_out, {host::u32(0), host::ptr(copy.data()), host::ptr(&header)});
        report_bytes("  td_vu2uu", r, copy.data(), copy.size() * sizeof(sc_stitch_record));
    }
}

void record_checks() {
    pattern p;
    p.feed(20, 0).line(60, 0, pitch(20)).function(9).function(28, 2).function(28, 3).function(SC_CODE_END_OF_PATTERN);
    std::vector<std::uint16_t> marks(SC_BLOCK_CAPACITY);
    if (const host::entry fn = need("td_QBlockData_chk", 12)) {
        const std::uint16_t r =
            host::call(fn, {host::ptr(&p.block_at(1)), host::ptr(&p.header()), host::ptr(marks.data())});
        report_bytes("td_QBlockData_chk", r, marks.data(), marks.size() * 2);
    }
    if (const host::entry fn = need("td_kk2qq_chk", 16)) {
        stream s = sample_stream(true);
        s.control(42, 100).control(42, 100).control(42, 50).control(19);
        p.header().block_count = 14;
        const std::uint16_t r = host::call(fn, {host::ptr(s.bytes.data() + 72), host::ptr(&p.header()),
                                                host::u32(0xDEADBEEF), host::ptr(marks.data())});
        report_bytes("td_kk2qq_chk", r, marks.data(), 5000 * 2);
    }
    if (const host::entry fn = need("tkx_codechk", 20)) {
        pattern codes;
        codes.feed(10, 0).function(25, 2, 1).line(40, 0, pitch(20)).function(12).function(6).function(25, 0, 0);
        codes.function(SC_CODE_END_OF_PATTERN);
        (void)call_on(qq2qu, codes, host::u32(0));
        const std::uint16_t r =
            host::call(fn, {host::ptr(&codes.stitch_at(0)), host::ptr(&codes.header()), host::u16(0),
                            host::i16(static_cast<std::int16_t>(codes.stitch_count())), host::ptr(marks.data())});
        report_bytes("tkx_codechk", r, marks.data(), marks.size() * 2);
    }
    if (const host::entry fn = need("tkx_1ku_2_1k", 8)) {
        const sc_stitch_record stitch{0x41, 0, 7, 5, -3, {}};
        sc_block_record block{};
        report_bytes("tkx_1ku_2_1k", host::call(fn, {host::ptr(&stitch), host::ptr(&block)}), &block, sizeof block);
    }
    if (const host::entry fn = need("tkx_memcpy", 12)) {
        std::array<std::uint8_t, 32> bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
        const std::uint16_t r = host::call(fn, {host::ptr(bytes.data() + 3), host::ptr(bytes.data()), host::u32(20)});
        report_bytes("tkx_memcpy", r, bytes.data(), bytes.size());
    }
    if (const host::entry fn = need("tdarcrck", 20)) {
        const std::int16_t cases[][5] = {{10, 0, 20, 0, 1}, {10, 10, 20, 0, 10}, {10, 10, 20, 0, 11}, {-7, 3, 5, 9, 4}};
        for (const auto& c : cases) {
            const std::uint16_t r =
                host::call(fn, {host::i16(c[0]), host::i16(c[1]), host::i16(c[2]), host::i16(c[3]), host::i16(c[4])});
            std::printf("%-28s result %5u\n", "tdarcrck", r);
        }
    }
    if (const host::entry fn = need("td_kk2vv_byte", 32)) {
        const std::uint16_t r = host::call(fn, {host::u32(1), host::u32(2), host::u32(3), host::u32(4), host::u32(5),
                                                host::u32(6), host::u32(7), host::u32(8)});
        std::printf("%-28s result %5u\n", "td_kk2vv_byte", r);
    }
}

void drawing_merges() {
    if (const host::entry fn = need("tkx_kdate_merge", 24)) {
        pattern p;
        p.feed(30, 0).stitch(20, 0).stitch(15, 10).stitch(10, 20).function(2).stitch(40, 0).stitch(8, -8).function(
            SC_CODE_END_OF_PATTERN);
        report("tkx_kdate_merge pitch 0", call_on(fn, p, host::i16(30)), p);
        pattern q;
        q.feed(30, 0).line(20, 0, pitch(200)).line(15, 10, pitch(200)).line(10, 20, pitch(200)).function(2);
        q.line(40, 0, pitch(200)).line(8, -8, pitch(200)).function(SC_CODE_END_OF_PATTERN);
        report("tkx_kdate_merge", call_on(fn, q, host::i16(30)), q);
    }
    if (const host::entry fn = need("tkx_dxf_kdate_merge", 28)) {
        pattern p;
        std::vector<std::uint8_t> image(80 + 6 * 16);
        image[5] = static_cast<std::uint8_t>(6 * 16);
        const auto put = [&](int slot, std::initializer_list<int> bytes) {
            int i = 0;
            for (const int b : bytes)
                image[80 + static_cast<std::size_t>(slot) * 16 + static_cast<std::size_t>(i++)] =
                    static_cast<std::uint8_t>(b);
        };
        put(1, {0x88, 0, 0, 120, 0, 50, 0, 0});
        put(2, {0xC4, 0, 0, 200, 0, 20, 0, 5});
        put(3, {0xC4, 0, 0, 200, 0, 18, 0xFF, 0xF6});
        put(4, {0xC4, 0, 0, 200, 0, 90, 0, 0});
        put(5, {1, 31});
        report("tkx_dxf_kdate_merge", call_on(fn, p, host::ptr(image.data()), host::u16(25)), p);
        report_bytes("  image", 0, image.data(), image.size());
    }
}

// A pattern image saved as a file and read back; the file sits in the build tree.
void pattern_files() {
    const host::entry convert = need("td_kk2qq_byte", 28);
    const host::entry reload = need("fGet_Udat", 24);
    if (convert == nullptr || reload == nullptr) return;
    pattern p;
    stream s = sample_stream(true);
    std::uint32_t length = 0;
    (void)call_on(convert, p, host::ptr(s.bytes.data()), host::ptr(&length));
    const char* path = "build/script-pattern.dat";
    if (std::FILE* f = std::fopen(path, "wb")) {
        std::fwrite(s.bytes.data(), 1, length, f);
        std::fclose(f);
    }
    pattern q;
    report("fGet_Udat", call_on(reload, q, host::ptr(path)), q);
    std::vector<std::uint8_t> file(length);
    if (std::FILE* f = std::fopen(path, "rb")) {
        file.resize(std::fread(file.data(), 1, file.size(), f));
        std::fclose(f);
    }
    std::remove(path);
    report_bytes("  file", 0, file.data(), file.size());
    report("fGet_Udat missing file", call_on(reload, q, host::ptr("build/no-such-pattern.dat")), q);
}

// A pattern for the look-ups and splits: a lead-in, a back-tacked line, a multiple section, an offset
// section and a closed polyline with an overlap.
pattern query_pattern() {
    pattern p;
    p.feed(30, 10)
        .line(80, 0, pitch(20), start_backtack{2, 3}, end_backtack{2, 3})
        .function(2)
        .feed(0, 40)
        .line(90, 0, pitch(30), multiple{3, 10})
        .feed(-20, 30)
        .line(0, 60, pitch(20), offset{8})
        .polyline({{60, 0}, {0, 60}, {-60, 0}, {0, -60}}, pitch(20), overlap{2, 2})
        .function(SC_CODE_END_OF_PATTERN);
    return p;
}

void queries() {
    const auto run5 = [](const char* name, pattern& p) {
        if (const host::entry fn = need(name, 20)) report(name, call_on(fn, p), p);
    };
    for (const std::int16_t cursor : {std::int16_t{4}, std::int16_t{15}, std::int16_t{40}, std::int16_t{900}}) {
        pattern p = query_pattern();
        p.header().cursor = cursor;
        run5("tdh_tmichi", p);
        p.header().cursor = cursor;
        run5("tdh_zgichi", p);
        if (const host::entry fn = need("tkx_stno2kno", 24))
            report("tkx_stno2kno", call_on(fn, p, host::u16(static_cast<std::uint16_t>(cursor))), p);
        if (const host::entry fn = need("tkx_stno2kno2", 44)) {
            std::uint16_t out[5] = {};
            const std::uint16_t r =
                call_on(fn, p, host::u16(static_cast<std::uint16_t>(cursor)), host::ptr(&out[0]), host::ptr(&out[1]),
                        host::ptr(&out[2]), host::ptr(&out[3]), host::ptr(&out[4]));
            report("tkx_stno2kno2", r, p);
            report_bytes("  outputs", r, out, sizeof out);
        }
    }
    pattern p = query_pattern();
    for (const std::uint16_t block : {std::uint16_t{0}, std::uint16_t{3}, std::uint16_t{8}, std::uint16_t{9000}}) {
        std::uint16_t out[2] = {};
        if (const host::entry fn = need("tkx_kno2stno", 32))
            report("tkx_kno2stno", call_on(fn, p, host::u16(block), host::ptr(&out[0]), host::ptr(&out[1])), p);
        if (const host::entry fn = need("tkx_BlockNo2IsTaioNo", 28))
            report("tkx_BlockNo2IsTaioNo", call_on(fn, p, host::u16(block), host::ptr(&out[0])), p);
        report_bytes("  outputs", 0, out, sizeof out);
    }
    if (const host::entry fn = need("tkx_sectioncen", 28))
        report("tkx_sectioncen", call_on(fn, p, host::u16(3), host::i16(30)), p);
    run5("tdh_nuicen", p);
    run5("tkx_returnend_chk", p);
    for (const char* name : {"tdhoffnogt", "tdhtjynogt"}) {
        p.header().section_block = 0;
        for (int k = 0; k < 3; ++k) run5(name, p);
    }
    if (const host::entry fn = need("tdh_ksnchk", 16)) {
        pattern closing;
        closing.line(10, 0, pitch(5)).function(SC_CODE_END_OF_PATTERN);
        const sc_point pairs[] = {{0, 0}, {40, 0}, {0, 40}, {-38, -41}};
        for (int i = 0; i < 4; ++i) closing.point_at(i) = pairs[i];
        make("  points bound", closing);
        for (int i = 0; i < 4; ++i) closing.point_at(i) = pairs[i];
        std::int16_t sums[2] = {};
        for (const std::int16_t n : {std::int16_t{4}, std::int16_t{0}, std::int16_t{302}}) {
            const std::uint16_t r =
                host::call(fn, {host::i16(n), host::u32(0x5A5A5A5A), host::ptr(&sums[0]), host::ptr(&sums[1])});
            report_bytes("tdh_ksnchk", r, sums, sizeof sums);
        }
        report_bytes("  point list", 0, &closing.point_at(0), SC_POINT_CAPACITY * sizeof(sc_point));
    }
}

void splits() {
    if (const host::entry fn = need("tkx_sttend_bun", 28)) {
        const std::int16_t ranges[][2] = {{6, 6}, {6, 20}, {12, 45}, {30, 2}};
        for (const auto& range : ranges) {
            pattern p = query_pattern();
            p.header().range_start = range[0];
            p.header().range_end = range[1];
            std::int16_t first = -7;
            std::uint16_t last = 7;
            const std::uint16_t r = call_on(fn, p, host::ptr(&first), host::ptr(&last));
            report("tkx_sttend_bun", r, p);
            std::printf("  first %d last %u\n", first, last);
        }
    }
    if (const host::entry fn = need("tkx_split_multiple", 20)) {
        pattern p = query_pattern();
        report("tkx_split_multiple", call_on(fn, p), p);
    }
}

// One editing export on a fresh copy of the query pattern, with the header words and pair 1 it reads.
struct edit_case {
    const char* name;
    std::int16_t start; // range_start, the cursor of the tdm exports
    std::int16_t end;   // range_end
    std::int16_t length;
    std::int16_t pitch;
    sc_point move; // point-list pair 1
    std::int16_t points = 1;
    std::int16_t code = 0;
    std::int16_t value = 0;
};

void edits() {
    const edit_case cases[] = {
        {"tdmallspd", 5, 0, 0, 0, {}},
        {"tdmalllen", 5, 0, 0, 15, {}},
        {"tdmnstlen", 5, 0, 3, 15, {}},
        {"tdmnstspd", 5, 0, 3, 0, {}},
        {"tdmsamadd", 6, 0, 0, 0, {}},
        {"tdmsitdel", 30, 0, 0, 0, {}},
        {"tdm1stadd", 6, 0, 0, 0, {12, -9}},
        {"tdm1stadd", 6, 0, 0, 0, {250, 0}},
        {"tdmcdeadd", 7, 0, 0, 0, {}, 1, 5},
        {"tdmcdeadd", 7, 0, 0, 0, {}, 1, 6},
        {"tdmcdedel", 12, 0, 0, 0, {}},
        {"tdmdzdata", 6, 0, 0, 0, {}, 1, 0, 77},
        {"tdmnuistt", 0, 0, 0, 0, {7, 4}},
        {"tdm1stmov", 7, 0, 0, 0, {3, 6}},
        {"tdm1stkot", 7, 0, 0, 0, {3, 6}},
        {"tbmblmzig", 5, 9, 0, 6, {}},
        {"tbmblmspl", 5, 9, 0, 15, {20, 15}, 2},
        {"tbmblmbat", 5, 9, 0, 15, {20, 15}, 2},
        {"tbmblmarc", 5, 9, 0, 15, {30, 20}},
        {"tbmblmp_p", 5, 9, 0, 15, {}},
        {"tbmblmfed", 5, 9, 0, 0, {20, 15}, 2},
        {"tbmblimov", 5, 9, 0, 20, {0, 12}},
        {"tbmblikot", 5, 9, 0, 20, {0, 12}},
        {"tbmblikot", 9, 5, 0, 20, {0, 12}},
        {"tkx_DigitalTensionMod", 5, 9, 4, 0, {}},
        {"tkx_PFHeightMod", 5, 9, 4, 0, {}},
        {"tkx_PFPowerMod", 5, 9, 4, 0, {}},
        {"tkx_PFStrokeMod", 5, 9, 4, 0, {}},
        {"tkx_LomlomMod", -3, 9, 4, 0, {}},
    };
    for (const edit_case& c : cases) {
        const host::entry fn = need(c.name, 20);
        if (fn == nullptr) continue;
        pattern p = query_pattern();
        sc_pattern_header& h = p.header();
        h.range_start = c.start;
        h.range_end = c.end;
        h.range_length = c.length;
        h.pitch = c.pitch;
        h.point_count = c.points;
        h.function_code = c.code;
        h.parameter_38 = c.value;
        h.zigzag_width = 8;
        h.tension_mode = 1;
        h.tension_value = 5;
        h.pf_height = 9;
        h.pf_power_mode = 1;
        h.pf_power_value = 3;
        h.pf_stroke_mode = 2;
        h.pf_stroke_value = 4;
        h.lomlom[0] = 6;
        h.lomlom[1] = 7;
        p.point_at(1) = c.move;
        p.point_at(2) = {-15, 10};
        report(c.name, call_on(fn, p), p);
        make("  rebuilt", p);
    }
}

// The tkx and tdh edits, each on a fresh copy of the query pattern with the header words it reads.
void edits6() {
    struct tkx_case {
        const char* name;
        void (*set)(sc_pattern_header&, pattern&);
    };
    const tkx_case cases[] = {
        {"tkx_1stadd",
         [](sc_pattern_header& h, pattern& p) {
             h.range_start = 6, p.point_at(1) = {5, 4};
         }},
        {"tkx_stdel", [](sc_pattern_header& h, pattern&) { h.range_start = 5, h.range_length = 3; }},
        {"tkx_direcchng", [](sc_pattern_header& h, pattern&) { h.range_start = 5, h.range_end = 9; }},
        {"tkx_maetunagi",
         [](sc_pattern_header& h, pattern& p) {
             h.range_start = 12, p.point_at(1) = {6, -3};
         }},
        {"tkx_usrtunagi",
         [](sc_pattern_header& h, pattern& p) {
             h.range_end = 12, p.point_at(1) = {6, -3};
         }},
        {"tkx_linetypechng",
         [](sc_pattern_header& h, pattern&) {
             h.range_start = 14, h.range_end = 20, h.operation_mode = 2, h.pitch = 20;
         }},
        {"tkx_rotate", [](sc_pattern_header& h, pattern&) { h.angle = 450, h.centre_x = 40, h.centre_y = 20; }},
        {"tdhrotate", [](sc_pattern_header& h, pattern&) { h.angle = 900, h.direction = 1, h.centre_x = 40; }},
        {"tkx_expcnt", [](sc_pattern_header& h, pattern&) { h.scale_x = 1500, h.scale_y = 800, h.centre_x = 10; }},
        {"tkx_exppitch", [](sc_pattern_header& h, pattern&) { h.scale_x = 1200, h.scale_y = 1200; }},
        {"tdhtainno", [](sc_pattern_header& h, pattern&) { h.operation_mode = 14; }},
        {"tdhtaiari", [](sc_pattern_header& h, pattern&) { h.operation_mode = 11; }},
        {"tdhoffset", [](sc_pattern_header& h, pattern&) { h.section_block = 12, h.offset_distance = 12; }},
        {"tdh_tajyu",
         [](sc_pattern_header& h, pattern&) { h.section_block = 8, h.repeat_count = 4, h.offset_distance = 6; }},
        {"tdh_tjyarns", [](sc_pattern_header& h, pattern&) { h.cursor = 20, h.operation_mode = 0x10; }},
        {"tdhzigzag",
         [](sc_pattern_header& h, pattern&) { h.cursor = 22, h.zigzag_type = 2, h.zigzag_width = 8, h.pitch = 6; }},
        {"tdhtomeni",
         [](sc_pattern_header& h, pattern&) { h.cursor = 6, h.operation_mode = 2, h.start_backtack_count = 3; }},
    };
    for (const tkx_case& c : cases) {
        const host::entry fn = need(c.name, 20);
        if (fn == nullptr) continue;
        pattern p = query_pattern();
        c.set(p.header(), p);
        report(c.name, call_on(fn, p), p);
        make("  rebuilt", p);
    }
    if (const host::entry fn = need("tkx_kukan_mod", 24)) {
        pattern p = query_pattern();
        p.header().range_start = 5;
        p.header().range_end = 9;
        p.header().point_count = 2;
        sc_block_record replacement[2]{};
        replacement[0].head = SC_BLOCK_MOVEMENT | SC_BLOCK_STITCH | SC_KIND_LINE;
        replacement[0].body.movement.pitch = 20;
        replacement[0].body.movement.dx = 40;
        replacement[1] = replacement[0];
        replacement[1].body.movement.dy = 15;
        report("tkx_kukan_mod", call_on(fn, p, host::ptr(replacement)), p);
        make("  rebuilt", p);
    }
    if (const host::entry fn = need("tkx_returnend_make", 24)) {
        for (const std::uint16_t mode : {std::uint16_t{0}, std::uint16_t{1}}) {
            pattern p = query_pattern();
            report("tkx_returnend_make", call_on(fn, p, host::u16(mode)), p);
            make("  rebuilt", p);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (!host::open_library(argc, argv)) return 2;
        // Every export of the list, under the name and argument bytes that a host looks up.
#define EXPORT(name, bytes) (void)need(#name, bytes);
#include "export_table.inc"
#undef EXPORT
    qq2qu = need("td_qq2qu_Making", 24);
    conversions();
    streams();
    compact_lists();
    record_checks();
    drawing_merges();
    pattern_files();
    queries();
    splits();
    edits();
    edits6();
    return failures == 0 ? 0 : 1;
}
