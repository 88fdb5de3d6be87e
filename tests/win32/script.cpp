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

// FNV-1a over the buffer's 8-byte words, then its last bytes: quick enough to digest all five buffers after
// every one of some two thousand calls under the emulator.
std::uint64_t digest(const void* data, std::size_t bytes) {
    // The starting value and the multiplier are those of 64-bit FNV-1a. Each 8-byte word is folded
    // in as one unit, so the result differs from that of the usual byte-wise FNV-1a, and digests
    // compare only with others made by this function. With no bytes at all the starting value
    // itself comes back.
    std::uint64_t h = 0xcbf29ce484222325;
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    // For 20 bytes this loop takes the words at 0 and 8, and the loop after it takes bytes 16 to
    // 19 one at a time, so no byte past the end is read.
    for (; i + 8 <= bytes; i += 8) {
        std::uint64_t w = 0;
        // The copy through memcpy lets the data start at any address and have any type. The word
        // takes the byte order of the machine, so two runs give equal digests only where that
        // order is the same.
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x100000001b3;
    }
    for (; i < bytes; ++i) h = (h ^ p[i]) * 0x100000001b3;
    return h;
}

// Null until main looks it up. While it is null, make prints nothing and rebuild answers 0 without
// a call, so main must set it before the first group of calls.
host::entry qq2qu = nullptr;
// Counts failed look-ups, not distinct exports: a name that is looked up again adds one each time.
// main only asks whether it is zero.
int failures = 0;

// The byte count is four for each argument, 16-bit ones included: 28 means seven arguments. The
// native host ignores it and looks up the name alone. A missing export is printed on standard
// output among the results and leaves the script running, so each caller has to test for null
// before it calls.
host::entry need(const char* name, int arg_bytes) {
    const host::entry fn = host::find_export(name, arg_bytes);
    if (fn == nullptr) {
        std::printf("missing %s@%d\n", name, arg_bytes);
        ++failures;
    }
    return fn;
}

// The pattern comes by reference, and the digests are taken in the body. Callers write the export
// call as the second argument, so it has finished by then and the line shows the buffers as the
// call left them. Whole buffers are digested, not only the counted part, so a write beyond the
// last stitch or block shows as well.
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
    // Both runs work on the same buffers, so the second one starts from the result of the first.
    // Nothing here compares the two lines; an unstable rebuild shows as digests that differ
    // between the step and its "again" line.
    const auto run = [&] {
        return host::call(qq2qu, {host::ptr(&p.stitch_at(0)), host::ptr(&p.owner_at(0)), host::ptr(&p.block_at(0)),
                                  host::ptr(&p.point_at(0)), host::ptr(&p.header()), host::u32(0x5A5A5A5A)});
    };
    report(step, run(), p);
    // Room for a step name of 57 characters, the six of " again" and the final zero. snprintf cuts
    // a longer name short instead of writing past the array.
    char again[64];
    (void)std::snprintf(again, sizeof again, "%s again", step);
    report(again, run(), p);
}

// Takes a pattern of its own by value, so the end code and both runs work on the parameter. The
// chains in conversions therefore leave out the end code; a pattern that has to go without one is
// passed to make directly.
void end_and_make(const char* step, pattern p) {
    p.function(SC_CODE_END_OF_PATTERN);
    make(step, p);
}

// Each step is independent, since it starts from a new pattern. The order and the names of the
// steps are part of the printed text, so both builds have to run this same sequence for their
// lines to match.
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
        (void)std::snprintf(step, sizeof step, "line zigzag %d", type);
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

    // Circles and half circles whose radius equals the pitch: the sweep is within a bit of a whole number of
    // steps, so the last bit of the C runtime's acos decides the stitch count (6 and 3 today).
    for (const int r : {10, 37, 100, 200}) {
        char step[32];
        (void)std::snprintf(step, sizeof step, "circle radius %d = pitch", r);
        end_and_make(step, pattern{}.circle({r, r}, {r, -r}, pitch(r)));
        (void)std::snprintf(step, sizeof step, "half arc radius %d = pitch", r);
        end_and_make(step, pattern{}.arc({r, r}, {r, -r}, pitch(r)));
    }

    // Failures: no stitch, pitch out of range, an overlap where none is allowed, an unterminated shape.
    end_and_make("no stitch", pattern{}.feed(10, 10));
    end_and_make("pitch 0", pattern{}.line(100, 0, pitch(0)));
    end_and_make("pitch 201", pattern{}.line(100, 0, pitch(201)));
    end_and_make("arc overlap", pattern{}.arc({60, 30}, {60, -30}, pitch(8), overlap{2, 2}));
    pattern open_polyline;
    open_polyline.line(10, 0, pitch(5));
    // The record is filled by hand and added with block(), because one polyline record has to
    // stand alone, with no later record to close the shape. It goes to make without an end code.
    sc_block_record unterminated{};
    unterminated.head = SC_BLOCK_MOVEMENT | SC_BLOCK_STITCH | SC_KIND_POLYLINE;
    unterminated.code = 1;
    unterminated.body.movement.pitch = 10;
    unterminated.body.movement.dx = 30;
    open_polyline.block(unterminated);
    make("unterminated polyline", open_polyline);

    // The whole block buffer: no end block and no empty record left for one.
    pattern full;
    // Blocks are counted from 1, so the loop stops after SC_BLOCK_CAPACITY - 1 lines, when the
    // last record of the buffer is taken.
    for (int n = 1; n < SC_BLOCK_CAPACITY; ++n) full.line(3, 1, pitch(5));
    make("full block buffer", full);

    // 19000 one-stitch lines with a code 2 and a feed every 50 blocks.
    pattern large;
    // The branch runs 19000 / 50 = 380 times and adds two steps each time, so 19760 builder steps
    // come before the end code.
    for (int n = 1; n <= 19000; ++n) {
        large.line(7, 2, pitch(20));
        if (n % 50 == 0) large.function(2).feed(5, -3);
    }
    end_and_make("19000 blocks", large);
}

// Calls an export on the pattern's five buffers followed by `extra`.
template <class... Extra>
std::uint16_t call_on(host::entry fn, pattern& p, Extra... extra) {
    // The order of the five buffers is fixed: stitches, owners, blocks, points, header. The native
    // host has a call for 2 to 8 arguments and for 11, and aborts on any other count, so `extra`
    // may hold up to three arguments, or six. A new export with nine or ten arguments needs a new
    // case there first.
    return host::call(fn, {host::ptr(&p.stitch_at(0)), host::ptr(&p.owner_at(0)), host::ptr(&p.block_at(0)),
                           host::ptr(&p.point_at(0)), host::ptr(&p.header()), extra...});
}

// td_qq2qu_Making once, for its result.
std::uint16_t rebuild(pattern& p) { return qq2qu != nullptr ? call_on(qq2qu, p, host::u32(0)) : 0; }

