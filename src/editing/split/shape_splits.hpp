// Cutting one shape at a stitch: the handlers for single stitches, lines, arcs and circles, polylines and
// even-pitch curves, and the block builders that every cut (the smooth curve's too) makes its pieces with.
// A handler never edits the shape's blocks in place: it unlinks them, builds blocks for the part before n,
// for n itself when the zigzag parity needs it, and for the part after n, links them where the old blocks
// stood, and gives the records their new owners at once, so that find_block_of_stitch works again without
// a regeneration.
#pragma once

#include "store/block_codec.hpp"
#include "store/host.hpp"
#include "store/result.hpp"
#include "store/stitch_records.hpp"
#include "store/vec.hpp"

#include <cstdint>

namespace sc {

// Block builders. Each builds its blocks from a template: a decoded point block of the shape being cut,
// whose head fields (stitch or feed, kind, section mode, joined and zigzag flags), speed, pitch and sewing
// attributes every new block repeats. Templates are taken by value, so current_block() may be passed.
//
// `position` is the running position: the block behind which the next new block goes. Blocks made by
// emit_point_block are appended, ending the chain at them, and the caller links the rest of the chain
// behind its last new block when it is done; rebuild_as_single_stitches inserts, keeping the rest linked.

// A point block with `move` and `attribute`, appended after `position`. When it ends a shape (attribute
// 0) it takes along a copy of the remembered trailer (with `with_trailer_copy`, for a zigzag shape) and
// the one copy of a remembered pending-value block while the re-emission is armed, which it disarms.
// Answers the new point block; `position` ends at the last block appended. err_block_buffer_full when no
// slot is free, or the error of a copy.
[[nodiscard]] result<block_no> emit_point_block(decoded_block shape, vec move, std::uint8_t attribute,
                                                block_no& position, bool with_trailer_copy);

// Records first..last as one block each (a stitch a single stitch, a feed a feed, any other record its
// function code block), inserted after `position`, which ends at the last of them. The first of them
// takes the pending-value copy while the re-emission is armed. Each record is given the block before its
// own as owner, and the records behind `last` that shared last + 1's owner (end copies at their head
// passed over) go to the block of `last`, which is answered. The first failing read, encode or insert is
// answered instead.
[[nodiscard]] result<block_no> rebuild_as_single_stitches(int first, int last, block_no& position);

// Records k and k + 1 as two single stitches appended after `position`, with the template's speed, pitch
// and attributes: the pitch stays in byte 3 of a single stitch that a cut makes. Record k is given `owner`,
// record k + 1 the first new block.
struct single_stitch_pair {
    block_no first = no_block;  // the block of record k
    block_no second = no_block; // the block of record k + 1
    vec moves;                  // the two moves added up
};
[[nodiscard]] result<single_stitch_pair> make_two_single_stitches(decoded_block shape, int k, block_no& position,
                                                                  block_no owner);

// Records first..last of an arc or circle as a piece of their own, after `position`: a new arc through
// the piece's middle record when it has more than one stitch group (a group being a zigzag pair when
// `zigzag`), straight lines per group when its points lie on no circle, single stitches otherwise.
// Records `owned` are given `owner`, the block before the piece; `owner` ends as the piece's anchor (the
// block that owns what follows it: the arc's pass point, the last line or single stitch), and the run of
// records that begins right after `owned` passes to it.
// err_failed when last < first; err_block_buffer_full, or the error of the single-stitch rebuild.
[[nodiscard]] status rebuild_arc_part(decoded_block shape, int first, int last, bool zigzag, block_no& position,
                                      block_no& owner, stitch_range owned);

// Records first..last as one arc appended after `position`: a pass point where the first half of the
// records ends (counted in whole groups of `group` records), and the end point. Answers the pass point, the arc's
// anchor. err_failed when the three points lie on no circle (nothing made), err_block_buffer_full.
[[nodiscard]] result<block_no> rebuild_as_arc(decoded_block shape, int first, int last, int group, block_no& position);

// How split_line_block cut its line.
enum class line_cut : std::uint8_t {
    at_n,           // same parity: the second piece begins at n
    pair_ends_line, // n - 1 and n became single stitches, and nothing of the line is left after them
    pair_then_rest, // n - 1 and n became single stitches, and a block for the rest follows them
};
struct line_split {
    block_no out = no_block;  // the block after which the piece that holds n begins
    block_no rest = no_block; // the block made for the line after n (after n - 1 and n); none when empty
    line_cut cut = line_cut::at_n;
};
// Cuts the straight line whose block is b at stitch n. The results of the common front of every cut
// (prepare_shape_split: the shape's start, a dissolution, a walk that met a non-point) pass as failures.
// When the part before n adds up to no move, no block is made for it and empty_split_part_flag() is left
// set, so that the caller ends its first piece before the line; every line split starts with it clear.
[[nodiscard]] result<line_split> split_line_block(bool zigzag, block_no b, int n);

// The handlers of the shape split table. Each cuts the shape whose first point block is b so that stitch
// n begins a block of its own, and answers the block after which that block is linked; or a split result
// of the common front (n is the shape's first own stitch, a back-tack or zigzag was dissolved, a walk met
// a non-point) or an error.
using shape_split_handler = result<block_no> (*)(bool zigzag, block_no b, int n);

[[nodiscard]] result<block_no> split_single_stitch_shape(bool zigzag, block_no b, int n);
[[nodiscard]] result<block_no> split_line_shape(bool zigzag, block_no b, int n);
[[nodiscard]] result<block_no> split_arc_shape(bool zigzag, block_no b, int n); // arcs and circles
[[nodiscard]] result<block_no> split_polyline_shape(bool zigzag, block_no b, int n);
[[nodiscard]] result<block_no> split_even_curve_shape(bool zigzag, block_no b, int n);

} // namespace sc
