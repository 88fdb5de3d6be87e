/*
 * Checks conversion, length, rounding and rotation helpers by exact equality, with inputs at range
 * edges, on the axes and on halves. The cases bind no buffers and share no state, so their order
 * does not matter.
 */
#include "store/numeric.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sc {
namespace {

TEST(Numeric, TruncationIsDefinedEverywhere) {
    EXPECT_EQ(truncate_to_i32(-2.9), -2);
    EXPECT_EQ(truncate_to_i32(2147483647.9), 2147483647);
    EXPECT_EQ(truncate_to_i32(2147483648.0), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(truncate_to_i32(std::nan("")), std::numeric_limits<std::int32_t>::min());
    // 65537.5 truncates to 65537, which is 0x10001.
    EXPECT_EQ(truncate_to_i16(65537.5), 1); // the low 16 bits
}

TEST(Numeric, Lengths) {
    EXPECT_EQ(hypot_f32(3.0f, 4.0f), 5.0f);
    EXPECT_EQ(hypot_f32(0.0f, -7.0f), 7.0f);
    EXPECT_EQ(hypot_f32(-7.0f, 0.0f), 7.0f);
    EXPECT_EQ(hypot_f32(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(hypot_f64(-3.0, 4.0), 5.0f);
    EXPECT_EQ(hypot_f64(0.0, -2.5), 2.5f);
}

TEST(Numeric, RoundsHalfAwayFromZero) {
    EXPECT_EQ(round_to_i16(2.5), 3);
    EXPECT_EQ(round_to_i16(-2.5), -3);
    EXPECT_EQ(round_to_i16(-0.4), 0);
    EXPECT_EQ(round_to_i16(0.49), 0);
}

TEST(Numeric, RotatesAboutACentre) {
    // Angles are in tenths of a degree, so 900 is a quarter turn; the flag reverses its direction.
    EXPECT_EQ(*rotate_point({100, 0}, 900, false, {}), (vec{0, 100}));
    EXPECT_EQ(*rotate_point({100, 0}, 900, true, {}), (vec{0, -100}));
    EXPECT_EQ(*rotate_point({10, 20}, 1800, false, {10, 10}), (vec{10, 0}));
    // 30000 * (cos 45 + sin 45) = 42426 does not fit.
    EXPECT_EQ(rotate_point({30000, 30000}, 450, false, {}).code(), err_coordinate_overflow);
    // A half turn about (-30000, 0) takes (0, 0) to (-60000, 0), and (30000, 0) lies 60000 from the centre:
    // neither may wrap back into the coordinate range.
    EXPECT_EQ(rotate_point({0, 0}, 1800, false, {-30000, 0}).code(), err_coordinate_overflow);
    // The turned point, near (30000, 105), would itself fit; the offset of 60000 from the centre
    // is what exceeds 16 bits.
    EXPECT_EQ(rotate_point({30000, 0}, 1, false, {-30000, 0}).code(), err_coordinate_overflow);
}

} // namespace
} // namespace sc
