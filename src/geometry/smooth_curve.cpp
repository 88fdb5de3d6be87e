// The smooth curve. Each piece between two corners gets a cubic spline, one segment per chord, whose
// parameter runs over the chord's length; a Newton search finds the next point of the curve at the pitch's
// chord distance. A piece is walked twice: at the requested pitch to measure it, then at the even pitch
// that divides that length into whole stitches. The steps of a piece add up exactly to its vectors.
//
//     node 1      node 2      node 3          S_j(t) = ((A_j t + B_j) t + C_j) t + D_j,  0 <= t <= L_j
//       o----------o-----------o              D_j: node j relative to the piece's start
//        chord 1      chord 2
#include "geometry/smooth_curve.hpp"

#include "geometry/corner_numbers.hpp"
#include "geometry/shape_params.hpp"
#include "geometry/step_list.hpp"
#include "geometry/step_zigzag.hpp"
#include "store/correspondence.hpp"
#include "store/numeric.hpp"
#include "store/stitch_runs.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace sc {
namespace {

// The owner register held an invalid block while marking; host code 74.
constexpr failure err_owner_register_lost = err_code6_not_after_feed;

constexpr int spline_table_size = 304; // chords and segments of the longest piece, numbered from 1
constexpr float spline_tangent_weight = 0.6f;
constexpr float chord_step_tolerance = 0.01f;
constexpr int chord_step_rounds = 200; // a chord search that has not settled by then fails
constexpr double stitch_count_rounding = 0.7;
constexpr double float_max = std::numeric_limits<float>::max();
constexpr double float_min = std::numeric_limits<float>::min();

struct spline_segment {
    vecf a, b, c, d;
};

constinit std::array<float, spline_table_size> chord_lengths{};
constinit std::array<vecf, spline_table_size> spline_tangents{};
constinit std::array<spline_segment, spline_table_size> spline_segments{};

// a / b, where 0 / anything is 0 and anything else / 0 is 1: a zero-length vector has direction (0, 0).
float safe_divide(float a, float b) {
    if (a == 0.0f) return 0.0f;
    if (b == 0.0f) return 1.0f;
    return a / b;
}

vecf operator+(vecf a, vecf b) { return {a.x + b.x, a.y + b.y}; }
vecf operator-(vecf a, vecf b) { return {a.x - b.x, a.y - b.y}; }
vecf operator*(float k, vecf v) { return {k * v.x, k * v.y}; }
vecf over(vecf v, float l) { return {safe_divide(v.x, l), safe_divide(v.y, l)}; }
vecf as_float(vec v) { return {static_cast<float>(v.x), static_cast<float>(v.y)}; }
// k times v formed in integers before the conversion to float.
vecf times(int k, vec v) { return {static_cast<float>(k * v.x), static_cast<float>(k * v.y)}; }

vec pair_at(int k) { return {point_at(k).x, point_at(k).y}; }

// A piece: vectors first .. last of the point list; m = last - first; chord j is vector first + j - 1.
struct piece {
    int first;
    int last;

