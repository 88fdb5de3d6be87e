/*
 * Checks the way from three points to stitches: circle_and_direction stores centre, radius and
 * signed orientation in arc_circle(), pitch and radius give a step angle, and the steps go to the
 * stitch list or to step_list(). The offset functions take just a width and work from the circle
 * and the point list left by earlier calls, so the circle has to be computed first. Many expected
 * values come from a half circle of radius 100 and its mirror image, which differ in their
 * direction of travel.
 */
#include "geometry/arcs.hpp"

#include "store/bound_buffers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace sc {
namespace {

constexpr double pi = 3.141592653589793;

// The semicircle through (0, 0), (100, 100), (200, 0): centre (100, 0), radius 100, walked clockwise.
constexpr three_points semicircle{{0, 0}, {100, 100}, {200, 0}};
constexpr three_points mirrored_semicircle{{0, 0}, {100, -100}, {200, 0}};

std::vector<vec> records(int first, int count) {
    std::vector<vec> out;
    for (int i = first; i < first + count; ++i) out.push_back({stitch_at(i).dx, stitch_at(i).dy});
    return out;
}

vec sum_of(const std::vector<vec>& moves) {
    vec s;
    for (const vec m : moves) s += m;
    return s;
}

// Pair 0 is absolute and the other two are moves from the point before, so the semicircle is
// stored as (0, 0), (100, 100), (100, -100).
void set_points_of(three_points p) {
    point_at(0) = {p.p1.x, p.p1.y};
    point_at(1) = {static_cast<std::int16_t>(p.p2.x - p.p1.x), static_cast<std::int16_t>(p.p2.y - p.p1.y)};
    point_at(2) = {static_cast<std::int16_t>(p.p3.x - p.p2.x), static_cast<std::int16_t>(p.p3.y - p.p2.y)};
}

class Arcs : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::bind_zeroed_buffers();
        arc_circle() = circle_state{};
    }
};

TEST_F(Arcs, CircleThroughThreePointsAndItsDirection) {
    ASSERT_EQ(circle_and_direction(semicircle, 10.0), ok);
    EXPECT_EQ(arc_circle().arc_centre_x, 100.0);
    EXPECT_EQ(arc_circle().arc_centre_y, 0.0);
    EXPECT_EQ(arc_circle().arc_radius, 100.0);
    // The cross product of the two moves: 100 * -100 - 100 * 100 = -20000. A negative value means
    // clockwise.
    EXPECT_EQ(arc_circle().arc_orientation, -20000);

    ASSERT_EQ(circle_and_direction(mirrored_semicircle, 10.0), ok);
    EXPECT_GT(arc_circle().arc_orientation, 0);

    // The product of the differences passes 32 bits here.
    ASSERT_EQ(circle_and_direction({{-30000, -30000}, {30000, -30000}, {0, 30000}}, 10.0), ok);
    // The moves are (60000, 0) and (-30000, 60000), so the product is 3600000000, above the
    // largest signed 32-bit value, 2147483647.
    EXPECT_EQ(arc_circle().arc_orientation, std::int64_t{60000} * 60000);
    EXPECT_EQ(arc_circle().arc_centre_x, 0.0);
}

TEST_F(Arcs, NoCircleLeavesTheStateAsItWas) {
    ASSERT_EQ(circle_and_direction(semicircle, 10.0), ok);
    const three_points refused[] = {
        {{0, 0}, {50, 50}, {100, 100}}, // collinear
        {{0, 0}, {0, 0}, {100, 0}},     // two equal points
    };
    for (const three_points& p : refused) {
        EXPECT_EQ(circle_and_direction(p, 10.0), err_no_circle);
        EXPECT_EQ(arc_circle().arc_centre_x, 100.0);
        EXPECT_EQ(arc_circle().arc_radius, 100.0);
        EXPECT_EQ(arc_circle().arc_orientation, -20000);
    }
}

