// Control blocks and stitch settings at the cursor. Every edit here first makes the cursor stitch begin a
// block of its own and then works on whole blocks behind the split's answer S:
//
//     ... S  [$]  P ... P(last)  [t] [%|&] [*]  next shape ...
//             K                   the control blocks that close K's shape; '*' holds its value
//
// A function code goes right after S, a value block after the last of the closing control blocks, and a
// range writer replaces every stitch block between two splits with a changed copy.
#include "editing/code_edits.hpp"

#include "editing/edit_frame.hpp"
#include "editing/split/split_at_stitch.hpp"
#include "frame/rebuild.hpp"
#include "sewing/control_block_memo.hpp"
#include "store/block_buffer.hpp"
#include "store/block_chain.hpp"
#include "store/chain_walks.hpp"
#include "store/codes.hpp"
#include "store/correspondence.hpp"
#include "store/numeric.hpp"
#include "store/stitch_records.hpp"
#include "store/stitch_runs.hpp"
#include "store/vec.hpp"

#include <cstdint>

namespace sc {
namespace {

bool is_start_backtack(const block_record& r) { return is_settings(r, subcode::start_backtack); }
// A function code block whose byte 1 holds the code alone, no class bits.
bool is_plain_function(const block_record& r) { return is_control(r) && (r.code & control_bits::class_mask) == 0; }

// The first block after b that is not one of the 0x20-class blocks around a shape ('$', trailer, '%', '&',
// '*'): from the last point of one shape, the first point of the next when nothing else lies between.
result<block_no> next_past_settings_blocks(block_no b) {
    for (int steps = 0; steps < block_capacity; ++steps) {
        const auto next = chain_successor(b);
        if (!next || *next == no_block) return next;
        const block_record& r = block_at(*next);
        if (!is_settings(r)) return *next;
        b = *next;
    }
    return err_chain_broken;
}

// The first point block of the shape that follows S: past a start back-tack block that opens it.
result<block_no> first_point_after(block_no s) {
    const auto k = chain_successor(s);
    if (!k) return k.error();
    if (*k == no_block) return err_chain_broken;
    if (!is_start_backtack(block_at(*k))) return *k;
    return find_section_first_block(*k);
}

// The last point block of the shape whose first point is k.
result<block_no> last_point_of(block_no k) {
    const auto end = find_shape_end(k);
    if (!end) return end.error();
    return end->end;
}

// The '*' block among the control blocks that close the shape ending at point e; no_block when it has none.
block_no value_block_after(block_no e) {
    const auto after = chain_successor(e);
    if (!after || *after == no_block) return no_block;
    (void)memo_clear_code(memo_table::after_shape, subcode::pending_value);
    (void)memo_record_forward_code(*after, memo_table::after_shape, subcode::pending_value);
    const auto found = memo_get(memo_table::after_shape, subcode::pending_value);
    return found ? *found : no_block;
}

// The last of the control blocks that close the shape ending at point e (trailer, end back-tack, overlap,
// '*'), or e itself when none follows: where a new value block goes.
result<block_no> last_closing_block(block_no e) {
    for (int steps = 0; steps < block_capacity; ++steps) {
        const auto next = chain_successor(e);
        if (!next) return next.error();
        if (*next == no_block) return e;
        const block_record& r = block_at(*next);
        if (!is_control(r) || is_start_backtack(r) || is_plain_function(r)) return e;
        e = *next;
    }
    return err_chain_broken;
}

// The last point of the shape that begins at the cursor, after a split there.
result<block_no> split_to_cursor_shape() {
    const auto s = split_at_stitch(header().range_start);
    if (!s) return s.error();
    const auto k = first_point_after(*s);
    if (!k) return k.error();
    return last_point_of(*k);
}

status insert_value_behind(block_no shape_end) {
    const auto at = last_closing_block(shape_end);
    if (!at) return at.error();
    const block_record value =
        build_value_block(subcode::pending_value, static_cast<std::uint16_t>(header().parameter_38));
    return code_of(insert_block_after(value, *at));
}

bool range_reaches_end() { return header().range_start + header().range_length == header().stitch_count; }

} // namespace

status insert_code_block() {
    return in_edit_frame([]() -> status {
        const auto s = split_at_stitch(header().range_start);
        if (!s) return s.error();
        // The block takes the low byte of the code; which parameters it carries goes by the whole word.
        const std::int16_t c = header().function_code;
        std::uint8_t p1 = 0;
        std::uint8_t p2 = 0;
        switch (c) {
        case code::code_19:
        case code::code_29: p1 = low_byte(header().function_p1); break;
        case code::code_25:
        case code::code_28:
            p1 = low_byte(header().function_p1);
            p2 = low_byte(header().function_p2);
            break;
        default: break;
        }
        // Code 19 takes header words 43-49 in place of its parameters.
        return code_of(insert_block_after(build_function_block(low_byte(c), p1, p2), *s));
    });
}

result<std::uint16_t> value_at_cursor() {
    const int n = header().range_start;
    if (n < 0 || n >= stitch_count_in_table()) return err_not_found;
    const auto k = find_block_of_stitch(n);
    if (!k) return k.error();

    // A shape begins at n when n's owner is the block before the shape (only the closing blocks of the
    // shape before, or the shape's own start back-tack, may lie between) and n is the first stitch of that
    // owner's records, start back-tack copies included: a split there turns the back-tack into single
    // stitches, and the value goes with the first of them. A later segment of a curve or polyline has a
    // point of the shape as its owner, and a stitch further in is not the first.
    const auto owner = get_owner(n);
    if (!owner) return owner.error();
    const auto after_owner = next_past_settings_blocks(*owner);
    if (!after_owner || *after_owner != *k) return std::uint16_t{0};
    const auto own = find_owner_range(*owner);
    if (!own) return own.error();
    int first = own->first;
    while (first < n) {
        const auto c = read_stitch_code(first);
        if (!c) return c.error();
        if (*c == code::stitch) break;
        ++first;
    }
    if (first != n) return std::uint16_t{0};

    const auto e = last_point_of(*k);
    if (!e) return e.error();
    const block_no value = value_block_after(*e);
    if (value == no_block) return std::uint16_t{0};
    return block_at(value).body.value.value;
}

status insert_value_block() {
    return in_edit_frame([]() -> status {
        const auto e = split_to_cursor_shape();
        if (!e) return e.error();
        return insert_value_behind(*e);
    });
}

status replace_value_block() {
    return in_edit_frame([]() -> status {
        const auto e = split_to_cursor_shape();
        if (!e) return e.error();
        const block_no old = value_block_after(*e);
        if (old == no_block) return insert_value_behind(*e);
        const block_record value =
            build_value_block(subcode::pending_value, static_cast<std::uint16_t>(header().parameter_38));
        TRY(insert_block_after(value, old));
        return delete_block(old);
    });
}

status delete_value_block() {
    return in_edit_frame([]() -> status {
        const auto e = split_to_cursor_shape();
        if (!e) return e.error();
        const block_no old = value_block_after(*e);
        return old == no_block ? ok : delete_block(old);
    });
}

status move_sewing_start() {
    return in_edit_frame([]() -> status {
        const auto b = find_block_of_stitch(header().range_start);
        if (!b) return err_chain_broken;
        const auto t = find_section_start(*b);
        if (!t || !find_section_first_block(*b)) return err_chain_broken;

        // The feed that leads to the section absorbs the move; the head block is never taken.
        vec absorbed;
        const auto p = chain_predecessor(*t);
        if (!p) return err_chain_broken;
        if (*p > 0) {
            const decoded_block lead = decoded_block_at(*p);
            if (lead.is_feed()) {
                absorbed = {lead.dx, lead.dy};
                TRY(delete_block(*p));
            }
        }
        const auto step = exact_vec(point_at(1).x + absorbed.x, point_at(1).y + absorbed.y);
        if (!step) return step.error();
        if (step->is_zero()) return ok;
        const auto before = chain_predecessor(*t);
        if (!before) return err_chain_broken;
        return code_of(insert_block_after(feed_block(step->x, step->y), *before));
    });
}

status rewrite_stitch_blocks(int first, int count, stitch_block_edit edit, on_failed_replace policy) {
    // An empty range changes nothing, not even by the cut at its start.
    if (count == 0) return ok;
    auto s1 = split_at_stitch_keep_start(first);
    if (!s1) return s1.error();
    set_pending_value_reemit_flag(true);
    const auto s2 = split_at_stitch_keep_start(first + count);
    if (!s2) return s2.error();
    s1 = split_at_stitch_keep_start(first); // the second split may have rebuilt the blocks at the start
    if (!s1) return s1.error();

    status last = ok;
    block_no k = *s1;
    for (int steps = 0; k != *s2; ++steps) {
        if (steps == block_capacity) return err_chain_broken;
        const auto next = chain_successor(k);
        if (!next) return next.error();
        if (*next == no_block) return err_chain_broken; // the range's end was never met
        const block_no at = *next;
        k = at;
        decoded_block d = decoded_block_at(at);
        if (d.is_stitch()) {
            edit(d);
            block_record changed{};
            status r = encode_block(d, changed);
            if (r == ok) {
                const auto copy = replace_block(changed, at);
                r = code_of(copy);
                if (copy) k = *copy; // the copy stands in the chain where `at` stood
            }
            if (r != ok) {
                if (policy == on_failed_replace::stop) return r;
                last = r;
            }
        }
        if (at == *s2) break;
    }
    return last;
}

status set_stitch_length() {
    const int first = header().range_start;
    const int count = header().range_length;
    const bool at_end = range_reaches_end();
    const auto before = position_after_shape(first + count - 1);
    if (!before) return before.error();

    return in_edit_frame([&]() -> status {
        begin_guarded_edit();
        status s = rewrite_stitch_blocks(
            first, count, [](decoded_block& d) { d.pitch = static_cast<std::uint16_t>(header().pitch); },
            on_failed_replace::stop);
        if (s == ok) s = rebuild_stitch_list();
        if (s == ok && !at_end) s = restore_tail_position(*before);
        return end_guarded_edit(s);
    });
}

status set_length_to_end() {
    header().range_length = static_cast<std::int16_t>(header().stitch_count - header().range_start);
    return set_stitch_length();
}

status set_stitch_speed() {
    const int first = header().range_start;
    const int count = header().range_length;
    return in_edit_frame([&]() -> status {
        return rewrite_stitch_blocks(
            first, count, [](decoded_block& d) { d.speed = header().speed; }, on_failed_replace::go_on);
    });
}

status set_speed_to_end() {
    header().range_length = static_cast<std::int16_t>(header().stitch_count - header().range_start);
    return set_stitch_speed();
}

} // namespace sc
