// Dissolving a shape's back-tacks and centred zigzag. They are attributes of a whole shape: regeneration
// makes their stitches from the shape's control blocks and flags the copies it adds in the correspondence
// table. When a split cuts through them, or leaves a piece too short for them, the control block goes and
// the stitches it made become plain single-stitch blocks, so that the pattern sews exactly as before and
// the split can go on. The owners of the rebuilt records are renumbered; nothing is regenerated.
#pragma once

#include "store/host.hpp"
#include "store/result.hpp"

#include <cstdint>

namespace sc {

// Where a split at n falls in the start of the shape whose first point block is b, the shape's records
// beginning at `start` (its first record) and ending at `last`. Answers the shape's first own stitch, after
// its start back-tack copies, a zero first stitch or a leading code 2, when n lies behind it. n on that
// stitch answers split_result_at_shape_start; n inside the start back-tack dissolves it (the lead-in feed
// cut at n when n is a feed) and answers split_result_backtack_dissolved. Else a read or dissolution error.
[[nodiscard]] result<int> check_split_in_start_backtack(block_no b, int start, int last, int n);

enum class backtack_room : std::uint8_t { enough, too_little };

// Whether the piece that begins at block b (after a split) still has own stitches enough for the start
// back-tack remembered in the memo: as many as the copies per stroke. A single-stitch piece never has.
// `enough` when there is nothing to check. A read error passes up.
[[nodiscard]] result<backtack_room> check_start_backtack_room(block_no b);
// The same for the end back-tack (or else the overlap) remembered in the memo, on the piece that ends at
// its last point block b, counting back from its end.
[[nodiscard]] result<backtack_room> check_end_backtack_room(block_no b);

// The dissolutions change the chain copy-on-write and leave the memo slots of what they removed empty.
// Each fails with err_chain_broken for a broken chain or an undecodable block, err_block_buffer_full when no
// slot is free, err_failed for a failed delete, or the error of a record read; what was changed by then
// stays for the edit frame to undo. The memo slots come from the same split's prepare_shape_split; a slot
// that names a block no longer chained makes its unlink fail, and so the split, rather than pass unseen.
//
// The start back-tack of the shape whose first point block is b: its copies from the first stitch on
// become single stitches after the block before the section. A back-tack of odd strokes, whose seam starts
// away from the lead-in's end, has the lead-in feed before it shortened by the displacement (or a code 2 and
// a feed added where the machine was sewing). Nothing happens when b has no start back-tack copies.
[[nodiscard]] status dissolve_start_backtack(block_no b);
// The end back-tack or overlap that ends b's shape unit, and an overlap right behind its end back-tack:
// their copies become single stitches after the shape. A pending-value block that ends the unit stays, and
// the single stitches follow it.
[[nodiscard]] status dissolve_end_backtack(block_no b);
// A centred zigzag shape whose first point block is b and last end_point: every block of its unit goes
// and all its stitches from the first one on become single stitches.
[[nodiscard]] status dissolve_zigzag_section(block_no b, block_no end_point);

} // namespace sc
