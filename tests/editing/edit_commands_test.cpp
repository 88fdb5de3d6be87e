// The tkx and tdh editing commands: one stitch added, stitches deleted, a range replaced by the host's blocks,
// the chain operations they share, and the frame that leaves the pattern as begin rebuilt it whenever a
// command fails.
#include "editing/edit_commands.hpp"

#include "frame/operation_frame.hpp"
#include "interface/buffer_snapshot.hpp"
#include "store/block_codec.hpp"
#include "support/host_buffers.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sc {
namespace {

using test::pattern;
using test::pitch;

// Where the pattern differs from `before`: its blocks, counts and the stitch and owner records up to its
// stitch count. Records behind the count are not part of it; a failed regeneration may have written them.
std::string pattern_difference(test::buffer_snapshot before, pattern& p) {
    test::buffer_snapshot after = test::snapshot_of(p);
    const auto records = static_cast<std::size_t>(before.stitch_count);
    for (test::buffer_snapshot* s : {&before, &after}) {
        s->stitches.resize(records * sizeof(sc_stitch_record));
        s->owners.resize(records * sizeof(sc_correspondence_record));
    }
    return test::difference(before, after);
}

// Begins on the pattern and runs the command; a refused begin answers 0xFFFF.
template <class Command>
host_code run(pattern& p, Command command) {
    if (begin_operation(buffers_of(p)) != host_ok) return 0xFFFF;
    return command();
}

void set_move(pattern& p, int dx, int dy) {
    p.point_at(1) = {static_cast<std::int16_t>(dx), static_cast<std::int16_t>(dy)};
}

// tkx_1stadd's header words: where the new stitch goes, its kind, and where a feed takes its move off.
struct addition {
    int before_stitch; // word 13
    int dx, dy;
    int kind = 1;       // word 42
    int place = 0;      // word 39
    int compensate = 0; // word 40
};

void set_addition(pattern& p, const addition& a) {
    sc_pattern_header& h = p.header();
    h.range_start = static_cast<std::int16_t>(a.before_stitch);
    h.parameter_42 = static_cast<std::int16_t>(a.kind);
    h.parameter_39 = static_cast<std::int16_t>(a.place);
    h.parameter_40 = static_cast<std::int16_t>(a.compensate);
    h.point_count = 1;
    set_move(p, a.dx, a.dy);
}

struct addition_case {
    const char* name;
    pattern p;
    addition a;
    const char* chain;
    const char* sewn;
};

TEST(AddOneStitch, GoesInFrontOfTheStitchAndAFeedTakesItsMoveWhereAsked) {
    // Records: 0 feed 50 | 1-4 the line | 5 feed 40 | 6-7 the second line | 8 end.
    const auto two_lines = [] {
        return pattern{}.feed(50, 0).line(100, 0, pitch(25)).feed(40, 0).line(50, 0, pitch(25)).end();
    };
    std::vector<addition_case> cases{
        {"before a feed record: a code 2 follows the new stitch, and everything behind it moves",
         two_lines(),
         {5, 10, 0},
         "feed b b 2 feed b end",
         "feed 50,0 | 4 x 25,0 | 10,0 | code 2 | feed 40,0 | 2 x 25,0 | end"},
        {"the feed behind takes the move off, so the second line stays where it was",
         two_lines(),
         {5, 10, 0, 1, 0, 1},
         "feed b b 2 feed b end",
         "feed 50,0 | 4 x 25,0 | 10,0 | code 2 | feed 30,0 | 2 x 25,0 | end"},
        {"a feed in front: the nearest one before takes it off, so the stitch ends where stitch 3 began",
         two_lines(),
         {3, 10, 0, 1, 1, 1},
         "feed b b b feed b end",
         "feed 40,0 | 2 x 25,0 | 10,0 | 2 x 25,0 | feed 40,0 | 2 x 25,0 | end"},
        {"no feed in front: a new one leads in",
         pattern{}.line(100, 0, pitch(25)).end(),
         {2, 10, 0, 1, 1, 1},
         "feed b b b end",
         "feed -10,0 | 2 x 25,0 | 10,0 | 2 x 25,0 | end"},
        {"a feed block is added as a feed",
         two_lines(),
         {3, 30, 0, 3},
         "feed b feed b feed b end",
         "feed 50,0 | 2 x 25,0 | feed 30,0 | 2 x 25,0 | feed 40,0 | 2 x 25,0 | end"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_addition(c.p, c.a);
        ASSERT_EQ(run(c.p, add_one_stitch_command), host_ok);
        EXPECT_EQ(c.p.chain(), c.chain);
        EXPECT_EQ(c.p.sewn(), c.sewn);
    }
}

TEST(AddOneStitch, TheNewStitchCarriesTheHeadersSpeedAndAttributes) {
    auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25)).end();
    set_addition(p, {3, 10, 0});
    sc_pattern_header& h = p.header();
    h.parameter_41 = 0x20;
    h.tension_mode = 1;
    h.tension_value = 2;
    h.pf_stroke_mode = 3;
    h.pf_stroke_value = 4;
    h.pf_power_mode = 5;
    h.pf_power_value = 6;
    h.pf_height = 7;
    h.lomlom[0] = 8;
    h.lomlom[1] = 9;
    ASSERT_EQ(run(p, add_one_stitch_command), host_ok);
    ASSERT_EQ(p.chain(), "feed b b b end");
    decoded_block added;
    decode_block(p.block_at(3), added);
    EXPECT_EQ(added.dx, 10);
    EXPECT_EQ(added.speed, 0x20);
    EXPECT_EQ(added.pitch, 200);
    const quality_values& q = added.quality;
    EXPECT_EQ((std::vector<int>{q.tension_mode, q.tension_value, q.pf_stroke_mode, q.pf_stroke_value, q.pf_power_mode,
                                q.pf_power_value, q.pf_height, q.lomlom[0], q.lomlom[1], q.spare}),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
}

TEST(AddOneStitch, RefusesAMoveLongerThanTheMaximumAndAnUnknownKind) {
    struct refusal {
        const char* name{};
        addition a;
        host_code expected{};
    };
    // |(120, 161)| is 200.8: longer than 200, though it truncates to 200.
    for (const refusal& r : {refusal{"too long", {3, 120, 161}, SC_RESULT_STITCH_TOO_LONG},
                             refusal{"neither stitch nor feed", {3, 10, 0, 0}, SC_RESULT_FAILED}}) {
        SCOPED_TRACE(r.name);
        auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25)).end();
        set_addition(p, r.a);
        const auto before = test::snapshot_of(p);
        EXPECT_EQ(run(p, add_one_stitch_command), r.expected);
        EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
    }
}

