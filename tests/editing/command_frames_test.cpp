// The cursor checks on a small stitch list, and the shared rollback: a command that fails in its
// operation or in the end stage hands back the pattern that begin rebuilt.
#include "editing/command_frames.hpp"

#include "interface/buffer_snapshot.hpp"
#include "store/block_chain.hpp"
#include "store/bound_buffers.hpp"
#include "store/codes.hpp"
#include "store/stitch_runs.hpp"
#include "support/host_buffers.hpp"
#include "support/pattern.hpp"

#include <stitchcalc/stitchcalc.h>

#include <gtest/gtest.h>

namespace sc {
namespace {

using test::pattern;
using test::pitch;

// Records 0 feed, 1 stitch, 2 code 7, 3 stitch, 4 end: a stitch count of 5.
testing::test_buffers& five_records() {
    auto& b = testing::bind_zeroed_buffers();
    // Record 0 carries feed_end rather than feed, so the answers for cursor 0 also show that the
    // checks take it as a feed.
    testing::set_stitch_codes(b, {code::feed_end, code::stitch, code::code_7, code::stitch, code::end_of_pattern});
    return b;
}

// An answer of 0 accepts the cursor, any other number refuses it. check_cursor_on_code has two
// refusals: 127 for a cursor outside the records and 128 for a stitch or feed. The end code at
// record 4 counts as a code there.
TEST(CursorChecks, AnswerByTheRecordAtTheCursorAndRefuseCursorsOutsideTheList) {
    using check = std::int16_t (*)();
    const struct {
        const char* what;
        check run;
        std::int16_t answers[7]; // for the cursors -1, 0 (feed), 1 (stitch), 2 (code 7), 4 (end), 5 (count), 6
    } rows[] = {
        {"in the pattern", check_cursor_in_pattern, {127, 0, 0, 0, 0, 0, 127}},
        {"on a stitch or feed", check_cursor_on_stitch_or_feed, {125, 0, 0, 125, 125, 125, 125}},
        {"a stitch or feed before", check_stitch_or_feed_before_cursor, {126, 126, 0, 0, 0, 0, 126}},
        {"on a code", check_cursor_on_code, {127, 128, 128, 0, 0, 127, 127}},
        {"on a stitch", check_cursor_on_stitch, {124, 124, 0, 124, 124, 124, 124}},
    };
    // Index i pairs these cursors with the columns of answers, so both lists must change together.
    // Cursor 5 equals the stitch count, one past the end record: two of the checks still accept
    // it.
    const std::int16_t cursors[] = {-1, 0, 1, 2, 4, 5, 6};
    for (const auto& r : rows) {
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(std::string(r.what) + ", cursor " + std::to_string(cursors[i]));
            // Bound afresh for each cursor, because the checks write header words that would
            // otherwise carry over into the next case.
            auto& b = five_records();
            b.header.cursor = cursors[i];
            EXPECT_EQ(r.run(), r.answers[i]);
        }
    }
}

TEST(CursorChecks, WriteTheRangeWordsTheCommandsRead) {
    auto& b = five_records();
    b.header.cursor = 3;
    // 99 is neither the cursor nor 0, so a word that a check leaves alone can be told from one it
    // writes.
    b.header.range_start = 99;
    b.header.range_length = 99;
    ASSERT_EQ(check_cursor_on_stitch(), 0);
    EXPECT_EQ(b.header.range_length, 0);
    EXPECT_EQ(b.header.range_start, 99);
    ASSERT_EQ(check_cursor_on_stitch_or_feed(), 0);
    EXPECT_EQ(b.header.range_start, 3);

    // The search before the cursor writes word 13 even when it finds nothing.
    b.header.cursor = 0;
    // range_start still holds 3 from the check above, so the 0 expected below must come from this
    // call.
    EXPECT_EQ(check_stitch_or_feed_before_cursor(), 126);
    EXPECT_EQ(b.header.range_start, 0);
}

// The length is cut to whole units before it is compared: (200, 19) is about 200.9 long, counts as
// 200 and passes, while 201 is refused. An accepted move ends up in point 1 with a point count of
// 1, and the move vector is cleared.
TEST(CursorChecks, TheMoveOfANewStitchIsLimitedByTheRecordItGoesBefore) {
    const struct {
        const char* what{};
        vec move;
        std::uint8_t code_byte{};
        std::int16_t answer{};
    } rows[] = {
        {"no move", {0, 0}, code::stitch, 123},
        {"about 200.9 long, truncated to 200", {200, 19}, code::stitch, 0},
        {"201 before a stitch", {201, 0}, code::stitch, 59},
        {"201 before a feed", {0, -201}, code::feed, 59},
        {"the speed bits do not count", {150, 0}, static_cast<std::uint8_t>(code::stitch | 0x40), 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        auto& b = five_records();
        // A count other than 1, so that the 1 expected after an accepted move proves that the
        // check wrote it.
        b.header.point_count = 7;
        move_vector() = r.move;
        EXPECT_EQ(check_and_record_move_vector(r.code_byte), r.answer);
        if (r.answer != 0) continue;
        EXPECT_EQ(b.header.point_count, 1);
        EXPECT_EQ(b.points[1].x, r.move.x);
        EXPECT_EQ(b.points[1].y, r.move.y);
        EXPECT_TRUE(move_vector().is_zero());
    }
}

// With the limit at 100, a move of 101 is refused before a stitch but accepted before a feed.
// Feeds are still bounded: the test above has 201 refused before one.
TEST(CursorChecks, AShorterMaximumStitchLengthLimitsOnlyStitches) {
    five_records();
    limits().max_stitch_length = 100;
    move_vector() = {101, 0};
    EXPECT_EQ(check_and_record_move_vector(code::stitch), 59);
    // Set again so that the feed case does not depend on what the refused call left in the move
    // vector.
    move_vector() = {101, 0};
    EXPECT_EQ(check_and_record_move_vector(code::feed), 0);
    // The limits outlive the test, so a maximum of 100 would otherwise reach the tests that run
    // after it.
    reset_limits();
}

TEST(InsertCodeChecks, RefuseACodeThatCannotStandWhereItIsAsked) {
    // Records: 0 feed, 1-4 first line, 5 the code c, 6-7 second line, 8 end. Cursor 6 is thus
    // right behind the code and cursor 5 on it.
    const auto with = [](int c) {
        return pattern{}.feed(50, 0).line(100, 0, pitch(25)).function(c).line(50, 0, pitch(25)).end();
    };
    const auto plain = [] { return pattern{}.feed(50, 0).line(100, 0, pitch(25)).end(); };
    // The code 6 is record 1 and the line is records 2-5, so cursor 3 asks for a second code 6
    // from inside the line.
    const auto origin = [] { return pattern{}.feed(50, 0).function(6).line(100, 0, pitch(25)).end(); };
    struct row {
        const char* what{};
        pattern p;
        std::int16_t cursor{}, code{};
        std::uint16_t answer{};
        const char* sewn{}; // after an accepted code; nullptr: as before
    } rows[] = {
        {"code 2 right after a code 20", with(20), 6, 2, SC_RESULT_CODE2_AFTER_CODE20, nullptr},
        {"code 2 with no record before it", plain(), 0, 2, 0, "code 2 | feed 50,0 | 4 x 25,0 | end"},
        {"code 20 on a code 2", with(2), 5, 20, SC_RESULT_CODE20_ON_CODE2, nullptr},
        {"a second code 6", origin(), 3, 6, SC_RESULT_CODE6_TWICE, nullptr},
        {"code 6 after a stitch", plain(), 3, 6, SC_RESULT_CODE6_NOT_AFTER_FEED, nullptr},
        {"code 6 after a feed", plain(), 1, 6, 0, "feed 50,0 | code 6 | 4 x 25,0 | end"},
        {"code 6 with no stitch or feed before it", plain(), 0, 6, 0, "code 6 | feed 50,0 | 4 x 25,0 | end"},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        const test::buffer_snapshot before = test::snapshot_of(r.p);
        r.p.header().range_start = r.cursor; // the export puts its cursor there
        r.p.header().function_code = r.code;
        EXPECT_EQ(r.p.call(tdmcdeadd), r.answer);
        // Without an expected sewing the code was refused, and the buffers must then match the
        // snapshot, not merely sew the same.
        if (r.sewn == nullptr)
            EXPECT_EQ(test::difference(before, test::snapshot_of(r.p)), "");
        else
            EXPECT_EQ(r.p.sewn(), r.sewn);
    }
}

// Overwrites a block in place, chains a new one and scribbles over the stitch list, as a half-done command
// might.
void damage_pattern() {
    // The damage covers a block's content, the chain, the stitch list, both counts and the needle
    // position, so a rollback that misses one of them shows up in the checks.
    block_at(1).body.movement.dx = 77;
    (void)insert_block_after(block_at(2), 1);
    stitch_at(0).dx = 55;
    header().stitch_count = 1;
    header().block_count = 1;
    needle_position() = {9, 9};
}

TEST(RunWithRollback, AFailedOperationLeavesThePatternAsBeginMadeIt) {
    auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25)).end();
    const test::buffer_snapshot before = test::snapshot_of(p);
    ASSERT_EQ(begin_operation(buffers_of(p)), host_ok);
    bool undone = false;
    // The callbacks are the operation, the undo step and the success step. Here the operation
    // fails, so the undo step must run.
    const host_code answer = run_with_rollback(
        [] {
            damage_pattern();
            return std::int16_t{err_stitch_too_long};
        },
        [&undone] { undone = true; }, [] { return std::int16_t{ok}; });
    EXPECT_EQ(answer, SC_RESULT_STITCH_TOO_LONG);
    EXPECT_TRUE(undone);
    EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
    // The feed of 50 and the line of 100 put the needle at 150; the damage had set it to (9, 9).
    EXPECT_EQ(needle_position(), (vec{150, 0}));
    EXPECT_EQ(chain_is_sequential(), ok);
}

