// The range edits: what a range becomes, where a moved range's move is taken off again, and that a refused or
// failed edit leaves the chain as it was.
#include "editing/range_edits.hpp"

#include "editing/command_frames.hpp"
#include "frame/operation_frame.hpp"
#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "support/host_buffers.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

namespace sc {
namespace {

using test::multiple;
using test::pattern;
using test::pitch;
using test::speed;

// The header words and points the host gives a range edit.
struct request {
    int start{}; // word 13
    int end{};   // word 14, exclusive
    int pitch = 25;
    std::initializer_list<vec> points = {}; // pairs 1 ..; word 4 counts them with the start pair
};

// begin, the operation, and on success the end stage, which writes the blocks back in chain order.
status run(pattern& p, const request& r, status (*op)()) {
    sc_pattern_header& h = p.header();
    h.range_start = static_cast<std::int16_t>(r.start);
    h.range_end = static_cast<std::int16_t>(r.end);
    h.pitch = static_cast<std::int16_t>(r.pitch);
    h.point_count = static_cast<std::int16_t>(r.points.size() + 1);
    int k = 1;
    for (const vec v : r.points) p.point_at(k++) = {v.x, v.y};
    if (begin_operation(buffers_of(p)) != host_ok) return err_failed;
    const status s = op();
    if (s == ok && end_operation(s) != host_ok) return err_failed;
    return s;
}

struct step {
    int dx;
    int dy;
};
void expect_step(const sc_block_record& b, step s) {
    EXPECT_EQ(b.body.movement.dx, s.dx);
    EXPECT_EQ(b.body.movement.dy, s.dy);
}

TEST(RangeConversion, ALineTakesTheRangesSpeedAndEndsWhereTheRangeEnded) {
    // Records: 0 feed | 1-4 the first line (speed 0x20) | 5-7 the second | 8 end. Stitches 3-6 move 90.
    auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25), speed{0x20}).line(60, 0, pitch(20)).end();
    ASSERT_EQ(run(p, {3, 7, 30}, range_to_line), ok);
    EXPECT_EQ(p.chain(), "feed b b b end");
    EXPECT_EQ(p.sewn(), "feed 50,0 | 2 x 25,0 s1 | 3 x 30,0 s1 | 20,0 | end");
}

TEST(RangeConversion, AnArcPassesThroughPairOne) {
    auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25)).end();
    ASSERT_EQ(run(p, {1, 5, 20, {{50, 30}}}, range_to_arc), ok);
    EXPECT_EQ(p.chain(), "feed c c end");
    EXPECT_EQ(p.block_at(2).code, point_attribute::ordinary);
    expect_step(p.block_at(2), {50, 30});
    EXPECT_EQ(p.block_at(3).code, point_attribute::last);
    expect_step(p.block_at(3), {50, -30});
    EXPECT_EQ(p.block_at(3).body.movement.pitch, 20);
}

TEST(RangeConversion, PolylinesAndCurvesGoThroughTheEnteredPoints) {
    struct row {
        const char* what{};
        status (*op)() = nullptr;
        std::initializer_list<vec> points;
        const char* chain{};
        std::initializer_list<step> steps; // blocks 2 ..
    };
    const row rows[] = {
        {"a polyline without points is its end point", range_to_polyline, {}, "feed f end", {{100, 0}}},
        {"a polyline through two points",
         range_to_polyline,
         {{30, 40}, {40, -40}},
         "feed f f f end",
         {{30, 40}, {40, -40}, {30, 0}}},
        {"a smooth curve through one point", range_to_smooth_curve, {{50, 50}}, "feed e e end", {{50, 50}, {50, -50}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25)).end();
        ASSERT_EQ(run(p, {1, 5, 20, r.points}, r.op), ok);
        EXPECT_EQ(p.chain(), r.chain);
        int b = 2;
        for (const step s : r.steps) {
            EXPECT_EQ(p.block_at(b).code, b == 1 + static_cast<int>(r.steps.size()) ? 0 : 1) << "block " << b;
            expect_step(p.block_at(b++), s);
        }
    }
}

TEST(RangeConversion, AZigzagLineIsFollowedByItsTrailer) {
    auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25)).end();
    p.header().zigzag_width = 4;
    p.header().zigzag_type = 1;
    ASSERT_EQ(run(p, {1, 5, 25}, range_to_zigzag), ok);
    EXPECT_EQ(p.chain(), "feed b t end");
    EXPECT_EQ(p.block_at(2).head, 0xCA);
    expect_step(p.block_at(2), {100, 0});
    const std::uint8_t trailer[16] = {1, 0x20, 0, 0, 0, 1, 4, 25, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&p.block_at(3), trailer, sizeof trailer), 0);
}

