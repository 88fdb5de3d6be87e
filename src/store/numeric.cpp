#include "store/numeric.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace sc {

std::int32_t truncate_to_i32(double v) {
    constexpr double lowest = -2147483648.0;
    constexpr double above_highest = 2147483648.0;
    if (!(v > lowest - 1.0 && v < above_highest)) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

float sqrt_f32(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }

float hypot_f32(float x, float y) {
    if (y == 0.0f && x != 0.0f) return std::fabs(x);
    if (x == 0.0f && y != 0.0f) return std::fabs(y);
    return sqrt_f32(x * x + y * y);
}

float hypot_f64(double x, double y) {
    if (y == 0.0 && x != 0.0) return static_cast<float>(std::fabs(x));
    if (x == 0.0 && y != 0.0) return static_cast<float>(std::fabs(y));
    return sqrt_f32(static_cast<float>(x * x + y * y));
}

std::int16_t round_to_i16(double v) { return truncate_to_i16(v < 0.0 ? v - 0.5 : v + 0.5); }

result<vec> rotate_point(vec p, std::int16_t tenths, bool clockwise, vec centre) {
    constexpr double pi = 3.141592653589793;
    double degrees = tenths / 10.0;
    if (clockwise) degrees = 0.0 - degrees;
    const double r = pi * degrees / 180.0;
    const double c = std::cos(r);
    const double s = std::sin(r);
    const vec d = p - centre;
    const double rx = d.x * c - d.y * s;
    const double ry = d.x * s + d.y * c;
    constexpr double low = -32768.0;
    constexpr double high = 32767.0;
    if (rx < low || rx > high || ry < low || ry > high) return err_coordinate_overflow;
    return centre + vec{round_to_i16(rx), round_to_i16(ry)};
}

} // namespace sc
