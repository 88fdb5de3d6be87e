// Section expansion. A pass is collected from the section's point blocks into the point list, shifted there
// with the offsets the shape handlers use, and emitted again as point blocks; the connections between passes
// are the feed runs that regeneration wrote for the compact section, read back from the stitch list.
//
// A multiple section keeps its first pass in place, relinked as an ordinary shape, and appends the others:
//
//     before:  $ P1 P2(last) T{w, 3} % *
//     after:   $ P1' P2'(last) % *  [2] F(c1) $' Q1 Q2(last) %'  [2] F(c2) $' R1 R2(last) %'
//
// (' a copy; Q the pass w aside, reversed when back and forth; R 2w aside; the pending value only once.)
// An offset section takes its points out and emits the one shifted pass in their place, after a lead-in
// feed rebuilt from the stitch list or merged into the feed before it. The shifted pass of an arc or circle
// takes the whole points whose own curve sews closest to what the section sews there (fit_round_pass).
//
// Every block goes in with insert_block_after or replace_block, so the chain stays whole after each step
// and a slot that is replaced keeps its bytes for the edit frame's rollback.
#include "sewing/section_expansion.hpp"

#include "geometry/arcs.hpp"
#include "geometry/corner_numbers.hpp"
#include "geometry/point_offsets.hpp"
#include "geometry/smooth_curve.hpp"
#include "geometry/step_list.hpp"
#include "sewing/control_block_memo.hpp"
#include "sewing/regeneration.hpp"
#include "sewing/shape_handlers.hpp"
#include "sewing/stitch_searches.hpp"
#include "store/block_buffer.hpp"
#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "store/chain_walks.hpp"
#include "store/codes.hpp"
#include "store/correspondence.hpp"
#include "store/numeric.hpp"
#include "store/stitch_records.hpp"
#include "store/stitch_runs.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace sc {
namespace {

// The pass in hand: the point attribute of each collected point (entry 0, the start, is 0), and the pitch
// at which an arc pass finds its circle (the zigzag pitch of a zigzag shape).
std::array<std::uint8_t, point_capacity> point_attributes{};
std::uint16_t section_pitch = 0;

constexpr std::size_t at(int n) { return static_cast<std::size_t>(n); }

// The block before b, 0 when it has none.
block_no block_before(block_no b) {
    const auto p = chain_predecessor(b);
    return p ? *p : block_no{0};
}

// ---- blocks this rewrite writes -------------------------------------------------------------------------

block_record feed_connection(vec c) { return feed_block(c.x, c.y); }

// A stitch connection of a joined section: a line at the section's speed, pitch and attributes.
block_record stitch_connection(const block_record& section, vec c) {
    const auto& m = section.body.movement;
    return assemble_movement_block({head::movement | head::stitch | SC_KIND_LINE, 0},
                                   static_cast<std::uint8_t>(m.speed), m.pitch, c.x, c.y, m.quality);
}

block_record code2_block() {
    block_record r{};
    r.head = head::control;
    r.code = code::code_2;
    return r;
}

// A point of an emitted pass: the section's first block with its own byte 1 and move.
block_record pass_point(const block_record& section, std::uint8_t byte1, vec move) {
    block_record r = section;
    r.code = byte1;
    set_move(r, move);
    return r;
}

// The trailer of a zigzag shape once its offset part has been taken into the blocks: only the zigzag stays.
block_record reduced_trailer(const block_record& trailer) {
    block_record r{};
    r.head = head::control;
    r.code = block_code::trailer;
    r.body.trailer.zigzag_type = trailer.body.trailer.zigzag_type;
    r.body.trailer.zigzag_width = trailer.body.trailer.zigzag_width;
    r.body.trailer.zigzag_pitch = trailer.body.trailer.zigzag_pitch;
    return r;
}

block_record empty_trailer() {
    block_record r{};
    r.head = head::control;
    r.code = block_code::trailer;
    return r;
}

// ---- pass offsets ---------------------------------------------------------------------------------------
//
// Each shifts the collected pass of n pairs in the point list by d, as the shape handlers shift their later
// passes. Pair 0 moves only for arcs and is never emitted: the shift of the start lies in the connection.

using pass_offset = status (*)(std::int16_t d, std::int16_t n);

// A straight pass keeps its move; its shift is all in the connection.
status offset_pass_line(std::int16_t /*d*/, std::int16_t /*n*/) { return ok; }

status offset_pass_arc(std::int16_t d, std::int16_t /*n*/) {
    TRY(circle_and_direction(arc_points_from_list(), static_cast<double>(section_pitch)));
    offset_arc_points(d);
    return ok;
}

enum class path_kind : std::uint8_t { polyline, smooth_curve };

status offset_pass_path(path_kind kind, std::int16_t d, std::int16_t n) {
    const vec sum = sum_points_range(0, n - 1);
    if (!is_polyline_closed(sum, static_cast<std::int16_t>(n - 1))) {
        if (kind == path_kind::smooth_curve) return offset_polyline_with_corners(d, n) == ok ? ok : status{err_failed};
        const vec first = point_move(1);
        if (first.is_zero()) return err_failed; // no direction to shift the start by
        return offset_polyline_mitre(d, n, offset_vector_int(d, first)) == ok ? ok : status{err_failed};
    }
    // A closed path closes exactly before its corners are shifted, and again after.
    set_point_move(n - 1, point_move(n - 1) - sum);
    const auto start = offset_closing_corner(d, n);
    if (!start || offset_polyline_mitre(d, n, *start) != ok) return err_failed;
    set_point_move(n - 1, -sum_points_range(0, n - 2));
    if (kind == path_kind::smooth_curve && check_first_vector_nonzero() != ok) return err_failed;
    return ok;
}

status offset_pass_polyline(std::int16_t d, std::int16_t n) { return offset_pass_path(path_kind::polyline, d, n); }
status offset_pass_smooth_curve(std::int16_t d, std::int16_t n) {
    return offset_pass_path(path_kind::smooth_curve, d, n);
}

struct pass_offset_row {
    std::uint8_t kind_a;
    std::uint8_t kind_b;
    pass_offset offset;
};
// A single stitch has no row: it cannot be sewn beside itself.
constexpr pass_offset_row pass_offset_table[] = {
    {SC_KIND_LINE, SC_KIND_LINE, offset_pass_line},
    {SC_KIND_CIRCLE, SC_KIND_ARC, offset_pass_arc},
    {SC_KIND_SMOOTH_CURVE, SC_KIND_SMOOTH_CURVE, offset_pass_smooth_curve},
    {SC_KIND_POLYLINE, SC_KIND_EVEN_PITCH_CURVE, offset_pass_polyline},
};

// The offset of a pass of `kind` in a section of `mode`. An even-pitch curve of an offset section is shifted
// as a curve, with its smooth points cut to the width, because that is how its handler sews it; its passes of
// multiple sewing take the polyline's mitres, as theirs do.
pass_offset find_pass_offset(std::uint8_t kind, std::uint8_t mode) {
    if (kind == SC_KIND_EVEN_PITCH_CURVE && mode == section_mode::offset) return offset_pass_smooth_curve;
    for (const pass_offset_row& row : pass_offset_table)
        if (row.kind_a == kind || row.kind_b == kind) return row.offset;
    return nullptr;
}

// ---- arc and circle passes ------------------------------------------------------------------------------
//
// The handlers sew every later pass of an arc or circle on the first pass's circle: its centre kept, the
// radius taken from the shifted second point, the steps turned about that centre from the shifted start. A
// plain block only has three points, and regeneration finds the centre anew from them; through the
// truncated shifted points that centre lies up to several units off, and the curve is often divided into
// one step more, so that every needle point behind drifts by up to a pitch. The blocks' free points are
// therefore chosen among the whole points next to the section's circle so that their own curve sews the
// steps the section sewed: the same number, and needle points as close as whole points bring them. A
// circle has two free points, an arc only its middle one, since it must end where the pass ends. (Even on
// the exact centre they may differ by a unit here and there: the section truncates its needle points in
// the first pass's frame, a plain block in its own, which begins where the pass begins.)

enum class pass_direction : std::uint8_t { forward, reverse };

// The needle points the section sews for the pass in hand, from the pass's start.
std::array<vec, step_list_capacity> section_needle{};

// How far a candidate's steps are from the section's: a different number of steps is worse than any
// distance; then the farthest needle point, then how many differ.
struct round_fit {
    bool other_count = true;
    int farthest = 0;
    int differing = 0;
    bool exact() const { return !other_count && differing == 0; }
    friend bool operator<(const round_fit& a, const round_fit& b) {
        if (a.other_count != b.other_count) return !a.other_count;
        if (a.farthest != b.farthest) return a.farthest < b.farthest;
        return a.differing < b.differing;
    }
};

// The candidates of a pass with the section's number of steps turn them at most this many times in all, so
// that a finely divided curve of many passes stays cheap.
constexpr int round_fit_step_budget = 1 << 14;

// The three points of a pass (the shifted start and end, candidates a and b for the others; b is the end of
// an arc) in the order a plain block sews them, relative to where it begins.
three_points sewing_order(arc_kind kind, pass_direction direction, vec p1, vec a, vec b) {
    if (direction == pass_direction::forward) return {{}, a - p1, b - p1};
    if (kind == arc_kind::circle) return {{}, b - p1, a - p1};
    return {{}, a - b, p1 - b};
}

// How close the plain curve through the candidates comes to the section's `count` needle points. Only a
// curve of as many steps is turned step by step, while `budget` lasts.
round_fit fit_of(arc_kind kind, pass_direction direction, vec p1, vec a, vec b, std::int16_t count, double pitch,
                 int& budget) {
    round_fit fit;
    const three_points order = sewing_order(kind, direction, p1, a, b);
    if (circle_and_direction(order, pitch) != ok) return fit;
    const auto angle = arc_step_angle(kind, order, pitch);
    if (!angle || angle->n != count || budget < count) return fit;
    budget -= count;
    const auto steps = compute_arc_steps(kind, order, pitch);
    if (!steps || *steps != count) return fit;
    fit.other_count = false;
    vec needle;
    for (int i = 0; i < count; ++i) {
        needle += step_list()[at(i)];
        const vec off = needle - section_needle[at(i)];
        const int far = std::max(std::abs(off.x), std::abs(off.y));
        fit.farthest = std::max(fit.farthest, far);
        if (far != 0) ++fit.differing;
    }
    return fit;
}

// A point on the circle about `centre` through `start`, turned by `angle` from it.
vec turned(point_f64 centre, vec start, double angle) {
    const double rx = start.x - centre.x;
    const double ry = start.y - centre.y;
    return {round_to_i16(centre.x + rx * std::cos(angle) - ry * std::sin(angle)),
            round_to_i16(centre.y + rx * std::sin(angle) + ry * std::cos(angle))};
}

struct section_pass {
    std::int16_t count = 0;
    double radius = 0.0;
};

// The needle points the section sews for the shifted pass of `kind` in the point list (pair 0 its start),
// from where the pass begins, into section_needle; their count and the kept circle's radius. The circle
// state holds the first pass's circle, as the offset left it. A zigzag pass is sewn backwards on the kept
// centre through its points in the other order; a plain one as its forward steps in the other order.
std::optional<section_pass> sewn_by_section(arc_kind kind, pass_direction direction, bool zigzag, double pitch) {
    const three_points shifted = arc_points_from_list();
    const bool turned_round = direction == pass_direction::reverse && zigzag;
    const three_points order = !turned_round           ? shifted
                               : kind == arc_kind::arc ? three_points{shifted.p3, shifted.p2, shifted.p1}
                                                       : three_points{shifted.p1, shifted.p3, shifted.p2};
    keep_centre_scope keep_centre;
    keep_centre.hold();
    circle_state& circle = arc_circle();
    if (turned_round) circle.arc_orientation = -circle.arc_orientation;
    const auto sewn = compute_arc_steps(kind, order, pitch);
    if (turned_round) circle.arc_orientation = -circle.arc_orientation;
    if (!sewn) return {}; // the section cannot sew this pass either
    const bool backwards = direction == pass_direction::reverse && !turned_round;
    vec needle;
    for (int i = 0; i < *sewn; ++i) {
        needle += backwards ? -step_list()[at(*sewn - 1 - i)] : step_list()[at(i)];
        section_needle[at(i)] = needle;
    }
    return section_pass{*sewn, circle.arc_radius};
}

// Replaces the free points of the shifted pass in the point list by those whose plain curve best sews what
// the section sews there. The circle state and the step list are left as the last candidate made them:
// the next pass finds its circle again from the restored points, and the caller regenerates.
void fit_round_pass(arc_kind kind, pass_direction direction, bool zigzag, double pitch) {
    const circle_state first = arc_circle();
    const three_points shifted = arc_points_from_list();
    const auto target = sewn_by_section(kind, direction, zigzag, pitch);
    if (!target) return;
    const std::int16_t count = target->count;
    const vec p1 = shifted.p1;
    vec best_a = shifted.p2;
    vec best_b = shifted.p3;
    int budget = round_fit_step_budget;
    round_fit best = fit_of(kind, direction, p1, best_a, best_b, count, pitch, budget);
    const auto try_points = [&](vec a, vec b) {
        if (best.exact()) return;
        const round_fit fit = fit_of(kind, direction, p1, a, b, count, pitch, budget);
        if (fit < best) {
            best = fit;
            best_a = a;
            best_b = b;
        }
    };
    if (kind == arc_kind::arc) {
        // The middle point within two units of the shifted one, the nearest first.
        constexpr std::int16_t nudges[] = {0, -1, 1, -2, 2};
        for (const std::int16_t nx : nudges)
            for (const std::int16_t ny : nudges) try_points(shifted.p2 + vec{nx, ny}, shifted.p3);
    } else {
        // The circle through the start whose radius is the section's, its centre on the way from the start
        // to the first pass's centre, and on it the points a third and two thirds of the way round, each
        // coordinate nudged by 0, -1 or +1.
        const double to_x = first.arc_centre_x - p1.x;
        const double to_y = first.arc_centre_y - p1.y;
        const double length = std::hypot(to_x, to_y);
        if (length == 0.0) return;
        const point_f64 centre{p1.x + to_x / length * target->radius, p1.y + to_y / length * target->radius};
        const double third = (first.arc_orientation > 0 ? 1.0 : -1.0) * (full_turn / 3.0);
        const vec a0 = turned(centre, p1, third);
        const vec b0 = turned(centre, p1, 2.0 * third);
        constexpr std::int16_t nudges[] = {0, -1, 1};
        for (const std::int16_t ax : nudges)
            for (const std::int16_t ay : nudges)
                for (const std::int16_t bx : nudges)
                    for (const std::int16_t by : nudges) try_points(a0 + vec{ax, ay}, b0 + vec{bx, by});
    }
    set_point_move(1, best_a - p1);
    set_point_move(2, best_b - best_a);
}

// ---- collecting and emitting a pass ---------------------------------------------------------------------

enum class collect_mode : std::uint8_t {
    taken_out, // the points and the trailer leave the chain; the caller emits the pass again
    relinked,  // the points stay as the first pass, relinked in place without the section mode
};

struct collected_pass {
    block_no position = 0;     // relinked: the last block of the first pass with its kept control blocks
    block_no after = no_block; // taken out: the block that now follows the removed ones
    std::int16_t width = 0;
    std::uint16_t passes = 1;
    std::int16_t count = 0; // point blocks; the point list holds count + 1 pairs
};

// The trailer that gives a section its width and passes, found as regeneration finds it: among the
// settings blocks that follow the last point in the shape's group (every 0x20-class block up to anything
// else or a start back-tack), the last trailer, since each one met overwrites the one before. A section
// without one is sewn, and so rewritten, as one pass of width 0.
struct trailer_found {
    std::optional<block_no> block;
    block_record record{};
};
result<trailer_found> shape_trailer(block_no b) {
    trailer_found t;
    for (int steps = 0; b != no_block && steps < block_capacity; ++steps) {
        const auto r = get_block(b);
        if (!r) return r.error();
        const bool joins_group = is_settings(*r) && !is_settings(*r, subcode::start_backtack);
        if (!joins_group) break;
        if (is_settings(*r, subcode::trailer)) {
            t.block = b;
            t.record = *r;
        }
        const auto next = chain_successor(b);
        if (!next) return next.error();
        b = *next;
    }
    return t;
}

// Collects the shape that begins at point block b into the point list, pair 0 the origin and pair i the
// move of the i-th point, with its attributes in point_attributes, and keeps the pass in save area B. The
// trailer leaves the chain; a zigzag shape gets the reduced trailer in its place. The control blocks that
// follow are recorded in the after-shape memo, and one end back-tack or overlap block stays in place.
result<collected_pass> collect_pass(block_no b, collect_mode mode) {
    collected_pass out;
    set_point_move(0, {});
    point_attributes[0] = point_attribute::last;
    const auto before = chain_predecessor(b);
    if (!before) return err_failed;
    block_no position = *before;
    const auto first = get_block(b);
    if (!first) return first.error();

    block_no point = b;
    block_no after = no_block;
    for (int count = 1;; ++count) {
        if (count >= point_capacity) return err_point_list_full;
        const auto r = get_block(point);
        if (!r) return r.error();
        if (!is_movement(*r)) return err_chain_broken; // the shape ran out before its last point
        const std::uint8_t attribute = attribute_of(*r);
        set_point_move(count, move_of(*r));
        point_attributes[at(count)] = attribute;
        const auto next = chain_successor(point);
        if (!next) return next.error();
        if (mode == collect_mode::relinked) {
            block_record copy = *r;
            copy.code = attribute;
            const auto moved = replace_block(copy, point);
            if (!moved) return moved.error();
            position = *moved;
        } else if (!chain_unlink(point)) {
            return err_failed;
        }
        out.count = static_cast<std::int16_t>(count);
        after = *next;
        if (attribute == point_attribute::last || after == no_block) break;
        point = after;
    }

    if (after != no_block) (void)memo_record_forward(after, memo_table::after_shape);
    const auto trailer = shape_trailer(after);
    if (!trailer) return trailer.error();
    if (trailer->block) {
        out.width = trailer->record.body.trailer.offset_width;
        out.passes = trailer->record.body.trailer.passes;
        const auto behind = chain_successor(*trailer->block);
        if (!behind) return behind.error();
        if (!chain_unlink(*trailer->block)) return err_failed;
        after = *behind;
        if (has_zigzag(*first)) {
            const auto reduced = insert_block_after(reduced_trailer(trailer->record), position);
            if (!reduced) return reduced.error();
            position = *reduced;
            after = *reduced;
            if (mode == collect_mode::relinked) (void)memo_set(memo_table::after_shape, subcode::trailer, *reduced);
        } else if (mode == collect_mode::relinked) {
            (void)memo_clear_code(memo_table::after_shape, subcode::trailer);
        }
    }
    out.after = after;
    save_points(point_area::b, static_cast<std::int16_t>(out.count + 1));

    // One end back-tack or overlap block stays with the first pass.
    const auto kept = chain_successor(position);
    if (!kept) return kept.error();
    if (*kept != no_block) {
        // The decoded code of a back-tack block is its subcode, which function codes 5 and 6 share: only
        // a 0x20-class block stays, since a function code is sewn after every pass.
        const auto kind = decode_block_to_current(*kept);
        if (!kind) return err_chain_broken;
        const std::uint8_t c = current_block().code;
        if (*kind == block_class::settings && (c == subcode::end_backtack || c == subcode::overlap)) position = *kept;
    }

    // The pending value is sewn once, after the first pass: it moves there, and later passes get no copy.
    if (mode == collect_mode::relinked) {
        if (const auto pending = memo_get(memo_table::after_shape, subcode::pending_value)) {
            const auto r = get_block(*pending);
            if (!r) return r.error();
            if (!chain_unlink(*pending)) return err_failed;
            const auto copy = insert_block_after(*r, position);
            if (!copy) return copy.error();
            position = *copy;
            (void)memo_clear_code(memo_table::after_shape, subcode::pending_value);
        }
    }
    out.position = position;
    return out;
}

// Corner numbers for the collected pass, from the attributes of its points, for the smooth-curve offset.
void number_corner_points(std::int16_t count) {
    clear_corner_numbers();
    for (int i = 0; i < count; ++i) number_corner_point(i, point_attributes[at(i)] == point_attribute::corner);
}

// Shifts the collected pass of a section of `mode` by d and inserts it after `position` as point blocks made
// from the section's first block, with `mode_byte` in every byte 1. A reversed pass runs back through the same points;
// a reversed circle is the circle through them the other way round. Answers the last block inserted; err_failed when
// the shape has no pass offset or the offset fails.
result<block_no> emit_pass(block_no position, const block_record& section, std::uint8_t mode, std::int16_t d,
                           std::int16_t count, pass_direction direction, std::uint8_t mode_byte) {
    const pass_offset offset = find_pass_offset(kind_of(section), mode);
    if (!offset) return err_failed;
    number_corner_points(count);
    if (offset(d, static_cast<std::int16_t>(count + 1)) != ok) return err_failed;
    if ((kind_of(section) == SC_KIND_CIRCLE || kind_of(section) == SC_KIND_ARC) && d != 0)
        fit_round_pass(kind_of(section) == SC_KIND_CIRCLE ? arc_kind::circle : arc_kind::arc, direction,
                       has_zigzag(section), static_cast<double>(section_pitch));

    const auto put = [&](std::uint8_t attribute, vec move) -> status {
        const auto k = insert_block_after(pass_point(section, attribute | mode_byte, move), position);
        if (!k) return k.error();
        position = *k;
        return ok;
    };
    const auto attribute_at = [](int i) { return point_attributes[at(i)]; };
    if (direction == pass_direction::forward) {
        for (int i = 1; i <= count; ++i) TRY(put(i == count ? point_attribute::last : attribute_at(i), point_move(i)));
    } else if (kind_of(section) == SC_KIND_CIRCLE) {
        TRY(put(point_attribute::ordinary, point_move(count) + point_move(count - 1)));
        TRY(put(point_attribute::last, -point_move(count)));
    } else {
        for (int i = count; i >= 1; --i) TRY(put(i == 1 ? point_attribute::last : attribute_at(i - 1), -point_move(i)));
    }
    return position;
}

// Copies of the remembered blocks of `table` after `position`, the rest of the chain linked on behind them.
result<block_no> emit_memo_copies(memo_table table, block_no position) {
    const auto rest = chain_next_block(position);
    if (!rest) return rest.error();
    const auto last = memo_emit_all(table, position);
    if (!last) return last;
    if (*last != position) TRY(chain_set_link(*last, *rest));
    return last;
}

// The pitch a pass's circle is found at: the section's, or its trailer's zigzag pitch.
result<std::uint16_t> pitch_of_section(const block_record& section, block_no after_points) {
    if (!has_zigzag(section)) return std::uint16_t{section.body.movement.pitch};
    const auto t = shape_trailer(after_points);
    if (!t) return t.error();
    if (!t->block) return std::uint16_t{section.body.movement.pitch};
    return std::uint16_t{t->record.body.trailer.zigzag_pitch};
}

// The block right after the last point of the shape that begins at b.
result<block_no> block_after_shape(block_no b) {
    const auto end = find_shape_end(b);
    if (!end) return end.error();
    return chain_successor(end->end);
}

// ---- connections of a multiple section ------------------------------------------------------------------
//
// Read from the stitch list regeneration made of the compact section: the feed runs between its passes, or,
// where the passes meet without a feed, only the way a start back-tack leads back to its seam.

struct connection_reader {
    int first = 0; // the first stitch given to the handler
    int last = -1; // the section's last record
    bool has_feed = false;
    bool has_backtack = false; // a start back-tack of one or three strokes
    bool back_and_forth = false;
    int cursor = 0;
    bool first_connection = true;
};

bool is_start_backtack_copy(int k) {
    const auto r = get_correspondence_record(k);
    return r && r->flags == copy_mark::start_backtack;
}

// The first start back-tack copy from k on below the section's last record.
std::optional<int> next_backtack_copy(int k, int last) {
    for (; k < last; ++k)
        if (is_start_backtack_copy(k)) return k;
    return {};
}

int past_backtack_run(int k, int last) {
    while (k < last && is_start_backtack_copy(k)) ++k;
    return k;
}

result<connection_reader> read_section_connections(block_no b, int first_stitch, bool back_and_forth) {
    connection_reader r;
    r.first = first_stitch;
    r.cursor = first_stitch;
    r.back_and_forth = back_and_forth;
    const auto end = find_shape_end(b);
    if (!end) return end.error();
    r.last = end->last_stitch;

    // The section's own lead-in, then whether a feed joins its passes.
    int k = first_stitch;
    for (; k <= r.last; ++k) {
        const auto c = read_stitch_code(k);
        if (!c) return c.error();
        if (!code::is_feed(*c) && *c != code::code_2) break;
    }
    const auto feed = find_next_feed_stitch(k);
    if (!feed) return feed.error();
    r.has_feed = *feed != no_stitch && *feed <= r.last;

    memo_clear_all(memo_table::before_shape);
    memo_clear_all(memo_table::after_shape);
    (void)memo_record_backward(b, memo_table::before_shape);
    if (const auto backtack = memo_get(memo_table::before_shape, subcode::start_backtack)) {
        const auto bt = get_block(*backtack);
        if (!bt) return bt.error();
        // Only an odd number of strokes leaves the needle away from the seam's start.
        r.has_backtack =
            is_settings(*bt, subcode::start_backtack) && strokes_of(bt->body.backtack.stroke_code) % 2 == 1;
    }
    return r;
}

result<bool> record_is_feed(int k) {
    if (k < 0 || k >= stitch_count_in_table()) return false;
    const auto c = read_stitch_code(k);
    if (!c) return c.error();
    return code::is_feed(*c);
}

// The way a one- or three-stroke start back-tack, remembered in the before-shape memo, leads back from
// where its lead-in stopped to the seam that begins at stitch n; nothing when there is none.
result<std::optional<vec>> backtack_shift(int n) {
    if (n < 0 || n >= stitch_count_in_table()) return std::optional<vec>{};
    return start_backtack_offset(n);
}

// The feed run that begins at the first feed from `from` on: {start, the first record after it}; nothing
// when no feed follows.
struct feed_run {
    int start;
    int end;
};
result<std::optional<feed_run>> feed_run_from(int from) {
    const auto f = find_next_feed_stitch(from);
    if (!f) return f.error();
    if (*f == no_stitch) return std::optional<feed_run>{};
    const auto g = find_next_non_feed_stitch(*f);
    if (!g) return g.error();
    return std::optional<feed_run>{feed_run{*f, *g == no_stitch ? stitch_count_in_table() : *g}};
}

// The move that joins the next pass to the one before; (0, 0) when they need no connection.
result<vec> next_connection(connection_reader& r) {
    if (!r.has_feed && !r.has_backtack) return vec{};
    vec c;
    if (r.has_feed) {
        auto run = feed_run_from(r.cursor);
        if (!run) return run.error();
        if (*run && r.first_connection) {
            // Behind a one- or three-stroke start back-tack the first feed may be the first pass's own
            // lead-in, unless that lead-in went into a feed before the section.
            const auto shift = backtack_shift((*run)->end);
            if (!shift) return shift.error();
            const auto fed_before = record_is_feed(r.first - 1);
            if (!fed_before) return fed_before.error();
            if (*shift && !*fed_before) {
                run = feed_run_from((*run)->end);
                if (!run) return run.error();
            }
        }
        if (*run) {
            const auto sum = sum_moves_in_range((*run)->start, (*run)->end - 1);
            if (!sum) return sum.error();
            c = *sum;
            r.cursor = (*run)->end;
        }
    } else if (r.back_and_forth) {
        if (const auto copy = next_backtack_copy(r.cursor, r.last)) {
            const auto further = next_backtack_copy(past_backtack_run(*copy, r.last), r.last);
            r.cursor = further ? *further : *copy;
        }
    } else if (!r.first_connection) {
        if (const auto copy = next_backtack_copy(past_backtack_run(r.cursor, r.last), r.last)) r.cursor = *copy;
    }
    r.first_connection = false;
    const auto shift = backtack_shift(r.cursor);
    if (!shift) return shift.error();
    return c + shift->value_or(vec{});
}

// The blocks of one connection after `position`: a stitch line for a joined section, else a feed with a
// code 2 before it when the machine sews there.
result<block_no> insert_connection_blocks(block_no position, vec c, const block_record& section, bool joined) {
    if (c.is_zero()) return position;
    if (joined) return insert_block_after(stitch_connection(section, c), position);
    if (require_sewing_at_block(position) == ok) {
        const auto code2 = insert_block_after(code2_block(), position);
        if (!code2) return code2;
        position = *code2;
    }
    return insert_block_after(feed_connection(c), position);
}

// ---- the handlers ---------------------------------------------------------------------------------------

// The section's first block without its section mode: the model of every point block emitted.
result<block_record> section_model(block_no b) {
    const auto r = get_block(b);
    if (!r) return r.error();
    if (!is_movement(*r) || !find_pass_offset(kind_of(*r), section_of(*r))) return err_failed;
    block_record model = *r;
    model.code &= static_cast<std::uint8_t>(move_bits::joined | move_bits::attribute_mask);
    return model;
}

// Regeneration sews a feed block as one plain feed, whatever section bits it carries: rewriting its
// "section" only clears them, so that it sews as before and no walk over sections finds it again. Answers
// the block that holds the feed now, no_block when b is no feed.
result<block_no> clear_feed_section(block_no b) {
    const auto r = get_block(b);
    if (!r) return r.error();
    if (!is_feed(*r)) return no_block;
    block_record plain = *r;
    plain.code &= static_cast<std::uint8_t>(~(move_bits::section_mask | move_bits::joined));
    return replace_block(plain, b);
}

struct moved_section {
    block_no first;
    int first_stitch;
};

// Moves the point blocks of the section at b to fresh slots with the joined flag cleared and regenerates,
// so that the passes come out separated by feed runs; answers the new first block and its first stitch.
result<moved_section> copy_section_clear_joined_flag(block_no b, rebuild_fn rebuild) {
    block_no point = b;
    block_no first = no_block;
    for (int count = 0; count < point_capacity; ++count) {
        const auto r = get_block(point);
        if (!r) return r.error();
        if (!is_movement(*r)) return err_chain_broken;
        const auto next = chain_successor(point);
        if (!next) return next.error();
        block_record copy = *r;
        copy.code &= static_cast<std::uint8_t>(~move_bits::joined);
        const auto moved = replace_block(copy, point);
        if (!moved) return moved.error();
        if (first == no_block) first = *moved;
        if (attribute_of(*r) == point_attribute::last || *next == no_block) break;
        point = *next;
    }
    TRY(rebuild());
    const auto range = find_block_stitch_range(first);
    if (!range) return range.error();
    return moved_section{first, range->first};
}

// Multiple sewing, in one direction or back and forth: the first pass stays, each further pass follows
// behind its connection with copies of the start back-tack and of the end back-tack or overlap.
status expand_multiple_section(block_no b, int first_stitch, std::uint8_t joined, bool back_and_forth,
                               rebuild_fn rebuild) {
    const auto plain_feed = clear_feed_section(b);
    if (!plain_feed) return plain_feed.error();
    if (*plain_feed != no_block) return ok;
    if (!section_model(b)) return err_failed; // no block is moved for a shape that cannot be sewn beside itself
    if (joined == section_joined) {
        const auto moved = copy_section_clear_joined_flag(b, rebuild);
        if (!moved) return moved.error();
        b = moved->first;
        first_stitch = moved->first_stitch;
    }
    const auto model = section_model(b);
    if (!model) return model.error();
    const auto read = read_section_connections(b, first_stitch, back_and_forth);
    if (!read) return read.error();
    connection_reader connections = *read;
    const auto after = block_after_shape(b);
    if (!after) return after.error();
    const auto pitch = pitch_of_section(*model, *after);
    if (!pitch) return pitch.error();
    section_pitch = *pitch;

    const auto pass = collect_pass(b, collect_mode::relinked);
    if (!pass) return pass.error();
    block_no position = pass->position;
    auto offset = pass->width;
    const auto pairs = static_cast<std::int16_t>(pass->count + 1);
    for (int k = 2; k <= pass->passes; ++k) {
        const auto c = next_connection(connections);
        if (!c) return c.error();
        auto next = insert_connection_blocks(position, *c, *model, joined == section_joined);
        if (!next) return next.error();
        next = emit_memo_copies(memo_table::before_shape, *next);
        if (!next) return next.error();
        const bool reversed = back_and_forth && k % 2 == 0;
        next = emit_pass(*next, *model, section_mode::multiple, offset, pass->count,
                         reversed ? pass_direction::reverse : pass_direction::forward, 0);
        if (!next) return next.error();
        next = emit_memo_copies(memo_table::after_shape, *next);
        if (!next) return next.error();
        position = *next;
        // A one-sided zigzag changes side on a reversed pass, so that it stays on the same side of the seam.
        if (reversed) toggle_trailer_zigzag_side(position);
        offset = static_cast<std::int16_t>(offset + pass->width);
        restore_points(point_area::b, pairs);
    }
    return ok;
}

status expand_same_direction_section(block_no b, int first_stitch, std::uint8_t joined, rebuild_fn rebuild) {
    return expand_multiple_section(b, first_stitch, joined, false, rebuild);
}

status expand_back_and_forth_section(block_no b, int first_stitch, std::uint8_t joined, rebuild_fn rebuild) {
    return expand_multiple_section(b, first_stitch, joined, true, rebuild);
}

// What becomes of an offset section: expanded into a plain shifted shape, or rebuilt as an offset section of
// width 0 whose blocks carry the shift.
enum class offset_rewrite : std::uint8_t { expand, rebuild };

// The lead-in of an offset section that stands in its own records from stitch n on: the feed run there,
// after a code 2 when regeneration stopped sewing before it, and the way a start back-tack leads back to
// the seam.
struct lead_in {
    vec move;
    bool after_code2 = false;
};
result<lead_in> own_lead_in(int n) {
    lead_in out;
    const int count = stitch_count_in_table();
    int k = n;
    for (;; ++k) {
        if (k >= count) return out; // the section sews nothing
        const auto c = read_stitch_code(k);
        if (!c) return c.error();
        if (*c != code::code_2) break;
        out.after_code2 = true;
    }
    const auto feed = record_is_feed(k);
    if (!feed) return feed.error();
    if (*feed) {
        const auto run = feed_run_from(k);
        if (!run) return run.error();
        const auto sum = sum_moves_in_range((*run)->start, (*run)->end - 1);
        if (!sum) return sum.error();
        out.move = *sum;
        k = (*run)->end;
    }
    const auto shift = backtack_shift(k);
    if (!shift) return shift.error();
    out.move += shift->value_or(vec{});
    return out;
}

// The moves of the records a feed block made itself, the lead-in merged into them included.
vec own_feed_records(block_no feed) {
    const auto range = find_block_stitch_range(feed);
    if (!range) return {};
    const auto sum = sum_moves_in_range(range->first, range->last);
    return sum ? *sum : vec{};
}

// Puts the shift of the section's start into the chain before it. When regeneration merged the lead-in into
// the feed block `prev` before the section (the section's first record is then a stitch), that feed is
// rewritten; else a feed of its own goes in directly before the section, after `pred`.
status rebuild_offset_lead_in(offset_rewrite how, block_no prev, bool prev_is_feed, block_no pred, int n) {
    const auto first_code = n < stitch_count_in_table() ? read_stitch_code(n) : result<std::uint8_t>{err_failed};
    const bool merged = prev_is_feed && first_code && *first_code == code::stitch;
    if (!merged) {
        // The code 2 goes in only where regeneration wrote one: a feed block sews no code 2 of its own, and
        // the chain alone cannot tell whether a feed before the section left the machine sewing.
        const auto lead = own_lead_in(n);
        if (!lead) return lead.error();
        if (lead->move.is_zero()) return ok;
        if (lead->after_code2) {
            const auto code2 = insert_block_after(code2_block(), pred);
            if (!code2) return code2.error();
            pred = *code2;
        }
        return code_of(insert_block_after(feed_connection(lead->move), pred));
    }
    vec c = own_feed_records(prev);
    if (how == offset_rewrite::expand) {
        const auto seam = find_next_non_feed_stitch(n);
        if (!seam) return seam.error();
        const auto shift = backtack_shift(*seam);
        if (!shift) return shift.error();
        c += shift->value_or(vec{});
        if (c.is_zero()) {
            const block_no before = block_before(prev);
            if (delete_block(prev) != ok) return err_failed;
            const auto r = get_block(before);
            if (before != 0 && r && is_control_code(*r, code::code_2) && delete_block(before) != ok) return err_failed;
            return ok;
        }
    } else {
        const auto run = sum_start_backtack_run(n);
        if (!run) return run.error();
        c += *run;
        if (c.is_zero()) return ok;
    }
    return code_of(replace_block(feed_connection(c), prev));
}

// Answers the block after the rewritten section: the reduced trailer of a zigzag shape, else the block that
// followed its trailer.
result<block_no> rewrite_offset_section(offset_rewrite how, block_no b, int n) {
    const auto plain_feed = clear_feed_section(b);
    if (!plain_feed) return plain_feed.error();
    if (*plain_feed != no_block) return chain_successor(*plain_feed);
    const auto model = section_model(b);
    if (!model) return model.error();
    const auto prev = find_prev_movement_before(b, walk_mode::movement);
    if (!prev) return err_chain_broken;
    bool prev_is_feed = false;
    if (*prev != 0) {
        const auto r = get_block(*prev);
        if (!r) return r.error();
        prev_is_feed = is_feed(*r);
    }
    memo_clear_all(memo_table::before_shape);
    (void)memo_record_backward(b, memo_table::before_shape);

    // The lead-in goes before the start back-tack, when there is one.
    block_no pred = block_before(b);
    if (pred != 0) {
        const auto r = get_block(pred);
        if (!r) return r.error();
        if (is_settings(*r, subcode::start_backtack)) pred = block_before(pred);
    }

    const auto after = block_after_shape(b);
    if (!after) return after.error();
    const auto trailer = shape_trailer(*after);
    if (!trailer) return trailer.error();
    const std::int16_t width = trailer->block ? trailer->record.body.trailer.offset_width : std::int16_t{0};
    const auto pitch = pitch_of_section(*model, *after);
    if (!pitch) return pitch.error();
    section_pitch = *pitch;

    if (width != 0) TRY(rebuild_offset_lead_in(how, *prev, prev_is_feed, pred, n));

    const block_no position = block_before(b);
    const auto pass = collect_pass(b, collect_mode::taken_out);
    if (!pass) return pass.error();
    const std::uint8_t mode_byte = how == offset_rewrite::rebuild ? section_mode::offset : section_mode::none;
    const auto last_point =
        emit_pass(position, *model, section_mode::offset, width, pass->count, pass_direction::forward, mode_byte);
    if (!last_point) return last_point.error();
    if (how == offset_rewrite::rebuild) {
        // The section keeps a trailer, now of width 0.
        const auto next = chain_successor(*last_point);
        if (!next) return next.error();
        const auto behind = shape_trailer(*next);
        if (!behind) return behind.error();
        if (!behind->block) TRY(code_of(insert_block_after(empty_trailer(), *last_point)));
    }
    return pass->after;
}

status expand_offset_section(block_no b, int first_stitch, std::uint8_t /*joined*/, rebuild_fn /*rebuild*/) {
    return code_of(rewrite_offset_section(offset_rewrite::expand, b, first_stitch));
}

struct section_row {
    std::uint8_t mode;
    std::uint8_t joined;
    section_handler handler;
};
constexpr section_row section_expand_table[] = {
    {section_mode::multiple, section_not_joined, expand_same_direction_section},
    {section_mode::multiple, section_joined, expand_same_direction_section},
    {section_mode::back_and_forth, section_not_joined, expand_back_and_forth_section},
    {section_mode::back_and_forth, section_joined, expand_back_and_forth_section},
    {section_mode::offset, section_not_joined, expand_offset_section},
};

// The header words and the transform centre that a full rebuild resets, kept across one.
struct run_words {
    std::int16_t operation_mode = 0, direction = 0, angle = 0, centre_x = 0, centre_y = 0;
    vec centre;