// Like report, it runs after the call in its argument list is done, so the data may be an output
// of that very call. A length of 0 is allowed and prints the digest of nothing.
void report_bytes(const char* step, std::uint16_t result, const void* data, std::size_t bytes) {
    std::printf("%-28s result %5u  bytes %7zu  %016llx\n", step, result, bytes,
                static_cast<unsigned long long>(digest(data, bytes)));
}

// A record stream: its 64-byte header, an unread record 0, then the records, most significant byte first or
// last; the buffer has room for the image written over it.
struct stream {
    // Decides only how word() lays out 16-bit values. Single bytes go to the same offsets in both
    // kinds of stream.
    bool big_endian;
    // Zero-filled, so a record byte that nobody writes reads as 0, and so does everything after
    // the last record. A stream without an end record is thus followed by zeros.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(SC_IMAGE_CAPACITY);
    // The offset of the next record: 64 bytes of header and 8 of record 0 come first. move() and
    // control() advance it by 8 without looking at the size of the buffer, so the caller must keep
    // the records within SC_IMAGE_CAPACITY.
    std::size_t at = 72;

    // The header bytes get values that differ from their neighbours: bytes 16 to 31 run from 112
    // to 217 in steps of 7, and bytes 32 to 39 hold the letters a to h. A header byte that an
    // export moves or drops therefore changes the digest of the image.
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
        // The conversion to 16 bits keeps the two's complement form of a negative value: -20
        // becomes 0xFFEC, stored as FF EC in a big-endian stream and as EC FF in the other.
        const auto u = static_cast<std::uint16_t>(v);
        bytes[offset] = static_cast<std::uint8_t>(big_endian ? u >> 8 : u);
        bytes[offset + 1] = static_cast<std::uint8_t>(big_endian ? u : u >> 8);
    }
    // Byte 2 of the record is left as it is, which is 0 in a new stream; stream_of fills it in
    // afterwards with the speed. The two distances take bytes 4 to 7 in the order of the stream.
    stream& move(std::uint8_t b0, std::uint8_t b1, std::uint8_t pitch, int dx, int dy) {
        bytes[at] = b0;
        bytes[at + 1] = b1;
        bytes[at + 3] = pitch;
        word(at + 4, dx);
        word(at + 6, dy);
        at += 8;
        return *this;
    }
    // Writes the first four bytes of the record only. Bytes 4 to 7 stay 0 unless the caller sets
    // them afterwards, as stream_of does.
    stream& control(std::uint8_t code, std::uint8_t b2 = 0, std::uint8_t b3 = 0) {
        bytes[at] = 1;
        bytes[at + 1] = code;
        bytes[at + 2] = b2;
        bytes[at + 3] = b3;
        at += 8;
        return *this;
    }
};

// Nine records from offset 72, so the next free offset is 72 + 9 * 8 = 144. The same records are
// made in both byte orders. record_checks appends more records after the end record and counts on
// there being nine here.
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

// Every shape kind in every sewing mode, each behind a lead-in feed and before a line, a code 2, a feed and a
// short line, so that an edit of the shape has a pattern on both sides of it.
struct sample {
    const char* name;
    // A plain function pointer, so each call builds a new pattern and no user of the table can
    // change what the next one gets.
    pattern (*build)();
};

// Appends the end code itself, so an entry of the table names only its shape. The pattern is
// complete but not yet rebuilt: whoever needs its stitch list has to call rebuild first.
template <class Add>
pattern framed(Add add) {
    pattern p;
    p.feed(30, 10);
    add(p);
    p.line(40, 0, pitch(20)).function(2).feed(-60, 25).line(6, 4, pitch(10)).function(SC_CODE_END_OF_PATTERN);
    return p;
}

// The shape is pasted after `p.`, so it may be a whole chain of builder calls. The preprocessor
// does not treat braces as brackets; the commas of a shape survive only because they stand inside
// the parentheses of a call. The lambdas capture nothing, which is what lets the outer one become
// a function pointer.
#define SAMPLE(name, shape)                                                                                            \
    {                                                                                                                  \
        name, [] { return framed([](pattern& p) { p.shape; }); }                                                       \
    }
// The place of an entry, counted from 0, is the variant that samples_edited uses for it. Inserting
// or moving an entry gives the entries after it other modes and changes their printed lines;
// adding at the end leaves the others as they were.
const sample samples[] = {
    SAMPLE("a single stitches", stitch(10, 0).stitch(0, -7, speed{0x40}).stitch(12, 16)),
    SAMPLE("b line back-tacks", line(80, 0, pitch(20), start_backtack{2, 3}, end_backtack{4, 2})),
    SAMPLE("b line zigzag 0", line(90, 30, pitch(12), zigzag{0, 10, 6})),
    SAMPLE("b line back and forth", line(90, 0, pitch(30), back_and_forth{3, 8})),
    SAMPLE("c arc", arc({60, 30}, {60, -30}, pitch(10))),
    SAMPLE("c arc zigzag 1", arc({60, 30}, {60, -30}, pitch(8), zigzag{1, 8, 5})),
    SAMPLE("c arc offset", arc({50, 40}, {50, -40}, pitch(12), offset{10})),
    SAMPLE("c arc multiple", arc({50, 40}, {50, -40}, pitch(12), multiple{2, 8, joined})),
    SAMPLE("d circle overlap", circle({80, 0}, {-40, 69}, pitch(15), overlap{4, 3})),
    SAMPLE("d circle zigzag 2", circle({80, 0}, {-40, 69}, pitch(12), zigzag{2, 8, 6})),
    SAMPLE("d circle back-tacks", circle({80, 0}, {-40, 69}, pitch(15), start_backtack{2, 2}, end_backtack{2, 2})),
    SAMPLE("e smooth curve", smooth_curve({{60, 30}, {50, -40}, {40, 60, corner}, {-30, 20}}, pitch(10))),
    SAMPLE("e smooth curve zigzag 3", smooth_curve({{60, 30}, {50, -40}, {40, 60}}, pitch(9), zigzag{3, 10, 6})),
    SAMPLE("e closed smooth overlap", smooth_curve({{60, 0}, {0, 60}, {-60, 0}, {1, -59}}, pitch(10), overlap{2, 2})),
    SAMPLE("e smooth curve offset", smooth_curve({{60, 30}, {50, -40}, {40, 60}}, pitch(10), offset{-8})),
    SAMPLE("f polyline", polyline({{60, 0}, {0, 60, corner}, {-60, 0}}, pitch(20), speed{0x20})),
    SAMPLE("f polyline multiple", polyline({{60, 0}, {0, 40}}, pitch(20), multiple{3, 10})),
    SAMPLE("f polyline back and forth joined", polyline({{60, 0}, {0, 40}}, pitch(20), back_and_forth{4, -8, joined})),
    SAMPLE("f polyline zigzag 1 back-tacks",
           polyline({{60, 0}, {0, 60}}, pitch(15), zigzag{1, 6, 5}, start_backtack{6, 2}, end_backtack{2, 3})),
    SAMPLE("g even-pitch curve", even_curve({{60, 0}, {80, 80}, {-30, 70}}, pitch(9))),
    SAMPLE("g even-pitch offset", even_curve({{60, 0}, {80, 80}, {-30, 70}}, pitch(9), offset{6})),
    SAMPLE("g even-pitch zigzag 0", even_curve({{60, 0}, {80, 80}}, pitch(9), zigzag{0, 8, 5})),
    SAMPLE("g even-pitch back and forth", even_curve({{60, 0}, {80, 80}}, pitch(12), back_and_forth{2, 10})),
    SAMPLE("codes and values", line(50, 0, pitch(25))
                                   .function(25, 3, 200)
                                   .function(28, 1, 2)
                                   .function(29, 3)
                                   .pending_value(77)
                                   .function(6)
                                   .line(0, 50, pitch(25), speed{0x60})),
};
#undef SAMPLE

