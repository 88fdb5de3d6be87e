// Arcs and circles through three points. The circle state lives here; the handlers hold its centre for
// the passes after a shape's first through `keep_centre_scope`.
#include "geometry/arcs.hpp"

#include "store/codes.hpp"
#include "store/numeric.hpp"
#include "store/stitch_records.hpp"

#include <cmath>

namespace sc {
namespace {

circle_state circle;

// An arc or circle takes fewer than this many whole steps of the angle of its pitch.
constexpr double step_count_limit = 4096.0;

// The angle of p seen from the current centre.
double bearing(vec p) { return std::atan2(p.y - circle.arc_centre_y, p.x - circle.arc_centre_x); }

// The angle from P1 to P3 that passes P2: the counter-clockwise way when P2 lies on it, else the other.
double sweep_through(three_points p) {
    const double from = bearing(p.p1);
    double to_second = bearing(p.p2) - from;
    double to_third = bearing(p.p3) - from;
    if (to_second < 0.0) to_second += full_turn;
    if (to_third < 0.0) to_third += full_turn;
    return to_third > to_second ? to_third : full_turn - to_third;
}

turn current_turn() { return circle.arc_orientation > 0 ? turn::counter_clockwise : turn::clockwise; }

// n rotation steps from `start` as stitch records from stitch `first` on, the last closing exactly on `end`.
status write_rotation(int first, std::uint8_t code_byte, turn direction, step_angle s, vec start, vec end,
                      const quality_data& quality) {
    const rotation rotate(direction, s.angle);
    point_f64 p = as_point_f64(start);
    vec sum;
    for (int i = 0; i < s.n - 1; ++i) {
        const point_f64 q = rotate(p);
        const vec step = chord_step(p, q);
        TRY(write_stitch_record(first + i, code_byte, step, quality));
        sum += step;
        p = q;
    }
    return write_stitch_record(first + s.n - 1, code_byte, end - (start + sum), quality);
}

vec end_point(arc_kind kind, three_points p) { return kind == arc_kind::arc ? p.p3 : p.p1; }

// The turn of the point list's three points, whose sign tells the radial shifts which way is outward.
std::int64_t point_list_turn() {
    const vec to_second{point_at(1).x, point_at(1).y};
    const vec to_third = to_second + vec{point_at(2).x, point_at(2).y};
    return std::int64_t{to_second.x} * to_third.y - std::int64_t{to_third.x} * to_second.y;
}

vec radial_offset_at_point(std::int16_t d, vec p, std::int64_t list_turn) {
    const double r = circle.arc_radius;
    const double ax = std::fabs(p.x - circle.arc_centre_x);
    const double ay = std::fabs(p.y - circle.arc_centre_y);
    vec o{truncate_to_i16(d * ax / r), truncate_to_i16(d * ay / r)};
    if (list_turn < 0) o = -o;
    if (circle.arc_centre_x > p.x) o.x = static_cast<std::int16_t>(-o.x);
    if (circle.arc_centre_y > p.y) o.y = static_cast<std::int16_t>(-o.y);
    return o;
}

// Shifted coordinates must keep the rise of the unshifted ones: rising strictly, or not rising at all.
bool keeps_rise(std::int16_t from, std::int16_t to, std::int16_t shifted_from, std::int16_t shifted_to) {
    return (to > from) == (shifted_to > shifted_from);
}

enum class fold_check : std::uint8_t { off, on };

result<arc_ends> shift_arc_points(std::int16_t d, fold_check check) {
    const vec pair0{point_at(0).x, point_at(0).y};
    const vec pair1{point_at(1).x, point_at(1).y};
    const vec pair2{point_at(2).x, point_at(2).y};
    const std::int64_t list_turn = point_list_turn();

    // The points in the frame of the shape, its start at the origin.
    const vec p2 = pair1;
    const vec p3 = pair1 + pair2;
    const vec s1 = radial_offset_at_point(d, pair0, list_turn);
    const vec s2 = p2 + radial_offset_at_point(d, p2, list_turn);
    const vec s3 = p3 + radial_offset_at_point(d, p3, list_turn);

    if (check == fold_check::on) {
        const vec q1 = pair0;
        const vec q2 = q1 + pair1;
        const vec q3 = q2 + pair2;
        if (!keeps_rise(q1.x, q2.x, s1.x, s2.x) || !keeps_rise(q1.y, q2.y, s1.y, s2.y) ||
            !keeps_rise(q2.x, q3.x, s2.x, s3.x) || !keeps_rise(q2.y, q3.y, s2.y, s3.y))
            return err_offset_arc_folds;
    }
    const vec moves[] = {s1, s2 - s1, s3 - s2};
    for (int i = 0; i < 3; ++i) point_at(i) = {moves[i].x, moves[i].y};
    return arc_ends{s1, s3};
}

} // namespace

circle_state& arc_circle() { return circle; }

three_points arc_points_from_list() {
    const vec p1{point_at(0).x, point_at(0).y};
    const vec p2 = p1 + vec{point_at(1).x, point_at(1).y};
    const vec p3 = p2 + vec{point_at(2).x, point_at(2).y};
    return {p1, p2, p3};
}

rotation::rotation(turn direction, double angle)
    : centre_x_(circle.arc_centre_x),
      centre_y_(circle.arc_centre_y),
      sin_(std::sin(angle)),
      cos_(std::cos(angle)),
      direction_(direction) {}

point_f64 rotation::operator()(point_f64 p) const {
    // Summed from the centre outward, in this order: the last bit of a coordinate can decide its truncation.
    const double rx = p.x - centre_x_;
    const double ry = p.y - centre_y_;
    if (direction_ == turn::counter_clockwise)
        return {centre_x_ + rx * cos_ - ry * sin_, centre_y_ + rx * sin_ + ry * cos_};
    return {centre_x_ + rx * cos_ + ry * sin_, centre_y_ - rx * sin_ + ry * cos_};
}

vec chord_step(point_f64 p, point_f64 q) {
    return {static_cast<std::int16_t>(truncate_to_i32(q.x) - truncate_to_i32(p.x)),
            static_cast<std::int16_t>(truncate_to_i32(q.y) - truncate_to_i32(p.y))};
}

status circumcircle(three_points p, double pitch) {
    const double a = p.p2.x - p.p1.x;
    const double b = p.p2.y - p.p1.y;
    const double c = p.p3.x - p.p1.x;
    const double d = p.p3.y - p.p1.y;
    const double det = 2.0 * (a * d - c * b);
    if (det == 0.0) return err_no_circle;

    // The centre relative to P1.
    const double ux = ((a * a + b * b) * d - (c * c + d * d) * b) / det;
    const double uy = ((c * c + d * d) * a - (a * a + b * b) * c) / det;
    circle.arc_radius = hypot_f64(ux, uy);
    if (pitch > circle.arc_radius) return err_no_circle;

    if (circle.arc_keep_centre) {
        circle.arc_radius = hypot_f64(circle.arc_centre_x - p.p2.x, circle.arc_centre_y - p.p2.y);
    } else {
        circle.arc_centre_x = p.p1.x + ux;
        circle.arc_centre_y = p.p1.y + uy;
    }
    return ok;
}

status circle_and_direction(three_points p, double pitch) {
    TRY(circumcircle(p, pitch));
    if (!circle.arc_keep_centre) {
        circle.arc_orientation =
            std::int64_t{p.p2.x - p.p1.x} * (p.p3.y - p.p1.y) - std::int64_t{p.p3.x - p.p1.x} * (p.p2.y - p.p1.y);
    }
    return ok;
}

result<step_angle> arc_step_angle(arc_kind kind, three_points p, double pitch) {
    const double sweep = kind == arc_kind::arc ? sweep_through(p) : full_turn;
    const double r = circle.arc_radius;
    // The angle whose chord is exactly the pitch.
    const double pitch_angle = std::acos(1.0 - pitch * pitch / (2.0 * r * r));
    const double whole_steps = sweep / pitch_angle;
    // Also refuses a pitch of 0 (infinitely many steps) and a pitch that no chord of the circle reaches.
    if (!(whole_steps < step_count_limit)) return err_too_many_steps;
    const auto n = static_cast<std::int16_t>(truncate_to_i32(whole_steps) + 1);
    return step_angle{sweep / n, n};
}

result<std::int16_t> write_arc_stitches(arc_kind kind, stitch_no n, std::uint8_t type, three_points p, double pitch,
                                        const quality_data& quality) {
    TRY(circle_and_direction(p, pitch));
    const auto s = arc_step_angle(kind, p, pitch);
    if (!s) return s.error();
    const auto code_byte = static_cast<std::uint8_t>(type | code::stitch);
    TRY(write_rotation(n, code_byte, current_turn(), *s, p.p1, end_point(kind, p), quality));
    return s->n;
}

result<std::int16_t> compute_arc_steps(arc_kind kind, three_points p, double pitch) {
    TRY(circle_and_direction(p, pitch));
    const auto s = arc_step_angle(kind, p, pitch);
    if (!s) return s.error();
    return arc_steps(current_turn(), s->n, circle.arc_centre_x, circle.arc_centre_y, s->angle, p.p1,
                     end_point(kind, p));
}

vec arc_radial_offset_at_start(std::int16_t d) {
    const double r = circle.arc_radius;
    const vec o{truncate_to_i16(d * circle.arc_centre_x / r), truncate_to_i16(d * circle.arc_centre_y / r)};
    return point_list_turn() > 0 ? -o : o;
}

result<arc_ends> offset_arc_points_checked(std::int16_t d) { return shift_arc_points(d, fold_check::on); }

void offset_arc_points(std::int16_t d) { static_cast<void>(shift_arc_points(d, fold_check::off)); }

} // namespace sc
