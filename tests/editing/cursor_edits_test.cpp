// The edits at the cursor stitch, run as a command runs them: begin, the edit, the end stage. Each case
// checks the blocks the edit leaves, what they sew, and that the next call accepts the pattern and sews
// the same; a failed edit must leave the blocks as they were.
#include "editing/cursor_edits.hpp"

#include "editing/edit_frame.hpp"
#include "frame/operation_frame.hpp"
#include "split/split_fixture.hpp"
#include "store/host.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sc {
namespace {

using test::pattern;
using test::pitch;
using test::speed;

using operation = status (*)();

// Begin with the cursor (words 3 and 13) and the host's move (pair 1) set, the operation, the end stage.
status run_at(pattern& p, operation op, int cursor, vec move = {}) {
    p.header().cursor = static_cast<std::int16_t>(cursor);
    p.header().range_start = static_cast<std::int16_t>(cursor);
    p.header().point_count = 1;
    p.point_at(1) = {move.x, move.y};
    if (begin_operation(test::buffers_of(p)) != host_ok) return err_failed;
    const status s = op();
    if (end_operation(s) != host_ok && s == ok) return err_failed;
    return s;
}

// The next call rebuilds the stitch list from the blocks alone: it must accept them and sew the same.
void expect_next_call_sews_the_same(pattern& p) {
    const std::string sewn = p.sewn();
    p.make();
    EXPECT_EQ(p.result(), 0);
    EXPECT_EQ(p.sewn(), sewn);
}

struct edit_row {
    const char* what{};
    pattern p;
    operation op{};
    int cursor{};
    vec move;
    const char* chain{}; // after the end stage, in chain order
    const char* sewn{};
};

void check_rows(edit_row* rows, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        edit_row& r = rows[i];
        SCOPED_TRACE(r.what);
        ASSERT_EQ(run_at(r.p, r.op, r.cursor, r.move), ok);
        EXPECT_EQ(r.p.chain(), r.chain);
        EXPECT_EQ(r.p.sewn(), r.sewn);
        expect_next_call_sews_the_same(r.p);
    }
}

pattern after_feed() { return std::move(pattern{}.feed(50, 0)); }

// A line of four stitches 1..4 behind a feed (record 0), the end code at 5.
pattern feed_and_line() { return std::move(after_feed().line(100, 0, pitch(25)).end()); }

TEST(CursorEdits, AddAndDuplicateInsertBeforeTheCursor) {
    edit_row rows[] = {
        {"a stitch inside a line: the line is cut at the cursor",
         feed_and_line(),
         add_stitch_at_cursor,
         3,
         {10, 5},
         "feed b a b end",
         "feed 50,0 | 2 x 25,0 | 10,5 | 2 x 25,0 | end"},
        {"on a feed record the new block is a feed",
         feed_and_line(),
         add_stitch_at_cursor,
         0,
         {0, 30},
         "feed feed b end",
         "feed 0,30 | feed 50,0 | 4 x 25,0 | end"},
        {"the new stitch takes the record's speed bits",
         after_feed().line(100, 0, pitch(25), speed{0x40}).end(),
         add_stitch_at_cursor,
         1,
         {10, 0},
         "feed a b end",
         "feed 50,0 | 10,0 s2 | 4 x 25,0 s2 | end"},
        {"a duplicate is the cursor stitch once more",
         after_feed().line(100, 0, pitch(25), speed{0x20}).end(),
         duplicate_stitch_at_cursor,
         2,
         {},
         "feed b a b end",
         "feed 50,0 | 5 x 25,0 s1 | end"},
        {"a duplicated feed",
         feed_and_line(),
         duplicate_stitch_at_cursor,
         0,
         {},
         "feed feed b end",
         "2 x feed 50,0 | 4 x 25,0 | end"},
    };
    check_rows(rows, std::size(rows));
}

TEST(CursorEdits, AddedStitchKeepsTheRecordsAttributes) {
    pattern p = feed_and_line();
    p.block_at(2).body.movement.quality = {7, 8, 0x21, 9, 0x03, 4, {5, 6}};
    ASSERT_EQ(run_at(p, add_stitch_at_cursor, 1, {0, 10}), ok);
    ASSERT_EQ(p.chain(), "feed a b end");
    const sc_quality_data& q = p.block_at(2).body.movement.quality;
    EXPECT_EQ(q.pf_height, 7);
    EXPECT_EQ(q.pf_modes, 0x21);
    EXPECT_EQ(q.tension_value, 4);
    EXPECT_EQ(q.lomlom[1], 6);
}

TEST(CursorEdits, DuplicateAtAShapeStartTakesItsValueAlongBehindTheCopy) {
    // Blocks: feed, line (records 1-4), '*' 9, line, end. The line begins at the cursor, so its value is the
    // cursor's; the value words of the stitch list stay 0.
    pattern p = std::move(after_feed().line(100, 0, pitch(25)).pending_value(9).line(50, 0, pitch(25)).end());
    ASSERT_EQ(run_at(p, duplicate_stitch_at_cursor, 1), ok);
    EXPECT_EQ(p.chain(), "feed a v b b end");
    EXPECT_EQ(p.block_at(3).body.value.value, 9);
    EXPECT_EQ(p.sewn(), "feed 50,0 | 7 x 25,0 | end");
    expect_next_call_sews_the_same(p);
}

