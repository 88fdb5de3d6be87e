// Reversing a stitch range, and joining a move in front of it or behind it: the workers of tkx_direcchng,
// tkx_maetunagi and tkx_usrtunagi. The range is stitches header word 13 up to word 14 - 1. Each worker runs
// inside the edit frame its command opens; a failure leaves the chain for that frame to restore.
#pragma once

#include "store/result.hpp"
#include "store/vec.hpp"

namespace sc {

// The range sewn from its end back to its start, every stitch a one-stitch line, while what lies before and
// after it keeps its place: the feed block directly before the range becomes one feed from where it began to
// the range's end, and the feed block directly behind it one feed from its start, now reached, to where that
// block ended; feeds further out keep their blocks. Code 7 and code 19
// records of the range are dropped, and so are its pending-value blocks; a code 2 stays only when a stitch
// follows it; an end code of the range ends the pattern again. err_failed for a negative start,
// err_stitch_index for an end beyond the stitch count, err_not_found for an empty range; else a split's or an
// insertion's code.
[[nodiscard]] status reverse_range();

// `move` joined in front of stitch word 13 (join_before_range) or behind stitch word 14 - 1
// (join_after_range). Word 8 chooses the join: 0 merges it into the neighbouring movement or sews it like
// that neighbour, 1 makes it a stitch, any other value a feed. Word 9 chooses how: 0 a new block with the
// neighbouring stitch block's attributes, else the move merged into the neighbouring point of the shape,
// which is deleted when the move cancels it (the whole shape when it was its only point); 2 besides makes
// the new or merged block one stitch long, -55 for a move longer than the maximum stitch length then. A point
// of a multi-point shape keeps its shape's pitch, and a circle never takes a merged move: a new block carries
// it. A join at the end of the pattern goes in front of the end block.
//
// Before the range an origin mark that stands ahead of its first movement turns the join into a feed behind
// the mark, and word 8 reads 3 afterwards.
[[nodiscard]] status join_before_range(vec move);
// Behind the range, with nothing but function codes following, a join of word 8 = 0 is a feed when the
// range ends feeding and nothing when it ends sewing. Answers whether the join was inserted as a feed.
[[nodiscard]] result<bool> join_after_range(vec move);

} // namespace sc