TEST(AddOneStitch, AFailureAfterAFeedWasWrittenInPlaceLeavesThePatternAsItWas) {
    // 19999 records: the new stitch and its code 2 make 20001, which regeneration refuses after the lead-in
    // feed was shortened in place.
    auto p = pattern{}.feed(50, 0);
    for (int i = 0; i < 4; ++i) p.line(4000, 0, pitch(1));
    p.line(3996, 0, pitch(1)).feed(10, 0).end();
    ASSERT_EQ(p.stitch_count(), 19999);
    set_addition(p, {19997, 10, 0, 1, 1, 1});
    const auto before = test::snapshot_of(p);
    EXPECT_EQ(run(p, add_one_stitch_command), SC_RESULT_STITCH_LIST_FULL);
    EXPECT_EQ(pattern_difference(before, p), "");
}

void set_deletion(pattern& p, int first, int count, int compensate) {
    sc_pattern_header& h = p.header();
    h.range_start = static_cast<std::int16_t>(first);
    h.range_length = static_cast<std::int16_t>(count);
    h.parameter_40 = static_cast<std::int16_t>(compensate);
    h.parameter_39 = 1;
}

TEST(DeleteStitches, TheFeedBehindTakesUpTheDeletedMove) {
    // Records: 0 feed 20 | 1-3 3 x 30 | 4 feed 50 | 5-6 2 x 30 | 7 end. Stitches 2-3 move (60, 0); stitch 1
    // stays, so the feed behind becomes (110, 0) and the second line keeps its place.
    auto p = pattern{}.feed(20, 0).line(90, 0, pitch(30)).feed(50, 0).line(60, 0, pitch(30)).end();
    set_deletion(p, 2, 2, 1);
    p.header().cursor = 8;
    ASSERT_EQ(run(p, delete_stitches_command), host_ok);
    EXPECT_EQ(p.chain(), "feed b 2 feed b end");
    EXPECT_EQ(p.sewn(), "feed 20,0 | 30,0 | code 2 | feed 110,0 | 2 x 30,0 | end");
    EXPECT_EQ(p.header().parameter_39, 0);
    EXPECT_EQ(p.header().cursor, p.stitch_count());
}

