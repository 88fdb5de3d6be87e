// Back-tacks and centred zigzag that a split cuts through, or leaves without room, become single stitches:
// the control block goes, the pattern sews exactly as before, and the stitch asked for begins a block.
#include "editing/split/dissolve.hpp"

#include "editing/edit_frame.hpp"
#include "editing/split/split_at_stitch.hpp"
#include "split_fixture.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sc {
namespace {

using test::end_backtack;
using test::overlap;
using test::pattern;
using test::pitch;
using test::start_backtack;
using test::zigzag;

// Splits at n inside an edit and checks the promise of every split; answers the edit's status.
status split_keeping_the_stitches(pattern& p, int n) {
    if (test::run_edit(p, [] { return ok; }) != ok) return err_failed;
    const std::string sewn = p.sewn();
    const status s = test::run_edit(p, [&] {
        const auto answer = split_at_stitch(n);
        test::expect_answer_precedes(answer, n);
        return answer ? ok : answer.code();
    });
    EXPECT_EQ(p.sewn(), sewn);
    EXPECT_EQ(test::first_record_of_block_at(n), n);
    return s;
}

TEST(Dissolve, ShapeAttributesThatASplitCutsBecomeSingleStitches) {
    struct row {
        const char* what{};
        pattern p;
        int n{};
        const char* chain{};
    };
    row rows[] = {
        // Records: feed 100 (the lead-in merged), 2 copies back, the seam 3..6.
        {"inside a start back-tack of one stroke: the lead-in feed takes the displacement",
         pattern{}.feed(50, 0).line(100, 0, pitch(25), start_backtack(2, 2)).end(), 2, "feed a a b end"},
        {"on the seam's first stitch behind the back-tack",
         pattern{}.feed(50, 0).line(100, 0, pitch(25), start_backtack(2, 2)).end(), 3, "feed a a b end"},
        // Records: feed 50, 2 copies forward and 2 back, the seam 5..8.
        {"inside a start back-tack of two strokes: nothing is displaced",
         pattern{}.feed(50, 0).line(100, 0, pitch(25), start_backtack(4, 2)).end(), 3, "feed a a a a b end"},
        // Records: the first line 0..1, code 2, feed 50, 2 copies, the seam 6..9.
        {"a start back-tack right after sewing gets a code 2 and a feed back",
         pattern{}.line(50, 0, pitch(25)).line(100, 0, pitch(25), start_backtack(2, 2)).end(), 5, "b 2 feed a a b end"},
        // Records: feed, the seam 1..4, 2 copies back and 2 forward, the pending value's block last.
        {"inside an end back-tack whose unit ends with a pending value: the value block stays before them",
         pattern{}.feed(50, 0).line(100, 0, pitch(25), end_backtack(4, 2)).pending_value(7).end(), 6,
         "feed b v a a a a end"},
        // Records: feed, 9 records of the centred zigzag.
        {"a centred zigzag, cut anywhere", pattern{}.feed(50, 0).line(100, 0, pitch(25), zigzag(2, 4, 25)).end(), 5,
         "feed a a a a a a a a a end"},
        {"a centred zigzag behind an odd start back-tack right after sewing keeps its code 2",
         pattern{}.line(50, 0, pitch(25)).line(100, 0, pitch(25), start_backtack(2, 1), zigzag(2, 4, 25)).end(), 8,
         "b 2 feed a a a a a a a a a a end"},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(split_keeping_the_stitches(r.p, r.n), ok);
        EXPECT_EQ(r.p.chain(), r.chain);
    }
}

TEST(Dissolve, TheLeadInFeedMovesByTheDisplacement) {
    pattern p;
    p.feed(50, 0).line(100, 0, pitch(25), start_backtack(2, 2)).end();
    ASSERT_EQ(split_keeping_the_stitches(p, 1), ok);
    EXPECT_EQ(p.chain(), "feed a a b end");
    EXPECT_EQ(p.block_at(1).body.movement.dx, 100); // up to where the copies run back from
}

TEST(Dissolve, AStartBacktackStaysOnlyWhereItsFirstPieceHasRoom) {
    // Three copies forward and three back need three own stitches in the first piece. Records: feed, the
    // copies 1..6, the seam 7..12.
    struct row {
        const char* what;
        int n;
        const char* chain;
    };
    const row rows[] = {
        {"two own stitches are too few", 9, "feed a a a a a a b b end"},
        {"three are enough", 10, "feed < b b end"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        pattern p;
        p.feed(50, 0).line(150, 0, pitch(25), start_backtack(4, 3)).end();
        EXPECT_EQ(split_keeping_the_stitches(p, r.n), ok);
        EXPECT_EQ(p.chain(), r.chain);
    }
}

TEST(Dissolve, ThePendingValueGoesOnlyWhenItsCopyWasMade) {
    struct row {
        const char* what;
        bool armed;
        const char* chain;
    };
    const row rows[] = {
        {"armed: the copy follows the first single stitch", true, "feed a v a a a b end"},
        {"already used in this edit: the block stays where it was", false, "feed a a a a b v end"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        pattern p;
        p.feed(50, 0).line(100, 0, pitch(25), start_backtack(4, 2)).pending_value(7).end();
        ASSERT_EQ(test::run_edit(p,
                                 [&] {
                                     set_pending_value_reemit_flag(r.armed);
                                     return code_of(split_at_stitch(2));
                                 }),
                  ok);
        EXPECT_EQ(p.chain(), r.chain);
    }
}

TEST(Dissolve, ACutThatOpensAShapeTakesItsOverlap) {
    // Closed shapes with an overlap of two stitches, cut late on their way round: they are closed no more,
    // and an overlap on an open shape would not regenerate.
    struct row {
        const char* what{};
        pattern p;
        int n{};
    };
    row rows[] = {
        {"a smooth curve",
         pattern{}.feed(50, 0).smooth_curve({{100, 0}, {0, 100}, {-100, 0}, {0, -100}}, pitch(25), overlap(2, 2)), 14},
        {"a zigzag circle",
         pattern{}.feed(50, 0).circle({100, 100}, {-100, 100}, pitch(25), zigzag(0, 4, 25), overlap(2, 2)), 50},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        r.p.end();
        ASSERT_EQ(test::run_edit(r.p, [&] { return code_of(split_at_stitch(r.n)); }), ok);
        EXPECT_EQ(r.p.chain().find('&'), std::string::npos);
        EXPECT_EQ(test::first_record_of_block_at(r.n), r.n);
    }
}

TEST(Dissolve, AnOverlapBehindAnEndBacktackGoesWithIt) {
    // A closed square, an end back-tack of two stitches back and an overlap of two: the copies of both
    // follow the seam as one run. Cut inside the seam (n = 6), the shape is opened; cut inside the copies
    // (n = 19), the end back-tack is dissolved. Either way both blocks go, or the overlap would be left on
    // an open shape, and the pieces of a polyline sew what it sewed.
    for (const int n : {6, 19}) {
        SCOPED_TRACE(n);
        pattern p;
        p.feed(50, 0).polyline({{100, 0}, {0, 100}, {-100, 0}, {0, -100}}, pitch(25), end_backtack(2, 2),
                               overlap(2, 2));
        p.end();
        EXPECT_EQ(split_keeping_the_stitches(p, n), ok);
        EXPECT_EQ(p.sewn(), "feed 50,0 | 4 x 25,0 | 4 x 0,25 | 4 x -25,0 | 4 x 0,-25 | 2 x 0,25 | 2 x 25,0 | end");
        EXPECT_EQ(p.chain().find_first_of(">&"), std::string::npos) << p.chain();
    }
}

} // namespace
} // namespace sc
