// Point-list offsets. A corner between an incoming move u and an outgoing move v shifts to where the two
// lines, each moved by d, cross:
//
//        shifted v  /
//                  /
//     ------------x   <- the corner's shift, the mitre
//     shifted u   |
//     ------------+   <- the corner
//
// Each move k is then rewritten as itself plus the shift of its end minus the shift of its start.
#include "geometry/point_offsets.hpp"

#include "geometry/corner_numbers.hpp"
#include "geometry/step_list.hpp"
#include "store/codes.hpp"
#include "store/correspondence.hpp"
#include "store/numeric.hpp"
#include "store/stitch_runs.hpp"

#include <algorithm>
#include <cmath>

namespace sc {
namespace {

point saved_a[point_capacity];
point saved_b[point_capacity];

int clamp_count(std::int16_t n) { return std::clamp<int>(n, 0, point_capacity); }

vec pair(int k) { return {point_at(k).x, point_at(k).y}; }
void set_pair(int k, vec v) { point_at(k) = {v.x, v.y}; }

float as_f32(std::int16_t v) { return static_cast<float>(v); }

// The offset of a move in single precision; false, `out` untouched, for a zero move.
bool offset_of(std::int16_t d, vec move, vecf& out) {
    const float x = as_f32(move.x);
    const float y = as_f32(move.y);
    const float length = hypot_f32(x, y);
    if (length == 0.0f) return false;
    out = {(y / length) * as_f32(d), 0.0f - (x / length) * as_f32(d)};
    return true;
}

// A shift in machine units; one that does not fit 16 bits (or is no number) refuses the shape.
result<std::int16_t> fit(float v) {
    const std::int32_t t = truncate_to_i32(v);
    if (t < INT16_MIN || t > INT16_MAX) return err_offset_failed;
    return static_cast<std::int16_t>(t);
}
result<vec> fit(float x, float y) {
    const auto fx = fit(x);
    if (!fx) return fx.error();
    const auto fy = fit(y);
    if (!fy) return fy.error();
    return vec{*fx, *fy};
}

// The offsets of the moves met along the path. A zero move has none and takes the offset computed before.
class offset_tracker {
  public:
    offset_tracker(std::int16_t d, vecf before) : d_(d), last_(before) {}
    vecf of(vec move) {
        offset_of(d_, move, last_);
        return last_;
    }
    vecf last() const { return last_; }

