// The rebuild drivers: regeneration of the stitch list from the block chain with the preparation each
// caller needs. A full rebuild clears the stitch list first; the rebuild after an edit does not, and frees
// the slots the edit deleted.
#pragma once

#include "store/result.hpp"

#include <cstdint>

namespace sc {

// Links blocks 0..n-1 in buffer order, closes nearly closed shapes and rebuilds; on success marks the feed
// corners and records the sizes in the file header. err_failed for an unterminated last shape; a failed
// regeneration, and so a count of 0, cuts the chain to its head and answers its code.
[[nodiscard]] status build_pattern_from_blocks(std::int16_t n);

// Full regeneration: the stitch list and correspondence table cleared, the header's run words reset.
[[nodiscard]] status rebuild_stitch_list();

// Regeneration after an edit: records beyond the new count keep their old bytes; on success the deleted
// slots become free and the tail cursor is refreshed.
[[nodiscard]] status regenerate_after_edit();

// Rewrites the block buffer in chain order from slot 0 (the slots behind keep their bytes), relinks it
// 0, 1, 2, ..., sets header word 1 and rebuilds.
[[nodiscard]] status rewrite_blocks_in_chain_order();

// The closing steps of a record-stream conversion: loads the file header from the image work area, links
// the header word 1 blocks in buffer order and, when the image has no stitch count, rebuilds.
// `fresh_conversion` discards the image's stitch count so that the rebuild always runs.
[[nodiscard]] status relink_converted_blocks(bool fresh_conversion);
[[nodiscard]] status finish_block_reload(std::int16_t n);

} // namespace sc
