// One level of saved copies from which a failed command puts the pattern back: the stitch list with its
// correspondence table and count, the whole block buffer, and the block link table. No frame nests, so one
// level is enough; the areas keep their bytes between calls, and nothing reads them before the next save.
#pragma once

#include "store/host.hpp"

#include <cstdint>
#include <span>

namespace sc {

// Saves the first `stitch_count` records of the stitch list and of the correspondence table, and the count
// itself; answers the count. Restoring sets the count back and copies those records back, leaving the
// records behind them as the failed operation left them.
std::int16_t snapshot_stitch_list();
std::int16_t restore_stitch_list();

// The whole block buffer. Its save area is the start of the image work area (frame/image_work_area.hpp), so
// a chain-order rewrite or a conversion after the save overwrites it: restore only before either.
void snapshot_block_buffer();
void restore_block_buffer();

void snapshot_link_table();
void restore_link_table();

// The whole pattern, for a command that must leave no trace when it fails, in its end stage too: the
// block buffer (the free slots an edit filled included), the link table, the two chain cursors, the stitch
// list with its correspondence table and count, word 1 and the needle position. The blocks and links have
// areas of their own, apart from the image work area that the end stage's rewrite in chain order uses and
// from the link copy of the edit frame; the stitch list goes to its snapshot above.
void save_whole_pattern();
void restore_whole_pattern();

// The stitch-list save area, also the work area in which a compact list is normalised.
std::span<stitch_record, stitch_capacity> stitch_rollback_area();

} // namespace sc
