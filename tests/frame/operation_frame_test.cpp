#include "frame/operation_frame.hpp"

#include "store/block_chain.hpp"
#include "support/host_buffers.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace sc {
namespace {

using test::pattern;
using test::pitch;

bool is_end_block(const sc_block_record& b) {
    sc_block_record expected{};
    expected.head = SC_BLOCK_CONTROL;
    expected.code = SC_CODE_END_OF_PATTERN;
    return std::memcmp(&b, &expected, sizeof b) == 0;
}

TEST(FrameBegin, WritesTheEndBlockIntoTheFirstEmptyRecord) {
    pattern p;
    for (int i = 0; i < 5; ++i) p.line(50, 0, pitch(25));
    p.make();
    EXPECT_EQ(p.result(), 0);
    EXPECT_EQ(p.block_count(), 7);
    EXPECT_TRUE(is_end_block(p.block_at(6)));
    EXPECT_EQ(p.sewn(), "10 x 25,0 | end");
}

TEST(FrameBegin, CountStopsAtCode30AndEndAppendsCode31) {
    pattern p;
    p.line(50, 0, pitch(25)).line(0, 50, pitch(25)).function(30).line(100, 0, pitch(25)).make();
    EXPECT_EQ(p.result(), 0);
    // The stitch list still ends at the first end code; the block buffer gains the end block, in the slot of
    // a line that was never part of the pattern.
    EXPECT_EQ(p.sewn(), "2 x 25,0 | 2 x 0,25 | code 30");
    EXPECT_EQ(p.block_count(), 5);
    EXPECT_TRUE(is_end_block(p.block_at(4)));
}

TEST(FrameBegin, ABufferWithoutEndOrEmptyRecordHasNoPattern) {
    pattern p;
    for (int i = 0; i < SC_BLOCK_CAPACITY - 1; ++i) p.feed(1, 0);
    p.block_at(0) = p.block_at(1);
    p.stitch_at(0).code = SC_STITCH; // left from an earlier call
    p.header().stitch_count = 1;
    p.header().direction = -1;
    p.header().operation_mode = 7;
    p.make();
    EXPECT_EQ(p.result(), SC_RESULT_FAILED);
    EXPECT_EQ(p.block_count(), 0);
    // The rebuild still ran: it cleared the stitch list and reset the run words, which a failed begin keeps.
    EXPECT_EQ(p.stitch_count(), 0);
    EXPECT_EQ(p.stitch_at(0).code, 0);
    EXPECT_EQ(p.header().direction, 1);
    EXPECT_EQ(p.header().operation_mode, 2);
}

TEST(FrameBegin, AnUnterminatedLastShapeFails) {
    pattern p;
    p.polyline({{100, 0}, {0, 100}}, pitch(20));
    p.block_at(2).code |= 1; // the last point becomes an ordinary one
    p.end();
    EXPECT_EQ(p.result(), SC_RESULT_FAILED);
}

TEST(FrameBegin, ClosesNearlyClosedShapesInTheBlockBuffer) {
    struct row {
        const char* what{};
        std::uint8_t kind{};
        test::move last;
        test::move expected;
    };
    const row rows[] = {
        {"polyline off by (2, 1)", SC_KIND_POLYLINE, {-98, -99}, {-100, -100}},
        {"smooth curve off by (-1, 2)", SC_KIND_SMOOTH_CURVE, {-101, -98}, {-100, -100}},
        {"even-pitch curve off by (0, -4)", SC_KIND_EVEN_PITCH_CURVE, {-100, -104}, {-100, -100}},
        {"polyline off by (3, 2): open", SC_KIND_POLYLINE, {-97, -98}, {-97, -98}},
    };
    for (const row& r : rows) {
        test::shape s;
        s.kind = r.kind;
        s.moves = {{100, 0}, {0, 100}, r.last};
        s.pitch = 20;
        pattern p;
        p.add(s).end();
        EXPECT_EQ(p.block_at(3).body.movement.dx, r.expected.dx) << r.what;
        EXPECT_EQ(p.block_at(3).body.movement.dy, r.expected.dy) << r.what;
        EXPECT_EQ(p.block_at(3).code, 0) << r.what;
    }
}

TEST(FrameBegin, LooksAtEachShapeOnlyFromItsFirstPoint) {
    // The last two moves close on their own, (50, 50) + (-50, -49); the shape as a whole does not.
    pattern p;
    p.polyline({{100, 0}, {50, 50}, {-50, -49}}, pitch(20)).end();
    EXPECT_EQ(p.result(), 0);
    EXPECT_EQ(p.block_at(3).body.movement.dy, -49);
}

TEST(FrameBegin, GivesTheHostItsPointListAndParameterWordsBack) {
    pattern p;
    auto* words = reinterpret_cast<std::int16_t*>(&p.header());
    for (int w = 2; w < 50; ++w) words[w] = static_cast<std::int16_t>(w + 3);
    words[2] = 0; // the end-code mode changes the pattern; leave it at its default
    for (int i = 0; i < SC_POINT_CAPACITY; ++i) p.point_at(i) = {static_cast<std::int16_t>(i), -7};
    const sc_pattern_header before = p.header();

    p.feed(30, 0).polyline({{100, 0}, {0, 100}, {-100, -100}}, pitch(20)).end();
    EXPECT_EQ(p.result(), 0);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&p.header()) + 4, reinterpret_cast<const char*>(&before) + 4,
                          sizeof before - 4),
              0);
    EXPECT_EQ(p.point_at(300).x, 300);
    EXPECT_EQ(p.point_at(1).y, -7);
}

