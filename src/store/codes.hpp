// Codes of stitch records and function code blocks: the low five bits of a stitch record's code byte, or
// byte 1 of a function code block. Named for what the library does with them where that is known.
#pragma once

#include <cstdint>

namespace sc::code {

inline constexpr std::uint8_t mask = 0x1F;
inline constexpr std::uint8_t speed_mask = 0x60; // speed bits that stitch records carry in the code byte

inline constexpr std::uint8_t none = 0;
inline constexpr std::uint8_t stitch = 1;
inline constexpr std::uint8_t code_2 = 2; // stops sewing before a feed
inline constexpr std::uint8_t feed = 3;
inline constexpr std::uint8_t code_4 = 4;
inline constexpr std::uint8_t code_5 = 5;
inline constexpr std::uint8_t origin_mark = 6;
inline constexpr std::uint8_t code_7 = 7;
inline constexpr std::uint8_t code_11 = 11;
inline constexpr std::uint8_t code_12 = 12;
inline constexpr std::uint8_t code_13 = 13;
inline constexpr std::uint8_t code_19 = 19; // carries the seven header parameter words
inline constexpr std::uint8_t code_20 = 20;
inline constexpr std::uint8_t code_25 = 25;
inline constexpr std::uint8_t feed_end = 27; // last feed of a run, or a feed before a corner
inline constexpr std::uint8_t code_28 = 28;
inline constexpr std::uint8_t code_29 = 29;
inline constexpr std::uint8_t end_30 = 30; // ends a pattern, as end_of_pattern does
inline constexpr std::uint8_t end_of_pattern = 31;

constexpr bool is_feed(std::uint8_t c) { return c == feed || c == feed_end; }
constexpr bool is_move(std::uint8_t c) { return c == stitch || is_feed(c); }
constexpr bool is_end(std::uint8_t c) { return c == end_30 || c == end_of_pattern; }

} // namespace sc::code
