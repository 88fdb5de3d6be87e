// Read-only questions about the current pattern: the seam around the cursor, the box and centre of the
// stitches, the next section of a kind, whether a seam closes on itself, and whether a number names a block
// of the pattern. None of them changes a block, a stitch record or an owner.
#pragma once

#include "store/host.hpp"
#include "store/result.hpp"
#include "store/stitch_records.hpp"
#include "store/vec.hpp"

#include <cstdint>
#include <optional>

namespace sc {

// Whether b is on the block chain, the head (0) included.
bool is_pattern_block(int b);

// The seam that the cursor stitch (header word 3) lies in: from the first stitch of the cursor's shape to
// the last stitch before the next feed. The passes of a multiple section that the cursor has passed are
// left out at the start, those it has not reached at the end; a cursor inside a multiple section answers
// the whole section. `seam` is narrowed as the search goes, so that a caller sees where it stopped; it is
// not written when the cursor is refused at once.
// Answers 0; SC_RESULT_NOT_A_STITCH (124) when the cursor is outside 0 .. count - 2, when no stitch lies at
// or after it, or when it lies outside the seam found; SC_RESULT_SEAM_STARTS_SINGLE (145) or
// SC_RESULT_SEAM_ENDS_SINGLE (146) when the seam starts or ends on a single stitch; else a negative code of a
// failed look-up or read.
[[nodiscard]] std::int16_t find_seam_at_cursor(stitch_range& seam);

// The smallest box around a set of needle positions, and its centre: per axis the maximum less half the
// extent rounded half up, or the maximum itself when the extent is 0.
struct stitch_box {
    vec min;
    vec max;

    vec centre() const;
};

// The box of the positions where the needle pierces: the start and end of every stitch of the list, the
// feeds only moving the needle. Nothing when the pattern has no stitch; a read error passes up.
[[nodiscard]] result<std::optional<stitch_box>> find_pattern_centre();

// The box of the positions after each stitch and feed of records first .. end - 1, measured from the
// position before `first` and always holding that start (0, 0); the records are read whatever the stitch
// count says, and a read error passes up.
[[nodiscard]] result<stitch_box> stitch_range_center(int first, int end);

// Following the chain from the block after `from`: the first block whose section mode is `mode_a` or
// `mode_b`. no_block at the chain's end or at a free or deleted link.
block_no step_to_section_block(block_no from, std::uint8_t mode_a, std::uint8_t mode_b);

// Whether the seam of stitches first .. last closes on itself: its first shape is of a kind that can close
// (circle, smooth curve, polyline, even-pitch curve), and the needle, after the start back-tack copies at the
// seam's start and before the end back-tack and overlap copies at its end, comes back to where it began.
// ok when it does, else err_failed.
[[nodiscard]] status check_range_closed(int first, int last);

} // namespace sc
