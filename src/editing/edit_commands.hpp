// The commands of the tkx and tdh editing exports, and the range edits and chain operations they share.
// Each command opens the edit frame itself, around its worker, inside the rollback that every command family
// shares (run_with_rollback, editing/command_frames.hpp):
//
//     save pattern -> [header words] -> begin_edit -> [guard] -> worker -> [finish_edit] -> [guard] -> end_edit
//                                                                             | failure
//     restore pattern <- header words back <----------------------------------+
//
// So every command leaves the block buffer, the link table, the stitch list, the correspondence table, the
// two counts and the needle position as it found them when its worker, its success steps or the end stage
// fail; a worker that writes blocks in place is undone as well as one that works copy-on-write.
#pragma once

#include "frame/result_map.hpp"
#include "store/host.hpp"
#include "store/result.hpp"
#include "store/vec.hpp"

#include <cstdint>

namespace sc {

// The commands. Each runs after begin_operation and its export's checks, ends with the end stage, and answers
// the host code: 0, the code its worker or the end stage failed with, mapped, or a positive host code that a
// worker answered.
//
// tkx_1stadd: one straight stitch (word 42 = 1) or feed (word 42 = 3) of move pair 1 in front of stitch word
// 13, speed word 41 and the attributes of header bytes 62-70; word 40 = 1 lets a feed take the move off
// again, after the new stitch (word 39 not 1) or before it (word 39 = 1). 59 for a move longer than the
// maximum stitch length; 51 for a word 42 that is neither 1 nor 3.
[[nodiscard]] host_code add_one_stitch_command();
// tkx_stdel: deletes word 5 stitches from word 13 (delete_stitches_keep_end). On success the cursor is
// clipped to the new stitch count and the point list reset to its start point.
[[nodiscard]] host_code delete_stitches_command();
// tkx_kukan_mod: stitches word 13 up to word 14 give way to blocks 1 .. word 4 - 1 of `replacement` (element 0
// is not read), in sewing order. The end of the pattern stays where it was: the last new stitch or feed takes
// up a difference of the regeneration when the new blocks move as the range did, else a feed behind them
// does. 51 when `replacement` is null while word 4 asks for blocks, or when a new block is neither a movement
// nor a control block, or is an end block: the next call would take it for the pattern's end.
[[nodiscard]] host_code replace_range_blocks_command(const block_record* replacement);
// tkx_direcchng, tkx_linetypechng: the range words 13 .. 14 sewn backward, or rewritten in the line type of
// word 42.
[[nodiscard]] host_code reverse_direction_command();
[[nodiscard]] host_code change_line_type_command();
// tkx_maetunagi, tkx_usrtunagi: `move` joined in before the range start, or after the range end. No return
// feed is rebuilt.
[[nodiscard]] host_code join_before_command(vec move);
[[nodiscard]] host_code join_after_command(vec move);
// tkx_expcnt, tkx_exppitch: the pattern scaled by words 21 and 22 about words 23 and 24 in mode word 15. On
// success the needle stands at the pattern end, words 23 and 24 and move_vector are 0; a failure gives back
// words 15, 23 and 24.
[[nodiscard]] host_code scale_pattern_command();
// tkx_rotate (the blocks) and tdhrotate (the pattern): turned by word 20 in direction word 19 about the
// transform centre, with word 15 set to 3 while they work. On success the needle stands at the pattern end
// and the transform centre and move_vector are (0, 0); a failure gives back words 15 and 19 and the centre.
[[nodiscard]] host_code rotate_blocks_command();
[[nodiscard]] host_code rotate_pattern_command();
// tdhtaiari, tdhtainno: the mirror image of the pattern in `mode` (10 to 15); order 1 with modes 13 to 15
// sews the copy backward.
[[nodiscard]] host_code mirror_command(std::uint16_t mode, std::int16_t order);
// tdhoffset, tdh_tajyu: the offset width, or the multiple sewing, of the section whose trailer is `trailer`.
[[nodiscard]] host_code set_offset_command(block_no trailer, std::int16_t distance, std::uint16_t side);
[[nodiscard]] host_code set_multiple_command(block_no trailer, std::uint16_t mode, std::uint16_t joined,
                                             std::int16_t width, std::uint16_t side, std::uint8_t passes);
// tdh_tjyarns, tdhtomeni, tdhzigzag: the section, back-tacks or zigzag of the shape at selected_block().
[[nodiscard]] host_code set_section_command();
[[nodiscard]] host_code set_backtacks_command();
[[nodiscard]] host_code set_zigzag_command();

// The worker of tkx_stdel, in an edit frame of its own: deletes the blocks that sew stitches word 13 .. word
// 13 + word 5 - 1; with word 40 = 1 the first feed behind them takes up their move, so that the rest of the
// pattern keeps its place; a code 2 goes in front of a feed that now follows sewing. Deleting through the end
// builds no return feed. Word 39 := 0. A failing split's code, or the first failing step's.
[[nodiscard]] status delete_stitches_keep_end();

// The chain operations the range edits share. Each fails with err_block_buffer_full when no slot is free;
// what it had inserted before stays for end_edit to undo.
//
// Inserts a feed of `move` after `position`, behind a code 2 when the machine sews at `position`; answers the
// last block inserted, `position` itself for a zero move.
[[nodiscard]] result<block_no> insert_feed_after(block_no position, vec move);

// Where compensate_feed looks for the feed that takes a move off again.
enum class compensation_place : std::uint8_t {
    after,  // the first feed from `position` on; none: nothing changes
    before, // the nearest feed from `position` back; none: the pattern start moves
};
// Takes `move` off a feed so that what follows it keeps its absolute place. After: only when
// `feed_takes_move`, the first feed block from `position` itself on, deleted when its move becomes (0, 0).
// Before: when `feed_takes_move`, the nearest feed block from `position` itself back to block 1 (a zero move
// is kept); else, or without one, the first block after the head when it is a feed (deleted at (0, 0)), or a
// new feed of -move after the head. Feeds are written in place. err_coordinate_overflow, changing nothing,
// when the new move leaves 16 bits.
[[nodiscard]] status compensate_feed(block_no position, compensation_place place, bool feed_takes_move, vec move);

// Inserts a code 2 after b when the first movement block after b is a feed, the machine sews at b, b is no
// code 20 and no code 2 stands between b and that feed already.
[[nodiscard]] status insert_code2_before_feed(block_no b);

} // namespace sc
