// Sequences of exports on mostly valid patterns. The fuzz input builds a pattern from the shapes a host's
// editor makes (every shape kind, zigzag, sections, back-tacks, overlaps, function codes, feeds), mutates a
// few of its bytes, and then runs a few exports with header words that are sometimes plausible (positions
// inside the pattern, settings in range) and sometimes any 16-bit value. After each call it holds the
// library to its promises:
//   - a look-up, and an edit that fails, leave the pattern as the rebuild that begins every call makes it of
//     the same input (shown by tkx_returnend_chk, which only reads after it: td_qq2qu_Making itself also
//     appends an end block behind a pattern that a code 30 ends, and so counts as an edit here);
//   - an edit that succeeds leaves a pattern that the next rebuild accepts and sews into the same stitch list;
//   - the same call on a copy of the same buffers, after an unrelated call, gives the same answer and bytes
//     (td_vu2uu, tdh_ksnchk and tkx_1ku_2_1k read what an earlier call bound, and are left out).
#include "host_buffers.hpp"
#include "support/pattern.hpp"

#include <stitchcalc/stitchcalc.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using sc::fuzz::broken;
using sc::fuzz::host;

// What a call may do to the pattern, and so which promise it keeps.
enum class role {
    look_up,     // only reads: the pattern stays as a rebuild makes it, whatever the answer
    edit,        // changes the pattern on success, leaves it on failure
    replacement, // makes a new pattern from outside data: on success it sews again
    other        // takes no block buffer, or only reads one
};

// The arguments beyond the five buffers, drawn once per call so that a replay passes the same.
struct call_args {
    std::uint16_t a = 0, b = 0, c = 0, d = 0, e = 0;
    std::vector<std::uint8_t> file; // the pattern file of fGet_Udat
};

std::string write_file(const std::vector<std::uint8_t>& content) {
    std::string path = (std::filesystem::temp_directory_path() / "stitchcalc-fuzz-XXXXXX").string();
    const int fd = mkstemp(path.data());
    if (fd < 0) std::abort();
    if (!content.empty() && write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
        std::abort();
    close(fd);
    return path;
}

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::vector<std::uint8_t> content;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) content.push_back(static_cast<std::uint8_t>(c));
        std::fclose(f);
    }
    std::remove(path.c_str());
    return content;
}

using call_fn = std::uint16_t (*)(host&, const call_args&);

struct export_entry {
    const char* name;
    role kind;
    call_fn call;
    std::uint16_t warning = 0;  // an answer besides 0 that reports a success
    bool reads_history = false; // documented to read what an earlier call bound
};

#define FIVE h.stitches, h.owners, h.blocks, h.points, h.header
#define PLAIN(fn) [](host& h, const call_args&) -> std::uint16_t { return fn(FIVE); }

std::int16_t s16(std::uint16_t v) { return static_cast<std::int16_t>(v); }

