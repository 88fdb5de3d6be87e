// Line-type changes of a stitch range. The range is first cut into blocks of its own; one walk over those
// blocks then rewrites them in place, deletes the moves it merged and inserts what is left over in front of
// the next control block or the range end, so that the moves of the range add up to what they were.
//
// Runs merge against the first move of the run, not the last one, so that a slow bend still closes a
// segment once it has turned by 15 degrees in all.
#include "editing/line_type.hpp"

#include "editing/edit_commands.hpp"
#include "editing/edit_frame.hpp"
#include "editing/split/split_at_stitch.hpp"
#include "geometry/feed_corners.hpp"
#include "store/block_buffer.hpp"
#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "store/chain_walks.hpp"
#include "store/codes.hpp"
#include "store/correspondence.hpp"
#include "store/stitch_records.hpp"
#include "store/vec.hpp"

#include <array>
#include <cstdint>
#include <limits>

namespace sc {
namespace {

bool warning = false;

// A chain of points holds at most this many: 299 with attribute 1 and a last one with attribute 0.
constexpr int chain_points = 300;
// Arcs and circles an even-pitch conversion can take apart in one range.
constexpr int even_curve_unit_capacity = 2500;

enum class output : std::uint8_t { feeds, lines, smooth_curve, polyline, even_pitch_curve };

// Whether `target` lies on the chain from `from` through `to`; a chain that ends or breaks before `to` is
// err_chain_broken.
result<bool> chain_holds(block_no from, block_no to, block_no target) {
    block_no k = from;
    for (int steps = 0; steps <= block_capacity; ++steps) {
        if (k == target) return true;
        if (k == to) return false;
        const auto next = chain_successor(k);
        if (!next || *next == no_block) return err_chain_broken;
        k = *next;
    }
    return err_chain_broken;
}

bool is_movement_block(block_no b) { return block_at(b).head >= head::movement; }

vec move_of(block_no b) {
    const decoded_block d = decoded_block_at(b);
    return {d.dx, d.dy};
}

// Whether a + b stays within 16 bits: a merged move must not wrap round.
bool fits_sum(vec a, vec b) {
    constexpr int low = std::numeric_limits<std::int16_t>::min();
    constexpr int high = std::numeric_limits<std::int16_t>::max();
    const int x = a.x + b.x;
    const int y = a.y + b.y;
    return x >= low && x <= high && y >= low && y <= high;
}

// The block in front of b; b = no_block stands for the place behind the chain's tail.
result<block_no> block_in_front_of(block_no b) {
    if (b == no_block) return chain_tail();
    return chain_predecessor(b);
}

// Changes the point attribute of a stitch block in place; any other block is left alone.
status set_stitch_block_attribute(block_no b, std::uint8_t attribute) {
    const decoded_block d = decoded_block_at(b);
    if (!d.is_stitch() || !is_movement_block(b) || d.attribute == attribute) return ok;
    return set_block_attribute(b, attribute);
}

// The block every new or rewritten point starts from: the line type's kind with the pitch, speed and
// attributes that the header gives.
decoded_block template_block() {
    const pattern_header& h = header();
    decoded_block d;
    d.code = block_code::stitch;
    d.kind = static_cast<std::uint8_t>(h.parameter_42 & 0xFF);
    d.speed = static_cast<std::int16_t>(h.speed & code::speed_mask);
    d.pitch = static_cast<std::uint16_t>(h.pitch);
    d.quality = header_quality();
    return d;
}

// An arc or circle of the range, which the even-pitch curve takes apart into the stitches it made.
struct curve_unit {
    block_no first = 0; // its section start
    block_no last = 0;  // its unit end
    stitch_range records;
};

struct unit_table {
    std::array<curve_unit, even_curve_unit_capacity> units;
    int count = 0;
};
unit_table collected; // static: 20 kB is too much for a host thread's stack

bool is_pending_value_block(block_no b) {
    return !is_movement_block(b) && decoded_block_at(b).code == block_code::pending_value;
}

bool is_arc_or_circle(block_no b) {
    const decoded_block d = decoded_block_at(b);
    const auto kind = static_cast<shape_kind>(d.kind);
    return d.is_stitch() && is_movement_block(b) && (kind == shape_kind::arc || kind == shape_kind::circle);
}

// The records an arc or circle made, without the copies of its back-tacks and overlap.
result<stitch_range> own_records(block_no first) {
    const auto range = find_block_stitch_range(first);
    if (!range) return err_chain_broken;
    stitch_range r = *range;
    while (r.first <= r.last && (owner_record_at(r.first).flags & copy_mark::start_backtack)) ++r.first;
    while (r.last >= r.first && (owner_record_at(r.last).flags & copy_mark::end_or_overlap)) --r.last;
    return r;
}

// Collects the arc and circle units from `first` on; a unit that reaches `last` ends the walk.
status collect_curve_units(block_no first, block_no last) {
    collected.count = 0;
    block_no b = first;
    for (int steps = 0; steps <= block_capacity; ++steps) {
        block_no end_of_step = b;
        if (is_arc_or_circle(b)) {
            if (collected.count == even_curve_unit_capacity) return err_chain_broken;
            curve_unit u;
            const auto start = find_section_start(b);
            const auto end = find_shape_unit_end(b);
            if (!start || !end) return err_chain_broken;
            u.first = *start;
            u.last = *end;
            // A value block that closes the unit belongs to what is sewn after it: it stays, behind the new
            // points, and ends their chain as any control block does.
            if (is_pending_value_block(u.last)) {
                const auto before = chain_predecessor(u.last);
                if (!before) return err_chain_broken;
                u.last = *before;
            }
            const auto records = own_records(u.first);
            if (!records) return records.error();
            u.records = *records;
            collected.units[static_cast<std::size_t>(collected.count++)] = u;
            const auto holds_last = chain_holds(b, u.last, last);
            if (!holds_last) return holds_last.error();
            if (*holds_last) return ok;
            end_of_step = u.last;
        }
        if (b == last) return ok;
        const auto next = chain_successor(end_of_step);
        if (!next) return next.error();
        if (*next == no_block) return ok;
        b = *next;
    }
    return err_chain_broken;
}

// One walk over the range in one line type. Points follow the chain rule: attribute 1 for up to 299 in a
// row, then one with attribute 0 that ends the chain; a point after such a cut in the same run is due the
// warning.
class range_conversion {
  public:
    explicit range_conversion(output out) : out_(out), point_(template_block()) {
        if (out_ == output::feeds) {
            point_.code = block_code::feed;
            point_.kind = static_cast<std::uint8_t>(shape_kind::line);
            point_.speed = 0;
            point_.pitch = feed_pitch;
        }
    }

