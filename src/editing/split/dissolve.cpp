// Dissolving back-tacks and centred zigzag: the control block of the attribute leaves the chain and the
// stitches it made come back as single-stitch blocks, built from the stitch list as it stands. A start
// back-tack of odd strokes needs one more repair: its lead-in feed took the needle past the seam's start, and
// without the back-tack the feed must end there.
#include "editing/split/dissolve.hpp"

#include "editing/edit_frame.hpp"
#include "editing/split/shape_splits.hpp"
#include "editing/split/split_at_stitch.hpp"
#include "sewing/control_block_memo.hpp"
#include "sewing/regeneration.hpp"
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

bool is_function_block(block_no b, std::uint8_t function_code) {
    const block_record& r = block_at(b);
    return r.head == head::control && r.code == function_code;
}

// A point of a shape that is not its last one: the room checks count on through such points only.
bool is_inner_point(block_no b) {
    const decoded_block d = decoded_block_at(b);
    return d.is_movement() && d.attribute != point_attribute::last;
}

// The stroke count of a back-tack or overlap block, from its stored stroke code.
result<int> strokes_of_block(block_no b) {
    const auto r = get_block(b);
    if (!r) return r.error();
    return static_cast<int>(strokes_of(r->body.backtack.stroke_code));
}

// The first record of first .. last that is a stitch (code 1).
result<int> first_stitch_record(int first, int last) {
    for (int k = first; k <= last; ++k) {
        const auto c = read_stitch_code(k);
        if (!c) return c.error();
        if (*c == code::stitch) return k;
    }
    return err_chain_broken;
}

// The nearest stitch block before b, walking back; none at the chain's start.
std::optional<block_no> nearest_stitch_block_before(block_no b) {
    for (int steps = 0; steps < block_capacity; ++steps) {
        const auto p = chain_predecessor(b);
        if (!p || *p == 0) return {};
        if (decoded_block_at(*p).is_stitch()) return *p;
        b = *p;
    }
    return {};
}

// The records that point p makes, those sewn on the way to it, are owned by the owner block before it.
block_no owner_of_records_made_by(block_no p) {
    const auto before = chain_predecessor(p);
    return before ? find_prev_owner_block(*before) : block_no{0};
}

result<stitch_range> start_copies_of(block_no b) {
    const auto copies = find_start_backtack_copies(b);
    if (!copies) return err_failed; // none
    return copies;
}

// The owner range that holds record k, and how many of its records are stitches (code 1).
struct owner_run {
    stitch_range range;
    int stitches = 0;
};
result<owner_run> owner_run_of(int k) {
    const auto owner = get_owner(k);
    if (!owner) return owner.error();
    const auto range = find_owner_range(*owner);
    if (!range) return range.error();
    owner_run run{*range, 0};
    for (int j = range->first; j <= range->last; ++j) {
        const auto c = read_stitch_code(j);
        if (!c) return c.error();
        if (*c == code::stitch) ++run.stitches;
    }
    return run;
}

// A start back-tack of odd strokes begins `displacement` away from the seam's start: the lead-in feed took
// the needle there. Without the back-tack the lead-in must end at the seam's start instead. A feed before
// the section is shortened (and goes when nothing is left of it); elsewhere a feed back is added, behind a
// code 2 where the machine was sewing, as regeneration would have stopped it. That code 2 takes over the
// lead-in's feed records, first_record + 1 .. first_copy - 1, which its feed now makes.
status undo_lead_in_displacement(block_no lead, vec displacement, int first_record, int first_copy) {
    decoded_block d = decoded_block_at(lead);
    if (d.is_feed() && lead != 0) {
        d.dx = static_cast<std::int16_t>(d.dx - displacement.x);
        d.dy = static_cast<std::int16_t>(d.dy - displacement.y);
        if (d.dx == 0 && d.dy == 0) return delete_block(lead) == ok ? ok : status{err_failed};
        block_record shortened{};
        TRY(encode_block(d, shortened));
        return code_of(replace_block(shortened, lead));
    }

    if (require_sewing_at_block(lead) == ok && !is_function_block(lead, code::code_20)) {
        const auto stop = insert_block_after(build_function_block(code::code_2, 0, 0), lead);
        if (!stop) return stop.error();
        lead = *stop;
        if (first_record + 1 <= first_copy - 1) TRY(set_owner_range(lead, first_record + 1, first_copy - 1));
    }
    const vec back = -displacement;
    return code_of(insert_block_after(feed_block(back.x, back.y), lead));
}

