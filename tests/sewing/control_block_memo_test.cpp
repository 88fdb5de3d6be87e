// The control-block memo: which blocks the walks record next to a shape, the copies it emits, and the
// back-tack sums and zigzag side change built on it.
#include "sewing/control_block_memo.hpp"

#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "store/bound_buffers.hpp"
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
using enum memo_table;

// These two blocks let a test put a back-tack where the shape builder would not, such as an end
// back-tack after an overlap or a start back-tack with a function code between it and its shape.
// Both carry stroke code 2, which is a single stroke.
const block_record start_backtack_block = build_backtack_block(subcode::start_backtack, 2, 2);
const block_record end_backtack_block = build_backtack_block(subcode::end_backtack, 2, 2);

// The walks read only the chain: it is linked in buffer order whether or not the pattern sews.
void lay_chain(pattern& p) {
    // The end block has to be appended first: next_block() then gives the first free slot, which
    // is the bound the linking takes, so the end block becomes part of the chain. The other way
    // round, the walks could not reach it.
    p.end();
    chain_link_sequential(p.next_block());
}

// An empty slot reads as "-", so one string comparison also checks that the other slots of a table
// stayed empty.
std::string slot_text(memo_table table, std::uint8_t sub) {
    const auto b = memo_get(table, sub);
    return b ? std::to_string(*b) : "-";
}

// The after-shape slots: trailer, end back-tack, overlap, pending value.
std::string after_slots() {
    // The order is that of the table's rows and not of the subcode values or the chain, so "2 - 3
    // -" means trailer in block 2, no end back-tack, overlap in block 3, no pending value.
    return slot_text(after_shape, subcode::trailer) + " " + slot_text(after_shape, subcode::end_backtack) + " " +
           slot_text(after_shape, subcode::overlap) + " " + slot_text(after_shape, subcode::pending_value);
}

// The classes of the blocks that follow b along the chain to its tail.
std::string chain_after(block_no b) {
    // The result leaves out b itself. The limit of ten steps keeps a looped chain from hanging the
    // test, and also cuts off a longer chain, so the patterns here stay short.
    std::string out;
    for (int steps = 0; steps < 10; ++steps) {
        const auto next = chain_next_block(b);
        // A link that cannot be read and a regular tail both end the text, so the string does not
        // tell a broken chain from a finished one.
        if (!next || *next == link_tail) break;
        b = *next;
        const block_record& r = block_at(b);
        const char* text = r.code == SC_CONTROL_SHAPE_TRAILER    ? "t"
                           : r.code == SC_CONTROL_START_BACKTACK ? "<"
                           : r.code == SC_CONTROL_END_BACKTACK   ? ">"
                           : r.code == SC_CONTROL_OVERLAP        ? "&"
                           : r.code == SC_CONTROL_PENDING_VALUE  ? "v"
                           : r.code == SC_CODE_END_OF_PATTERN    ? "end"
                                                                 : "?";
        out += out.empty() ? text : std::string(" ") + text;
    }
    return out;
}

// The returned number is the block at which the walk stopped, whether or not it was recorded. With
// the shape in block 1 the walk starts at 2: in the last row the trailer is recorded from 2 and
// the feed in 3 stops it, so 3 comes back.
TEST(ControlBlockMemo, RecordsTheBlocksAfterAShapeInTheTablesOrder) {
    struct row {
        const char* what{};
        pattern p;
        const char* slots{};
        int last{};
    };
    // Recording follows the table's rows forward only. In the second row the overlap in block 3
    // fills the third slot, so the end back-tack in block 4, whose row is earlier, stays
    // unrecorded, while the walk goes on to the end block 5.
    row rows[] = {
        {"trailer, end back-tack and pending value, then the walk runs on over the end block",
         pattern{}.line(100, 0, pitch(25), zigzag(2, 5, 10), end_backtack(2, 2)).pending_value(7), "2 3 - 4", 5},
        {"an overlap before an end back-tack ends the recording",
         pattern{}.line(100, 0, pitch(25), zigzag(2, 5, 10), overlap(2, 2)).block(end_backtack_block), "2 - 3 -", 5},
        {"a function code first stops the walk at once", pattern{}.line(100, 0, pitch(25)).function(2).pending_value(7),
         "- - - -", 2},
        {"a function code ends the recording though the walk runs on",
         pattern{}.line(100, 0, pitch(25), zigzag(2, 5, 10)).function(2).pending_value(7), "2 - - -", 5},
        {"a movement block stops the walk", pattern{}.line(100, 0, pitch(25), zigzag(2, 5, 10)).feed(10, 0), "2 - - -",
         3},
    };
    // The rows are not const because laying the chain appends an end block to the pattern of the
    // row.
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        lay_chain(r.p);
        // The memo outlives a row, so without this a slot filled by the row before would show up
        // where this one expects "-".
        memo_clear_all(after_shape);
        EXPECT_EQ(memo_record_forward(2, after_shape), r.last);
        EXPECT_EQ(after_slots(), r.slots);
    }
}

