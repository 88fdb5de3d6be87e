// The function-code check of a stitch list that a host hands in: each function-code record is judged against
// the rules the library keeps when it writes codes itself, and a faulty record gets a mark in a host array.
//
// Seventeen functions can be switched: 0 to 3 through their own codes 5, 11, 12 and 13, and 4 to 16 through
// code 29 with the values 0 to 12. Any of them may instead be switched on and off by code-25 records, whose
// value word names the function; a list may use one way or the other for a function, never both.
#pragma once

#include "store/host.hpp"

#include <cstdint>
#include <span>

namespace sc {

inline constexpr int function_count = 17;
inline constexpr std::int16_t no_function = -1;

// The marks of the check; 0 for a record without a fault.
namespace code_mark {
inline constexpr std::uint16_t none = 0;
inline constexpr std::uint16_t code2_after_code20 = 0xFFFE;
inline constexpr std::uint16_t code6_twice = 0xFFFD;          // a code 6 stands before it
inline constexpr std::uint16_t code6_not_after_feed = 0xFFFC; // the record before is no feed
inline constexpr std::uint16_t used_both_ways = 0xFFFB;       // own code and code-25 switches in one list
inline constexpr std::uint16_t switched_on_twice = 0xFFFA;
inline constexpr std::uint16_t switched_off_twice = 0xFFF9;
inline constexpr std::uint16_t off_before_on = 0xFFF8;    // switched off, never switched on before
inline constexpr std::uint16_t code_repeated = 0xFFF7;    // code 4, 5, 7 or 20 right after the same code
inline constexpr std::uint16_t end_after_stitch = 0xFF9D; // code 31 while sewing, or near the list's start
} // namespace code_mark

using code_marks = std::span<std::uint16_t, stitch_capacity>;

// The function that a record of `code` with first parameter `value` uses through its own code: 0 to 3 for
// codes 5, 11, 12 and 13, value + 4 for code 29 with a value of 0 to 12; no_function for anything else.
std::int16_t function_code_index(std::uint8_t code, std::int16_t value);
// The function that a code-25 record of value word `value` switches; it lies outside 0..16 for a value above
// 16, which names no function.
constexpr int switch_code_index(std::uint16_t value) { return value; }

// Whether records first..last hold function k's own code with its parameter (0 for functions 0 to 3, k - 4
// for the code-29 functions); a k outside 0..16 is found nowhere.
bool find_function_code_for_index(int first, int last, int k);
// Whether records first..last hold a code-25 record that switches function k.
bool find_switch_code_for_index(int first, int last, int k);

// Clears all of `marks`, then marks the faulty records among first..last of the bound stitch list, each
// judged against the records before it, and answers how many of them carry a mark. The records are read
// whatever the stitch count says; a last beyond the list checks up to its last record, and a negative last,
// or one below first, checks nothing. No header word changes.
std::int16_t check_codes_in_range(std::uint16_t first, std::int16_t last, code_marks marks);

} // namespace sc
