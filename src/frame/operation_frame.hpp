// The frame of every exported call. Bind stores the host's five buffers and resets the per-call settings;
// begin turns the block buffer into a linked, checked pattern and regenerates the stitch list; end brings a
// changed pattern back into buffer order with an end block, closes nearly closed shapes and maps the result.
#pragma once

#include "frame/result_map.hpp"
#include "store/host.hpp"
#include "store/result.hpp"

#include <cstdint>

namespace sc {

void bind_host_buffers(const host_buffers& buffers);

// Binds, links and regenerates; on success the point list and the mirrored header words are as the host
// passed them, and words 0 and 1, the stitch list and the correspondence table are rebuilt. Answers a host
// code: 51 for a pattern without stitches or with its last shape unterminated, else a failed regeneration's
// code mapped. A failure leaves the point list and the header as the rebuild left them.
[[nodiscard]] host_code begin_operation(const host_buffers& buffers);

// Closes an operation: `outcome` is 0, a negative internal code, or a host code that an export's own check
// produced (passed unchanged). On 0 the block buffer is rewritten in chain order when it is not, an end
// block is appended when the stitch list does not end with code 31 (55 when the list is full, 56 when no
// slot is free), and nearly closed shapes are closed.
[[nodiscard]] host_code end_operation(std::int16_t outcome);

// The begin step of the attribute exports: begin, then the range words 13 and 14 checked against the
// stitch count (a range end equal to the count is taken as the last record). 122 for a reversed range, 127
// for one outside the pattern.
[[nodiscard]] host_code begin_range_operation(const host_buffers& buffers);

// The settings that bind resets, for the exports that bind no buffers: limits, link table and the
// correspondence table in use. The bound buffers stay as the last bind left them.
void reset_pattern_limits();

// Counts the records of the bound block buffer up to and including the first end block ({1, 30} or
// {1, 31}). An empty record met first (index 1 or more, bytes 0-2 zero) becomes {1, 31} and ends the count.
// 0 when neither is met.
std::int16_t count_blocks_to_end();

struct snap_result {
    bool changed = false;   // a last point was corrected in place
    bool last_open = false; // the buffer ended inside a multi-point shape
};
// Closes every smooth curve, polyline and even-pitch curve among blocks 1..n-1 whose moves sum to less than
// the closing tolerance, by taking the sum off its last point. Each shape is looked at once, from its first
// point.
snap_result snap_closed_shapes(std::int16_t n);

// Set by a split when the first piece of a cut shape came out empty (its moves add up to zero), so that
// the piece's pending-value copy goes to the next piece that is made. Every operation starts with it clear.
bool empty_split_part_flag();
void set_empty_split_part_flag(bool on);

// The first stitch record (code 1) of the list; without one, the last record, or the count when the last
// record is a feed or an origin mark; 0 for an empty list.
std::int16_t find_first_stitch_number();

} // namespace sc