TEST(DeleteStitches, WithoutCompensationTheRestMovesAndAFeedKeepsItsSingleCode2) {
    // The code 2 in front of the feed stays the only one.
    auto p = pattern{}.feed(20, 0).line(90, 0, pitch(30)).function(2).feed(50, 0).line(60, 0, pitch(30)).end();
    set_deletion(p, 3, 1, 0);
    ASSERT_EQ(run(p, delete_stitches_command), host_ok);
    EXPECT_EQ(p.chain(), "feed b 2 feed b end");
    EXPECT_EQ(p.sewn(), "feed 20,0 | 2 x 30,0 | code 2 | feed 50,0 | 2 x 30,0 | end");
}

TEST(DeleteStitches, AFeedThatTakesUpItsWholeMoveIsDeleted) {
    // Stitches 1-2 move (60, 0); the feed of (-60, 0) behind them is left without a move.
    auto p = pattern{}.feed(20, 0).line(60, 0, pitch(30)).feed(-60, 0).line(60, 0, pitch(30)).end();
    set_deletion(p, 1, 2, 1);
    ASSERT_EQ(run(p, delete_stitches_command), host_ok);
    EXPECT_EQ(p.chain(), "feed b end");
    EXPECT_EQ(p.sewn(), "feed 20,0 | 2 x 30,0 | end");
}

TEST(DeleteStitches, ThroughTheEndOfAClosedPatternBuildsNoReturnFeed) {
    // The pattern ends at its origin mark: back at the start, not sewing.
    auto p = pattern{}.function(6).line(100, 0, pitch(25)).function(2).feed(-100, 0).end();
    ASSERT_EQ(p.sewn(), "code 6 | 4 x 25,0 | code 2 | feed -100,0 | end");
    set_deletion(p, 3, 5, 0);
    ASSERT_EQ(run(p, delete_stitches_command), host_ok);
    EXPECT_EQ(p.sewn(), "code 6 | 2 x 25,0 | end");
}

TEST(DeleteStitches, AFailureAfterTheFeedTookUpTheMoveInPlaceLeavesThePatternAsItWas) {
    // 19996 records: 0 feed | 1-10 10 x 200 | 11 feed 10 | 19983 stitches of 1 | end. The feed that takes up
    // the (2000, 0) of stitches 1-10 is written in place; as (2010, 0) it needs 17 feed records, so the list
    // grows to 20002 and the regeneration that closes the edit fails.
    auto p = pattern{}.feed(50, 0).line(2000, 0, pitch(200)).feed(10, 0);
    for (int i = 0; i < 4; ++i) p.line(4000, 0, pitch(1));
    p.line(3983, 0, pitch(1)).end();
    ASSERT_EQ(p.stitch_count(), 19996);
    set_deletion(p, 1, 10, 1);
    const auto before = test::snapshot_of(p);
    EXPECT_EQ(run(p, delete_stitches_command), SC_RESULT_STITCH_LIST_FULL);
    EXPECT_EQ(pattern_difference(before, p), "");
}

TEST(DeleteStitches, AFeedThatCannotTakeUpTheMoveIn16BitsRefusesTheDeletion) {
    // The feed of 32000 behind five stitches of 200 would have to become 33000.
    auto p = pattern{}.feed(50, 0).line(1000, 0, pitch(200)).feed(32000, 0).line(50, 0, pitch(25)).end();
    set_deletion(p, 1, 5, 1);
    const auto before = test::snapshot_of(p);
    EXPECT_EQ(run(p, delete_stitches_command), SC_RESULT_FAILED);
    EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
}

TEST(DeleteStitches, RefusesSpansOutsideThePatternAndLeavesItAsItWas) {
    struct span_case {
        int first, count;
        host_code expected;
    };
    // The pattern has 6 records.
    for (const span_case c : {span_case{-1, 1, SC_RESULT_FAILED}, span_case{1, 0, SC_RESULT_FAILED},
                              span_case{3, 4, SC_RESULT_STITCH_LIST_FULL}}) {
        SCOPED_TRACE(std::to_string(c.first) + "+" + std::to_string(c.count));
        auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25)).end();
        set_deletion(p, c.first, c.count, 0);
        const auto before = test::snapshot_of(p);
        EXPECT_EQ(run(p, delete_stitches_command), c.expected);
        EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
    }
}