const export_entry exports[] = {
    {"td_qq2qu_Making", role::edit, [](host& h, const call_args&) -> std::uint16_t { return h.rebuild(); }},
    {"tkx_stno2kno", role::look_up,
     [](host& h, const call_args& x) -> std::uint16_t { return tkx_stno2kno(FIVE, x.a); }},
    {"tkx_stno2kno2", role::look_up,
     [](host& h, const call_args& x) -> std::uint16_t {
         return tkx_stno2kno2(FIVE, x.a, &h.outputs[0], &h.outputs[1], &h.outputs[2], &h.outputs[3], &h.outputs[4]);
     }},
    {"tkx_kno2stno", role::look_up,
     [](host& h, const call_args& x) -> std::uint16_t {
         return tkx_kno2stno(FIVE, x.a, &h.outputs[0], &h.outputs[1]);
     }},
    {"tkx_BlockNo2IsTaioNo", role::look_up,
     [](host& h, const call_args& x) -> std::uint16_t { return tkx_BlockNo2IsTaioNo(FIVE, x.a, &h.outputs[0]); }},
    {"tkx_sectioncen", role::look_up,
     [](host& h, const call_args& x) -> std::uint16_t { return tkx_sectioncen(FIVE, x.a, s16(x.b)); }},
    {"tkx_returnend_chk", role::look_up, PLAIN(tkx_returnend_chk)},
    {"tdh_nuicen", role::look_up, PLAIN(tdh_nuicen)},
    {"tdh_tmichi", role::look_up, PLAIN(tdh_tmichi)},
    {"tdh_zgichi", role::look_up, PLAIN(tdh_zgichi)},
    {"tdhoffnogt", role::look_up, PLAIN(tdhoffnogt)},
    {"tdhtjynogt", role::look_up, PLAIN(tdhtjynogt)},

    {"tdmallspd", role::edit, PLAIN(tdmallspd)},
    {"tdmalllen", role::edit, PLAIN(tdmalllen)},
    {"tdmnstlen", role::edit, PLAIN(tdmnstlen)},
    {"tdmnstspd", role::edit, PLAIN(tdmnstspd)},
    {"tdmsamadd", role::edit, PLAIN(tdmsamadd)},
    {"tdmsitdel", role::edit, PLAIN(tdmsitdel)},
    {"tdm1stadd", role::edit, PLAIN(tdm1stadd)},
    {"tdmcdeadd", role::edit, PLAIN(tdmcdeadd)},
    {"tdmcdedel", role::edit, PLAIN(tdmcdedel)},
    {"tdmdzdata", role::edit, PLAIN(tdmdzdata)},
    {"tdmnuistt", role::edit, PLAIN(tdmnuistt)},
    {"tdm1stmov", role::edit, PLAIN(tdm1stmov)},
    {"tdm1stkot", role::edit, PLAIN(tdm1stkot)},
    {"tbmblmzig", role::edit, PLAIN(tbmblmzig)},
    {"tbmblmspl", role::edit, PLAIN(tbmblmspl)},
    {"tbmblmbat", role::edit, PLAIN(tbmblmbat)},
    {"tbmblmarc", role::edit, PLAIN(tbmblmarc)},
    {"tbmblmp_p", role::edit, PLAIN(tbmblmp_p)},
    {"tbmblmfed", role::edit, PLAIN(tbmblmfed)},
    {"tbmblimov", role::edit, PLAIN(tbmblimov)},
    {"tbmblikot", role::edit, PLAIN(tbmblikot)},
    {"tkx_sttend_bun", role::edit,
     [](host& h, const call_args&) -> std::uint16_t {
         return tkx_sttend_bun(FIVE, reinterpret_cast<std::int16_t*>(&h.outputs[0]), &h.outputs[1]);
     }},
    {"tkx_split_multiple", role::edit, PLAIN(tkx_split_multiple)},
    {"tkx_DigitalTensionMod", role::edit, PLAIN(tkx_DigitalTensionMod)},
    {"tkx_PFHeightMod", role::edit, PLAIN(tkx_PFHeightMod)},
    {"tkx_PFPowerMod", role::edit, PLAIN(tkx_PFPowerMod)},
    {"tkx_PFStrokeMod", role::edit, PLAIN(tkx_PFStrokeMod)},
    {"tkx_LomlomMod", role::edit, PLAIN(tkx_LomlomMod)},
    {"tkx_1stadd", role::edit, PLAIN(tkx_1stadd)},
    {"tkx_stdel", role::edit, PLAIN(tkx_stdel)},
    {"tkx_kukan_mod", role::edit,
     [](host& h, const call_args&) -> std::uint16_t { return tkx_kukan_mod(FIVE, h.replacement); }},
    {"tkx_direcchng", role::edit, PLAIN(tkx_direcchng)},
    {"tkx_maetunagi", role::edit, PLAIN(tkx_maetunagi)},
    {"tkx_usrtunagi", role::edit, PLAIN(tkx_usrtunagi)},
    {"tkx_linetypechng", role::edit, PLAIN(tkx_linetypechng), SC_RESULT_LINE_TYPE_WARNING},
    {"tkx_returnend_make", role::edit,
     [](host& h, const call_args& x) -> std::uint16_t { return tkx_returnend_make(FIVE, x.a); }},
    {"tkx_rotate", role::edit, PLAIN(tkx_rotate)},
    {"tdhrotate", role::edit, PLAIN(tdhrotate)},
    {"tkx_expcnt", role::edit, PLAIN(tkx_expcnt)},
    {"tkx_exppitch", role::edit, PLAIN(tkx_exppitch)},
    {"tdhtainno", role::edit, PLAIN(tdhtainno)},
    {"tdhtaiari", role::edit, PLAIN(tdhtaiari)},
    {"tdhoffset", role::edit, PLAIN(tdhoffset)},
    {"tdh_tajyu", role::edit, PLAIN(tdh_tajyu)},
    {"tdh_tjyarns", role::edit, PLAIN(tdh_tjyarns)},
    {"tdhzigzag", role::edit, PLAIN(tdhzigzag)},
    {"tdhtomeni", role::edit, PLAIN(tdhtomeni)},
    {"tkx_kdate_merge", role::edit,
     [](host& h, const call_args& x) -> std::uint16_t { return tkx_kdate_merge(FIVE, s16(x.a)); }},

    {"td_kk2qq_byte", role::replacement,
     [](host& h, const call_args&) -> std::uint16_t { return td_kk2qq_byte(FIVE, h.stream, &h.length); }},
    {"td_kk2qq_byte_20000Block", role::replacement,
     [](host& h, const call_args&) -> std::uint16_t { return td_kk2qq_byte_20000Block(FIVE, h.stream, &h.length); }},
    {"td_wv2qq_byte", role::replacement,
     [](host& h, const call_args&) -> std::uint16_t { return td_wv2qq_byte(FIVE, h.stream, &h.length); }},
    {"td_uu_vu2k", role::replacement,
     [](host& h, const call_args& x) -> std::uint16_t { return td_uu_vu2k(FIVE, s16(x.a)); }},
    {"tkx_dxf_kdate_merge", role::replacement,
     [](host& h, const call_args& x) -> std::uint16_t { return tkx_dxf_kdate_merge(FIVE, h.stream, x.a); }},
    {"fGet_Udat", role::replacement,
     [](host& h, const call_args& x) -> std::uint16_t {
         const std::string path = write_file(x.file);
         const std::uint16_t answer = fGet_Udat(FIVE, path.c_str());
         // The rewritten file is part of what the call gives back: keep its start in the stream buffer.
         const std::vector<std::uint8_t> content = read_file(path);
         if (!content.empty()) std::memcpy(h.stream, content.data(), std::min(content.size(), sc::fuzz::stream_bytes));
         return answer;
     }},

    {"td_vu2uu", role::other, [](host& h, const call_args&) -> std::uint16_t { return td_vu2uu(0, h.copy, h.header); },
     0, true},
    {"tdh_ksnchk", role::other,
     [](host& h, const call_args& x) -> std::uint16_t {
         return tdh_ksnchk(s16(x.a), 0, reinterpret_cast<std::int16_t*>(&h.outputs[0]),
                           reinterpret_cast<std::int16_t*>(&h.outputs[1]));
     },
     0, true},
    {"tkx_1ku_2_1k", role::other,
     [](host& h, const call_args& x) -> std::uint16_t {
         return tkx_1ku_2_1k(&h.stitches[x.a % SC_STITCH_CAPACITY], &h.replacement[0]);
     },
     0, true},
    {"td_QBlockData_chk", role::other,
     [](host& h, const call_args&) -> std::uint16_t { return td_QBlockData_chk(h.blocks, h.header, h.marks); }},
    {"td_kk2qq_chk", role::other,
     [](host& h, const call_args&) -> std::uint16_t {
         return td_kk2qq_chk(h.stream, h.header, 0, h.stream_check_marks);
     }},
    {"tkx_codechk", role::other,
     [](host& h, const call_args& x) -> std::uint16_t {
         return tkx_codechk(h.stitches, h.header, x.a, s16(x.b), h.marks);
     }},
    {"tkx_memcpy", role::other,
     [](host& h, const call_args& x) -> std::uint16_t {
         // Areas inside the stream buffer, overlapping or not.
         const std::uint32_t count = x.c % 4096u;
         return tkx_memcpy(h.stream + x.a, h.stream + x.b, count);
     }},
    {"tdarcrck", role::other,
     [](host&, const call_args& x) -> std::uint16_t {
         return tdarcrck(s16(x.a), s16(x.b), s16(x.c), s16(x.d), s16(x.e));
     }},
    {"td_kk2vv_byte", role::other,
     [](host&, const call_args& x) -> std::uint16_t { return td_kk2vv_byte(x.a, x.b, x.c, x.d, x.e, 0, 0, 0); }},
};