TEST(FrameEnd, RewritesTheBufferInChainOrder) {
    pattern p;
    p.feed(10, 0).line(100, 0, pitch(25)).end();
    p.block_at(0).head = 0x77;
    sc_block_record single{};
    single.head = SC_BLOCK_MOVEMENT | SC_BLOCK_STITCH | SC_KIND_SINGLE_STITCH;
    single.body.movement.dx = 5;
    single.body.movement.dy = 5;
    ASSERT_EQ(*insert_block_after(single, 1), 4); // chain 0 -> 1 -> 4 -> 2 -> 3

    EXPECT_EQ(end_operation(0), 0);
    EXPECT_EQ(p.sewn(), "feed 10,0 | 5,5 | 4 x 25,0 | end");
    EXPECT_EQ(p.block_count(), 5);
    EXPECT_EQ(p.block_at(0).head, 0);
    EXPECT_EQ(p.block_at(2).body.movement.dx, 5);
    EXPECT_EQ(p.block_at(3).body.movement.dx, 100);
    EXPECT_TRUE(is_end_block(p.block_at(4)));
    EXPECT_EQ(chain_is_sequential(), ok);
}

TEST(FrameEnd, CountsBlocksAppendedInBufferOrder) {
    // An edit that appends into the free slots behind the tail leaves the chain in buffer order, so nothing
    // is rewritten; the count must take in the appended blocks all the same.
    pattern p;
    p.feed(10, 0).line(100, 0, pitch(25)).end();
    ASSERT_EQ(p.block_count(), 4);
    sc_block_record line{};
    line.head = SC_BLOCK_MOVEMENT | SC_BLOCK_STITCH | SC_KIND_LINE;
    line.body.movement.pitch = 25;
    line.body.movement.dy = 50;
    ASSERT_EQ(*append_block_at_tail(line), 4);
    sc_block_record end_block{};
    end_block.head = SC_BLOCK_CONTROL;
    end_block.code = SC_CODE_END_OF_PATTERN;
    ASSERT_EQ(*append_block_at_tail(end_block), 5);

    EXPECT_EQ(end_operation(0), 0);
    EXPECT_EQ(p.block_count(), 6);
}

TEST(FrameEnd, AppendsTheEndBlockOnlyWhileTheStitchListHasRoom) {
    struct row {
        int singles; // after 5 lines of 3999 stitches and before the code 30
        host_code result;
        int stitches;
        int blocks;
    };
    const row rows[] = {{3, SC_RESULT_STITCH_LIST_FULL, 19999, 10}, {2, 0, 19998, 10}};
    for (const row& r : rows) {
        pattern p;
        for (int i = 0; i < 5; ++i) p.line(3999, 0, pitch(1));
        for (int i = 0; i < r.singles; ++i) p.stitch(1, 1);
        p.function(30).make();
        EXPECT_EQ(p.result(), r.result) << r.singles;
        EXPECT_EQ(p.stitch_count(), r.stitches) << r.singles;
        EXPECT_EQ(p.block_count(), r.blocks) << r.singles;
        EXPECT_EQ(is_end_block(p.block_at(r.singles + 7)), r.result == 0) << r.singles; // the slot after the code 30
    }
}

TEST(FrameBegin, RangeOfTheAttributeExportsIsCheckedAgainstTheStitchCount) {
    struct row {
        std::int16_t start, end;
        host_code result;
        std::int16_t end_after;
    };
    // The pattern has 6 records: a feed, 4 stitches and the end code.
    const row rows[] = {
        {0, 6, 0, 5},
        {2, 2, 0, 2},
        {3, 2, SC_RESULT_RANGE_REVERSED, 2},
        {6, 7, SC_RESULT_OUTSIDE_PATTERN, 7},
        {0, 7, SC_RESULT_OUTSIDE_PATTERN, 7},
    };
    pattern p;
    p.feed(50, 0).line(100, 0, pitch(25)).end();
    ASSERT_EQ(p.stitch_count(), 6);
    for (const row& r : rows) {
        p.header().range_start = r.start;
        p.header().range_end = r.end;
        EXPECT_EQ(begin_range_operation(buffers_of(p)), r.result) << r.start << ".." << r.end;
        EXPECT_EQ(p.header().range_end, r.end_after) << r.start << ".." << r.end;
    }
}

} // namespace
} // namespace sc
