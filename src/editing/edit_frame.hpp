// The edit frame: every change of the block chain by an editing command runs between begin_edit and
// end_edit. Chain edits are copy-on-write (store/block_chain.hpp), so putting the saved link table back
// undoes an edit whole; the frame also keeps the header words and the point list that the edit's own
// regenerations overwrite, and always gives them back. Beside it, the look-ups every edit uses to get from a
// stitch number to its blocks.
//
//     begin_operation -> [command snapshot] -> begin_edit -> edit ... -> finish_edit -> end_edit -> end stage
//
// finish_edit is the main road only (some commands skip it); end_edit always runs last.
#pragma once

#include "store/host.hpp"
#include "store/result.hpp"
#include "store/vec.hpp"

#include <cstdint>

namespace sc {

// What begin_edit hands to finish_edit and end_edit.
struct edit_frame_state {
    block_no tail = no_block;        // the tail cursor at begin_edit
    block_no edit_cursor = no_block; // the edit cursor at begin_edit
    // 0 when, at begin_edit, the pattern ended exactly at its last origin mark (code 6) and not sewing: then
    // finish_edit rebuilds the return feed to that mark. -1 otherwise.
    std::int16_t was_closed = -1;
};

// Passed to finish_edit in place of a state's was_closed: no return feed, whatever the pattern was.
inline constexpr std::int16_t without_return_feed = -1;

// Opens the frame after begin_operation: saves the cursors, the link table and the edit state (below),
// marks the frame open for regeneration, arms the pending-value re-emission and empties the control-block
// memo. Cannot fail. A second begin_edit before end_edit overwrites what the first one saved.
edit_frame_state begin_edit();

// Closes the main road of a successful edit (status 0): with was_closed 0 the end-code check, a rebuild and
// the return feed to the last origin mark (a code 2 first when the end is sewing); then any code 2 directly
// after a code 20 is dropped, and the stitch list rebuilt. Answers the first non-zero status, `s` itself
// when it is not 0. What a failure left in the chain, end_edit undoes.
[[nodiscard]] status finish_edit(status s, std::int16_t was_closed);

// Runs last, always. A non-zero `s` puts the link table and both cursors back as begin_edit found them.
// Either way the edit state comes back, the frame closes and deleted slots become free. It does not
// regenerate: after a failure the command frame restores the stitch list from its own snapshot.
void end_edit(status s, const edit_frame_state& saved);

// The frame of one edit: begin_edit, the edit, finish_edit on its status (which regenerates on the main
// road), end_edit. Answers what finish_edit answered.
template <class Edit>
status in_edit_frame(Edit edit) {
    const edit_frame_state frame = begin_edit();
    const status s = finish_edit(edit(), frame.was_closed);
    end_edit(s, frame);
    return s;
}

// The edit state: header words 4, 6, 11-14, 17, 18, 25-30 and bytes 62-70, the point list, and the
// settings below with the last shape's speed type, pitch and zigzag pitch (sewing/regeneration.hpp).
// begin_edit saves it and end_edit restores it; the split operations restore it too before they return,
// to undo what their regenerations did to the header and the point list.
void save_edit_state();
void restore_edit_state();

// A setting that lives as long as an edit and is part of the edit state: the function code that the
// code-insert command copies from header word 8.
std::uint16_t& insert_code_kind();

// Set by begin_edit: the split code copies a remembered pending-value block once, then clears it.
bool pending_value_reemit_flag();
void set_pending_value_reemit_flag(bool on);

// When set, delete_chain_range keeps the pending-value blocks of its range chained. Callers set it before
// each call.
void set_keep_value_blocks_flag(bool keep);

// The first block of the shape that made stitch n: its first point block, even when a start back-tack
// block opens the shape; for a record made by a function block, that block. err_failed for a stitch number
// outside the list, a broken chain or a shape start that cannot be decoded.
[[nodiscard]] result<block_no> find_block_of_stitch(int n);

// The nearest stitch or feed record (code 1, 3 or 27) before n, or after n up to the stitch count;
// err_failed when there is none.
[[nodiscard]] result<int> find_prev_movement_stitch(int n);
[[nodiscard]] result<int> find_next_movement_stitch(int n);

// The number of links followed from the head to reach block e (0 for the head itself); err_failed when e
// is not on the chain.
[[nodiscard]] result<int> count_chain_steps_to(int e);

// Where the needle stands after a shape, and where the shape ends counted from the end of the stitch list:
// what an edit needs to keep the rest of the pattern in place.
struct tail_position {
    vec position;      // the needle position after the shape's last record
    int remaining = 0; // the stitch count less that record's number (below 2: nothing to keep)
};
// For the shape that made stitch n. A stitch number at or beyond the stitch count answers {(0, 0), 0}.
// err_chain_broken when the shape's section cannot be walked; a failed range look-up passes up.
[[nodiscard]] result<tail_position> position_after_shape(int n);
// After an edit's regeneration: puts the shape's end, found again `before.remaining` records from the end
// of the list, back at `before.position`, so that the records behind it keep their places. The difference
// goes into the move of the first stitch or feed block behind the shape that is not a circle (a circle
// comes back to its start and would only be deformed), copy-on-write. Changes nothing when the end is
// already in place, when fewer than two records are kept or when no such block follows. Answers the
// replace's result; err_coordinate_overflow when the corrected move leaves 16 bits.
[[nodiscard]] status restore_tail_position(const tail_position& before);

// Deletes every chained block from `first` through `last`, following the links; `first` = -1 and `last` =
// no_block stand for the chain's tail. With keep_value_blocks_flag set, the pending-value blocks of the
// range stay chained. err_failed when there is no tail, a delete fails or the walk meets a free or deleted
// link or the chain's end before `last`; the blocks deleted before that stay deleted.
[[nodiscard]] status delete_chain_range(int first, block_no last);

} // namespace sc