#undef PLAIN
#undef FIVE

static_assert(std::size(exports) == 75);

// Draws a value: mostly from the plausible range, now and then any 16-bit word.
struct chooser {
    FuzzedDataProvider& in;
    int wildness; // 0 never wild, 8 always

    std::int16_t pick(int low, int high) {
        if (in.ConsumeIntegralInRange<int>(0, 7) < wildness) return in.ConsumeIntegral<std::int16_t>();
        return static_cast<std::int16_t>(in.ConsumeIntegralInRange<int>(low, std::max(low, high)));
    }
    template <std::size_t N>
    std::int16_t one_of(const std::array<std::int16_t, N>& values) {
        if (in.ConsumeIntegralInRange<int>(0, 7) < wildness) return in.ConsumeIntegral<std::int16_t>();
        return values[in.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
    }
};

// The shapes of a host's editor, drawn from the input.
void add_shape(FuzzedDataProvider& in, sc::test::pattern& p) {
    using sc::test::shape;
    static constexpr std::uint8_t kinds[] = {
        SC_KIND_SINGLE_STITCH, SC_KIND_LINE,     SC_KIND_CIRCLE,          SC_KIND_ARC,
        SC_KIND_SMOOTH_CURVE,  SC_KIND_POLYLINE, SC_KIND_EVEN_PITCH_CURVE};
    const auto move = [&](int reach) {
        return sc::test::move{in.ConsumeIntegralInRange<int>(-reach, reach),
                              in.ConsumeIntegralInRange<int>(-reach, reach), in.ConsumeBool()};
    };
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
    case 0: {
        // Mostly a feed of a few steps, now and then one across the whole 16-bit field.
        const int reach = in.ConsumeIntegralInRange<int>(0, 3) == 0 ? 32000 : 300;
        p.feed(in.ConsumeIntegralInRange<int>(-reach, reach), in.ConsumeIntegralInRange<int>(-reach, reach));
        return;
    }
    case 1: {
        static constexpr int codes[] = {2, 4, 5, 6, 7, 11, 12, 13, 20, 25, 28, 29, 30, 0, 1, 3};
        p.function(codes[in.ConsumeIntegralInRange<std::size_t>(0, std::size(codes) - 1)],
                   in.ConsumeIntegralInRange<int>(0, 16), in.ConsumeIntegralInRange<int>(0, 3));
        return;
    }
    case 2: p.pending_value(in.ConsumeIntegral<std::uint16_t>()); return;
    case 3: p.code19({1, 2, 3, 4, 5, 6, in.ConsumeIntegral<std::uint16_t>()}); return;
    default: break;
    }
    shape s;
    s.kind = kinds[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kinds) - 1)];
    const int moves = s.kind == SC_KIND_SINGLE_STITCH || s.kind == SC_KIND_LINE ? 1
                      : s.kind == SC_KIND_ARC || s.kind == SC_KIND_CIRCLE       ? 2
                                                                                : in.ConsumeIntegralInRange<int>(1, 8);
    for (int i = 0; i < moves; ++i) s.moves.push_back(move(s.kind == SC_KIND_SINGLE_STITCH ? 150 : 200));
    s.pitch = s.kind == SC_KIND_SINGLE_STITCH ? 0 : in.ConsumeIntegralInRange<int>(1, 60);
    s.speed = static_cast<std::uint8_t>(in.ConsumeIntegralInRange<int>(0, 3) << 5);
    if (in.ConsumeBool()) {
        const std::uint8_t q = in.ConsumeIntegral<std::uint8_t>();
        s.quality = {q, 4, 0x21, 5, static_cast<std::uint8_t>(q & 3), 6, {7, 8}};
    }
    const int options = in.ConsumeIntegral<std::uint8_t>();
    if (options & 1)
        s.apply(sc::test::zigzag{in.ConsumeIntegralInRange<int>(0, 3), in.ConsumeIntegralInRange<int>(2, 30),
                                 in.ConsumeIntegralInRange<int>(2, 40)});
    if (options & 2) {
        const int width = in.ConsumeIntegralInRange<int>(-40, 40);
        const int passes = in.ConsumeIntegralInRange<int>(2, 4);
        switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: s.apply(sc::test::offset{width}); break;
        case 1: s.apply(sc::test::multiple{passes, width, in.ConsumeBool()}); break;
        default: s.apply(sc::test::back_and_forth{passes, width, in.ConsumeBool()}); break;
        }
    }
    const auto stroke = [&] { return 2 * in.ConsumeIntegralInRange<int>(1, 4); };
    if (options & 4) s.apply(sc::test::start_backtack{stroke(), in.ConsumeIntegralInRange<int>(1, 6)});
    if (options & 8) s.apply(sc::test::end_backtack{stroke(), in.ConsumeIntegralInRange<int>(1, 6)});
    if (options & 16) s.apply(sc::test::overlap{stroke(), in.ConsumeIntegralInRange<int>(1, 6)});
    p.add(s);
}