    // Answers the block that follows the converted blocks, no_block at the chain's end.
    result<block_no> run(block_no first, block_no last) {
        int unit = 0;
        block_no b = first;
        block_no after = no_block; // the block that follows the last one converted
        for (int steps = 0; steps <= block_capacity; ++steps) {
            const auto next = chain_successor(b);
            if (!next) return next.error();
            after = *next;
            bool done = b == last;
            if (unit < collected.count && collected.units[static_cast<std::size_t>(unit)].first == b) {
                const curve_unit& u = collected.units[static_cast<std::size_t>(unit++)];
                const auto behind = chain_successor(u.last);
                if (!behind) return behind.error();
                after = *behind;
                const auto holds_last = chain_holds(u.first, u.last, last);
                if (!holds_last) return holds_last.error();
                done = done || *holds_last;
                TRY(take_apart(u));
            } else if (is_movement_block(b)) {
                TRY(take_move(b));
            } else {
                TRY(close_chain_in_front_of(b));
            }
            if (done || after == no_block) break;
            b = after;
        }
        TRY(close_chain_in_front_of(after));
        if (warning_due_) warning = true;
        return after;
    }

  private:
    // The attribute of the next point by the chain rule.
    std::uint8_t next_attribute() {
        if (points_ < chain_points - 1) {
            ++points_;
            if (cut_) warning_due_ = true;
            return point_attribute::ordinary;
        }
        points_ = 0;
        cut_ = true;
        return point_attribute::last;
    }

