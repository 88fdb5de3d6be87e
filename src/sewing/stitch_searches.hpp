// Searches of the stitch list by code: the nearest record with a code, or with a feed code (3 or 27), forward
// to the last record of the list or backward to record 0. The code of a record is its code byte & 0x1F.
#pragma once

#include "store/result.hpp"

#include <cstdint>

namespace sc {

// The answer of a search that found nothing.
inline constexpr int no_stitch = -1;

// Forward from record n itself to the last record of the list (header word 0 - 1): the first with `code`,
// or no_stitch. A start at or past the end of the list finds nothing; err_failed for a negative n.
[[nodiscard]] result<int> find_next_stitch_with_code(int n, std::uint8_t code);
// The same for the first feed (code 3 or 27), and for the first record that is no feed.
[[nodiscard]] result<int> find_next_feed_stitch(int n);
[[nodiscard]] result<int> find_next_non_feed_stitch(int n);

// Backward from record n itself to record 0: the first with `code` (a feed code), or no_stitch. A start
// past the end of the list begins at its last record, so that no stale record beyond it is read; nothing is
// found from a negative n.
[[nodiscard]] result<int> find_prev_stitch_with_code(int n, std::uint8_t code);
[[nodiscard]] result<int> find_prev_feed_stitch(int n);

} // namespace sc
