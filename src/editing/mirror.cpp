// Mirroring the whole pattern. The forward walk appends a mirrored copy of every block after the tail and,
// for the mirror image, then deletes the originals; the backward walk appends the copy from the last block
// to the first, rebuilding each shape the other way round.
#include "editing/mirror.hpp"

#include "editing/edit_frame.hpp"
#include "editing/transforms.hpp"
#include "frame/rebuild.hpp"
#include "geometry/step_zigzag.hpp"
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

bool is_copy_mode(std::uint16_t mode) { return mode >= mirror_mode::copy_across_vertical; }

// The point mirror of each mode. Only the negation of -32768 leaves the 16-bit range.
result<vec> mirror_components(int x, int y, std::uint16_t mode) {
    switch (mode) {
    case mirror_mode::across_vertical:
    case mirror_mode::copy_across_vertical: x = -x; break;
    case mirror_mode::across_horizontal:
    case mirror_mode::copy_across_horizontal: y = -y; break;
    case mirror_mode::through_start:
    case mirror_mode::copy_through_start:
        x = -x;
        y = -y;
        break;
    default: return err_chain_broken;
    }
    return exact_vec(x, y);
}

result<vec> mirror_point(vec p, std::uint16_t mode) { return mirror_components(p.x, p.y, mode); }

// The mirror of a position taken backward: the moves are summed from the pattern end, so the sum is negated
// before it is mirrored.
result<vec> mirror_point_reversed(vec p, std::uint16_t mode) { return mirror_components(-p.x, -p.y, mode); }

// Which parts of a trailer change side. A mirror across an axis turns the side of travel, and sewing the
// copy backward turns an offset and a one-sided zigzag once more, so the mirror through the start point turns
// those only in a backward copy. A centred zigzag sews a side point on either side per step, and its reversed
// copy starts on the other side already: only the mirror itself turns it.
struct side_turns {
    bool offset_and_one_sided;
    bool centred; // also: the mirror crosses an axis
};

side_turns trailer_turns(std::uint16_t mode, copy_order order) {
    const bool across_axis = mode != mirror_mode::through_start && mode != mirror_mode::copy_through_start;
    return {.offset_and_one_sided = across_axis != (order == copy_order::backward), .centred = across_axis};
}

// The trailer on the other side where `turns` says: the offset negated (its pass count stays, whatever the
// width), the zigzag types swapped 0 <-> 1 and 2 <-> 3 when the trailer has a zigzag. A mirror across an axis
// rewrites the trailer, in which a zigzag of no width and no pitch keeps no type.
void mirror_trailer_block(block_record& r, side_turns turns) {
    sc_trailer_fields& t = r.body.trailer;
    const bool has_zigzag = t.zigzag_width != 0 || t.zigzag_pitch != 0;
    const bool centred = is_centred_zigzag(t.zigzag_type);
    if (turns.offset_and_one_sided) t.offset_width = static_cast<std::int16_t>(-t.offset_width);
    if (!has_zigzag) {
        if (turns.centred) t.zigzag_type = 0;
        return;
    }
    const bool one_sided = t.zigzag_type <= 1;
    if ((one_sided && turns.offset_and_one_sided) || (centred && turns.centred))
        t.zigzag_type = static_cast<std::uint8_t>(t.zigzag_type ^ 1);
}

// The walk's positions: the old moves summed and the last mirrored position.
struct mirror_walk {
    std::uint16_t mode;
    bool reversed;
    vec old_position;
    vec mirrored;

    // The block's move replaced by the step between two mirrored positions.
    status mirror_move(block_record& r) {
        old_position += move_of(r);
        const auto m = reversed ? mirror_point_reversed(old_position, mode) : mirror_point(old_position, mode);
        if (!m) return m.error();
        const auto step = step_between(mirrored, *m);
        if (!step) return step.error();
        mirrored = *m;
        set_move(r, *step);
        return ok;
    }
};

// What the forward walk leaves out of the mirror: the parameters of code 19 stand once, at the start; a
// copy also leaves out the values that its original has already set.
bool left_out_forward(const block_record& r, std::uint16_t mode) {
    if (is_function(r, code::code_19)) return true;
    if (!is_copy_mode(mode)) return false;
    return is_function(r, code::code_25) || is_settings(r, subcode::pending_value);
}

result<block_no> block_after(block_no b) { return chain_next_block(b); }

// The blocks that close the pattern, taken off before a walk and put back after it: the end block and,
// when the pattern returns to its origin, the trailing block of one kind (the return feed, or a code 2).
struct pattern_close {
    bool returned = false;
    dropped_block end;
    dropped_block trailing;
};

// Takes the closing blocks off and regenerates, so that the walk sees the pattern without them.
result<pattern_close> take_off_close(trailing_block which) {
    pattern_close close;
    close.returned = check_return_to_origin(header().stitch_count) == ok;
    const auto end = drop_trailing_end_code();
    if (!end) return end.error();
    close.end = *end;
    if (close.returned) {
        const auto trailing = drop_trailing_feed(which);
        if (!trailing) return trailing.error();
        close.trailing = *trailing;
    }
    TRY(regenerate_after_edit());
    return close;
}