TEST(RangeConversion, FeedsStopSewingFirstUnlessACode20StandsThere) {
    struct row {
        const char* what{};
        pattern p;
        int start{};
        std::initializer_list<vec> points;
        const char* chain{};
    };
    row rows[] = {
        // Records: 0-1 | 2-5 the range | 6-7 | 8 end.
        {"after a stitch",
         pattern{}.line(50, 0, pitch(25)).line(100, 0, pitch(25)).line(50, 0, pitch(25)).end(),
         2,
         {},
         "b 2 feed b end"},
        {"through an entered point",
         pattern{}.line(50, 0, pitch(25)).line(100, 0, pitch(25)).line(50, 0, pitch(25)).end(),
         2,
         {{30, 20}},
         "b 2 feed feed b end"},
        // Records: 0-1 | 2 code 20 | 3-6 the range | 7-8 | 9 end.
        {"after a code 20",
         pattern{}.line(50, 0, pitch(25)).function(20).line(100, 0, pitch(25)).line(50, 0, pitch(25)).end(),
         3,
         {},
         "b 20 feed b end"},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(run(r.p, {r.start, r.start + 4, 25, r.points}, range_to_feed), ok);
        EXPECT_EQ(r.p.chain(), r.chain);
        // The feeds end where the range ended: the last one takes what the entered points left.
        int last_feed = 1;
        for (int b = 1; r.p.block_at(b).code != SC_CODE_END_OF_PATTERN || r.p.block_at(b).head != 1; ++b)
            if (r.p.block_at(b).head == 0x88) last_feed = b;
        expect_step(r.p.block_at(last_feed), r.points.size() == 0 ? step{100, 0} : step{70, -20});
    }
}

TEST(RangeMove, TheMovementsOnEitherSideTakeTheMove) {
    // Records: 0 feed 40 | 1-4 the range | 5-6 | 7 end. The feed before the range comes out (0, 0) and goes;
    // the line after it takes the move off at the header's pitch.
    auto p = pattern{}.feed(40, 0).line(100, 0, pitch(25)).line(50, 0, pitch(25)).end();
    p.point_at(1) = {-40, 0};
    ASSERT_EQ(run(p, {1, 5, 30}, move_range), ok);
    EXPECT_EQ(p.chain(), "b b end");
    EXPECT_EQ(p.sewn(), "4 x 25,0 | 3 x 30,0 | end");
}

TEST(RangeMove, WithoutAMovementBeforeTheRangeAFeedCarriesTheMove) {
    auto p = pattern{}.line(100, 0, pitch(25)).line(50, 0, pitch(25)).end();
    ASSERT_EQ(run(p, {0, 4, 25, {{10, 0}}}, move_range), ok);
    EXPECT_EQ(p.sewn(), "feed 10,0 | 4 x 25,0 | 2 x 20,0 | end");
}

TEST(RangeMove, APointOfAMultiPointShapeKeepsItsPitch) {
    // The range is the last line; the end record follows it, so only the start changes.
    auto p = pattern{}.polyline({{50, 0}, {0, 50}}, pitch(20)).line(60, 0, pitch(20)).end();
    const int count = p.stitch_count();
    ASSERT_EQ(run(p, {count - 4, count - 1, 30, {{10, 0}}}, move_range), ok);
    EXPECT_EQ(p.chain(), "f f b end");
    EXPECT_EQ(p.block_at(2).body.movement.pitch, 20);
    expect_step(p.block_at(2), {10, 50});
    expect_step(p.block_at(3), {60, 0});
}