// The walk starts at the block before the shape and overwrites the slot at every start back-tack
// it meets, or has the same effect, so the one furthest back wins.
TEST(ControlBlockMemo, RecordsTheEarliestStartBacktackBeforeAShape) {
    struct row {
        const char* what{};
        pattern p;
        block_no shape{};
        const char* slot{};
        int last{};
    };
    row rows[] = {
        {"two start back-tacks directly before the shape",
         pattern{}.feed(10, 0).block(start_backtack_block).line(100, 0, pitch(25), start_backtack(2, 2)), 4, "2", 1},
        {"a function code between the back-tack and the shape",
         pattern{}.block(start_backtack_block).function(2).line(100, 0, pitch(25)), 3, "-", 2},
        {"a function code before the back-tack is walked over, never asking about block 0",
         pattern{}.function(2).line(100, 0, pitch(25), start_backtack(2, 2)), 3, "2", 1},
        {"nothing is asked of a block below 2", pattern{}.line(100, 0, pitch(25), start_backtack(2, 2)), 1, "-", 1},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        lay_chain(r.p);
        memo_clear_all(before_shape);
        EXPECT_EQ(memo_record_backward(r.shape, before_shape), r.last);
        EXPECT_EQ(slot_text(before_shape, subcode::start_backtack), r.slot);
    }
}

// Neither kind of damage is reported as an error: the walks return a block number and keep what
// they recorded up to then.
TEST(ControlBlockMemo, WalksEndOnABrokenOrLoopedChain) {
    pattern p;
    p.line(100, 0, pitch(25), zigzag(2, 5, 10), end_backtack(2, 2), overlap(2, 2));
    lay_chain(p); // 1 line, 2 trailer, 3 end back-tack, 4 overlap, 5 end
    // Block 4 now leads back to the trailer, which makes the ring 2, 3, 4, 2 and cuts off the end
    // block that would have stopped the walk.
    ASSERT_EQ(chain_set_link(4, 2), ok);
    memo_clear_all(after_shape);
    (void)memo_record_forward(2, after_shape);
    EXPECT_EQ(after_slots(), "2 3 4 -");
    // The ring holds no pending value, so the search has to give up by itself. Which of the three
    // blocks it gives up on is left open.
    const block_no last = memo_record_forward_code(2, after_shape, subcode::pending_value);
    EXPECT_TRUE(last >= 2 && last <= 4) << last;

    // The link out of block 3 is now unusable, but block 3 itself is still reached through block 2
    // and is recorded before the walk ends there.
    ASSERT_EQ(chain_set_link(3, link_deleted), ok);
    memo_clear_all(after_shape);
    EXPECT_EQ(memo_record_forward(2, after_shape), 3);
    EXPECT_EQ(after_slots(), "2 3 - -");
}

// Unlike the general walk, the search for one code passes a function code and still records behind
// it. It stops at the first match, 4 and not 5, and leaves the slots of other codes alone, so the
// trailer in 2 is not recorded.
TEST(ControlBlockMemo, RecordsTheFirstBlockOfACode) {
    pattern p;
    p.line(100, 0, pitch(25), zigzag(2, 5, 10)).function(2).pending_value(7).pending_value(8).feed(10, 0);
    lay_chain(p); // 1 line, 2 trailer, 3 code 2, 4 and 5 pending values, 6 feed
    memo_clear_all(after_shape);
    EXPECT_EQ(memo_record_forward_code(2, after_shape, subcode::pending_value), 4);
    EXPECT_EQ(after_slots(), "- - - 4");
    // A subcode without a row is found but not recorded; one that is not there runs to the feed.
    memo_clear_all(before_shape);
    EXPECT_EQ(memo_record_forward_code(2, before_shape, subcode::pending_value), 4);
    EXPECT_EQ(slot_text(before_shape, subcode::start_backtack), "-");
    // The number returned for a failed search is the block that stopped it, here the feed in 6, so
    // the number alone does not show that the code was found.
    EXPECT_EQ(memo_record_forward_code(2, after_shape, subcode::end_backtack), 6);
}