// The forward copy as it stands after the originals: its last block, and its first movement block.
struct forward_copy {
    block_no tail = no_block;
    block_no first_movement = no_block;
};

// Appends the mirrored copy of every block from the first through `last_original` after it.
result<forward_copy> append_mirrored_copy(std::uint16_t mode, block_no last_original) {
    forward_copy copy{.tail = last_original};
    mirror_walk walk{mode, false, {}, {}};
    auto b = block_after(0);
    for (int steps = 0; b && *b != no_block; ++steps) {
        if (steps == walk_limit) return err_chain_broken;
        const block_no at = *b;
        block_record r = block_at(at);
        // A copy sews on from the pattern; only the mirror image keeps the origin mark.
        const bool skip = (is_copy_mode(mode) && is_function(r, code::origin_mark)) || left_out_forward(r, mode);
        if (!skip) {
            if (is_movement(r)) TRY(walk.mirror_move(r));
            if (is_settings(r, subcode::trailer)) mirror_trailer_block(r, trailer_turns(mode, copy_order::forward));
            const auto placed = insert_block_after(r, copy.tail);
            if (!placed) return placed.error();
            copy.tail = *placed;
            if (copy.first_movement == no_block && is_movement(r)) copy.first_movement = copy.tail;
        }
        if (at == last_original) break;
        b = block_after(at);
    }
    if (!b) return b.error();
    return copy;
}

// A copy sews on from the pattern's end: a feed back to the start where the pattern ends elsewhere, and a
// code 2 behind the originals when a feed follows them where the machine sews.
status join_copy_to_pattern(block_no last_original, block_no first_copy_movement) {
    const int count = header().stitch_count;
    const auto sum = count > 0 ? sum_moves_in_range(0, count - 1) : result<vec>{vec{}};
    if (!sum) return sum.error();
    // An end at x or y = -32768 has no way back in one 16-bit move.
    const auto back = step_between(*sum, vec{});
    if (!back) return back.error();
    if (!back->is_zero()) TRY(insert_block_after(feed_block(back->x, back->y), last_original));
    // The machine stops sewing before the copy's first feed, which is the feed back or the copy's own.
    const bool feed_follows =
        !back->is_zero() || (first_copy_movement != no_block && is_feed(block_at(first_copy_movement)));
    if (!feed_follows || count - 1 < 1 || require_sewing_before_stitch(count) != ok) return ok;
    const auto last_code = read_stitch_code(count - 1);
    if (!last_code) return last_code.error();
    if (*last_code == code::code_20) return ok;
    return code_of(insert_block_after(build_function_block(code::code_2, 0, 0), last_original));
}

status mirror_pattern(std::uint16_t mode) {
    const auto close = take_off_close(trailing_block::feed);
    if (!close) return close.error();
    const block_no last_original = refresh_tail_cursor();
    if (last_original == no_block) return err_chain_broken;
    const auto copy = append_mirrored_copy(mode, last_original);
    if (!copy) return copy.error();
    (void)set_tail_cursor(copy->tail);

    if (is_copy_mode(mode)) {
        TRY(join_copy_to_pattern(last_original, copy->first_movement));
    } else if (last_original != 0) {
        // The mirror image stays alone: every original block goes, its value blocks too.
        const auto first = block_after(0);
        if (!first) return first.error();
        set_keep_value_blocks_flag(false);
        TRY(delete_chain_range(*first, last_original));
    }
    if (close->returned) return append_return_feed(close->end, close->trailing);
    if (close->end.dropped) TRY(append_block_at_tail(close->end.record));
    return ok;
}

// The backward copy rebuilds each shape the other way round. A point block's move leads to it from the
// point before; walked backward, each point takes over the role of the point before it, so that corners
// stay at their points, and an arc or circle keeps its pass point. The shape's own control blocks keep
// their places around it: the start back-tack before its first point, then after its last point the
// trailer and the end back-tack or overlap.
class backward_copy {
  public:
    backward_copy(std::uint16_t mode, block_no tail) : walk_{mode, true, {}, {}}, last_placed_(tail) {}

    status run(block_no from) {
        block_no b = from;
        for (int steps = 0; b != 0; ++steps) {
            if (steps == walk_limit) return err_chain_broken;
            TRY(visit(b));
            const auto p = chain_predecessor(b);
            if (!p) return p.error();
            b = *p;
        }
        return place_held();
    }

    block_no last_placed() const { return last_placed_; }

  private:
    status visit(block_no b) {
        block_record r = block_at(b);
        if (is_function(r, code::origin_mark)) return ok;
        if (is_settings(r, subcode::trailer)) mirror_trailer_block(r, trailer_turns(walk_.mode, copy_order::backward));
        if (is_settings(r, subcode::trailer) || is_settings(r, subcode::end_backtack) ||
            is_settings(r, subcode::overlap))
            return hold(r);
        if (is_settings(r, subcode::start_backtack)) {
            // Placed already, in front of its shape's reversed points; one without a shape goes where it is.
            if (b == placed_start_backtack_) return ok;
            return place(r);
        }
        if (!is_movement(r)) {
            TRY(place_held());
            return place(r);
        }
        if (is_stitch(r) && attribute_of(r) == point_attribute::last) TRY(open_shape(b));
        TRY(reverse_point(b, r));
        TRY(walk_.mirror_move(r));
        TRY(place(r));
        return b == shape_first_ ? place_held() : ok;
    }

