// Rewriting the blocks that sew a stitch range as one line type: feeds, straight lines, a smooth curve, a
// polyline or an even-pitch curve. Moves that go on in nearly the same direction merge into one; point
// shapes are cut into chains of at most 300 points, and a cut raises the line-type warning.
#pragma once

#include "store/result.hpp"

#include <cstdint>

namespace sc {

// The line types of header word 42: the shape kind numbers, and 0 for feeds.
namespace line_type {
inline constexpr std::int16_t feeds = 0;
inline constexpr std::int16_t lines = 8;
inline constexpr std::int16_t smooth_curve = 20;
inline constexpr std::int16_t polyline = 24;
inline constexpr std::int16_t even_pitch_curve = 28;
} // namespace line_type

// The worker of tkx_linetypechng, inside the edit frame its command opens. Stitches word 13 through word 14
// (both included; the export has kept word 14 below the stitch count) are rewritten in the line type of word
// 42 with pitch word 6, the speed bits of word 7 and the attributes of header bytes 62-70; the even-pitch
// curve leaves word 14 itself outside, since its points are the ends of the stitches, and takes each arc apart
// into one point per stitch it made, keeping a value block that closes the arc behind them. A merged move stops
// growing where it would leave 16 bits. A code 2 goes in front of a feed that the change leaves behind
// sewing, at either end of the range. err_not_found when either end stitch has no block; err_chain_broken
// for a range that holds a back-tack, an overlap, a pending value, a section, zigzag or a circle, whose
// last shape closes with an end back-tack or overlap, or, for the even-pitch curve, more than 2500 arcs;
// err_block_buffer_full when no slot is free. What follows the range is not looked at. An unknown line
// type converts nothing and answers 0, though the range ends may have been cut into blocks of their own
// (the stitches stay as they were). Blocks are rewritten in place: the command's rollback undoes them.
[[nodiscard]] status change_line_type();

// Set when a conversion had to cut a run of points into several chains; tkx_linetypechng then answers its
// warning in place of 0. change_line_type clears it as it starts.
bool line_type_warning();
void clear_line_type_warning();

} // namespace sc
