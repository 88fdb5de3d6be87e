/*
 * Checks that the work of a failed operation can be undone by taking a snapshot, changing the data
 * and restoring it. The stitch list and its correspondence table come back as far as the saved
 * count, the block buffer and the link table in full. The rollback functions take no buffer
 * argument: they work on the same data that the pattern writes.
 */
#include "frame/rollback.hpp"

#include "store/block_chain.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

namespace sc {
namespace {

using test::pattern;
using test::pitch;

// Marks record n of the stitch list and of the correspondence table with `tag`.
void mark(pattern& p, int n, std::int16_t tag) {
    p.stitch_at(n).dx = tag;
    p.owner_at(n).owner = static_cast<std::uint16_t>(tag);
}

TEST(FrameRollback, StitchListComesBackUpToTheSavedCount) {
    pattern p;
    p.line(100, 0, pitch(25)).end();
    for (int n = 0; n < 500; ++n) mark(p, n, 1);
    // Set by hand below the 500 marked records, so that records 120 to 499 lie outside the
    // snapshot.
    p.header().stitch_count = 120;
    EXPECT_EQ(snapshot_stitch_list(), 120);

    for (int n = 0; n < 500; ++n) mark(p, n, 2);
    p.header().stitch_count = 500;
    EXPECT_EQ(restore_stitch_list(), 120);

    EXPECT_EQ(p.stitch_count(), 120);
    EXPECT_EQ(p.stitch_at(0).dx, 1);
    EXPECT_EQ(p.owner_at(119).owner, 1);
    EXPECT_EQ(p.stitch_at(120).dx, 2); // behind the count the failed operation's records stay
    EXPECT_EQ(p.owner_at(120).owner, 2);
}

TEST(FrameRollback, BlockBufferAndLinkTableComeBackWhole) {
    pattern p;
    p.line(100, 0, pitch(25)).end();
    // A slot far behind the blocks in use shows that the copy does not stop where the chain ends.
    p.block_at(19999).head = 0x55;
    snapshot_block_buffer();
    snapshot_link_table();

    p.block_at(1).body.movement.dx = 7;
    p.block_at(19999).head = 0;
    ASSERT_EQ(delete_block(1), ok);

    // Both halves are needed: the buffer holds the moves, the link table the order 0, 1, 2 that
    // delete_block(1) has changed.
    restore_block_buffer();
    restore_link_table();
    EXPECT_EQ(p.block_at(1).body.movement.dx, 100);
    EXPECT_EQ(p.block_at(19999).head, 0x55);
    EXPECT_EQ(*chain_next_block(0), 1);
    EXPECT_EQ(*chain_next_block(1), 2);
}

} // namespace
} // namespace sc
