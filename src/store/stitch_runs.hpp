// Writing a generator's steps into the stitch list as a run of records, the sums over the list that give
// positions and values, the sewing state before a stitch, the checks an export runs before it appends a
// function code, and the point list the operator enters shapes into.
#pragma once

#include "store/host.hpp"
#include "store/result.hpp"
#include "store/stitch_records.hpp"
#include "store/vec.hpp"

#include <cstdint>
#include <span>

namespace sc {

// What the machine is doing just before a stitch (or at a block, for the chain's twin of the query).
enum class sewing_state : std::uint8_t {
    none = 0,   // nothing found before
    sewing = 1, // the nearest stitch, feed or code-2/7 record is a stitch
    after_code_2 = 2,
    feeding_after_sewing = 3,
    after_code_7 = 7,
};

// Run writers: each answers the stitch number after the run, or the first write error (err_stitch_index
// when the list is full); the records written before it stay.
//
// Kind of the records: 0 gives stitches and 2 feeds; a stitch block's speed bits ride along.
enum class run_order : std::uint8_t { forward, retraced };
// Records of code byte type + 1 from `steps`; retraced writes them last to first, each negated.
[[nodiscard]] result<int> write_run_from_steps(int n, std::span<const vec> steps, std::uint8_t type,
                                               const quality_data& quality, run_order order = run_order::forward);
// Feeds with zero attributes, the last of them code 27.
[[nodiscard]] result<int> write_feed_run(int n, std::span<const vec> steps);
// A code-2 record first when the machine is sewing before stitch p and record p - 1 is not code 20.
[[nodiscard]] result<int> insert_feed_run_after_sewing(int n, int p, std::span<const vec> steps);

// The moves of stitches and feeds among first .. last, wrapping in 16 bits.
[[nodiscard]] result<vec> sum_moves_in_range(int first, int last);
// From the position before stitch n back to the last code-6 record (or the list's start).
vec vector_back_to_code6(int n);
// The pending values that reach the stitches among first .. last.
[[nodiscard]] result<std::uint16_t> sum_stitch_values_in_range(int first, int last);

sewing_state stitch_sewing_state_before(int n);
[[nodiscard]] status require_sewing_before_stitch(int n); // err_not_sewing unless sewing
[[nodiscard]] status check_return_to_origin(int n);       // ok when back at the origin mark, not sewing
bool has_code6_record();
[[nodiscard]] status check_not_repeat_last_code(std::uint8_t code); // err_code_repeated
[[nodiscard]] status check_code6_append();                          // err_code6_twice, err_code6_not_after_feed
[[nodiscard]] status check_end_code_append();                       // err_end_after_stitch

// Appends a move to the point list (header word 4 counts the pairs, start point included); (0, 0) resets
// the list to its start point. err_point_list_full when the 301st pair would be used.
[[nodiscard]] status append_point(vec move);
// The host's move for a new stitch, taken from pair 1 by the command frames; every append zeroes it.
vec& move_vector();

// The bracket several operations put around their work: the needle position starts at (0, 0), and only a
// failure passes out.
void begin_guarded_edit();
constexpr status end_guarded_edit(status s) { return s < 0 ? s : ok; }

} // namespace sc
