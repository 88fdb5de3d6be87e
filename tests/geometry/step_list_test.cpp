/*
 * Checks how moves are cut into whole-unit steps, as even divisions, zigzags and arcs, and how a
 * feed is merged with the stitch records before it. The step makers write into one shared step
 * list and return or advance a count; the tests then read the list up to that count or add up a
 * range of it. A later call can overwrite those entries, so results are read before the next one
 * starts. The feed tests also need bound buffers, the correspondence table in use and a current
 * owner, which their fixture sets up before each test.
 */
#include "geometry/step_list.hpp"

#include "store/bound_buffers.hpp"
#include "store/codes.hpp"
#include "store/correspondence.hpp"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace sc {
namespace {

// Copies the entries out, so the result stays as it is when a later call writes to the shared
// list.
std::vector<vec> listed(std::int16_t count) {
    const auto s = steps_up_to(count);
    return {s.begin(), s.end()};
}

std::string text(vec v) { return std::to_string(v.x) + "," + std::to_string(v.y); }

// The count starts as trunc(length / pitch + 0.7), so a remainder of 0.3 pitch or more gets a step
// of its own. It goes up when the steps would be too long for their code: 250 at pitch 255 gives
// trunc(0.98 + 0.7) = 1, which the limit raises to 2.
TEST(StepList, DivisionCountRoundsAtSevenTenthsAndRespectsTheLimit) {
    struct row {
        std::uint8_t code{};
        std::int16_t pitch{};
        vec move;
        std::int16_t n{};
    };
    const row rows[] = {
        {code::stitch, 30, {100, 0}, 4},    // 3.33 + 0.7
        {code::stitch, 40, {100, 0}, 3},    // 2.5 + 0.7
        {code::stitch, 30, {10, 0}, 1},     // 0.33 + 0.7
        {code::stitch, 200, {200, 0}, 1},   // the longest stitch
        {code::stitch, 20, {12, -8}, 1},    // 0.72 + 0.7: a move no longer than the pitch is its own step
        {code::stitch, 20, {20, 20}, 2},    // 1.41 + 0.7: neither axis is past the pitch, the length is
        {code::feed, 120, {500, 0}, 5},     // 4 from the rounding, but 125 is longer than a feed step
        {code::feed_end, 120, {121, 0}, 2}, // 1.01 + 0.7
        {code::stitch, 255, {0, 250}, 2},   // 250 is longer than the longest stitch
    };
    for (const row& r : rows) {
        const auto n = divide_move(r.code, r.pitch, r.move);
        ASSERT_TRUE(n) << text(r.move);
        EXPECT_EQ(*n, r.n) << text(r.move);
    }
}

// Steps run between truncated points of the line. (10, 3) at pitch 4 is 10.44 long and gets
// trunc(2.61 + 0.7) = 3 steps; x at 3.33, 6.67 and 10 truncates to 3, 6 and 10, hence 3, 3, 4.
TEST(StepList, DivisionCarriesFractionsSoStepsAddUpToTheMove) {
    struct row {
        std::uint8_t code;
        std::int16_t pitch;
        vec move;
        std::vector<vec> steps;
    };
    const row rows[] = {
        {code::stitch, 4, {10, 3}, {{3, 1}, {3, 1}, {4, 1}}},
        {code::feed, 120, {121, 0}, {{60, 0}, {61, 0}}},
        {code::feed, 120, {120, 0}, {{120, 0}}},
        {code::stitch, 1, {1, 1}, {{1, 1}}}, // the first half step truncates to nothing and is left out
        {code::stitch, 25, {-100, 0}, {{-25, 0}, {-25, 0}, {-25, 0}, {-25, 0}}},
        {code::stitch, 30, {0, 0}, {}},
    };
    for (const row& r : rows) {
        // The list is filled from its front, and the result counts the steps kept: (1, 1) at pitch
        // 1 is divided in two but yields 1.
        const auto n = divide_move(r.code, r.pitch, r.move);
        ASSERT_TRUE(n) << text(r.move);
        EXPECT_EQ(listed(*n), r.steps) << text(r.move);
    }

    const auto fine = divide_move(code::stitch, 1, {150, 0});
    ASSERT_TRUE(fine);
    EXPECT_EQ(*fine, 150);
    // The range includes both ends, so the last index is the count less one.
    EXPECT_EQ(sum_steps_range(0, *fine - 1), (vec{150, 0}));

    // None of these divides evenly by its count, so a lost fraction would show in the sum.
    for (const vec move : {vec{1234, -567}, vec{-7, 3001}, vec{333, 333}}) {
        const auto n = divide_move(code::stitch, 7, move);
        ASSERT_TRUE(n);
        EXPECT_EQ(sum_steps_range(0, *n - 1), move) << text(move);
    }
}

TEST(StepList, DivisionRefusesTooManyStepsWithoutAppending) {
    // The limit is tested against the planned division, before empty steps are left out: 3998 + 2
    // = 4000 passes, yet one step is appended.
    std::int16_t count = 3998;
    ASSERT_EQ(divide_move_into_steps(code::stitch, 1, {1, 1}, count), ok); // n = 2 reaches 4000 exactly
    EXPECT_EQ(count, 3999);

    // A marker in the last entry would reveal a write by the refused call.
    step_list()[3999] = {7, 7};
    EXPECT_EQ(divide_move_into_steps(code::stitch, 1, {1, 1}, count), err_too_many_steps); // 4001, one step
    EXPECT_EQ(count, 3999);
    EXPECT_EQ(step_list()[3999], (vec{7, 7}));

    // A move of one step is refused the same way, and fills the last entry.
    count = 4000;
    EXPECT_EQ(divide_move_into_steps(code::stitch, 20, {7, 2}, count), err_too_many_steps);
    EXPECT_EQ(count, 4000);
    count = 3999;
    ASSERT_EQ(divide_move_into_steps(code::stitch, 20, {7, 2}, count), ok);
    EXPECT_EQ(count, 4000);
    EXPECT_EQ(step_list()[3999], (vec{7, 2}));

    // 46341 steps would wrap a 16-bit count.
    EXPECT_EQ(divide_move(code::stitch, 1, {32767, 32767}).code(), err_too_many_steps);
    EXPECT_EQ(divide_move(code::stitch, 0, {100, 0}).code(), err_stitch_too_short);
}

TEST(StepList, OneSidedZigzagGoesOutToTheRightAndBack) {
    std::int16_t count = 0;
    // Width 10 and pitch 50 make two zigzags of 50, each of two half steps of 25. With y up, the
    // right of this line is negative y.
    ASSERT_EQ(side_stitch_line_steps(10, 50, {100, 0}, count), ok);
    const std::vector<vec> expected = {{25, -10}, {25, 10}, {25, -10}, {25, 10}};
    EXPECT_EQ(listed(count), expected);

    count = 0;
    ASSERT_EQ(side_stitch_line_steps(-10, 50, {0, 100}, count), ok); // the other side of an upward line
    const std::vector<vec> left = {{-10, 25}, {10, 25}, {-10, 25}, {10, 25}};
    EXPECT_EQ(listed(count), left);
}

// The half steps of 25 have their middles at 12.5, 37.5, 62.5 and 87.5, truncated. The last step
// returns from (87, 5) to the line's end, hence (13, -5).
TEST(StepList, CentredZigzagCrossesTheLineBetweenSidePoints) {
    // Side points at x = 12, 37, 62, 87, alternately 5 right (below) and 5 left of the line.
    std::int16_t count = 0;
    ASSERT_EQ(zigzag_line_steps(10, 50, {100, 0}, count), ok);
    const std::vector<vec> expected = {{12, -5}, {25, 10}, {25, -10}, {25, 10}, {13, -5}};
    EXPECT_EQ(listed(count), expected);
}

TEST(StepList, ZigzagStepsAddUpToTheMoveAndStopAtTheirLimits) {
    for (const vec move : {vec{1234, -567}, vec{-70, 301}, vec{0, -45}}) {
        std::int16_t side = 0;
        ASSERT_EQ(side_stitch_line_steps(9, 7, move, side), ok);
        EXPECT_EQ(sum_steps_range(0, side - 1), move) << text(move);
        std::int16_t centred = 0;
        ASSERT_EQ(zigzag_line_steps(9, 7, move, centred), ok);
        EXPECT_EQ(centred, side + 1) << text(move);
        EXPECT_EQ(sum_steps_range(0, centred - 1), move) << text(move);
    }

    // At pitch 1, 2047 units give 4094 half steps, and the centred form needs one more; 2048 units
    // give 4096, which both forms refuse.
    std::int16_t count = 0;
    ASSERT_EQ(zigzag_line_steps(10, 1, {2047, 0}, count), ok);
    EXPECT_EQ(count, 4095);
    count = 0;
    ASSERT_EQ(side_stitch_line_steps(10, 1, {2047, 0}, count), ok);
    EXPECT_EQ(count, 4094);

    count = 0;
    EXPECT_EQ(zigzag_line_steps(10, 1, {2048, 0}, count), err_too_many_steps);
    EXPECT_EQ(side_stitch_line_steps(10, 1, {2048, 0}, count), err_too_many_steps);
    // A move of no length has no direction to set side points off from.
    EXPECT_EQ(zigzag_line_steps(10, 20, {0, 0}, count), err_chain_broken);
    EXPECT_EQ(side_stitch_line_steps(10, 0, {100, 0}, count), err_stitch_too_short);
    // Unlike a refused division, this failure can leave the count advanced.
    count = 4095;
    EXPECT_EQ(side_stitch_line_steps(10, 50, {100, 0}, count), err_too_many_steps);
    EXPECT_EQ(count, 4096); // the first step went in before the list was full
}

TEST(StepList, RotationStepsFollowTheTruncatedPointsAndCloseOnTheEnd) {
    constexpr double eighth = std::numbers::pi / 4.0;
    // A quarter circle of radius 100 in two steps: the middle point (70.7, 70.7) truncates to (70, 70).
    auto n = arc_steps(turn::counter_clockwise, 2, 0.0, 0.0, eighth, {100, 0}, {0, 100});
    ASSERT_TRUE(n);
    EXPECT_EQ(listed(*n), (std::vector<vec>{{-30, 70}, {-70, 30}}));

    // The turn argument sets the direction, as the angle stays positive. Truncation goes toward
    // zero: -70.7 becomes -70, where rounding down would give -71 and a first step of (-30, -71).
    n = arc_steps(turn::clockwise, 2, 0.0, 0.0, eighth, {100, 0}, {0, -100});
    ASSERT_TRUE(n);
    EXPECT_EQ(listed(*n), (std::vector<vec>{{-30, -70}, {-70, -30}}));

    EXPECT_EQ(arc_steps(turn::clockwise, 4096, 0.0, 0.0, 0.001, {100, 0}, {0, 100}).code(), err_too_many_steps);
}

// The sum is |x| + |y|, not the length: (3, 2) is only 3.6 long but adds up to 5 and stays open.
TEST(StepList, ClosedShapeNeedsSumsBelowFiveAndTwoMoves) {
    struct row {
        vec sum;
        std::int16_t count{};
        bool closed{};
    };
    const row rows[] = {
        {{2, -2}, 3, true}, {{3, 2}, 3, false}, {{0, 0}, 1, false}, {{-4, 0}, 2, true}, {{0, 5}, 2, false},
    };
    for (const row& r : rows) EXPECT_EQ(is_polyline_closed(r.sum, r.count), r.closed) << text(r.sum);
}

TEST(StepList, PointSumsAddPairsOfTheRange) {
    testing::bind_zeroed_buffers();
    point_at(1) = {10, 0};
    point_at(2) = {0, 20};
    point_at(3) = {-3, 4};
    EXPECT_EQ(sum_points_range(1, 3), (vec{7, 24}));
    // A range whose end lies before its start is empty and sums to zero.
    EXPECT_EQ(sum_points_range(2, 1), (vec{0, 0}));
}

// Feed merging works on stitch records that the test lays out, with the correspondence table in use.
class StepListFeedMerge : public ::testing::Test {
  protected:
    void SetUp() override {
        b_ = &testing::bind_zeroed_buffers();
        set_correspondence_flags_byte(table_switch::in_use);
        // No record laid out by the tests has owner 9, so it marks those that the merge gives the
        // current owner.
        set_current_owner(9);
    }