// A table accepts only the subcodes it has rows for, and the two tables are cleared, saved and
// restored independently of each other.
TEST(ControlBlockMemo, SlotsAreSetClearedAndSavedByTheirTablesRows) {
    testing::bind_zeroed_buffers();
    memo_clear_all(before_shape);
    memo_clear_all(after_shape);
    EXPECT_EQ(memo_set(before_shape, subcode::start_backtack, 7), ok);
    EXPECT_EQ(memo_set(before_shape, subcode::trailer, 8), err_failed);
    EXPECT_EQ(memo_set(after_shape, subcode::start_backtack, 8), err_failed);
    EXPECT_EQ(memo_clear_code(after_shape, 0x80), err_failed);
    for (const std::uint8_t sub : {subcode::trailer, subcode::end_backtack, subcode::overlap, subcode::pending_value})
        EXPECT_EQ(memo_set(after_shape, sub, static_cast<block_no>(10 + sub)), ok);
    // Each slot was set to 10 plus its subcode, so the text also shows that no two rows share a
    // slot: the subcodes 0, 5, 6 and 10 give 10, 15, 16 and 20.
    EXPECT_EQ(after_slots(), "10 15 16 20");

    // Both tables are saved while full, so that each later restore can be checked for leaving the
    // other table as it is.
    save_memo_slots(after_shape);
    save_memo_slots(before_shape);
    memo_clear_all(after_shape);
    EXPECT_EQ(slot_text(before_shape, subcode::start_backtack), "7") << "each table clears only its own slots";
    EXPECT_EQ(memo_clear_code(before_shape, subcode::start_backtack), ok);
    restore_memo_slots(after_shape);
    EXPECT_EQ(after_slots(), "10 15 16 -") << "the pending value has no save slot";
    // The start back-tack was cleared after the save and stays empty here, since only the
    // after-shape table has been restored so far.
    EXPECT_EQ(slot_text(before_shape, subcode::start_backtack), "-");
    restore_memo_slots(before_shape);
    EXPECT_EQ(slot_text(before_shape, subcode::start_backtack), "7");
}

TEST(ControlBlockMemo, EmitsCopiesInTheTablesOrder) {
    pattern p;
    p.line(100, 0, pitch(25), zigzag(2, 5, 10), end_backtack(2, 2)).pending_value(7);
    lay_chain(p); // 1 line, 2 trailer, 3 end back-tack, 4 pending value, 5 end
    memo_clear_all(before_shape);
    memo_clear_all(after_shape);
    // With no slot filled, emitting a whole table succeeds and hands back the block it was given,
    // whereas emitting a single code whose slot is empty fails. Neither changes the chain.
    EXPECT_EQ(memo_emit_all(before_shape, 5).code(), ok);
    EXPECT_EQ(*memo_emit_all(before_shape, 5), 5) << "nothing remembered, nothing appended";
    EXPECT_EQ(memo_emit_code(after_shape, subcode::trailer, 5).code(), err_failed);
    EXPECT_EQ(chain_after(4), "end");

    // Recorded out of order, emitted in the table's: the copies end the chain.
    ASSERT_EQ(memo_set(after_shape, subcode::pending_value, 4), ok);
    // The slots name blocks 4, 2 and 3. Blocks 1 to 5 are in use, so the copies go to 6, 7 and 8,
    // and the last of them is returned for the next append.
    ASSERT_EQ(memo_set(after_shape, subcode::trailer, 2), ok);
    ASSERT_EQ(memo_set(after_shape, subcode::end_backtack, 3), ok);
    const auto last = memo_emit_all(after_shape, 1);
    ASSERT_TRUE(last);
    EXPECT_EQ(*last, 8);
    // Appending behind block 1 replaces its link, so the original blocks 2 to 5 are no longer
    // reached from it.
    EXPECT_EQ(chain_after(1), "t > v");
    EXPECT_EQ(block_at(8).body.value.value, 7);

    // Passing the last copy as the block to append to continues the same chain. The slot is still
    // filled after the first emit, so a block can be copied more than once.
    const auto one = memo_emit_code(after_shape, subcode::end_backtack, 8);
    ASSERT_TRUE(one);
    EXPECT_EQ(chain_after(1), "t > v >");
}

TEST(ControlBlockMemo, EmitsTrueCopiesWhenARememberedSlotWasFreed) {
    // The end back-tack block 3 is taken out and its slot freed: the trailer's copy lands there first.
    pattern p;
    p.line(100, 0, pitch(25), zigzag(2, 5, 10), end_backtack(2, 2));
    lay_chain(p); // 1 line, 2 trailer, 3 end back-tack, 4 end
    memo_clear_all(after_shape);
    (void)memo_record_forward(2, after_shape);
    // The memo is not told of the deletion and still names block 3. The emit has to take that
    // block's contents before the trailer's copy overwrites it; otherwise the second copy would be
    // a trailer too, and the chain would read "end t t".
    ASSERT_EQ(delete_block(3), ok);
    chain_reclaim_deleted();
    ASSERT_TRUE(memo_emit_all(after_shape, 4));
    EXPECT_EQ(chain_after(2), "end t >");
}