TEST_F(Arcs, PitchUpToTheRadius) {
    EXPECT_EQ(circumcircle(semicircle, 101.0), err_no_circle);
    ASSERT_EQ(circumcircle(semicircle, 100.0), ok);
    // A chord as long as the radius spans 60 degrees. Rounding the number of steps up can only
    // make the angle smaller.
    const auto s = arc_step_angle(arc_kind::circle, semicircle, 100.0);
    ASSERT_TRUE(s);
    EXPECT_LE(s->angle, pi / 3 + 1e-12);
}

TEST_F(Arcs, SemicircleInThirtyTwoStitches) {
    const auto written = write_arc_stitches(arc_kind::arc, 0, 0x20, semicircle, 10.0, quality_data{});
    ASSERT_TRUE(written);
    ASSERT_EQ(*written, 32);
    const auto moves = records(0, 32);
    EXPECT_EQ(sum_of(moves), (vec{200, 0}));
    // A chord of 10 spans about 0.10004 radians, so the half circle takes 31.4 steps, rounded up
    // to 32. The moves are differences of truncated positions: (0.48, 9.80), (1.92, 19.51), (4.31,
    // 29.03) become (0, 9), (1, 19), (4, 29), hence (0, 9), (1, 10), (3, 10). The rounding error
    // therefore does not add up along the arc.
    EXPECT_EQ(std::vector<vec>(moves.begin(), moves.begin() + 4), (std::vector<vec>{{0, 9}, {1, 10}, {3, 10}, {3, 9}}));
    EXPECT_EQ(std::vector<vec>(moves.end() - 3, moves.end()), (std::vector<vec>{{3, -10}, {1, -10}, {1, -9}}));
    EXPECT_EQ(stitch_at(0).code, 0x21);

    // The step-list form makes the same steps.
    const auto steps = compute_arc_steps(arc_kind::arc, semicircle, 10.0);
    ASSERT_TRUE(steps);
    ASSERT_EQ(*steps, 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(step_list()[static_cast<std::size_t>(i)], moves[static_cast<std::size_t>(i)]) << i;
}

TEST_F(Arcs, MirroredSemicircleTurnsCounterClockwise) {
    const auto written = write_arc_stitches(arc_kind::arc, 0, 0, mirrored_semicircle, 10.0, quality_data{});
    ASSERT_TRUE(written);
    ASSERT_EQ(*written, 32);
    const auto moves = records(0, 32);
    EXPECT_EQ(sum_of(moves), (vec{200, 0}));
    // Truncation towards zero keeps the mirror image exact: -9.80 becomes -9, where rounding down
    // would give -10.
    EXPECT_EQ(std::vector<vec>(moves.begin(), moves.begin() + 4),
              (std::vector<vec>{{0, -9}, {1, -10}, {3, -10}, {3, -9}}));
}

TEST_F(Arcs, ArcShorterThanOneStepIsOneStitch) {
    // Centre (10, -49.5), radius 50.5: the sweep of about 0.40 is half the angle of a 40 chord.
    const auto written = write_arc_stitches(arc_kind::arc, 5, 0, {{0, 0}, {10, 1}, {20, 0}}, 40.0, quality_data{});
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, 1);
    EXPECT_EQ(records(5, 1), (std::vector<vec>{{20, 0}}));
}

TEST_F(Arcs, LargestCircleAtPitchOne) {
    // About 4090.4 steps round up to 4091. Radius 652 below would need 4097, which is past the
    // limit.
    const auto written =
        write_arc_stitches(arc_kind::circle, 0, 0, {{0, 0}, {651, 651}, {1302, 0}}, 1.0, quality_data{});
    ASSERT_TRUE(written);
    ASSERT_EQ(*written, 4091);
    EXPECT_EQ(sum_of(records(0, 4091)), (vec{0, 0}));

    // Cleared so that a record left by the first call cannot pass for one written by the refused
    // call.
    stitch_at(0) = {};
    EXPECT_EQ(write_arc_stitches(arc_kind::circle, 0, 0, {{0, 0}, {652, 652}, {1304, 0}}, 1.0, quality_data{}).code(),
              err_too_many_steps);
    EXPECT_EQ(stitch_at(0).code, 0); // nothing written
    EXPECT_EQ(compute_arc_steps(arc_kind::arc, semicircle, 0.0).code(), err_too_many_steps);
}

