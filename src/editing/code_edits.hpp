// Edits at the cursor stitch (header word 13) that add or remove control blocks or change the settings of
// stitch blocks: a function code before the cursor, the '*' value block of the cursor's shape, a move of the
// sewing start, and a new pitch or speed for a run of stitches. Each opens its own edit frame and changes only
// the block chain; the edit frame regenerates the stitch list, and puts the link table back on failure.
//
// Every operation answers 0 or a negative internal code; its command frame maps it.
#pragma once

#include "store/block_codec.hpp"
#include "store/result.hpp"

#include <cstdint>

namespace sc {

// Function code header word 8 right before the cursor record. Codes 19 and 29 take the low byte of word 9
// as their parameter, 25 and 28 the low bytes of words 9 and 10; code 19 carries header words 43-49 instead.
[[nodiscard]] status insert_code_block();

// The value of the '*' block of the shape that begins at the cursor stitch: the value the edits below change,
// and what tells them apart. A shape begins at its first record, the first copy of its start back-tack where
// it has one (a split there turns the back-tack into single stitches, the value going with the first). 0 when
// the cursor lies further inside a shape, or the shape has no '*' block; the value words of the stitch list
// do not carry it. Reads header word 13; a failed look-up passes up.
[[nodiscard]] result<std::uint16_t> value_at_cursor();

// The '*' block of the shape that begins at the cursor, with header word 38 as its value: a new one behind
// the control blocks that close the shape (before a start back-tack of the next), a replacement of the one
// there, or its removal. Replacing where the shape has none inserts one; deleting where it has none changes
// nothing and answers 0.
[[nodiscard]] status insert_value_block();
[[nodiscard]] status replace_value_block();
[[nodiscard]] status delete_value_block();

// Moves the start of the section at the cursor by point-list pair 1: the feed before the section takes the
// move, and goes when the move cancels it. The head block is never taken. err_chain_broken when the cursor
// stitch has no section, err_coordinate_overflow when the feed's new step leaves 16 bits.
[[nodiscard]] status move_sewing_start();

// Pitch header word 6 for the stitch blocks that sew stitches word 13 .. word 13 + word 5 - 1; the records
// after the end of the range's last shape keep their positions. The _to_end form first sets word 5 to reach
// the end of the list, where nothing behind the range is corrected.
[[nodiscard]] status set_stitch_length();
[[nodiscard]] status set_length_to_end();

// Speed header word 7 (its low byte) for the stitch blocks of the same range.
[[nodiscard]] status set_stitch_speed();
[[nodiscard]] status set_speed_to_end();

// The range walk that every writer of stitch settings shares. Splits at both ends of stitches
// first .. first + count - 1 so that whole blocks sew them, then gives each stitch block that sews them to
// `edit` and puts the changed copy in its place (copy-on-write). Feeds and control blocks stay. A range
// that holds no stitch block changes nothing and answers 0. A failed replace either stops the walk or lets
// it go on; either way its code is the answer (the last failed one's), so that a later success cannot hide
// it and the edit frame takes the whole walk back. Does not open an edit frame: the caller runs it inside one.
// A split's code passes up; err_chain_broken when the walk leaves the chain before the range's end.
using stitch_block_edit = void (*)(decoded_block&);
enum class on_failed_replace : std::uint8_t { stop, go_on };
[[nodiscard]] status rewrite_stitch_blocks(int first, int count, stitch_block_edit edit, on_failed_replace policy);

} // namespace sc
