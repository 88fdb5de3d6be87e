// Zigzag along an arc or a circle through the three points: every stitch runs from the curve to a side
// point beside it and on, one-sided (types 0 and 1) or alternating across the curve (types 2 and 3). The
// records are written straight into the stitch list; the circle, direction and step angle are the arc's,
// computed at the zigzag pitch.
#pragma once

#include "geometry/arcs.hpp"
#include "store/host.hpp"
#include "store/result.hpp"

#include <cstdint>

namespace sc {

// Zigzag types; any other value sews as right_of_travel.
namespace arc_zigzag_type {
inline constexpr std::int16_t right_of_travel = 0;
inline constexpr std::int16_t left_of_travel = 1;
inline constexpr std::int16_t centred_right_first = 2;
inline constexpr std::int16_t centred_left_first = 3;
} // namespace arc_zigzag_type

// Records of code byte type | 1 from stitch n on, adding up to P3 - P1 (a circle to zero): 2n one-sided,
// 2n + 1 centred, for n steps of the pitch. The side of a positive width is the right of travel; a
// centred zigzag goes half the width (truncated) to each side. Answers the number of records, or
// err_no_circle, err_too_many_steps, err_zero_chord_step (a step of the curve truncates to nothing) or a
// write's code; records written before a failure stay.
[[nodiscard]] result<std::int16_t> write_arc_zigzag(arc_kind kind, stitch_no n, std::uint8_t type, three_points p,
                                                    std::int16_t zigzag_type, double zigzag_pitch, std::int16_t width,
                                                    const quality_data& quality);

} // namespace sc