    result<block_record> block_of(vec move, std::uint8_t attribute) const {
        decoded_block d = point_;
        d.dx = move.x;
        d.dy = move.y;
        d.attribute = out_ == output::feeds ? point_attribute::last : attribute;
        block_record record{};
        TRY(encode_block(d, record));
        return record;
    }

    status write_in_place(block_no b, vec move, std::uint8_t attribute) const {
        const auto record = block_of(move, attribute);
        if (!record) return record.error();
        return put_block(b, *record);
    }

    result<block_no> insert_after(block_no position, vec move, std::uint8_t attribute) const {
        const auto record = block_of(move, attribute);
        if (!record) return record.error();
        return insert_block_after(*record, position);
    }

    // A segment closed at block b goes into b itself.
    status close_segment_into(block_no b) {
        const std::uint8_t attribute = out_ == output::feeds ? point_attribute::last : next_attribute();
        return write_in_place(b, acc_, attribute);
    }

    status take_move(block_no b) {
        const vec move = move_of(b);
        if (move.is_zero()) return delete_block(b);
        switch (out_) {
        case output::smooth_curve: return write_in_place(b, move, next_attribute());
        case output::lines:
            if (!fits_sum(acc_, move)) {
                const auto before = chain_predecessor(b);
                if (!before) return before.error();
                TRY(insert_after(*before, acc_, point_attribute::last));
                acc_ = {};
            }
            acc_ += move;
            return delete_block(b);
        default: break;
        }
        if (direction_.is_zero()) {
            acc_ = direction_ = move;
            return delete_block(b);
        }
        if (!feed_turn_test_15deg(direction_, move) && fits_sum(acc_, move)) {
            acc_ += move;
            return delete_block(b);
        }
        TRY(close_segment_into(b));
        acc_ = direction_ = move;
        return ok;
    }

    // Ends the current chain in front of `b` (no_block: behind the tail), at a control block or at the range
    // end: the move left over becomes the last block there, else the block already there ends the chain.
    status close_chain_in_front_of(block_no b) {
        const auto before = block_in_front_of(b);
        if (!before) return before.error();
        if (!acc_.is_zero()) {
            if (cut_) warning_due_ = true;
            TRY(insert_after(*before, acc_, point_attribute::last));
        } else if (out_ != output::lines) {
            TRY(set_stitch_block_attribute(*before, point_attribute::last));
        }
        acc_ = direction_ = {};
        points_ = 0;
        cut_ = false;
        return ok;
    }

    // An arc or circle becomes one point per stitch it made, behind the point of the run merged before it.
    status take_apart(const curve_unit& u) {
        const bool held = !acc_.is_zero();
        const vec held_move = acc_;
        const std::uint8_t held_attribute = held ? next_attribute() : point_attribute::last;
        const auto before = chain_predecessor(u.first);
        if (!before) return before.error();
        block_no k = u.first;
        for (int steps = 0;; ++steps) {
            if (steps > block_capacity) return err_chain_broken;
            const auto next = chain_successor(k);
            if (!next) return next.error();
            if (delete_block(k) != ok) return err_chain_broken;
            if (k == u.last) break;
            if (*next == no_block) return err_chain_broken;
            k = *next;
        }
        block_no position = *before;
        if (held) {
            const auto placed = insert_after(position, held_move, held_attribute);
            if (!placed) return placed.error();
            position = *placed;
        }
        for (int n = u.records.first; n <= u.records.last; ++n) {
            const auto record = read_stitch_record(n);
            if (!record) return record.error();
            if (!code::is_move(record->code()) || record->xy.is_zero()) continue;
            const auto placed = insert_after(position, record->xy, next_attribute());
            if (!placed) return placed.error();
            position = *placed;
        }
        acc_ = direction_ = {};
        return ok;
    }

