// The split dispatcher: from a stitch number to the shape that made it, through its section's expansion
// and the handler of its kind, to the block after which an edit inserts. The handlers cut; this file
// decides what to cut and checks afterwards that the back-tacks still fit their pieces.
//
//     stitch n ─ find_block_of_stitch ─> b ─ section? expand, regenerate, look up again
//              ─ handler of b's kind ─> pieces [... n-1] [n ...] ─ back-tack room? dissolve
//              ─ answer: the block before the one that now begins with n
#include "editing/split/split_at_stitch.hpp"

#include "editing/edit_frame.hpp"
#include "editing/split/dissolve.hpp"
#include "editing/split/shape_splits.hpp"
#include "editing/split/smooth_curve_split.hpp"
#include "frame/rebuild.hpp"
#include "sewing/control_block_memo.hpp"
#include "sewing/regeneration.hpp"
#include "sewing/section_expansion.hpp"
#include "store/block_buffer.hpp"
#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "store/chain_walks.hpp"
#include "store/codes.hpp"
#include "store/correspondence.hpp"
#include "store/stitch_records.hpp"
#include "store/stitch_runs.hpp"

#include <optional>

namespace sc {
namespace {

struct shape_split_row {
    shape_kind kind;
    shape_split_handler handler;
};

constexpr shape_split_row shape_split_table[] = {
    {shape_kind::single_stitch, split_single_stitch_shape},
    {shape_kind::line, split_line_shape},
    {shape_kind::circle, split_arc_shape},
    {shape_kind::arc, split_arc_shape},
    {shape_kind::smooth_curve, split_smooth_curve_shape},
    {shape_kind::polyline, split_polyline_shape},
    {shape_kind::even_pitch_curve, split_even_curve_shape},
};

shape_split_handler handler_for(std::uint8_t kind) {
    for (const shape_split_row& row : shape_split_table)
        if (static_cast<std::uint8_t>(row.kind) == kind) return row.handler;
    return nullptr;
}

// A function code block: byte 0 below the movement marker and byte 1 no shape setting.
bool is_plain_function_block(block_no b) {
    const block_record& r = block_at(b);
    return r.head < head::movement && (r.code & control_bits::class_mask) == 0;
}

// Zigzag types 2 and 3 swing to both sides of the seam; 0 and 1 to one side only.
bool is_centred_zigzag(std::uint16_t type) { return type == 2 || type == 3; }

bool is_movement_block(block_no b) { return block_at(b).head >= head::movement; }
std::uint8_t section_bits(block_no b) { return block_at(b).code & move_bits::section_mask; }
std::uint8_t joined_bits(block_no b) { return block_at(b).code & move_bits::joined; }

result<block_no> predecessor(block_no b) {
    const auto p = chain_predecessor(b);
    if (!p) return err_not_found;
    return p;
}

result<block_no> block_of_stitch(int n) {
    const auto b = find_block_of_stitch(n);
    if (!b) return err_not_found;
    return b;
}

result<int> first_record_of(block_no b) {
    const auto range = find_block_stitch_range(b);
    if (!range) return err_not_found;
    return range->first;
}

enum class start_rule : std::uint8_t {
    cut,        // a split at a shape's start answers the block before it
    keep_clean, // and so does one at a section's clean first stitch, without expanding the section
};

// A split at the end of the list: the block before the end block, or with keep_clean the tail itself.
result<block_no> split_at_end(start_rule rule) {
    const block_no tail = refresh_tail_cursor();
    if (tail == no_block) return err_not_found;
    if (rule == start_rule::cut && is_plain_function_block(tail) && code::is_end(block_at(tail).code))
        return predecessor(tail);
    return tail;
}

// Whether stitch n, made by block b, is the clean first stitch of its section: the section begins there
// and nothing before it moves where the section starts. Such a range start needs no cut. Answers the block
// before the section when it is, nothing when it is not.
result<std::optional<block_no>> clean_section_start(int n, block_no b) {
    const auto start = find_section_start(b);
    if (!start) return err_chain_broken;
    const auto first_block = find_section_first_block(b);
    if (!first_block) return err_chain_broken;
    const auto range_first = first_record_of(*first_block);
    if (!range_first) return range_first.error();
    const auto before = chain_predecessor(*start);
    if (!before) return err_chain_broken;

    const int count = stitch_count_in_table();
    int first = *range_first;
    if (decoded_block_at(b).is_stitch()) {
        while (first < count) {
            const auto c = read_stitch_code(first);
            if (!c) return c.error();
            if (*c == code::stitch) break;
            ++first;
        }
    }

    const decoded_block lead = decoded_block_at(*before);
    const decoded_block opening = decoded_block_at(*first_block);
    const bool offset_section = opening.section == section_mode::offset;
    const bool opens_with_backtack = decoded_block_at(*start).code == block_code::start_backtack;
    const auto record_n = read_stitch_code(n);
    if (!record_n) return record_n.error();
    // The section's lead-in feed belongs to it when no feed block stands before it.
    if (!lead.is_feed() && code::is_feed(*record_n) && first < count &&
        owner_record_at(n).owner == owner_record_at(first).owner) {
        if (opens_with_backtack || (opening.is_stitch() && offset_section)) first = n;
    }
    if (n != first) return std::optional<block_no>{};

    if (lead.is_feed()) {
        // A feed that sews more or less than its own move has taken on the section's lead-in.
        vec sewn;
        if (const auto feed_range = find_block_stitch_range(*before)) {
            const auto sum = sum_moves_in_range(feed_range->first, feed_range->last);
            if (!sum) return sum.error();
            sewn = *sum;
        }
        if (!(sewn == vec{lead.dx, lead.dy})) return std::optional<block_no>{};
    }
    if (offset_section && n != *range_first) return std::optional<block_no>{};
    if (const auto p = chain_predecessor(*first_block)) {
        // An odd number of strokes starts the seam away from the section's first point.
        const block_record& r = block_at(*p);
        const bool backtack =
            r.head == head::control && r.code == (control_bits::settings_class | subcode::start_backtack);
        if (backtack && strokes_of(r.body.backtack.stroke_code) % 2 == 1) return std::optional<block_no>{};
    }
    return std::optional<block_no>{*before};
}

// The room checks after a cut: a back-tack whose piece has become too short for it is dissolved.
status recheck_backtacks(int first, int last) {
    if (memo_get(memo_table::before_shape, subcode::start_backtack)) {
        const auto s = block_of_stitch(first);
        if (!s) return s.error();
        const auto room = check_start_backtack_room(*s);
        if (!room) return room.error();
        if (*room == backtack_room::too_little) TRY(dissolve_start_backtack(*s));
    }
    // An overlap alone is no reason to look: a cut shape has lost it already.
    if (memo_get(memo_table::after_shape, subcode::end_backtack)) {
        const auto s = block_of_stitch(last);
        if (!s) return s.error();
        const auto end = find_section_shape_end(*s);
        if (!end) return err_chain_broken;
        const auto room = check_end_backtack_room(*end);
        if (!room) return room.error();
        if (*room == backtack_room::too_little) TRY(dissolve_end_backtack(*end));
    }
    return ok;
}

// Cuts the plain shape whose first block is b at n, once any section around it has been expanded.
result<block_no> cut_shape(int n, block_no b) {
    if (!is_movement_block(b) || section_bits(b) != section_mode::none) return predecessor(b);

    const auto section_end = find_section_shape_end(b);
    if (!section_end) return err_chain_broken;
    const auto last_owner = find_prev_movement_block(*section_end, walk_mode::owners);
    if (!last_owner) return err_chain_broken;
    const auto shape_records = find_stitch_range_before_block(*last_owner);
    if (!shape_records) return err_chain_broken;
    const int last = shape_records->last;
    const auto first = first_record_of(b);
    if (!first) return first.error();

    const shape_split_handler handler = handler_for(block_at(b).head & head::kind_mask);
    if (!handler) return err_not_found;
    // Read before the cut: a handler that merges points first may have replaced b when it finds that n
    // already begins a piece.
    const auto before_shape = predecessor(b);
    // The handler's common front fills the memo for this shape; what an earlier split left in it must
    // not start the room checks.
    memo_clear_all(memo_table::before_shape);
    memo_clear_all(memo_table::after_shape);
    const auto cut = handler((block_at(b).head & head::zigzag) != 0, b, n);
    if (!cut) {
        switch (cut.code()) {
        case split_result_backtack_dissolved.code:
        case split_result_zigzag_dissolved.code:
        case split_result_at_shape_start.code: break; // n begins a block now, or did already
        case split_result_not_movement.code: return err_chain_broken;
        default: return cut.error();
        }
    }
    if (cut.code() == split_result_at_shape_start && !before_shape) return before_shape.error();

    TRY(recheck_backtacks(*first, last));
    const auto at_n = block_of_stitch(n);
    if (!at_n) return at_n.error();
    return predecessor(*at_n);
}

result<block_no> split(int n, start_rule rule) {
    const int count = header().stitch_count;
    if (n > count || n < 0) return err_not_found;
    if (n == count) return split_at_end(rule);

    const auto b = block_of_stitch(n);
    if (!b) return b.error();
    if (is_plain_function_block(*b)) return predecessor(*b);
    if (rule == start_rule::keep_clean) {
        const auto clean = clean_section_start(n, *b);
        if (!clean) return clean.error();
        if (*clean) return **clean;
    }

    TRY(expand_section_at_block(*b));
    const auto shape = block_of_stitch(n);
    const auto answer = shape ? cut_shape(n, *shape) : shape;
    // The section's regeneration and the handlers' look-ups rewrote header words and the point list.
    restore_edit_state();
    return answer;
}

} // namespace

result<block_no> split_at_stitch(int n) { return split(n, start_rule::cut); }
result<block_no> split_at_stitch_keep_start(int n) { return split(n, start_rule::keep_clean); }

result<shape_bounds> prepare_shape_split(block_no b, int n) {
    const auto first = first_record_of(b);
    if (!first) return err_chain_broken;
    memo_clear_all(memo_table::before_shape);
    (void)memo_record_backward(b, memo_table::before_shape);

    const auto end = find_shape_end(b);
    if (!end) return end.error();
    if (end->last_stitch < 0) return err_chain_broken;
    shape_bounds bounds{*first, *first, end->last_stitch, end->last_stitch, end->end};

    const auto start = check_split_in_start_backtack(b, bounds.start, bounds.last, n);
    if (!start) return start.error();
    bounds.start = *start;

    memo_clear_all(memo_table::after_shape);
    if (const auto after = chain_next_block(bounds.end_point); after && *after < block_capacity)
        (void)memo_record_forward(*after, memo_table::after_shape);

    while (bounds.last >= bounds.start) {
        const auto record = get_correspondence_record(bounds.last);
        if (!record) return record.error();
        if (record->flags != copy_mark::end_or_overlap) break;
        --bounds.last;
    }

    if (n > bounds.last) {
        TRY(dissolve_end_backtack(b));
        return split_result_backtack_dissolved;
    }

    if (decoded_block_at(b).is_stitch() && (block_at(b).head & head::zigzag) != 0) {
        if (const auto trailer = memo_get(memo_table::after_shape, subcode::trailer)) {
            if (!decode_block_to_current(*trailer)) return err_chain_broken;
            if (is_centred_zigzag(current_block().zigzag_type)) {
                TRY(dissolve_zigzag_section(b, bounds.end_point));
                return split_result_zigzag_dissolved;
            }
        }
    }

    // A cut opens a closed shape, and an open shape cannot be overlapped: the overlap's stitches become
    // single stitches behind it, no copies of the shape any more.
    if (memo_get(memo_table::after_shape, subcode::overlap)) {
        TRY(dissolve_end_backtack(b));
        bounds.last_with_copies = bounds.last;
    }
    return bounds;
}

result<block_no> cut_stitch_range(int first, int last) {
    TRY(split_at_stitch(last));
    set_pending_value_reemit_flag(true);
    const auto position = split_at_stitch(first);
    if (!position) return position;
    const auto end = split_at_stitch(last);
    if (!end) return end;
    if (*end == *position) return position; // an empty range: nothing to delete
    const auto from = chain_next_block(*position);
    if (!from || *from >= block_capacity) return err_not_found;
    set_keep_value_blocks_flag(false);
    if (delete_chain_range(*from, *end) != ok) return err_not_found;
    return position;
}

result<split_range> split_stitch_range(int first, int last) {
    TRY(split_at_stitch_keep_start(last));
    set_pending_value_reemit_flag(true);
    const auto start = split_at_stitch_keep_start(first);
    if (!start) return start.error();
    const auto end = split_at_stitch_keep_start(last);
    if (!end) return end.error();
    return split_range{*start, *end};
}

status expand_section_at_block(block_no b) {
    if (b == no_block) return err_not_found;
    if (b >= block_capacity) return err_not_found;
    if (!is_movement_block(b) || section_bits(b) == section_mode::none) return ok;
    const section_handler expand = find_section_expander(section_bits(b), joined_bits(b));
    if (!expand) return ok;
    const auto first = first_record_of(b);
    if (!first) return first.error();
    TRY(expand(b, *first, joined_bits(b), rebuild_stitch_list));
    return rebuild_stitch_list();
}

status split_all_sections() {
    // Nothing remembered from an earlier call may be copied into the passes.
    memo_clear_all(memo_table::before_shape);
    memo_clear_all(memo_table::after_shape);
    // Each expansion rewrites one section into plain shapes, so the walks end; an expansion rebuilds the
    // chain, and the walk starts again from the head.
    for (int walks = 0; walks <= block_capacity; ++walks) {
        bool expanded = false;
        auto link = chain_next_block(0);
        for (int steps = 0; steps < block_capacity && !expanded; ++steps) {
            if (!link || *link == link_free || *link >= block_capacity) return ok;
            const block_no b = *link;
            if (is_movement_block(b) && section_bits(b) != section_mode::none &&
                find_section_expander(section_bits(b), joined_bits(b))) {
                TRY(expand_section_at_block(b));
                expanded = true;
            }
            link = chain_next_block(b);
        }
        if (!expanded) return ok;
    }
    return ok;
}

} // namespace sc
