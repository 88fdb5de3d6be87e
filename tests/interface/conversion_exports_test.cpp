/*
 * Builds patterns, has their stitch lists regenerated from the blocks, and checks the stitches,
 * owners and counts, then that a second run on the result reproduces it exactly.
 */
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace sc {
namespace {

using test::pattern;
using test::pitch;

TEST(TdQq2quMaking, RegeneratesTheStitchListAndItsOwnersFromTheBlocks) {
    pattern p;
    p.feed(50, 0).line(100, 0, pitch(25)).end();
    EXPECT_EQ(p.result(), 0);
    EXPECT_EQ(p.sewn(), "feed 50,0 | 4 x 25,0 | end");
    EXPECT_EQ(p.owners(), "0 | 4 x 1 | 2");
    EXPECT_EQ(p.stitch_count(), 6);
    // Blocks start at index 1, so feed, line and end give 4, while owners number the same blocks
    // from 0.
    EXPECT_EQ(p.block_count(), 4);
}

TEST(TdQq2quMaking, CallingItAgainOnItsOwnResultChangesNothing) {
    pattern p;
    p.feed(20, 10).polyline({{100, 0}, {0, 100}, {-98, -99}}, pitch(30)).function(2).line(0, 40, pitch(20));
    p.make();
    ASSERT_EQ(p.result(), 0);
    std::vector<sc_stitch_record> stitches(SC_STITCH_CAPACITY);
    std::vector<sc_block_record> blocks(SC_BLOCK_CAPACITY);
    for (int i = 0; i < SC_STITCH_CAPACITY; ++i) stitches[static_cast<std::size_t>(i)] = p.stitch_at(i);
    for (int i = 0; i < SC_BLOCK_CAPACITY; ++i) blocks[static_cast<std::size_t>(i)] = p.block_at(i);
    const std::string owners = p.owners();

    p.make();
    EXPECT_EQ(p.result(), 0);
    // Compares the full capacity, so leftovers behind the last record must stay the same too.
    EXPECT_EQ(std::memcmp(stitches.data(), &p.stitch_at(0), stitches.size() * sizeof stitches[0]), 0);
    EXPECT_EQ(std::memcmp(blocks.data(), &p.block_at(0), blocks.size() * sizeof blocks[0]), 0);
    EXPECT_EQ(p.owners(), owners);
}

} // namespace
} // namespace sc
