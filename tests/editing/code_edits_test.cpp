// Function codes, value blocks, the sewing start and the range writers of pitch and speed, each run as its
// command does: after begin, in its own edit frame, followed by the end stage that writes the blocks back in
// chain order.
#include "editing/code_edits.hpp"

#include "editing/edit_frame.hpp"
#include "frame/operation_frame.hpp"
#include "support/host_buffers.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace sc {
namespace {

using test::end_backtack;
using test::pattern;
using test::pitch;
using test::start_backtack;

// begin, the operation, the end stage. Answers the operation's status, or err_failed when begin or the end
// stage fails after it succeeded.
status run(pattern& p, status (*op)()) {
    if (begin_operation(buffers_of(p)) != host_ok) return err_failed;
    const status s = op();
    if (end_operation(s) != host_ok && s == ok) return err_failed;
    return s;
}

// The values of the '*' blocks of the pattern, in buffer order up to the end block.
std::vector<int> value_blocks(pattern& p) {
    std::vector<int> values;
    for (int b = 1; b < p.block_count(); ++b)
        if (p.block_at(b).head == SC_BLOCK_CONTROL && p.block_at(b).code == SC_CONTROL_PENDING_VALUE)
            values.push_back(p.block_at(b).body.value.value);
    return values;
}

bool same_blocks(pattern& a, pattern& b) {
    return std::memcmp(&a.block_at(0), &b.block_at(0), sizeof(sc_block_record) * 64) == 0;
}

TEST(InsertCodeBlock, PutsTheCodeWithItsParametersRightBeforeTheCursorRecord) {
    // Records: 0 feed, 1-4 the line's stitches, 5 end. Cursor 3 cuts the line in two; cursor 1 cuts nothing.
    struct row {
        int code, p1, p2, cursor;
        const char* chain;
        const char* sewn;
        sc_block_record block; // the inserted block, found after the feed and the first piece
    };
    const row rows[] = {
        {25,
         0x0103,
         0x0001,
         3,
         "feed b 25 b end",
         "feed 50,0 | 2 x 25,0 | code 25(3,1) | 2 x 25,0 | end",
         {1, 25, {.function = {3, 0, 1, {}}}}},
        {28,
         0x0207,
         0x0409,
         3,
         "feed b 28 b end",
         "feed 50,0 | 2 x 25,0 | code 28(7,9) | 2 x 25,0 | end",
         {1, 28, {.function = {7, 0, 9, {}}}}},
        {29,
         0x0204,
         9,
         3,
         "feed b 29 b end",
         "feed 50,0 | 2 x 25,0 | code 29(4) | 2 x 25,0 | end",
         {1, 29, {.function = {4, 0, 0, {}}}}},
        {11, 5, 6, 3, "feed b 11 b end", nullptr, {1, 11, {.function = {0, 0, 0, {}}}}},
        // Code 25 in the low byte of a larger word: the block is code 25, without the parameters of code 25.
        {0x0119, 0x0103, 0x0001, 3, "feed b 25 b end", nullptr, {1, 25, {.function = {0, 0, 0, {}}}}},
        {19,
         5,
         6,
         3,
         "feed b 19 b end",
         "feed 50,0 | 2 x 25,0 | code 19(1,2,3,4,5,6,7) | 2 x 25,0 | end",
         {1, 19, {.code19_parameters = {1, 2, 3, 4, 5, 6, 7}}}},
        {25,
         0x0103,
         0x0001,
         1,
         "feed 25 b end",
         "feed 50,0 | code 25(3,1) | 4 x 25,0 | end",
         {1, 25, {.function = {3, 0, 1, {}}}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.code);
        auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25)).end();
        auto& h = p.header();
        h.function_code = static_cast<std::int16_t>(r.code);
        h.function_p1 = static_cast<std::int16_t>(r.p1);
        h.function_p2 = static_cast<std::int16_t>(r.p2);
        for (std::uint16_t i = 0; i < 7; ++i) h.code19_parameters[i] = static_cast<std::uint16_t>(i + 1);
        h.range_start = static_cast<std::int16_t>(r.cursor);
        ASSERT_EQ(run(p, insert_code_block), ok);
        EXPECT_EQ(p.chain(), r.chain);
        if (r.sewn) {
            EXPECT_EQ(p.sewn(), r.sewn);
        }
        const int at = r.cursor == 1 ? 2 : 3;
        EXPECT_EQ(std::memcmp(&p.block_at(at), &r.block, sizeof r.block), 0);
    }
}

