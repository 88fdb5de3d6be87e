// A fixed sequence of export calls on patterns of every kind, printing for each call its result and a digest of
// the five host buffers. The native build and the DLL run by the loader must print the same lines.
#include "host_call.hpp"
#include "support/pattern.hpp"

#include <cstdio>
#include <cstring>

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

} // namespace

int main(int argc, char** argv) {
    if (!host::open_library(argc, argv)) return 2;
        // Every export of the list, under the name and argument bytes that a host looks up.
#define EXPORT(name, bytes) (void)need(#name, bytes);
#include "export_table.inc"
#undef EXPORT
    qq2qu = need("td_qq2qu_Making", 24);
    conversions();
    return failures == 0 ? 0 : 1;
}
