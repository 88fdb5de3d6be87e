// The records of the stitch list and of the compact stitch lists, and the only routines that read and write
// them. Reading parks a host-supplied value word in the pending value and a code-19 payload in its static;
// writing stamps the correspondence record with the current owner.
#pragma once

#include "store/codes.hpp"
#include "store/host.hpp"
#include "store/result.hpp"
#include "store/vec.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace sc {

// A run of stitch numbers, both ends included.
struct stitch_range {
    int first = 0;
    int last = 0;
};

// A stitch record as the readers give it. `xy` is the move (dx, dy) of most codes, (p1, p2) of codes 25 and
// 28, (p1, 0) of code 29 and (payload word 0, 0) of code 19.
struct stitch_entry {
    std::uint8_t code_byte = 0; // code in the low five bits, a stitch's speed bits above
    std::uint16_t value = 0;    // bytes 2-3 whatever the code
    vec xy;
    quality_data quality{};

    constexpr std::uint8_t code() const { return code_byte & code::mask; }
};

// Stitches header word 13 up to header word 14 (exclusive) as a range, both ends included: err_failed for a
// negative start, err_stitch_index for an end beyond the stitch count, err_not_found for an empty range.
[[nodiscard]] result<stitch_range> header_stitch_range();

// Every index check of the stitch list: err_stitch_index at or above the capacity, err_failed below 0.
[[nodiscard]] status check_stitch_index(int n);

// The stitch count (header word 0) limited to the table, so that no scan bounded by it leaves the list.
int stitch_count_in_table();

// Record n. Code 19 fills `code19_payload`; a code other than 19, 25, 28 and 29 with a non-zero value word
// parks that word in the pending value.
[[nodiscard]] result<stitch_entry> read_stitch_record(int n);
[[nodiscard]] result<std::uint8_t> read_stitch_code(int n);

// Writes record n by its code (code 19 takes its bytes 2-15 from `code19_payload`) and stamps its
// correspondence record with the current owner while the table is in use.
[[nodiscard]] status write_stitch_record(int n, std::uint8_t code_byte, vec xy, const quality_data& quality);

// Byte 0 only; err_failed for any n outside the list.
[[nodiscard]] status set_stitch_code_byte(int n, std::uint8_t code_byte);

// Copies records src + k to dst + k upward, one at a time, with their correspondence records: a target
// above an overlapping source repeats the first dst - src records. err_failed unless both ranges lie inside
// the list (the source's end at most the capacity, the target's end below it).
[[nodiscard]] status move_stitch_records(int src, int dst, int count);

// The seven words of a code-19 record: filled by reading one, written by writing one.
using code19_words = std::array<std::uint16_t, 7>;
code19_words& code19_payload();

// A value that waits for the next stitch. Regeneration sets both from a pending-value block; the position
// sums consume it.
struct pending_value_slot {
    std::uint16_t value = 0;
    bool set = false;
};
pending_value_slot& pending_value();

// Compact stitch lists: 4-byte records, at most compact_list_capacity of them.
inline constexpr int compact_list_capacity = 8000;

struct compact_record {
    std::uint8_t code = 0; // code byte
    std::uint8_t b1 = 0;
    std::uint8_t b2 = 0;
    std::uint8_t b3 = 0;
};
static_assert(sizeof(compact_record) == 4);

// A compact record as the reader gives it. `xy` is the move of most codes, (p1, p2) of codes 25 and 28 and
// (p1, 0) of code 29.
struct compact_entry {
    std::uint8_t code_byte = 0;
    vec xy;

    constexpr std::uint8_t code() const { return code_byte & code::mask; }
};

// Index i of `list`: err_stitch_index at 8000 or more, or past the end of `list`; err_failed below 0.
[[nodiscard]] result<compact_entry> read_compact_record(int i, std::span<const compact_record> list);
// Refuses codes 19 and 25, a code-29 parameter of 4 or more (err_chain_broken) and a move longer than 127.0
// (err_stitch_too_long); nothing is written then.
[[nodiscard]] status write_compact_record(int i, std::span<compact_record> list, std::uint8_t code_byte, vec xy);
// Removes `count` records from `first` on of a list that runs up to `end` (exclusive); answers the new end.
// A record the writer refuses stops the move with its code.
[[nodiscard]] result<int> delete_compact_records(int first, int end, int count, std::span<compact_record> list);

} // namespace sc
