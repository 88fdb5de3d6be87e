// The step list and the division of straight moves. A move of length L at pitch p gets
// trunc(L / p + 0.7) steps, at least one, and more while a step would pass the limit of its record code;
// the fractions are carried from step to step so that the integer steps add up to the move exactly.
#include "geometry/step_list.hpp"

#include "store/codes.hpp"
#include "store/correspondence.hpp"
#include "store/numeric.hpp"
#include "store/stitch_records.hpp"
#include "store/stitch_runs.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace sc {
namespace {

std::array<vec, step_list_capacity> steps;

constexpr double stitch_count_rounding = 0.7;
constexpr int other_code_step_limit = 200;                  // steps of records that are neither stitches nor feeds
constexpr std::int16_t feed_run_pitch = SC_FEED_STEP_LIMIT; // feeds are divided at their own step limit

int step_limit(std::uint8_t code_byte) {
    switch (code_byte & code::mask) {
    case code::stitch: return limits().max_stitch_length;
    case code::feed:
    case code::feed_end: return limits().feed_step_limit;
    default: return other_code_step_limit;
    }
}

vec& entry(int i) { return steps[static_cast<std::size_t>(i)]; }

// The parts of a divided move, one by one: each part is the integer part of the step plus the fraction
// carried from the parts before, and the last closes on the move exactly.
class carried_parts {
  public:
    carried_parts(vec move, float step_x, float step_y, std::int32_t n)
        : move_(move), step_x_(step_x), step_y_(step_y), n_(n) {}

    vec next() {
        if (++taken_ >= n_) return move_ - sum_;
        const vec part{carry(step_x_, carry_x_), carry(step_y_, carry_y_)};
        sum_ += part;
        return part;
    }

  private:
    static std::int16_t carry(float step, float& carried) {
        const float exact = step + carried;
        const std::int16_t whole = truncate_to_i16(exact);
        carried = exact - static_cast<float>(whole);
        return whole;
    }

    vec move_;
    float step_x_;
    float step_y_;
    std::int32_t n_;
    std::int32_t taken_ = 0;
    float carry_x_ = 0.0f;
    float carry_y_ = 0.0f;
    vec sum_;
};

struct step_division {
    float step_x;
    float step_y;
    std::int32_t count; // wide, so that a long move at a fine pitch is refused rather than wrapped
};

// How many steps a move gets at `pitch` (1 or more), and their size; `code` (a record code byte) sets the
// step limit.
step_division compute_step_division(std::uint8_t code, std::int16_t pitch, vec move) {
    const float length = hypot_f32(move.x, move.y);
    std::int32_t n = std::max(truncate_to_i32(double{length / static_cast<float>(pitch)} + stitch_count_rounding), 1);
    const auto limit = static_cast<float>(std::max(step_limit(code), 1));
    while (length / static_cast<float>(n) > limit) ++n;
    const auto parts = static_cast<float>(n);
    return {static_cast<float>(move.x) / parts, static_cast<float>(move.y) / parts, n};
}

// A move that the division would give one step: the step is the move, and it needs no division. Within
// |x| + |y| <= 2048 the squares and their sum are exact in single precision, so the length is at most
// |x| + |y|; at most the pitch, it makes trunc(length / pitch + 0.7) one, and at most the limit, it keeps it
// one.
bool fits_one_step(std::uint8_t code, std::int16_t pitch, vec move) {
    constexpr int exact_squares = 2048;
    const int taxicab = std::abs(move.x) + std::abs(move.y);
    return taxicab <= exact_squares && taxicab <= pitch && taxicab <= step_limit(code);
}

// The vector `width` away from the line of `move`, on its right (dy, -dx) for a positive width, as
// (ox, oy) with the side point at (+ox, -oy); err_chain_broken for a zero move.
result<vecf> perpendicular_vector(std::int16_t width, vec move) {
    if (move.is_zero()) return err_chain_broken;
    const float k = static_cast<float>(width) / hypot_f32(move.x, move.y);
    return vecf{static_cast<float>(move.y) * k, static_cast<float>(move.x) * k};
}

// Splits `step` at a side point halfway along it, `offset` away; err_too_many_steps when the list is full
// before an append (what was appended stays).
status append_side_point_steps(vecf offset, vec step, std::int16_t& count) {
    const vec out{truncate_to_i16(static_cast<float>(step.x / 2.0) + offset.x),
                  truncate_to_i16(static_cast<float>(step.y / 2.0) - offset.y)};
    for (const vec part : {out, step - out}) {
        if (count >= step_list_capacity) return err_too_many_steps;
        entry(count++) = part;
    }
    return ok;
}

// Joins the two entries before the last into one; the last moves down.
void merge_last_steps(std::int16_t& count) {
    if (count < 3) return;
    entry(count - 3) += entry(count - 2);
    entry(count - 2) = entry(count - 1);
    --count;
}

// The division of a zigzag line: as a stitch division at the zigzag pitch, refused from
// line_zigzag_limit divisions on.
result<step_division> zigzag_division(std::int16_t pitch, vec move) {
    if (pitch < 1) return err_stitch_too_short;
    const step_division d = compute_step_division(code::stitch, pitch, move);
    if (d.count >= line_zigzag_limit) return err_too_many_steps;
    return d;
}

// The division of a move longer than one step. It stays out of line: most moves of a pattern are one step,
// and their division then needs none of the registers that this one saves.
[[gnu::noinline]] status divide_into_parts(std::uint8_t code, std::int16_t pitch, vec move, std::int16_t& count) {
    const step_division d = compute_step_division(code, pitch, move);
    if (d.count + count > run_step_limit) return err_too_many_steps;
    carried_parts parts(move, d.step_x, d.step_y, d.count);
    for (std::int32_t i = 0; i < d.count; ++i) {
        const vec part = parts.next();
        if (!part.is_zero()) entry(count++) = part;
    }
    return ok;
}

} // namespace