    int m() const { return last - first; }
    int end_segment() const { return m() + 2; } // the segment number past the last
    vec chord(int j) const { return pair_at(first + j - 1); }
};

void compute_chord_lengths(const piece& p) {
    for (int j = 1; j <= p.m() + 1; ++j) {
        const vecf v = as_float(p.chord(j));
        chord_lengths[static_cast<std::size_t>(j)] = sqrt_f32(v.x * v.x + v.y * v.y);
    }
}

float chord_length(int j) { return chord_lengths[static_cast<std::size_t>(j)]; }
spline_segment& segment(int j) { return spline_segments[static_cast<std::size_t>(j)]; }
vecf& tangent(int j) { return spline_tangents[static_cast<std::size_t>(j)]; }

// The segment from the start tangent t0 to the end tangent t1 that ends exactly on the next node.
spline_segment hermite_segment(const piece& p, int j, vecf start) {
    const float l = chord_length(j);
    const vec v = p.chord(j);
    const vecf t0 = tangent(j);
    const vecf t1 = tangent(j + 1);
    return {over(t0 + t1 - over(times(2, v), l), l * l), over(over(times(3, v), l) - (2.0f * t0 + t1), l), t0, start};
}

void build_cubic_spline(const piece& p, bool closed) {
    const int m = p.m();
    if (m == 0) {
        // One chord: a straight line walked at unit speed.
        segment(1) = {{}, {}, over(as_float(p.chord(1)), chord_length(1)), {}};
        return;
    }
    for (int j = 2; j <= m + 1; ++j) {
        const vecf before = over(as_float(p.chord(j - 1)), chord_length(j - 1));
        const vecf after = over(as_float(p.chord(j)), chord_length(j));
        tangent(j) = spline_tangent_weight * (before + after);
    }
    if (closed) {
        // The closing point keeps the directions of the first and last chords; a closed piece always
        // starts at the shape's start point.
        tangent(1) = over(as_float(p.chord(1)), chord_length(1));
        tangent(m + 2) = over(as_float(p.chord(m + 1)), chord_length(m + 1));
        vecf start = as_float(pair_at(p.first - 1));
        for (int j = 1; j <= m + 1; ++j) {
            segment(j) = hermite_segment(p, j, start);
            start = start + as_float(p.chord(j));
        }
        return;
    }
    // Open: the first and last segments have a free end, where the second derivative is 0.
    {
        const float l = chord_length(1);
        const vecf v = as_float(p.chord(1));
        const vecf t = tangent(2);
        segment(1) = {over(over(t - over(v, l), 2.0f), l * l), {}, over(over(times(3, p.chord(1)), l) - t, 2.0f), {}};
    }
    vecf start = as_float(p.chord(1));
    for (int j = 2; j <= m; ++j) {
        segment(j) = hermite_segment(p, j, start);
        start = start + as_float(p.chord(j));
    }
    const float l = chord_length(m + 1);
    const vecf v = as_float(p.chord(m + 1));
    const vecf t = tangent(m + 1);
    segment(m + 1) = {over(over(t - over(v, l), 2.0f), l * l), over(1.5f * (over(v, l) - t), l), t, start};
}

vecf spline_point(int k, float t) {
    const spline_segment& s = segment(k);
    return {((s.a.x * t + s.b.x) * t + s.c.x) * t + s.d.x, ((s.a.y * t + s.b.y) * t + s.c.y) * t + s.d.y};
}
vecf spline_derivative(int k, float t) {
    const spline_segment& s = segment(k);
    return {(3.0f * s.a.x * t + 2.0f * s.b.x) * t + s.c.x, (3.0f * s.a.y * t + 2.0f * s.b.y) * t + s.c.y};
}

// Squares in single precision, their sum in double; err_float_range outside the single-precision range
// (a zero derivative, or a point that coincides with the previous one).
result<float> checked_square_sum(vecf v) {
    const double q = static_cast<double>(v.x * v.x) + static_cast<double>(v.y * v.y);
    if (q > float_max || q < float_min) return err_float_range;
    return static_cast<float>(q);
}

// A place on the spline: segment k at parameter t.
struct spline_place {
    float t = 0.0f;
    int k = 1;
};

// The next place of the curve at chord distance `pitch` from `from`, the end of the previous step. A place
// past the curve's end answers segment end_segment.
result<spline_place> spline_step_by_chord(spline_place at, vecf from, float pitch, int end_segment) {
    float t0 = at.t;
    int k = at.k;
    const auto q = checked_square_sum(spline_derivative(k, t0));
    if (!q) return q.error();
    const float root = sqrt_f32(*q);
    float dt = root == 0.0f ? pitch : pitch / root;
    float err = 999.0f;
    for (int rounds = 0;; ++rounds) {
        if (std::fabs(err) < chord_step_tolerance) return spline_place{t0 + dt, k};
        if (rounds == chord_step_rounds) return err_float_range;
        while (t0 + dt > chord_length(k)) {
            dt = t0 + dt - chord_length(k);
            ++k;
            t0 = 0.0f;
            if (k >= end_segment) return spline_place{dt, k};
        }
        const float tau = t0 + dt;
        const vecf slope = spline_derivative(k, tau);
        const float speed = sqrt_f32(slope.x * slope.x + slope.y * slope.y);
        const vecf there = spline_point(k, tau);
        const auto d2 = checked_square_sum(from - there);
        if (!d2) return d2.error();
        err = sqrt_f32(*d2) - pitch;
        dt = speed == 0.0f ? dt - err : dt - err / speed;
    }
}

// With owner marking: the owner register passes the nodes first crossed .. first crossed + nodes - 1 (point
// pairs relative to the piece's start), and the stitch `stitch` from `from` to `to` takes the owner reached
// at the last node inside its extent.
[[nodiscard]] status assign_stitch_owner_by_points(int stitch, int nodes, int first_crossed, const piece& p, vec from,
                                                   vec to) {
    for (int i = 0; i < nodes; ++i) {
        static_cast<void>(step_current_owner_forward());
        const block_no owner = get_current_owner();
        if (static_cast<std::int16_t>(owner) < 0) return owner == no_block ? ok : status{err_owner_register_lost};
        const vec node = sum_points_range(p.first, first_crossed + i);
        if (value_between(from.x, to.x, node.x) || value_between(from.y, to.y, node.y))
            TRY(set_correspondence_record(stitch, owner));
    }
    return ok;
}

// Half away from zero, the half added in double precision: in single precision 0.49999997 + 0.5 would
// round up to 1.
vec rounded_half_away(vecf d) {
    return {round_to_i16(static_cast<double>(d.x)), round_to_i16(static_cast<double>(d.y))};
}

// Moves a whole unit from the carry into the step once it has built up.
void carry_into(float& carry, std::int16_t& step) {
    if (carry >= 1.0f) {
        ++step;
        carry -= 1.0f;
    } else if (carry <= -1.0f) {
        --step;
        carry += 1.0f;
    }
}

float max_stitch_length() { return static_cast<float>(limits().max_stitch_length); }

struct division {
    int count = 0;
    bool too_short = false; // no chord of the pitch fits: the piece is one stitch
};

// What is left between the last chord and the piece's end joins the last step, becomes a step of its own,
// or is cut into equal parts.
[[nodiscard]] status divide_rest(const piece& p, float pitch, stitch_no base, division& out) {
    const auto steps = step_list();
    const vec rest = sum_points_range(p.first, p.last) - sum_steps_range(0, out.count - 1);
    const float r =
        sqrt_f32(static_cast<float>(static_cast<double>(rest.x) * rest.x + static_cast<double>(rest.y) * rest.y));
    const block_no owner_end = get_current_owner();
    const float longest = max_stitch_length();
    if (out.count >= step_list_capacity) return err_step_list_full;
    const auto at = [&](int i) -> vec& { return steps[static_cast<std::size_t>(i)]; };

    if (r <= pitch / 2.0f) {
        if (out.count == 0) {
            out.too_short = true;
            out.count = 1;
            at(0) = {};
            TRY(set_correspondence_record(base, owner_end));
        }
        const vec merged = at(out.count - 1) + rest;
        if (hypot_f32(merged.x, merged.y) <= longest) {
            at(out.count - 1) = merged;
            return set_correspondence_record(base + out.count - 1, owner_end);
        }
        // Too long for one stitch: the last step is halved.
        if (out.count + 1 >= step_list_capacity) return err_step_list_full;
        const vec half{static_cast<std::int16_t>(merged.x / 2), static_cast<std::int16_t>(merged.y / 2)};
        const auto before = read_correspondence_record(base + out.count - 2);
        at(out.count - 1) = half;
        TRY(set_correspondence_record(base + out.count - 1, before ? before->owner : block_no{0}));
        at(out.count) = merged - half;
        TRY(set_correspondence_record(base + out.count, owner_end));
        ++out.count;
        return ok;
    }
    if (r <= 1.5f * pitch) {
        if (out.count + 1 >= step_list_capacity) return err_step_list_full;
        at(out.count) = rest;
        TRY(set_correspondence_record(base + out.count, owner_end));
        ++out.count;
        if (base + out.count >= stitch_capacity) return err_stitch_index;
        return ok;
    }
    // The nearest whole number of pitches, the half added in double precision as in rounded_half_away.
    int parts = r / pitch < 2.0f ? 2 : truncate_to_i32(static_cast<double>(r / pitch) + 0.5);
    while (r / static_cast<float>(parts) > longest) ++parts;
    if (out.count + parts >= step_list_capacity) return err_step_list_full;
    if (base + out.count + parts >= stitch_capacity) return err_stitch_index;
    const vec part{static_cast<std::int16_t>(rest.x / parts), static_cast<std::int16_t>(rest.y / parts)};
    vec placed;
    for (int i = 0; i < parts; ++i) {
        const vec step = i + 1 < parts ? part : rest - placed;
        placed += step;
        at(out.count) = step;
        TRY(set_correspondence_record(base + out.count, owner_end));
        ++out.count;
    }
    return ok;
}

// Walks the piece's spline in chords of `pitch` into the step list from entry 0, one record per step from
// `base` on naming the current owner; with `mark` the owner register follows the nodes passed.
[[nodiscard]] result<division> divide_spline_into_steps(float pitch, stitch_no base, const piece& p, bool mark) {
    const auto steps = step_list();
    division out;
    spline_place at;
    vecf from;
    vecf carry;
    vec sum;
    while (at.k <= p.m() + 1) {
        const int started = at.k;
        const auto next = spline_step_by_chord(at, from, pitch, p.end_segment());
        if (!next) return next.error();
        at = *next;
        if (at.t == 0.0f) ++at.k; // the step ends on the first node of the next segment
        const int crossed_from = p.first - 1 + started;
        if (at.k >= p.end_segment()) {
            // Past the curve's end: no step, but the register passes the nodes that are left.
            TRY(set_correspondence_record(base + out.count, get_current_owner()));
            if (mark)
                TRY(assign_stitch_owner_by_points(base + out.count, p.m() + 1 - started, crossed_from, p, sum, sum));
            break;
        }
        const vecf there = spline_point(at.k, at.t);
        const vecf d = there - from;
        vec step = rounded_half_away(d);
        if (out.count >= step_list_capacity) return err_step_list_full;
        carry.x += d.x - static_cast<float>(step.x);
        carry.y += d.y - static_cast<float>(step.y);
        carry_into(carry.x, step.x);
        carry_into(carry.y, step.y);
        steps[static_cast<std::size_t>(out.count)] = step;
        const vec start = sum;
        sum += step;
        if (base + out.count >= stitch_capacity) return err_stitch_index;
        TRY(set_correspondence_record(base + out.count, get_current_owner()));
        if (mark) TRY(assign_stitch_owner_by_points(base + out.count, at.k - started, crossed_from, p, start, sum));
        ++out.count;
        from = there;
    }
    TRY(divide_rest(p, pitch, base, out));
    return out;
}

struct measure {
    float length = 0.0f;
    bool too_short = false;
};

// The length of the piece walked at `pitch`: the last one or two steps as they are, the others a pitch
// each; a piece too short for one chord is measured straight from end to end.
result<measure> measure_spline_length(float pitch, stitch_no base, const piece& p, bool mark) {
    const auto walked = divide_spline_into_steps(pitch, base, p, mark);
    if (!walked) return walked.error();
    if (walked->too_short) {
        vecf ends;
        for (int k = p.first; k <= p.last; ++k) ends = ends + as_float(pair_at(k));
        return measure{hypot_f32(ends.x, ends.y), true};
    }
    const auto steps = step_list();
    const int count = walked->count;
    float length = 0.0f;
    for (int i = count - 1; i >= 0 && i >= count - 2; --i) {
        const vec s = steps[static_cast<std::size_t>(i)];
        length += hypot_f32(s.x, s.y);
    }
    if (count >= 3) length += static_cast<float>(count - 2) * pitch;
    return measure{length, false};
}

// The pitch that divides the measured piece into whole stitches of at most the maximum stitch length. A
// piece too short for one chord keeps the pitch: it becomes one stitch.
result<float> compute_curve_stitch_count(float pitch, stitch_no base, const piece& p, bool mark) {
    const auto measured = measure_spline_length(pitch, base, p, mark);
    if (!measured) return measured.error();
    if (measured->too_short) return pitch;
    const float length = measured->length;
    int count = truncate_to_i32(static_cast<double>(length / pitch) + stitch_count_rounding);
    if (count == 0) count = 1;
    float even = length / static_cast<float>(count);
    while (even > max_stitch_length()) even = length / static_cast<float>(++count);
    return even;
}

} // namespace

