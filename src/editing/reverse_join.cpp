// Reversing a range and joining a move before or after it. All three rebuild blocks around the range that
// the split leaves standing on its own, and leave the regeneration to the frame that closes the edit.
#include "editing/reverse_join.hpp"

#include "editing/edit_commands.hpp"
#include "editing/edit_frame.hpp"
#include "editing/split/split_at_stitch.hpp"
#include "sewing/control_block_memo.hpp"
#include "store/block_buffer.hpp"
#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "store/chain_walks.hpp"
#include "store/codes.hpp"
#include "store/numeric.hpp"
#include "store/stitch_records.hpp"
#include "store/stitch_runs.hpp"

#include <cstdint>

namespace sc {
namespace {

// Each stitch of a reversed range becomes a line of one stitch: no stitch is longer than this pitch.
constexpr std::uint16_t one_stitch_pitch = 200;

bool is_block(block_no b) { return b != 0 && b != no_block; }

bool decodes_as_feed(block_no b) { return is_block(b) && decoded_block_at(b).is_feed(); }

bool decodes_as_end(block_no b) {
    return is_block(b) && block_at(b).head == head::control && code::is_end(decoded_block_at(b).code);
}

block_record code2_block() { return build_function_block(code::code_2, 0, 0); }

result<block_no> write_block(const decoded_block& d, block_no b) {
    block_record record{};
    TRY(encode_block(d, record));
    return replace_block(record, b);
}

// Inserts a feed of `move` after `position` (behind a code 2 where the machine sews) and moves `position`
// onto the last block inserted.
status place_feed(block_no& position, vec move) {
    const auto placed = insert_feed_after(position, move);
    if (!placed) return placed.error();
    position = *placed;
    return ok;
}

status place_block(block_no& position, const block_record& record) {
    const auto placed = insert_block_after(record, position);
    if (!placed) return placed.error();
    position = *placed;
    return ok;
}

// The feed block directly behind `position`, deleted; answers its move, (0, 0) when no feed follows. The
// blocks after it keep their place when a feed of that move is put back.
result<vec> take_following_feed(block_no position) {
    const auto next = chain_successor(position);
    if (!next) return next.error();
    if (!decodes_as_feed(*next)) return vec{};
    const decoded_block d = decoded_block_at(*next);
    TRY(delete_block(*next));
    return vec{d.dx, d.dy};
}

// `position` itself when it is a feed block, deleted; moves `position` onto the block before it and answers
// its move, (0, 0) when it is no feed. Earlier feeds of the run keep their blocks.
result<vec> take_preceding_feed(block_no& position) {
    if (!decodes_as_feed(position)) return vec{};
    const decoded_block d = decoded_block_at(position);
    const auto before = chain_predecessor(position);
    if (!before) return before.error();
    TRY(delete_block(position));
    position = *before;
    return vec{d.dx, d.dy};
}

// What the reversal placed last, which decides whether a feed needs a code 2 in front of it.
enum class placed : std::uint8_t { feed, stitch, code_7 };

// The records of the range, from its last to its first, as new blocks after `position`.
struct reversal {
    block_no position = no_block;
    vec feed{}; // the feed moves met since the last block placed, not negated
    placed last = placed::feed;
    std::uint8_t end_code = code::none; // an end code of the range, put back at the end
    block_no last_function = no_block;  // the function block placed last, while nothing followed it
    std::uint8_t last_function_code = code::none;

    status flush_feed() {
        const vec move = -feed;
        feed = {};
        return place_feed(position, move);
    }

    status place_function(const block_record& record, std::uint8_t c) {
        TRY(place_block(position, record));
        last_function = position;
        last_function_code = c;
        return ok;
    }

    // A feed record: its move joins the feeds met since the last block placed. The machine stops sewing
    // before the feed; a code 20 that ends the sewing keeps the code 2 in front of it, never directly behind
    // it, and a kept code 2 placed last already stops the sewing: a second would only stand beside it.
    status take_feed(const stitch_entry& r) {
        const bool after_code20 = last_function == position && last_function_code == code::code_20;
        const bool after_code2 = last_function == position && last_function_code == code::code_2;
        if (r.code() == code::feed_end) TRY(flush_feed());
        if (last != placed::feed && !after_code2) {
            if (after_code20) {
                const auto before = chain_predecessor(position);
                if (!before) return before.error();
                TRY(insert_block_after(code2_block(), *before).code());
            } else {
                TRY(place_block(position, code2_block()));
            }
        }
        const auto added = exact_sum(feed, r.xy);
        if (!added) return added.error();
        feed = *added;
        last = placed::feed;
        return ok;
    }