sc_block_record line_block(int dx, int dy, int p) {
    sc_block_record b{};
    b.head = head::movement | head::stitch | static_cast<std::uint8_t>(shape_kind::line);
    b.body.movement.pitch = static_cast<std::uint8_t>(p);
    b.body.movement.dx = static_cast<std::int16_t>(dx);
    b.body.movement.dy = static_cast<std::int16_t>(dy);
    return b;
}

// tkx_kukan_mod: stitches first .. end - 1 become `blocks` (element 0 of the host's array is not read).
host_code replace(pattern& p, int first, int end, std::vector<sc_block_record> blocks) {
    blocks.insert(blocks.begin(), sc_block_record{});
    sc_pattern_header& h = p.header();
    h.range_start = static_cast<std::int16_t>(first);
    h.range_end = static_cast<std::int16_t>(end);
    h.point_count = static_cast<std::int16_t>(blocks.size());
    return run(p, [&] { return replace_range_blocks_command(blocks.data()); });
}

TEST(ReplaceRange, NewBlocksThatMoveElsewhereGetAFeedBehindThemToTheOldEnd) {
    // Records: 0 feed | 1-4 4 x 25 | 5-7 3 x 20 | 8 end. The line of 100 gives way to one of 80.
    auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25)).line(60, 0, pitch(20)).end();
    ASSERT_EQ(replace(p, 1, 5, {line_block(80, 0, 20)}), host_ok);
    EXPECT_EQ(p.chain(), "feed b 2 feed b end");
    EXPECT_EQ(p.sewn(), "feed 50,0 | 4 x 20,0 | code 2 | feed 20,0 | 3 x 20,0 | end");
}

TEST(ReplaceRange, NewBlocksThatEndWhereTheRangeEndedPutOneCode2BeforeTheFeedBehind) {
    struct row {
        const char* name;
        pattern p;
    };
    std::vector<row> cases{
        {"no code 2 before the feed",
         pattern{}.feed(50, 0).line(100, 0, pitch(25)).feed(40, 0).line(50, 0, pitch(25)).end()},
        {"a code 2 already there",
         pattern{}.feed(50, 0).line(100, 0, pitch(25)).function(2).feed(40, 0).line(50, 0, pitch(25)).end()},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(replace(c.p, 1, 5, {line_block(60, 0, 20), line_block(40, 0, 20)}), host_ok);
        EXPECT_EQ(c.p.chain(), "feed b b 2 feed b end");
        EXPECT_EQ(c.p.sewn(), "feed 50,0 | 5 x 20,0 | code 2 | feed 40,0 | 2 x 25,0 | end");
    }
}

TEST(ReplaceRange, WhenTheNewBlocksMoveAsTheRangeDidTheirLastMovementTakesUpWhatTheSewingLacks) {
    // Stitches 1-4, the line of 100, become a circle from (0, 0) through (40, 40) and (80, 0) and a line of
    // (-80, 0). A circle sews back to its start, so its blocks count as moving nowhere and the new blocks as
    // moving (0, 0) too; the circle's own moves leave them (100, 0) short of the old end, which the line
    // takes up: it becomes (100, 0), five stitches of 20, followed by the three of the line behind.
    auto donor = pattern{}.circle({40, 40}, {40, -40}, pitch(10)).line(-80, 0, pitch(20)).end();
    auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25)).line(60, 0, pitch(20)).end();
    ASSERT_EQ(replace(p, 1, 5, {donor.block_at(1), donor.block_at(2), donor.block_at(3)}), host_ok);
    EXPECT_EQ(p.chain(), "feed d d b b end");
    EXPECT_TRUE(p.sewn().ends_with(" | 8 x 20,0 | end")) << p.sewn();
}

