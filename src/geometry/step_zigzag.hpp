// Zigzag over the step list: the curve generators divide their shape into straight steps, one owner record
// per step, and a zigzag shape then has the list rewritten in place, every step bent through side points.
// Since the steps change number, the owner of every new step is worked out again from the shape's corners.
#pragma once

#include "store/host.hpp"
#include "store/result.hpp"

#include <cstdint>

namespace sc {

inline constexpr int side_zigzag_step_limit = 2048;    // steps refused: the doubled list would not fit
inline constexpr int centred_zigzag_step_limit = 1024; // the same for the quartered list

// The step list holds `count` steps whose owners are correspondence records base .. base + count - 1;
// record base - 1 names the owner of what comes before the shape. `width` is signed: positive puts the
// (first) side point on the right of the direction of travel. The shape's corners are the point-list
// vectors from pair `first_point` on; `owner0` owned the shape's first step.
//
// One-sided: every step becomes two, through one side point; answers the new count, 2 * count.
// Fails with err_step_list_full (nothing changed), err_stitch_index when the new records would pass the
// stitch capacity (the list is then already rewritten), err_failed when the chain from owner0 does not reach
// a step's owner, or the error of a correspondence write.
[[nodiscard]] result<std::int16_t> make_side_zigzag(stitch_no base, std::int16_t first_point, std::int16_t width,
                                                    std::int16_t count, block_no owner0);
// Centred: every step gets a side point on each side, alternately right and left; answers 2 * count + 1
// (0 for an empty list). Fails as make_side_zigzag does; the list is then already quartered.
[[nodiscard]] result<std::int16_t> make_centred_zigzag(stitch_no base, std::int16_t first_point, std::int16_t width,
                                                       std::int16_t count, block_no owner0);

// Whether x lies in the half-open span from a towards b: a <= x < b, or b < x <= a; never when a = b.
// The owner passes ask it of corners and of the stitches' extents.
bool value_between(std::int16_t a, std::int16_t b, std::int16_t x);

// Zigzag types 2 and 3 are centred, the others one-sided.
constexpr bool is_centred_zigzag(std::uint16_t zigzag_type) { return zigzag_type == 2 || zigzag_type == 3; }

// Empties the quarter-step owner table (part of the curve work tables that bind clears).
void clear_substep_owner_table();

} // namespace sc
