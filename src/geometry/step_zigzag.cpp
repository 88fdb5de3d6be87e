// Zigzag over the step list. The list is rewritten in place from its end, so that each step is read
// before the entries it becomes overwrite it; then the owners are worked out again, from the shape's end
// backwards.
//
// Owners. Each step of a curve belongs to the segment on which it ends, and a segment is owned by the block
// after which it begins. A new step that lies before the corner where its old step's segment begins
// belongs to the block before. Corner c, where the block at chain distance c from owner0 begins, is the sum
// of c point-list vectors from the shape's first point:
//
//     owner0      block 1      block 2
//     ------ P(0) ------- P(1) ------- P(2) ---
//                 steps owned  steps owned
//                 by owner0    by block 1
#include "geometry/step_zigzag.hpp"

#include "geometry/step_list.hpp"
#include "store/block_chain.hpp"
#include "store/chain_walks.hpp"
#include "store/correspondence.hpp"
#include "store/numeric.hpp"

#include <algorithm>
#include <array>
#include <span>

namespace sc {
namespace {

// The owner of each quarter step of a centred zigzag, index 4i + j for quarter j of step i.
constinit std::array<block_no, std::size_t{4} * 2048> substep_owners{};

// Whether a corner lies in the span from `from` to `to`, in x or in y.
bool corner_in_span(vec from, vec to, vec corner) {
    return value_between(from.x, to.x, corner.x) || value_between(from.y, to.y, corner.y);
}

// Half of each coordinate, toward zero.
vec halved(vec v) { return {static_cast<std::int16_t>(v.x / 2), static_cast<std::int16_t>(v.y / 2)}; }

// The move from the start of a (half) step (hx, hy) to its side point: the middle of the step moved by
// k times its length along the right-hand perpendicular. The halves are taken in double, the products in
// float. A zero step has its side point on itself.
vec side_point(float hx, float hy, float width) {
    const float length = hypot_f32(hx, hy);
    const float k = length == 0.0f ? 0.0f : width / length;
    return {truncate_to_i16(static_cast<double>(hx) / 2.0 + static_cast<double>(hy * k)),
            truncate_to_i16(static_cast<double>(hy) / 2.0 - static_cast<double>(hx * k))};
}

vec sum_of(std::span<const vec> entries) {
    vec sum;
    for (const vec e : entries) sum += e;
    return sum;
}

// The block that owns the segment before o's.
[[nodiscard]] result<block_no> block_before(block_no o) {
    const auto previous = find_prev_movement_before(o, walk_mode::owners);
    if (!previous) return previous.error();
    return find_prev_owner_block(*previous);
}

// The shape whose owners are worked out again, and the questions the owner passes ask about it.
class shape_owners {
  public:
    shape_owners(stitch_no base, std::int16_t first_point, block_no owner0)
        : base_(base), first_point_(first_point), owner0_(owner0) {}

    block_no owner0() const { return owner0_; }
    bool is_first(block_no o) const { return o == 0 || o == owner0_; }

    // The owner that the division wrote for old step i; none (-1) before the table's start.
    int step_owner(int i) const {
        const int n = base_ + i;
        if (n < 0 || n >= stitch_capacity) return -1;
        return owner_record_at(n).owner;
    }

    [[nodiscard]] status write(int new_step, block_no owner) const {
        return set_correspondence_record(base_ + new_step, owner);
    }
    // New steps `new_step` down to 0 all name `owner`.
    [[nodiscard]] status write_down_to_start(int new_step, block_no owner) const {
        for (int k = new_step; k >= 0; --k) TRY(write(k, owner));
        return ok;
    }

    // The number of links from owner0 to o; err_failed when the chain ends, breaks, or runs past the
    // corners that the point list can hold.
    [[nodiscard]] result<int> chain_distance(block_no o) const {
        const int most = point_capacity - first_point_;
        block_no b = owner0_;
        for (int c = 0; c <= most; ++c) {
            if (b == o) return c;
            const auto next = chain_next_block(b);
            if (!next || *next == link_free || *next == link_tail || *next == link_deleted) return err_failed;
            b = *next;
        }
        return err_failed;
    }

