// A move or a point in machine units: signed 16-bit, as in blocks, stitch records and the point list.
// Sums wrap in 16 bits, as the stored moves do.
#pragma once

#include <cstdint>

namespace sc {

struct vec {
    std::int16_t x = 0;
    std::int16_t y = 0;

    friend constexpr vec operator+(vec a, vec b) {
        return {static_cast<std::int16_t>(a.x + b.x), static_cast<std::int16_t>(a.y + b.y)};
    }
    friend constexpr vec operator-(vec a, vec b) {
        return {static_cast<std::int16_t>(a.x - b.x), static_cast<std::int16_t>(a.y - b.y)};
    }
    friend constexpr vec operator-(vec a) { return vec{} - a; }
    constexpr vec& operator+=(vec b) { return *this = *this + b; }
    constexpr vec& operator-=(vec b) { return *this = *this - b; }
    friend constexpr bool operator==(vec a, vec b) = default;
    constexpr bool is_zero() const { return x == 0 && y == 0; }
};

// A move in single precision, for the generators that work in float.
struct vecf {
    float x = 0.0f;
    float y = 0.0f;
};

} // namespace sc