TEST(CursorEdits, FailedAddsLeaveTheBlocksAsTheyWere) {
    struct row {
        const char* what{};
        vec move;
        status expected{};
    };
    const row rows[] = {
        {"a zero move", {0, 0}, SC_RESULT_ZERO_MOVE},
        // 200.49 long: the maximum stitch length is 200.
        {"a stitch too long for a single stitch", {200, 14}, err_stitch_too_long},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        pattern p = feed_and_line();
        const std::string sewn = p.sewn();
        EXPECT_EQ(run_at(p, add_stitch_at_cursor, 3, r.move), r.expected);
        EXPECT_EQ(p.chain(), "feed b end");
        p.make();
        EXPECT_EQ(p.sewn(), sewn);
    }
}

TEST(CursorEdits, MovesShiftTheNeedlePointBeforeTheCursor) {
    edit_row rows[] = {
        {"the first stitch after a feed: the feed takes the move",
         feed_and_line(),
         move_stitch,
         1,
         {0, 10},
         "feed b end",
         "feed 50,10 | 4 x 25,0 | end"},
        {"inside a line: the stitch before the cursor becomes a single stitch",
         feed_and_line(),
         move_stitch,
         3,
         {0, 10},
         "feed b a b end",
         "feed 50,0 | 25,0 | 25,10 | 2 x 25,0 | end"},
        {"a function code between the two stitches goes with the moved blocks",
         pattern{}.line(100, 0, pitch(25)).function(25, 3, 7).line(50, 0, pitch(25)).end(),
         move_stitch,
         5,
         {0, 10},
         "b a b end",
         "3 x 25,0 | 25,10 | 2 x 25,0 | end"},
        {"a '*' block between the two stitches stays",
         pattern{}.line(100, 0, pitch(25)).pending_value(9).line(50, 0, pitch(25)).end(),
         move_stitch,
         4,
         {0, 10},
         "b v a b end",
         "3 x 25,0 | 25,10 | 2 x 25,0 | end"},
        // The point between records 1 and 2 moves up; the needle after record 2 stays at (100, 0).
        {"keeping the next point: the cursor stitch takes the move off",
         feed_and_line(),
         move_stitch_keep_next,
         2,
         {0, 10},
         "feed a a b end",
         "feed 50,0 | 25,10 | 25,-10 | 2 x 25,0 | end"},
        // At a function code the next stitch or feed behind it takes the move off, and the code stays.
        {"keeping the next point from a function code",
         pattern{}.line(100, 0, pitch(25)).function(25, 3, 7).line(50, 0, pitch(25)).end(),
         move_stitch_keep_next,
         4,
         {5, 0},
         "b a 25 a b end",
         "3 x 25,0 | 30,0 | code 25(3,7) | 20,0 | 25,0 | end"},
    };
    check_rows(rows, std::size(rows));
}

TEST(CursorEdits, FailedMoveLeavesTheBlocksAsTheyWere) {
    struct row {
        const char* what{};
        int cursor{};
        vec move;
        status expected{};
    };
    const row rows[] = {
        {"the stitch before the cursor would be 215 long", 3, {190, 0}, err_stitch_too_long},
        // 50 + 32750 = 32800 does not fit 16 bits; wrapped, the feed would lead 32736 to the left.
        {"the feed before the cursor would leave 16 bits", 1, {32750, 0}, err_coordinate_overflow},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        pattern p = feed_and_line();
        EXPECT_EQ(run_at(p, move_stitch, r.cursor, r.move), r.expected);
        EXPECT_EQ(p.chain(), "feed b end");
        p.make();
        EXPECT_EQ(p.sewn(), "feed 50,0 | 4 x 25,0 | end");
    }
}

TEST(CursorEdits, DeleteToEndCutsAtTheCursorAndTheEndStageClosesThePattern) {
    edit_row rows[] = {
        {"inside a line",
         after_feed().line(100, 0, pitch(25)).feed(30, 0).line(50, 0, pitch(25)).end(),
         delete_to_end,
         3,
         {},
         "feed b end",
         "feed 50,0 | 2 x 25,0 | end"},
        {"at the first stitch", feed_and_line(), delete_to_end, 1, {}, "feed end", "feed 50,0 | end"},
        {"at the first record: only the end that the end stage adds is left",
         feed_and_line(),
         delete_to_end,
         0,
         {},
         "end",
         "end"},
    };
    check_rows(rows, std::size(rows));
}

TEST(CursorEdits, DeleteCodeAtCursor) {
    pattern p;
    p.line(100, 0, pitch(25)).function(25, 3, 7).line(50, 0, pitch(25)).end();
    ASSERT_EQ(run_at(p, delete_code_at_cursor, 4), ok);
    EXPECT_EQ(p.header().range_length, 1);
    EXPECT_EQ(p.chain(), "b b end");
    EXPECT_EQ(p.sewn(), "6 x 25,0 | end");
    expect_next_call_sews_the_same(p);
}

TEST(CursorEdits, AnEmptySpanOrOneThatNeverEndsDeletesNothing) {
    // Records 0-3 the first line, 4 code 25, 5-6 the second line, 7 the end code.
    struct row {
        const char* what;
        operation op;
        int cursor;
        int length; // word 5
    };
    const row rows[] = {
        {"no stitches counted from the cursor", delete_stitch_range, 4, 0},
        {"a span that ends before it starts, where the chain from the cursor never arrives", delete_stitch_range, 4,
         -2},
        {"the end code, which no block between two split points makes", delete_code_at_cursor, 7, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        pattern p;
        p.line(100, 0, pitch(25)).function(25, 3, 7).line(50, 0, pitch(25)).end();
        p.header().range_length = static_cast<std::int16_t>(r.length);
        EXPECT_EQ(run_at(p, r.op, r.cursor), err_chain_broken);
        EXPECT_EQ(p.chain(), "b 25 b end");
        p.make();
        EXPECT_EQ(p.sewn(), "4 x 25,0 | code 25(3,7) | 2 x 25,0 | end");
    }
}

} // namespace
} // namespace sc
