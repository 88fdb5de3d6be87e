// The control-block memo: which 0x20-class blocks belong to the shape in hand, by block number, so that an
// edit that splits a shape, or a section expanded into several shapes, can give every new shape copies of
// them. Five slots, each a block number or no_block:
//
//     before_shape   start back-tack ($, subcode 4)                              the run just before the points
//     after_shape    trailer (0), end back-tack (%, 5), overlap (&, 6),          the blocks just after the last
//                    pending value (*, 10)                                        point, in this order
//
// A slot only names a block: nothing here checks that it is still chained, and block contents are copied
// only when a slot is emitted. Every slot but the pending value's has a save slot, for edits that must record
// the memo of a part and then get the whole shape's back. The slots mean nothing until a clear has set them.
#pragma once

#include "store/host.hpp"
#include "store/result.hpp"
#include "store/vec.hpp"

#include <cstdint>
#include <optional>

namespace sc {

enum class memo_table : std::uint8_t { before_shape, after_shape };

// Every slot of the table := no_block.
void memo_clear_all(memo_table table);
// The slot of the table's row for `subcode` := no_block; err_failed when the table has no such row.
[[nodiscard]] status memo_clear_code(memo_table table, std::uint8_t subcode);
// The remembered block; err_failed when the table has no row for `subcode` or nothing is remembered there,
// which callers read as "none", not as a fault.
[[nodiscard]] result<block_no> memo_get(memo_table table, std::uint8_t subcode);
// The slot of the row for `subcode` := b; err_failed when the table has no such row.
[[nodiscard]] status memo_set(memo_table table, std::uint8_t subcode, block_no b);

// Emitting appends copies of remembered blocks after `position` with append_block_after: each copy takes
// the lowest free slot and ends the chain, so the caller links the rest of the chain back behind the last
// one. Both answer the new position.
//
// A copy of the block of the row for `subcode`: err_failed when there is no row or nothing is remembered,
// else what reading the block or appending answers.
[[nodiscard]] result<block_no> memo_emit_code(memo_table table, std::uint8_t subcode, block_no position);
// A copy of every remembered block in the table's order (after_shape: trailer, end back-tack, overlap,
// pending value); `position` itself when nothing is remembered. A full block buffer ends the run with
// err_block_buffer_full; the copies made before it stay, and the chain ends after the last of them.
[[nodiscard]] result<block_no> memo_emit_all(memo_table table, block_no position);

// Recording walks over the control blocks next to a shape. The table's cursor moves down from its first
// row and never back, so blocks are recorded only in the table's order: a block that matches no row at or
// below the cursor (a function code, an unknown subcode, an overlap before an end back-tack) ends the
// recording, though the walk runs on over the control blocks after it. A walk that meets no listed block
// first records nothing. Every walk stops at a movement or empty block, at the chain's start or end and at
// a broken link, and reads at most one chain's worth of blocks. Each answers the last block it read, or b
// when it read none.
//
// Backward from the block before b, never asking for the predecessor of block 0 or 1; with before_shape
// the start back-tack slot ends naming the earliest of an unbroken run of start back-tack blocks before b.
block_no memo_record_backward(block_no b, memo_table table);
// Forward from b itself; with after_shape, b is the block after a shape's last point.
block_no memo_record_forward(block_no b, memo_table table);
// Forward from b itself over control blocks to the first 0x20-class block with `subcode`, which is recorded
// in the table's row for it (when the table has one) and ends the walk.
block_no memo_record_forward_code(block_no b, memo_table table, std::uint8_t subcode);

// The save slots: every slot of the table that has one is copied into it, or back from it.
void save_memo_slots(memo_table table);
void restore_memo_slots(memo_table table);

// The start back-tack of the remembered block (before_shape) seen from stitch n: the way from where the
// lead-in feed stopped, ahead of the seam, back to the seam's start. With one stroke it is the sum of the
// moves of the whole run of start back-tack copies in n's owner range, with three strokes of its first
// third. Nothing to add (std::nullopt) when no block is remembered, the back-tack has an even number of
// strokes or there are no copies. err_chain_broken when the remembered block cannot be read; the errors
// of the correspondence and stitch reads pass up.
[[nodiscard]] result<std::optional<vec>> start_backtack_offset(int n);
// The sum of the moves of the run of start back-tack copies that begins at stitch n; (0, 0) when n is no
// copy or lies beyond the list. The errors of the reads pass up.
[[nodiscard]] result<vec> sum_start_backtack_run(int n);

// From block b itself backward to the shape's trailer, whose one-sided zigzag (type 0 or 1) changes side,
// written back in place. A movement block, a function code block or the chain's start ends the walk
// without a change; centred zigzags (types 2 and 3) stay as they are.
void toggle_trailer_zigzag_side(int b);

} // namespace sc