TEST(ValueAtCursor, IsTheValueOfTheShapeThatBeginsAtTheCursor) {
    struct row {
        const char* what{};
        pattern p;
        int cursor{};
        int value{};
    };
    row rows[] = {
        {"first stitch of a line with a value", pattern{}.feed(50, 0).line(100, 0, pitch(25)).pending_value(7).end(), 1,
         7},
        {"inside that line", pattern{}.feed(50, 0).line(100, 0, pitch(25)).pending_value(7).end(), 3, 0},
        {"a line without a value", pattern{}.feed(50, 0).line(100, 0, pitch(25)).end(), 1, 0},
        // Records 1-2 are the start back-tack's copies; the seam starts at record 3.
        {"first copy of a start back-tack",
         pattern{}.feed(50, 0).line(100, 0, pitch(25), start_backtack(2, 2)).pending_value(7).end(), 1, 7},
        {"first own stitch behind the copies",
         pattern{}.feed(50, 0).line(100, 0, pitch(25), start_backtack(2, 2)).pending_value(7).end(), 3, 0},
        // The second line's records 5-6 (7-10 behind the copies of the end back-tack) are owned by the first
        // line's last point, and the first line's closing blocks lie between.
        {"a line behind the value block of the line before",
         pattern{}.feed(50, 0).line(100, 0, pitch(25)).pending_value(7).line(50, 0, pitch(25)).pending_value(9).end(),
         5, 9},
        {"a line behind the end back-tack of the line before",
         pattern{}
             .feed(50, 0)
             .line(100, 0, pitch(25), end_backtack(2, 2))
             .line(100, 0, pitch(25))
             .pending_value(7)
             .end(),
         7, 7},
        // Records 1-2 sew the polyline's first segment, 3-4 its second.
        {"first stitch of a polyline",
         pattern{}.feed(50, 0).polyline({{50, 0}, {50, 0}}, pitch(25)).pending_value(7).end(), 1, 7},
        {"a polyline's second segment",
         pattern{}.feed(50, 0).polyline({{50, 0}, {50, 0}}, pitch(25)).pending_value(7).end(), 3, 0},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(begin_operation(buffers_of(r.p)), host_ok);
        r.p.header().range_start = static_cast<std::int16_t>(r.cursor);
        const auto v = value_at_cursor();
        ASSERT_TRUE(v);
        EXPECT_EQ(*v, r.value);
    }
}

TEST(ValueBlocks, AreInsertedReplacedAndRemovedBehindTheCursorsShape) {
    struct row {
        const char* what;
        status (*op)() = nullptr;
        pattern p;
        int cursor;
        int value; // header word 38
        const char* chain;
        std::vector<int> values;
    };
    row rows[] = {
        {"inserted after the closing blocks, before the next shape's start back-tack",
         insert_value_block,
         pattern{}
             .feed(50, 0)
             .line(100, 0, pitch(25), end_backtack(2, 2))
             .line(100, 0, pitch(25), start_backtack(2, 2))
             .end(),
         1,
         5,
         "feed b > v < b end",
         {5}},
        // The split at the back-tack's first copy turns the back-tack into two single stitches, and the value
        // goes with the first of them, which now begins the cursor's shape.
        {"replaced at the first copy of a start back-tack",
         replace_value_block,
         pattern{}.feed(50, 0).line(100, 0, pitch(25), start_backtack(2, 2)).pending_value(7).end(),
         1,
         5,
         "feed a v a b end",
         {5}},
        {"inserted inside a shape: the first piece keeps the old value",
         insert_value_block,
         pattern{}.feed(50, 0).line(100, 0, pitch(25)).pending_value(7).end(),
         3,
         5,
         "feed b v b v end",
         {7, 5}},
        {"replaced",
         replace_value_block,
         pattern{}.feed(50, 0).line(100, 0, pitch(25)).pending_value(7).feed(30, 0).line(50, 0, pitch(25)).end(),
         1,
         5,
         "feed b v feed b end",
         {5}},
        {"replaced where there is none: inserted",
         replace_value_block,
         pattern{}.feed(50, 0).line(100, 0, pitch(25)).end(),
         1,
         5,
         "feed b v end",
         {5}},
        {"removed",
         delete_value_block,
         pattern{}.feed(50, 0).line(100, 0, pitch(25)).pending_value(7).feed(30, 0).line(50, 0, pitch(25)).end(),
         1,
         0,
         "feed b feed b end",
         {}},
        {"removed where there is none: nothing changes",
         delete_value_block,
         pattern{}.feed(50, 0).line(100, 0, pitch(25)).feed(30, 0).line(50, 0, pitch(25)).pending_value(7).end(),
         1,
         0,
         "feed b feed b v end",
         {7}},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string sewn = r.p.sewn();
        r.p.header().range_start = static_cast<std::int16_t>(r.cursor);
        r.p.header().parameter_38 = static_cast<std::int16_t>(r.value);
        ASSERT_EQ(run(r.p, r.op), ok);
        EXPECT_EQ(r.p.chain(), r.chain);
        EXPECT_EQ(value_blocks(r.p), r.values);
        EXPECT_EQ(r.p.sewn(), sewn); // a value block sews nothing
    }
}

