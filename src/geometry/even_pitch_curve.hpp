// The even-pitch curve: a polyline sewn with stitches of one length, every needle point on the polyline at
// the pitch's distance from the one before, so that stitches cut across the corners. The pitch is searched
// near the requested one until the last stitch, which takes up the rest, is as long as the others.
#pragma once

#include "store/host.hpp"
#include "store/result.hpp"

#include <cstdint>

namespace sc {

// Sews one pass of the curve in point-list pairs 0 .. point_count - 1 from stitch `first` on, with records
// of code type + 1. `pitch` is the zigzag pitch when `shape_flags` has the zigzag flag, else the pitch;
// `zigzag_width` is signed (negated by the caller for types 1 and 3). With `owner_stepping` every point
// block owns the steps that end on its segment; without it all steps get the current owner.
// Answers the next stitch number, or err_even_pitch_search when no pitch makes the last stitch fit,
// err_too_many_steps when the walk needs more steps than the list holds, or an error of the zigzag, the
// correspondence writes or the stitch writer.
[[nodiscard]] result<stitch_no> generate_even_curve(std::uint16_t shape_flags, std::uint16_t type, std::int16_t pitch,
                                                    std::uint16_t point_count, stitch_no first,
                                                    std::int16_t zigzag_width, std::uint16_t zigzag_type,
                                                    bool owner_stepping, const quality_data* quality);

} // namespace sc