    // At a shape's last point, the first one walked: its start back-tack goes first.
    status open_shape(block_no last_point) {
        const auto first = find_section_first_block(last_point);
        const auto start = find_section_start(last_point);
        if (!first || !start) return err_chain_broken;
        shape_first_ = *first;
        if (*start != *first && is_settings(block_at(*start), subcode::start_backtack)) {
            placed_start_backtack_ = *start;
            TRY(place(block_at(*start)));
        }
        return ok;
    }

    static status reverse_point(block_no b, block_record& r) {
        if (!is_stitch(r)) return ok;
        const std::uint8_t kind = kind_of(r);
        if (kind == SC_KIND_CIRCLE) {
            if (attribute_of(r) == point_attribute::last) {
                const auto p = chain_predecessor(b);
                if (!p) return p.error();
                const block_record pass = block_at(*p);
                const vec move = move_of(r);
                r = pass;
                set_move(r, -(move + move_of(pass)));
            } else {
                const auto n = chain_next_block(b);
                if (!n) return n.error();
                if (*n != no_block) r = block_at(*n);
            }
        } else if (kind == SC_KIND_ARC) {
            // The end point becomes the pass point and the pass point the end, whatever attribute it carried
            // (a corner mark too), so that the copied arc still ends.
            set_attribute(r,
                          attribute_of(r) == point_attribute::last ? point_attribute::ordinary : point_attribute::last);
        } else if (kind == SC_KIND_SMOOTH_CURVE || kind == SC_KIND_POLYLINE || kind == SC_KIND_EVEN_PITCH_CURVE) {
            const auto p = chain_predecessor(b);
            if (!p) return p.error();
            const block_record before = block_at(*p);
            set_attribute(r, is_stitch(before) ? attribute_of(before) : point_attribute::last);
        }
        return ok;
    }

    // Keeps a block that follows a shape until its shape is placed. Walked backward, so the blocks arrive
    // last first. Only the blocks next to the last point are the shape's own: when more follow than a shape
    // can carry, the one farthest from it is copied where it stands.
    status hold(const block_record& r) {
        if (held_count_ == held_capacity) TRY(place(held_[--held_count_]));
        for (int k = held_count_; k > 0; --k) held_[k] = held_[k - 1];
        held_[0] = r;
        ++held_count_;
        return ok;
    }

    status place_held() {
        for (int k = 0; k < held_count_; ++k) TRY(place(held_[k]));
        held_count_ = 0;
        shape_first_ = no_block;
        return ok;
    }

    // Appends a block of the copy. A code 2 comes before every feed that follows sewing; the code 2 blocks of the
    // pattern being copied, its pending values and its code 25 are not copied.
    status place(const block_record& r) {
        if (is_function(r, code::code_2) || is_function(r, code::code_25) || is_settings(r, subcode::pending_value))
            return ok;
        const block_record last = block_at(last_placed_);
        if (is_feed(r) && (is_stitch(last) || is_settings(last))) TRY(append(build_function_block(code::code_2, 0, 0)));
        return append(r);
    }

    status append(const block_record& r) {
        const auto k = insert_block_after(r, last_placed_);
        if (!k) return k.error();
        last_placed_ = *k;
        return ok;
    }

    static constexpr int held_capacity = 3; // a trailer, an end back-tack and an overlap
    mirror_walk walk_;
    block_no last_placed_;
    block_no shape_first_ = no_block;
    block_no placed_start_backtack_ = no_block;
    block_record held_[held_capacity]{};
    int held_count_ = 0;
};

status mirror_pattern_reversed(std::uint16_t mode) {
    const auto close = take_off_close(trailing_block::code_2);
    if (!close) return close.error();
    const block_no tail = refresh_tail_cursor();
    if (tail == no_block) return err_chain_broken;
    backward_copy copy(mode, tail);
    TRY(copy.run(tail));
    (void)set_tail_cursor(copy.last_placed());
    if (close->trailing.dropped && is_stitch(block_at(copy.last_placed())))
        TRY(append_block_at_tail(close->trailing.record));
    if (close->end.dropped) TRY(append_block_at_tail(close->end.record));
    return ok;
}

} // namespace

status mirror(std::uint16_t mode, copy_order order) {
    if (mode < mirror_mode::across_vertical || mode > mirror_mode::copy_through_start) return err_chain_broken;
    begin_guarded_edit();
    const bool backward = order == copy_order::backward && is_copy_mode(mode);
    TRY(backward ? mirror_pattern_reversed(mode) : mirror_pattern(mode));
    TRY(regenerate_after_edit());
    if (drop_code2_after_code20()) TRY(regenerate_after_edit());
    return ok;
}

} // namespace sc
