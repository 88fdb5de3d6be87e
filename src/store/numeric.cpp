/*
 * Brings floating-point and wide integer results down to the 16-bit moves and points the rest of
 * the code stores. Rounding adds half a unit and goes through `truncate_to_i16`, and so through
 * `truncate_to_i32`, where out-of-range input is settled. That path can still wrap in 16 bits, so
 * `exact_vec` and `rotate_point` test the range themselves and answer a failure. No state is kept.
 */
#include "store/numeric.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace sc {

std::int32_t truncate_to_i32(double v) {
    constexpr double lowest = -2147483648.0;
    constexpr double above_highest = 2147483648.0;
    // The test is negated so that NaN, which fails both comparisons, also lands here; casting it
    // or an out-of-range value would be undefined. -2147483648.9 passes, as it truncates to
    // -2147483648.
    if (!(v > lowest - 1.0 && v < above_highest)) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

float sqrt_f32(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }

float hypot_f32(float x, float y) {
    // On an axis the length is exact and nothing is squared, so a large component cannot overflow.
    // (0, 0) falls through and gives 0.
    if (y == 0.0f && x != 0.0f) return std::fabs(x);
    if (x == 0.0f && y != 0.0f) return std::fabs(y);
    return sqrt_f32(x * x + y * y);
}

float hypot_f64(double x, double y) {
    if (y == 0.0 && x != 0.0) return static_cast<float>(std::fabs(x));
    if (x == 0.0 && y != 0.0) return static_cast<float>(std::fabs(y));
    return sqrt_f32(static_cast<float>(x * x + y * y));
}

// 2.5 becomes 3.0 and gives 3, -2.5 gives -3; 40000.0 wraps to -25536.
std::int16_t round_to_i16(double v) { return truncate_to_i16(v < 0.0 ? v - 0.5 : v + 0.5); }

result<vec> exact_vec(int x, int y) {
    constexpr int low = std::numeric_limits<std::int16_t>::min();
    constexpr int high = std::numeric_limits<std::int16_t>::max();
    if (x < low || x > high || y < low || y > high) return err_coordinate_overflow;
    return vec{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
}

result<vec> rotate_point(vec p, std::int16_t tenths, bool clockwise, vec centre) {
    constexpr double pi = 3.141592653589793;
    double degrees = tenths / 10.0;
    if (clockwise) degrees = 0.0 - degrees;
    const double r = pi * degrees / 180.0;
    const double c = std::cos(r);
    const double s = std::sin(r);
    // The offset from the centre and the turned point are taken at full width, so that neither wraps in
    // 16 bits: a point that would leave the coordinate range is refused, not folded back into it.
    const auto dx = static_cast<double>(p.x - centre.x);
    const auto dy = static_cast<double>(p.y - centre.y);
    const double rx = dx * c - dy * s;
    const double ry = dx * s + dy * c;
    constexpr double low = -32768.0;
    constexpr double high = 32767.0;
    // This must come before the rounding, which would wrap silently.
    if (rx < low || rx > high || ry < low || ry > high) return err_coordinate_overflow;
    const int x = centre.x + round_to_i16(rx);
    const int y = centre.y + round_to_i16(ry);
    // A fitting offset can still leave the range once the centre is added: 30000 + 5000 is
    // refused.
    if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX) return err_coordinate_overflow;
    return vec{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
}

} // namespace sc