// Holds the pending-value re-emission off for a rebuild whose stitches follow the pending-value block.
class [[nodiscard]] reemission_held_off {
  public:
    reemission_held_off() : saved_(pending_value_reemit_flag()) { set_pending_value_reemit_flag(false); }
    ~reemission_held_off() { set_pending_value_reemit_flag(saved_); }
    reemission_held_off(const reemission_held_off&) = delete;
    reemission_held_off& operator=(const reemission_held_off&) = delete;
    reemission_held_off(reemission_held_off&&) = delete;
    reemission_held_off& operator=(reemission_held_off&&) = delete;

  private:
    bool saved_;
};

} // namespace

result<int> check_split_in_start_backtack(block_no b, int start, int last, int n) {
    std::optional<int> copy;
    for (int k = start; k <= last && !copy; ++k) {
        const auto record = get_correspondence_record(k);
        if (!record) return record.error();
        if (record->flags == copy_mark::start_backtack) copy = k;
    }

    if (copy) {
        int seam = *copy + 1;
        for (; seam <= last; ++seam) {
            const auto record = get_correspondence_record(seam);
            if (!record) return record.error();
            if (record->flags != copy_mark::start_backtack) break;
        }
        if (n > seam) return seam;

        // n lies in the back-tack or opens the seam behind it: the back-tack goes, and its stitches begin
        // blocks of their own. A stitch of the lead-in feed is cut out of that feed.
        TRY(dissolve_start_backtack(b));
        const auto record = read_stitch_record(n);
        if (!record) return record.error();
        if (code::is_feed(record->code())) {
            const auto feed = find_block_of_stitch(n);
            if (feed && decoded_block_at(*feed).is_feed()) {
                const auto cut = split_line_block(false, *feed, n);
                if (!cut && cut.code() != split_result_at_shape_start) return cut.error();
            }
        }
        return split_result_backtack_dissolved;
    }

    const auto record = read_stitch_record(start);
    if (!record) return record.error();
    if (n == start) return split_result_at_shape_start;
    // A zero first stitch and a code 2 that opens the shape are no place to cut at.
    if ((record->code_byte == code::stitch && record->xy.is_zero()) || record->code_byte == code::code_2) ++start;
    if (n == start) return split_result_at_shape_start;
    if (n > start) return start;
    TRY(dissolve_start_backtack(b));
    return split_result_backtack_dissolved;
}

result<backtack_room> check_start_backtack_room(block_no b) {
    const decoded_block piece = decoded_block_at(b);
    if (piece.is_stitch() && piece.kind == static_cast<std::uint8_t>(shape_kind::single_stitch))
        return backtack_room::too_little;
    const auto copies = start_copies_of(b);
    if (!copies) return backtack_room::enough;
    const auto backtack = memo_get(memo_table::before_shape, subcode::start_backtack);
    if (!backtack) return backtack_room::enough;

    const int run = copies->last - copies->first + 1;
    const auto strokes = strokes_of_block(*backtack);
    if (!strokes) return strokes.error();
    const int needed = *strokes > 0 ? run / *strokes : 0;

    // The seam's stitches in the range that holds the copies, then those that the piece's further points
    // make, short of its last point.
    const auto seam = owner_run_of(copies->last + 1);
    if (!seam) return seam.error();
    int surplus = seam->stitches - run;
    int k = seam->range.last + 1;
    const int count = stitch_count_in_table();
    block_no at = b;
    for (int blocks = 0; blocks < block_capacity; ++blocks) {
        if (surplus >= needed) return backtack_room::enough;
        // A piece of one point has no further points; else its last point ends the count.
        if (!is_inner_point(at)) return backtack_room::too_little;
        const auto next = chain_next_block(at);
        if (!next || *next >= block_capacity || !is_inner_point(*next)) return backtack_room::too_little;
        const block_no maker = owner_of_records_made_by(*next);
        for (; k < count && owner_record_at(k).owner == maker; ++k)
            if (++surplus >= needed) return backtack_room::enough;
        at = *next;
    }
    return backtack_room::enough;
}

