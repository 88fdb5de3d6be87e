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
inline constexpr int run_step_limit = 4000;    // entries a division may bring the list to
inline constexpr int line_zigzag_limit = 2048; // divisions refused in a zigzag along one move

// The whole list; a shape overwrites it from entry 0 and callers keep their own count.
std::span<vec, step_list_capacity> step_list();
inline std::span<const vec> steps_up_to(int count) { return step_list().first(static_cast<std::size_t>(count)); }

// Appends the division of `move` at `count`, the steps adding up to the move exactly; zero steps are left
// out. Fails with err_too_many_steps, appending nothing, when the list would pass run_step_limit, and with
// err_stitch_too_short for a pitch below 1.
[[nodiscard]] status divide_move_into_steps(std::uint8_t code, std::int16_t pitch, vec move, std::int16_t& count);
// The division of `move` on an empty list: the number of steps.
[[nodiscard]] result<std::int16_t> divide_move(std::uint8_t code, std::int16_t pitch, vec move);

// One-sided zigzag (types 0 and 1: out to the side and back, 2n steps) and centred zigzag (types 2 and 3:
// from side to side across the line, 2n + 1 steps) along one move, appended at `count`. Fail with
// err_stitch_too_short for a zigzag pitch below 1, err_too_many_steps for line_zigzag_limit divisions or
// more or a full list, err_chain_broken for a zero move.
[[nodiscard]] status side_stitch_line_steps(std::int16_t width, std::int16_t zigzag_pitch, vec move,
                                            std::int16_t& count);
[[nodiscard]] status zigzag_line_steps(std::int16_t width, std::int16_t zigzag_pitch, vec move, std::int16_t& count);

enum class turn : std::uint8_t { counter_clockwise, clockwise };
// n rotation steps from `start` about the centre by `angle` radians each, the last closing on `end`.
// Writes the list from entry 0; answers n. err_too_many_steps for n of step_list_capacity or more,
// err_failed for n below 1.
[[nodiscard]] result<std::int16_t> arc_steps(turn direction, std::int16_t n, double centre_x, double centre_y,
                                             double angle, vec start, vec end);

vec sum_steps_range(int first, int last);  // entries first..last inclusive
vec sum_points_range(int first, int last); // point-list pairs first..last inclusive

inline constexpr int closed_shape_tolerance = 5;
// A multi-point shape whose moves sum to less than the tolerance in |x| + |y| is closed.
bool is_polyline_closed(vec sum, std::int16_t count);

// The first record of the feed run that stands directly before stitch n (n when record n - 1 is no feed).
// While the correspondence table is in use the run holds only feeds of record n - 1's owner.
[[nodiscard]] result<int> feed_run_start(int n);

// True when the feed run that begins at stitch `first` stands behind an automatic code 2, which goes with
// the run when the run comes out empty. Records 0 and 1 never count.
bool code2_before_feed_run(int first);

enum class feed_merge : std::int16_t { in_place = 0, at_anchor = 1 };
// Writes a feed of `move` ending at stitch n, merged with the feed run before n (feed_run_start) into one
// run of steps of at most 120 that keeps the owner of the feeds it replaces; a code 2 comes first when the
// machine is sewing before n.
// In place: the run replaces the old feeds; a run that sums to zero leaves no feed and takes the code-2
// record in front of it along. Answers the next free stitch number. Meant for n at the end of the list.
// At the anchor: the run is written from `anchor` on and nothing before it changes; the caller moves it
// over the replaced records itself (and drops a code-2 record before a run that came out empty). Answers
// the number of records written.
[[nodiscard]] result<std::int16_t> insert_feed_merged(vec move, stitch_no n, stitch_no anchor, feed_merge mode);

} // namespace sc