std::span<vec, step_list_capacity> step_list() { return steps; }

status divide_move_into_steps(std::uint8_t code, std::int16_t pitch, vec move, std::int16_t& count) {
    if (pitch < 1) return err_stitch_too_short;
    if (!fits_one_step(code, pitch, move)) return divide_into_parts(code, pitch, move, count);
    if (count + 1 > run_step_limit) return err_too_many_steps;
    if (!move.is_zero()) entry(count++) = move;
    return ok;
}

result<std::int16_t> divide_move(std::uint8_t code, std::int16_t pitch, vec move) {
    std::int16_t count = 0;
    TRY(divide_move_into_steps(code, pitch, move, count));
    return count;
}

status side_stitch_line_steps(std::int16_t width, std::int16_t zigzag_pitch, vec move, std::int16_t& count) {
    const auto d = zigzag_division(zigzag_pitch, move);
    if (!d) return d.error();
    const auto offset = perpendicular_vector(width, move);
    if (!offset) return offset.error();
    carried_parts parts(move, d->step_x, d->step_y, d->count);
    for (std::int32_t i = 0; i < d->count; ++i) TRY(append_side_point_steps(*offset, parts.next(), count));
    return ok;
}

// Every division is cut in half, and the halves alternate between a side point on the right and one on
// the left; merging the two steps on either side of the line makes one step across it.
status zigzag_line_steps(std::int16_t width, std::int16_t zigzag_pitch, vec move, std::int16_t& count) {
    const auto d = zigzag_division(zigzag_pitch, move);
    if (!d) return d.error();
    const auto half = static_cast<std::int16_t>(width / 2);
    const auto right = perpendicular_vector(half, move);
    if (!right) return right.error();
    const auto left = perpendicular_vector(static_cast<std::int16_t>(-half), move);
    if (!left) return left.error();
    const std::int32_t halves = 2 * d->count;
    carried_parts parts(move, d->step_x / 2.0f, d->step_y / 2.0f, halves);
    for (std::int32_t i = 1; i <= halves; ++i) {
        TRY(append_side_point_steps(i % 2 == 1 ? *right : *left, parts.next(), count));
        if (i >= 2) merge_last_steps(count);
    }
    return ok;
}

