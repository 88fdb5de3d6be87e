/*
 * Checks the table that records, for each stitch record, which block owns it and whether it is a
 * back-tack copy. A switch byte controls stamping: write_stitch_record stamps the current owner
 * only while the table is in use and not suspended. Range searches then go the other way, from a
 * block through the chain to its owning block and on to a run of records with that owner. The
 * fixture binds zeroed buffers for each test, and the tests fill owners, flags and blocks
 * directly, so the searches do not depend on the stamping.
 */
#include "store/correspondence.hpp"

#include "store/block_chain.hpp"
#include "store/bound_buffers.hpp"
#include "store/stitch_records.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace sc {
namespace {

using testing::bind_zeroed_buffers;
using testing::test_buffers;

// Owners (and flags) of records 0.., with the stitch count set to match.
void set_owners(test_buffers& b, std::initializer_list<block_no> owners,
                std::initializer_list<std::uint8_t> flags = {}) {
    int n = 0;
    for (const block_no o : owners) b.owners[n++] = {0, 0, o};
    // Counting restarts because flags belong to the same records as the owners. A shorter flag
    // list leaves the remaining flags 0, and the stitch count follows the owners alone.
    n = 0;
    for (const std::uint8_t f : flags) b.owners[n++].flags = f;
    b.header.stitch_count = static_cast<std::int16_t>(owners.size());
}

block_record movement(std::uint8_t head, std::uint8_t attribute) {
    block_record r{};
    r.head = head;
    r.code = attribute;
    r.body.movement.pitch = 30;
    r.body.movement.dx = 30;
    return r;
}
// All three heads carry the marker 0x80. The feed lacks the stitch flag 0x40, so 0x88 and 0xC8
// differ only in that bit, and 0xD0 is 0x80 | 0x40 | the arc kind 0x10.
constexpr std::uint8_t feed_head = 0x88;
constexpr std::uint8_t line_head = 0xC8;
constexpr std::uint8_t arc_head = 0xD0;
block_record control(std::uint8_t code) { return {1, code, {}}; }

// Blocks in buffer order, chained 0 -> 1 -> ...; block 0 heads the chain and is never sewn.
void set_chain(test_buffers& b, std::initializer_list<block_record> blocks) {
    int n = 0;
    for (const block_record& r : blocks) b.blocks[n++] = r;
    chain_link_sequential(n);
}

struct CorrespondenceTable : ::testing::Test {
    test_buffers& b = bind_zeroed_buffers();
    // Some tests end with the table in use; the reset keeps that from reaching the next one.
    void TearDown() override { set_correspondence_flags_byte(0); }
};

TEST_F(CorrespondenceTable, StampsOnlyWhileInUseAndNotSuspended) {
    set_correspondence_flags_byte(table_switch::in_use);
    set_current_owner(9);
    // No byte is 0, so even a stamp of zeros would show up in the comparison.
    const correspondence_record untouched{0x11, 0x22, 0x3333};
    b.owners[0] = untouched;

    set_correspondence_flags_byte(0); // outside a regeneration
    // The owner 9 is hidden, not lost: it reads as no_block while the table is out of use and
    // returns once the switch is set again.
    EXPECT_EQ(get_current_owner(), no_block);
    ASSERT_EQ(write_stitch_record(0, 1, {1, 0}, {}), ok);
    EXPECT_EQ(std::memcmp(&b.owners[0], &untouched, 4), 0);
    EXPECT_EQ(b.stitches[0].code, 1); // the record itself is written

    set_correspondence_flags_byte(table_switch::in_use);
    {
        // The guard adds its bit to the ones already set and takes it away at the end of the
        // scope.
        const correspondence_switch_guard suspended(table_switch::suspended);
        EXPECT_EQ(correspondence_flags(), table_switch::in_use | table_switch::suspended);
        // Setting an owner during suspension has no effect, which is why 9 and not 5 is stamped
        // afterwards.
        set_current_owner(5);
        ASSERT_EQ(write_stitch_record(0, 1, {1, 0}, {}), ok);
        EXPECT_EQ(std::memcmp(&b.owners[0], &untouched, 4), 0);
    }
    EXPECT_EQ(correspondence_flags(), table_switch::in_use);
    EXPECT_EQ(get_current_owner(), 9);
    ASSERT_EQ(write_stitch_record(0, 1, {1, 0}, {}), ok);
    EXPECT_EQ(b.owners[0].owner, 9);
    // Stamping also replaces the old flags, here 0x11, with 0.
    EXPECT_EQ(b.owners[0].flags, 0);
}

TEST_F(CorrespondenceTable, OwnerRunEndsAtTheFirstOtherOwner) {
    // Record 5 has owner 4 again, but the run for 4 stops at record 1, so a search sees only an
    // owner's first run.
    set_owners(b, {4, 4, 7, 7, 7, 4});
    const auto four = find_owner_range(4);
    ASSERT_TRUE(four);
    EXPECT_EQ(four->first, 0);
    EXPECT_EQ(four->last, 1);
    const auto seven = find_owner_range(7);
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->first, 2);
    EXPECT_EQ(seven->last, 4);
    EXPECT_EQ(find_owner_range(9).code(), err_failed);
}

