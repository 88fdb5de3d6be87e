// Splitting the pattern at a stitch, the main road of every edit: an edit never works on stitch records, it
// first makes the stitch begin a block of its own and then inserts, deletes or replaces blocks after the
// block that the split answers. A section around the stitch is first rewritten into plain shapes; the
// shape's blocks are then cut by the handler of its kind, and back-tacks that no longer fit their piece are
// dissolved into single stitches. Everything runs inside an edit frame (editing/edit_frame.hpp), which
// undoes a failed split whole.
#pragma once

#include "store/chain_walks.hpp"
#include "store/host.hpp"
#include "store/result.hpp"

#include <cstdint>

namespace sc {

// The results of the shape handlers and of their common front, prepare_shape_split. They never leave the
// split: the dispatcher turns each into an answer or a plain error.
//
// Stitch n is the shape's first own stitch: nothing was cut, the answer is the block before the shape.
inline constexpr failure split_result_at_shape_start{-80};
// A walk through the shape met a block that is no point of it.
inline constexpr failure split_result_not_movement = err_not_movement;
// The three ways the line split ends: a zigzag line cut with two single stitches and a rest block, the same
// without a rest block, and a line cut at n itself. split_line_shape turns them into 0.
inline constexpr failure split_result_line_flagged_rest{-82};
inline constexpr failure split_result_line_flagged{-83};
inline constexpr failure split_result_line_plain{-84};
// A centred zigzag section, or a start or end back-tack, was turned into single stitches: the blocks around
// n changed, so the dispatcher looks n's block up again.
inline constexpr failure split_result_zigzag_dissolved{-85};
inline constexpr failure split_result_backtack_dissolved{-86};

// Makes stitch n begin a block of its own and answers the block after which the caller inserts: the
// predecessor of the block that now begins with stitch n. n equal to the stitch count answers the block
// before the end block (or the tail when the pattern has none); a function code's record answers the
// block before that function block, and nothing is cut. err_not_found for n beyond the stitch count, a
// failed look-up or a kind without handler; err_chain_broken for a chain that cannot be walked; else the
// error of a section expansion, a regeneration, a shape handler or a dissolution. On failure the chain may
// be half cut: end_edit undoes it.
[[nodiscard]] result<block_no> split_at_stitch(int n);

// The same for the start of a range: when n is the clean first stitch of its section (the section begins
// there and nothing before it displaces its start), the section stays whole and the answer is the block
// before it. n equal to the stitch count answers the tail itself.
[[nodiscard]] result<block_no> split_at_stitch_keep_start(int n);

// What prepare_shape_split found out about the shape in hand, in stitch numbers of the current list.
struct shape_bounds {
    int first = 0;            // the shape's first record, start back-tack copies included
    int start = 0;            // its first own stitch: after those copies, a zero first stitch or a code 2
    int last = 0;             // its last own stitch, before end back-tack and overlap copies
    int last_with_copies = 0; // the last record the shape made, end copies included
    block_no end_point = 0;   // the shape's last point block
};

// The common front of the shape handlers: fills the control-block memo for the shape whose first point
// block is b (start back-tack before it; trailer, end back-tack, overlap and pending value after it) and
// answers its bounds. Where the shape cannot be cut as it is, it is prepared instead: a stitch inside the
// start back-tack, or behind the seam in the end copies, dissolves that back-tack; a centred zigzag is
// dissolved whole; and a shape that is opened this way loses its overlap. Those roads answer
// split_result_backtack_dissolved or split_result_zigzag_dissolved, and n's first own stitch answers
// split_result_at_shape_start. Else err_not_movement, err_chain_broken or the error of a dissolution.
[[nodiscard]] result<shape_bounds> prepare_shape_split(block_no b, int n);

// Splits at both ends of stitches first .. last - 1 and deletes the blocks that made them; answers the block
// after which the caller inserts the replacement. The first failing split's code, err_not_found when the
// deletion fails.
[[nodiscard]] result<block_no> cut_stitch_range(int first, int last);

struct split_range {
    block_no start; // stitches first .. last - 1 are made by the blocks after start ...
    block_no end;   // ... up to and including end
};
// Splits at both ends of stitches first .. last - 1 with split_at_stitch_keep_start; the first failing
// split's code.
[[nodiscard]] result<split_range> split_stitch_range(int first, int last);

// Rewrites the multiple-sewing or offset section that holds block b into plain shapes, one per pass, and
// regenerates. Nothing is done for a block without a section mode. err_not_found for b = no_block; else
// the error of the expansion or of the regeneration.
[[nodiscard]] status expand_section_at_block(block_no b);

// Rewrites every section of the pattern into plain shapes; the first error ends it.
[[nodiscard]] status split_all_sections();

} // namespace sc
