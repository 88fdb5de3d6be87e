// Compact stitch lists: the 4-byte records in which a host or a machine hands over a pattern stitch by
// stitch. A list lies at the start of the stitch-list buffer, header word 0 counts its records, and it ends
// with a record of code byte 31 within its first 8000. Its move bytes arrive in sign-and-magnitude and are
// put into the record codec's form in place; a list may then be normalised, and becomes blocks from slot 1
// on, for begin to regenerate the stitch list from.
#pragma once

#include "store/host.hpp"
#include "store/result.hpp"
#include "store/stitch_records.hpp"

#include <cstdint>
#include <span>

namespace sc {

using compact_list = std::span<compact_record, compact_list_capacity>;

// The compact list at the start of a stitch-list buffer (or of a work area of the same size).
compact_list compact_list_in(stitch_record* stitches);

// Bytes 2 and 3 of every record before the first one of code byte exactly 31 become two's complement: a
// byte with bit 7 set is the negated magnitude of its low seven bits (0x85 is -5, 0x80 is 0). Every code is
// treated alike; the end record and what follows it are left as they are. err_compact_no_end, changing
// nothing, when none of the 8000 records is an end record.
[[nodiscard]] status fix_compact_list_signs(compact_list list);

// Normalises the header word 0 records of `list` in place, in two sweeps. The first drops every record whose
// code (low five bits) is not 1 to 7, 11 to 13 or 31. The second, up to the first record of code 31, drops
// the stitches without a move and rewrites as code byte 27 every feed that ends its run: one not followed
// by a feed (the last record of the list included), or one after which the feed turns by 15 degrees or
// more.
//
// Dropping a record moves every record behind it, to the end of the list, one place down through the
// record codec, so a record the codec refuses (a stitch or feed longer than 127.0, codes 19 and 25, a
// code-29 parameter of 4 or more) fails the sweep once anything before it was dropped, and so does a
// rewritten feed longer than 127.0. On success word 0 is the new count; on failure it is the count the
// failing sweep started from, and the list is left part-way. err_stitch_index for a list of more than 8000
// records.
[[nodiscard]] status normalize_compact_list(compact_list list);

// Normalises a copy of `list` in the stitch-list rollback area and, on success, copies the word 0 records
// back over `list`. On failure `list` keeps its bytes.
[[nodiscard]] status copy_and_normalize_compact_list(compact_list list);

// Writes the blocks of the first `count` records of `list` from slot 1 on (slot 0 is not written) and
// answers the number of slots in use, slot 0 and the end block included. A stitch with a move becomes a
// straight-line stitch block at the maximum stitch length as pitch, with tension value 1; a run of feeds
// becomes one feed block with their sum, closed by a code 27 or by any other record (a run at the end of
// the list too); codes 2, 4 to 7, 11 to 13, 20, 28, 29 and 30 become control blocks; code 31 stops the
// conversion; other codes write nothing. An end block {1, 31} follows unless the last block written is one
// of code 30.
//
// Fails with err_block_buffer_full for a count of 20000 or more or a block that would need slot 20000,
// err_stitch_too_long for a stitch longer than the maximum stitch length, err_failed for a feed sum outside
// the 16-bit range, or a read error; the blocks written so far stay.
[[nodiscard]] result<std::int16_t> compact_list_to_blocks(std::span<const compact_record> list, int count,
                                                          std::span<block_record, block_capacity> blocks);

} // namespace sc