// The blocks of a built pattern as the records of a stream: what a host that keeps its patterns as streams
// would hand in. A pending value becomes a change of the PF-height level in a big-endian stream.
stream stream_of(pattern& p, bool big_endian) {
    stream s(big_endian);
    // Starts at 1 because a stream has a record 0 of its own, and next_block() is one past the
    // last block in use. Records and blocks therefore keep the same numbers.
    for (int n = 1; n < p.next_block(); ++n) {
        const sc_block_record& b = p.block_at(n);
        if (b.head >= SC_BLOCK_MOVEMENT) {
            s.move(b.head, b.code, b.body.movement.pitch, b.body.movement.dx, b.body.movement.dy);
            // move() has already advanced `at` by 8, so at - 6 is byte 2 of the record just
            // written. The offsets in the other two branches count back from the next record in
            // the same way.
            s.bytes[s.at - 6] = static_cast<std::uint8_t>(b.body.movement.speed);
        } else if (b.code == SC_CONTROL_SHAPE_TRAILER) {
            s.control(b.code);
            // The offset width takes bytes 2 and 3 in the byte order of the stream. Bytes 4 to 7
            // then take the passes, the zigzag type, its width and its pitch, which fills the
            // record.
            s.word(s.at - 6, b.body.trailer.offset_width);
            s.bytes[s.at - 4] = b.body.trailer.passes;
            s.bytes[s.at - 3] = b.body.trailer.zigzag_type;
            s.bytes[s.at - 2] = b.body.trailer.zigzag_width;
            s.bytes[s.at - 1] = b.body.trailer.zigzag_pitch;
        } else {
            // Bytes 2 to 4 are copied as they lie in memory and not through word(), so the byte
            // order of the stream has no effect on them.
            const auto* raw = reinterpret_cast<const std::uint8_t*>(&b);
            s.control(b.code, raw[2], raw[3]);
            s.bytes[s.at - 4] = raw[4];
        }
    }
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
        // Each conversion gets a new pattern. The image is written over the records in the buffer
        // of the stream, so a stream can be used for one conversion only and is built anew for
        // each step.
        const auto convert = [&](const char* step, stream& s) {
            pattern p;
            // Starts at 0, so if the export leaves it alone the image line shows 0 bytes and the
            // digest of nothing.
            std::uint32_t length = 0;
            const std::uint16_t r = call_on(fn, p, host::ptr(s.bytes.data()), host::ptr(&length));
            std::printf("%s %s\n", kind.name, step);
            report("  blocks", r, p);
            report_bytes("  image", r, s.bytes.data(), length);
        };
        stream sample = sample_stream(kind.big_endian);
        convert("sample", sample);
        for (const auto& sm : samples) {
            pattern built = sm.build();
            stream s = stream_of(built, kind.big_endian);
            convert(sm.name, s);
        }
        stream open(kind.big_endian);
        open.move(0xC8, 0, 25, 100, 0);
        convert("no end record", open);
    }
}

// A compact list: code byte, parameter and two sign-and-magnitude move bytes per record.
void compact_lists() {
    const host::entry to_blocks = need("td_uu_vu2k", 24);
    const host::entry copy_out = need("td_vu2uu", 12);
    if (to_blocks == nullptr || copy_out == nullptr) return;
    using record = std::array<std::uint8_t, 4>;
    const struct {
        const char* name;
        // In the move bytes the top bit is the sign and the other seven bits the size: 0x85 is -5,
        // 0x8A is -10, and 0x7F is 127, the longest move that one record can hold.
        std::vector<record> records;
    } lists[] = {
        {"feeds and stitches",
         {{3, 0, 10, 0},
          {3, 0, 10, 0},
          {3, 0, 0, 10},
          {0x21, 0, 5, 0x85},
          {1, 0, 0x81, 2},
          {1, 0, 0, 0},
          {6, 0, 0, 0},
          {3, 0, 0x8A, 0},
          {3, 0, 0x8A, 1},
          {1, 0, 30, 30},
          {20, 0, 0, 0},
          {31, 0, 0, 0}}},
        {"every code",
         {{3, 0, 20, 0},
          {27, 0, 0, 20},
          {2, 0, 0, 0},
          {0x41, 0, 10, 3},
          {4, 0, 0, 0},
          {5, 0, 0, 0},
          {0x61, 0, 0x8A, 7},
          {7, 0, 0, 0},
          {11, 0, 0, 0},
          {12, 0, 0, 0},
          {13, 0, 0, 0},
          {28, 2, 1, 4},
          {29, 5, 0, 0},
          {19, 0, 0, 0},
          {1, 0, 0x7F, 0},
          {30, 0, 0, 0},
          {31, 0, 0, 0}}},
        {"a long feed into a stitch", {{3, 0, 0x7F, 0x7F}, {1, 0, 5, 5}, {31, 0, 0, 0}}},
        {"no end record", {{3, 0, 10, 0}, {1, 0, 5, 5}}},
    };
    for (const auto& list : lists) {
        for (const std::int16_t mode : {std::int16_t{0}, std::int16_t{16}}) {
            pattern p;
            // The compact list is laid over the start of the stitch buffer, four bytes to a
            // record, and the converter gets it there as its first argument. The header needs the
            // number of records, not of bytes: 12 for the first list.
            std::memcpy(&p.stitch_at(0), list.records.data(), list.records.size() * sizeof(record));
            p.header().stitch_count = static_cast<std::int16_t>(list.records.size());
            const std::uint16_t converted = call_on(to_blocks, p, host::i16(mode));
            std::printf("td_uu_vu2k %s, mode %d\n", list.name, mode);
            report("  blocks", converted, p);
            // Zero-filled and digested whole, so records that the export does not write add the
            // same zeros in every run. td_vu2uu is handed no pattern buffer, only these two
            // outputs, so its call has to stay right after the conversion that it is printed with.
            std::vector<sc_stitch_record> copy(8000);
            sc_pattern_header header{};
            const std::uint16_t r = host::call(copy_out, {host::u32(0), host::ptr(copy.data()), host::ptr(&header)});
            report_bytes("  td_vu2uu", r, copy.data(), copy.size() * sizeof(sc_stitch_record));
        }
    }
}

