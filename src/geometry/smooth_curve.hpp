// The smooth curve: the shape is cut into pieces at its corner points, a cubic spline parameterised by chord
// length runs through each piece, and the piece is walked so that every stitch is a chord of one even pitch.
// With owner marking every stitch names the point block it passed.
#pragma once

#include "store/host.hpp"
#include "store/result.hpp"

#include <cstdint>

namespace sc {

// Sews one pass of the curve in point-list pairs 0 .. point_count - 1 (pair 0 the origin) from stitch
// `first` on, with records of code type + 1. `pitch` is the zigzag pitch when `shape_flags` has the zigzag
// flag; `zigzag_width` is signed. `closed`: the path returns to its start, so a curve without corners keeps
// its tangents through the closing point. `mark`: owner marking on (the first pass), which leaves the owner
// register advanced over the shape's nodes; without it every record takes the owner current at the start.
// Answers the next stitch number, or err_float_range (a zero derivative, a pitch of 0, a chord search that
// does not settle), err_step_list_full, err_stitch_index, err_code6_not_after_feed (the owner register went
// bad during marking) or an error of the zigzag, the correspondence writes or the stitch writer. The point
// list is left as it was.
[[nodiscard]] result<stitch_no> generate_smooth_curve(std::uint16_t shape_flags, std::uint16_t type, std::int16_t pitch,
                                                      std::int16_t point_count, stitch_no first,
                                                      std::int16_t zigzag_width, std::uint16_t zigzag_type, bool closed,
                                                      bool mark, const quality_data* quality);

// err_offset_failed when point-list pair 1 is (0, 0): an offset curve must not start with a zero vector.
[[nodiscard]] status check_first_vector_nonzero();

// Zeroes the spline and chord work tables and the quarter-step owner table; every bind runs it.
void clear_curve_work_tables();

} // namespace sc
