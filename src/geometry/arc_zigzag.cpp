// Zigzag along arcs and circles. Each chord of the curve is split at a side point: the chord's middle moved
// by the width along the radius through it, toward the centre for a positive width as the generators pass
// it (their signs put a positive zigzag width on the right of travel).
//
//   one-sided:  curve -> side -> curve -> side -> ...            2 records per chord
//   centred:    curve -> side -> side -> ... -> side -> curve    each record crosses the curve once
#include "geometry/arc_zigzag.hpp"

#include "store/codes.hpp"
#include "store/numeric.hpp"
#include "store/stitch_records.hpp"

namespace sc {
namespace {

float as_f32(std::int16_t v) { return static_cast<float>(v); }
std::int16_t negated(std::int16_t v) { return static_cast<std::int16_t>(-v); }

point_f64 chord_middle(point_f64 p, vec step) { return {p.x + step.x / 2.0, p.y + step.y / 2.0}; }

// The side point of the chord `step` whose middle is `middle`, relative to that middle.
result<point_f64> chord_side_offset(std::int16_t w, turn direction, point_f64 middle, vec step) {
    if (step.is_zero()) return err_zero_chord_step;
    const circle_state& c = arc_circle();
    const double ddx = middle.x - c.arc_centre_x;
    const double ddy = middle.y - c.arc_centre_y;
    if (ddy == 0.0 || ddx == 0.0) {
        // On an axis through the centre the radius is the chord's perpendicular.
        const double length = hypot_f64(step.x, step.y);
        const int toward = direction == turn::counter_clockwise ? -w : w;
        const double f = static_cast<double>(toward) / static_cast<double>(length);
        return point_f64{step.y * f, step.x * f};
    }
    const double ratio = -ddx / ddy;
    const double q = ratio * ratio;
    float s = sqrt_f32(static_cast<float>(q / (q + 1.0)));
    if (ddx > 0.0) s = -s;
    const auto kx = double{as_f32(w) * s};
    return point_f64{kx, -ddy * kx / ddx};
}

struct split_step {
    vec to_side;   // from the curve point to the side point
    vec from_side; // from the side point on to the next curve point
};

split_step split_step_at_side_point(vec step, point_f64 k) {
    const vec a{truncate_to_i16(step.x / 2.0 + k.x), truncate_to_i16(step.y / 2.0 - k.y)};
    return {a, step - a};
}

struct zigzag_run {
    stitch_no first;
    std::uint8_t code_byte;
    const quality_data& quality;
    std::int16_t count = 0;

    status write(vec move) {
        TRY(write_stitch_record(first + count, code_byte, move, quality));
        ++count;
        return ok;
    }
};

// One-sided: every chord to the side point and back onto the curve; 2n records.
result<std::int16_t> arc_side_stitch(zigzag_run run, turn direction, step_angle s, vec start, vec end, std::int16_t w) {
    const std::int16_t toward = direction == turn::counter_clockwise ? negated(w) : w;
    const rotation rotate(direction, s.angle);
    point_f64 p = as_point_f64(start);
    vec sum;
    for (int i = 0; i < s.n; ++i) {
        const bool last = i == s.n - 1;
        const point_f64 q = last ? p : rotate(p);
        const vec step = last ? end - (sum + start) : chord_step(p, q);
        const auto k = chord_side_offset(toward, direction, chord_middle(p, step), step);
        if (!k) return k.error();
        const split_step parts = split_step_at_side_point(step, *k);
        TRY(run.write(parts.to_side));
        TRY(run.write(parts.from_side));
        sum += step;
        p = q;
    }
    return run.count;
}

// Centred: n substeps with side points alternating across the curve, each record running from one side
// point straight to the next; n + 1 records.
result<std::int16_t> arc_zigzag_centred(zigzag_run run, turn direction, step_angle s, vec start, vec end,
                                        std::int16_t h) {
    const std::int16_t first_side = direction == turn::counter_clockwise ? negated(h) : h;
    const rotation rotate(direction, s.angle);
    point_f64 p = as_point_f64(start);
    vec carry; // from the last side point on to the curve
    vec sum;   // of the records written
    for (int i = 1; i <= s.n; ++i) {
        const bool last = i == s.n;
        const point_f64 q = last ? p : rotate(p);
        const vec step = last ? end - (sum + carry + start) : chord_step(p, q);
        const std::int16_t w = i % 2 == 1 ? first_side : negated(first_side);
        const auto k = chord_side_offset(w, direction, chord_middle(p, step), step);
        if (!k) return k.error();
        const split_step parts = split_step_at_side_point(step, *k);
        const vec record = parts.to_side + carry;
        TRY(run.write(record));
        sum += record;
        carry = parts.from_side;
        p = q;
    }
    TRY(run.write(carry));
    return run.count;
}

bool is_centred(std::int16_t zigzag_type) {
    return zigzag_type == arc_zigzag_type::centred_right_first || zigzag_type == arc_zigzag_type::centred_left_first;
}

} // namespace

result<std::int16_t> write_arc_zigzag(arc_kind kind, stitch_no n, std::uint8_t type, three_points p,
                                      std::int16_t zigzag_type, double zigzag_pitch, std::int16_t width,
                                      const quality_data& quality) {
    TRY(circle_and_direction(p, zigzag_pitch));
    auto s = arc_step_angle(kind, p, zigzag_pitch);
    if (!s) return s.error();
    const turn direction = arc_circle().arc_orientation > 0 ? turn::counter_clockwise : turn::clockwise;
    const vec end = kind == arc_kind::arc ? p.p3 : p.p1;
    const zigzag_run run{n, static_cast<std::uint8_t>(type | code::stitch), quality};
    if (is_centred(zigzag_type)) {
        // Every step of the pitch is sewn as two substeps, one side point each, half the width out.
        const step_angle halves{s->angle / 2.0, static_cast<std::int16_t>(s->n * 2)};
        const std::int16_t w = zigzag_type == arc_zigzag_type::centred_left_first ? negated(width) : width;
        return arc_zigzag_centred(run, direction, halves, p.p1, end, static_cast<std::int16_t>(w / 2));
    }
    const std::int16_t w = zigzag_type == arc_zigzag_type::left_of_travel ? negated(width) : width;
    return arc_side_stitch(run, direction, *s, p.p1, end, w);
}

} // namespace sc
