// The control-block memo: five slots that name a shape's start back-tack, trailer, end back-tack, overlap
// and pending-value blocks, the two tables of rows {subcode, slot} through which they are recorded, looked
// up and emitted, and the back-tack sums and the zigzag side change built on them.
#include "sewing/control_block_memo.hpp"

#include "sewing/regeneration.hpp"
#include "store/block_buffer.hpp"
#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "store/correspondence.hpp"
#include "store/stitch_records.hpp"

#include <array>
#include <iterator>
#include <span>

namespace sc {
namespace {

enum slot_index : std::uint8_t { start_backtack_slot, trailer_slot, end_backtack_slot, overlap_slot, pending_slot };
constexpr std::size_t slot_count = 5;

struct memo_row {
    std::uint8_t subcode;
    slot_index slot;
    bool has_save_slot;
};

constexpr memo_row before_shape_rows[] = {
    {subcode::start_backtack, start_backtack_slot, true},
};
// The order in which the blocks follow a shape, and in which their copies are emitted.
constexpr memo_row after_shape_rows[] = {
    {subcode::trailer, trailer_slot, true},
    {subcode::end_backtack, end_backtack_slot, true},
    {subcode::overlap, overlap_slot, true},
    {subcode::pending_value, pending_slot, false}, // emitted once, so never saved
};
constexpr std::size_t max_rows = std::size(after_shape_rows);

std::array<block_no, slot_count> slots;
std::array<block_no, slot_count> save_slots;

std::span<const memo_row> rows_of(memo_table table) {
    if (table == memo_table::before_shape) return before_shape_rows;
    return after_shape_rows;
}

// Each table has one row per subcode.
const memo_row* row_for(memo_table table, std::uint8_t sub) {
    for (const memo_row& row : rows_of(table))
        if (row.subcode == sub) return &row;
    return nullptr;
}

block_no& slot_of(const memo_row& row) { return slots[row.slot]; }

// The subcode of a 0x20-class control block, nothing for any other record.
std::optional<std::uint8_t> settings_subcode(const block_record& r) {
    if (!is_settings(r)) return {};
    return subcode_of(r);
}

enum class direction : std::uint8_t { forward, backward };

// The block a walk goes on to from b, nothing where it must stop: the chain's start or end, or a link that
// names no chained block. Backward, the walk ends at block 1 or the head, which open every chain laid out
// in buffer order.
std::optional<block_no> step_from(block_no b, direction d) {
    if (d == direction::backward) {
        if (b < 2) return {};
        const auto prev = chain_predecessor(b);
        if (!prev) return {};
        return *prev;
    }
    const auto next = chain_next_block(b);
    if (!next || *next == link_tail || *next == link_free || *next == link_deleted || *next >= block_capacity)
        return {};
    return *next;
}

// Walks from `first` over control blocks, handing each to `visit` until it answers false; stops before
// anything else, and after one chain's worth of blocks so that a looped chain cannot hold it. Answers the
// last block read, or `fallback` when none was.
template <class Visit>
block_no walk_control_blocks(std::optional<block_no> first, direction d, block_no fallback, Visit visit) {
    block_no last = fallback;
    std::optional<block_no> at = first;
    for (int reads = 0; at && reads < block_capacity; ++reads) {
        const auto record = get_block(*at);
        if (!record) break;
        last = *at;
        if (record->head != head::control || !visit(*at, *record, reads)) break;
        at = step_from(*at, d);
    }
    return last;
}

// Records the blocks met in the table's order; the cursor never moves back up, so the first block that
// matches no row at or below it ends the recording, and a first block that matches none ends the walk.
block_no record_in_table_order(std::optional<block_no> first, direction d, block_no fallback, memo_table table) {
    const auto rows = rows_of(table);
    std::size_t cursor = 0;
    return walk_control_blocks(first, d, fallback, [&](block_no b, const block_record& r, int reads) {
        const auto sub = settings_subcode(r);
        while (cursor < rows.size() && (!sub || rows[cursor].subcode != *sub)) ++cursor;
        if (cursor == rows.size()) return reads > 0;
        slot_of(rows[cursor]) = b;
        return true;
    });
}

const std::optional<vec> nothing_to_add{};

// Zigzag types 0 and 1 are the two sides of a one-sided zigzag; the centred types 2 and 3 have no side.
constexpr bool is_one_sided_zigzag(std::uint8_t type) { return type <= 1; }

// The run of stitches from `from` to `last` flagged exactly as start back-tack copies: it starts at the
// first such stitch and ends before the first one after it that is not.
result<std::optional<stitch_range>> find_copy_run(int from, int last) {
    const auto is_copy = [](int k) -> result<bool> {
        const auto record = get_correspondence_record(k);
        if (!record) return record.error();
        return record->flags == copy_mark::start_backtack;
    };
    for (int k = from; k <= last; ++k) {
        const auto starts = is_copy(k);
        if (!starts) return starts.error();
        if (!*starts) continue;
        stitch_range run{k, k};
        while (run.last < last) {
            const auto goes_on = is_copy(run.last + 1);
            if (!goes_on) return goes_on.error();
            if (!*goes_on) break;
            ++run.last;
        }
        return std::optional<stitch_range>{run};
    }
    return std::optional<stitch_range>{};
}

result<vec> sum_moves(int first, int last) {
    vec sum;
    for (int k = first; k <= last; ++k) {
        const auto s = read_stitch_record(k);
        if (!s) return s.error();
        sum += s->xy;
    }
    return sum;
}

} // namespace

void memo_clear_all(memo_table table) {
    for (const memo_row& row : rows_of(table)) slot_of(row) = no_block;
}

status memo_clear_code(memo_table table, std::uint8_t sub) { return memo_set(table, sub, no_block); }

result<block_no> memo_get(memo_table table, std::uint8_t sub) {
    const memo_row* row = row_for(table, sub);
    if (!row || slot_of(*row) == no_block) return err_failed;
    return slot_of(*row);
}

status memo_set(memo_table table, std::uint8_t sub, block_no b) {
    const memo_row* row = row_for(table, sub);
    if (!row) return err_failed;
    slot_of(*row) = b;
    return ok;
}

result<block_no> memo_emit_code(memo_table table, std::uint8_t sub, block_no position) {
    const auto remembered = memo_get(table, sub);
    if (!remembered) return remembered;
    const auto record = get_block(*remembered);
    if (!record) return record.error();
    return append_block_after(position, *record);
}

result<block_no> memo_emit_all(memo_table table, block_no position) {
    // Every record is read before the first copy is written: a copy takes the lowest free slot, which may
    // be a remembered block that the caller has freed since.
    std::array<block_record, max_rows> copies{};
    std::size_t count = 0;
    for (const memo_row& row : rows_of(table)) {
        if (slot_of(row) == no_block) continue;
        const auto record = get_block(slot_of(row));
        if (!record) return record.error();
        copies[count++] = *record;
    }
    for (const block_record& copy : std::span{copies}.first(count)) {
        const auto next = append_block_after(position, copy);
        if (!next) return next;
        position = *next;
    }
    return position;
}

block_no memo_record_backward(block_no b, memo_table table) {
    return record_in_table_order(step_from(b, direction::backward), direction::backward, b, table);
}

block_no memo_record_forward(block_no b, memo_table table) {
    return record_in_table_order(b, direction::forward, b, table);
}

block_no memo_record_forward_code(block_no b, memo_table table, std::uint8_t sub) {
    const memo_row* row = row_for(table, sub);
    return walk_control_blocks(b, direction::forward, b, [&](block_no at, const block_record& r, int) {
        if (settings_subcode(r) != sub) return true;
        if (row) slot_of(*row) = at;
        return false;
    });
}

void save_memo_slots(memo_table table) {
    for (const memo_row& row : rows_of(table))
        if (row.has_save_slot) save_slots[row.slot] = slot_of(row);
}

void restore_memo_slots(memo_table table) {
    for (const memo_row& row : rows_of(table))
        if (row.has_save_slot) slot_of(row) = save_slots[row.slot];
}

result<std::optional<vec>> start_backtack_offset(int n) {
    const block_no backtack = slots[start_backtack_slot];
    if (backtack == no_block) return nothing_to_add;
    if (!decode_block_to_current(backtack)) return err_chain_broken;
    // An even number of strokes ends where the seam starts.
    const int strokes = strokes_of(current_block().start_stroke);
    if (strokes % 2 == 0) return nothing_to_add;

    const auto owner = get_owner(n);
    if (!owner) return owner.error();
    const auto range = find_owner_range(*owner);
    if (!range) return range.error();
    const auto run = find_copy_run(n, range->last);
    if (!run) return run.error();
    if (!*run) return nothing_to_add;

    // The first stroke runs back from the lead-in's end to the seam's start; a zero stitch opening the
    // run adds nothing to it.
    const int first = (*run)->first;
    const int per_stroke = ((*run)->last - first + 1) / strokes;
    const auto opening = read_stitch_record(first);
    if (!opening) return opening.error();
    const bool zero_opening = opening->code_byte == code::stitch && opening->xy.is_zero();
    const auto sum = sum_moves(zero_opening ? first + 1 : first, first + per_stroke - 1);
    if (!sum) return sum.error();
    return std::optional<vec>{*sum};
}

result<vec> sum_start_backtack_run(int n) {
    vec sum;
    const int count = stitch_count_in_table();
    for (int k = n; k < count; ++k) {
        const auto record = get_correspondence_record(k);
        if (!record) return record.error();
        if (record->flags != copy_mark::start_backtack) break;
        const auto s = read_stitch_record(k);
        if (!s) return s.error();
        sum += s->xy;
    }
    return sum;
}

void toggle_trailer_zigzag_side(int b) {
    for (int steps = 0; b >= 1 && steps < block_capacity; ++steps) {
        auto record = get_block(b);
        if (!record || record->head >= head::movement) return;
        if (record->head == head::control) {
            if (record->code < control_bits::settings_class) return; // a function code
            if (record->code == block_code::trailer) {
                block_record trailer = *record;
                std::uint8_t& type = trailer.body.trailer.zigzag_type;
                if (is_one_sided_zigzag(type)) {
                    type = static_cast<std::uint8_t>(type ^ 1);
                    (void)put_block(b, trailer);
                }
                return;
            }
        }
        const auto prev = chain_predecessor(static_cast<block_no>(b));
        if (!prev) return;
        b = *prev;
    }
}

} // namespace sc