    // P(c), relative to the shape's start.
    vec corner(int c) const { return sum_points_range(first_point_, first_point_ + c - 1); }

  private:
    stitch_no base_;
    std::int16_t first_point_;
    block_no owner0_;
};

enum class pass : std::uint8_t { goes_on, ends };

// Owner pass of the one-sided zigzag: old step i from `start` to `stop` became new steps 2i and 2i + 1.
[[nodiscard]] result<pass> assign_side_step_owners(const shape_owners& shape, int i, vec start, vec stop) {
    const int previous = shape.step_owner(i - 1);
    auto o = static_cast<block_no>(shape.step_owner(i));
    if (o == previous) {
        TRY(shape.write(2 * i, o));
        TRY(shape.write(2 * i + 1, o));
        return pass::goes_on;
    }
    // Step i is the first of o's segment: its second half ends there for certain.
    TRY(shape.write(2 * i + 1, o));
    if (o == shape.owner0()) {
        TRY(shape.write_down_to_start(2 * i, o));
        return pass::ends;
    }
    const auto distance = shape.chain_distance(o);
    if (!distance) return distance.error();
    const vec mid = stop - halved(stop - start);
    // The first half belongs to the block whose corner lies before its end.
    for (int c = *distance; c >= 0; --c) {
        if (corner_in_span(start, mid, shape.corner(c))) break;
        const auto before = block_before(o);
        if (!before) return before.error();
        o = *before;
        if (shape.is_first(o)) {
            TRY(shape.write_down_to_start(2 * i, o));
            return pass::ends;
        }
        if (o == previous) break;
    }
    TRY(shape.write(2 * i, o));
    return pass::goes_on;
}

// Owner pass of the centred zigzag for old step i, whose quarters run between bounds[0] .. bounds[4].
// Quarters are taken from the last: each keeps the owner current when it is reached, and every corner that
// lies in a quarter hands the quarters before it to the block before. Earlier corners are tried against
// the same quarters down to the shape's first, so the walk always ends.
[[nodiscard]] result<pass> assign_quarter_owners(const shape_owners& shape, int i, const std::array<vec, 5>& bounds) {
    const int previous = shape.step_owner(i - 1);
    auto o = static_cast<block_no>(shape.step_owner(i));
    const auto quarters = std::span(substep_owners).subspan(4 * static_cast<std::size_t>(i), 4);
    if (o == previous || o == shape.owner0()) {
        std::ranges::fill(quarters, o);
        return pass::goes_on;
    }
    const auto distance = shape.chain_distance(o);
    if (!distance) return distance.error();
    const auto in_quarter = [&](int j, int c) {
        const auto q = static_cast<std::size_t>(j);
        return corner_in_span(bounds[q], bounds[q + 1], shape.corner(c));
    };
    // A corner that lies in no quarter (one on the step's very end, say) is passed over for the ones
    // before it; when none down to the shape's start lies in the step, all four quarters keep o.
    int c = *distance;
    while (c >= 0 && !(in_quarter(0, c) || in_quarter(1, c) || in_quarter(2, c) || in_quarter(3, c))) --c;
    for (int j = 3; j >= 0; --j) {
        const auto q = 4 * static_cast<std::size_t>(i) + static_cast<std::size_t>(j);
        substep_owners[q] = o;
        while (c >= 0 && in_quarter(j, c)) {
            const auto before = block_before(o);
            if (!before) return before.error();
            o = *before;
            if (shape.is_first(o)) {
                std::fill(substep_owners.begin(), substep_owners.begin() + static_cast<std::ptrdiff_t>(q), o);
                return pass::ends;
            }
            if (o == previous) {
                std::fill(quarters.begin(), quarters.begin() + j, o);
                return pass::goes_on;
            }
            --c;
        }
    }
    return pass::goes_on;
}

} // namespace

result<std::int16_t> make_side_zigzag(stitch_no base, std::int16_t first_point, std::int16_t width, std::int16_t count,
                                      block_no owner0) {
    if (count >= side_zigzag_step_limit) return err_step_list_full;
    if (count < 0) return err_failed;
    const int n = count;
    const auto steps = step_list();
    for (int i = n - 1; i >= 0; --i) {
        const vec step = steps[static_cast<std::size_t>(i)];
        const vec a = side_point(step.x, step.y, width);
        const auto at = 2 * static_cast<std::size_t>(i);
        steps[at] = a;
        steps[at + 1] = step - a;
    }
    vec stop = sum_of(steps_up_to(2 * n));
    if (base + 2 * n >= stitch_capacity) return err_stitch_index;

    const shape_owners shape(base, first_point, owner0);
    for (int i = n - 1; i >= 0; --i) {
        const auto at = 2 * static_cast<std::size_t>(i);
        const vec start = stop - (steps[at] + steps[at + 1]);
        const auto done = assign_side_step_owners(shape, i, start, stop);
        if (!done) return done.error();
        if (*done == pass::ends) break;
        stop = start;
    }
    return static_cast<std::int16_t>(2 * n);
}

result<std::int16_t> make_centred_zigzag(stitch_no base, std::int16_t first_point, std::int16_t width,
                                         std::int16_t count, block_no owner0) {
    if (count >= centred_zigzag_step_limit) return err_step_list_full;
    if (count < 0) return err_failed;
    if (count == 0) return count;
    const int n = count;
    const auto steps = step_list();
    const auto half_width = static_cast<std::int16_t>(width / 2);
    for (int i = n - 1; i >= 0; --i) {
        const vec step = steps[static_cast<std::size_t>(i)];
        // Out to the right of the first half's middle, back to the step's middle, out to the left of the
        // second half's middle, on to the step's end.
        const float hx = static_cast<float>(step.x) / 2.0f;
        const float hy = static_cast<float>(step.y) / 2.0f;
        const vec a1 = side_point(hx, hy, half_width);
        const vec b1 = vec{truncate_to_i16(hx), truncate_to_i16(hy)} - a1;
        const vec rest = step - a1 - b1;
        const vec a2 = side_point(rest.x, rest.y, static_cast<float>(-half_width));
        const auto at = 4 * static_cast<std::size_t>(i);
        steps[at] = a1;
        steps[at + 1] = b1;
        steps[at + 2] = a2;
        steps[at + 3] = rest - a2;
    }

    const shape_owners shape(base, first_point, owner0);
    vec stop = sum_of(steps_up_to(4 * n));
    for (int i = n - 1; i >= 0; --i) {
        const auto at = 4 * static_cast<std::size_t>(i);
        const vec second = steps[at + 2] + steps[at + 3];
        const vec first = steps[at] + steps[at + 1];
        const vec middle = stop - second;
        const vec start = middle - first;
        const std::array<vec, 5> bounds{start, middle - (first - halved(first)), middle,
                                        stop - (second - halved(second)), stop};
        const auto done = assign_quarter_owners(shape, i, bounds);
        if (!done) return done.error();
        if (*done == pass::ends) break;
        stop = start;
    }

    // From one side point straight to the next: new step m joins quarters 2m - 1 and 2m.
    if (base + 2 * n + 1 >= stitch_capacity) return err_stitch_index;
    for (int m = 1; m < 2 * n; ++m) {
        const auto at = 2 * static_cast<std::size_t>(m);
        steps[static_cast<std::size_t>(m)] = steps[at - 1] + steps[at];
        TRY(shape.write(m, substep_owners[at]));
    }
    const auto last = 4 * static_cast<std::size_t>(n) - 1;
    steps[2 * static_cast<std::size_t>(n)] = steps[last];
    TRY(shape.write(2 * n, substep_owners[last]));
    TRY(shape.write(0, substep_owners[0]));
    return static_cast<std::int16_t>(2 * n + 1);
}

bool value_between(std::int16_t a, std::int16_t b, std::int16_t x) {
    if (a < b) return a <= x && x < b;
    if (a > b) return b < x && x <= a;
    return false;
}

void clear_substep_owner_table() { substep_owners.fill(0); }

} // namespace sc