  private:
    std::int16_t d_;
    vecf last_;
};

// Where a corner with a vertical outgoing move takes the x of its height from: the unrounded offset in the
// polyline passes, the truncated one at the closing corner.
enum class vertical_exit : std::uint8_t { unrounded_x, truncated_x };

float slope(vec m) { return as_f32(m.y) / as_f32(m.x); }
// Where the line through `offset` with slope m crosses x = 0.
float intercept(vecf offset, float m) { return offset.y - m * offset.x; }

result<vec> corner_shift(vec u, vec v, offset_tracker& offsets, vertical_exit exit) {
    const vecf ou = offsets.of(u);
    if (u.x == 0 && v.x == 0) return fit(ou.x, 0.0f);
    const vecf ov = offsets.of(v);
    if (u.x == 0) {
        const auto x = fit(ou.x);
        if (!x) return x.error();
        const float mv = slope(v);
        return fit(as_f32(*x), as_f32(*x) * mv + intercept(ov, mv));
    }
    const float mu = slope(u);
    const float bu = intercept(ou, mu);
    if (v.x == 0) {
        const auto x = fit(ov.x);
        if (!x) return x.error();
        const float at = exit == vertical_exit::unrounded_x ? ov.x : as_f32(*x);
        return fit(as_f32(*x), at * mu + bu);
    }
    const float mv = slope(v);
    if (mu == mv) return fit(ov.x, ov.y); // parallel, or turned right back
    const float xi = (intercept(ov, mv) - bu) / (mu - mv);
    return fit(xi, xi * mu + bu);
}

// A smooth point keeps the direction of its mitre but moves only |d|.
result<vec> cut_to_width(vec shift, std::int16_t d) {
    const float x = as_f32(shift.x);
    const float y = as_f32(shift.y);
    const float f = std::fabs(as_f32(d)) / hypot_f32(x, y);
    return fit(x * f, y * f);
}

enum class smooth_points : std::uint8_t { mitred, cut };

status shift_polyline(std::int16_t d, std::int16_t n, vec start_shift, vecf before, smooth_points smooth) {
    const int count = clamp_count(n);
    if (count < 2) return ok;
    offset_tracker offsets(d, before);
    vec previous = start_shift;
    for (int k = 1; k <= count - 2; ++k) {
        auto shift = corner_shift(pair(k), pair(k + 1), offsets, vertical_exit::unrounded_x);
        if (!shift) return shift.error();
        if (smooth == smooth_points::cut && corner_numbers()[static_cast<std::size_t>(k)] == 0 && !shift->is_zero())
            shift = cut_to_width(*shift, d);
        if (!shift) return shift.error();
        set_pair(k, pair(k) + *shift - previous);
        previous = *shift;
    }
    const auto end = fit(offsets.last().x, offsets.last().y);
    if (!end) return end.error();
    set_pair(count - 1, pair(count - 1) + *end - previous);
    return ok;
}

// Most shapes keep two or three points, around every shape a regeneration sews: a plain loop copies them
// where a call of the library's copy would cost more than the copy itself.
void copy_points(const point* from, int n, point* to) {
    for (int k = 0; k < n; ++k) to[k] = from[k];
}

point* area(point_area a) { return a == point_area::a ? saved_a : saved_b; }

} // namespace

vec offset_vector_int(std::int16_t d, vec move) {
    vecf o;
    if (!offset_of(d, move, o)) return {};
    return {truncate_to_i16(o.x), truncate_to_i16(o.y)};
}

vec offset_end_point(std::int16_t d, vec move) {
    const float x = as_f32(move.x);
    const float y = as_f32(move.y);
    const float length = hypot_f32(x, y);
    if (length == 0.0f) return move;
    // x in single precision; y takes a double quotient and product over the single-precision length.
    const float end_x = (y / length) * as_f32(d) + x;
    const double end_y = double{y} - (double{x} / double{length}) * double{as_f32(d)};
    return {truncate_to_i16(end_x), truncate_to_i16(end_y)};
}

result<vec> offset_closing_corner(std::int16_t d, std::int16_t n) {
    const int count = clamp_count(n);
    if (count < 2) return vec{};
    offset_tracker offsets(d, vecf{});
    return corner_shift(pair(count - 1), pair(1), offsets, vertical_exit::truncated_x);
}

status offset_polyline_mitre(std::int16_t d, std::int16_t n, vec start_shift) {
    return shift_polyline(d, n, start_shift, {as_f32(start_shift.x), as_f32(start_shift.y)}, smooth_points::mitred);
}

status offset_polyline_with_corners(std::int16_t d, std::int16_t n) {
    save_points(point_area::b, n);
    vecf first{};
    offset_of(d, pair(1), first);
    const auto start = fit(first.x, first.y);
    if (!start) return start.error();
    return shift_polyline(d, n, *start, first, smooth_points::cut);
}

void reverse_point_list(std::int16_t n) {
    const int count = clamp_count(n);
    for (int i = 1, j = count - 1; i <= j; ++i, --j) {
        const vec a = pair(i);
        const vec b = pair(j);
        set_pair(i, -b);
        set_pair(j, -a);
    }
}

void save_points(point_area a, std::int16_t n) { copy_points(&point_at(0), clamp_count(n), area(a)); }

void restore_points(point_area a, std::int16_t n) { copy_points(area(a), clamp_count(n), &point_at(0)); }

result<stitch_no> stitch_polyline_points(std::uint16_t pitch, std::int16_t n, stitch_no first, std::uint8_t type,
                                         bool step_owners, const quality_data& quality) {
    const int count = clamp_count(n);
    int next = first;
    for (int k = 1; k < count; ++k) {
        std::int16_t steps = 0;
        TRY(divide_move_into_steps(code::stitch, static_cast<std::int16_t>(pitch), pair(k), steps));
        // A move too short for a step writes nothing; only a negative answer is a failure.
        const auto written = write_run_from_steps(next, steps_up_to(steps), type, quality);
        if (!written) return written.error();
        next = *written;
        if (step_owners) TRY(step_current_owner_forward());
    }
    // Once at the end, whether or not a move stepped the register forward.
    if (step_owners) TRY(step_current_owner_back());
    return static_cast<stitch_no>(next);
}

} // namespace sc
