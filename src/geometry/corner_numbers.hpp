// The corner numbers of the shape being sewn: one entry per point-list pair, 1, 2, 3 ... in order on the
// corner points of a smooth curve, polyline or even-pitch curve, 0 on smooth points. Regeneration numbers
// the points as it collects them; the smooth curve is cut at the corners and the offsets keep them sharp.
#pragma once

#include "store/host.hpp"

#include <cstdint>
#include <span>

namespace sc {

inline constexpr int corner_number_capacity = point_capacity;

std::span<std::int16_t, corner_number_capacity> corner_numbers();

// Every entry 0 and the numbering starts again from 1.
void clear_corner_numbers();

// Gives point `index` the next corner number when it is a corner point, else 0. An index outside the
// table is ignored.
void number_corner_point(int index, bool is_corner);

// Reverses entries 0 .. n - 1, as the points are reversed for a pass sewn backwards, and numbers the
// corners 1, 2, 3 ... again in their new order.
void reverse_corner_numbers(std::int16_t n);

} // namespace sc