TEST(RangeMove, APointAloneInItsPieceTakesTheHeadersPitch) {
    // The range split leaves a polyline piece of one point beside the range; like a line, it takes the move at
    // the header's pitch of 50 and goes when its step comes out zero. A piece that goes on past the point
    // keeps its pitch of 25.
    struct row {
        const char* what{};
        pattern p;
        int start{}, end{};
        vec move;
        const char* chain{};
        const char* sewn{};
    };
    row rows[] = {
        // Records: 0 feed | 1-4 the first segment | 5-6 the second | 7-9 the line | 10 end. The range 3-6 leaves
        // the piece (50, 0) before it, which becomes (50, 10): one stitch at 50, two at 25.
        {"the piece before the range",
         pattern{}.feed(50, 0).polyline({{100, 0}, {0, 50}}, pitch(25)).line(60, 0, pitch(20)).end(),
         3,
         7,
         {0, 10},
         "feed f f f b end",
         "feed 50,0 | 50,10 | 2 x 25,0 | 2 x 0,25 | 60,-10 | end"},
        {"the piece before the range, moved back to its start, goes",
         pattern{}.feed(50, 0).polyline({{100, 0}, {0, 50}}, pitch(25)).line(60, 0, pitch(20)).end(),
         3,
         7,
         {-50, 0},
         "feed f f b end",
         "feed 50,0 | 2 x 25,0 | 2 x 0,25 | 2 x 55,0 | end"},
        // Records: 0 feed | 1-2 the line | 3-4 the first segment | 5-8 the second | 9 .. The range 1-6 leaves
        // the piece (50, 0) after it, which becomes (50, -10).
        {"the piece after the range",
         pattern{}.feed(50, 0).line(50, 0, pitch(25)).polyline({{0, 50}, {100, 0}}, pitch(25)).end(),
         1,
         7,
         {0, 10},
         "feed b f f f end",
         "feed 50,10 | 2 x 25,0 | 2 x 0,25 | 2 x 25,0 | 50,-10 | end"},
        {"a piece of two points after the range",
         pattern{}.feed(50, 0).line(50, 0, pitch(25)).polyline({{0, 50}, {100, 0}, {0, 50}}, pitch(25)).end(),
         1,
         7,
         {0, 10},
         "feed b f f f f end",
         "feed 50,10 | 2 x 25,0 | 2 x 0,25 | 2 x 25,0 | 2 x 25,-5 | 2 x 0,25 | end"},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(run(r.p, {r.start, r.end, 50, {r.move}}, move_range), ok);
        EXPECT_EQ(r.p.chain(), r.chain);
        EXPECT_EQ(r.p.sewn(), r.sewn);
    }
}

TEST(RangeMove, ASectionOrACircleBeforeTheRangeGetsALineBesideIt) {
    struct row {
        const char* what{};
        pattern p;
        const char* chain{};
        int line_block{};
    };
    row rows[] = {
        {"a multiple section",
         pattern{}.feed(50, 0).line(100, 0, pitch(25), multiple(2, 10)).line(60, 0, pitch(20)).end(),
         "feed b t b b end", 4},
        {"a circle", pattern{}.feed(50, 0).circle({40, 40}, {40, -40}, pitch(20)).line(60, 0, pitch(20)).end(),
         "feed d d b b end", 4},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        sc_block_record before[3];
        std::memcpy(before, &r.p.block_at(1), sizeof before);
        const int count = r.p.stitch_count();
        ASSERT_EQ(run(r.p, {count - 4, count - 1, 25, {{0, 10}}}, move_range), ok);
        EXPECT_EQ(r.p.chain(), r.chain);
        EXPECT_EQ(std::memcmp(before, &r.p.block_at(1), sizeof before), 0) << "the shape before is unchanged";
        EXPECT_EQ(r.p.block_at(r.line_block).head, 0xC8);
        expect_step(r.p.block_at(r.line_block), {0, 10});
    }
}

TEST(RangeMove, ASectionOrACircleAfterTheRangeIsLeftWholeBehindALineBack) {
    struct row {
        const char* what{};
        pattern p;
    };
    // Records: 0 feed | 1-5 the range | 6 .. the shape after it.
    row rows[] = {
        {"a circle", pattern{}.feed(50, 0).line(100, 0, pitch(20)).circle({40, 40}, {40, -40}, pitch(20)).end()},
        {"a multiple section",
         pattern{}.feed(50, 0).line(100, 0, pitch(20)).line(100, 0, pitch(25), multiple(2, 10)).end()},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string before = r.p.sewn();
        const std::string range = "feed 50,0 | 5 x 20,0 | ";
        ASSERT_EQ(before.substr(0, range.size()), range);
        ASSERT_EQ(run(r.p, {1, 6, 20, {{0, 10}}}, move_range), ok);
        EXPECT_EQ(r.p.sewn(), "feed 50,10 | 5 x 20,0 | 0,-10 | " + before.substr(range.size()));
    }
}

TEST(RangeMove, BehindACode2TheFirstMovementGivesTheMoveBack) {
    // Records: 0-1 | 2-5 the range | 6 code 2 | 7 code 25 | 8 feed 40 | 9-10 | 11 end.
    auto p = pattern{}
                 .line(50, 0, pitch(25))
                 .line(100, 0, pitch(25))
                 .function(2)
                 .function(25, 3, 7)
                 .feed(40, 0)
                 .line(50, 0, pitch(25))
                 .end();
    selected_block() = 0xFFFF;
    ASSERT_EQ(run(p, {2, 6, 25, {{0, 10}}}, move_range), ok);
    EXPECT_EQ(selected_block(), 0) << "the first stitch of the shape before the range";
    EXPECT_EQ(p.chain(), "b b 2 25 feed b end");
    EXPECT_EQ(p.sewn(), "2 x 25,5 | 4 x 25,0 | code 2 | code 25(3,7) | feed 40,-10 | 2 x 25,0 | end");
}

