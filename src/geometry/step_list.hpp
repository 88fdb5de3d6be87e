// The step list: every generator computes a shape as a list of relative moves first, and the run writers
// turn the list into stitch records afterwards. Divisions, zigzags of a straight move and the rotation
// steps of arcs fill it; `insert_feed_merged` writes a feed merged with the feeds before it.
#pragma once

#include "store/host.hpp"
#include "store/result.hpp"
#include "store/vec.hpp"

#include <cstdint>
#include <span>

namespace sc {

inline constexpr int step_list_capacity = 4096;
inline constexpr int run_step_limit = 4000;     // entries a division may bring the list to
inline constexpr int line_zigzag_limit = 2048;  // divisions refused in a zigzag along one move

// The whole list; a shape overwrites it from entry 0 and callers keep their own count.
std::span<vec, step_list_capacity> step_list();
inline std::span<const vec> steps_up_to(int count) { return step_list().first(static_cast<std::size_t>(count)); }

struct step_division {
    float step_x;
    float step_y;
    std::int16_t count;
};
// How many steps a move gets at `pitch`, and their size; `code` (a record code byte) sets the step limit.
step_division compute_step_division(std::uint8_t code, std::int16_t pitch, vec move);

// Appends the division of `move` at `count`, the steps adding up to the move exactly; zero steps are left
// out. Fails with err_too_many_steps, appending nothing, when the list would pass run_step_limit.
[[nodiscard]] status divide_move_into_steps(std::uint8_t code, std::int16_t pitch, vec move, std::int16_t& count);
// The division of `move` on an empty list: the number of steps.
[[nodiscard]] result<std::int16_t> divide_move(std::uint8_t code, std::int16_t pitch, vec move);

[[nodiscard]] result<vecf> perpendicular_vector(std::int16_t width, vec move);
[[nodiscard]] status append_side_point_steps(vecf offset, vec step, std::int16_t& count);
void merge_last_steps(std::int16_t& count);
// One-sided zigzag (types 0 and 1) and centred zigzag (types 2 and 3) along one move.
[[nodiscard]] status side_stitch_line_steps(std::int16_t width, std::int16_t zigzag_pitch, vec move,
                                            std::int16_t& count);
[[nodiscard]] status zigzag_line_steps(std::int16_t width, std::int16_t zigzag_pitch, vec move, std::int16_t& count);

enum class turn : std::uint8_t { counter_clockwise, clockwise };
// n rotation steps from `start` about `centre` by `angle` radians each, the last closing on `end`.
// Writes the list from entry 0; answers n.
[[nodiscard]] result<std::int16_t> arc_steps(turn direction, std::int16_t n, vec centre, double angle, vec start,
                                             vec end);

vec sum_steps_range(int first, int last);  // entries first..last inclusive
vec sum_points_range(int first, int last); // point-list pairs first..last inclusive

inline constexpr int closed_shape_tolerance = 5;
// A multi-point shape whose moves sum to less than the tolerance in |x| + |y| is closed.
bool is_polyline_closed(vec sum, std::int16_t count);

enum class feed_merge : std::int16_t { in_place = 0, at_anchor = 1 };
// Writes a feed of `move` ending at stitch n, merged with the feed run before n. In place: answers the next
// free stitch number; at the anchor: the number of records written there.
[[nodiscard]] result<std::int16_t> insert_feed_merged(vec move, stitch_no n, stitch_no anchor, feed_merge mode);

} // namespace sc