result<backtack_room> check_end_backtack_room(block_no b) {
    const auto copies = find_end_backtack_copies(b);
    if (!copies) return backtack_room::enough;
    auto taken = memo_get(memo_table::after_shape, subcode::end_backtack);
    if (!taken) taken = memo_get(memo_table::after_shape, subcode::overlap);
    if (!taken) return backtack_room::enough;

    const auto seam_end = nearest_stitch_block_before(*taken);
    if (!seam_end) return backtack_room::enough;
    if (decoded_block_at(*seam_end).kind == static_cast<std::uint8_t>(shape_kind::single_stitch))
        return backtack_room::too_little;

    const int run = copies->last - copies->first + 1;
    const auto strokes = strokes_of_block(*taken);
    if (!strokes) return strokes.error();
    const int needed = *strokes > 0 ? run / *strokes : 0;

    const auto seam = owner_run_of(copies->first - 1);
    if (!seam) return seam.error();
    int surplus = seam->stitches - run;
    int k = seam->range.first - 1;
    block_no at = b;
    for (int blocks = 0; blocks < block_capacity; ++blocks) {
        if (surplus >= needed) return backtack_room::enough;
        const auto prev = chain_predecessor(at);
        if (!prev || !is_inner_point(*prev)) return backtack_room::too_little;
        const block_no maker = owner_of_records_made_by(*prev);
        for (; k >= 0 && owner_record_at(k).owner == maker; --k)
            if (++surplus >= needed) return backtack_room::enough;
        at = *prev;
    }
    return backtack_room::enough;
}

status dissolve_start_backtack(block_no b) {
    const auto section = find_section_start(b);
    if (!section) return err_chain_broken;
    const block_no s = *section;
    const auto range = find_block_stitch_range(b);
    if (!range) return err_chain_broken;
    const auto copies = start_copies_of(b);
    if (!copies) return ok;
    // Copies without their block cannot come from regeneration.
    if (decoded_block_at(s).code != block_code::start_backtack) return err_chain_broken;
    auto lead = chain_predecessor(s);
    if (!lead) return err_chain_broken;

    int first_copy = copies->first;
    const auto displacement = start_backtack_offset(first_copy);
    if (!displacement) return displacement.error();
    if (*displacement) {
        TRY(undo_lead_in_displacement(*lead, **displacement, range->first, first_copy));
        const auto stitch = first_stitch_record(first_copy, copies->last);
        if (!stitch) return stitch.error();
        first_copy = *stitch;
        lead = chain_predecessor(s);
        if (!lead) return err_chain_broken;
    }

    // The shape's pending-value block passes to the first single stitch, which becomes the shape's first
    // stitch; only a copy made there lets the original go.
    TRY(memo_clear_code(memo_table::after_shape, subcode::pending_value));
    const auto shape = find_shape_end(b);
    if (!shape) return shape.error();
    if (const auto after = chain_next_block(shape->end); after && *after < block_capacity)
        (void)memo_record_forward_code(*after, memo_table::after_shape, subcode::pending_value);
    const auto pending = memo_get(memo_table::after_shape, subcode::pending_value);
    const bool copy_armed = pending_value_reemit_flag();

    if (delete_block(s) != ok) return err_failed;
    block_no position = *lead;
    TRY(rebuild_as_single_stitches(first_copy, copies->last, position));

    TRY(memo_clear_code(memo_table::before_shape, subcode::start_backtack));
    const bool copied = copy_armed && !pending_value_reemit_flag();
    if (pending && copied) TRY(code_of(chain_unlink(*pending)));
    return ok;
}

