// Walks over the block chain: the next or previous movement block, where a shape, its unit of control
// blocks or its section begins and ends, which stitch records are a shape's back-tack copies, whether the
// machine is sewing at a block, and whether the pattern ends with an end code.
//
// A shape unit, from its first block to its last:
//
//     [start back-tack] point ... point(last) [trailer] [end back-tack | overlap] [pending value]
#pragma once

#include "store/host.hpp"
#include "store/result.hpp"
#include "store/stitch_records.hpp"
#include "store/stitch_runs.hpp"
#include "store/vec.hpp"

#include <cstdint>

namespace sc {

// A walk from a shape's start that meets a block which is no point of a shape.
inline constexpr failure err_not_movement{-81};

// One step of a walk: the block after b (link_tail at the tail) or before it; a free, deleted or unreadable
// link, or no predecessor, is err_chain_broken.
[[nodiscard]] result<block_no> step_forward(block_no b);
[[nodiscard]] result<block_no> step_back(block_no b);

// Which blocks a movement search stops at: every stitch and feed block, or only those that can own
// stitches (arc and circle points only when ordinary, and function code blocks too).
enum class walk_mode : std::uint8_t { movement = 0, owners = 1 };

// Following the links from b (b itself not tested): the first block that counts, no_block at the tail,
// err_chain_broken when a link cannot be followed.
[[nodiscard]] result<block_no> find_next_movement_block(block_no b, walk_mode mode);
// The same from b itself; err_chain_broken when b has no predecessor.
[[nodiscard]] result<block_no> find_movement_block_from(block_no b, walk_mode mode);
// From b itself back through predecessors: the first block that counts, left decoded in current_block();
// 0 when the head or a block without predecessor is reached; err_chain_broken for an unknown 0x20-class
// subcode.
[[nodiscard]] result<block_no> find_prev_movement_block(block_no b, walk_mode mode);
// The same from b's predecessor; 0 when b has none.
[[nodiscard]] result<block_no> find_prev_movement_before(block_no b, walk_mode mode);

// Every walk below answers err_chain_broken when it meets a free or deleted link or one it cannot follow.
//
// The last block of the shape unit that starts at b: its last point, then the trailer, end back-tack or
// overlap, and pending value that directly follow.
[[nodiscard]] result<block_no> find_shape_unit_end(block_no b);
// The first block of the section that b belongs to: its start back-tack block, or its first point block.
[[nodiscard]] result<block_no> find_section_start(block_no b);
// The last point block of b's section shape.
[[nodiscard]] result<block_no> find_section_shape_end(block_no b);
// The first point block of b's section: the start, or the block after its start back-tack.
[[nodiscard]] result<block_no> find_section_first_block(block_no b);
// The number of point blocks of b's shape. err_point_list_full for 301 or more; err_chain_broken when a
// trailer, back-tack or overlap block lies among them.
[[nodiscard]] result<int> count_shape_points(block_no b);

struct shape_end {
    block_no end;    // the last point block
    int last_stitch; // the last record the shape made, copies included; -1 when its owners cannot be found
};
// From b forward over point blocks to the shape's last point. err_not_movement at a block that is no point.
[[nodiscard]] result<shape_end> find_shape_end(block_no b);
// The first trailer from b itself; err_failed when the chain ends first.
[[nodiscard]] result<block_no> find_next_trailer(block_no b);

// The offset of a trailer: a positive width lies on side 1, zero or negative on side 2, at `distance`
// (the width, or its negation).
struct offset_distance {
    std::int16_t distance;
    std::int16_t side;
};
inline constexpr std::int16_t offset_side_right = 1;
inline constexpr std::int16_t offset_side_left = 2;
[[nodiscard]] result<offset_distance> get_offset_distance(block_no trailer);

// The records copied for the start back-tack of the shape that begins at b, and for the end back-tack or
// overlap of b's section; err_failed when there are none.
[[nodiscard]] result<stitch_range> find_start_backtack_copies(block_no b);
[[nodiscard]] result<stitch_range> find_end_backtack_copies(block_no b);

// Whether the machine sews at block b, walking back along the chain; none at the head.
sewing_state block_sewing_state_at(block_no b);
// err_not_sewing unless the machine sews at b.
[[nodiscard]] status require_sewing_at_block(block_no b);

// Mode 1 makes check_end_code also delete a feed standing just before the end blocks. Begin copies it from
// the header.
inline constexpr std::int16_t end_code_mode_drop_feed = 1;
void set_end_code_mode(std::int16_t mode);
// Whether the chain ends with an end code (30 or 31).
bool check_end_code();

// Appends the feed `move` at the end of the pattern (before its end block when `before_end` is set and the
// tail is one), with a code 2 first when the stitch list ends sewing. A zero move adds only that code 2.
// err_block_buffer_full when the chain has no tail or no slot is free.
[[nodiscard]] status append_feed_at_end(vec move, bool before_end);

} // namespace sc
