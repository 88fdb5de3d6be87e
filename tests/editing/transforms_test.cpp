// Turning and scaling the whole pattern: moves worked from turned or scaled absolute positions, the lead-in
// kept by the turn of the shapes, and the pitch kept or scaled.
#include "editing/transforms.hpp"

#include "editing/edit_frame.hpp"
#include "frame/operation_frame.hpp"
#include "support/host_buffers.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace sc {
namespace {

using test::pattern;
using test::pitch;

// begin, the transform inside an edit frame (closed without finishing, as the transform commands do), and
// on success the end stage, which lays the blocks out in chain order.
status run(pattern& p, const std::function<status()>& op) {
    if (begin_operation(buffers_of(p)) != host_ok) return err_failed;
    const edit_frame_state frame = begin_edit();
    const status s = op();
    end_edit(s, frame);
    if (s == ok && end_operation(s) != host_ok) return err_failed;
    return s;
}

vec move_at(pattern& p, int b) { return {p.block_at(b).body.movement.dx, p.block_at(b).body.movement.dy}; }

TEST(Rotation, EveryBlockTurnsAboutThePatternStart) {
    auto p = pattern{}.line(10, 0, pitch(10)).line(0, 10, pitch(10)).end();
    ASSERT_EQ(run(p, [] { return rotate_blocks({900, 0}, {0, 0}); }), ok);
    EXPECT_EQ(p.chain(), "b b end");
    EXPECT_EQ(move_at(p, 1), (vec{0, 10}));
    EXPECT_EQ(move_at(p, 2), (vec{-10, 0}));

    auto q = pattern{}.line(10, 0, pitch(10)).end();
    ASSERT_EQ(run(q, [] { return rotate_blocks({900, 1}, {0, 0}); }), ok);
    EXPECT_EQ(move_at(q, 1), (vec{0, -10})) << "direction 1 turns clockwise";
}

TEST(Rotation, TheLeadInStaysAndOnlyTheFeedIntoTheFirstShapeChanges) {
    // Feed to (100, 0), origin mark, line to (150, 0); turned 90 degrees about (0, 0) the line starts at
    // (0, 100): a new feed from the mark goes there, and the line points up.
    auto p = pattern{}.feed(100, 0).function(6).line(50, 0, pitch(25)).end();
    ASSERT_EQ(run(p, [] { return rotate_pattern({900, 0}, {0, 0}); }), ok);
    EXPECT_EQ(p.chain(), "feed 6 feed b end");
    EXPECT_EQ(move_at(p, 1), (vec{100, 0}));
    EXPECT_EQ(move_at(p, 3), (vec{-100, 100}));
    EXPECT_EQ(move_at(p, 4), (vec{0, 50}));
}

TEST(Rotation, APatternBackAtItsOriginMarkGetsANewReturnFeed) {
    // Turned, the line ends at (0, 150); the way back to the mark at (100, 0) is (100, -150).
    auto p = pattern{}.feed(100, 0).function(6).line(50, 0, pitch(25)).function(2).feed(-50, 0).end();
    ASSERT_EQ(run(p, [] { return rotate_pattern({900, 0}, {0, 0}); }), ok);
    EXPECT_EQ(p.chain(), "feed 6 feed b 2 feed end");
    EXPECT_EQ(move_at(p, 4), (vec{0, 50}));
    EXPECT_EQ(move_at(p, 6), (vec{100, -150}));
}

TEST(Rotation, ALeadInFeedThatWouldBecomeZeroIsDeleted) {
    // The line starts at (100, 0), which half a turn about (50, 0) takes to the pattern start.
    auto p = pattern{}.feed(100, 0).line(90, 0, pitch(30)).end();
    ASSERT_EQ(run(p, [] { return rotate_pattern({1800, 0}, {50, 0}); }), ok);
    EXPECT_EQ(p.chain(), "b end");
    EXPECT_EQ(p.sewn(), "3 x -30,0 | end");
}

TEST(Rotation, APatternOfLeadInBlocksOnlyIsLeftAsItIs) {
    auto p = pattern{}.feed(100, 0).function(6).end();
    const std::string before = p.chain();
    ASSERT_EQ(run(p, [] { return rotate_pattern({900, 0}, {0, 0}); }), ok);
    EXPECT_EQ(p.chain(), before);
    EXPECT_EQ(move_at(p, 1), (vec{100, 0}));
}

TEST(Rotation, AFailureLeavesTheChainAsItWas) {
    // An eighth of a turn about (32767, 32767) takes the pattern start 46339 below the centre.
    auto p = pattern{}.line(10, 0, pitch(10)).end();
    EXPECT_EQ(run(p, [] { return rotate_blocks({450, 0}, {32767, 32767}); }), err_coordinate_overflow);
    EXPECT_EQ(p.chain(), "b end");
    EXPECT_EQ(move_at(p, 1), (vec{10, 0}));
}

TEST(Scaling, KeepingTheStitchCountScalesThePitch) {
    auto p = pattern{}.line(100, 0, pitch(30)).end();
    ASSERT_EQ(p.sewn(), "4 x 25,0 | end");
    ASSERT_EQ(run(p, [] { return scale_pattern(2000, 2000, {0, 0}, scale_keeps::stitch_count); }), ok);
    EXPECT_EQ(move_at(p, 1), (vec{200, 0}));
    EXPECT_EQ(p.block_at(1).body.movement.pitch, 60);
    EXPECT_EQ(p.sewn(), "4 x 50,0 | end");
}

TEST(Scaling, KeepingThePitchSewsMoreStitches) {
    // 200 at pitch 30: trunc(6.67 + 0.7) = 7 stitches.
    auto p = pattern{}.line(100, 0, pitch(30)).end();
    ASSERT_EQ(run(p, [] { return scale_pattern(2000, 2000, {0, 0}, scale_keeps::pitch); }), ok);
    EXPECT_EQ(move_at(p, 1), (vec{200, 0}));
    EXPECT_EQ(p.block_at(1).body.movement.pitch, 30);
    EXPECT_EQ(p.stitch_count(), 8);
}

TEST(Scaling, AStepThatWouldVanishKeepsItsMoveAndTheNextMakesUpForIt) {
    // At a tenth: 100 -> 10; 103 -> 10.3, rounded 10, a zero step, so the block keeps (3, 0) and stands at
    // 13; 110 -> 11, a step of -2.
    auto p = pattern{}.line(100, 0, pitch(100)).line(3, 0, pitch(3)).line(7, 0, pitch(7)).end();
    ASSERT_EQ(run(p, [] { return scale_pattern(100, 100, {0, 0}, scale_keeps::pitch); }), ok);
    EXPECT_EQ(move_at(p, 1), (vec{10, 0}));
    EXPECT_EQ(move_at(p, 2), (vec{3, 0}));
    EXPECT_EQ(move_at(p, 3), (vec{-2, 0}));
}

TEST(Scaling, AnOffsetSectionCarriesItsShiftInItsBlocks) {
    // The line sews 30 to the right of its blocks, after a lead-in feed (0, -30). Rebuilt, the feed and the
    // line hold the shift and the trailer's width is 0, so doubling about (0, 0) doubles the shift too.
    auto p = pattern{}.line(100, 0, pitch(25), test::offset{30}).end();
    ASSERT_EQ(p.sewn(), "feed 0,-30 | 4 x 25,0 | end");
    ASSERT_EQ(run(p, [] { return scale_pattern(2000, 2000, {0, 0}, scale_keeps::pitch); }), ok);
    EXPECT_EQ(p.chain(), "feed b t end");
    EXPECT_EQ(move_at(p, 1), (vec{0, -60}));
    EXPECT_EQ(move_at(p, 2), (vec{200, 0}));
    EXPECT_EQ(p.block_at(2).code & SC_MOVE_SECTION_MASK, SC_SECTION_OFFSET);
    EXPECT_EQ(p.block_at(3).body.trailer.offset_width, 0);
    EXPECT_EQ(p.sewn(), "feed 0,-60 | 8 x 25,0 | end");
}

TEST(Scaling, APatternOfMoreThanHalfTheSlotsScalesButDoesNotTurn) {
    // 12 stretches of 1000 lines there and back, each closed by a code 2: turning needs a second slot for
    // every block at once, scaling only for the blocks since the last code 2.
    pattern p;
    for (int stretch = 0; stretch < 12; ++stretch) {
        for (int k = 0; k < 1000; ++k) p.line(k % 2 == 0 ? 10 : -10, 0, pitch(10));
        p.function(2);
    }
    p.end();
    const int last_line = 12 * 1001 - 1;
    EXPECT_EQ(run(p, [] { return rotate_blocks({900, 0}, {0, 0}); }), err_block_buffer_full);
    EXPECT_EQ(move_at(p, 1), (vec{10, 0}));
    ASSERT_EQ(run(p, [] { return scale_pattern(2000, 2000, {0, 0}, scale_keeps::stitch_count); }), ok);
    EXPECT_EQ(move_at(p, 1), (vec{20, 0}));
    EXPECT_EQ(move_at(p, last_line), (vec{-20, 0}));
}

TEST(Scaling, APitchScaledBelowOneFailsAndChangesNothing) {
    auto p = pattern{}.line(100, 0, pitch(5)).end();
    EXPECT_EQ(run(p, [] { return scale_pattern(100, 100, {0, 0}, scale_keeps::stitch_count); }), err_stitch_too_short);
    EXPECT_EQ(move_at(p, 1), (vec{100, 0}));
    EXPECT_EQ(p.block_at(1).body.movement.pitch, 5);
}

} // namespace
} // namespace sc
