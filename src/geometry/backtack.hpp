// Back-tacks and overlaps lock a seam at its ends by sewing over its first or last stitches again: the start
// back-tack before the seam, the end back-tack after it, and on a closed shape the overlap, a repetition of
// its first stitches after its end. All of them are copies of records already in the stitch list, flagged
// in their correspondence records so that the editing code can tell copies from the seam.
#pragma once

#include "geometry/shape_params.hpp"
#include "store/result.hpp"
#include "store/vec.hpp"

namespace sc {

// One pass of a shape in the stitch list: its seam and what has been written behind it. A handler makes
// one right after writing the seam (`seam(first, end)`) and hands it to the finishing operations below,
// which keep it up to date: a start back-tack moves the seam behind itself, so `first` always names the
// seam's own first record.
struct sewn_pass {
    int first = 0;  // the seam's first record
    int length = 0; // records in the seam
    int end = 0;    // the next free stitch number

    static constexpr sewn_pass seam(int first, int end) { return {first, end - first, end}; }
};

// The start and end back-tacks of the shape's counts and strokes around the seam, which must be the last
// records written. The start back-tack, and with odd strokes the lead feed that brings the needle to where
// the back-tack begins (merged with the feeds before the seam), go in front of the seam; the end back-tack
// goes after it. Copies are owned like the seam record they start from. Fails with err_chain_broken when
// the work behind the seam reaches the stitch capacity, or with the first read or write error.
[[nodiscard]] status add_backtacks(const stParaQU& shape, sewn_pass& pass);

// The overlap of the shape's count and mode behind the pass: copies of the seam's first records (at most
// the whole seam), owned like the pass's last record and flagged, then in modes 2 to 4 an end back-tack of
// 1 to 3 strokes over them. Mode 0 writes nothing.
[[nodiscard]] status append_overlap_stitches(const stParaQU& shape, sewn_pass& pass);

// The per-pass finish of the multiple-sewing handlers. `shift` (in/out) gains how far the needle stands
// from the seam's end afterwards: the moves of the copies that an odd end back-tack, or an overlap of mode
// 1 or 3, leaves it displaced by; the handler subtracts it from its next connection.
[[nodiscard]] status finish_shape_backtacks(const stParaQU& shape, sewn_pass& pass, vec& shift);
[[nodiscard]] status finish_shape_overlap(const stParaQU& shape, sewn_pass& pass, vec& shift);

} // namespace sc