TEST_F(CorrespondenceTable, PlainRangeCutsOffTheCopies) {
    struct row {
        std::vector<std::uint8_t> flags;
        status result;
        int first, last;
    };
    // Start copies (0x40) may only lead the run and end copies (0x80) cut it off: the first row
    // leaves records 2 and 3. An empty range is still a success and is shown by last being one
    // below first, so callers must allow for it.
    const row rows[] = {
        {{0x40, 0x40, 0, 0, 0x80}, ok, 2, 3},
        {{0, 0, 0}, ok, 0, 2},
        {{0x40, 0x80, 0x80}, ok, 1, 0}, // an end copy right after the start copies: empty
        {{0, 0x40, 0x40}, err_failed, 0, 0},
    };
    for (const row& r : rows) {
        b.header.stitch_count = static_cast<std::int16_t>(r.flags.size());
        for (std::size_t k = 0; k < r.flags.size(); ++k) b.owners[k] = {r.flags[k], 0, 3};
        const auto range = find_owner_plain_range(3);
        EXPECT_EQ(range.code(), r.result);
        if (!range) continue;
        EXPECT_EQ(range->first, r.first);
        EXPECT_EQ(range->last, r.last);
    }
}

TEST_F(CorrespondenceTable, WritersKeepToTheirRanges) {
    set_owners(b, {1, 1, 1, 1, 1, 1});
    EXPECT_EQ(set_owner_range(9, 5, 4), err_failed);
    // The table holds 20000 records, so 19999 is the last valid index. A range beyond it has its
    // own status, unlike a reversed or negative one.
    EXPECT_EQ(set_owner_range(9, 0, 20000), err_stitch_index);
    EXPECT_EQ(set_owner_range(9, -1, 3), err_failed);
    b.owners[2].flags = 0x40;
    // Only the owner changes; the flag 0x40 on record 2 survives, and records 1 and 4 just outside
    // the range keep owner 1.
    EXPECT_EQ(set_owner_range(9, 2, 3), ok);
    EXPECT_EQ(b.owners[1].owner, 1);
    EXPECT_EQ(b.owners[2].owner, 9);
    EXPECT_EQ(b.owners[2].flags, 0x40);
    EXPECT_EQ(b.owners[4].owner, 1);

    // These accessors are bounded by the stitch count of 6, not by the size of the table.
    EXPECT_EQ(set_correspondence_flags(6, 0x80), err_block_buffer_full); // at the stitch count
    EXPECT_EQ(set_correspondence_flags(-1, 0x80), err_not_found);
    EXPECT_EQ(get_owner(6).code(), err_block_buffer_full);
    EXPECT_EQ(*get_owner(3), 9);
    EXPECT_EQ(set_correspondence_record(20000, 1), err_stitch_index);

    // Not in use: the stamping writers refuse or do nothing.
    EXPECT_EQ(mark_backtack_copy(0, copy_mark::end_or_overlap), err_failed);
    EXPECT_EQ(set_correspondence_flags_range(0, 2, 0x40), err_failed);
    set_correspondence_flags_byte(table_switch::in_use);
    EXPECT_EQ(mark_backtack_copy(3, copy_mark::end_or_overlap), ok);
    EXPECT_EQ(b.owners[3].flags, 0x80);
    EXPECT_EQ(b.owners[3].owner, 9);
    // An index past the table is ignored but still reported as ok, so the status does not prove
    // that a mark was written.
    EXPECT_EQ(mark_backtack_copy(20000, copy_mark::end_or_overlap), ok);
    EXPECT_EQ(b.owners[20000].flags, 0);
    EXPECT_EQ(set_correspondence_flags_range(19990, 10, 0x40), err_failed);

    reassign_owner(9, 4);
    EXPECT_EQ(b.owners[2].owner, 4);
    EXPECT_EQ(b.owners[3].owner, 4);
}

