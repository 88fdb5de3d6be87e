// Edits of a stitch range, header word 13 up to header word 14 (exclusive): the range is replaced by one new
// shape through the points the host entered (pairs 1 .. word 4 - 1 of the point list), or it is moved by
// pair 1 while the pattern around it stays where it was. Each operation opens and closes its own edit frame,
// so a failure leaves the chain as it was; the command frame around it restores the stitch list.
//
// Every operation answers 0 or a negative internal code. A range that is empty or leaves the stitch list is
// refused before anything changes: err_not_found when it is empty, err_failed for a negative start,
// err_stitch_index for an end beyond the stitch count. A step that would leave 16 bits, for a new shape's last
// point, a movement that takes the move or the move given back, is refused with err_coordinate_overflow
// rather than wrapped.
#pragma once

#include "store/result.hpp"

namespace sc {

// The new shapes take the speed bits and the attributes of the range's first record and the pitch of header
// word 6. The step of the last point makes the shape end where the range ended.
//
// One straight line.
[[nodiscard]] status range_to_line();
// One zigzag line with its trailer: zigzag type word 12, width word 11, pitch word 6.
[[nodiscard]] status range_to_zigzag();
// An arc through pair 1.
[[nodiscard]] status range_to_arc();
// A polyline, or a smooth curve, through pairs 1 .. word 4 - 1; with word 4 below 2 only its end point.
[[nodiscard]] status range_to_polyline();
[[nodiscard]] status range_to_smooth_curve();
// Feeds through pairs 1 .. word 4 - 1 and on to the range's end, behind a code 2 when the machine is sewing
// there and the block before is no code 20.
[[nodiscard]] status range_to_feed();

// Moves the range by pair 1: the movement before the range takes the move, the first movement after it gives
// it back, so that nothing else moves. A movement that cannot take it (a point of a section, or of a circle,
// which would only be deformed) gets a straight line beside it instead; with no movement before the range a
// feed carries the move. A range reaching the end of the stitch list changes only at its start. Sets
// selected_block() to the first stitch of the shape before the range.
[[nodiscard]] status move_range();
// Moves the range by pair 1 with a straight line to it and one back after it. Sets selected_block() to
// word 13 - 1 (0 when word 13 is 0).
[[nodiscard]] status move_range_with_lines();

} // namespace sc
