// Splitting a smooth curve at a stitch. A curve point cannot be cut in two, because a new point bends the
// spline; so the one segment that holds the stitch is rebuilt from its stitch records as new curve points
// (or single stitches), the first piece ending exactly where the stitch begins.
#pragma once

#include "store/host.hpp"
#include "store/result.hpp"

namespace sc {

// The split handler of smooth curves (a shape_split_handler, editing/split/shape_splits.hpp). `b` is the
// shape's first point block, `zigzag` its zigzag flag, `n` the stitch that must begin a block of its own.
// Answers the block after which the piece that begins with stitch n is linked; or a result of the shape
// split's common front (split_result_at_shape_start, split_result_not_movement,
// split_result_zigzag_dissolved, split_result_backtack_dissolved), err_chain_broken for a shape whose
// blocks or owners do not fit, err_not_found when a piece cannot be found again, err_block_buffer_full,
// err_point_list_full (a piece would hold 301 points or more) or the error of a record read. A failure
// leaves the chain half rebuilt and the owners partly renumbered, for the edit frame to undo.
[[nodiscard]] result<block_no> split_smooth_curve_shape(bool zigzag, block_no b, int n);

} // namespace sc
