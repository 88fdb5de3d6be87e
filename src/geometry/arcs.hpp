// Arcs and circles through three points: the circle through them, the direction of travel, the division
// of the arc or of the whole circle into equal angular steps whose chord is no longer than the pitch, and
// the radial shift of the three points by an offset width. Double precision; every conversion back to a
// coordinate truncates toward zero.
//
// An arc runs from P1 through P2 to P3; a circle runs through all three and closes at P1. During
// regeneration P1 is the origin, so a shape is worked in its own frame.
#pragma once

#include "geometry/step_list.hpp"
#include "store/host.hpp"
#include "store/result.hpp"
#include "store/vec.hpp"

#include <cstdint>

namespace sc {

enum class arc_kind : std::uint8_t { arc, circle };

// A whole turn, in radians.
inline constexpr double full_turn = 6.283185307179586;

struct three_points {
    vec p1;
    vec p2;
    vec p3;
};

// P1 = pair 0, P2 = P1 + pair 1, P3 = P2 + pair 2 of the point list.
three_points arc_points_from_list();

// The circle of the shape being sewn, shared by the arc generators, the arc zigzag and the arc and circle
// handlers, which keep the first pass's centre and direction for the passes after it.
struct circle_state {
    double arc_centre_x = 0.0;
    double arc_centre_y = 0.0;
    double arc_radius = 0.0;
    // (x2 - x1)(y3 - y1) - (x3 - x1)(y2 - y1) of the last points taken outside keep-centre mode:
    // positive turns counter-clockwise, negative clockwise. 64 bits, so that no three points overflow it.
    std::int64_t arc_orientation = 0;
    // Set: the centre and orientation stay as they are and only the radius is taken anew, from P2.
    bool arc_keep_centre = false;
};
circle_state& arc_circle();

// Keep-centre mode for the lifetime of a handler: it starts off, `hold()` enters it for the later passes,
// and every way out of the scope leaves it off again, so no shape inherits another's centre.
class [[nodiscard]] keep_centre_scope {
  public:
    keep_centre_scope() : circle_(arc_circle()) { circle_.arc_keep_centre = false; }
    ~keep_centre_scope() { circle_.arc_keep_centre = false; }
    keep_centre_scope(const keep_centre_scope&) = delete;
    keep_centre_scope& operator=(const keep_centre_scope&) = delete;
    keep_centre_scope(keep_centre_scope&&) = delete;
    keep_centre_scope& operator=(keep_centre_scope&&) = delete;

    void hold() { circle_.arc_keep_centre = true; }
    void release() { circle_.arc_keep_centre = false; }

  private:
    circle_state& circle_;
};

// The circle through the three points into the circle state. err_no_circle, the state unchanged, for
// collinear or coincident points; err_no_circle, only the radius overwritten, when the pitch exceeds the
// radius. In keep-centre mode the radius is the distance of P2 from the kept centre.
[[nodiscard]] status circumcircle(three_points p, double pitch);
// `circumcircle`, then the orientation of the points unless the centre is kept.
[[nodiscard]] status circle_and_direction(three_points p, double pitch);

// The division of the arc from P1 through P2 to P3 (of the whole circle) on the current circle into n
// equal steps of `angle` radians, every chord shorter than the pitch. err_too_many_steps for 4096 or more
// whole steps of the pitch, or when no step angle exists.
struct step_angle {
    double angle = 0.0;
    std::int16_t n = 0;
};
[[nodiscard]] result<step_angle> arc_step_angle(arc_kind kind, three_points p, double pitch);

// The arc or circle as stitch records of code byte type | 1 from stitch n on, adding up to P3 - P1 (a
// circle to zero). Answers the number of records written, or the first negative code; records written
// before a failed write stay.
[[nodiscard]] result<std::int16_t> write_arc_stitches(arc_kind kind, stitch_no n, std::uint8_t type, three_points p,
                                                      double pitch, const quality_data& quality);
// The same steps into the step list from entry 0; answers their count.
[[nodiscard]] result<std::int16_t> compute_arc_steps(arc_kind kind, three_points p, double pitch);

// The radial shift by d of the start point (the origin) on the current circle: a positive d moves it to
// the right of the direction of travel, outward on a counter-clockwise arc and inward on a clockwise one.
vec arc_radial_offset_at_start(std::int16_t d);

// Moves the three points of the point list radially by d on the current circle (the caller has run
// `circle_and_direction` on the unshifted points). The checked form refuses, with the list unchanged,
// points that would pass a neighbour in x or y (err_offset_arc_folds), and answers the shifted start and
// end points.
struct arc_ends {
    vec start;
    vec end;
};
[[nodiscard]] result<arc_ends> offset_arc_points_checked(std::int16_t d);
void offset_arc_points(std::int16_t d);

// A point of the curve in double precision, as the generators carry it between steps.
struct point_f64 {
    double x = 0.0;
    double y = 0.0;
};
inline point_f64 as_point_f64(vec v) { return {static_cast<double>(v.x), static_cast<double>(v.y)}; }

// Turning by one step angle about the current circle's centre; shared with the arc zigzag.
class rotation {
  public:
    rotation(turn direction, double angle);
    point_f64 operator()(point_f64 p) const;

  private:
    double centre_x_;
    double centre_y_;
    double sin_;
    double cos_;
    turn direction_;
};

// The chord of one step from p to q as the records move: each end truncated toward zero, then subtracted.
vec chord_step(point_f64 p, point_f64 q);

} // namespace sc
