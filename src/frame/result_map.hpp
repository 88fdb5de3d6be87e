// Host result codes. Inside the library a failure is a negative internal code; the host sees only the
// unsigned 16-bit codes of the public header. One fixed table turns the one into the other, applied once by
// whatever ends the work (begin, end, a command frame, or an export itself).
#pragma once

#include "store/result.hpp"

#include <stitchcalc/stitchcalc.h>

#include <cstdint>

namespace sc {

using host_code = std::uint16_t;

inline constexpr host_code host_ok = SC_RESULT_OK;
inline constexpr host_code host_failed = SC_RESULT_FAILED;
inline constexpr host_code host_stitch_list_full = SC_RESULT_STITCH_LIST_FULL;
inline constexpr host_code host_block_buffer_full = SC_RESULT_BLOCK_BUFFER_FULL;
inline constexpr host_code host_range_reversed = SC_RESULT_RANGE_REVERSED;
inline constexpr host_code host_outside_pattern = SC_RESULT_OUTSIDE_PATTERN;
inline constexpr host_code host_above_maximum = SC_RESULT_ABOVE_MAXIMUM;
inline constexpr host_code host_below_minimum = SC_RESULT_BELOW_MINIMUM;
inline constexpr host_code host_zero_move = SC_RESULT_ZERO_MOVE;
inline constexpr host_code host_not_a_stitch = SC_RESULT_NOT_A_STITCH;

// The host code of `code`: 0 stays 0, a positive value is already a host code and passes unchanged, a
// negative internal code is looked up (51 for every code the table does not list).
host_code map_error_code(std::int16_t code);

} // namespace sc
