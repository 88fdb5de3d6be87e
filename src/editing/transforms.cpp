// Turning and scaling the whole pattern. Both walk the chain once, summing the old moves into an absolute
// position, transforming it, and writing each block's new move as the step from the previous transformed
// position; the blocks are rewritten copy-on-write.
#include "editing/transforms.hpp"

#include "frame/rebuild.hpp"
#include "sewing/regeneration.hpp"
#include "sewing/section_expansion.hpp"
#include "store/block_buffer.hpp"
#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "store/chain_walks.hpp"
#include "store/codes.hpp"
#include "store/numeric.hpp"
#include "store/stitch_runs.hpp"

#include <cstdint>

namespace sc {
namespace {

constexpr int walk_limit = block_capacity + 1;

// Where a transform walk stands: the old position summed so far and the transformed position that the last
// written step reached.
struct walk_position {
    vec old_position;
    vec new_position;
};

// The new move of a block whose end point moves to `transformed`. A step of (0, 0) would lose the block, so
// it keeps its own move, and the next block's step makes up the difference.
result<vec> advance(walk_position& at, vec transformed, vec own_move) {
    const auto step = step_between(at.new_position, transformed);
    if (!step) return step;
    if (step->is_zero()) {
        at.new_position = transformed + own_move;
        return own_move;
    }
    at.new_position = transformed;
    return step;
}

// Turns every movement block from `first` to the tail. Every block, control blocks too, is rewritten into a
// free slot, so the rest of the chain moves out of its old slots.
status rotate_movement_blocks(pattern_turn angle, vec centre, walk_position& at, block_no first) {
    block_no b = first;
    for (int steps = 0; b != no_block; ++steps) {
        if (steps == walk_limit) return err_chain_broken;
        const auto read = get_block(b);
        if (!read) return read.error();
        block_record r = *read;
        if (is_movement(r)) {
            at.old_position += move_of(r);
            const auto turned = rotate_point(at.old_position, angle.tenths, angle.clockwise(), centre);
            if (!turned) return turned.error();
            const auto step = advance(at, *turned, move_of(r));
            if (!step) return step.error();
            set_move(r, *step);
        }
        const auto copy = replace_block(r, b);
        if (!copy) return copy.error();
        const auto next = chain_next_block(*copy);
        if (!next) return next.error();
        b = *next;
    }
    return ok;
}

bool is_feed_or_origin_mark(const decoded_block& d) { return d.is_feed() || d.code == code::origin_mark; }

// The lead-in: the feeds and origin marks before the first shape.
struct lead_in {
    vec last_feed_start; // where the last lead-in feed starts
    vec shape_start;     // where the first shape starts
    block_no first_shape = no_block;
};

lead_in measure_lead_in_feeds() {
    lead_in m;
    auto a = chain_next_block(0);
    for (int steps = 0; a && *a != no_block && steps < walk_limit; ++steps) {
        const decoded_block d = decoded_block_at(*a);
        if (!is_feed_or_origin_mark(d)) {
            m.first_shape = *a;
            return m;
        }
        const auto b = chain_next_block(*a);
        if (!b) return m;
        if (d.is_feed()) m.shape_start += vec{d.dx, d.dy};
        if (*b == no_block) {
            if (d.is_feed()) m.last_feed_start += vec{d.dx, d.dy};
            return m;
        }
        const bool lead_in_goes_on = is_feed_or_origin_mark(decoded_block_at(*b));
        if (!lead_in_goes_on) {
            m.first_shape = *b;
            return m;
        }
        if (d.is_feed()) m.last_feed_start += vec{d.dx, d.dy};
        a = b;
    }
    return m;
}

// The feed into the first shape, made to reach the turned shape start; answers that turned start. With no
// feed of its own before the first shape one is inserted, and a feed that would come out (0, 0) is deleted.
result<vec> rotate_start_feed(pattern_turn angle, vec centre, const lead_in& m) {
    const auto turned = rotate_point(m.shape_start, angle.tenths, angle.clockwise(), centre);
    if (!turned) return turned;
    const auto move = step_between(m.last_feed_start, *turned);
    if (!move) return move;
    const auto before = chain_predecessor(m.first_shape);
    if (!before) return before.error();
    const bool has_feed_into_shape = !(m.last_feed_start == m.shape_start);
    if (move->is_zero()) {
        if (has_feed_into_shape) TRY(delete_block(*before));
        return turned;
    }
    const block_record feed = feed_block(move->x, move->y);
    if (has_feed_into_shape) {
        TRY(replace_block(feed, *before));
    } else {
        TRY(insert_block_after(feed, *before));
    }
    return turned;
}

status close_pattern_with_return_feed() {
    const auto end = drop_trailing_end_code();
    if (!end) return end.error();
    const auto feed = drop_trailing_feed(trailing_block::feed);
    if (!feed) return feed.error();
    TRY(append_return_feed(*end, *feed));
    return regenerate_after_edit();
}

// Scales every movement block from the head on. Keeping the stitch count, the first point of each shape
// rescales the pitch with its own move and the other points of the shape take that pitch.
status scale_movement_blocks(std::int16_t sx, std::int16_t sy, vec centre, scale_keeps keeps, walk_position at) {
    std::uint8_t run_attribute = point_attribute::last;
    std::int16_t run_pitch = 0;
    bool replaced_since_code2 = false;
    auto b = chain_next_block(0);
    for (int steps = 0; b && *b != no_block; ++steps) {
        if (steps == walk_limit) return err_chain_broken;
        const auto read = get_block(*b);
        if (!read) return read.error();
        block_record r = *read;
        if (!is_movement(r)) {
            run_attribute = point_attribute::last;
            // A code 2 closes a stretch of sewing: the slots replaced so far are given back here, so that a
            // large pattern can be scaled in a buffer that could not hold two copies of it.
            if (replaced_since_code2 && is_function(r, code::code_2)) {
                chain_reclaim_deleted();
                replaced_since_code2 = false;
            }
            b = chain_next_block(*b);
            continue;
        }
        const vec move = move_of(r);
        if (keeps == scale_keeps::stitch_count && is_stitch(r)) {
            if (run_attribute == point_attribute::last && kind_of(r) != SC_KIND_SINGLE_STITCH) {
                const auto pitch = rescale_stitch_pitch(move, sx, sy, static_cast<std::int16_t>(r.body.movement.pitch));
                if (!pitch) return pitch.error();
                run_pitch = *pitch;
            }
            if (kind_of(r) != SC_KIND_SINGLE_STITCH) r.body.movement.pitch = static_cast<std::uint8_t>(run_pitch);
        }
        run_attribute = attribute_of(r);
        at.old_position += move;
        const auto scaled = scale_point(at.old_position, sx, sy, centre);
        if (!scaled) return scaled.error();
        const auto step = advance(at, *scaled, move);
        if (!step) return step.error();
        set_move(r, *step);
        const auto copy = replace_block(r, *b);
        if (!copy) return copy.error();
        // An arc's end point alone opens no stretch worth freeing: its shape is not whole without its pass
        // point.
        const bool arc_end = kind_of(r) == SC_KIND_ARC && attribute_of(r) == point_attribute::last;
        if (!arc_end) replaced_since_code2 = true;
        b = chain_next_block(*copy);
    }
    if (!b) return b.error();
    return ok;
}

bool is_end_block(const block_record& r) {
    return is_function(r, code::end_30) || is_function(r, code::end_of_pattern);
}

} // namespace

result<vec> step_between(vec from, vec to) { return exact_difference(to, from); }

status rotate_blocks(pattern_turn angle, vec centre) {
    begin_guarded_edit();
    const auto start = rotate_point({}, angle.tenths, angle.clockwise(), centre);
    if (!start) return start.error();
    const auto first = chain_next_block(0);
    if (!first) return first.error();
    walk_position at{{}, *start};
    TRY(rotate_movement_blocks(angle, centre, at, *first));
    return end_guarded_edit(regenerate_after_edit());
}

status rotate_pattern(pattern_turn angle, vec centre) {
    begin_guarded_edit();
    const lead_in m = measure_lead_in_feeds();
    if (m.first_shape == no_block) return ok;
    // A lead-in followed only by function codes has no shape to turn.
    const auto shape = find_movement_block_from(m.first_shape, walk_mode::movement);
    if (!shape) return shape.error();
    if (*shape == no_block) return ok;

    // Asked of the stitch list as it was before the turn: the list is regenerated only below.
    const bool returned_to_origin = check_return_to_origin(header().stitch_count) == ok;
    const auto turned_start = rotate_start_feed(angle, centre, m);
    if (!turned_start) return turned_start.error();
    walk_position at{m.shape_start, *turned_start};
    TRY(rotate_movement_blocks(angle, centre, at, m.first_shape));
    return end_guarded_edit(returned_to_origin ? close_pattern_with_return_feed() : regenerate_after_edit());
}

status scale_pattern(std::int16_t sx, std::int16_t sy, vec centre, scale_keeps keeps) {
    begin_guarded_edit();
    TRY(expand_all_sections(regenerate_after_edit));
    const auto start = scale_point({}, sx, sy, centre);
    if (!start) return start.error();
    TRY(scale_movement_blocks(sx, sy, centre, keeps, {{}, *start}));
    return end_guarded_edit(regenerate_after_edit());
}

namespace {

result<dropped_block> drop_tail_if(bool (*matches)(const block_record&)) {
    const block_no tail = refresh_tail_cursor();
    if (tail == no_block || tail == 0) return dropped_block{};
    const auto read = get_block(tail);
    if (!read) return read.error();
    if (!matches(*read)) return dropped_block{};
    TRY(delete_block(tail));
    (void)refresh_tail_cursor();
    return dropped_block{true, *read};
}

} // namespace

result<dropped_block> drop_trailing_end_code() { return drop_tail_if(is_end_block); }

result<dropped_block> drop_trailing_feed(trailing_block which) {
    if (which == trailing_block::code_2)
        return drop_tail_if([](const block_record& r) { return is_function(r, code::code_2); });
    return drop_tail_if([](const block_record& r) {
        return (is_movement(r) && !is_stitch(r)) || is_function(r, code::feed) || is_function(r, code::feed_end);
    });
}

status append_return_feed(const dropped_block& end, const dropped_block& feed) {
    TRY(regenerate_after_edit());
    const vec back = vector_back_to_code6(header().stitch_count);
    if (!back.is_zero()) {
        // Only a feed block's record can carry the move; a function code 3 at the tail is replaced.
        block_record r = feed.dropped && is_movement(feed.record) ? feed.record : feed_block(0, 0);
        set_move(r, back);
        TRY(append_block_at_tail(r));
    }
    if (end.dropped) TRY(append_block_at_tail(end.record));
    return regenerate_after_edit();
}

} // namespace sc