// Writes a pattern into the live buffers: a feed, a few shapes, the end block, and now and then a few raw
// bytes changed. Now and then the shapes repeat until the block buffer or the stitch list is nearly full, so
// that an edit meets the end of a buffer half way.
// Answers whether it filled the buffers so.
bool build_pattern(FuzzedDataProvider& in, host& h) {
    sc::test::pattern p;
    p.feed(in.ConsumeIntegralInRange<int>(-200, 200), in.ConsumeIntegralInRange<int>(-200, 200));
    const int shapes = in.ConsumeIntegralInRange<int>(1, 10);
    for (int i = 0; i < shapes && p.next_block() < 280; ++i) add_shape(in, p);
    const int length = p.next_block() - 1;
    std::memcpy(h.blocks, &p.block_at(0), static_cast<std::size_t>(length + 1) * sizeof(sc_block_record));
    int used = length + 1;
    const bool near_the_limits = in.ConsumeIntegralInRange<int>(0, 47) == 0;
    if (near_the_limits) {
        // The stitches one copy sews, from a rebuild of it alone.
        h.blocks[used] = sc_block_record{SC_BLOCK_CONTROL, SC_CODE_END_OF_PATTERN, {}};
        const int sewn = h.rebuild() == 0 ? std::max<int>(h.header->stitch_count - 1, 1) : 1;
        const int room_in_blocks = (SC_BLOCK_CAPACITY - in.ConsumeIntegralInRange<int>(2, 40)) / length;
        const int room_in_stitches = (SC_STITCH_CAPACITY - in.ConsumeIntegralInRange<int>(0, 40)) / sewn;
        for (int copies = std::min(room_in_blocks, room_in_stitches) - 1; copies > 0; --copies, used += length)
            std::memcpy(&h.blocks[used], &h.blocks[1], static_cast<std::size_t>(length) * sizeof(sc_block_record));
    }
    h.blocks[used++] = sc_block_record{SC_BLOCK_CONTROL, SC_CODE_END_OF_PATTERN, {}};
    for (int flips = in.ConsumeIntegralInRange<int>(0, 3) == 0 ? in.ConsumeIntegralInRange<int>(1, 4) : 0; flips > 0;
         --flips) {
        auto* bytes = reinterpret_cast<std::uint8_t*>(&h.blocks[in.ConsumeIntegralInRange<int>(1, used - 1)]);
        bytes[in.ConsumeIntegralInRange<int>(0, 15)] = in.ConsumeIntegral<std::uint8_t>();
    }
    sc_pattern_header& hd = *h.header;
    hd = sc_pattern_header{};
    hd.pitch = 20;
    hd.point_count = 1;
    return near_the_limits;
}