TEST_F(Arcs, WriteStopsAtTheEndOfTheStitchList) {
    const auto written = write_arc_stitches(arc_kind::arc, stitch_capacity - 10, 0, semicircle, 10.0, quality_data{});
    // Unlike the step limit, the end of the list is met while writing, so a caller that gets this
    // code has a partly written arc.
    EXPECT_EQ(written.code(), err_stitch_index);
    // The records before the end stay.
    EXPECT_EQ(records(stitch_capacity - 10, 2), (std::vector<vec>{{0, 9}, {1, 10}}));
}

TEST_F(Arcs, KeptCentreTakesOnlyTheRadiusAnew) {
    ASSERT_EQ(circle_and_direction(semicircle, 10.0), ok);
    {
        keep_centre_scope scope;
        EXPECT_FALSE(arc_circle().arc_keep_centre);
        // Constructing the scope does not set the flag; hold() does, once the first pass has
        // stored its circle, and leaving the scope clears it.
        scope.hold();
        // A pass 10 further out, reversed: centre and direction stay with the first pass.
        ASSERT_EQ(circle_and_direction({{210, 0}, {100, 110}, {-10, 0}}, 10.0), ok);
        EXPECT_EQ(arc_circle().arc_centre_x, 100.0);
        EXPECT_EQ(arc_circle().arc_centre_y, 0.0);
        EXPECT_EQ(arc_circle().arc_radius, 110.0);
        // Computed anew, the reversed points would give +24200.
        EXPECT_EQ(arc_circle().arc_orientation, -20000);
    }
    EXPECT_FALSE(arc_circle().arc_keep_centre);
}

TEST_F(Arcs, RadialOffsetMovesThePointsRightOfTravel) {
    set_points_of(semicircle);
    ASSERT_EQ(circle_and_direction(arc_points_from_list(), 10.0), ok);
    // Clockwise, so right of travel is inward.
    EXPECT_EQ(arc_radial_offset_at_start(10), (vec{10, 0}));
    const auto ends = offset_arc_points_checked(10);
    ASSERT_TRUE(ends);
    EXPECT_EQ(ends->start, (vec{10, 0}));
    EXPECT_EQ(ends->end, (vec{190, 0}));
    // The list stays a start followed by moves: the middle goes to (100, 90), so its move from
    // (10, 0) is (90, 90).
    EXPECT_EQ(point_at(0).x, 10);
    EXPECT_EQ(point_at(1).x, 90);
    EXPECT_EQ(point_at(1).y, 90);
    EXPECT_EQ(point_at(2).x, 90);
    EXPECT_EQ(point_at(2).y, -90);

    set_points_of(semicircle);
    ASSERT_TRUE(offset_arc_points_checked(0));
    EXPECT_EQ(point_at(1).x, 100);
    EXPECT_EQ(point_at(2).y, -100);
}

TEST_F(Arcs, RadialOffsetThatFoldsTheArcIsRefused) {
    set_points_of(mirrored_semicircle);
    // Counter-clockwise, a negative width points inward, and 150 is more than the radius, so the
    // points pass through the centre to the other side.
    ASSERT_EQ(circle_and_direction(arc_points_from_list(), 10.0), ok);
    // The start goes to (150, 0), the middle to (100, 50): x no longer rises from the first to the second.
    EXPECT_EQ(offset_arc_points_checked(-150).code(), err_offset_arc_folds);
    EXPECT_EQ(point_at(0).x, 0);
    EXPECT_EQ(point_at(1).x, 100);
    EXPECT_EQ(point_at(1).y, -100);
    offset_arc_points(-150); // unchecked, it shifts
    EXPECT_EQ(point_at(0).x, 150);
    EXPECT_EQ(point_at(1).x, -50);
    EXPECT_EQ(point_at(1).y, 50);
}

} // namespace
} // namespace sc
