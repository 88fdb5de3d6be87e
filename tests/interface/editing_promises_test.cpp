// Two promises that every editing export keeps, held over a sweep of patterns, positions and parameters:
//
//   - an error, whether from a check, the edit or the end stage, leaves the blocks up to the end block, the
//     stitch list, the correspondence table and both counts as a plain rebuild of the same input makes them;
//   - a success leaves a pattern that the next rebuild accepts and sews into the same stitch list.
//
// The sweep reports every broken case in one line (export, pattern, position, parameters, promise, answer),
// so that one run shows the whole picture rather than the first fault.
#include "support/pattern.hpp"

#include <stitchcalc/stitchcalc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace sc {
namespace {

using test::back_and_forth;
using test::corner;
using test::end_backtack;
using test::joined;
using test::multiple;
using test::offset;
using test::overlap;
using test::pattern;
using test::pitch;
using test::quality;
using test::speed;
using test::start_backtack;
using test::zigzag;

using export_fn = std::uint16_t SC_CALL(sc_stitch_record*, sc_correspondence_record*, sc_block_record*, sc_point*,
                                        sc_pattern_header*);

std::uint16_t SC_CALL split_range_ends(sc_stitch_record* s, sc_correspondence_record* o, sc_block_record* b,
                                       sc_point* p, sc_pattern_header* h) {
    std::int16_t first = 0;
    std::uint16_t last = 0;
    return tkx_sttend_bun(s, o, b, p, h, &first, &last);
}

// What tkx_kukan_mod puts in place of a range: record 0 is never read, the request's point count decides how
// many of records 1.. are; the end block after them is never reached.
const std::array<sc_block_record, 5> replacement = [] {
    std::array<sc_block_record, 5> r{};
    r[1].head = static_cast<std::uint8_t>(SC_BLOCK_MOVEMENT | +SC_KIND_LINE);
    r[1].body.movement.pitch = SC_FEED_STEP_LIMIT;
    r[1].body.movement.dx = 20;
    r[1].body.movement.dy = 10;
    r[2].head = static_cast<std::uint8_t>(SC_BLOCK_MOVEMENT | SC_BLOCK_STITCH | +SC_KIND_SINGLE_STITCH);
    r[2].body.movement.dx = 10;
    r[2].body.movement.dy = -5;
    r[3].head = SC_BLOCK_CONTROL;
    r[3].code = 2;
    r[4].head = SC_BLOCK_CONTROL;
    r[4].code = SC_CODE_END_OF_PATTERN;
    return r;
}();

std::uint16_t SC_CALL replace_range(sc_stitch_record* s, sc_correspondence_record* o, sc_block_record* b, sc_point* p,
                                    sc_pattern_header* h) {
    return tkx_kukan_mod(s, o, b, p, h, replacement.data());
}

std::uint16_t SC_CALL close_with_return_feed(sc_stitch_record* s, sc_correspondence_record* o, sc_block_record* b,
                                             sc_point* p, sc_pattern_header* h) {
    return tkx_returnend_make(s, o, b, p, h, 0);
}

std::uint16_t SC_CALL close_without_return_feed(sc_stitch_record* s, sc_correspondence_record* o, sc_block_record* b,
                                                sc_point* p, sc_pattern_header* h) {
    return tkx_returnend_make(s, o, b, p, h, 1);
}

// How an export takes its position from the header.
enum class place {
    cursor, // cursor and range_start := n
    range,  // range_start := a, range_end := b, range_length := b - a
    block,  // section_block := n, a block number
    none    // the whole pattern
};

struct edit_export {
    const char* name;
    export_fn* fn;
    place where;
    bool counts_points_only = false; // point_count counts the entered points, not the start point
    // The exports that read the settings words 17-30 and 39-41 take them from the settings table.
    bool reads_settings = false;
    // A few positions in place of every stitch, for the exports whose every call rebuilds much of the pattern.
    bool sparse = false;
    // The answer, besides 0, that reports a success: a warning that the pattern was still changed.
    std::uint16_t warning = 0;
    // The values turned through in one header word that selects what the export does.
    std::int16_t sc_pattern_header::*mode_word = &sc_pattern_header::operation_mode;
    std::vector<std::int16_t> modes = {};
};

const edit_export exports[] = {
    {"tdmallspd", tdmallspd, place::cursor},
    {"tdmalllen", tdmalllen, place::cursor},
    {"tdmnstlen", tdmnstlen, place::cursor},
    {"tdmnstspd", tdmnstspd, place::cursor},
    {"tdmsamadd", tdmsamadd, place::cursor},
    {"tdmsitdel", tdmsitdel, place::cursor},
    {"tdm1stadd", tdm1stadd, place::cursor},
    {"tdmcdeadd", tdmcdeadd, place::cursor},
    {"tdmcdedel", tdmcdedel, place::cursor},
    {"tdmdzdata", tdmdzdata, place::cursor},
    {"tdmnuistt", tdmnuistt, place::none},
    {"tdm1stmov", tdm1stmov, place::cursor},
    {"tdm1stkot", tdm1stkot, place::cursor},
    {"tbmblmzig", tbmblmzig, place::range},
    {"tbmblmspl", tbmblmspl, place::range, true},
    {"tbmblmbat", tbmblmbat, place::range, true},
    {"tbmblmarc", tbmblmarc, place::range},
    {"tbmblmp_p", tbmblmp_p, place::range},
    {"tbmblmfed", tbmblmfed, place::range, true},
    {"tbmblimov", tbmblimov, place::range},
    {"tbmblikot", tbmblikot, place::range},
    {"tkx_DigitalTensionMod", tkx_DigitalTensionMod, place::range},
    {"tkx_PFHeightMod", tkx_PFHeightMod, place::range},
    {"tkx_PFPowerMod", tkx_PFPowerMod, place::range},
    {"tkx_PFStrokeMod", tkx_PFStrokeMod, place::range},
    {"tkx_LomlomMod", tkx_LomlomMod, place::range},
    {"tkx_sttend_bun", split_range_ends, place::range},
    {"tkx_split_multiple", tkx_split_multiple, place::none},
    {.name = "tkx_1stadd",
     .fn = tkx_1stadd,
     .where = place::cursor,
     .reads_settings = true,
     .sparse = true,
     .mode_word = &sc_pattern_header::parameter_42,
     .modes = {1, 3, 2, 1}},
    {.name = "tkx_stdel", .fn = tkx_stdel, .where = place::range, .reads_settings = true, .sparse = true},
    {.name = "tkx_kukan_mod", .fn = replace_range, .where = place::range, .reads_settings = true, .sparse = true},
    {.name = "tkx_direcchng", .fn = tkx_direcchng, .where = place::range, .reads_settings = true, .sparse = true},
    {.name = "tkx_maetunagi", .fn = tkx_maetunagi, .where = place::range, .reads_settings = true, .sparse = true},
    {.name = "tkx_usrtunagi", .fn = tkx_usrtunagi, .where = place::range, .reads_settings = true, .sparse = true},
    {.name = "tkx_linetypechng",
     .fn = tkx_linetypechng,
     .where = place::range,
     .reads_settings = true,
     .sparse = true,
     .warning = SC_RESULT_LINE_TYPE_WARNING,
     .mode_word = &sc_pattern_header::parameter_42,
     .modes = {8, 20, 24, 28, 0, 99}},
    {.name = "tkx_returnend_make 0", .fn = close_with_return_feed, .where = place::none, .reads_settings = true},
    {.name = "tkx_returnend_make 1", .fn = close_without_return_feed, .where = place::none, .reads_settings = true},
    {.name = "tkx_rotate", .fn = tkx_rotate, .where = place::none, .reads_settings = true},
    {.name = "tdhrotate", .fn = tdhrotate, .where = place::none, .reads_settings = true},
    {.name = "tkx_expcnt", .fn = tkx_expcnt, .where = place::none, .reads_settings = true},
    {.name = "tkx_exppitch", .fn = tkx_exppitch, .where = place::none, .reads_settings = true},
    {.name = "tdhtainno",
     .fn = tdhtainno,
     .where = place::none,
     .reads_settings = true,
     .modes = {10, 11, 12, 13, 14, 15, 9, 16}},
    {.name = "tdhtaiari",
     .fn = tdhtaiari,
     .where = place::none,
     .reads_settings = true,
     .modes = {10, 11, 12, 13, 14, 15, 9, 16}},
    {.name = "tdhoffset", .fn = tdhoffset, .where = place::block, .reads_settings = true},
    {.name = "tdh_tajyu", .fn = tdh_tajyu, .where = place::block, .reads_settings = true, .modes = {8, 16}},
    {.name = "tdh_tjyarns",
     .fn = tdh_tjyarns,
     .where = place::cursor,
     .reads_settings = true,
     .sparse = true,
     .modes = {8, 16, 24, 0}},
    {.name = "tdhzigzag",
     .fn = tdhzigzag,
     .where = place::cursor,
     .reads_settings = true,
     .sparse = true,
     .modes = {2, 0, 2, 1}},
    {.name = "tdhtomeni",
     .fn = tdhtomeni,
     .where = place::cursor,
     .reads_settings = true,
     .sparse = true,
     .modes = {2, 3, 0, 2, 3}},
};

struct named_pattern {
    const char* name;
    pattern p;
    bool whole_pattern_only = false; // met only by the exports without a position, to keep the sweep quick
};

std::vector<named_pattern> patterns() {
    const sc_quality_data q{3, 4, 0x21, 5, 3, 6, {7, 8}};
    return {
        {"lines", pattern{}.feed(50, 0).line(100, 0, pitch(25)).line(0, 60, pitch(20)).end()},
        {"single stitches and feeds",
         pattern{}.feed(30, 0).stitch(20, 0).stitch(0, 20).feed(40, 0).feed(-20, 10).line(50, 0, pitch(25)).end()},
        {"arc", pattern{}.feed(50, 0).arc({40, 40}, {40, -40}, pitch(10)).line(60, 0, pitch(20)).end()},
        {"circle", pattern{}.feed(50, 0).circle({40, 40}, {40, -40}, pitch(20)).line(60, 0, pitch(20)).end()},
        {"smooth curve", pattern{}.feed(50, 0).smooth_curve({{60, 20}, {60, -20}, {40, 30}}, pitch(20)).end()},
        {"polyline",
         pattern{}.feed(50, 0).polyline({{60, 0}, {0, 60, corner}, {-60, 0}}, pitch(20)).line(30, 0, pitch(15)).end()},
        {"even-pitch curve", pattern{}.feed(50, 0).even_curve({{60, 0}, {0, 60}, {-60, 0}}, pitch(20)).end()},
        {"zigzag", pattern{}
                       .feed(50, 0)
                       .line(120, 0, pitch(20), zigzag(0, 6, 20))
                       .line(0, 40, pitch(10), zigzag(2, 8, 10))
                       .end()},
        {"multiple sewing", pattern{}
                                .feed(50, 0)
                                .line(100, 0, pitch(25), multiple(3, 10, joined))
                                .feed(0, 50)
                                .line(100, 0, pitch(25), back_and_forth(2, 10))
                                .end()},
        {"offset", pattern{}.feed(50, 0).line(100, 0, pitch(25), offset(10)).line(0, 50, pitch(25)).end()},
        {"back-tacks", pattern{}
                           .feed(50, 0)
                           .line(100, 0, pitch(20), start_backtack(4, 2), end_backtack(2, 3))
                           .line(40, 0, pitch(20))
                           .end()},
        {"overlap", pattern{}
                        .feed(50, 0)
                        .smooth_curve({{100, 0}, {0, 100}, {-100, 0}, {0, -100}}, pitch(25), overlap(2, 2))
                        .end()},
        {"zigzag circle with overlap",
         pattern{}.feed(50, 0).circle({60, 60}, {-60, 60}, pitch(15), zigzag(0, 4, 15), overlap(4, 2)).end()},
        {"pending value",
         pattern{}.feed(50, 0).line(100, 0, pitch(25)).pending_value(7).feed(30, 0).line(50, 0, pitch(25)).end()},
        {"function codes", pattern{}
                               .feed(50, 0)
                               .function(6)
                               .line(100, 0, pitch(25))
                               .function(2)
                               .feed(40, 0)
                               .function(20)
                               .line(50, 0, pitch(25))
                               .function(25, 3, 7)
                               .line(30, 0, pitch(15))
                               .end()},
        // Turned half round about (50, 0), the lead-in feed comes to nothing; the origin mark is the last block.
        {"lead-in through the centre, origin mark last",
         pattern{}.feed(100, 0).line(90, 0, pitch(30), zigzag(0, 6, 15)).function(6).end()},
        {"speed and attributes",
         pattern{}.feed(50, 0).line(80, 0, pitch(20), speed{0x40}, quality{q}).line(0, 40, pitch(20)).end()},
        // Half again as large, its end lies beyond 16 bits.
        {"far end", pattern{}.feed(11000, 0).line(11000, 0, pitch(100)).end(), true},
    };
}

// The header words and points that a host sets for one request.
struct request {
    const char* name;
    std::vector<sc_point> points; // pairs 1.., the point count is one more
    std::int16_t pitch, speed, range_length;
    std::int16_t function_code, function_p1, function_p2;
    std::int16_t zigzag_width, zigzag_type;
    std::int16_t value; // parameter_38
    std::uint8_t mode;  // every attribute mode; its value, height and Lomlom follow from it
};

const request requests[] = {
    {"small move", {{10, 5}}, 20, 0x20, 2, 2, 0, 0, 10, 0, 7, 3},
    {"three points", {{-30, 40}, {20, 20}, {30, -10}}, 25, 0x40, 5, 6, 0, 0, 8, 2, 0, 1},
    {"zero move", {{0, 0}}, 0, 0, 0, 20, 0, 0, 200, 1, 3, 2},
    {"long move", {{150, 150}}, 250, 0x60, 1000, 25, 1, 2, 4, 1, 0, 3},
    {"end code", {{-40, 0}, {0, -40}}, 12, 0, 1, 31, 0, 0, 6, 3, 9, 0},
};

void set_request(sc_pattern_header& h, std::vector<sc_point>& points, const request& r) {
    h.pitch = r.pitch;
    h.speed = r.speed;
    h.range_length = r.range_length;
    h.function_code = r.function_code;
    h.function_p1 = r.function_p1;
    h.function_p2 = r.function_p2;
    h.zigzag_width = r.zigzag_width;
    h.zigzag_type = r.zigzag_type;
    h.parameter_38 = r.value;
    h.point_count = static_cast<std::int16_t>(r.points.size() + 1);
    std::fill(points.begin(), points.end(), sc_point{});
    std::copy(r.points.begin(), r.points.end(), points.begin() + 1);
    h.tension_mode = r.mode;
    h.tension_value = static_cast<std::uint8_t>(r.mode + 4);
    h.pf_stroke_mode = r.mode;
    h.pf_stroke_value = static_cast<std::uint8_t>(r.mode + 5);
    h.pf_power_mode = r.mode;
    h.pf_power_value = static_cast<std::uint8_t>(r.mode + 6);
    h.pf_height = static_cast<std::uint8_t>(r.mode + 7);
    h.lomlom[0] = static_cast<std::uint8_t>(r.mode + 8);
    h.lomlom[1] = static_cast<std::uint8_t>(r.mode + 9);
    for (int k = 0; k < 7; ++k) h.code19_parameters[k] = static_cast<std::uint16_t>(k + r.mode);
}

// The words of sections, back-tacks, transforms and single exports, for the exports that read them: one row
// well inside every limit, one at the limits, one at the lower ends, and one beyond each end.
struct setting {
    const char* name;
    std::int16_t repeat, distance, direction, angle, scale_x, scale_y, centre_x, centre_y;
    std::array<std::int16_t, 3> counts, strokes; // start back-tack, end back-tack, overlap
    std::int16_t p39, p40, p41;
};

const setting settings[] = {
    {"three passes, quarter turn, half again", 3, 10, 0, 900, 1500, 1500, 0, 0, {3, 2, 2}, {2, 4, 2}, 0, 1, 0x20},
    {"upper limits", 9, 200, 1, 1800, 10000, 100, 50, 0, {99, 99, 99}, {8, 6, 4}, 1, 1, 0},
    {"lower limits", 2, 0, 2, 1, 100, 100, 30, -20, {0, 1, 0}, {2, 2, 6}, 1, 0, 0x40},
    {"above the limits", 10, 201, 0, 1801, 10001, 1000, 0, 0, {100, 0, 100}, {2, 2, 2}, 0, 0, 0x60},
    {"below the limits", 1, -1, 1, 0, 1000, 99, 10, 10, {-1, -1, -1}, {4, 0x80, 4}, 0, 1, 0},
};

void set_setting(sc_pattern_header& h, const setting& s) {
    h.repeat_count = s.repeat;
    h.offset_distance = s.distance;
    h.direction = s.direction;
    h.angle = s.angle;
    h.scale_x = s.scale_x;
    h.scale_y = s.scale_y;
    h.centre_x = s.centre_x;
    h.centre_y = s.centre_y;
    h.start_backtack_count = s.counts[0];
    h.end_backtack_count = s.counts[1];
    h.overlap_count = s.counts[2];
    h.start_backtack_stroke = s.strokes[0];
    h.end_backtack_stroke = s.strokes[1];
    h.overlap_stroke = s.strokes[2];
    h.parameter_39 = s.p39;
    h.parameter_40 = s.p40;
    h.parameter_41 = s.p41;
}

struct position {
    std::int16_t a, b;
    auto operator<=>(const position&) const = default; // NOLINT(modernize-use-nullptr): a false alarm on `= default`
};

// Every stitch, the ends of the list, and words that no pattern reaches.
// Sparse: both ends of the list, its second and third stitch and the middle one.
std::vector<position> cursor_positions(int count, bool sparse) {
    std::vector<position> at;
    for (int n = 0; n <= count; ++n)
        if (!sparse || n < 3 || n == count / 2 || n >= count - 1) at.push_back({static_cast<std::int16_t>(n), 0});
    for (const int n : {-1, -32768, count + 1, 32767}) at.push_back({static_cast<std::int16_t>(n), 0});
    return at;
}

// Every block, the slot after the end block, and numbers that no pattern reaches, each `times` times over, so
// that the few trailers meet every row of settings.
std::vector<position> block_positions(int count, std::size_t times) {
    std::vector<position> at;
    const auto add = [&](int n) { at.insert(at.end(), times, position{static_cast<std::int16_t>(n), 0}); };
    for (int n = 0; n <= count + 1; ++n) add(n);
    for (const int n : {-1, 32767}) add(n);
    return at;
}

// From every stitch: one stitch, three, and from every third up to the end code; a few reversed, negative
// and out-of-range ends. Sparse: from the first two stitches, the middle one and the last two only, each
// also up to the end code.
std::vector<position> range_positions(int count, bool sparse) {
    std::vector<position> at;
    for (int a = 0; a < count; ++a)
        if (!sparse || a < 2 || a == count / 2 || a >= count - 2)
            for (const int b : {a + 1, a + 3, sparse || a % 3 == 0 ? count : a + 1})
                if (b <= count) at.push_back({static_cast<std::int16_t>(a), static_cast<std::int16_t>(b)});
    const position odd[] = {{2, 2},
                            {3, 1},
                            {-1, 2},
                            {1, -1},
                            {-1, -1},
                            {-32768, 3},
                            {0, 32767},
                            {static_cast<std::int16_t>(count), static_cast<std::int16_t>(count + 1)},
                            {static_cast<std::int16_t>(count + 1), static_cast<std::int16_t>(count + 2)}};
    at.insert(at.end(), std::begin(odd), std::end(odd));
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    return at;
}

// The part of the host's buffers that the promises speak of.
struct sewn_state {
    std::vector<unsigned char> blocks, stitches, owners;
    int stitch_count = 0, block_count = 0;
    bool operator==(const sewn_state&) const = default;
};

template <class T>
std::vector<unsigned char> first_records(const T* data, int count) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    return {bytes, bytes + static_cast<std::size_t>(std::max(count, 0)) * sizeof(T)};
}