    // Fills both tables at the same index, which it returns; n_ then stands at the next free
    // record.
    int put(std::uint8_t code, vec move, block_no owner) {
        b_->stitches[n_] = {code, 0, 0, move.x, move.y, {}};
        b_->owners[n_] = {0, 0, owner};
        return n_++;
    }
    // Records from `first` to `end`, as "code dx,dy owner".
    std::vector<std::string> records(int first, int end) const {
        std::vector<std::string> out;
        for (int k = first; k < end; ++k) {
            const auto& s = b_->stitches[k];
            out.push_back(std::to_string(s.code) + " " + text({s.dx, s.dy}) + " o" +
                          std::to_string(b_->owners[k].owner));
        }
        return out;
    }

    // Points to the bound buffers; the fixture does not own them.
    testing::test_buffers* b_ = nullptr;
    stitch_no n_ = 0;
};

TEST_F(StepListFeedMerge, AfterAStitchTheFeedFollowsACode2) {
    put(code::stitch, {10, 0}, 1);
    // The 200 units divide as trunc(200 / 120 + 0.7) = 2 feeds of 100, the last with the end code.
    // In place, the result is the index after the last record.
    const auto end = insert_feed_merged({200, 0}, n_, n_, feed_merge::in_place);
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, 4);
    EXPECT_EQ(records(1, 4), (std::vector<std::string>{"2 0,0 o9", "3 100,0 o9", "27 100,0 o9"}));
}

