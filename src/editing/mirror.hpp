// Mirroring the whole pattern, across the vertical axis (x negated), the horizontal axis (y negated) or
// through the start point (both). The mirror either replaces the pattern or is added to it as a copy, sewn
// forward from the pattern start (a feed leads back there first) or backward from the pattern end through the
// mirrored shapes. As in the other transforms, each block's new move is the difference of two mirrored
// absolute positions.
//
//     forward copy:   pattern [2] feed(back to start) mirror(pattern) [return feed] end
//     backward copy:  pattern mirror(pattern, last block first) end
//
// Mirrors change the side of travel: an offset moves to the other side and a one-sided or centred zigzag
// swaps its type, except through the start point, where travel keeps its side. Sewing a copy backward turns
// the side of an offset and a one-sided zigzag once more; a centred zigzag, which has a side point on either
// side, swaps its type in a backward copy exactly where the mirror turns the side.
#pragma once

#include "store/result.hpp"

#include <cstdint>

namespace sc {

namespace mirror_mode {
inline constexpr std::uint16_t across_vertical = 10;      // x negated, the mirror replaces the pattern
inline constexpr std::uint16_t across_horizontal = 11;    // y negated
inline constexpr std::uint16_t through_start = 12;        // both negated
inline constexpr std::uint16_t copy_across_vertical = 13; // the same three, as a copy behind the pattern
inline constexpr std::uint16_t copy_across_horizontal = 14;
inline constexpr std::uint16_t copy_through_start = 15;
} // namespace mirror_mode

enum class copy_order : std::uint8_t { forward, backward };

// The mirror of the whole pattern in `mode`, for a command that has opened the edit frame: the needle
// position starts at (0, 0), the worker runs (the backward one for modes 13 to 15 with copy_order::backward),
// the stitch list is regenerated and any code 2 directly after a code 20 dropped. The command closes the
// frame without finishing it: the mirror builds its own return feed.
//
// The mirror image and the forward copy leave out code-19 blocks (the mirror image keeps its pending values
// and code-25 blocks; the forward copy leaves those out too), since the parameters they set stand once at
// the pattern's start; the backward copy leaves out pending values and code-25 blocks and copies code-19
// blocks with their own parameters. The image keeps the origin marks; neither copy has one of its own.
// A trailer of offset width 0 keeps its pass count.
//
// err_chain_broken for a mode outside 10 to 15; err_coordinate_overflow when a mirrored coordinate leaves
// 16 bits (only -(-32768) can), or the feed back to the start of a forward copy would (a pattern that ends
// at -32768); err_block_buffer_full when no slot is free for a copied block; regeneration's
// errors pass up. A failure leaves the chain partly built, for the frame to undo.
[[nodiscard]] status mirror(std::uint16_t mode, copy_order order);

} // namespace sc
