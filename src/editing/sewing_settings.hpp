// How one shape is sewn: the offset width and the multiple sewing of a section, a shape's section mode and
// zigzag switched on, over or off, and its back-tacks and overlap. The settings live in the shape's point
// blocks (section bits, joined flag, zigzag flag) and in the control blocks around it:
//
//     [start back-tack] point ... point(last) [trailer] [end back-tack | overlap] [pending value]
//
// The workers run inside the edit frame that their command opens (editing/edit_commands.hpp); each answers 0
// or a negative internal code and leaves undoing a failure to that frame, which also puts the block buffer
// back, since several of them write blocks in place.
#pragma once

#include "editing/edit_frame.hpp"
#include "store/host.hpp"
#include "store/result.hpp"

#include <cstdint>

namespace sc {

// Whether b is a shape trailer block {1, 0x20} chained in the pattern. The offset and multiple-sewing
// commands take the host's block number only when it is one: any other block would be overwritten.
bool is_pattern_trailer(block_no b);

// Regenerates after a setting changed the end of the shape that ends at block b, and keeps the rest of the
// pattern in place: the first feed from b on, past the shape's trailer, back-tack, overlap and pending-value
// blocks (and function codes 0, 5, 6 and 10), takes up the shift of the pattern end, and is deleted when it
// becomes (0, 0). When no feed follows there, the rest moves with the shape. The look stops at the first
// other block, a code 2 among them: a feed behind a code 2 does not take up the shift, and the rest then
// moves with the section.
[[nodiscard]] status regenerate_keep_end(block_no b);

// The side that negates a width.
inline constexpr std::uint16_t other_side = 2;

// The trailer's offset width := `width` (negated for side 2), copy-on-write. The offset version sets the pass
// count to 0 unless the section is a multiple one, whose pass count it keeps; the multiple version writes
// `passes`. Answer the slot that now holds the trailer; err_block_buffer_full when no slot is free.
[[nodiscard]] result<block_no> set_offset_width(block_no trailer, std::int16_t width, std::uint16_t side);
[[nodiscard]] result<block_no> set_multiple_width_and_passes(block_no trailer, std::int16_t width, std::uint16_t side,
                                                             std::uint8_t passes);

// The point blocks of the trailer's own shape that are multiple sections (section bits 0x08 or 0x10) get the
// section bits `mode` and the joined flag `joined` (0 or 0x80), copy-on-write; their point attributes stay.
// Other blocks are never changed.
[[nodiscard]] status set_section_mode_before(block_no trailer, std::uint16_t mode, std::uint16_t joined);

// The workers of tdhoffset and tdh_tajyu: the section's width (and mode, joined flag and pass count), then
// the regeneration that keeps the pattern end. The multiple-sewing worker takes err_outside_area from that
// regeneration as success.
[[nodiscard]] status set_offset_worker(block_no trailer, std::int16_t width, std::uint16_t side);
[[nodiscard]] status set_multiple_worker(block_no trailer, std::uint16_t mode, std::uint16_t joined, std::int16_t width,
                                         std::uint16_t side, std::uint8_t passes);

// The worker of tdh_tjyarns on the shape whose first point is `first`: header word 15 (8, 16 or 24; any
// other value means none) becomes its section mode, word 29's low byte its joined flag, word 18 its width
// (negated for word 19 = 2) and word 17 its pass count (not for offset sewing). A shape without section or
// zigzag gets a trailer; one that loses its last setting loses its trailer. The block after the shape is
// written or removed only when it is the shape's trailer.
[[nodiscard]] status set_section_worker(block_no first);

// What tdhzigzag and tdhtomeni need from before their frame opens: where the shape's tail stands, so that
// the stitches behind it can be put back after the regeneration.
struct shape_tail {
    tail_position tail;
    bool at_end = false; // the shape ends at the last record: nothing behind it to keep
};

// The prelude of tdhzigzag: header word 14 := the last stitch of the shape that `first` begins, and its
// tail. err_chain_broken when the shape's end cannot be found.
[[nodiscard]] result<shape_tail> zigzag_prelude(block_no first);
// The worker: header word 5 = 2 switches the shape's zigzag on, or sets it over, with the type, width and
// pitch of the low bytes of words 12, 11 and 6; any other value switches it off. Then a rebuild, and the tail
// is put back. The block after the shape is written or removed only when it is the shape's trailer.
[[nodiscard]] status set_zigzag_worker(block_no first, const shape_tail& before);

// The prelude of tdhtomeni, on the seam of header words 13 and 14 (found at the cursor): its tail.
[[nodiscard]] result<shape_tail> backtacks_prelude();
// The worker: the seam's start back-tack and its end back-tack or overlap are removed, and in `mode` 2 a
// start back-tack (stroke word 28, count word 25) and an end back-tack (word 29, word 26), in mode 3 an
// overlap (word 30, word 27), are put in where both their words are non-zero. Any other mode only removes.
// Then a rebuild, and the tail is put back.
[[nodiscard]] status set_backtacks_worker(std::int16_t mode, const shape_tail& before);

} // namespace sc