    // A stitch record as a line of one stitch, sewn back the way it came.
    status place_stitch(const stitch_entry& r) {
        decoded_block d;
        d.code = block_code::stitch;
        d.kind = static_cast<std::uint8_t>(shape_kind::line);
        d.attribute = point_attribute::last;
        d.speed = static_cast<std::int16_t>(r.code_byte & code::speed_mask);
        d.pitch = one_stitch_pitch;
        const vec back = -r.xy;
        d.dx = back.x;
        d.dy = back.y;
        d.quality = unpack_quality(r.quality);
        block_record record{};
        TRY(encode_block(d, record));
        TRY(place_block(position, record));
        last = placed::stitch;
        return ok;
    }

    // Record k of the range, met on the walk from the range's last record to its first.
    status take(int k, const stitch_entry& r) {
        const std::uint8_t c = r.code();
        if (code::is_feed(c)) return take_feed(r);
        TRY(flush_feed());
        switch (c) {
        case code::stitch: return place_stitch(r);
        case code::code_2: {
            // A code 2 that stops the sewing before a feed is rebuilt where the reversed order needs one; only
            // one that a stitch follows keeps its place.
            const auto next = find_next_movement_stitch(k);
            if (!next) return ok;
            const auto next_code = read_stitch_code(*next);
            if (!next_code || (*next_code & code::mask) != code::stitch) return ok;
            return place_function(code2_block(), c);
        }
        case code::code_7: last = placed::code_7; return ok;
        case code::code_19: return ok;
        case code::end_30:
        case code::end_of_pattern: end_code = c; return ok;
        default:
            return place_function(build_function_block(r.code_byte, static_cast<std::uint8_t>(r.xy.x & 0xFF),
                                                       static_cast<std::uint8_t>(r.xy.y & 0xFF)),
                                  c);
        }
    }
};

} // namespace

status reverse_range() {
    const auto range = header_stitch_range();
    if (!range) return range.error();
    const auto moved = sum_moves_in_range(range->first, range->last);
    if (!moved) return moved.error();
    const auto ends = split_stitch_range(range->first, range->last + 1);
    if (!ends) return ends.error();

    // One feed from where the feed block before the range began to the end of the range. That block goes;
    // the range's own blocks go after it, their value blocks with them.
    block_no s = ends->start;
    const auto first = chain_successor(s);
    if (!first) return first.error();
    const auto before = take_preceding_feed(s);
    if (!before) return before.error();
    const auto lead_in = exact_sum(*before, *moved);
    if (!lead_in) return lead_in.error();
    TRY(place_feed(s, *lead_in));
    if (ends->start != ends->end) {
        set_keep_value_blocks_flag(false);
        TRY(delete_chain_range(*first, ends->end));
    }

    reversal r{s};
    for (int k = range->last; k >= range->first; --k) {
        pending_value() = {};
        const auto record = read_stitch_record(k);
        if (!record) return record.error();
        TRY(r.take(k, *record));
    }
    TRY(r.flush_feed());

    // One feed from the range's start, now reached, to where the feed block behind the range ended.
    const auto after = take_following_feed(r.position);
    if (!after) return after.error();
    const auto lead_out = exact_sum(*after, *moved);
    if (!lead_out) return lead_out.error();
    TRY(place_feed(r.position, *lead_out));
    if (r.end_code != code::none) TRY(insert_block_after(build_function_block(r.end_code, 0, 0), r.position).code());
    return ok;
}

namespace {

// The new block of a join: a straight line or feed of `move`, with the speed and attributes the header gives.
decoded_block new_join_block(vec move, std::uint8_t c) {
    const pattern_header& h = header();
    decoded_block d;
    d.code = c;
    d.kind = static_cast<std::uint8_t>(shape_kind::line);
    d.attribute = point_attribute::last;
    d.speed = static_cast<std::int16_t>(h.speed & code::speed_mask);
    d.dx = move.x;
    d.dy = move.y;
    d.pitch = static_cast<std::uint16_t>(h.function_p1 == 2 ? limits().max_stitch_length : h.pitch);
    d.quality.pf_height = h.pf_height;
    d.quality.pf_stroke_mode = h.pf_stroke_mode;
    d.quality.pf_stroke_value = h.pf_stroke_value;
    d.quality.pf_power_mode = h.pf_power_mode;
    d.quality.pf_power_value = h.pf_power_value;
    d.quality.tension_mode = h.tension_mode;
    d.quality.tension_value = h.tension_value;
    d.quality.lomlom[0] = h.lomlom[0];
    d.quality.lomlom[1] = h.lomlom[1];
    return d;
}

// The new block takes the neighbouring stitch block's code, speed and attributes, and its pitch unless the
// neighbour is a single stitch, which has none.
void sew_like(decoded_block& d, const decoded_block& neighbour) {
    d.code = neighbour.code;
    d.speed = neighbour.speed;
    const std::uint8_t spare = d.quality.spare;
    d.quality = neighbour.quality;
    d.quality.spare = spare;
    if (neighbour.kind != static_cast<std::uint8_t>(shape_kind::single_stitch)) d.pitch = neighbour.pitch;
}

status refuse_long_merge(vec merged) {
    const float length = hypot_f32(static_cast<float>(merged.x), static_cast<float>(merged.y));
    return length > static_cast<float>(limits().max_stitch_length) ? status{err_stitch_too_long} : ok;
}

// The movement block a join merges into, with `move` added. A feed left without a move is deleted.
status merge_into_feed(block_no f, vec move) {
    decoded_block d = decoded_block_at(f);
    const auto merged = exact_sum({d.dx, d.dy}, move);
    if (!merged) return merged.error();
    if (merged->is_zero()) return delete_block(f);
    d.dx = merged->x;
    d.dy = merged->y;
    return write_block(d, f).code();
}

// Where a merge into a shape's point goes.
enum class merged_point : std::uint8_t { last, first };

// Adds `move` to point `p` of the shape whose first point block is `first`. A point that the move cancels
// goes alone when the shape has others, and takes its whole unit with it (from `unit_start`, through
// `unit_end`) when it was the only one. With word 9 = 2 a one-point shape becomes one stitch long and a merged
// move longer than the maximum stitch length is refused; a point of a multi-point shape keeps its shape's
// pitch, since the points of one shape share it.
status merge_into_point(block_no first, block_no p, merged_point which, vec move, block_no unit_start,
                        block_no unit_end) {
    const auto points = count_shape_points(first);
    if (!points) return points.error();
    decoded_block d = decoded_block_at(p);
    const auto merged = exact_sum({d.dx, d.dy}, move);
    if (!merged) return merged.error();
    const bool one_stitch = header().function_p1 == 2;

    if (!merged->is_zero()) {
        if (one_stitch) TRY(refuse_long_merge(*merged));
        d.dx = merged->x;
        d.dy = merged->y;
        if (one_stitch && *points == 1) d.pitch = static_cast<std::uint16_t>(limits().max_stitch_length);
        return write_block(d, p).code();
    }
    if (*points == 1) return delete_chain_range(unit_start, unit_end);

    // The point goes alone; the neighbour that is left ends (or begins) the shape, and an arc left with one
    // point is a straight line.
    block_no survivor = no_block;
    if (which == merged_point::last) {
        const auto before = chain_predecessor(p);
        if (!before) return before.error();
        survivor = *before;
    } else {
        const auto next = chain_successor(p);
        if (!next) return next.error();
        survivor = *next;
    }
    TRY(delete_block(p));
    decoded_block s = decoded_block_at(survivor);
    const bool was_arc = s.kind == static_cast<std::uint8_t>(shape_kind::arc);
    if (which == merged_point::last) s.attribute = point_attribute::last;
    if (was_arc && *points == 2) s.kind = static_cast<std::uint8_t>(shape_kind::line);
    const decoded_block unchanged = decoded_block_at(survivor);
    if (s.attribute == unchanged.attribute && s.kind == unchanged.kind) return ok;
    return write_block(s, survivor).code();
}

bool is_circle(const decoded_block& d) { return d.kind == static_cast<std::uint8_t>(shape_kind::circle); }

// Inserts the join after `position`, in front of the end block when `position` is one.
status insert_join(const decoded_block& d, block_no position) {
    if (decodes_as_end(position)) {
        const auto before = chain_predecessor(position);
        if (!before) return before.error();
        position = *before;
    }
    block_record record{};
    TRY(encode_block(d, record));
    return insert_block_after(record, position).code();
}

// The same behind the whole unit of the shape that `position` belongs to, so that its trailer, back-tacks and
// value stay with it.
status insert_join_behind_unit(const decoded_block& d, block_no position) {
    if (is_block(position)) {
        const auto unit_end = find_shape_unit_end(position);
        if (!unit_end) return err_chain_broken;
        position = *unit_end;
    }
    return insert_join(d, position);
}

// An origin mark ahead of the range's first movement moves the join behind it, as a feed.
void join_behind_origin_mark() {
    pattern_header& h = header();
    const int count = stitch_count_in_table();
    for (int k = h.range_start; k >= 0 && k < count; ++k) {
        const auto c = read_stitch_code(k);
        if (!c) return;
        const std::uint8_t code = *c & code::mask;
        if (code::is_move(code)) return;
        if (code == code::origin_mark) {
            h.range_start = static_cast<std::int16_t>(k + 1);
            h.function_code = block_code::feed;
            return;
        }
    }
}

} // namespace

status join_before_range(vec move) {
    if (header().range_start < 0) return err_failed;
    join_behind_origin_mark();
    const pattern_header& h = header();
    const auto split = split_at_stitch_keep_start(h.range_start);
    if (!split) return split.error();
    block_no p = *split;
    if (decodes_as_end(p)) {
        const auto before = chain_predecessor(p);
        if (!before) return before.error();
        p = *before;
    }

    if (h.function_code != 0) {
        const std::uint8_t c = h.function_code == 1 ? block_code::stitch : block_code::feed;
        return insert_join_behind_unit(new_join_block(move, c), p);
    }

    const auto q = find_prev_movement_block(p, walk_mode::movement);
    if (!q) return q.error();
    if (!is_block(*q)) return insert_join_behind_unit(new_join_block(move, block_code::feed), p);
    const decoded_block neighbour = decoded_block_at(*q);
    if (neighbour.is_feed()) return merge_into_feed(*q, move);
    if (!neighbour.is_stitch()) return insert_join_behind_unit(new_join_block(move, block_code::feed), p);

    decoded_block d = new_join_block(move, block_code::stitch);
    // A circle comes back to its start, so a move merged into its points would not reach the range: it gets
    // a new block like any shape that cannot take the move.
    if (h.function_p1 == 0) {
        sew_like(d, neighbour);
    } else if (!is_circle(neighbour)) {
        const auto first = find_section_first_block(*q);
        if (!first) return first.error();
        const auto end = find_shape_end(*first);
        if (!end) return end.error();
        memo_clear_all(memo_table::after_shape);
        const auto after_end = chain_successor(end->end);
        if (!after_end) return after_end.error();
        if (is_block(*after_end)) memo_record_forward(*after_end, memo_table::after_shape);
        memo_clear_all(memo_table::before_shape);
        memo_record_backward(*first, memo_table::before_shape);
        const bool sews_back = memo_get(memo_table::after_shape, subcode::end_backtack) ||
                               memo_get(memo_table::after_shape, subcode::overlap);
        if (!sews_back) {
            const auto last = find_section_shape_end(*first);
            if (!last) return last.error();
            const auto start = find_section_start(*first); // its own start back-tack, or the point
            if (!start) return start.error();
            const auto unit_end = find_shape_unit_end(*last);
            if (!unit_end) return unit_end.error();
            return merge_into_point(*first, *last, merged_point::last, move, *start, *unit_end);
        }
    }
    return insert_join_behind_unit(d, *q);
}

result<bool> join_after_range(vec move) {
    const pattern_header& h = header();
    if (h.range_end < 0) return err_failed;
    if (h.range_end > h.stitch_count) return err_stitch_index;
    const auto split = split_at_stitch_keep_start(h.range_end);
    if (!split) return split.error();
    const block_no p = *split;

    if (h.function_code != 0) {
        const bool as_feed = h.function_code != 1;
        TRY(insert_join(new_join_block(move, as_feed ? block_code::feed : block_code::stitch), p));
        return as_feed;
    }

    const auto n = find_next_movement_block(p, walk_mode::movement);
    if (!n) return n.error();
    if (!is_block(*n)) {
        // Nothing follows the range: a range that ends feeding gets the feed, one that ends sewing nothing.
        const auto last_move = find_prev_movement_stitch(h.range_end);
        if (last_move) {
            const auto c = read_stitch_code(*last_move);
            if (!c) return c.error();
            if ((*c & code::mask) == code::stitch) return false;
        }
        TRY(insert_join(new_join_block(move, block_code::feed), p));
        return true;
    }
    const decoded_block neighbour = decoded_block_at(*n);
    if (neighbour.is_feed()) {
        TRY(merge_into_feed(*n, move));
        return false;
    }

    decoded_block d = new_join_block(move, block_code::stitch);
    if (h.function_p1 == 0) {
        sew_like(d, neighbour);
    } else if (!is_circle(neighbour)) {
        const auto first = find_section_first_block(*n);
        if (!first) return first.error();
        const auto start = find_section_start(*first); // its own start back-tack, or the point
        if (!start) return start.error();
        const auto unit_end = find_shape_unit_end(*n);
        if (!unit_end) return err_chain_broken;
        TRY(merge_into_point(*first, *first, merged_point::first, move, *start, *unit_end));
        return false;
    }
    TRY(insert_join(d, p));
    return false;
}

} // namespace sc
