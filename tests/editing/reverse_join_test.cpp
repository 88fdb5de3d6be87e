// Reversing a range and joining a move before or after it, through the commands as an export runs them:
// what the chain and the stitch list become, and that a refused edit leaves the pattern as it was.
#include "editing/edit_commands.hpp"

#include "frame/operation_frame.hpp"
#include "frame/result_map.hpp"
#include "interface/buffer_snapshot.hpp"
#include "store/result.hpp"
#include "support/host_buffers.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sc {
namespace {

using test::pattern;
using test::pitch;

// Begins on the pattern and runs the command; a refused begin answers 0xFFFF.
template <class Command>
host_code run(pattern& p, Command command) {
    if (begin_operation(buffers_of(p)) != host_ok) return 0xFFFF;
    return command();
}

void set_range(pattern& p, int start, int end) {
    p.header().range_start = static_cast<std::int16_t>(start);
    p.header().range_end = static_cast<std::int16_t>(end);
}

struct reversal_case {
    const char* name;
    pattern p;
    int start, end; // words 13 and 14
    const char* chain;
    const char* sewn;
};

TEST(ReverseRange, SewsTheRangeBackwardAndKeepsWhatLiesAroundIt) {
    std::vector<reversal_case> cases{
        // (10,0) (10,0) (0,10) between feeds of (50,0) and (0,40): the lead-in reaches the range's end at
        // (70,10), the lead-out goes from its start at (50,0) to where the feed behind it ended, (70,50).
        {"between two feeds",
         pattern{}.feed(50, 0).stitch(10, 0).stitch(10, 0).stitch(0, 10).feed(0, 40).line(20, 0, pitch(10)).end(), 1, 4,
         "feed b b b 2 feed b end", "feed 70,10 | 0,-10 | 2 x -10,0 | code 2 | feed 20,50 | 2 x 10,0 | end"},
        // Stitches 2-3 of a line at (75,0): a feed takes the needle to their end at (125,0), the two lines
        // sew back, and a feed brings it to (125,0) again for the rest of the line.
        {"in the middle of a line", pattern{}.feed(50, 0).line(100, 0, pitch(25)).feed(40, 0).end(), 2, 4,
         "feed b 2 feed b b 2 feed b feed end",
         "feed 50,0 | 25,0 | code 2 | feed 50,0 | 2 x -25,0 | code 2 | feed 50,0 | 25,0 | feed 40,0 | end"},
        // Backward the feed of (30,0) follows the code 20 and the stitch behind it: the code 2 that stops the
        // sewing goes in front of the code 20.
        {"a code 20 between a feed and a stitch",
         pattern{}.feed(50, 0).stitch(10, 0).feed(30, 0).function(20).stitch(10, 0).end(), 1, 5,
         "feed b 2 20 feed b 2 feed end",
         "feed 100,0 | -10,0 | code 2 | code 20 | feed -30,0 | -10,0 | code 2 | feed 50,0 | end"},
        // Only the feed block next to the range takes part: (10,0) stays, (20,0) becomes the lead-in to the
        // range's end at (40,10); (5,0) becomes the feed from its start at (30,0) to (45,10); (0,5) stays.
        {"runs of feeds on both sides",
         pattern{}
             .feed(10, 0)
             .feed(20, 0)
             .stitch(10, 0)
             .stitch(0, 10)
             .feed(5, 0)
             .feed(0, 5)
             .line(20, 0, pitch(10))
             .end(),
         2, 4, "feed feed b b 2 feed feed b end",
         "feed 10,0 | feed 30,10 | 0,-10 | -10,0 | code 2 | feed 15,10 | feed 0,5 | 2 x 10,0 | end"},
        // The value block of the range's shape goes with the range: the lead-out reaches past it to (100,0).
        {"a value block in the range", pattern{}.feed(50, 0).line(20, 0, pitch(10)).pending_value(7).feed(30, 0).end(),
         1, 3, "feed b b 2 feed end", "feed 70,0 | 2 x -10,0 | code 2 | feed 50,0 | end"},
        // The code 2 in front of the second stitch is kept, since a stitch follows it; backward it already
        // stops the sewing before the feed of (30,0), which gets no second one.
        {"a kept code 2 in front of a feed",
         pattern{}.feed(50, 0).stitch(10, 0).feed(30, 0).function(2).stitch(10, 0).end(), 1, 5,
         "feed b 2 feed b 2 feed end", "feed 100,0 | -10,0 | code 2 | feed -30,0 | -10,0 | code 2 | feed 50,0 | end"},
        // Codes 7 and 19 are dropped; the end code of the range ends the pattern again, at (100,0) as before.
        {"codes 7 and 19 and the end",
         pattern{}.feed(50, 0).stitch(10, 0).function(7).code19({1, 2, 3, 4, 5, 6, 7}).stitch(20, 0).end(), 1, 6,
         "feed b b 2 feed end", "feed 80,0 | -20,0 | -10,0 | code 2 | feed 30,0 | end"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_range(c.p, c.start, c.end);
        ASSERT_EQ(run(c.p, reverse_direction_command), host_ok);
        EXPECT_EQ(c.p.chain(), c.chain);
        EXPECT_EQ(c.p.sewn(), c.sewn);
    }
}

TEST(ReverseRange, RefusesRangesOutsideThePatternAndLeavesItAsItWas) {
    struct refusal {
        int start, end;
        failure expected;
    };
    for (const refusal& r :
         {refusal{3, 3, err_not_found}, refusal{-1, 2, err_failed}, refusal{1, 9, err_stitch_index}}) {
        SCOPED_TRACE(r.start);
        auto p = pattern{}.feed(50, 0).line(20, 0, pitch(10)).end();
        set_range(p, r.start, r.end);
        const auto before = test::snapshot_of(p);
        EXPECT_EQ(run(p, reverse_direction_command), map_error_code(r.expected));
        EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
    }
}

// Words 8 and 9: the kind of the join and how it joins; pitch 10 for new blocks.
struct join {
    int at; // word 13 for a join before, word 14 for a join after
    int dx, dy;
    int kind = 0;
    int manner = 0;
};

void set_join(pattern& p, const join& j) {
    sc_pattern_header& h = p.header();
    h.range_start = static_cast<std::int16_t>(j.at);
    h.range_end = static_cast<std::int16_t>(j.at);
    h.function_code = static_cast<std::int16_t>(j.kind);
    h.function_p1 = static_cast<std::int16_t>(j.manner);
    h.pitch = 10;
    h.point_count = 2;
    p.point_at(1) = {static_cast<std::int16_t>(j.dx), static_cast<std::int16_t>(j.dy)};
}

struct join_case {
    const char* name;
    pattern p;
    join j;
    const char* chain;
    const char* sewn;
};

host_code join_before(pattern& p) {
    return run(p, [&] { return join_before_command({p.point_at(1).x, p.point_at(1).y}); });
}
host_code join_after(pattern& p) {
    return run(p, [&] { return join_after_command({p.point_at(1).x, p.point_at(1).y}); });
}

TEST(JoinBefore, MergesIntoTheMovementBeforeOrAddsABlockBehindItsShape) {
    const auto feed_then_line = [] { return pattern{}.feed(100, 0).line(20, 0, pitch(10)).end(); };
    const auto polyline_then_line = [] {
        return pattern{}.feed(10, 0).polyline({{20, 0}, {0, 20}}, pitch(10)).line(10, 0, pitch(10)).end();
    };
    std::vector<join_case> cases{
        {"a feed that the move cancels goes", feed_then_line(), {1, -100, 0}, "b end", "2 x 10,0 | end"},
        {"a feed takes the move", feed_then_line(), {1, -50, 0}, "feed b end", "feed 50,0 | 2 x 10,0 | end"},
        // Records: 0 feed | 1-3 the line | 4-5 its end back-tack | 6 feed | 7 end.
        {"a shape that sews back is not merged into: a stitch follows its unit",
         pattern{}.feed(10, 0).line(30, 0, pitch(10), test::end_backtack{2, 2}).feed(20, 0).end(),
         {6, 0, 20, 0, 1},
         "feed b > b feed end",
         "feed 10,0 | 3 x 10,0 | 2 x -10,0 | 2 x 0,10 | feed 20,0 | end"},
        {"the last point of a line takes the move",
         polyline_then_line(),
         {5, 0, 10, 0, 1},
         "feed f f b end",
         "feed 10,0 | 2 x 10,0 | 3 x 0,10 | 10,0 | end"},
        // Word 9 = 2 would make the point one stitch long, but the points of one shape share their pitch.
        {"a point of a multi-point shape keeps its pitch",
         polyline_then_line(),
         {5, 0, 10, 0, 2},
         "feed f f b end",
         "feed 10,0 | 2 x 10,0 | 3 x 0,10 | 10,0 | end"},
        {"a cancelled last point goes alone and the shape ends on the one before",
         polyline_then_line(),
         {5, 0, -20, 0, 1},
         "feed f b end",
         "feed 10,0 | 3 x 10,0 | end"},
        // The arc's end point (10,-10) cancelled: its pass point (10,10) is left, a line of two stitches.
        {"an arc left with one point is a line",
         pattern{}.feed(10, 0).arc({10, 10}, {10, -10}, pitch(10)).line(10, 0, pitch(10)).end(),
         {4, -10, 10, 0, 1},
         "feed b b end",
         "feed 10,0 | 2 x 5,5 | 10,0 | end"},
        // Word 9 = 2: the merged line of (150,0) is one stitch long.
        {"one stitch long",
         pattern{}.feed(10, 0).line(100, 0, pitch(10)).line(10, 0, pitch(10)).end(),
         {11, 50, 0, 0, 2},
         "feed b b end",
         "feed 10,0 | 150,0 | 10,0 | end"},
        // Record 0 is the origin mark: the join is a feed behind it.
        {"behind an origin mark",
         pattern{}.function(6).line(20, 0, pitch(10)).end(),
         {0, 5, 5},
         "6 feed b end",
         "code 6 | feed 5,5 | 2 x 10,0 | end"},
        // Word 13 at the stitch count: the stitch goes in front of the end block, not behind it.
        {"at the end of the pattern",
         pattern{}.feed(10, 0).line(20, 0, pitch(10)).end(),
         {4, 0, 10, 1},
         "feed b b end",
         "feed 10,0 | 2 x 10,0 | 0,10 | end"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_join(c.p, c.j);
        ASSERT_EQ(join_before(c.p), host_ok);
        EXPECT_EQ(c.p.chain(), c.chain);
        EXPECT_EQ(c.p.sewn(), c.sewn);
    }
}

TEST(JoinBefore, AnOriginMarkMakesTheJoinAFeedForGood) {
    auto p = pattern{}.function(6).line(20, 0, pitch(10)).end();
    set_join(p, {0, 5, 5});
    ASSERT_EQ(join_before(p), host_ok);
    EXPECT_EQ(p.header().function_code, 3);
}

TEST(JoinBefore, ACircleIsNeverMergedInto) {
    // The circle comes back to its start; a merged move would deform it, so a new line carries the move.
    auto p = pattern{}.feed(10, 0).circle({10, 10}, {20, 0}, pitch(10)).line(10, 0, pitch(10)).end();
    std::string sewn = p.sewn();
    const std::string line_and_end = "10,0 | end";
    ASSERT_EQ(sewn.substr(sewn.size() - line_and_end.size()), line_and_end);
    set_join(p, {p.stitch_count() - 2, 0, 5, 0, 1});
    ASSERT_EQ(join_before(p), host_ok);
    EXPECT_EQ(p.chain(), "feed d d b b end");
    EXPECT_EQ(p.sewn(), sewn.insert(sewn.size() - line_and_end.size(), "0,5 | "));
}

TEST(JoinBefore, AOneStitchMergeLongerThanTheMaximumIsRefused) {
    auto p = pattern{}.feed(10, 0).line(100, 0, pitch(10)).line(10, 0, pitch(10)).end();
    set_join(p, {11, 150, 0, 0, 2}); // (250,0)
    const auto before = test::snapshot_of(p);
    EXPECT_EQ(join_before(p), SC_RESULT_STITCH_TOO_LONG);
    EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
}

TEST(JoinAfter, MergesIntoTheMovementAfterOrEndsThePatternWithAFeed) {
    const auto two_lines = [] { return pattern{}.feed(30, 0).line(20, 0, pitch(10)).line(30, 0, pitch(10)).end(); };
    std::vector<join_case> cases{
        {"the first point of the shape after takes the move",
         two_lines(),
         {3, 10, 0, 0, 1},
         "feed b b end",
         "feed 30,0 | 6 x 10,0 | end"},
        {"a one-point shape that the move cancels goes with its unit",
         two_lines(),
         {3, -30, 0, 0, 1},
         "feed b end",
         "feed 30,0 | 2 x 10,0 | end"},
        // Records: 0 feed | 1-2 the line | 3-4 (10,0) and 5-6 (0,10) of the polyline | 7 end.
        {"a cancelled first point goes alone",
         pattern{}.feed(30, 0).line(20, 0, pitch(10)).polyline({{20, 0}, {0, 20}}, pitch(10)).end(),
         {3, -20, 0, 0, 1},
         "feed b f end",
         "feed 30,0 | 2 x 10,0 | 2 x 0,10 | end"},
        {"a new stitch sews like the shape after",
         two_lines(),
         {3, 0, 10},
         "feed b b b end",
         "feed 30,0 | 2 x 10,0 | 0,10 | 3 x 10,0 | end"},
        {"at the end after a feed: a feed in front of the end block",
         pattern{}.line(20, 0, pitch(10)).feed(30, 0).end(),
         {3, 5, 0},
         "b feed feed end",
         "2 x 10,0 | feed 30,0 | feed 5,0 | end"},
        {"a feed asked for at the stitch count goes in front of the end block",
         pattern{}.feed(30, 0).line(20, 0, pitch(10)).end(),
         {4, 5, 0, 3},
         "feed b feed end",
         "feed 30,0 | 2 x 10,0 | feed 5,0 | end"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_join(c.p, c.j);
        ASSERT_EQ(join_after(c.p), host_ok);
        EXPECT_EQ(c.p.chain(), c.chain);
        EXPECT_EQ(c.p.sewn(), c.sewn);
    }
}

TEST(JoinAfter, AtTheEndAfterAStitchChangesNothing) {
    auto p = pattern{}.feed(30, 0).line(20, 0, pitch(10)).end();
    set_join(p, {3, 5, 0});
    const auto before = test::snapshot_of(p);
    EXPECT_EQ(join_after(p), host_ok);
    EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
}

} // namespace
} // namespace sc