sewn_state state_of(pattern& p, int block_records) {
    return {first_records(&p.block_at(0), block_records), first_records(&p.stitch_at(0), p.stitch_count()),
            first_records(&p.owner_at(0), p.stitch_count()), p.stitch_count(), p.block_count()};
}

// The needle points alone: the stitch list and its count.
sewn_state sewn_by(pattern& p) {
    return {{}, first_records(&p.stitch_at(0), p.stitch_count()), {}, p.stitch_count(), 0};
}

std::string where_they_part(const sewn_state& want, const sewn_state& got) {
    if (want.stitch_count != got.stitch_count)
        return "stitch_count " + std::to_string(got.stitch_count) + ", not " + std::to_string(want.stitch_count);
    if (want.block_count != got.block_count)
        return "block_count " + std::to_string(got.block_count) + ", not " + std::to_string(want.block_count);
    const auto part = [](const char* what, const std::vector<unsigned char>& x, const std::vector<unsigned char>& y,
                         std::size_t size) -> std::string {
        const auto at = std::mismatch(x.begin(), x.end(), y.begin(), y.end());
        if (at.first == x.end() && at.second == y.end()) return "";
        return std::string(what) + " differ from record " +
               std::to_string(static_cast<std::size_t>(at.first - x.begin()) / size);
    };
    for (const std::string& d : {part("blocks", want.blocks, got.blocks, sizeof(sc_block_record)),
                                 part("stitches", want.stitches, got.stitches, sizeof(sc_stitch_record)),
                                 part("owners", want.owners, got.owners, sizeof(sc_correspondence_record))})
        if (!d.empty()) return d;
    return "";
}