// Header words and points for one request: positions inside the pattern, settings in range, or wild.
void set_request(chooser& c, host& h) {
    sc_pattern_header& hd = *h.header;
    const int stitches = std::max<int>(hd.stitch_count, 1);
    const int blocks = std::max<int>(hd.block_count, 1);
    hd.cursor = c.pick(0, stitches);
    hd.range_start = c.pick(0, stitches - 1);
    hd.range_end = c.pick(hd.range_start, stitches);
    hd.range_length = c.pick(0, stitches - hd.range_start);
    hd.section_block = c.pick(0, blocks);
    hd.pitch = c.pick(1, 60);
    hd.speed = c.one_of(std::array<std::int16_t, 4>{0, 0x20, 0x40, 0x60});
    hd.function_code = c.pick(0, 31);
    hd.function_p1 = c.pick(0, 16);
    hd.function_p2 = c.pick(0, 3);
    hd.zigzag_width = c.pick(2, 30);
    hd.zigzag_type = c.pick(0, 3);
    hd.operation_mode = c.one_of(std::array<std::int16_t, 12>{0, 1, 2, 3, 8, 10, 11, 12, 13, 14, 15, 24});
    hd.repeat_count = c.pick(2, 9);
    hd.offset_distance = c.pick(0, 60);
    hd.direction = c.pick(0, 2);
    hd.angle = c.pick(1, 1800);
    hd.scale_x = c.pick(100, 3000);
    hd.scale_y = c.pick(100, 3000);
    hd.centre_x = c.pick(-100, 100);
    hd.centre_y = c.pick(-100, 100);
    hd.start_backtack_count = c.pick(0, 8);
    hd.end_backtack_count = c.pick(0, 8);
    hd.overlap_count = c.pick(0, 8);
    hd.start_backtack_stroke = c.one_of(std::array<std::int16_t, 5>{0, 2, 4, 6, 8});
    hd.end_backtack_stroke = c.one_of(std::array<std::int16_t, 5>{0, 2, 4, 6, 8});
    hd.overlap_stroke = c.one_of(std::array<std::int16_t, 5>{0, 2, 4, 6, 8});
    hd.tension_mode = static_cast<std::uint8_t>(c.pick(0, 3));
    hd.tension_value = static_cast<std::uint8_t>(c.pick(0, 20));
    hd.pf_stroke_mode = static_cast<std::uint8_t>(c.pick(0, 3));
    hd.pf_stroke_value = static_cast<std::uint8_t>(c.pick(0, 20));
    hd.pf_power_mode = static_cast<std::uint8_t>(c.pick(0, 3));
    hd.pf_power_value = static_cast<std::uint8_t>(c.pick(0, 20));
    hd.pf_height = static_cast<std::uint8_t>(c.pick(0, 20));
    hd.parameter_38 = c.pick(0, 9);
    hd.parameter_39 = c.pick(0, 1);
    hd.parameter_40 = c.pick(0, 1);
    hd.parameter_41 = c.one_of(std::array<std::int16_t, 4>{0, 0x20, 0x40, 0x60});
    hd.parameter_42 = c.one_of(std::array<std::int16_t, 8>{1, 3, 8, 20, 24, 28, 0, 2});
    hd.point_count = c.pick(1, 6);
    for (int i = 0; i < SC_POINT_CAPACITY; ++i) h.points[i] = sc_point{};
    const int points = std::clamp<int>(hd.point_count, 1, 8);
    for (int i = 1; i < points; ++i) h.points[i] = {c.pick(-150, 150), c.pick(-150, 150)};
    for (int i = 1; i < 4; ++i) {
        h.replacement[i] = h.blocks[c.in.ConsumeIntegralInRange<int>(1, blocks)];
    }
}