status dissolve_end_backtack(block_no b) {
    const auto unit_end = find_shape_unit_end(b);
    if (!unit_end) return err_chain_broken;
    block_no u = *unit_end;
    bool ends_with_value = decoded_block_at(u).code == block_code::pending_value;
    if (ends_with_value) {
        const auto p = chain_predecessor(u);
        if (!p) return err_chain_broken;
        u = *p;
    }
    const std::uint8_t kind = decoded_block_at(u).code;
    if (kind != block_code::end_backtack && kind != block_code::overlap) return ok;
    // An overlap may follow the end back-tack. The copies of both form one run, which all becomes single
    // stitches, so both blocks go; the unit then ends at the overlap, or at a pending value behind it.
    std::optional<block_no> overlap_after;
    if (kind == block_code::end_backtack) {
        const auto next = chain_next_block(u);
        if (next && *next < block_capacity && decoded_block_at(*next).code == block_code::overlap) {
            overlap_after = *next;
            const auto after = chain_next_block(*next);
            ends_with_value =
                after && *after < block_capacity && decoded_block_at(*after).code == block_code::pending_value;
        }
    }

    const auto before = chain_predecessor(u);
    if (!before) return err_chain_broken;
    const auto copies = find_end_backtack_copies(b);
    if (!copies) return ok;

    if (delete_block(u) != ok) return err_failed;
    if (overlap_after && delete_block(*overlap_after) != ok) return err_failed;
    block_no position = *before;
    if (ends_with_value) {
        // The pending-value block stays where it stood, before the rebuilt stitches.
        const auto value_block = chain_next_block(position);
        if (!value_block || *value_block >= block_capacity) return err_chain_broken;
        position = *value_block;
    }
    {
        const reemission_held_off held;
        TRY(rebuild_as_single_stitches(copies->first, copies->last, position));
    }
    TRY(memo_clear_code(memo_table::after_shape, subcode::end_backtack));
    TRY(memo_clear_code(memo_table::after_shape, subcode::overlap));
    return ok;
}

status dissolve_zigzag_section(block_no b, block_no end_point) {
    const auto section = find_section_start(b);
    if (!section) return err_chain_broken;
    const block_no s = *section;
    const auto unit_end = find_shape_unit_end(s);
    if (!unit_end) return err_chain_broken;
    const auto range = find_block_stitch_range(b);
    if (!range) return err_chain_broken;
    const auto last_owner = find_prev_movement_block(end_point, walk_mode::owners);
    if (!last_owner) return err_chain_broken;
    const auto tail_range = find_stitch_range_before_block(*last_owner);
    if (!tail_range) return err_chain_broken;
    int first = range->first;
    const int last = tail_range->last;
    auto lead = chain_predecessor(s);
    if (!lead) return err_chain_broken;

    const auto displacement = start_backtack_offset(first);
    if (!displacement) return displacement.error();
    if (*displacement) {
        const auto stitch = first_stitch_record(first, last);
        if (!stitch) return stitch.error();
        TRY(undo_lead_in_displacement(*lead, **displacement, first, *stitch));
        first = *stitch;
        lead = chain_predecessor(s);
        if (!lead) return err_chain_broken;
    }

    // A pending-value block of the unit goes with it only when the rebuild below takes its copy.
    set_keep_value_blocks_flag(!pending_value_reemit_flag());
    const status deleted = delete_chain_range(s, *unit_end);
    set_keep_value_blocks_flag(false);
    if (deleted != ok) return err_chain_broken;

    block_no position = *lead;
    TRY(rebuild_as_single_stitches(first, last, position));

    TRY(memo_clear_code(memo_table::before_shape, subcode::start_backtack));
    TRY(memo_clear_code(memo_table::after_shape, subcode::end_backtack));
    TRY(memo_clear_code(memo_table::after_shape, subcode::overlap));
    TRY(memo_clear_code(memo_table::after_shape, subcode::pending_value));
    return ok;
}

} // namespace sc
