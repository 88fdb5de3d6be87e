/*
 * Sews zigzags along arcs into zeroed stitch buffers and checks the returned count, the first
 * needle positions and where the last stitch ends. Records hold moves, so the tests add them up to
 * positions before comparing; the sum shows that rounding does not keep the needle off the arc's
 * end. The direct calls pass three points, while the last test sends the same semicircle through
 * the host interface and reads the moves back.
 */
#include "geometry/arc_zigzag.hpp"

#include "store/bound_buffers.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace sc {
namespace {

constexpr three_points semicircle{{0, 0}, {100, 100}, {200, 0}}; // clockwise about (100, 0)
constexpr three_points mirrored_semicircle{{0, 0}, {100, -100}, {200, 0}};

// The needle's positions after each of the first `count` records from stitch 0.
std::vector<vec> positions(int count) {
    std::vector<vec> out;
    vec at;
    for (int i = 0; i < count; ++i) {
        at += vec{stitch_at(i).dx, stitch_at(i).dy};
        out.push_back(at);
    }
    return out;
}

// Needs a count of at least 1, since back() on an empty vector is undefined.
vec sum_of_records(int count) { return positions(count).back(); }

class ArcZigzag : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::bind_zeroed_buffers();
        // The circle is state that the arc functions share, so it is reset here as well; otherwise
        // one test's centre and direction could reach the next.
        arc_circle() = circle_state{};
    }
};

TEST_F(ArcZigzag, SemicircleInEveryType) {
    struct row {
        std::int16_t type;
        std::int16_t width;
        std::int16_t count;
        std::vector<vec> first_positions;
    };
    // The half circle is about 314 long, so pitch 20 takes 16 steps. Two records a step give 32,
    // and types 2 and 3 have one more.
    const row rows[] = {
        {0, 10, 32, {{10, 8}, {1, 19}}},          // inside, right of the upward travel
        {1, 10, 32, {{-9, 10}}},                  // outside
        {2, 10, 33, {{4, 4}, {-4, 14}, {7, 22}}}, // centred, the first to the right
        {3, 10, 33, {{-4, 4}, {5, 13}}},          // centred, the first to the left
        {2, 1, 33, {{0, 4}}},                     // half of 1 is 0: the chord's middle
        {7, 10, 32, {{10, 8}}},                   // an unknown type sews as type 0
    };
    for (const row& r : rows) {
        const auto written =
            write_arc_zigzag(arc_kind::arc, 0, 0x40, semicircle, r.type, 20.0, r.width, quality_data{});
        ASSERT_TRUE(written) << r.type;
        ASSERT_EQ(*written, r.count) << r.type;
        const auto at = positions(r.count);
        EXPECT_EQ(std::vector<vec>(at.begin(), at.begin() + static_cast<long>(r.first_positions.size())),
                  r.first_positions)
            << "type " << r.type << " width " << r.width;
        EXPECT_EQ(at.back(), (vec{200, 0})) << r.type;
        EXPECT_EQ(stitch_at(0).code, 0x41);
    }
}

TEST_F(ArcZigzag, CounterClockwiseRightIsOutside) {
    // Travel starts downwards here, so its right is towards negative x, away from the centre at
    // (100, 0).
    const auto written = write_arc_zigzag(arc_kind::arc, 0, 0, mirrored_semicircle, 0, 20.0, 10, quality_data{});
    ASSERT_TRUE(written);
    ASSERT_EQ(*written, 32);
    EXPECT_EQ(positions(1), (std::vector<vec>{{-9, -10}}));
    EXPECT_EQ(sum_of_records(32), (vec{200, 0}));
}

TEST_F(ArcZigzag, FullCircleCloses) {
    const auto written = write_arc_zigzag(arc_kind::circle, 0, 0, semicircle, 2, 20.0, 10, quality_data{});
    ASSERT_TRUE(written);
    ASSERT_EQ(*written, 65);
    EXPECT_EQ(sum_of_records(65), (vec{0, 0}));
}

TEST_F(ArcZigzag, Failures) {
    // At pitch 1 a substep truncates to nothing.
    EXPECT_EQ(write_arc_zigzag(arc_kind::arc, 0, 0, semicircle, 0, 1.0, 10, quality_data{}).code(),
              err_zero_chord_step);
    EXPECT_EQ(write_arc_zigzag(arc_kind::arc, 0, 0, semicircle, 2, 1.0, 10, quality_data{}).code(),
              err_zero_chord_step);
    EXPECT_EQ(write_arc_zigzag(arc_kind::arc, 0, 0, {{0, 0}, {5, 5}, {9, 9}}, 0, 20.0, 10, quality_data{}).code(),
              err_no_circle);
    // Four records are left for the 32 that this arc needs.
    EXPECT_EQ(write_arc_zigzag(arc_kind::arc, stitch_capacity - 4, 0, semicircle, 0, 20.0, 10, quality_data{}).code(),
              err_stitch_index);
}

} // namespace
} // namespace sc

namespace sc::test {
namespace {

TEST(ArcZigzagThroughTheHost, SemicircleSewsItsZigzag) {
    auto p = pattern{}.arc({100, 100}, {100, -100}, pitch(10), zigzag(0, 10, 20)).end();
    EXPECT_EQ(p.result(), 0);
    // These are moves, not positions: from (10, 8) to (1, 19) is -9,11, the zigzag that type 0
    // gives in the direct call.
    EXPECT_EQ(p.sewn().substr(0, 14), "10,8 | -9,11 |");
    EXPECT_EQ(p.stitch_count(), 33); // 32 records and the end
}

} // namespace
} // namespace sc::test
