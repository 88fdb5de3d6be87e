// Numeric helpers shared by every layer. Stitches come from truncating floating-point values, so each helper
// fixes its precision: the `_f32` ones give single precision whatever they compute in.
#pragma once

#include "store/result.hpp"
#include "store/vec.hpp"

#include <cstdint>

namespace sc {

// Truncates toward zero as the machine's conversion does: NaN and values outside the 32-bit range give
// INT32_MIN. The one road from floating point to an integer.
std::int32_t truncate_to_i32(double v);
inline std::int16_t truncate_to_i16(double v) { return static_cast<std::int16_t>(truncate_to_i32(v)); }

// The low eight bits of a word, as a byte field of a record takes it.
constexpr std::uint8_t low_byte(int v) { return static_cast<std::uint8_t>(v & 0xFF); }

float sqrt_f32(float v);
float hypot_f32(float x, float y);
float hypot_f64(double x, double y);

// Rounds half away from zero; the low 16 bits are kept.
std::int16_t round_to_i16(double v);

// A move worked out at full width: one that leaves 16 bits would put the rest of the pattern somewhere
// else, so it is refused with err_coordinate_overflow rather than wrapped.
[[nodiscard]] result<vec> exact_vec(int x, int y);
[[nodiscard]] inline result<vec> exact_sum(vec a, vec b) { return exact_vec(a.x + b.x, a.y + b.y); }
[[nodiscard]] inline result<vec> exact_difference(vec a, vec b) { return exact_vec(a.x - b.x, a.y - b.y); }

// Turns p about `centre` by `tenths` of a degree, counter-clockwise with y up, clockwise when `clockwise`.
// Fails with err_coordinate_overflow when the turned offset leaves the 16-bit range.
result<vec> rotate_point(vec p, std::int16_t tenths, bool clockwise, vec centre);

} // namespace sc
