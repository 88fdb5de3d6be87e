// The correspondence table: one record per stitch naming its owner block, the block after which the
// stitch's shape (or segment) begins. Regeneration stamps each record with the current owner register while
// the table is in use; the searches map blocks to stitch ranges and back through it.
#pragma once

#include "store/host.hpp"
#include "store/result.hpp"
#include "store/stitch_records.hpp"

#include <cstdint>

namespace sc {

// Bits of the correspondence switch. The table is written only while in_use is set and the others clear.
namespace table_switch {
inline constexpr std::uint8_t in_use = 0x01;
inline constexpr std::uint8_t suspended = 0x02; // passes whose stitches must not be stamped
inline constexpr std::uint8_t overflow = 0x80;  // never set; kept so that a set bit blocks writes
} // namespace table_switch

// Flags byte of a correspondence record.
namespace copy_mark {
inline constexpr std::uint8_t start_backtack = SC_COPY_START_BACKTACK;
inline constexpr std::uint8_t end_or_overlap = SC_COPY_END_OR_OVERLAP;
} // namespace copy_mark

std::uint8_t correspondence_flags();
void set_correspondence_flags_byte(std::uint8_t value); // bind sets table_switch::in_use

// Sets `bits` of the switch for its lifetime and then puts the whole byte back as it was.
class [[nodiscard]] correspondence_switch_guard {
  public:
    explicit correspondence_switch_guard(std::uint8_t bits);
    ~correspondence_switch_guard();
    correspondence_switch_guard(const correspondence_switch_guard&) = delete;
    correspondence_switch_guard& operator=(const correspondence_switch_guard&) = delete;
    correspondence_switch_guard(correspondence_switch_guard&&) = delete;
    correspondence_switch_guard& operator=(correspondence_switch_guard&&) = delete;

  private:
    std::uint8_t saved_;
};

bool correspondence_in_use();

// The owner registers. Setters do nothing and getters answer no_block while the table is not in use.
void set_current_owner(block_no owner);
void set_control_owner(block_no owner);
block_no get_current_owner();
block_no get_control_owner();
// Moves the current owner to the next (previous) block that can own stitches. A broken chain leaves the
// register as it was and is answered.
[[nodiscard]] status step_current_owner_forward();
[[nodiscard]] status step_current_owner_back();

// Writers that test the switch (and otherwise do nothing).
void init_correspondence_record(int n); // {0, 0, current owner}
void write_correspondence_record(int n, const correspondence_record& record);
void clear_correspondence_table();
// When in use, moves `count` records from src to dst as one block; `always` skips the switch test.
enum class table_gate : std::uint8_t { when_in_use, always };
void move_correspondence_records(int src, int dst, int count, table_gate gate = table_gate::when_in_use);
// Flags the record as a back-tack or overlap copy (copy_mark); err_failed when the table is not in use.
[[nodiscard]] status mark_backtack_copy(int n, std::uint8_t mark);
// Flags of first .. first + count - 1; err_failed when not in use or the range leaves the list.
[[nodiscard]] status set_correspondence_flags_range(int first, int count, std::uint8_t flags);

// Writers without the switch test.
[[nodiscard]] status set_correspondence_record(int n, block_no owner);    // against the capacity
[[nodiscard]] status set_correspondence_flags(int n, std::uint8_t flags); // against the stitch count
// Owner of first .. last; err_failed for an empty range.
[[nodiscard]] status set_owner_range(block_no owner, int first, int last);
// Every record of the list owned by `old_owner` passes to `new_owner`.
void reassign_owner(block_no old_owner, block_no new_owner);

// Record n while the table is in use (err_stitch_index / err_failed against the capacity).
[[nodiscard]] result<correspondence_record> read_correspondence_record(int n);
// Record n of the list: err_block_buffer_full at or above the stitch count, err_not_found below 0.
[[nodiscard]] result<correspondence_record> get_correspondence_record(int n);
[[nodiscard]] result<block_no> get_owner(int n);

// Whether a block can own stitches: not a trailer, back-tack or overlap block, nor an arc or circle point
// other than an ordinary one.
bool block_owns_stitches(block_no b);
// From b itself along the chain, the first block that owns stitches; no_block when the chain ends first.
block_no find_next_owner_block(block_no b);
// The same backwards through predecessors; 0 at block 0 or a block without predecessor (never tested).
block_no find_prev_owner_block(block_no b);

// The unbroken run of records owned by `owner` that starts at its first record; err_failed when it owns none.
[[nodiscard]] result<stitch_range> find_owner_range(block_no owner);
// The same run without its back-tack and overlap copies; last = first - 1 when nothing else is left.
[[nodiscard]] result<stitch_range> find_owner_plain_range(block_no owner);
// The run of stitches sewn on the way to block b (to the end of the list when b is the last owner).
[[nodiscard]] result<stitch_range> find_stitch_range_before_block(block_no b);
// The run of stitches sewn for the shape that begins at block b.
[[nodiscard]] result<stitch_range> find_block_stitch_range(block_no b);

// Header words 13 and 3 := the first sewn stitch at or after `first_stitch` that is not a start back-tack
// copy; err_no_shape_handler (host 51) when none is left in the list.
[[nodiscard]] status cursor_to_first_sewn_stitch(int first_stitch);

} // namespace sc
