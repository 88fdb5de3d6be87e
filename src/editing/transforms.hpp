// Transforms of the whole pattern about a centre: turning it, and scaling it by x and y factors in per mille.
// Each works on absolute positions: the moves are summed from the pattern start, every end point is
// transformed, and a block's new move is the difference of two transformed end points, so that rounding
// never accumulates along the pattern. A step that would come out (0, 0) keeps the block's own move, and the
// next block's step makes up the difference.
//
// The operations run inside an edit frame that the command around them opens; each answers 0 or a negative
// internal code and leaves undoing a failure to that frame, which must also put the block buffer back:
// blocks are rewritten copy-on-write, but the regenerations in between free the slots they replace.
#pragma once

#include "store/host.hpp"
#include "store/result.hpp"
#include "store/vec.hpp"

#include <cstdint>

namespace sc {

// An angle in tenths of a degree (1 to 1800; the exports refuse others), counter-clockwise with y up, or
// clockwise for direction 1.
struct pattern_turn {
    std::int16_t tenths = 0;
    std::uint16_t direction = 0;

    constexpr bool clockwise() const { return direction == 1; }
};

// Turns every movement block of the chain, the lead-in included, about `centre`. The pattern turns about its
// start point, which itself goes to rotate_point((0, 0)). Every block from the first on is rewritten into a
// free slot before any slot is freed, so a pattern that fills more than half of the block slots cannot be
// turned (err_block_buffer_full). err_coordinate_overflow for a turned point or step outside 16 bits.
[[nodiscard]] status rotate_blocks(pattern_turn angle, vec centre);

// Turns the shapes of the pattern about `centre` and leaves its lead-in (the feeds and origin marks before
// the first shape) where it is: only the feed into the first shape changes, and it goes when the first
// shape's turned start is where that feed began. A pattern that ended at its last origin mark gets a new
// return feed to it, in front of the same end block. A pattern of lead-in blocks only is left as it is.
[[nodiscard]] status rotate_pattern(pattern_turn angle, vec centre);

// What scale_pattern keeps of each shape.
enum class scale_keeps : std::uint16_t {
    pitch = 1,        // the pitch: a longer shape gets more stitches
    stitch_count = 2, // the stitch count: the pitch of each shape is scaled with its first move
};

// Scales every stitch and feed block about `centre` by sx and sy per mille. Offset sections are rebuilt
// first, so that their point blocks carry the offset and scale with it (they stay offset sections, of width
// 0). Keeping the stitch count, a shape's pitch below 1 fails with err_stitch_too_short and one above the
// maximum stitch length with err_stitch_too_long; single stitches keep their pitch. err_coordinate_overflow
// for a scaled point or step outside 16 bits.
[[nodiscard]] status scale_pattern(std::int16_t sx, std::int16_t sy, vec centre, scale_keeps keeps);

// The move from one transformed position to the next; err_coordinate_overflow when it leaves 16 bits.
[[nodiscard]] result<vec> step_between(vec from, vec to);

// A block taken off the end of the chain to be put back after a transform has appended to it.
struct dropped_block {
    bool dropped = false;
    block_record record{};
};
// Deletes the tail when it is an end block (code 30 or 31).
[[nodiscard]] result<dropped_block> drop_trailing_end_code();
// Deletes the tail when it is a feed (the return feed to the origin mark), or when it is a code 2.
enum class trailing_block : std::uint8_t { feed, code_2 };
[[nodiscard]] result<dropped_block> drop_trailing_feed(trailing_block which);

// Regenerates, then appends a feed from the pattern end back to the last origin mark (the dropped return
// feed's record when there is one, else a fresh feed; none when the end is already there) and the dropped
// end block, and regenerates again.
[[nodiscard]] status append_return_feed(const dropped_block& end, const dropped_block& feed);

} // namespace sc