TEST(MoveSewingStart, TheFeedBeforeTheSectionTakesTheMove) {
    // Two lines of 100 behind feeds: records 0 feed, 1-4, 5 feed, 6-9, 10 end.
    const auto two_lines = [] {
        return pattern{}.feed(50, 0).line(100, 0, pitch(25)).feed(30, 0).line(100, 0, pitch(25)).end();
    };
    struct row {
        const char* what{};
        pattern p;
        int cursor{};
        sc_point move{};
        status answer{};
        const char* chain{};
        const char* sewn{};
    };
    row rows[] = {
        {"the move cancels the feed: it goes, none comes",
         two_lines(),
         6,
         {-30, 0},
         ok,
         "feed b b end",
         "feed 50,0 | 8 x 25,0 | end"},
        {"the feed takes the move",
         two_lines(),
         6,
         {10, 5},
         ok,
         "feed b feed b end",
         "feed 50,0 | 4 x 25,0 | feed 40,5 | 4 x 25,0 | end"},
        {"a stitch before the section: a new feed",
         pattern{}.feed(50, 0).line(100, 0, pitch(25)).line(50, 0, pitch(25)).end(),
         5,
         {0, 20},
         ok,
         "feed b feed b end",
         "feed 50,0 | 4 x 25,0 | feed 0,20 | 2 x 25,0 | end"},
        {"the feed of the first section",
         pattern{}.feed(50, 0).line(100, 0, pitch(25)).end(),
         1,
         {10, 0},
         ok,
         "feed b end",
         "feed 60,0 | 4 x 25,0 | end"},
        {"the head is never taken",
         pattern{}.line(100, 0, pitch(25)).end(),
         0,
         {20, 0},
         ok,
         "feed b end",
         "feed 20,0 | 4 x 25,0 | end"},
        {"a step beyond 16 bits is refused",
         pattern{}.feed(30000, 0).line(100, 0, pitch(25)).end(),
         250,
         {5000, 0},
         err_coordinate_overflow,
         "feed b end",
         nullptr},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string sewn = r.p.sewn();
        r.p.header().range_start = static_cast<std::int16_t>(r.cursor);
        r.p.point_at(1) = r.move;
        ASSERT_EQ(run(r.p, move_sewing_start), r.answer);
        EXPECT_EQ(r.p.chain(), r.chain);
        EXPECT_EQ(r.p.sewn(), r.sewn ? r.sewn : sewn);
    }
}

