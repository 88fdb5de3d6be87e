// Offsets of the shape in the point list: every point moves sideways by an offset width d, a corner by the
// intersection of its two shifted neighbouring lines (the mitre). Pair 0 never moves; the caller feeds to
// the shifted start. Also the reversal of the list for passes sewn backwards, the two save areas that keep
// the unshifted points, and the plain stitching of a polyline. Single precision throughout.
//
// A positive d lies on the right of the direction of travel (x to the right, y up): the offset of a move
// (dx, dy) is (dy, -dx) * d / length.
#pragma once

#include "store/host.hpp"
#include "store/result.hpp"
#include "store/vec.hpp"

#include <cstdint>

namespace sc {

// The offset of `move`, each coordinate truncated toward zero. A zero move has no direction and no
// offset: (0, 0).
vec offset_vector_int(std::int16_t d, vec move);
// The end point of `move` shifted by its offset; a zero move stays (0, 0).
vec offset_end_point(std::int16_t d, vec move);

// The shift of the start point of a closed shape of n pairs: the mitre of its last and first moves.
// err_offset_failed when the shift does not fit 16 bits.
[[nodiscard]] result<vec> offset_closing_corner(std::int16_t d, std::int16_t n);

// Shifts moves 1 .. n - 1 so that every corner takes its mitre and the last point the plain offset of the
// last move; the start is shifted by `start_shift`. A closed shape then needs its last move set to minus
// the sum of the others. err_offset_failed, the list partly shifted, when a mitre does not fit 16 bits.
[[nodiscard]] status offset_polyline_mitre(std::int16_t d, std::int16_t n, vec start_shift);
// The same for an open curve: first keeps the list in save area B, starts from the offset of the first
// move, and cuts the shift of every point whose corner number is 0 to the length |d|.
[[nodiscard]] status offset_polyline_with_corners(std::int16_t d, std::int16_t n);

// Moves 1 .. n - 1 reversed in order and negated: the same path walked backwards from its end.
void reverse_point_list(std::int16_t n);

// Area B belongs to the shape handlers and the section passes, area A to the smooth curve.
enum class point_area : std::uint8_t { a, b };
// Pairs 0 .. n - 1 into or out of an area; n is limited to the point list.
void save_points(point_area area, std::int16_t n);
void restore_points(point_area area, std::int16_t n);

// Sews moves 1 .. n - 1 as straight lines at `pitch` from stitch `first` on; with `step_owners` the current
// owner steps forward after each move and back once at the end. Answers the next stitch number (`first`
// when there is no move), or the first negative code.
[[nodiscard]] result<stitch_no> stitch_polyline_points(std::uint16_t pitch, std::int16_t n, stitch_no first,
                                                       std::uint8_t type, bool step_owners,
                                                       const quality_data& quality);

} // namespace sc
