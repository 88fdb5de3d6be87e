// The shape-sewing handlers: one per shape letter and family of sewing modes. A handler sews the shape in
// the point list into the stitch list from the stitch count on (one pass, several offset passes joined by
// stitches or feeds, or one shifted pass after a lead-in feed), finishes each pass with its back-tacks and
// overlap, and on success advances the stitch count.
#pragma once

#include "geometry/shape_params.hpp"
#include "store/host.hpp"
#include "store/result.hpp"
#include "store/vec.hpp"

#include <cstdint>

namespace sc {

using shape_handler = status (*)(const stParaQU& shape);

// Pair k of the point list, the handlers' work area, as a move.
inline vec point_move(int k) {
    const point& p = point_at(k);
    return {p.x, p.y};
}
inline void set_point_move(int k, vec v) { point_at(k) = {v.x, v.y}; }

// Modes 1, 's' and 't': one pass, or several passes each one offset width further out.
[[nodiscard]] status sew_line(const stParaQU& shape);
[[nodiscard]] status sew_polyline(const stParaQU& shape);
[[nodiscard]] status sew_smooth_curve(const stParaQU& shape);
[[nodiscard]] status sew_even_curve(const stParaQU& shape);
[[nodiscard]] status sew_arc(const stParaQU& shape);
[[nodiscard]] status sew_circle(const stParaQU& shape);

// Mode 'u': one pass shifted by the offset width after a lead-in feed.
[[nodiscard]] status sew_line_offset(const stParaQU& shape);
[[nodiscard]] status sew_polyline_offset(const stParaQU& shape);
[[nodiscard]] status sew_smooth_curve_offset(const stParaQU& shape);
[[nodiscard]] status sew_even_curve_offset(const stParaQU& shape);
[[nodiscard]] status sew_arc_offset(const stParaQU& shape);
[[nodiscard]] status sew_circle_offset(const stParaQU& shape);

// Joins two passes by `move`: stitches at `pitch` for code 1, else a feed run in steps of at most
// `feed_limit` after an automatic code 2. Answers the next free stitch number.
[[nodiscard]] result<stitch_no> insert_connection(vec move, std::uint8_t code, std::int16_t pitch,
                                                  std::int16_t feed_limit, std::uint16_t type, stitch_no n,
                                                  const quality_data* quality);

} // namespace sc
