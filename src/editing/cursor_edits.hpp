// Edits at the cursor stitch (header word 13): add, duplicate or move a needle point, delete from the cursor
// to the end, delete the function code at the cursor. Each works on the block chain only: it makes the stitch
// begin a block of its own (split_at_stitch), inserts or deletes blocks after the block the split answers, and
// lets the edit frame regenerate. The host's move is point-list pair 1.
//
// Every operation answers 0 or a negative internal code (add_stitch_at_cursor also the host code 123); its
// command frame maps it. A failure leaves the chain as it was: the edit frame puts the link table back.
#pragma once

#include "store/result.hpp"
#include "store/vec.hpp"

namespace sc {

// A single stitch (a feed when the cursor record is a feed) with the move of pair 1 before the cursor
// stitch, so that everything from the cursor on moves by pair 1. 123 for a zero move; err_stitch_too_long
// for a stitch longer than the maximum stitch length.
[[nodiscard]] status add_stitch_at_cursor();

// A copy of the cursor stitch (or feed) before it. When a shape with a '*' block begins at the cursor
// (value_at_cursor), the copy begins the run now and takes the value along: the '*' block moves from behind
// the shape to right behind the copy.
[[nodiscard]] status duplicate_stitch_at_cursor();

// The point where the cursor stitch starts moves by pair 1, and everything after it with it. The function
// codes between the previous stitch or feed and the cursor are deleted with the moved movement's blocks, here
// and in move_stitch_keep_next.
[[nodiscard]] status move_stitch();

// The same point moves by pair 1 while the points after the first stitch or feed at or after the cursor stay:
// that movement takes the move off again. A cursor at the stitch count changes nothing.
[[nodiscard]] status move_stitch_keep_next();

// Deletes every block from the cursor stitch on, the end block too, and rebuilds the stitch list; the end
// stage appends a new end block. err_chain_broken when nothing follows the cursor's split point.
[[nodiscard]] status delete_to_end();

// Deletes the block that made the record at the cursor (a function code); sets word 5 to 1. err_not_found
// when no block made it, err_chain_broken when the record has no block of its own (the end code among them:
// the end stage would only put it back).
[[nodiscard]] status delete_code_at_cursor();

// Deletes the blocks that made stitches word 13 .. word 13 + word 5 - 1. An empty span changes nothing and
// answers err_chain_broken, as does a span whose end the chain never reaches.
[[nodiscard]] status delete_stitch_range();

// The movement before stitch n (the nearest stitch or feed record before it) becomes one block whose step is
// its own step plus `move`; the other blocks from that movement up to n go, function codes among them, while
// '*' blocks stay. The records' owners are kept true for a second call in the same edit. err_not_found when
// no movement precedes n, err_chain_broken when the blocks between the two split points cannot be walked,
// err_coordinate_overflow when the new step leaves 16 bits; every failure of a split, an encode or an insert
// passes up.
[[nodiscard]] status shift_stitch_point(int n, vec move);

} // namespace sc