result<stitch_no> generate_smooth_curve(std::uint16_t shape_flags, std::uint16_t type, std::int16_t pitch,
                                        std::int16_t point_count, stitch_no first, std::int16_t zigzag_width,
                                        std::uint16_t zigzag_type, bool closed, bool mark,
                                        const quality_data* quality) {
    if (point_count > point_capacity) return err_point_list_full;
    const int n = point_count;
    const auto corners = corner_numbers();
    stitch_no next = first;
    for (int start = 1; start < n;) {
        int end = start;
        while (end < n - 1 && corners[static_cast<std::size_t>(end)] == 0) ++end;
        const piece p{start, end};
        compute_chord_lengths(p);
        build_cubic_spline(p, closed && start == 1 && end == n - 1);

        const block_no owner0 = get_current_owner();
        const auto even_pitch = compute_curve_stitch_count(static_cast<float>(pitch), next, p, mark);
        if (!even_pitch) return even_pitch.error();
        set_current_owner(owner0);
        const auto walked = divide_spline_into_steps(*even_pitch, next, p, mark);
        if (!walked) return walked.error();
        auto count = static_cast<std::int16_t>(walked->count);
        if (shape_flags & shape_flag::zigzag) {
            const auto zigzag =
                is_centred_zigzag(zigzag_type)
                    ? make_centred_zigzag(next, static_cast<std::int16_t>(start), zigzag_width, count, owner0)
                    : make_side_zigzag(next, static_cast<std::int16_t>(start), zigzag_width, count, owner0);
            if (!zigzag) return zigzag.error();
            count = *zigzag;
        }
        {
            // The records already name their owners; the writer must not stamp them again.
            const correspondence_switch_guard keep_owners(table_switch::suspended);
            const auto written = write_run_from_steps(next, steps_up_to(count), static_cast<std::uint8_t>(type),
                                                      quality ? *quality : quality_data{});
            if (!written) return written.error();
            next = static_cast<stitch_no>(*written);
        }
        // The register passes the piece's last node, and at the curve's end comes back onto the last point.
        if (mark) static_cast<void>(step_current_owner_forward());
        if (end >= n - 1) {
            if (mark) static_cast<void>(step_current_owner_back());
            break;
        }
        start = end + 1;
    }
    return next;
}

status check_first_vector_nonzero() {
    return point_at(1).x == 0 && point_at(1).y == 0 ? status{err_offset_failed} : ok;
}

void clear_curve_work_tables() {
    chord_lengths.fill(0.0f);
    spline_tangents.fill(vecf{});
    spline_segments.fill(spline_segment{});
    clear_substep_owner_table();
}

} // namespace sc