call_args draw_args(chooser& c, host& h, const export_entry& e) {
    const sc_pattern_header& hd = *h.header;
    call_args x;
    const std::string name = e.name;
    const bool on_blocks = name == "tkx_kno2stno" || name == "tkx_BlockNo2IsTaioNo";
    const int reach = on_blocks ? std::max<int>(hd.block_count, 1) : std::max<int>(hd.stitch_count, 1);
    x.a = static_cast<std::uint16_t>(c.pick(0, reach));
    x.b = static_cast<std::uint16_t>(c.pick(0, reach));
    x.c = static_cast<std::uint16_t>(c.pick(0, reach));
    x.d = static_cast<std::uint16_t>(c.pick(-200, 200));
    x.e = static_cast<std::uint16_t>(c.pick(0, 300));
    if (name == "tkx_memcpy") {
        // A host copies inside its own areas.
        x.a = static_cast<std::uint16_t>(c.in.ConsumeIntegral<std::uint16_t>() % 60000u);
        x.b = static_cast<std::uint16_t>(c.in.ConsumeIntegral<std::uint16_t>() % 60000u);
    }
    if (name == "td_kk2qq_byte" || name == "td_kk2qq_byte_20000Block" || name == "td_wv2qq_byte" ||
        name == "tkx_dxf_kdate_merge" || name == "td_kk2qq_chk") {
        const std::vector<std::uint8_t> bytes =
            c.in.ConsumeBytes<std::uint8_t>(c.in.ConsumeIntegralInRange<std::size_t>(0, 2048));
        if (!bytes.empty()) std::memcpy(h.stream, bytes.data(), bytes.size());
    }
    if (name == "fGet_Udat") {
        // The pattern as a file, or a few bytes of the input.
        if (c.in.ConsumeBool()) {
            const std::uint32_t length = static_cast<std::uint32_t>(std::max<int>(hd.block_count, 0)) * 16u;
            sc_image_header file_header{};
            file_header.block_bytes = length;
            const auto* head = reinterpret_cast<const std::uint8_t*>(&file_header);
            x.file.assign(head, head + sizeof file_header);
            const auto* blocks = reinterpret_cast<const std::uint8_t*>(h.blocks);
            x.file.insert(x.file.end(), blocks, blocks + length);
        } else {
            x.file = c.in.ConsumeBytes<std::uint8_t>(c.in.ConsumeIntegralInRange<std::size_t>(0, 400));
        }
    }
    return x;
}

