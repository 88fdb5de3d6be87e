// Edits at the cursor stitch. Each cuts the chain at stitch numbers and inserts or deletes whole blocks, so
// that the edit frame can undo it by putting the link table back:
//
//     add:      ... S ── [new single stitch] ── block that begins at the cursor ...
//     move:     ... S2 ── [P's step + move] ── S1's successor ...     blocks from P's up to S1 deleted
//
// where S is the block after which the cursor stitch begins, P the stitch or feed before stitch n, S2 the
// block after which P begins and S1 the one after which n begins.
#include "editing/cursor_edits.hpp"

#include "editing/code_edits.hpp"
#include "editing/edit_frame.hpp"
#include "editing/split/split_at_stitch.hpp"
#include "frame/rebuild.hpp"
#include "sewing/control_block_memo.hpp"
#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "store/chain_walks.hpp"
#include "store/codes.hpp"
#include "store/correspondence.hpp"
#include "store/numeric.hpp"
#include "store/stitch_records.hpp"

namespace sc {
namespace {

// The host code for an added stitch without a move.
constexpr status host_zero_move = SC_RESULT_ZERO_MOVE;

int cursor() { return header().range_start; }
vec host_move() { return {point_at(1).x, point_at(1).y}; }

// The one-block movement that stands for a stitch record: a single stitch with the record's speed bits, or
// a feed. Both carry the record's sewing attributes (a feed block drops them when it is encoded).
decoded_block single_movement(const stitch_entry& record, vec step) {
    decoded_block d;
    if (code::is_feed(record.code())) {
        d.code = block_code::feed;
        d.kind = static_cast<std::uint8_t>(shape_kind::line);
    } else {
        d.code = block_code::stitch;
        d.kind = static_cast<std::uint8_t>(shape_kind::single_stitch);
        d.speed = static_cast<std::int16_t>(record.code_byte & code::speed_mask);
    }
    d.dx = step.x;
    d.dy = step.y;
    d.quality = unpack_quality(record.quality);
    return d;
}

[[nodiscard]] result<block_record> encoded(const decoded_block& d) {
    block_record record{};
    TRY(encode_block(d, record));
    return record;
}

// Checks that following the chain from the block after `before` reaches `last`: the span of blocks that an
// edit between two split points works on. An empty span, or a `last` that the chain never reaches, is
// err_chain_broken, so that no walk over the span can run on to the end of the pattern.
[[nodiscard]] status check_span(block_no before, block_no last) {
    if (before == last) return err_chain_broken;
    block_no k = before;
    for (int steps = 0; steps < block_capacity; ++steps) {
        const auto next = chain_next_block(k);
        if (!next || *next == link_free || *next >= block_capacity) return err_chain_broken;
        if (*next == last) return ok;
        k = *next;
    }
    return err_chain_broken;
}

// Deletes the blocks after `before` through `last`, a span that check_span accepted.
[[nodiscard]] status delete_span(block_no before, block_no last) {
    for (;;) {
        const auto k = chain_next_block(before);
        if (!k) return k.error();
        TRY(delete_block(*k));
        if (*k == last) return ok;
    }
}

// The '*' block among the control blocks behind the shape that begins at block k, or nothing.
[[nodiscard]] result<block_no> pending_value_block_after_shape(block_no k) {
    const auto end = find_shape_end(k);
    if (!end) return end.error();
    const auto behind = chain_next_block(end->end);
    if (!behind) return behind.error();
    TRY(memo_clear_code(memo_table::after_shape, subcode::pending_value));
    if (*behind >= block_capacity) return no_block;
    (void)memo_record_forward_code(*behind, memo_table::after_shape, subcode::pending_value);
    const auto found = memo_get(memo_table::after_shape, subcode::pending_value);
    return found ? *found : no_block;
}

[[nodiscard]] status duplicate_at(int n) {
    // The value of the shape that begins at the cursor, taken before the split rebuilds anything: the value
    // words of the stitch list never carry it.
    const auto value = value_at_cursor();
    if (!value) return value.code();
    const auto s = split_at_stitch(n);
    if (!s) return s.code();
    const auto record = read_stitch_record(n);
    if (!record) return record.code();
    const auto copy = encoded(single_movement(*record, record->xy));
    if (!copy) return copy.code();
    if (*value == 0) return code_of(insert_block_after(*copy, *s));

    // The copy now begins the run at the cursor, so the value goes with it: its '*' block follows the copy,
    // in place of the one that closed the shape.
    const auto k = chain_next_block(*s);
    if (!k) return k.code();
    const auto old_value = pending_value_block_after_shape(*k);
    if (!old_value) return old_value.code();
    if (*old_value != no_block) TRY(delete_block(*old_value));
    const auto added = insert_block_after(*copy, *s);
    if (!added) return added.code();
    return code_of(insert_block_after(build_value_block(subcode::pending_value, *value), *added));
}

} // namespace

status add_stitch_at_cursor() {
    const vec move = host_move();
    if (move.is_zero()) return host_zero_move;
    return in_edit_frame([move]() -> status {
        const auto s = split_at_stitch(cursor());
        if (!s) return s.code();
        const auto record = read_stitch_record(cursor());
        if (!record) return record.code();
        const auto stitch = encoded(single_movement(*record, move));
        if (!stitch) return stitch.code();
        return code_of(insert_block_after(*stitch, *s));
    });
}

status duplicate_stitch_at_cursor() {
    return in_edit_frame([]() -> status { return duplicate_at(cursor()); });
}

status move_stitch() {
    const vec move = host_move();
    return in_edit_frame([move]() -> status { return shift_stitch_point(cursor(), move); });
}

status move_stitch_keep_next() {
    const vec move = host_move();
    return in_edit_frame([move]() -> status {
        const int n = cursor();
        if (n + 1 > header().stitch_count) return ok;
        // The first stitch or feed at or after the cursor takes the move off, so that its end stays; the
        // movement before the cursor then adds it. The second shift finds its blocks through the owners
        // that the first one set.
        const auto next = find_next_movement_stitch(n - 1);
        if (!next) return err_not_found;
        TRY(shift_stitch_point(*next + 1, -move));
        return shift_stitch_point(n, move);
    });
}

status shift_stitch_point(int n, vec move) {
    TRY(read_stitch_record(n));
    TRY(split_at_stitch(n));
    const auto p = find_prev_movement_stitch(n);
    if (!p) return err_not_found;
    const auto moved = read_stitch_record(*p);
    if (!moved) return moved.code();

    set_pending_value_reemit_flag(true);
    const auto s2 = split_at_stitch(*p);
    if (!s2) return s2.code();
    const auto b = chain_next_block(*s2);
    if (!b) return b.code();
    // The split at P may have rebuilt the blocks around n.
    const auto s1 = split_at_stitch(n);
    if (!s1) return s1.code();
    TRY(check_span(*s2, *s1));

    // Until the edit frame regenerates, the records keep true owners: those owned inside the span pass to
    // the block before it, those behind it to the new block, so that a second shift in the same edit finds
    // its blocks.
    for (block_no k = *b; k != *s1;) {
        reassign_owner(k, *s2);
        const auto next = chain_next_block(k);
        if (!next) return next.code();
        k = *next;
    }
    // The '*' blocks of the span carry values for stitches that stay; the splits above may have cleared
    // the flag.
    set_keep_value_blocks_flag(true);
    const status deleted = delete_chain_range(*b, *s1);
    set_keep_value_blocks_flag(false);
    if (deleted != ok) return err_not_found;

    const auto step = exact_sum(moved->xy, move);
    if (!step) return step.error();
    const auto block = encoded(single_movement(*moved, *step));
    if (!block) return block.code();
    const auto inserted = insert_block_after(*block, *s2);
    if (!inserted) return inserted.code();
    reassign_owner(*s1, *inserted);
    return ok;
}

status delete_to_end() {
    // No return feed and no end check: the pattern ends at the cursor, and the end stage gives it its end.
    const edit_frame_state frame = begin_edit();
    status s = err_chain_broken;
    if (const auto at = split_at_stitch(cursor()); !at) {
        s = at.code();
    } else {
        for (;;) {
            const auto k = chain_next_block(*at);
            if (!k) {
                s = k.code();
                break;
            }
            if (*k >= block_capacity) break;
            // A free link behind a chained block is a broken chain, never the head to delete.
            if (*k == link_free) {
                s = err_chain_broken;
                break;
            }
            s = delete_block(*k);
            if (s != ok) break;
        }
        if (s == ok) s = rebuild_stitch_list();
    }
    end_edit(s, frame);
    return s;
}

status delete_code_at_cursor() {
    TRY(read_stitch_record(cursor()));
    if (!find_block_of_stitch(cursor())) return err_not_found;
    header().range_length = 1;
    return delete_stitch_range();
}

status delete_stitch_range() {
    return in_edit_frame([]() -> status {
        const int first = cursor();
        const int end = first + header().range_length;
        const auto s1 = split_at_stitch(first);
        if (!s1) return s1.code();
        const auto s2 = split_at_stitch(end);
        if (!s2) return s2.code();
        // The second split may have rebuilt the blocks around the first stitch.
        const auto before = split_at_stitch(first);
        if (!before) return before.code();
        TRY(check_span(*before, *s2));
        return delete_span(*before, *s2);
    });
}

} // namespace sc
