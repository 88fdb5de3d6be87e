// Range conversions and range moves. A conversion cuts the range's blocks out of the chain and puts one new
// shape in their place, whose last step makes it end where the range ended. A move leaves the range's blocks
// as they are and changes the movements on either side of it:
//
//     before:   ... W ──[ range ]── F ...          W ends where the range starts, F starts where it ends
//     after:    ... W+m ──[ range ]── F-m ...      or, where W or F cannot take the move, a line beside it:
//               ... W ── line m ──[ range ]── line -m ── F ...
//
// Every block is inserted or replaced copy-on-write inside an edit frame, so a failure anywhere is undone by
// putting the link table back.
#include "editing/range_edits.hpp"

#include "editing/command_frames.hpp"
#include "editing/edit_frame.hpp"
#include "editing/split/split_at_stitch.hpp"
#include "store/block_buffer.hpp"
#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "store/chain_walks.hpp"
#include "store/codes.hpp"
#include "store/correspondence.hpp"
#include "store/host.hpp"
#include "store/numeric.hpp"
#include "store/stitch_records.hpp"
#include "store/stitch_runs.hpp"

#include <cstdint>
#include <optional>

namespace sc {
namespace {

vec pair_at(int k) { return {point_at(k).x, point_at(k).y}; }
vec host_move() { return pair_at(1); }

std::uint16_t header_pitch() { return static_cast<std::uint16_t>(header().pitch); }

// Whether point block b shares its piece with another point: an arc or circle point always does, a point of
// a curve, polyline or even-pitch curve when its piece holds more than that one point (a range split can
// leave a piece of one point).
result<bool> has_another_point(block_no b, const decoded_block& d) {
    if (!d.is_stitch()) return false;
    switch (static_cast<shape_kind>(d.kind)) {
    case shape_kind::single_stitch:
    case shape_kind::line: return false;
    case shape_kind::smooth_curve:
    case shape_kind::polyline:
    case shape_kind::even_pitch_curve: {
        const auto points = count_shape_points(b);
        if (!points) return points.error();
        return *points > 1;
    }
    default: return true;
    }
}

// Whether a movement block can take a move into its own step. A point of a section would shift one pass of
// it; a circle comes back to where it began, so a changed point would only deform it.
bool takes_move(const decoded_block& d) {
    if (!d.is_movement()) return false;
    if (!d.is_stitch()) return true;
    return d.section == section_mode::none && d.kind != static_cast<std::uint8_t>(shape_kind::circle);
}

// Encodes `d` with `step` as a point of `attribute` and inserts it after `position`; answers the new block.
result<block_no> insert_point(decoded_block d, std::uint8_t attribute, vec step, block_no position) {
    d.attribute = attribute;
    d.dx = step.x;
    d.dy = step.y;
    block_record record{};
    TRY(encode_block(d, record));
    return insert_block_after(record, position);
}

// --- Conversions ---

// What a conversion builds on once the range is cut out: the block after which the range stood, where the
// range took the needle, and the template of the new shape's points.
struct cut_out {
    block_no before;
    vec displacement;
    decoded_block point_template;
};

// The template takes the speed bits and the attributes of the range's first record.
result<cut_out> cut_out_range(std::uint8_t kind) {
    const auto range = header_stitch_range();
    if (!range) return range.error();
    const auto first = read_stitch_record(range->first);
    if (!first) return first.error();
    const auto displacement = sum_moves_in_range(range->first, range->last);
    if (!displacement) return displacement.error();
    const auto before = cut_stitch_range(range->first, range->last + 1);
    if (!before) return before.error();

    decoded_block shape_point;
    shape_point.code = block_code::stitch;
    shape_point.kind = kind;
    shape_point.speed = static_cast<std::int16_t>(first->code_byte & code::speed_mask);
    shape_point.pitch = header_pitch();
    shape_point.quality = unpack_quality(first->quality);
    return cut_out{*before, *displacement, shape_point};
}

struct inserted_points {
    block_no last; // the last block inserted, or the position itself when none was
    int sum_x = 0; // the steps inserted
    int sum_y = 0;
};

// Inserts a point like `shape_point` for each entered pair 1 .. n - 1 after `position`, one after another.
result<inserted_points> insert_entered_points(const decoded_block& shape_point, int n, block_no position) {
    if (n > point_capacity) return err_point_list_full;
    inserted_points done{position};
    for (int k = 1; k < n; ++k) {
        const auto b = insert_point(shape_point, point_attribute::ordinary, pair_at(k), done.last);
        if (!b) return b.error();
        done.last = *b;
        done.sum_x += pair_at(k).x;
        done.sum_y += pair_at(k).y;
    }
    return done;
}

// The new shape of a conversion: the points through pairs 1 .. entered - 1, then its last point, which ends
// where the range ended. Answers the last point.
result<block_no> replace_range_by_shape(const decoded_block& shape_point, int entered, block_no before,
                                        vec displacement) {
    const auto points = insert_entered_points(shape_point, entered, before);
    if (!points) return points.error();
    const auto last_step = exact_vec(displacement.x - points->sum_x, displacement.y - points->sum_y);
    if (!last_step) return last_step.error();
    return insert_point(shape_point, point_attribute::last, *last_step, points->last);
}

status convert_range(shape_kind kind, int entered) {
    return in_edit_frame([&]() -> status {
        const auto cut = cut_out_range(static_cast<std::uint8_t>(kind));
        if (!cut) return cut.code();
        return code_of(replace_range_by_shape(cut->point_template, entered, cut->before, cut->displacement));
    });
}

bool is_code20_block(block_no b) {
    const block_record& r = block_at(b);
    return r.head == head::control && r.code == code::code_20;
}

// --- Moves ---

// Header words, and the records next to the range, read before a split renumbers the stitch list.
struct move_setup {
    stitch_range range;
    vec move;
    std::optional<stitch_entry> before; // the nearest stitch or feed record before the range
    std::optional<stitch_entry> after;  // the nearest one at or after its end
    bool end_on_code2 = false;          // the record at the range's end is exactly code 2
};

result<move_setup> read_move_setup() {
    move_setup m;
    const auto range = header_stitch_range();
    if (!range) return range.error();
    m.range = *range;
    m.move = host_move();

    if (const auto p = find_prev_movement_stitch(m.range.first)) {
        const auto e = read_stitch_record(*p);
        if (!e) return e.error();
        m.before = *e;
    }
    const int end = m.range.last + 1;
    if (end < header().stitch_count) {
        const auto at_end = read_stitch_record(end);
        if (!at_end) return at_end.error();
        m.end_on_code2 = at_end->code_byte == code::code_2;
        // No movement after the end leaves the end alone, as a range reaching the end of the list does.
        const auto q = code::is_move(at_end->code()) ? result<int>{end} : find_next_movement_stitch(end);
        if (q) {
            const auto e = read_stitch_record(*q);
            if (!e) return e.error();
            m.after = *e;
        }
    }
    return m;
}

// A straight line with `step` in the code, speed bits and attributes of `like` (a feed for a feed record),
// inserted after `position`. A zero step inserts nothing.
status insert_line_like(const stitch_entry& like, vec step, block_no position) {
    if (step.is_zero()) return ok;
    decoded_block d;
    d.code = code::is_feed(like.code()) ? block_code::feed : block_code::stitch;
    d.kind = static_cast<std::uint8_t>(shape_kind::line);
    d.pitch = header_pitch();
    d.speed = static_cast<std::int16_t>(like.code_byte & code::speed_mask);
    d.quality = unpack_quality(like.quality);
    return code_of(insert_point(d, point_attribute::last, step, position));
}

// How a movement block takes a move: with the header pitch for a line, or its own pitch, and with or without
// deletion when its step comes out zero. A point that shares its piece with another point keeps its pitch and
// is never deleted, since the piece would sew its points at two pitches or lose its last point; a point alone
// in its piece is a piece of its own, like a line.
enum class pitch_rule : std::uint8_t { header_pitch, own_pitch };
enum class zero_rule : std::uint8_t { delete_block, keep_block };

status add_to_movement(block_no b, decoded_block d, vec move, pitch_rule pitch, zero_rule zero) {
    const auto shared = has_another_point(b, d);
    if (!shared) return shared.error();
    const bool single_point = !*shared;
    if (pitch == pitch_rule::header_pitch && single_point) d.pitch = header_pitch();
    const auto step = exact_sum({d.dx, d.dy}, move);
    if (!step) return step.error();
    if (step->is_zero() && zero == zero_rule::delete_block && single_point) return delete_block(b);
    d.dx = step->x;
    d.dy = step->y;
    block_record record{};
    TRY(encode_block(d, record));
    return code_of(replace_block(record, b));
}

bool is_shape_control(const decoded_block& d) {
    return d.code == block_code::trailer || d.code == block_code::end_backtack || d.code == block_code::overlap ||
           d.code == block_code::pending_value;
}

// The range's start moves by `move`: the movement that ends there, behind its shape's own control blocks,
// takes it; else a line of the previous record's code, or a feed when no movement comes before the range.
status move_range_start(block_no s, const std::optional<stitch_entry>& previous, vec move) {
    if (!previous) return code_of(insert_block_after(feed_block(move.x, move.y), s));

    block_no w = s;
    decoded_block d = decoded_block_at(w);
    for (int steps = 0; is_shape_control(d); ++steps) {
        const auto p = chain_predecessor(w);
        if (!p || steps >= block_capacity) return err_chain_broken;
        w = *p;
        d = decoded_block_at(w);
    }
    // Record 0 heads the buffer and is never sewn, whatever its bytes.
    if (w != 0 && takes_move(d)) return add_to_movement(w, d, move, pitch_rule::header_pitch, zero_rule::delete_block);
    // A section or circle keeps its control blocks: the line goes behind them.
    if (w == 0 || !d.is_movement()) s = w;
    return insert_line_like(*previous, move, s);
}

// Where a walk along the chain stopped.
struct walk_stop {
    block_no at;
    block_no before; // its predecessor on the walk
    decoded_block d;
};

// From the block after `from` along the chain: the first movement block, or with `code2_stops` the first
// code-2 block when it comes first. err_chain_broken when the chain ends or breaks before either.
result<walk_stop> walk_to_movement(block_no from, bool code2_stops) {
    block_no before = from;
    for (int steps = 0; steps < block_capacity; ++steps) {
        const auto next = chain_next_block(before);
        if (!next || *next == link_free || *next >= block_capacity) return err_chain_broken;
        const decoded_block d = decoded_block_at(*next);
        if (d.is_movement() || (code2_stops && d.code == code::code_2)) return walk_stop{*next, before, d};
        before = *next;
    }
    return err_chain_broken;
}

// The range's end gives the move back. `e` is the block after which the rest of the pattern starts; with
// `merge`, the movement that starts there takes it when it can, else a line of the next movement's code goes
// in front of that movement, behind a code 2 that stops sewing before it.
status move_range_end(block_no e, const stitch_entry& next, vec move, bool merge) {
    const auto back = exact_vec(-move.x, -move.y);
    if (!back) return back.error();
    const auto stop = walk_to_movement(e, true);
    if (!stop) return stop.error();
    const bool at_code2 = !stop->d.is_movement();
    if (merge && stop->before == e && takes_move(stop->d))
        return add_to_movement(stop->at, stop->d, *back, pitch_rule::header_pitch, zero_rule::keep_block);
    return insert_line_like(next, *back, at_code2 ? stop->at : e);
}

// The end record is a code 2: the first movement after it gives the move back, never a parameter of a code
// between them.
status move_range_end_after_code2(block_no e, const stitch_entry& next, vec move) {
    const auto back = exact_vec(-move.x, -move.y);
    if (!back) return back.error();
    const auto stop = walk_to_movement(e, false);
    if (!stop) return stop.error();
    if (takes_move(stop->d))
        return add_to_movement(stop->at, stop->d, *back, pitch_rule::own_pitch, zero_rule::keep_block);
    return insert_line_like(next, *back, stop->before);
}

// The cursor after a move: the first stitch sewn on the way to the shape that made the stitch before the
// range (block 1 when there is none).
status select_shape_before(int range_start) {
    const auto made = find_block_of_stitch(range_start - 1);
    const auto run = find_stitch_range_before_block(made ? *made : block_no{1});
    if (!run) return err_chain_broken;
    selected_block() = static_cast<std::uint16_t>(run->first);
    return ok;
}

} // namespace

status range_to_line() { return convert_range(shape_kind::line, 0); }
status range_to_arc() { return convert_range(shape_kind::arc, 2); }
status range_to_polyline() { return convert_range(shape_kind::polyline, header().point_count); }
status range_to_smooth_curve() { return convert_range(shape_kind::smooth_curve, header().point_count); }

status range_to_zigzag() {
    return in_edit_frame([]() -> status {
        const auto cut = cut_out_range(static_cast<std::uint8_t>(shape_kind::line));
        if (!cut) return cut.code();
        decoded_block zigzag_line = cut->point_template;
        zigzag_line.zigzag = head::zigzag;
        const auto line = replace_range_by_shape(zigzag_line, 0, cut->before, cut->displacement);
        if (!line) return line.code();

        decoded_block trailer;
        trailer.code = block_code::trailer;
        trailer.zigzag = head::zigzag;
        trailer.zigzag_type = static_cast<std::uint16_t>(header().zigzag_type);
        trailer.zigzag_width = static_cast<std::uint16_t>(header().zigzag_width);
        trailer.zigzag_pitch = header_pitch();
        block_record record{};
        TRY(encode_block(trailer, record));
        return code_of(insert_block_after(record, *line));
    });
}

status range_to_feed() {
    return in_edit_frame([]() -> status {
        const auto cut = cut_out_range(static_cast<std::uint8_t>(shape_kind::line));
        if (!cut) return cut.code();
        block_no before = cut->before;
        // The machine stops sewing before it feeds, unless a code 20 already stands there.
        if (require_sewing_at_block(before) == ok && !is_code20_block(before)) {
            const auto code2 = insert_block_after(build_function_block(code::code_2, 0, 0), before);
            if (!code2) return code2.code();
            before = *code2;
        }
        decoded_block feed;
        feed.code = block_code::feed;
        feed.kind = static_cast<std::uint8_t>(shape_kind::line);
        return code_of(replace_range_by_shape(feed, header().point_count, before, cut->displacement));
    });
}

status move_range() {
    return in_edit_frame([]() -> status {
        const auto setup = read_move_setup();
        if (!setup) return setup.code();
        TRY(select_shape_before(setup->range.first));
        const auto ends = split_stitch_range(setup->range.first, setup->range.last + 1);
        if (!ends) return ends.code();
        TRY(move_range_start(ends->start, setup->before, setup->move));
        if (!setup->after) return ok;
        if (setup->end_on_code2) return move_range_end_after_code2(ends->end, *setup->after, setup->move);
        return move_range_end(ends->end, *setup->after, setup->move, true);
    });
}

status move_range_with_lines() {
    const std::int16_t range_start = header().range_start;
    const status s = in_edit_frame([]() -> status {
        const auto setup = read_move_setup();
        if (!setup) return setup.code();
        const auto ends = split_stitch_range(setup->range.first, setup->range.last + 1);
        if (!ends) return ends.code();
        const vec move = setup->move;
        if (setup->before) {
            TRY(insert_line_like(*setup->before, move, ends->start));
        } else {
            TRY(insert_block_after(feed_block(move.x, move.y), ends->start));
        }
        if (!setup->after) return ok;
        return move_range_end(ends->end, *setup->after, move, false);
    });
    if (s == ok) selected_block() = static_cast<std::uint16_t>(range_start > 0 ? range_start - 1 : 0);
    return s;
}

} // namespace sc