TEST_F(CorrespondenceTable, ClearCoversExactlyTheTable) {
    // The fill includes the spare record at 20000, which must still hold 0xFF after the clear.
    std::memset(b.owners, 0xFF, sizeof b.owners);
    clear_correspondence_table(); // not in use: nothing
    EXPECT_EQ(b.owners[0].owner, 0xFFFF);
    set_correspondence_flags_byte(table_switch::in_use);
    clear_correspondence_table();
    EXPECT_EQ(b.owners[0].owner, 0);
    EXPECT_EQ(b.owners[19999].flags, 0);
    EXPECT_EQ(b.owners[20000].owner, 0xFFFF);
}

// Feeds and lines: the feed to block 1 is owned by the head, the line of block 2 by block 1, and so on.
struct CorrespondenceLinesAndFeeds : CorrespondenceTable {
    void SetUp() override {
        set_chain(b, {movement(feed_head, 0), movement(feed_head, 0), movement(line_head, 0), movement(feed_head, 0),
                      movement(line_head, 0), control(31)});
        set_owners(b, {0, 1, 1, 1, 2, 3, 3, 4});
    }
};

TEST_F(CorrespondenceLinesAndFeeds, BlockStitchRanges) {
    struct row {
        block_no block;
        int first, last;
    };
    // A block's stitches are found under the owner before it: the line in block 4 asks for owner 3
    // and gets records 5 and 6. The end code in block 5 is found the same way, at record 7.
    const row rows[] = {{1, 0, 0}, {2, 1, 3}, {3, 4, 4}, {4, 5, 6}, {5, 7, 7}};
    for (const row& r : rows) {
        const auto range = find_block_stitch_range(r.block);
        ASSERT_TRUE(range) << r.block;
        EXPECT_EQ(range->first, r.first) << r.block;
        EXPECT_EQ(range->last, r.last) << r.block;
    }
}

TEST_F(CorrespondenceLinesAndFeeds, BrokenChainIsNoRange) {
    ASSERT_EQ(chain_set_link(2, link_free), ok);
    // The owner table is intact, yet the damaged link alone makes the search fail, and with the
    // general error rather than a chain status.
    EXPECT_EQ(find_stitch_range_before_block(2).code(), err_failed);
}

TEST_F(CorrespondenceTable, ArcPointsOwnOnlyWhenOrdinary) {
    set_chain(b, {movement(feed_head, 0), movement(feed_head, 0), movement(arc_head, 1), movement(arc_head, 0),
                  control(0x20), movement(feed_head, 0), control(31)});
    // Both searches test the given block first, so the ordinary arc point at 2 answers for itself.
    // Going back from the trailer at 4, the arc's last point is passed over and 2 is found again.
    EXPECT_EQ(find_next_owner_block(2), 2);
    EXPECT_EQ(find_next_owner_block(3), 5); // past the last arc point and the trailer
    EXPECT_EQ(find_prev_owner_block(4), 2);
    EXPECT_EQ(find_prev_owner_block(0), 0);
    EXPECT_EQ(find_next_owner_block(no_block), no_block);
    b.blocks[6] = control(0x20);
    EXPECT_EQ(find_next_owner_block(6), no_block); // the chain ends first
}

TEST_F(CorrespondenceTable, CursorSkipsStartBacktackCopies) {
    set_owners(b, {1, 1, 1, 1}, {0x40, 0x40, 0, 0});
    EXPECT_EQ(cursor_to_first_sewn_stitch(0), ok);
    EXPECT_EQ(b.header.range_start, 2);
    EXPECT_EQ(b.header.cursor, 2);
    // The stitch count drops to 2, so the unflagged records 2 and 3 left from the first list are
    // out of reach.
    set_owners(b, {1, 1}, {0x40, 0x40});
    EXPECT_EQ(cursor_to_first_sewn_stitch(0), err_no_shape_handler);
    // A failed search leaves the cursor where the earlier call had put it.
    EXPECT_EQ(b.header.cursor, 2);
}

} // namespace
} // namespace sc
