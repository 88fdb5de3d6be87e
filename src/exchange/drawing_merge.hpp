// The drawing merge: a drawing import gives a curve as a run of short straight stitches; the merge turns
// each run back into one smooth curve. Patterns that come as a big-endian block image are swapped into the
// library's field order on the way in and back on the way out.
#pragma once

#include "store/host.hpp"
#include "store/result.hpp"

#include <cstdint>
#include <span>

namespace sc {

// Every run of consecutive stitch blocks whose move is no longer than `limit` (a double-precision length)
// becomes one smooth curve: point attribute 1 on each block of the run, 0 on its last. A run ends at any
// block that is not such a stitch; only the stitch blocks of a run are rewritten. Then the stitch list is
// regenerated. Runs after begin_operation. Answers 0 or the regeneration's internal code; on failure the
// block buffer, the chain and the stitch list with its correspondence table and count are as before.
[[nodiscard]] status merge_short_stitches(int limit);

// The big-endian block image: an 80-byte header whose bytes 4-5 give the block byte length (big-endian),
// then the blocks from byte 80.
inline constexpr std::size_t block_image_header_bytes = 80;

// Copies the image's blocks into `blocks` from record 0 and swaps them into the library's order. The
// pattern ends at the image's own blocks: the bytes from the image's end up to the end of the record after
// its last (at least records 0 and 1) are cleared, so that a block left behind them in the buffer is never
// counted. Answers the image's block byte length.
std::uint16_t load_block_image(const std::uint8_t* image, block_record* blocks);

// Swaps the bound pattern's blocks back into big-endian order, in the block buffer, and writes them into
// the image from byte 80: the header word 1 blocks, but never more than the `image_block_bytes` the image
// came with. The image header is not touched.
void store_block_image(std::uint8_t* image, std::uint16_t image_block_bytes);

// Swaps the fields of `blocks` between big-endian and the library's order, from the first record up to and
// including the first end block: bytes 2-3 of a shape trailer, none of a code 28, 29 or back-tack, overlap
// or pending-value block, bytes 4-5 and 6-7 of every other record. The swap is its own inverse. Answers
// whether an end block ended it.
bool swap_block_byte_order(std::span<block_record> blocks);

} // namespace sc
