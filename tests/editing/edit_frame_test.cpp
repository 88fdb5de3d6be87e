// The edit frame around real edits, and the look-ups from stitches to blocks.
#include "editing/edit_frame.hpp"

#include "frame/operation_frame.hpp"
#include "frame/rebuild.hpp"
#include "sewing/regeneration.hpp"
#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "store/bound_buffers.hpp"
#include "store/codes.hpp"
#include "store/stitch_runs.hpp"
#include "support/host_buffers.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace sc {
namespace {

using test::pattern;
using test::pitch;
using test::start_backtack;

// Begins an operation on the pattern, as every editing command does before it opens the frame.
void begin(pattern& p) { ASSERT_EQ(begin_operation(buffers_of(p)), host_ok); }

// The block numbers of the chain after the head.
std::vector<int> chained(int limit = 50) {
    std::vector<int> blocks;
    auto b = chain_next_block(0);
    while (b && *b != link_tail && *b != link_free && *b != link_deleted && limit-- > 0) {
        blocks.push_back(*b);
        b = chain_next_block(*b);
    }
    return blocks;
}

// A copy-on-write change of a movement block's move.
status set_move(block_no b, std::int16_t dx, std::int16_t dy) {
    decoded_block d;
    decode_block(block_at(b), d);
    d.dx = dx;
    d.dy = dy;
    block_record r{};
    TRY(encode_block(d, r));
    return code_of(replace_block(r, b));
}

// The first record from `from` on with this code.
int first_record_with_code(pattern& p, int code, int from = 0) {
    for (int n = from; n < p.stitch_count(); ++n)
        if ((p.stitch_at(n).code & SC_STITCH_CODE_MASK) == code) return n;
    return -1;
}

TEST(EditFrame, FailedEditPutsChainCursorsHeaderAndPointsBack) {
    pattern p;
    p.feed(50, 0).line(100, 0, pitch(25)).feed(20, 0).end();
    begin(p);
    p.header().range_start = 5;
    p.header().range_length = 3;
    p.header().tension_value = 9;
    p.point_at(1) = {7, 8};
    const std::vector<int> before = chained();
    const edit_frame_state frame = begin_edit();
    EXPECT_TRUE(edit_frame_open());

    ASSERT_EQ(delete_block(3), ok);
    ASSERT_EQ(set_move(2, 100, 30), ok);
    ASSERT_EQ(regenerate_after_edit(), ok); // moves both cursors and frees the deleted slots
    p.header().range_start = 99;
    p.header().range_length = 4; // word 5 is no part of the edit state
    p.header().tension_value = 1;
    p.point_at(1) = {1, 1};
    end_edit(err_failed, frame);

    EXPECT_EQ(chained(), before);
    EXPECT_EQ(tail_cursor(), frame.tail);
    EXPECT_EQ(get_edit_cursor(), frame.edit_cursor);
    EXPECT_EQ(p.header().range_start, 5);
    EXPECT_EQ(p.header().range_length, 4);
    EXPECT_EQ(p.header().tension_value, 9);
    EXPECT_EQ(p.point_at(1).x, 7);
    EXPECT_EQ(p.point_at(1).y, 8);
    EXPECT_FALSE(edit_frame_open());
}

TEST(EditFrame, SuccessfulEditKeepsTheChainAndFreesDeletedSlots) {
    pattern p;
    p.feed(50, 0).line(100, 0, pitch(25)).feed(20, 0).end();
    begin(p);
    p.header().pitch = 33;
    shape_pitch() = 44;
    insert_code_kind() = 25;
    const edit_frame_state frame = begin_edit();

    ASSERT_EQ(delete_block(3), ok);
    shape_pitch() = 1;
    insert_code_kind() = 2;
    p.header().pitch = 1;
    end_edit(ok, frame);

    EXPECT_EQ(chained(), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(*chain_next_block(3), link_free);
    EXPECT_EQ(p.header().pitch, 33);
    EXPECT_EQ(shape_pitch(), 44);
    EXPECT_EQ(insert_code_kind(), 25);
}

TEST(EditFrame, FinishBuildsTheReturnFeedOfAPatternThatEndedAtItsOrigin) {
    // Each pattern starts at its origin mark (50, 0) and feeds back to it before the end; the edit then
    // deletes or stretches that return feed or the line before it.
    struct row {
        const char* what{};
        pattern p;
        int edited_block{};
        vec new_move; // (0, 0): the block is deleted
        std::int16_t was_closed_expected{};
        std::int16_t was_closed_passed{};
        const char* sewn{};
        const char* chain{};
    };
    row rows[] = {
        {"a stretched line gets a second feed back",
         pattern{}.feed(50, 0).function(6).line(100, 0, pitch(25)).feed(-100, 0).end(),
         3,
         {100, 20},
         0,
         0,
         "feed 50,0 | code 6 | 4 x 25,5 | feed -100,0 | feed 0,-20 | end",
         "feed 6 b feed feed end"},
        {"ending in sewing, the way back starts with code 2",
         pattern{}.feed(50, 0).function(6).line(100, 0, pitch(25)).feed(-100, 0).end(),
         4,
         {},
         0,
         0,
         "feed 50,0 | code 6 | 4 x 25,0 | code 2 | feed -100,0 | end",
         "feed 6 b 2 feed end"},
        {"no code 2 stays behind a code 20",
         pattern{}.feed(50, 0).function(6).line(100, 0, pitch(25)).function(20).feed(-100, 0).end(),
         5,
         {},
         0,
         0,
         "feed 50,0 | code 6 | 4 x 25,0 | code 20 | feed -100,0 | end",
         "feed 6 b 20 feed end"},
        {"was_closed -1 builds no way back",
         pattern{}.feed(50, 0).function(6).line(100, 0, pitch(25)).feed(-100, 0).end(),
         4,
         {},
         0,
         without_return_feed,
         "feed 50,0 | code 6 | 4 x 25,0 | end",
         "feed 6 b end"},
        {"a pattern that did not end at its origin gets none",
         pattern{}.feed(50, 0).function(6).line(100, 0, pitch(25)).feed(-90, 0).end(),
         4,
         {},
         -1,
         -1,
         "feed 50,0 | code 6 | 4 x 25,0 | end",
         "feed 6 b end"},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        begin(r.p);
        const edit_frame_state frame = begin_edit();
        EXPECT_EQ(frame.was_closed, r.was_closed_expected);
        const auto b = static_cast<block_no>(r.edited_block);
        ASSERT_EQ(r.new_move.is_zero() ? delete_block(b) : set_move(b, r.new_move.x, r.new_move.y), ok);
        const status s = finish_edit(ok, r.was_closed_passed);
        EXPECT_EQ(s, ok);
        end_edit(s, frame);
        ASSERT_EQ(end_operation(s), host_ok);
        EXPECT_EQ(r.p.sewn(), r.sewn);
        EXPECT_EQ(r.p.chain(), r.chain);
    }
}

TEST(EditFrame, FinishDropsACode2AfterCode20AndPassesAFailureOn) {
    pattern p;
    p.line(100, 0, pitch(25)).function(20).function(2).feed(30, 0).end();
    begin(p);
    const edit_frame_state frame = begin_edit();
    EXPECT_EQ(finish_edit(err_stitch_too_long, without_return_feed), err_stitch_too_long);
    EXPECT_EQ(chained().size(), 5u); // nothing dropped after a failure
    EXPECT_EQ(finish_edit(ok, without_return_feed), ok);
    end_edit(ok, frame);
    ASSERT_EQ(end_operation(ok), host_ok);
    EXPECT_EQ(p.sewn(), "4 x 25,0 | code 20 | feed 30,0 | end");
}

TEST(EditFrame, BlockOfStitchIsTheShapesFirstBlock) {
    // Blocks: 1 feed, 2 start back-tack, 3 line, 4 code 2, 5 feed, 6 and 7 a polyline, 8 end.
    pattern p;
    p.feed(50, 0)
        .line(100, 0, pitch(25), start_backtack(2, 2))
        .function(2)
        .feed(10, 0)
        .polyline({{100, 0}, {0, 100, test::corner}}, pitch(50))
        .end();
    begin(p);
    const int code2 = first_record_with_code(p, 2);
    ASSERT_GT(code2, 2);
    const int polyline_second_leg = p.stitch_count() - 2; // the last stitch before the end record
    struct row {
        const char* what;
        int stitch;
        int block;
    };
    const row rows[] = {
        {"a feed", 0, 1},
        {"a start back-tack copy", 1, 3},
        {"the line's last stitch", code2 - 1, 3},
        {"a code-2 record", code2, 4},
        {"the feed after it", code2 + 1, 5},
        {"a polyline's second leg", polyline_second_leg, 6},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const auto b = find_block_of_stitch(r.stitch);
        ASSERT_TRUE(b);
        EXPECT_EQ(*b, r.block);
    }
    EXPECT_EQ(find_block_of_stitch(p.stitch_count()).code(), err_failed);
    EXPECT_EQ(find_block_of_stitch(-1).code(), err_failed);
}

TEST(EditFrame, MovementStitchSearches) {
    auto& b = testing::bind_zeroed_buffers();
    testing::set_stitch_codes(b, {code::stitch, code::code_2, code::origin_mark, code::feed_end, code::end_of_pattern});
    b.stitches[6].code = code::stitch; // behind the count: left over, never found
    EXPECT_EQ(*find_prev_movement_stitch(3), 0);
    EXPECT_EQ(*find_prev_movement_stitch(4), 3);
    EXPECT_EQ(*find_prev_movement_stitch(9), 3);
    EXPECT_FALSE(find_prev_movement_stitch(0));
    EXPECT_EQ(*find_next_movement_stitch(0), 3);
    EXPECT_EQ(*find_next_movement_stitch(-1), 0);
    EXPECT_FALSE(find_next_movement_stitch(3));
}

TEST(EditFrame, ChainStepsFromTheHead) {
    pattern p;
    p.feed(10, 0).feed(20, 0).feed(30, 0).end();
    begin(p);
    ASSERT_EQ(delete_block(2), ok);
    EXPECT_EQ(*count_chain_steps_to(0), 0);
    EXPECT_EQ(*count_chain_steps_to(3), 2);
    EXPECT_EQ(*count_chain_steps_to(4), 3);
    for (const int e : {2, 5, 19999, 20000, -1}) {
        SCOPED_TRACE(e);
        EXPECT_EQ(count_chain_steps_to(e).code(), err_failed);
    }
}

TEST(EditFrame, TailKeepsItsPlaceAfterAShapeChanges) {
    // The first line (blocks 2, after a feed 50) becomes (100, 20); the stitches behind it must stay where
    // they were, so the next movement takes (0, -20) more. Behind a circle, which comes back to its start, the
    // correction goes to the feed after it.
    struct row {
        const char* what{};
        pattern p;
        int corrected_block{};
        vec corrected_move;
        const char* sewn{};
    };
    row rows[] = {
        {"the feed after the line",
         pattern{}.feed(50, 0).line(100, 0, pitch(25)).feed(30, 0).line(60, 0, pitch(30)).end(),
         3,
         {30, -20},
         "feed 50,0 | 4 x 25,5 | feed 30,-20 | 2 x 30,0 | end"},
        {"the line after the line",
         pattern{}.feed(50, 0).line(100, 0, pitch(25)).line(60, 0, pitch(30)).end(),
         3,
         {60, -20},
         nullptr},
        {"past a circle",
         pattern{}
             .feed(50, 0)
             .line(100, 0, pitch(25))
             .circle({40, 40}, {40, -40}, pitch(10))
             .feed(30, 0)
             .line(60, 0, pitch(30))
             .end(),
         5,
         {30, -20},
         nullptr},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        begin(r.p);
        const int count = r.p.stitch_count();
        const auto before = position_after_shape(1);
        ASSERT_TRUE(before);
        EXPECT_EQ(before->position, (vec{150, 0}));
        const vec end_before = *sum_moves_in_range(0, count - 1);

        const edit_frame_state frame = begin_edit();
        const std::vector<int> unchanged_blocks = chained();
        ASSERT_EQ(set_move(2, 100, 20), ok);
        ASSERT_EQ(regenerate_after_edit(), ok);
        status s = restore_tail_position(*before);
        if (s == ok) s = regenerate_after_edit();
        EXPECT_EQ(s, ok);
        end_edit(s, frame);

        // The changed line and the corrected block are copies; everything else is as it was.
        const std::vector<int> now = chained();
        ASSERT_EQ(now.size(), unchanged_blocks.size());
        for (std::size_t i = 0; i < now.size(); ++i) {
            const int b = unchanged_blocks[i];
            if (b == 2) continue;
            const block_record& r_now = block_at(now[i]);
            if (b == r.corrected_block) {
                EXPECT_EQ(r_now.body.movement.dx, r.corrected_move.x);
                EXPECT_EQ(r_now.body.movement.dy, r.corrected_move.y);
            } else {
                EXPECT_EQ(now[i], b) << "block " << b << " was rewritten";
            }
        }
        EXPECT_EQ(*sum_moves_in_range(0, r.p.stitch_count() - 1), end_before);
        if (r.sewn) {
            ASSERT_EQ(end_operation(ok), host_ok);
            EXPECT_EQ(r.p.sewn(), r.sewn);
        }
    }
}

TEST(EditFrame, TailPositionLeavesShortTailsAndMatchesAlone) {
    pattern p;
    p.feed(50, 0).line(100, 0, pitch(25)).feed(30, 0).end();
    begin(p);
    const auto beyond = position_after_shape(p.stitch_count());
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->remaining, 0);
    const std::vector<int> before = chained();
    for (const int k : {0, 1}) EXPECT_EQ(restore_tail_position({{999, 999}, k}), ok);
    const auto here = position_after_shape(1);
    ASSERT_TRUE(here);
    EXPECT_EQ(here->remaining, p.stitch_count() - 4);
    EXPECT_EQ(restore_tail_position(*here), ok); // nothing moved: nothing to correct
    EXPECT_EQ(chained(), before);
    // A correction that would leave 16 bits is refused.
    EXPECT_EQ(restore_tail_position({{-32768, 0}, here->remaining}), err_coordinate_overflow);
    EXPECT_EQ(chained(), before);
}

TEST(EditFrame, DeleteChainRange) {
    // Blocks: 1 feed, 2 pending value, 3 line, 4 pending value, 5 feed, 6 end.
    struct row {
        const char* what;
        int first;
        block_no last;
        bool keep_values;
        status answer;
        std::vector<int> chain;
    };
    const row rows[] = {
        {"all of it", 1, 5, false, ok, {6}},
        {"keeping the values", 1, 5, true, ok, {2, 4, 6}},
        {"a single block", 3, 3, false, ok, {1, 2, 4, 5, 6}},
        {"the tail alone", -1, no_block, false, ok, {1, 2, 3, 4, 5}},
        {"to the tail", 4, no_block, false, ok, {1, 2, 3}},
        {"last before first: runs off the end", 3, 2, false, err_failed, {1, 2}},
        {"the head cannot go", 0, 1, false, err_failed, {1, 2, 3, 4, 5, 6}},
        {"a free slot", 9, 9, false, err_failed, {1, 2, 3, 4, 5, 6}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        pattern p;
        p.feed(10, 0).pending_value(3).line(100, 0, pitch(25)).pending_value(4).feed(20, 0).end();
        begin(p);
        set_keep_value_blocks_flag(r.keep_values);
        EXPECT_EQ(delete_chain_range(r.first, r.last), r.answer);
        EXPECT_EQ(chained(), r.chain);
    }
    set_keep_value_blocks_flag(false);
}

} // namespace
} // namespace sc