    output out_;
    decoded_block point_;
    vec acc_{};
    vec direction_{}; // the first move of the open run; (0, 0) while none is open
    int points_ = 0;
    bool cut_ = false;
    bool warning_due_ = false;
};

bool is_end_copy_block(block_no b) {
    const std::uint8_t c = decoded_block_at(b).code;
    return !is_movement_block(b) && (c == block_code::end_backtack || c == block_code::overlap);
}

// Whether the blocks from s through e can take a new line type: no back-tack, overlap or pending value, no
// section, zigzag or circle; nor may the shape of e close with an end back-tack or overlap, which sews its
// last stitches again. The shape of s must not open with a start back-tack.
status check_range_blocks(block_no s, block_no e) {
    const auto start = find_section_start(s);
    if (!start || decoded_block_at(*start).code == block_code::start_backtack) return err_chain_broken;
    const auto unit_end = find_shape_unit_end(e);
    if (!unit_end) return err_chain_broken;

    bool past_e = false;
    block_no b = s;
    for (int steps = 0; steps <= 2 * block_capacity; ++steps) {
        if (past_e) {
            if (is_end_copy_block(b)) return err_chain_broken;
        } else if (is_movement_block(b)) {
            const decoded_block d = decoded_block_at(b);
            const bool zigzag = (block_at(b).head & head::zigzag) != 0;
            if (d.is_stitch() &&
                (zigzag || d.section != section_mode::none || d.kind == static_cast<std::uint8_t>(shape_kind::circle)))
                return err_chain_broken;
        } else {
            const std::uint8_t c = decoded_block_at(b).code;
            if (c == block_code::start_backtack || c == block_code::end_backtack || c == block_code::overlap ||
                c == block_code::pending_value)
                return err_chain_broken;
        }
        if (b == e) past_e = true;
        if (b == *unit_end && past_e) return ok;
        const auto next = chain_successor(b);
        if (!next) return next.error();
        if (*next == no_block) return err_chain_broken;
        b = *next;
    }
    return err_chain_broken;
}

result<output> output_of(std::int16_t type) {
    switch (type) {
    case line_type::feeds: return output::feeds;
    case line_type::lines: return output::lines;
    case line_type::smooth_curve: return output::smooth_curve;
    case line_type::polyline: return output::polyline;
    case line_type::even_pitch_curve: return output::even_pitch_curve;
    default: return err_not_found;
    }
}

} // namespace

status change_line_type() {
    warning = false;
    const pattern_header& h = header();
    const int first_stitch = h.range_start;
    const int last_stitch = h.range_end;
    if (first_stitch < 0 || last_stitch < first_stitch) return err_not_found;
    const auto s = find_block_of_stitch(first_stitch);
    const auto e = find_block_of_stitch(last_stitch);
    if (!s || !e) return err_not_found;
    TRY(check_range_blocks(*s, *e));

    const auto out = output_of(h.parameter_42);
    // The even-pitch curve's points are the stitches' ends: its last stitch stays outside.
    const bool even = out && *out == output::even_pitch_curve;
    const auto range = split_stitch_range(first_stitch, even ? last_stitch : last_stitch + 1);
    if (!range) return range.error();
    if (!out || range->start == range->end) return ok;
    const auto first = chain_successor(range->start);
    if (!first) return first.error();
    if (*first == no_block) return ok;

    collected.count = 0;
    if (even) TRY(collect_curve_units(*first, range->end));
    const auto after = range_conversion(*out).run(*first, range->end);
    if (!after) return after.error();
    // The machine stops sewing before it feeds: in front of the feeds that the range now begins with, and of
    // a feed behind the range that now follows sewing.
    TRY(insert_code2_before_feed(range->start));
    const auto range_last = block_in_front_of(*after);
    if (!range_last) return range_last.error();
    return insert_code2_before_feed(*range_last);
}

bool line_type_warning() { return warning; }
void clear_line_type_warning() { warning = false; }

} // namespace sc