TEST(ControlBlockMemo, AFullBlockBufferEndsTheEmitting) {
    pattern p;
    p.line(100, 0, pitch(25), zigzag(2, 5, 10), end_backtack(2, 2));
    lay_chain(p);
    memo_clear_all(after_shape);
    (void)memo_record_forward(2, after_shape);
    constexpr block_no last_slot = block_capacity - 1;
    // One free slot is left for two remembered blocks: the trailer's copy takes it and the end
    // back-tack finds none. A failed emit is therefore not undone.
    chain_link_sequential(last_slot); // every slot but the last in use
    EXPECT_EQ(memo_emit_all(after_shape, last_slot - 1).code(), err_block_buffer_full);
    EXPECT_EQ(chain_after(last_slot - 1), "t") << "the copy made before stays, and ends the chain";
    EXPECT_EQ(memo_emit_code(after_shape, subcode::trailer, 1).code(), err_block_buffer_full);
}

TEST(ControlBlockMemo, StartBacktackOffsetOfARegeneratedPattern) {
    // A line of 100 at pitch 25 from (100, 0): the one-stroke back-tack of 2 stitches ends its lead-in feed
    // 50 ahead of the seam and sews back to it; three strokes over 3 stitches lead in 75 ahead and sew
    // back, forward and back again, of which the first stroke is the way back.
    struct row {
        const char* what{};
        // The code is twice the number of strokes: 2 is one stroke, 6 is three.
        int stroke_code{};
        int count{};
        // An empty value is a successful answer that there is no shift. Errors are carried by the
        // outer result, which is why the test checks that first and then compares the inner
        // optional.
        std::optional<vec> want;
    };
    const row rows[] = {
        {"one stroke", 2, 2, vec{-50, 0}},
        {"three strokes", 6, 3, vec{-75, 0}},
        {"two strokes end at the seam", 4, 2, std::nullopt},
        {"four strokes end at the seam", 8, 2, std::nullopt},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        pattern p;
        p.line(100, 0, pitch(50)).line(100, 0, pitch(25), start_backtack(r.stroke_code, r.count));
        lay_chain(p); // 1 line, 2 start back-tack, 3 line, 4 end
        ASSERT_EQ(p.result(), 0);
        // The copies are found by their owner flag, which the first line's stitches and the
        // lead-in feed do not carry, so the index lands on the first stitch of the first stroke.
        int first_copy = 0;
        while (first_copy < p.stitch_count() && p.owner_at(first_copy).flags != SC_COPY_START_BACKTACK) ++first_copy;

        memo_clear_all(before_shape);
        (void)memo_record_backward(3, before_shape);
        const auto shift = start_backtack_offset(first_copy);
        ASSERT_TRUE(shift);
        EXPECT_EQ(*shift, r.want);
    }
}

// A stitch list laid by hand: every record owned by block 1 unless the row says otherwise, moves 1, 2, 4, ...
// so that a sum names the records it took.
struct hand_list {
    testing::test_buffers& b = testing::bind_zeroed_buffers();

    hand_list(std::initializer_list<std::uint8_t> flags, std::uint8_t stroke_code) {
        std::int16_t n = 0;
        for (const std::uint8_t f : flags) {
            b.stitches[n] = {};
            b.stitches[n].code = SC_STITCH;
            // Each move is a distinct power of two, so no two sets of records give the same sum.
            // The type holds this up to n = 14; a list of more than 15 records would overflow it.
            b.stitches[n].dx = static_cast<std::int16_t>(1 << n);
            b.owners[n] = {f, 0, 1};
            ++n;
        }
        b.header.stitch_count = n;
        // The last argument is 0, yet the tests below expect strokes of a definite length, so that
        // length has to come from the number of copies in the list divided by the strokes.
        b.blocks[2] = build_backtack_block(subcode::start_backtack, stroke_code, 0);
        memo_clear_all(before_shape);
        (void)memo_set(before_shape, subcode::start_backtack, 2);
    }
};

constexpr std::uint8_t copy = SC_COPY_START_BACKTACK;