TEST(RangeMove, WithLinesTheRangeIsReachedAndLeftByLines) {
    struct row {
        const char* what{};
        pattern p;
        const char* chain{};
        const char* sewn{};
    };
    row rows[] = {
        {"between stitches", pattern{}.line(50, 0, pitch(25)).line(100, 0, pitch(25)).line(50, 0, pitch(25)).end(),
         "b b b b b end", "2 x 25,0 | 0,10 | 4 x 25,0 | 0,-10 | 2 x 25,0 | end"},
        {"the line back follows the code 2 and is a feed",
         pattern{}.line(50, 0, pitch(25)).line(100, 0, pitch(25)).function(2).feed(40, 0).line(50, 0, pitch(25)).end(),
         "b b b 2 feed feed b end", nullptr},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        selected_block() = 0xFFFF;
        ASSERT_EQ(run(r.p, {2, 6, 25, {{0, 10}}}, move_range_with_lines), ok);
        EXPECT_EQ(r.p.chain(), r.chain);
        if (r.sewn) {
            EXPECT_EQ(r.p.sewn(), r.sewn);
        }
        EXPECT_EQ(selected_block(), 1);
        EXPECT_EQ(r.p.header().range_start, 2);
    }
}

TEST(RangeEdits, ARefusedOrFailedEditLeavesTheChainAsItWas) {
    status (*const ops[])() = {range_to_line,         range_to_zigzag, range_to_arc, range_to_polyline,
                               range_to_smooth_curve, range_to_feed,   move_range,   move_range_with_lines};
    struct row {
        const char* what;
        int start;
        int end;
        status code;
    };
    // Records: 0 feed | 1-4 | 5-6 | 7 end.
    const row rows[] = {
        {"a negative start", -1, 4, err_failed},
        {"an empty range", 3, 3, err_not_found},
        {"an end beyond the list", 1, 9, err_stitch_index},
    };
    for (const row& r : rows) {
        for (status (*op)() : ops) {
            SCOPED_TRACE(r.what);
            auto p = pattern{}.feed(40, 0).line(100, 0, pitch(25)).line(50, 0, pitch(25)).end();
            const std::string sewn = p.sewn();
            EXPECT_EQ(run(p, {r.start, r.end, 25, {{10, 10}}}, op), r.code);
            link_table links;
            copy_links_out(links);
            EXPECT_EQ(links[0], 1);
            EXPECT_EQ(links[4], link_tail);
            EXPECT_EQ(p.sewn(), sewn);
        }
    }

    // Records: 0-3 a line | 4 a single stitch | 5-6 | 7 end. The range 2-3 cuts the line and moves its first
    // piece before the single stitch, which would come out longer than a stitch may be.
    auto p = pattern{}.line(100, 0, pitch(25)).stitch(190, 0).line(50, 0, pitch(25)).end();
    ASSERT_EQ(begin_operation(buffers_of(p)), host_ok);
    link_table before;
    copy_links_out(before);
    p.header().range_start = 2;
    p.header().range_end = 4;
    p.point_at(1) = {-20, 0};
    EXPECT_EQ(move_range(), err_stitch_too_long);
    link_table after;
    copy_links_out(after);
    EXPECT_EQ(after, before);
}

TEST(RangeEdits, AStepThatLeavesSixteenBitsIsRefusedNotWrapped) {
    struct row {
        const char* what{};
        status (*op)() = nullptr;
        std::initializer_list<vec> points;
    };
    // Records: 0 feed 40 | 1-4 the range, which moves (100, 0) | 5-6 | 7 end.
    const row rows[] = {
        // 100 - (30000 + 30000) = -59900 for the polyline's last point.
        {"a new shape's last point", range_to_polyline, {{30000, 0}, {30000, 0}}},
        // 40 + 32740 = 32780 for the feed before the range.
        {"the movement before the range", move_range, {{32740, 0}}},
        // 40 - 32768 fits before the range; the line back after it would have to move +32768.
        {"the move given back", move_range, {{-32768, 0}}},
        {"the line given back", move_range_with_lines, {{-32768, 0}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        auto p = pattern{}.feed(40, 0).line(100, 0, pitch(25)).line(50, 0, pitch(25)).end();
        ASSERT_EQ(begin_operation(buffers_of(p)), host_ok);
        link_table before;
        copy_links_out(before);
        EXPECT_EQ(run(p, {1, 5, 25, r.points}, r.op), err_coordinate_overflow);
        link_table after;
        copy_links_out(after);
        EXPECT_EQ(after, before);
    }
}

} // namespace
} // namespace sc
