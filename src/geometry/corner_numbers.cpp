// The corner numbers and the counter that hands them out.
#include "geometry/corner_numbers.hpp"

#include <algorithm>

namespace sc {
namespace {

std::int16_t numbers[corner_number_capacity];
// The last number handed out since the clear; reversing entries leaves it alone.
std::int16_t last_number;

int clamp_count(std::int16_t n) { return std::clamp<int>(n, 0, corner_number_capacity); }

} // namespace

std::span<std::int16_t, corner_number_capacity> corner_numbers() { return numbers; }

void clear_corner_numbers() {
    std::fill(std::begin(numbers), std::end(numbers), std::int16_t{0});
    last_number = 0;
}

void number_corner_point(int index, bool is_corner) {
    if (index < 0 || index >= corner_number_capacity) return;
    // Numbers follow call order, not index, so points must come in ascending order and once each:
    // a repeated corner would use up another number.
    numbers[index] = is_corner ? ++last_number : std::int16_t{0};
}

void reverse_corner_numbers(std::int16_t n) {
    const int count = clamp_count(n);
    std::reverse(numbers, numbers + count);
    std::int16_t next = 0;
    // Entries 1 0 2 3 0 are now 0 3 2 0 1 and become 0 1 2 0 3.
    for (int i = 0; i < count; ++i)
        if (numbers[i] != 0) numbers[i] = ++next;
}

} // namespace sc