pattern query_pattern();

void record_checks() {
    pattern p;
    p.feed(20, 0).line(60, 0, pitch(20)).function(9).function(28, 2).function(28, 3).function(SC_CODE_END_OF_PATTERN);
    // One array serves all the checks below and is not cleared between them. A digest therefore
    // also covers marks left by earlier calls, and changing the order of the calls can change the
    // printed lines.
    std::vector<std::uint16_t> marks(SC_BLOCK_CAPACITY);
    if (const host::entry fn = need("td_QBlockData_chk", 12)) {
        const std::uint16_t r =
            host::call(fn, {host::ptr(&p.block_at(1)), host::ptr(&p.header()), host::ptr(marks.data())});
        report_bytes("td_QBlockData_chk", r, marks.data(), marks.size() * 2);
        // The counterpart to the pattern above: the same export on a pattern that it should
        // accept, so that both outcomes are printed.
        pattern accepted = query_pattern();
        const std::uint16_t ok =
            host::call(fn, {host::ptr(&accepted.block_at(1)), host::ptr(&accepted.header()), host::ptr(marks.data())});
        report_bytes("td_QBlockData_chk accepted", ok, marks.data(), marks.size() * 2);
    }
    if (const host::entry fn = need("td_kk2qq_chk", 16)) {
        stream s = sample_stream(true);
        s.control(42, 100).control(42, 100).control(42, 50).control(19);
        // The count includes record 0, although the pointer passed below starts after it: 1 + 9
        // sample records + 4 added ones = 14. next_block() follows the same rule for the accepted
        // stream. If the sample stream gets longer, this number has to follow.
        p.header().block_count = 14;
        const std::uint16_t r = host::call(fn, {host::ptr(s.bytes.data() + 72), host::ptr(&p.header()),
                                                host::u32(0xDEADBEEF), host::ptr(marks.data())});
        report_bytes("td_kk2qq_chk", r, marks.data(), std::size_t{5000} * 2);
        pattern sound = query_pattern();
        const stream accepted = stream_of(sound, true);
        p.header().block_count = static_cast<std::int16_t>(sound.next_block());
        const std::uint16_t ok = host::call(fn, {host::ptr(accepted.bytes.data() + 72), host::ptr(&p.header()),
                                                 host::u32(0xDEADBEEF), host::ptr(marks.data())});
        report_bytes("td_kk2qq_chk accepted", ok, marks.data(), std::size_t{5000} * 2);
    }
    if (const host::entry fn = need("tkx_codechk", 20)) {
        pattern faulty;
        faulty.feed(10, 0).function(25, 2, 1).line(40, 0, pitch(20)).function(12).function(6).function(25, 0, 0);
        pattern sound;
        sound.feed(10, 0).line(40, 0, pitch(20)).function(2).feed(-50, 0);
        for (pattern* codes : {&faulty, &sound}) {
            // tkx_codechk reads stitch records, so the blocks need their end code and a rebuild
            // before the call. stitch_count() is used for an argument and is right only after that
            // rebuild; the index of the last stitch is one less, as stitches count from 0.
            codes->function(SC_CODE_END_OF_PATTERN);
            (void)rebuild(*codes);
            const std::uint16_t r = host::call(
                fn, {host::ptr(&codes->stitch_at(0)), host::ptr(&codes->header()), host::u16(0),
                     host::i16(static_cast<std::int16_t>(codes->stitch_count() - 1)), host::ptr(marks.data())});
            report_bytes("tkx_codechk", r, marks.data(), marks.size() * 2);
        }
    }
    if (const host::entry fn = need("tkx_1ku_2_1k", 8)) {
        const sc_stitch_record stitch{0x41, 0, 7, 5, -3, {}};
        sc_block_record block{};
        report_bytes("tkx_1ku_2_1k", host::call(fn, {host::ptr(&stitch), host::ptr(&block)}), &block, sizeof block);
    }
    if (const host::entry fn = need("tkx_memcpy", 12)) {
        std::array<std::uint8_t, 32> bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
        // The two ranges overlap, bytes 3 to 22 and bytes 0 to 19, so the result depends on how
        // the export copies. Going upwards byte by byte into the higher range would repeat 0 1 2,
        // while an overlap-aware copy yields 0 to 19 in order. Each byte starts out equal to its
        // index, which shows where it came from.
        const std::uint16_t r = host::call(fn, {host::ptr(bytes.data() + 3), host::ptr(bytes.data()), host::u32(20)});
        report_bytes("tkx_memcpy", r, bytes.data(), bytes.size());
    }
    if (const host::entry fn = need("tdarcrck", 20)) {
        // The second and third rows differ only in their last value, 10 against 11. Taken as
        // points after the origin, (10, 10) and (20, 0) lie on a circle of radius 10 about (10,
        // 0), while the points of the first row lie on a straight line.
        const std::int16_t cases[][5] = {{10, 0, 20, 0, 1}, {10, 10, 20, 0, 10}, {10, 10, 20, 0, 11}, {-7, 3, 5, 9, 4}};
        for (const auto& c : cases) {
            const std::uint16_t r =
                host::call(fn, {host::i16(c[0]), host::i16(c[1]), host::i16(c[2]), host::i16(c[3]), host::i16(c[4])});
            std::printf("%-28s result %5u\n", "tdarcrck", r);
        }
    }
    if (const host::entry fn = need("td_kk2vv_byte", 32)) {
        // Eight small, distinct numbers stand where addresses might be expected, so this call
        // works only as long as the export does not read or write through any of its arguments.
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
        // The same moves as in `p`, but as lines. Each move is shorter than the pitch of 200, so a
        // line needs one stitch, and the two printed results differ only by how the blocks
        // describe the path.
        pattern q;
        q.feed(30, 0).line(20, 0, pitch(200)).line(15, 10, pitch(200)).line(10, 20, pitch(200)).function(2);
        q.line(40, 0, pitch(200)).line(8, -8, pitch(200)).function(SC_CODE_END_OF_PATTERN);
        report("tkx_kdate_merge", call_on(fn, q, host::i16(30)), q);
    }
    if (const host::entry fn = need("tkx_dxf_kdate_merge", 28)) {
        pattern p;
        // An 80-byte header and six slots of 16 bytes. Byte 5 receives 6 * 16 = 96, the size of
        // the slots. Slot 0 is never written and stays zero, like the unread record 0 of a stream.
        std::vector<std::uint8_t> image(80 + 6 * 16);
        image[5] = static_cast<std::uint8_t>(6 * 16);
        // Writes only the bytes that are listed, from the start of the slot; the rest of the slot
        // keeps its content. Distances are given as two bytes, high byte first: 0xFF, 0xF6 is -10.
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
        // The same image with its end block gone: the blocks end in empty records.
        put(5, {0, 0});
        // The pattern is new, but the image is not: each call works on the bytes that the call
        // before it left, apart from the slots written again in between. The three calls have to
        // keep their order.
        pattern q;
        report("tkx_dxf_kdate_merge no end", call_on(fn, q, host::ptr(image.data()), host::u16(25)), q);
        report_bytes("  image", 0, image.data(), image.size());
        // Two short stitches of different speeds cannot be one curve: refused, the image unwritten.
        put(2, {0xC4, 0, 0x40, 200, 0, 20, 0, 5});
        put(5, {1, 31});
        pattern r;
        report("tkx_dxf_kdate_merge speeds", call_on(fn, r, host::ptr(image.data()), host::u16(25)), r);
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
    // Relative to the working directory, so the script has to be started where a build directory
    // exists. Every step here uses the same file and removes it afterwards.
    const char* path = "build/script-pattern.dat";
    // An older, longer content stays beyond the new end: the file is rewritten in place, not truncated.
    if (std::FILE* f = std::fopen(path, "wb")) {
        (void)std::fwrite(s.bytes.data(), 1, length, f);
        const std::array<std::uint8_t, 40> tail{0xEE, 0xEE, 0xEE};
        (void)std::fwrite(tail.data(), 1, tail.size(), f);
        (void)std::fclose(f);
    }
    // The read below asks for the image and the 40 bytes of the tail. If the file was cut at the
    // new end, fread returns less, resize shrinks the buffer, and both the byte count and the
    // digest of the file line change.
    length += 40;
    pattern q;
    report("fGet_Udat", call_on(reload, q, host::ptr(path)), q);
    std::vector<std::uint8_t> file(length);
    if (std::FILE* f = std::fopen(path, "rb")) {
        file.resize(std::fread(file.data(), 1, file.size(), f));
        (void)std::fclose(f);
    }
    (void)std::remove(path);
    report_bytes("  file", 0, file.data(), file.size());
    // `q` still holds the pattern loaded above and is passed on to every failing load after it.
    // The digests thus show whether a refused load leaves the earlier content alone.
    report("fGet_Udat missing file", call_on(reload, q, host::ptr("build/no-such-pattern.dat")), q);
    report("fGet_Udat directory", call_on(reload, q, host::ptr("build")), q);

    // Files whose header says more than they hold, or no blocks at all.
    const struct {
        const char* name;
        std::size_t bytes;
        std::uint8_t block_bytes;
    } broken[] = {
        {"fGet_Udat short header", 40, 0}, {"fGet_Udat no blocks", 80, 0}, {"fGet_Udat short blocks", 100, 64}};
    for (const auto& b : broken) {
        std::vector<std::uint8_t> bytes(b.bytes);
        // The short-blocks file has 100 bytes, so only 20 follow its 80-byte header while byte 4
        // announces 64. The first file, with 40 bytes, ends inside the header. The test keeps the
        // write within the buffer if a shorter file is added.
        if (b.bytes > 4) bytes[4] = b.block_bytes;
        if (std::FILE* f = std::fopen(path, "wb")) {
            (void)std::fwrite(bytes.data(), 1, bytes.size(), f);
            (void)std::fclose(f);
        }
        report(b.name, call_on(reload, q, host::ptr(path)), q);
        (void)std::remove(path);
    }
}

// A pattern for the look-ups and splits: a lead-in, a back-tacked line, a multiple section, an offset
// section and a closed polyline with an overlap.
pattern query_pattern() {
    // The stitch and block numbers written out in queries, splits, edits and edits6 are chosen for
    // this layout. A step added, removed or resized here moves them onto other stitches or
    // sections, so those tables have to be checked along with it.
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
    // 900 lies well beyond the stitches of this short pattern, as 9000 lies beyond its blocks
    // further down, so the answers to numbers out of range are printed too.
    for (const std::int16_t cursor : {std::int16_t{4}, std::int16_t{15}, std::int16_t{40}, std::int16_t{900}}) {
        pattern p = query_pattern();
        p.header().cursor = cursor;
        run5("tdh_tmichi", p);
        // Set again because the call before had the header and could have moved the cursor; both
        // look-ups are to start from the same stitch.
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
    // From here on the calls share one pattern, so whatever one of them writes into the header or
    // the buffers is there for the next, and their order is part of the result.
    pattern p = query_pattern();
    for (const std::uint16_t block : {std::uint16_t{0}, std::uint16_t{3}, std::uint16_t{8}, std::uint16_t{9000}}) {
        // Cleared for every block number, so an output that an export leaves alone prints as 0 and
        // not as the answer of the round before.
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
    pattern round_trip;
    // The moves add up to nothing: 30 + 60 - 90 = 0 across and 10 - 10 = 0 along the other axis.
    // This pattern ends where it began.
    round_trip.feed(30, 10).line(60, 0, pitch(20)).function(2).feed(-90, -10).function(SC_CODE_END_OF_PATTERN);
    run5("tkx_returnend_chk", round_trip);
    for (const char* name : {"tdhoffnogt", "tdhtjynogt"}) {
        // Reset once for each name and not between the three calls, so every call continues from
        // what the one before left in the header.
        p.header().section_block = 0;
        for (int k = 0; k < 3; ++k) run5(name, p);
    }
    if (const host::entry fn = need("tdh_ksnchk", 16)) {
        pattern closing;
        closing.line(10, 0, pitch(5)).function(SC_CODE_END_OF_PATTERN);
        const sc_point pairs[] = {{0, 0}, {40, 0}, {0, 40}, {-38, -41}};
        // The four pairs add up to (2, -1), a figure that almost closes. tdh_ksnchk is not given
        // the point list, so make has to run on this pattern first, and `closing` has to stay
        // alive until the last of its calls.
        for (int i = 0; i < 4; ++i) closing.point_at(i) = pairs[i];
        make("  points bound", closing);
        // Written a second time because both runs inside make had the point list and could have
        // changed it.
        for (int i = 0; i < 4; ++i) closing.point_at(i) = pairs[i];
        // Not cleared between the three counts, so where an export call leaves its outputs alone
        // the line repeats the sums of the call before.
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
        // A range of one stitch, two longer ones and one whose end lies before its start.
        const std::int16_t ranges[][2] = {{6, 6}, {6, 20}, {12, 45}, {30, 2}};
        for (const auto& range : ranges) {
            pattern p = query_pattern();
            p.header().range_start = range[0];
            p.header().range_end = range[1];
            // Starting values that are not zero: if the export leaves both outputs alone, the line
            // reads "first -7 last 7".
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
    const char* name{};
    std::int16_t start{}; // range_start, the cursor of the tdm exports
    std::int16_t end{};   // range_end
    std::int16_t length{};
    std::int16_t pitch{};
    sc_point move{}; // point-list pair 1
    // The number of point-list pairs announced in the header. Only rows that set it to 2 announce
    // the fixed second pair that edits also writes.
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
    // Several exports have two rows to reach a second outcome; tbmblikot, for one, gets the range
    // 5 to 9 and then 9 to 5.
    for (const edit_case& c : cases) {
        const host::entry fn = need(c.name, 20);
        if (fn == nullptr) continue;
        // A new pattern for every row, so one edit cannot affect the next. All header words below
        // are set for every row, whether its export reads them or not, which keeps the rows short.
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
        // Pair 2 is the same for every row. Pair 0 is never set, since the pairs of an edit are
        // counted from 1.
        p.point_at(2) = {-15, 10};
        report(c.name, call_on(fn, p), p);
        make("  rebuilt", p);
    }
}

// The tkx and tdh edits, each on a fresh copy of the query pattern with the header words it reads.
void edits6() {
    struct tkx_case {
        const char* name;
        // Gets the pattern as well as its header because some exports also read the point list. It
        // must set every word that its export needs, as the rows share no defaults beyond those of
        // a new query pattern.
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
        // For this export the count goes with the two replacement blocks passed as the sixth
        // argument, not with pairs in the point list. The array and the count have to change
        // together.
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

// Stitch and block numbers inside a sample, found from its rebuilt stitch list and block buffer.
struct spots {
    std::int16_t start = 0;   // a stitch about a quarter into the pattern
    std::int16_t end = 0;     // a stitch at least three records after it
    std::int16_t code = 0;    // the first function-code record
    std::int16_t trailer = 0; // the first shape trailer block
};

// The code field holds other bits besides the code. Without the mask, a stitch that has one of
// them set would not compare equal to SC_STITCH.
int stitch_code(pattern& p, int n) { return p.stitch_at(n).code & SC_STITCH_CODE_MASK; }

// Returns `from` itself when no sewing stitch follows, even if that is past the last record, so
// the result is a stitch number to try and not a proven one.
int next_stitch(pattern& p, int from) {
    for (int n = from; n < p.stitch_count(); ++n)
        if (stitch_code(p, n) == SC_STITCH) return n;
    return from;
}

// Needs a rebuilt pattern for useful numbers. Where the stitch count is 0, as on a pattern that
// was never rebuilt, start comes out as 0 and end as 3.
spots find_spots(pattern& p) {
    spots s;
    // With 50 stitches the search begins at 50 / 4 = 12. The end is then sought from three records
    // after the start, so a range always spans at least three.
    s.start = static_cast<std::int16_t>(next_stitch(p, p.stitch_count() / 4));
    s.end = static_cast<std::int16_t>(next_stitch(p, s.start + 3));
    // Both this loop and the one over the blocks stop at the first hit and use 0 for "none found".
    // A sample without a trailer keeps 0 and passes it on as its section block.
    for (int n = 0; n < p.stitch_count() && s.code == 0; ++n) {
        const int c = stitch_code(p, n);
        if (c != SC_STITCH && c != SC_STITCH_FEED && c != SC_STITCH_FEED_END) s.code = static_cast<std::int16_t>(n);
    }
    for (int b = 1; b < p.block_count() && s.trailer == 0; ++b)
        if (p.block_at(b).head == SC_BLOCK_CONTROL && p.block_at(b).code == SC_CONTROL_SHAPE_TRAILER)
            s.trailer = static_cast<std::int16_t>(b);
    return s;
}

// How a host calls each export that takes the five buffers: the header words and point-list pairs it reads,
// from the spots of the pattern, and the arguments after the buffers. `variant` picks one of several settings
// where an export has modes (the line type, the mirror), so that the samples go through all of them.
struct buffer_call {
    const char* name{};
    int bytes{};
    // Must never be null: run_buffer_call calls it without a test. An export that needs no header
    // words gets `nothing`.
    void (*set)(sc_pattern_header&, pattern&, const spots&, int variant) = nullptr;
    std::uint16_t (*run)(host::entry, pattern&, const spots&) = nullptr; // nullptr: the buffers only
};

void nothing(sc_pattern_header& /*h*/, pattern& /*p*/, const spots& /*s*/, int /*variant*/) {}
// Sets both words because some of the exports take their stitch from range_start and others from
// the cursor.
void at_start(sc_pattern_header& h, pattern& /*p*/, const spots& s, int /*variant*/) {
    h.range_start = s.start;
    h.cursor = s.start;
}
void over_range(sc_pattern_header& h, pattern& p, const spots& s, int v) {
    at_start(h, p, s, v);
    h.range_end = s.end;
    // A start of 12 and an end of 15 give a length of 3: the end itself is not counted.
    h.range_length = static_cast<std::int16_t>(s.end - s.start);
}
void points(pattern& p, std::initializer_list<sc_point> pairs) {
    // Fills the list from pair 1 upwards and does not set point_count, which is up to the caller.
    int i = 1;
    for (const sc_point& q : pairs) p.point_at(i++) = q;
}
void attributes(sc_pattern_header& h, pattern& p, const spots& s, int v) {
    over_range(h, p, s, v);
    h.tension_mode = 1;
    h.tension_value = 5;
    h.pf_height = 9;
    h.pf_power_mode = 1;
    h.pf_power_value = 3;
    h.pf_stroke_mode = 2;
    h.pf_stroke_value = 4;
    h.lomlom[0] = 6;
    h.lomlom[1] = 7;
}
// The basis for the exports that turn a range into a shape. Entries that need other values call it
// first and overwrite afterwards, as tbmblmzig does with the pitch; the other way round their
// values would be lost. Entries that replace only pair 1 still announce two pairs, with (-15, 10)
// as the second.
void range_to_shape(sc_pattern_header& h, pattern& p, const spots& s, int v) {
    over_range(h, p, s, v);
    h.range_end = static_cast<std::int16_t>(s.end + 1);
    h.pitch = 15;
    h.zigzag_width = 8;
    h.point_count = 2;
    points(p, {{20, 15}, {-15, 10}});
}

// The number in each row covers the five buffers and the arguments that `run` adds: 20 bytes for
// the buffers alone, 4 more for each extra argument. A row with more than 20 therefore needs its
// own `run`.
const buffer_call buffer_calls[] = {
    {"tdmallspd", 20, at_start},
    {"tdmalllen", 20,
     [](sc_pattern_header& h, pattern& p, const spots& s, int v) { at_start(h, p, s, v), h.pitch = 15; }},
    {"tdmnstlen", 20,
     [](sc_pattern_header& h, pattern& p, const spots& s, int v) {
         at_start(h, p, s, v), h.pitch = 15, h.range_length = 3;
     }},
    {"tdmnstspd", 20,
     [](sc_pattern_header& h, pattern& p, const spots& s, int v) { at_start(h, p, s, v), h.range_length = 3; }},
    {"tdmsamadd", 20, at_start},
    {"tdmsitdel", 20, [](sc_pattern_header& h, pattern&, const spots& s, int) { h.range_start = s.end; }},
    {"tdm1stadd", 20,
     [](sc_pattern_header& h, pattern& p, const spots& s, int v) {
         at_start(h, p, s, v), points(p, {{12, -9}});
     }},
    {"tdmcdeadd", 20,
     [](sc_pattern_header& h, pattern& p, const spots& s, int v) { at_start(h, p, s, v), h.function_code = 5; }},
    {"tdmcdedel", 20,
     [](sc_pattern_header& h, pattern&, const spots& s, int) { h.range_start = s.code, h.cursor = s.code; }},
    {"tdmdzdata", 20,
     [](sc_pattern_header& h, pattern& p, const spots& s, int v) { at_start(h, p, s, v), h.parameter_38 = 77; }},
    {"tdmnuistt", 20,
     [](sc_pattern_header&, pattern& p, const spots&, int) {
         points(p, {{7, 4}});
     }},
    {"tdm1stmov", 20,
     [](sc_pattern_header& h, pattern& p, const spots& s, int v) {
         at_start(h, p, s, v), points(p, {{3, 6}});
     }},
    {"tdm1stkot", 20,
     [](sc_pattern_header& h, pattern& p, const spots& s, int v) {
         at_start(h, p, s, v), points(p, {{3, 6}});
     }},
    {"tbmblmzig", 20,
     [](sc_pattern_header& h, pattern& p, const spots& s, int v) { range_to_shape(h, p, s, v), h.pitch = 6; }},
    {"tbmblmspl", 20, range_to_shape},
    {"tbmblmbat", 20, range_to_shape},
    {"tbmblmarc", 20,
     [](sc_pattern_header& h, pattern& p, const spots& s, int v) {
         range_to_shape(h, p, s, v), points(p, {{30, 20}});
     }},
    {"tbmblmp_p", 20, range_to_shape},
    {"tbmblmfed", 20, range_to_shape},
    {"tbmblimov", 20,
     [](sc_pattern_header& h, pattern& p, const spots& s, int v) {
         range_to_shape(h, p, s, v), points(p, {{0, 12}});
     }},
    {"tbmblikot", 20,
     [](sc_pattern_header& h, pattern& p, const spots& s, int v) {
         range_to_shape(h, p, s, v), points(p, {{0, 12}});
     }},
    {"tkx_DigitalTensionMod", 20, attributes},
    {"tkx_PFHeightMod", 20, attributes},
    {"tkx_PFPowerMod", 20, attributes},
    {"tkx_PFStrokeMod", 20, attributes},
    {"tkx_LomlomMod", 20, attributes},
    {"tkx_1stadd", 20,
     [](sc_pattern_header& h, pattern& p, const spots& s, int v) {
         // The two settings change at different rates: variant 5 gives 5 % 2 = 1 here and, because
         // 5 % 3 is 2, a feed instead of a stitch on the next line.
         at_start(h, p, s, v), points(p, {{5, 4}}), h.parameter_39 = static_cast<std::int16_t>(v % 2);
         h.parameter_42 = v % 3 == 2 ? SC_STITCH_FEED : SC_STITCH;
     }},
    {"tkx_stdel", 20,
     [](sc_pattern_header& h, pattern& p, const spots& s, int v) { at_start(h, p, s, v), h.range_length = 3; }},
    {"tkx_direcchng", 20, over_range},
    {"tkx_maetunagi", 20,
     [](sc_pattern_header& h, pattern& p, const spots& s, int v) {
         at_start(h, p, s, v), points(p, {{6, -3}});
     }},
    {"tkx_usrtunagi", 20,
     [](sc_pattern_header& h, pattern& p, const spots& s, int v) {
         over_range(h, p, s, v), points(p, {{6, -3}});
     }},
    {"tkx_linetypechng", 20,
     [](sc_pattern_header& h, pattern& p, const spots& s, int v) {
         constexpr std::int16_t line_types[] = {0, 8, 20, 24, 28};
         // The variant picks the line type in turn: variant 7 takes entry 7 % 5 = 2, which is 20.
         // The modulus has to match the length of the list.
         over_range(h, p, s, v), h.pitch = 20, h.parameter_42 = line_types[v % 5];
     }},
    {"tkx_rotate", 20,
     [](sc_pattern_header& h, pattern&, const spots&, int) { h.angle = 450, h.centre_x = 40, h.centre_y = 20; }},
    {"tdhrotate", 20,
     [](sc_pattern_header& h, pattern&, const spots&, int v) {
         h.angle = 900, h.direction = static_cast<std::int16_t>(v % 2), h.centre_x = 40;
     }},
    {"tkx_expcnt", 20,
     [](sc_pattern_header& h, pattern&, const spots&, int) { h.scale_x = 1500, h.scale_y = 800, h.centre_x = 10; }},
    {"tkx_exppitch", 20, [](sc_pattern_header& h, pattern&, const spots&, int) { h.scale_x = 700, h.scale_y = 1200; }},
    {"tdhtainno", 20,
     [](sc_pattern_header& h, pattern&, const spots&, int v) {
         // Runs through the modes 10 to 15, one for each sample: variant 8 gives 10 + 8 % 6 = 12.
         h.operation_mode = static_cast<std::int16_t>(10 + v % 6);
     }},
    {"tdhtaiari", 20,
     [](sc_pattern_header& h, pattern&, const spots&, int v) {
         h.operation_mode = static_cast<std::int16_t>(11 + v % 3);
     }},
    {"tdhoffset", 20,
     [](sc_pattern_header& h, pattern&, const spots& s, int) { h.section_block = s.trailer, h.offset_distance = 12; }},
    {"tdh_tajyu", 20,
     [](sc_pattern_header& h, pattern&, const spots& s, int v) {
         // A sample without a trailer block gives section block 0 here, so the export is also
         // tried without a section to work on.
         h.section_block = s.trailer, h.repeat_count = 3, h.offset_distance = 6;
         h.operation_mode = static_cast<std::int16_t>(v % 2 == 0 ? SC_SECTION_MULTIPLE : SC_SECTION_BACK_AND_FORTH);
     }},
    {"tdh_tjyarns", 20,
     [](sc_pattern_header& h, pattern& p, const spots& s, int v) {
         constexpr std::int16_t modes[] = {0, SC_SECTION_MULTIPLE, SC_SECTION_BACK_AND_FORTH, SC_SECTION_OFFSET};
         at_start(h, p, s, v), h.operation_mode = modes[v % 4], h.repeat_count = 3, h.offset_distance = 8;
     }},
    {"tdhzigzag", 20,
     [](sc_pattern_header& h, pattern& p, const spots& s, int v) {
         // 5 and 4 share no factor, so variants 0 to 19 give all twenty pairs of mode and zigzag
         // type; variant 7 gives mode 2 with type 3. A shorter sample list would leave some pairs
         // out.
         at_start(h, p, s, v), h.operation_mode = static_cast<std::int16_t>(v % 5),
                               h.zigzag_type = static_cast<std::int16_t>(v % 4);
         h.zigzag_width = 8, h.pitch = 6;
     }},
    {"tdhtomeni", 20,
     [](sc_pattern_header& h, pattern& p, const spots& s, int v) {
         at_start(h, p, s, v), h.operation_mode = static_cast<std::int16_t>(v % 4);
         h.start_backtack_count = 3, h.end_backtack_count = 2, h.overlap_count = 2;
         h.start_backtack_stroke = 2, h.end_backtack_stroke = 4, h.overlap_stroke = 2;
     }},
    {"tkx_split_multiple", 20, nothing},
    {"tkx_kukan_mod", 24, over_range,
     [](host::entry fn, pattern& p, const spots&) {
         sc_block_record replacement[2]{};
         replacement[0].head = SC_BLOCK_MOVEMENT | SC_BLOCK_STITCH | SC_KIND_LINE;
         replacement[0].body.movement.pitch = 20;
         replacement[0].body.movement.dx = 40;
         replacement[1] = replacement[0];
         replacement[1].body.movement.dy = 15;
         // Set here and not in over_range because it belongs to the array above, which lives just
         // long enough for the call.
         p.header().point_count = 2;
         return call_on(fn, p, host::ptr(replacement));
     }},
    {"tkx_returnend_make", 24, nothing,
     [](host::entry fn, pattern& p, const spots&) { return call_on(fn, p, host::u16(0)); }},
    {"tkx_sttend_bun", 28, over_range,
     [](host::entry fn, pattern& p, const spots&) {
         std::int16_t first = -7;
         std::uint16_t last = 7;
         const std::uint16_t r = call_on(fn, p, host::ptr(&first), host::ptr(&last));
         // Printed while the arguments of report are still being worked out, so it stands before
         // the line of its own call. The output lines of the queries below do the same, whereas
         // splits prints them afterwards.
         std::printf("  first %d last %u\n", first, last);
         return r;
     }},
    // The queries: they must leave the pattern as begin rebuilt it.
    {"tdh_tmichi", 20, at_start},
    {"tdh_zgichi", 20, at_start},
    {"tdh_nuicen", 20, nothing},
    {"tkx_returnend_chk", 20, nothing},
    {"tdhoffnogt", 20, nothing},
    {"tdhtjynogt", 20, nothing},
    {"tkx_stno2kno", 24, nothing,
     [](host::entry fn, pattern& p, const spots& s) {
         return call_on(fn, p, host::u16(static_cast<std::uint16_t>(s.end)));
     }},
    {"tkx_stno2kno2", 44, nothing,
     [](host::entry fn, pattern& p, const spots& s) {
         std::uint16_t out[5] = {};
         const std::uint16_t r =
             call_on(fn, p, host::u16(static_cast<std::uint16_t>(s.start)), host::ptr(&out[0]), host::ptr(&out[1]),
                     host::ptr(&out[2]), host::ptr(&out[3]), host::ptr(&out[4]));
         report_bytes("  outputs", r, out, sizeof out);
         return r;
     }},
    {"tkx_kno2stno", 32, nothing,
     [](host::entry fn, pattern& p, const spots& s) {
         std::uint16_t out[2] = {};
         // The block just before the trailer. Without a trailer this is 0 - 1, which the
         // conversion to 16 bits turns into 65535, a block number out of range.
         const std::uint16_t r = call_on(fn, p, host::u16(static_cast<std::uint16_t>(s.trailer - 1)),
                                         host::ptr(&out[0]), host::ptr(&out[1]));
         report_bytes("  outputs", r, out, sizeof out);
         return r;
     }},
    {"tkx_BlockNo2IsTaioNo", 28, nothing,
     [](host::entry fn, pattern& p, const spots& s) {
         std::uint16_t out = 0;
         const std::uint16_t r = call_on(fn, p, host::u16(static_cast<std::uint16_t>(s.trailer)), host::ptr(&out));
         report_bytes("  outputs", r, &out, sizeof out);
         return r;
     }},
    {"tkx_sectioncen", 28, nothing,
     [](host::entry fn, pattern& p, const spots& s) {
         return call_on(fn, p, host::u16(static_cast<std::uint16_t>(s.start)), host::i16(s.end));
     }},
    {"tkx_kdate_merge", 24, nothing,
     [](host::entry fn, pattern& p, const spots&) { return call_on(fn, p, host::i16(25)); }},
};

std::uint16_t run_buffer_call(const buffer_call& c, host::entry fn, pattern& p, int variant) {
    // The spots are taken before `set` changes the header, so they describe the pattern as it came
    // in. `run` gets the same spots, which keeps its arguments in step with the header words.
    const spots s = find_spots(p);
    c.set(p.header(), p, s, variant);
    return c.run != nullptr ? c.run(fn, p, s) : call_on(fn, p);
}

// Every export that takes the buffers, on every sample, then rebuilt: what it left must load and sew.
void samples_edited() {
    int variant = 0;
    for (const sample& sm : samples) {
        pattern base = sm.build();
        // Rebuilt once for each sample, before the exports run, because find_spots reads the
        // stitch list. The sample's own result is printed first, as the state to compare the edits
        // with.
        report(sm.name, rebuild(base), base);
        for (const buffer_call& c : buffer_calls) {
            const host::entry fn = need(c.name, c.bytes);
            if (fn == nullptr) continue;
            // Each export starts from a copy of the rebuilt sample, so the edits do not build on
            // each other and a row can be added without changing the lines of the rest.
            pattern p = base;
            report(c.name, run_buffer_call(c, fn, p, variant), p);
            report("  rebuilt", rebuild(p), p);
        }
        // Counts samples and not calls: all exports see the same variant on one sample and move on
        // together, whether or not an export was found.
        ++variant;
    }
}

// Every export that takes the buffers, on a pattern that begin refuses: begin's code, and nothing changed.
void begin_refused() {
    for (const buffer_call& c : buffer_calls) {
        const host::entry fn = need(c.name, c.bytes);
        if (fn == nullptr) continue;
        pattern p;
        // The pitch of 0 is what makes the pattern unacceptable. It is not rebuilt first, so the
        // spots come from the counts that the builder left.
        p.line(100, 0, pitch(0)).function(SC_CODE_END_OF_PATTERN);
        report(c.name, run_buffer_call(c, fn, p, 0), p);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Exit code 2 means that the library could not be opened and nothing was run; 1 means that the
    // script ran but a look-up failed.
    if (!host::open_library(argc, argv)) return 2;
        // Every export of the list, under the name and argument bytes that a host looks up.
#define EXPORT(name, bytes) (void)need(#name, bytes);
#include "export_table.inc"
#undef EXPORT
    // Has to come before the groups below, which would otherwise print no rebuilds. Their order is
    // fixed as well, since the whole output of one build is compared with that of the other.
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
    samples_edited();
    begin_refused();
    // Only missing exports decide the exit code. What the calls returned or left in the buffers is
    // not judged here, so a wrong result shows only when the printed lines are compared.
    return failures == 0 ? 0 : 1;
}