struct hosts {
    host live, reference, replay, unrelated;
};

// The unrelated call that a replay follows: a rebuild of a small pattern of its own.
void unrelated_call(host& u) {
    static const std::array<sc_block_record, 5> blocks = [] {
        sc::test::pattern p;
        p.feed(30, 10).line(80, 0, sc::test::pitch(20), sc::test::zigzag{2, 6, 10}).function(SC_CODE_END_OF_PATTERN);
        std::array<sc_block_record, 5> b{};
        std::copy(&p.block_at(0), &p.block_at(0) + b.size(), b.begin());
        return b;
    }();
    std::memcpy(u.blocks, blocks.data(), sizeof blocks);
    u.header->point_count = 1;
    (void)u.rebuild();
}

void step(FuzzedDataProvider& in, hosts& w) {
    host& live = w.live;
    const export_entry& e = exports[in.ConsumeIntegralInRange<std::size_t>(0, std::size(exports) - 1)];
    chooser c{in, in.ConsumeIntegralInRange<int>(0, 3) == 0 ? in.ConsumeIntegralInRange<int>(1, 8) : 0};
    set_request(c, live);
    const call_args args = draw_args(c, live, e);
    const bool replay = !e.reads_history && in.ConsumeBool();
    w.reference.copy_from(live);
    if (replay) w.replay.copy_from(live);

    const std::uint16_t answer = e.call(live, args);
    if (std::getenv("STITCHCALC_FUZZ_TRACE"))
        std::fprintf(stderr, "%s: answer %u, cursor %d, range %d..%d, stitches %d\n", e.name, answer,
                     w.reference.header->cursor, w.reference.header->range_start, w.reference.header->range_end,
                     w.reference.header->stitch_count);

    if (replay) {
        unrelated_call(w.unrelated);
        const std::uint16_t again = e.call(w.replay, args);
        if (again != answer) broken(e.name, "answers otherwise after another call", again);
        if (!live.same_as(w.replay)) broken(e.name, "writes otherwise after another call", answer);
    }
    const bool success = answer == 0 || (e.warning != 0 && answer == e.warning);
    switch (e.kind) {
    case role::look_up:
    case role::edit:
        if (e.kind == role::look_up || !success) {
            host& r = w.reference;
            (void)tkx_returnend_chk(r.stitches, r.owners, r.blocks, r.points, r.header);
            if (!sc::fuzz::same_pattern(w.reference, live)) {
                sc::fuzz::print_difference(w.reference, live);
                broken(e.name, "changed the pattern", answer);
            }
            return;
        }
        [[fallthrough]];
    case role::replacement:
        if (!success) return;
        w.reference.copy_from(live);
        if (const std::uint16_t again = live.rebuild(); again != 0) broken(e.name, "the next rebuild fails", again);
        if (!sc::fuzz::same_stitches(w.reference, live)) broken(e.name, "the next rebuild sews otherwise", answer);
        return;
    case role::other:
        if (std::memcmp(w.reference.blocks, live.blocks, SC_BLOCK_CAPACITY * sizeof(sc_block_record)) != 0)
            broken(e.name, "changed the block buffer", answer);
        return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static hosts w;
    FuzzedDataProvider in(data, size);
    w.live.clear();
    // A full buffer takes long to rebuild: fewer calls on it.
    const int most_steps = build_pattern(in, w.live) ? 2 : 6;
    if (w.live.rebuild() != 0) return 0; // a pattern that does not load is the other target's business
    for (int steps = in.ConsumeIntegralInRange<int>(1, most_steps); steps > 0 && in.remaining_bytes() > 0; --steps)
        step(in, w);
    return 0;
}
