// The block chain: the order of the blocks is kept apart from the buffer, in a table that gives each slot
// the slot that follows it. Slot 0 heads the chain; the chain ends at the slot whose link is `link_tail`.
//
//     slot:   0     1     2     3     4
//     link:   1     4   FFFE    0   FFFF      chain 0 -> 1 -> 4; slot 2 deleted, slot 3 free
//
// Edits never overwrite a chained block: a new block takes the lowest free slot and a replaced or deleted
// one is only marked `link_deleted`, so putting a saved link table back undoes an edit exactly. The marks
// become free slots again through chain_reclaim_deleted.
#pragma once

#include "store/host.hpp"
#include "store/result.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace sc {

inline constexpr block_no link_free = 0;
inline constexpr block_no link_deleted = 0xFFFE;
inline constexpr block_no link_tail = 0xFFFF;

using link_table = std::array<block_no, block_capacity>;

// Every link := free.
void chain_clear();
// Frees every slot, then links 0 -> 1 -> ... -> count - 1 and ends the chain there; a count of 0 or less
// leaves every slot free.
void chain_link_sequential(int count);

// The link of slot i: a next block, link_tail, link_free or link_deleted. err_block_buffer_full for i of
// 20000 or more, err_failed for a negative i.
[[nodiscard]] result<block_no> chain_next_block(int i);
// err_block_buffer_full for i outside 0..19999; err_failed when v, read as a signed 16-bit number, exceeds
// the block capacity (link_tail and link_deleted are accepted).
[[nodiscard]] status chain_set_link(int i, block_no v);
// The block after b: no_block at the tail, err_chain_broken at a free or deleted link or one beyond the
// table, so that a walk over the chain never mistakes a damaged link for a block.
[[nodiscard]] result<block_no> chain_successor(block_no b);
// The lowest slot from `start` whose link is v: the lowest free slot for link_free, the tail for link_tail,
// the predecessor for a block number. err_failed when there is none or `start` is negative.
[[nodiscard]] result<block_no> chain_find_link(block_no v, int start);
// The lowest free slot, and the tail; err_failed when there is none.
[[nodiscard]] result<block_no> lowest_free_slot();
[[nodiscard]] result<block_no> chain_tail();
// The slot whose link is b. err_failed when no slot links to b (the head has none).
[[nodiscard]] result<block_no> chain_predecessor(block_no b);

// Takes the lowest free slot k, links i -> k and ends the chain at k, cutting off what followed i.
// err_block_buffer_full when no slot is free or i is no block number, err_failed for a negative i.
[[nodiscard]] result<block_no> chain_append_after(int i);

struct unlinked {
    block_no predecessor;
    block_no next;
};
// Links the predecessor of i past it and marks i deleted. err_block_buffer_full for i of 20000 or more,
// err_failed for a negative i or one without predecessor.
[[nodiscard]] result<unlinked> chain_unlink(int i);

// Every deleted slot becomes free.
void chain_reclaim_deleted();
// ok when the chain is exactly 0, 1, 2, ... in buffer order; err_chain_broken when a free or deleted link
// comes first, err_failed when a link leaves buffer order.
[[nodiscard]] status chain_is_sequential();

// The link table as a whole, for the frame's rollback. Putting a copy back rebuilds the slot index.
void copy_links_out(link_table& out);
void copy_links_in(const link_table& in);

// Chain edits. Each fails with err_block_buffer_full, changing nothing, when no slot is free.
//
// Puts `record` into the lowest free slot and links it after i; answers the new slot.
[[nodiscard]] result<block_no> insert_block_after(const block_record& record, int i);
// Puts `record` into the lowest free slot in i's place in the chain and marks i deleted; i keeps its bytes.
// Answers the new slot.
[[nodiscard]] result<block_no> replace_block(const block_record& record, int i);
// Links i's predecessor past i and marks i deleted. err_failed when i is free, already deleted or has no
// predecessor. Deleting the tail makes its predecessor the tail.
[[nodiscard]] status delete_block(int i);
// Puts `record` into the lowest free slot after `position` and ends the chain there: successive calls
// build a run of blocks, and the caller links the rest of the chain behind the last one. Answers the new
// slot, the next position.
[[nodiscard]] result<block_no> append_block_after(block_no position, const block_record& record);
// Appends `record` after the tail and makes it the tail cursor. err_failed when the chain has no tail.
[[nodiscard]] result<block_no> append_block_at_tail(const block_record& record);
// Copy-on-write change of a movement block's point attribute: the changed copy takes the lowest free slot
// in b's place and b is marked deleted. Answers the copy. When no slot is free, b has already been unlinked
// (err_block_buffer_full); restoring the link table repairs the chain.
[[nodiscard]] result<block_no> replace_block_attribute(block_no b, std::uint8_t attribute);
// The same change written into block i in place.
[[nodiscard]] status set_block_attribute(int i, std::uint8_t attribute);
// Takes every code-2 block that directly follows a code-20 block out of the chain and frees its slot at
// once. Answers whether any was removed.
bool drop_code2_after_code20();

// Writes a zero head record and then every block after the head in chain order into `out`, stopping at
// the tail, at a free or deleted link, after block_capacity + 1 blocks or when `out` is full. Answers the
// number of blocks after the head record.
inline constexpr int linearized_capacity = block_capacity + 2; // records a full walk can write
int linearize_chain(std::span<block_record> out);

// Cursors. New blocks are appended after the tail cursor; regeneration reads the chain from the block after
// the edit cursor. A setter refuses (err_failed, cursor unchanged) a number above block_capacity + 1 read
// as a signed 16-bit value; no_block is accepted. Callers may ignore the answer when they pass a slot or
// no_block.
status set_tail_cursor(block_no b);
status set_edit_cursor(block_no b);
block_no tail_cursor();
block_no get_edit_cursor();
// Tail cursor := the tail, or no_block when the chain has none; answers it.
block_no refresh_tail_cursor();

} // namespace sc