    static run_words save() {
        const pattern_header& h = header();
        return {h.operation_mode, h.direction, h.angle, h.centre_x, h.centre_y, transform_centre()};
    }
    void restore() const {
        pattern_header& h = header();
        h.operation_mode = operation_mode;
        h.direction = direction;
        h.angle = angle;
        h.centre_x = centre_x;
        h.centre_y = centre_y;
        transform_centre() = centre;
    }
};

bool selected(section_selector selector, std::uint8_t mode) {
    switch (selector) {
    case section_selector::offset: return mode == section_mode::offset;
    case section_selector::multiple: return mode == section_mode::multiple || mode == section_mode::back_and_forth;
    case section_selector::any: break;
    }
    return mode == section_mode::multiple || mode == section_mode::back_and_forth || mode == section_mode::offset;
}

} // namespace

section_handler find_section_expander(std::uint8_t mode, std::uint8_t joined) {
    for (const section_row& row : section_expand_table)
        if (row.mode == mode && row.joined == joined) return row.handler;
    return nullptr;
}

section_block find_next_section_block(block_no from, section_selector selector) {
    block_no b = from;
    for (int steps = 0; b != no_block && steps <= block_capacity; ++steps) {
        const auto r = get_block(b);
        if (!r) break;
        if (is_movement(*r) && selected(selector, section_of(*r))) return {b, section_of(*r)};
        const auto next = chain_successor(b);
        if (!next) break;
        b = *next;
    }
    return {};
}

