// The even-pitch curve. A walk puts each needle point where a circle of the pitch's radius about the point
// before meets the polyline; the rest to the last point becomes a step of its own or joins the last step.
// The pitch is first searched in hundredths around the requested one, walking the whole curve for every
// candidate, until that rest is as long as the other steps.
#include "geometry/even_pitch_curve.hpp"

#include "geometry/shape_params.hpp"
#include "geometry/step_list.hpp"
#include "geometry/step_zigzag.hpp"
#include "store/correspondence.hpp"
#include "store/numeric.hpp"
#include "store/stitch_runs.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace sc {
namespace {

constexpr double pitch_tolerance = 1.5; // how far the last step may differ from the others
constexpr double pitch_range = 2.0;     // how far the search steps from the requested pitch
constexpr int pitch_attempts = 1000;    // walks of the search, the measuring walk included
constexpr double pitch_increment = 0.01;
constexpr double lowest_pitch = 1.0;
constexpr double stitch_count_rounding = 0.7;

struct point2 {
    double x = 0.0;
    double y = 0.0;
};

// x rounded half away from zero to three decimals.
double round_to_thousandth(double x) {
    const double shifted = x < 0.0 ? x - 0.0005 : x + 0.0005;
    return truncate_to_i32(shifted * 1000.0) / 1000.0;
}

point2 as_point(vec v) { return {static_cast<double>(v.x), static_cast<double>(v.y)}; }

bool in_range(double v, double a, double b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// The box that a root must lie in, from one corner to the other per coordinate, both ends included.
struct search_box {
    point2 from;
    point2 to;

    bool holds_x(double x) const { return in_range(x, from.x, to.x); }
    bool holds_y(double y) const { return in_range(y, from.y, to.y); }
};

// A root rounded to thousandths, when it lies in the box; x is tested before y is rounded.
std::optional<point2> rounded_in_box(point2 root, const search_box& box) {
    const double x = round_to_thousandth(root.x);
    if (!box.holds_x(x)) return std::nullopt;
    const double y = round_to_thousandth(root.y);
    if (!box.holds_y(y)) return std::nullopt;
    return point2{x, y};
}

// Where the circle of radius r about q meets the segment from a to b, within the box from a (from q when
// `from_centre`) to b. Of two roots the one nearer a is taken.
std::optional<point2> circle_segment_intersection(double r, point2 q, vec a, vec b, bool from_centre) {
    const double la = static_cast<double>(b.y) - a.y;
    const double lb = -(static_cast<double>(b.x) - a.x);
    const double lc = (static_cast<double>(b.x) - a.x) * a.y - (static_cast<double>(b.y) - a.y) * a.x;
    const double g = la * la + lb * lb;
    if (g == 0.0) return std::nullopt;
    const double d = la * q.x + lb * q.y + lc;
    const double discriminant = g * (r * r) - d * d;
    const search_box box{from_centre ? q : as_point(a), as_point(b)};
    if (discriminant == 0.0) return rounded_in_box({q.x - la * (d / g), q.y - lb * (d / g)}, box);
    if (discriminant < 0.0) return std::nullopt;
    const double s = sqrt_f32(static_cast<float>(discriminant));
    const point2 foot{q.x - (la / g) * d, q.y - (lb / g) * d};
    const auto toward_b = rounded_in_box({foot.x - (lb / g) * s, foot.y + (la / g) * s}, box);
    const auto toward_a = rounded_in_box({foot.x + (lb / g) * s, foot.y - (la / g) * s}, box);
    return toward_a ? toward_a : toward_b;
}

// Which owners a walk writes: none (the search), the current owner for every step, or the owner of each
// step's segment.
enum class owners : std::uint8_t { none, current, per_segment };

struct walk {
    double length = 0.0;
    int count = 0;
};

void step_owner_forward(owners mode) {
    if (mode == owners::per_segment) static_cast<void>(step_current_owner_forward());
}
void step_owner_back(owners mode) {
    if (mode == owners::per_segment) static_cast<void>(step_current_owner_back());
}

// Divides the curve in point-list pairs 1 .. point_count - 1 into the step list at `pitch`. With owners,
// record first + i names the owner of step i and `first` advances past the records. err_too_many_steps when
// the list would pass its capacity.
[[nodiscard]] result<walk> even_curve_steps(double pitch, int point_count, owners mode, stitch_no& first) {
    const auto steps = step_list();
    point2 q;
    vec sum;
    vec a;
    vec b;
    walk w;
    block_no owner = get_current_owner();
    // Appends one step; with owners, its record is stamped in advance.
    const auto append = [&](vec step) -> status {
        if (w.count >= step_list_capacity) return err_too_many_steps;
        steps[static_cast<std::size_t>(w.count)] = step;
        if (mode != owners::none) {
            TRY(set_correspondence_record(first, owner));
            ++first;
        }
        ++w.count;
        return ok;
    };
    for (int k = 1; k < point_count; ++k) {
        const point& v = point_at(k);
        b = a + vec{v.x, v.y};
        bool from_centre = false;
        while (const auto p = circle_segment_intersection(pitch, q, a, b, from_centre)) {
            from_centre = true;
            const vec step{truncate_to_i16(p->x - sum.x), truncate_to_i16(p->y - sum.y)};
            TRY(append(step));
            w.length += static_cast<double>(hypot_f64(step.x, step.y));
            sum += step;
            q = *p;
        }
        step_owner_forward(mode);
        if (mode == owners::per_segment) owner = get_current_owner();
        a = b;
    }
    if (sum != b) {
        if (w.count >= step_list_capacity) return err_too_many_steps;
        const vec rest = b - sum;
        const auto d = static_cast<double>(hypot_f64(rest.x, rest.y));
        // The rest belongs to the last segment.
        step_owner_back(mode);
        if (mode == owners::per_segment) owner = get_current_owner();
        if (w.count == 0 || d >= pitch / 2.0) {
            TRY(append(rest));
        } else {
            steps[static_cast<std::size_t>(w.count - 1)] += rest;
            if (mode != owners::none) TRY(set_correspondence_record(first - 1, owner));
        }
        w.length += d;
        step_owner_forward(mode);
    }
    step_owner_back(mode);
    return w;
}

// The pitch near `requested` at which the last step is as long as the others.
[[nodiscard]] result<double> search_even_curve_pitch(std::int16_t requested, int point_count) {
    const double wanted = requested;
    const double longest = limits().max_stitch_length;
    stitch_no unused = 0;
    double p = wanted;
    double best = 0.0;
    bool going_down = false;
    for (int attempt = 0; attempt < pitch_attempts; ++attempt) {
        const auto w = even_curve_steps(p, point_count, owners::none, unused);
        if (!w) return w.error();
        if (attempt == 0) {
            // The measuring walk: the pitch that divides its length evenly is the first candidate.
            int m = truncate_to_i32(w->length / wanted + stitch_count_rounding);
            if (m < 1) m = 1;
            p = w->length / m;
            while (p > longest) p = w->length / ++m;
            best = p;
            continue;
        }
        const vec last = w->count > 0 ? step_list()[static_cast<std::size_t>(w->count - 1)] : vec{};
        const auto last_length = static_cast<double>(hypot_f64(last.x, last.y));
        if (last_length <= longest && std::fabs(last_length - p) <= pitch_tolerance) return p;
        if (!going_down) {
            p += pitch_increment;
            if (p >= wanted + pitch_range || p > longest) {
                p = best - pitch_increment;
                going_down = true;
            }
        } else {
            p -= pitch_increment;
            if (wanted - pitch_range > p) return err_even_pitch_search;
        }
        if (p < lowest_pitch) return err_even_pitch_search;
    }
    return err_even_pitch_search;
}

} // namespace

result<stitch_no> generate_even_curve(std::uint16_t shape_flags, std::uint16_t type, std::int16_t pitch,
                                      std::uint16_t point_count, stitch_no first, std::int16_t zigzag_width,
                                      std::uint16_t zigzag_type, bool owner_stepping, const quality_data* quality) {
    if (pitch < 1) return err_stitch_too_short;
    if (point_count > point_capacity) return err_point_list_full;
    const int n = point_count;
    const auto even_pitch = search_even_curve_pitch(pitch, n);
    if (!even_pitch) return even_pitch.error();

    const block_no owner0 = get_current_owner();
    stitch_no next = first;
    const auto w = even_curve_steps(*even_pitch, n, owner_stepping ? owners::per_segment : owners::current, next);
    if (!w) return w.error();
    auto count = static_cast<std::int16_t>(w->count);
    if (shape_flags & shape_flag::zigzag) {
        constexpr std::int16_t first_point = 1; // the pair that holds the first vector
        const auto zigzag = is_centred_zigzag(zigzag_type)
                                ? make_centred_zigzag(first, first_point, zigzag_width, count, owner0)
                                : make_side_zigzag(first, first_point, zigzag_width, count, owner0);
        if (!zigzag) return zigzag.error();
        count = *zigzag;
    }
    // The records already name their owners; the writer must not stamp them again.
    const correspondence_switch_guard keep_owners(table_switch::suspended);
    const auto written = write_run_from_steps(first, steps_up_to(count), static_cast<std::uint8_t>(type),
                                              quality ? *quality : quality_data{});
    if (!written) return written.error();
    return static_cast<stitch_no>(*written);
}

} // namespace sc