TEST(ControlBlockMemo, StartBacktackOffsetSumsTheFirstStroke) {
    {
        SCOPED_TRACE("three strokes of 3 from a stitch before the run");
        hand_list l({0, copy, copy, copy, copy, copy, copy, copy, copy, copy, 0}, 6);
        // Nine copies over three strokes make 3 per stroke: records 1, 2 and 3, or 2 + 4 + 8 = 14.
        // Record 0 is no copy and is skipped.
        EXPECT_EQ(*start_backtack_offset(0), (vec{0b1110, 0}));
    }
    {
        SCOPED_TRACE("a zero stitch opening the run adds nothing, and the stroke still ends at its third copy");
        hand_list l({0, copy, copy, copy, copy, copy, copy, copy, copy, copy, 0}, 6);
        l.b.stitches[1].dx = 0;
        // Record 1 still counts as one of the three, so the sum is 4 + 8 = 12. Were it skipped,
        // record 4 would come in and add 16.
        EXPECT_EQ(*start_backtack_offset(1), (vec{0b1100, 0}));
    }
    {
        SCOPED_TRACE("the run ends with the owner's records, a flag of 0xC0 is no start copy");
        hand_list l({0xC0, copy, copy, copy}, 2);
        // The new owner cuts the run to records 1 and 2, which gives 2 + 4 = 6 although record 3
        // carries the copy flag.
        l.b.owners[3].owner = 9;
        EXPECT_EQ(*start_backtack_offset(0), (vec{0b0110, 0}));
    }
    {
        SCOPED_TRACE("no copies from n on");
        hand_list l({copy, 0, 0}, 2);
        EXPECT_EQ(*start_backtack_offset(1), std::nullopt);
    }
    {
        SCOPED_TRACE("errors");
        hand_list l({copy, 0}, 2);
        EXPECT_EQ(start_backtack_offset(2).code(), err_block_buffer_full) << "n beyond the list";
        EXPECT_EQ(start_backtack_offset(-1).code(), err_not_found);
        // Setting a slot does not check the block number against the buffer; the bad number is
        // noticed when the offset reads the block.
        ASSERT_EQ(memo_set(before_shape, subcode::start_backtack, block_capacity), ok);
        EXPECT_EQ(start_backtack_offset(0).code(), err_chain_broken);
        memo_clear_all(before_shape);
        // The memo is looked at before n, so an index beyond the list of two is no error here, as
        // it was above.
        EXPECT_EQ(*start_backtack_offset(5), std::nullopt) << "nothing remembered is asked nothing";
    }
}

// The sum covers the unbroken run that starts exactly at n, with no search ahead: from record 0,
// which is no copy, it is zero. An index equal to the list's length also gives zero, where the
// offset above fails.
TEST(ControlBlockMemo, SumsARunOfStartBacktackCopies) {
    hand_list l({0, copy, copy, 0, copy, copy}, 2);
    EXPECT_EQ(*sum_start_backtack_run(1), (vec{0b110, 0}));
    EXPECT_EQ(*sum_start_backtack_run(0), (vec{0, 0}));
    EXPECT_EQ(*sum_start_backtack_run(4), (vec{0b110000, 0})) << "a run to the end of the list";
    EXPECT_EQ(*sum_start_backtack_run(6), (vec{0, 0}));
    EXPECT_EQ(sum_start_backtack_run(-1).code(), err_not_found);
}

TEST(ControlBlockMemo, ZigzagSideChangesOnlyOnAOneSidedTrailer) {
    enum class between { nothing, function_code, feed };
    struct row {
        const char* what;
        int type;
        between blocks;
        int want;
    };
    const row rows[] = {
        {"type 0 becomes 1", 0, between::nothing, 1},
        {"type 1 becomes 0", 1, between::nothing, 0},
        {"type 2 is centred", 2, between::nothing, 2},
        {"type 3 is centred", 3, between::nothing, 3},
        {"a function code ends the walk", 0, between::function_code, 0},
        {"a movement block ends the walk", 0, between::feed, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        pattern p;
        p.line(100, 0, pitch(25), zigzag(r.type, 5, 10), end_backtack(2, 2));
        if (r.blocks == between::function_code) p.function(2);
        if (r.blocks == between::feed) p.feed(10, 0);
        lay_chain(p); // 1 line, 2 trailer, 3 end back-tack, [4 code 2 or feed]
        // The walk goes back from the given block and looks at that block first. From 3 it passes
        // the end back-tack and reaches the trailer; from 4 the function code or feed ends it at
        // once and the type stays 0.
        toggle_trailer_zigzag_side(r.blocks == between::nothing ? 3 : 4);
        EXPECT_EQ(block_at(2).body.trailer.zigzag_type, r.want);
    }
}

} // namespace
} // namespace sc