// Each step is the difference of the truncated points before and after one turn, so the steps follow the
// exact circle however many there are, and the last one closes on the end point.
result<std::int16_t> arc_steps(turn direction, std::int16_t n, double centre_x, double centre_y, double angle,
                               vec start, vec end) {
    if (n >= step_list_capacity) return err_too_many_steps;
    if (n < 1) return err_failed;
    const double s = direction == turn::counter_clockwise ? std::sin(angle) : -std::sin(angle);
    const double c = std::cos(angle);
    double px = start.x;
    double py = start.y;
    vec sum;
    for (int k = 0; k < n - 1; ++k) {
        const double rx = px - centre_x;
        const double ry = py - centre_y;
        const double qx = rx * c - ry * s + centre_x;
        const double qy = rx * s + ry * c + centre_y;
        entry(k) = {static_cast<std::int16_t>(truncate_to_i32(qx) - truncate_to_i32(px)),
                    static_cast<std::int16_t>(truncate_to_i32(qy) - truncate_to_i32(py))};
        sum += entry(k);
        px = qx;
        py = qy;
    }
    entry(n - 1) = end - (start + sum);
    return n;
}

vec sum_steps_range(int first, int last) {
    vec sum;
    for (int i = std::max(first, 0); i <= std::min(last, step_list_capacity - 1); ++i) sum += entry(i);
    return sum;
}

vec sum_points_range(int first, int last) {
    vec sum;
    for (int i = std::max(first, 0); i <= std::min(last, point_capacity - 1); ++i)
        sum += vec{point_at(i).x, point_at(i).y};
    return sum;
}

bool is_polyline_closed(vec sum, std::int16_t count) {
    return std::abs(sum.x) + std::abs(sum.y) < closed_shape_tolerance && count > 1;
}

result<int> feed_run_start(int n) {
    if (n <= 0) return n;
    const auto before = read_stitch_code(n - 1);
    if (!before) return before.error();
    if (!code::is_feed(*before)) return n;
    const bool by_owner = correspondence_in_use();
    const block_no owner = by_owner ? owner_record_at(n - 1).owner : no_block;
    int first = n - 1;
    while (first > 0 && code::is_feed(stitch_at(first - 1).code & code::mask) &&
           (!by_owner || owner_record_at(first - 1).owner == owner))
        --first;
    return first;
}

bool code2_before_feed_run(int first) {
    constexpr int first_removable = 2;
    return first >= first_removable && (stitch_at(first - 1).code & code::mask) == code::code_2;
}

result<std::int16_t> insert_feed_merged(vec move, stitch_no n, stitch_no anchor, feed_merge mode) {
    const auto run = feed_run_start(n);
    if (!run) return run.error();
    const int first = *run;
    const bool merged = first < n;
    vec total = move;
    if (merged) {
        const auto old = sum_moves_in_range(first, n - 1);
        if (!old) return old.error();
        total += *old;
    }
    const auto count = divide_move(code::feed, feed_run_pitch, total);
    if (!count) return count.error();

    // The new run keeps the owner of the feeds it replaces.
    const block_no kept_owner = get_current_owner();
    if (merged) set_current_owner(owner_record_at(first).owner);
    const int target = mode == feed_merge::in_place ? first : anchor;
    auto written = insert_feed_run_after_sewing(target, n, steps_up_to(*count));
    if (merged) set_current_owner(kept_owner);
    if (!written) return written.error();
    int end = *written;

    if (mode == feed_merge::at_anchor) return static_cast<std::int16_t>(end - anchor);
    if (*count == 0 && code2_before_feed_run(first)) {
        TRY(move_stitch_records(first, first - 1, end - first));
        --end;
    }
    return static_cast<std::int16_t>(end);
}

} // namespace sc