TEST(RangeWriters, SetThePitchOrSpeedOfTheStitchBlocksInTheRangeOnly) {
    // Records: 0 feed, 1-2 first line, 3 feed, 4-5 second line, 6-7 third line, 8 end.
    const auto three_lines = [] {
        return pattern{}
            .feed(50, 0)
            .line(50, 0, pitch(25))
            .feed(20, 0)
            .line(50, 0, pitch(25))
            .line(50, 0, pitch(25))
            .end();
    };
    // Records: 0 feed, 1-4 first line, 5-8 second line, 9 end.
    const auto two_lines = [] { return pattern{}.feed(50, 0).line(100, 0, pitch(25)).line(100, 0, pitch(25)).end(); };
    struct row {
        const char* what{};
        status (*op)() = nullptr;
        pattern p;
        int first{}, count{};
        const char* chain{};
        const char* sewn{};
        int count_after{}; // header word 5 afterwards
    };
    row rows[] = {
        {"speed over two lines and the feed between", set_stitch_speed, three_lines(), 1, 5, "feed b feed b b end",
         "feed 50,0 | 2 x 25,0 s2 | feed 20,0 | 2 x 25,0 s2 | 2 x 25,0 | end", 5},
        {"speed to the end", set_speed_to_end, three_lines(), 4, 0, "feed b feed b b end",
         "feed 50,0 | 2 x 25,0 | feed 20,0 | 4 x 25,0 s2 | end", 5},
        {"pitch of the second half of a line: it is cut there", set_stitch_length, two_lines(), 3, 2, "feed b b b end",
         "feed 50,0 | 2 x 25,0 | 50,0 | 4 x 25,0 | end", 2},
        {"pitch to the end", set_length_to_end, two_lines(), 5, 0, "feed b b end",
         "feed 50,0 | 4 x 25,0 | 2 x 50,0 | end", 5},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        auto& h = r.p.header();
        h.range_start = static_cast<std::int16_t>(r.first);
        h.range_length = static_cast<std::int16_t>(r.count);
        h.pitch = 50;
        h.speed = 0x40;
        ASSERT_EQ(run(r.p, r.op), ok);
        EXPECT_EQ(r.p.chain(), r.chain);
        EXPECT_EQ(r.p.sewn(), r.sewn);
        EXPECT_EQ(r.p.header().range_length, r.count_after);
    }
}

TEST(RangeWriters, ARangeWithoutStitchBlocksChangesNothing) {
    // Records: 0 feed, 1-2 line, 3 feed, 4-5 line, 6 end. The feed alone, and an empty span: the blocks
    // behind the range must not be touched.
    for (const auto& [first, count] : {std::pair{3, 1}, std::pair{1, 0}}) {
        for (status (*op)() : {set_stitch_speed, set_stitch_length}) {
            SCOPED_TRACE(first);
            auto p = pattern{}.feed(50, 0).line(50, 0, pitch(25)).feed(20, 0).line(50, 0, pitch(25)).end();
            auto before = pattern{}.feed(50, 0).line(50, 0, pitch(25)).feed(20, 0).line(50, 0, pitch(25)).end();
            p.header().range_start = static_cast<std::int16_t>(first);
            p.header().range_length = static_cast<std::int16_t>(count);
            p.header().pitch = 50;
            p.header().speed = 0x40;
            ASSERT_EQ(run(p, op), ok);
            EXPECT_EQ(p.sewn(), "feed 50,0 | 2 x 25,0 | feed 20,0 | 2 x 25,0 | end");
            ASSERT_EQ(run(before, [] { return ok; }), ok);
            EXPECT_TRUE(same_blocks(p, before));
        }
    }
}

TEST(RangeWriters, AnEndBeforeTheStartIsNeverMet) {
    // Records: 0 feed, 1-4 first line, 5-8 second line, 9 end. The end split answers a block before the start
    // split's, so the walk runs off the chain: it answers err_chain_broken, and the edit frame takes back the
    // blocks it rewrote on the way.
    auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25)).line(100, 0, pitch(25)).end();
    const std::string sewn = p.sewn();
    const auto rewrite_backwards = [] {
        return in_edit_frame([] {
            return rewrite_stitch_blocks(
                5, -2, [](decoded_block& d) { d.pitch = 50; }, on_failed_replace::stop);
        });
    };
    EXPECT_EQ(run(p, rewrite_backwards), err_chain_broken);
    EXPECT_EQ(p.chain(), "feed b b end");
    EXPECT_EQ(p.sewn(), sewn);
}

} // namespace
} // namespace sc