// How far into each buffer a call on these small patterns may write: the sweep puts this much back before
// every call and checks at the end that nothing beyond it was touched.
constexpr std::size_t touched_records = 2048;

bool zero_beyond(const void* data, std::size_t record_size, std::size_t capacity) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::all_of(bytes + touched_records * record_size, bytes + capacity * record_size,
                       [](unsigned char c) { return c == 0; });
}

struct tally {
    int successes = 0, errors = 0;
};

TEST(EditingPromises, ErrorsLeaveThePatternAndSuccessesSewAgain) {
    std::vector<std::string> broken;
    std::map<std::string, tally> seen;
    for (named_pattern& np : patterns()) {
        pattern& p = np.p;
        ASSERT_EQ(p.result(), 0) << np.name << " does not build: " << p.sewn();
        // The host's buffers as the pattern's own rebuild leaves them, and what the promises compare with.
        const std::vector<sc_block_record> blocks(&p.block_at(0), &p.block_at(0) + touched_records);
        const std::vector<sc_stitch_record> stitches(&p.stitch_at(0), &p.stitch_at(0) + touched_records);
        const std::vector<sc_correspondence_record> owners(&p.owner_at(0), &p.owner_at(0) + touched_records);
        const sc_pattern_header header = p.header();
        const int count = p.stitch_count();
        const sewn_state rebuilt = state_of(p, p.block_count());
        std::vector<sc_point> points(SC_POINT_CAPACITY);

        for (const edit_export& e : exports) {
            if (np.whole_pattern_only && e.where != place::none) continue;
            std::vector<position> at(std::max(std::size(requests), e.modes.size()), position{0, 0});
            if (e.where == place::cursor) at = cursor_positions(count, e.sparse);
            if (e.where == place::range) at = range_positions(count, e.sparse);
            if (e.where == place::block) at = block_positions(p.block_count(), std::size(settings));
            // One request per position, turning through the requests, so that each position meets a
            // different one from export to export and the sweep stays quick. Settings and modes turn at
            // their own pace, so that they meet every request in turn.
            const auto first_turn = static_cast<std::size_t>(&e - exports);
            std::size_t turn = first_turn;
            for (const position& pos : at) {
                const std::size_t k = turn - first_turn;
                const request& r = requests[turn++ % std::size(requests)];
                const setting& s =
                    settings[(e.where == place::block ? k : k + k / std::size(requests)) % std::size(settings)];
                std::copy(blocks.begin(), blocks.end(), &p.block_at(0));
                std::copy(stitches.begin(), stitches.end(), &p.stitch_at(0));
                std::copy(owners.begin(), owners.end(), &p.owner_at(0));
                sc_pattern_header& h = p.header();
                h = header;
                set_request(h, points, r);
                std::copy(points.begin(), points.end(), &p.point_at(0));
                if (e.counts_points_only) --h.point_count;
                if (e.reads_settings) set_setting(h, s);
                if (!e.modes.empty()) h.*e.mode_word = e.modes[k % e.modes.size()];
                if (e.where == place::block) {
                    h.section_block = pos.a;
                } else {
                    h.cursor = h.range_start = pos.a;
                }
                if (e.where == place::range) {
                    h.range_end = pos.b;
                    h.range_length = static_cast<std::int16_t>(pos.b - pos.a);
                }
                const std::int16_t mode = h.*e.mode_word;

                const std::uint16_t answer = p.call(e.fn);
                std::string fault;
                if (answer != 0 && (e.warning == 0 || answer != e.warning)) {
                    ++seen[e.name].errors;
                    const std::string d = where_they_part(rebuilt, state_of(p, rebuilt.block_count));
                    if (!d.empty()) fault = "error kept changes: " + d;
                } else {
                    ++seen[e.name].successes;
                    const sewn_state edited = sewn_by(p);
                    const std::uint16_t again = p.call(td_qq2qu_Making, 0u);
                    if (again != 0)
                        fault = "the next rebuild answers " + std::to_string(again);
                    else if (const std::string d = where_they_part(edited, sewn_by(p)); !d.empty())
                        fault = "the next rebuild sews otherwise: " + d;
                }
                if (fault.empty()) continue;
                std::ostringstream line;
                line << e.name << " | " << np.name << " | at " << pos.a;
                if (e.where == place::range) line << ".." << pos.b;
                line << " | " << r.name;
                if (e.reads_settings) line << ", " << s.name;
                if (!e.modes.empty()) line << ", mode " << mode;
                line << " | answer " << answer << " | " << fault;
                broken.push_back(line.str());
            }
        }
        EXPECT_TRUE(zero_beyond(&p.block_at(0), sizeof(sc_block_record), SC_BLOCK_CAPACITY) &&
                    zero_beyond(&p.stitch_at(0), sizeof(sc_stitch_record), SC_STITCH_CAPACITY) &&
                    zero_beyond(&p.owner_at(0), sizeof(sc_correspondence_record), SC_STITCH_CAPACITY))
            << np.name << ": a call wrote beyond the records the sweep puts back; raise touched_records";
    }

    // A sweep in which an export never succeeds, or one with positions never fails, proves nothing about it.
    for (const edit_export& e : exports) {
        EXPECT_GT(seen[e.name].successes, 0) << e.name << " never succeeded";
        if (e.where != place::none) {
            EXPECT_GT(seen[e.name].errors, 0) << e.name << " never failed";
        }
    }
    std::ostringstream report;
    for (const std::string& b : broken) report << "\n  " << b;
    EXPECT_TRUE(broken.empty()) << broken.size() << " cases break a promise:" << report.str();
}

} // namespace
} // namespace sc