result<section_step> expand_section(block_no b, rebuild_fn rebuild) {
    const auto r = get_block(b);
    if (!r) return r.error();
    const std::uint8_t mode = section_of(*r);
    const std::uint8_t joined = r->code & move_bits::joined;
    if (!is_movement(*r) || mode == section_mode::none || !find_pass_offset(kind_of(*r), mode)) return section_step{};
    const section_handler expand = find_section_expander(mode, joined);
    if (!expand) return section_step{};

    const auto range = find_block_stitch_range(b);
    const int first = range ? range->first : stitch_count_in_table(); // a section that sews nothing
    const run_words kept = run_words::save();
    section_step step{true, 0};
    if (mode == section_mode::offset) {
        const auto after = rewrite_offset_section(offset_rewrite::rebuild, b, first);
        if (!after) return after.error();
        step.resume = *after;
    } else {
        TRY(expand(b, first, joined, rebuild));
    }
    const status s = rebuild();
    kept.restore();
    TRY(s);
    return step;
}

status expand_all_sections(rebuild_fn rebuild) {
    block_no from = 0;
    for (int steps = 0; steps <= block_capacity; ++steps) {
        const section_block found = find_next_section_block(from, section_selector::offset);
        if (found.block == no_block) return ok;
        const auto step = expand_section(found.block, rebuild);
        if (!step) return step.error();
        if (step->done) {
            from = step->resume;
            continue;
        }
        const auto next = chain_successor(found.block);
        if (!next || *next == no_block) return ok;
        from = *next;
    }
    return err_chain_broken;
}

} // namespace sc