TEST_F(StepListFeedMerge, FeedsOfTheSameOwnerBecomeOneRunKeepingTheirOwner) {
    put(code::stitch, {10, 0}, 5);
    put(code::code_2, {}, 5);
    put(code::feed, {30, 0}, 5);
    put(code::feed, {50, 0}, 7);
    put(code::feed_end, {50, 0}, 7);
    // Only the trailing feeds of owner 7 join the new one: 50 + 50 + 20 = 120, a single feed. The
    // feed of owner 5 ends the run and stays, so the list shrinks from 5 records to 4.
    const auto end = insert_feed_merged({20, 0}, n_, n_, feed_merge::in_place);
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, 4);
    EXPECT_EQ(records(2, 4), (std::vector<std::string>{"3 30,0 o5", "27 120,0 o7"}));
    EXPECT_EQ(get_current_owner(), 9);
}

TEST_F(StepListFeedMerge, ARunThatSumsToZeroGoesWithItsCode2) {
    put(code::stitch, {10, 0}, 1);
    put(code::code_2, {}, 1);
    put(code::feed, {60, 0}, 1);
    put(code::feed_end, {40, 0}, 1);
    // 60 + 40 - 100 leaves nothing to feed, so the list ends right after the stitch.
    const auto end = insert_feed_merged({-100, 0}, n_, n_, feed_merge::in_place);
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, 1);
}

TEST_F(StepListFeedMerge, AtTheAnchorNothingBeforeChanges) {
    put(code::stitch, {10, 0}, 1);
    put(code::code_2, {}, 1);
    put(code::feed_end, {40, 0}, 1);
    const int seam = put(code::stitch, {10, 0}, 1);
    // The run before the seam is only read: 40 + 80 = 120 is written at record 10 with the run's
    // owner. Here the result is the number of records written, not an end index.
    const auto written = insert_feed_merged({80, 0}, static_cast<stitch_no>(seam), 10, feed_merge::at_anchor);
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, 1);
    EXPECT_EQ(records(2, 4), (std::vector<std::string>{"27 40,0 o1", "1 10,0 o1"}));
    EXPECT_EQ(records(10, 11), (std::vector<std::string>{"27 120,0 o1"}));
    // The run starts at its first feed, past the code 2 at record 1.
    const auto run = feed_run_start(seam);
    ASSERT_TRUE(run);
    EXPECT_EQ(*run, 2);
}

} // namespace
} // namespace sc