TEST(ReplaceRange, AnEndBackTackOfOneOrThreeStrokesLeavesTheDifferenceToAFeed) {
    // As above, with an end back-tack behind the new line: two or four strokes end where the line ended, so
    // the line still takes up the difference; one or three end away from it, and a feed goes behind them.
    struct row {
        int stroke_code;
        const char* chain;
    };
    for (const row c : {row{2, "feed d d b > 2 feed b end"}, row{4, "feed d d b > b end"},
                        row{6, "feed d d b > 2 feed b end"}, row{8, "feed d d b > b end"}}) {
        SCOPED_TRACE(c.stroke_code);
        auto donor = pattern{}
                         .circle({40, 40}, {40, -40}, pitch(10))
                         .line(-80, 0, pitch(20), test::end_backtack(c.stroke_code, 2))
                         .end();
        auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25)).line(60, 0, pitch(20)).end();
        ASSERT_EQ(replace(p, 1, 5, {donor.block_at(1), donor.block_at(2), donor.block_at(3), donor.block_at(4)}),
                  host_ok);
        EXPECT_EQ(p.chain(), c.chain);
    }
}

TEST(ReplaceRange, AFeedFirstAfterSewingGetsACode2InFront) {
    // Records: 0 feed | 1-4 the first line | 5-8 the second | 9 end. Stitches 5-8 become a feed and a line
    // that end where they ended.
    auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25)).line(100, 0, pitch(25)).end();
    sc_block_record feed{};
    feed.head = head::feed;
    feed.body.movement.pitch = 120;
    feed.body.movement.dx = 50;
    ASSERT_EQ(replace(p, 5, 9, {feed, line_block(50, 0, 25)}), host_ok);
    EXPECT_EQ(p.chain(), "feed b 2 feed b end");
    EXPECT_EQ(p.sewn(), "feed 50,0 | 4 x 25,0 | code 2 | feed 50,0 | 2 x 25,0 | end");
}

TEST(ReplaceRange, RefusedOrFailedReplacementsLeaveThePatternAsItWas) {
    sc_block_record end_block{};
    end_block.head = SC_BLOCK_CONTROL;
    end_block.code = SC_CODE_END_OF_PATTERN;
    struct row {
        const char* name;
        std::vector<sc_block_record> blocks;
        host_code expected;
    };
    std::vector<row> cases{
        {"an end block, which would cut the pattern at the next call",
         {line_block(50, 0, 25), end_block},
         SC_RESULT_FAILED},
        {"an empty record", {sc_block_record{}}, SC_RESULT_FAILED},
        {"a line of 30000 stitches, more than the step list of one shape holds, refused after the chain changed",
         {line_block(30000, 0, 1)},
         SC_RESULT_TOO_MANY_STEPS},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25)).line(60, 0, pitch(20)).end();
        const auto before = test::snapshot_of(p);
        EXPECT_EQ(replace(p, 1, 5, c.blocks), c.expected);
        EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
    }
}

TEST(ReplaceRange, ANullArrayIsRefusedWhenBlocksAreAskedFor) {
    auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25)).end();
    p.header().range_start = 1;
    p.header().range_end = 3;
    p.header().point_count = 2;
    const auto before = test::snapshot_of(p);
    EXPECT_EQ(run(p, [] { return replace_range_blocks_command(nullptr); }), SC_RESULT_FAILED);
    EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
}

TEST(TransformFrame, TheScalingIsClosedLikeAnEditAndDropsACode2BehindACode20) {
    // Scaled by 1000 per mille the stitches stay as they were; only the edit's close changes the chain.
    auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25)).function(20).function(2).feed(40, 0).end();
    sc_pattern_header& h = p.header();
    h.scale_x = 1000;
    h.scale_y = 1000;
    h.operation_mode = 1;
    ASSERT_EQ(run(p, scale_pattern_command), host_ok);
    EXPECT_EQ(p.sewn(), "feed 50,0 | 4 x 25,0 | code 20 | feed 40,0 | end");
}

TEST(TransformFrame, AFailedRotationGivesBackTheBlocksAndTheWordsItChanged) {
    // The start lies (30000, 30000) from the centre: turned by 45 degrees it leaves 16 bits.
    auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25)).end();
    sc_pattern_header& h = p.header();
    h.angle = 450;
    h.direction = 0;
    h.operation_mode = 7;
    const auto before = test::snapshot_of(p);
    EXPECT_EQ(run(p,
                  [] {
                      transform_centre() = {-30000, -30000};
                      return rotate_blocks_command();
                  }),
              SC_RESULT_FAILED);
    EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
    EXPECT_EQ(h.operation_mode, 7);
    EXPECT_EQ(h.direction, 0);
    EXPECT_EQ(transform_centre(), (vec{-30000, -30000}));
}

} // namespace
} // namespace sc