TEST(RunWithRollback, AFailedEndStageAlsoTakesBackTheSuccessSteps) {
    // A line behind a feed, single stitches up to record 19997 and a code 30: the end stage finds no room
    // for the end code it must append.
    pattern p;
    p.feed(50, 0).line(100, 0, pitch(25));
    // Records 5 to 19997 are single stitches of 1, which puts the code 30 at record 19998.
    for (int n = 5; n < 19998; ++n) p.stitch(1, 0);
    p.function(30).make();
    // The success step sets the cursor to 0 and appends a point, so these values, set before the
    // snapshot, show at the end whether its writes were taken back.
    p.header().cursor = 3;
    p.point_at(1) = {12, 34};
    const test::buffer_snapshot before = test::snapshot_of(p);
    ASSERT_EQ(begin_operation(buffers_of(p)), host_ok);
    const host_code answer = run_with_rollback(
        [] {
            block_at(2).body.movement.dx = 80; // a change in place that the end stage would keep
            return std::int16_t{ok};
        },
        [] {},
        [] {
            header().cursor = 0;
            return append_point({0, 0});
        });
    // Both the operation and the success step come before the failure, so the answer must be the
    // end stage's and not the operation's ok.
    EXPECT_EQ(answer, SC_RESULT_STITCH_LIST_FULL);
    EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
    EXPECT_EQ(p.header().cursor, 3);
    EXPECT_EQ(p.point_at(1).x, 12);
    EXPECT_EQ(p.point_at(1).y, 34);
}

} // namespace
} // namespace sc
