/*
 * Lays small block chains in zeroed buffers and checks the walks over them: searches for movement
 * blocks, sewing state, section and unit bounds, back-tack copies, and the edits made at the end
 * of a pattern. The block builders feed lay, which fills the slots after the head and links them,
 * so the block numbers in the expectations are simply positions in the list. Walks that need
 * stitches also read the stitch and owner tables, which a test must fill after lay, since lay
 * zeroes everything. Tests of the editing functions read the chain back through chain_codes,
 * because new blocks need not sit in buffer order.
 */
#include "store/chain_walks.hpp"

#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "store/bound_buffers.hpp"
#include "store/codes.hpp"
#include "store/correspondence.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace sc {
namespace {

using testing::bind_zeroed_buffers;
using testing::test_buffers;

block_record feed(std::int16_t dx = 10) { return feed_block(dx, 0); }
// Section, join and zigzag are all 0, so byte 1 of the head carries nothing but the point
// attribute.
block_record point(std::uint8_t kind, std::uint8_t attribute, std::int16_t dx = 10) {
    return assemble_movement_block(compose_movement_head(head::stitch, kind, 0, 0, 0, attribute), 0, 10, dx, 0,
                                   zero_quality_data);
}
// A line needs only one point, which is therefore also its last.
block_record line_end(std::int16_t dx = 10) { return point(SC_KIND_LINE, point_attribute::last, dx); }
block_record function(std::uint8_t code) { return build_function_block(code, 0, 0); }
block_record end_block() { return function(code::end_of_pattern); }
block_record trailer(std::int16_t offset_width = 0) {
    block_record r = build_backtack_block(subcode::trailer, 0, 0);
    r.body.trailer.offset_width = offset_width;
    return r;
}
block_record start_backtack() { return build_backtack_block(subcode::start_backtack, 2, 2); }
block_record end_backtack() { return build_backtack_block(subcode::end_backtack, 2, 2); }
block_record pending_value() { return build_value_block(subcode::pending_value, 9); }

// The blocks go into slots 1.. after a zero head and are linked in buffer order.
test_buffers& lay(std::initializer_list<block_record> blocks) {
    // Binding again wipes the previous chain, so a test can call lay several times, but a
    // reference from an earlier call then shows the new contents.
    auto& b = bind_zeroed_buffers();
    int n = 1;
    for (const block_record& r : blocks) b.blocks[n++] = r;
    // The count includes the head: three blocks occupy slots 1 to 3 and n ends at 4.
    chain_link_sequential(n);
    return b;
}

// The decoded code of every block after the head, in chain order.
std::vector<int> chain_codes() {
    // The buffer is shared by successive calls, so the codes are copied into a vector that the
    // caller owns.
    static block_record out[linearized_capacity];
    const int n = linearize_chain(out);
    std::vector<int> codes;
    decoded_block d;
    // Entry 0 is the head and n is the index of the last block, not the number of entries, so the
    // loop starts at 1 and includes n.
    for (int i = 1; i <= n; ++i) {
        decode_block(out[i], d);
        codes.push_back(d.code);
    }
    return codes;
}

// Folds value and error into one int so that a table can expect either. A value with the same
// number as a status code could not be told from it.
template <class T>
int answer(const result<T>& r) {
    return r ? *r : r.code();
}

TEST(ChainWalks, MovementSearches) {
    lay({feed(),                                        // 1
         line_end(11),                                  // 2
         trailer(), end_backtack(),                     // 3, 4
         feed(),                                        // 5
         point(SC_KIND_ARC, point_attribute::ordinary), // 6
         point(SC_KIND_ARC, point_attribute::ordinary), // 7, the arc's middle point
         point(SC_KIND_ARC, point_attribute::last),     // 8
         function(code::code_20),                       // 9
         end_block()});                                 // 10
    using enum walk_mode;
    struct row {
        const char* what;
        result<block_no> (*search)(block_no, walk_mode);
        block_no from;
        walk_mode mode;
        int want;
    };
    // In owners mode a walk stops at blocks that can own stitches, so function codes count and an
    // arc's last point does not; movement mode is the reverse. From block 7, owners mode passes 8
    // and stops at 9, while movement mode stops at 8. The next search begins after the given
    // block, but the prev search tests the given block first, which is why prev from 10 in owners
    // mode answers 10.
    const row rows[] = {
        {"next skips trailer and back-tack", find_next_movement_block, 2, movement, 5},
        {"next counts an ordinary arc point", find_next_movement_block, 5, owners, 6},
        {"next skips the arc's last point, counts a function code", find_next_movement_block, 7, owners, 9},
        {"next in movement mode takes the arc's last point", find_next_movement_block, 7, movement, 8},
        {"next at the tail", find_next_movement_block, 10, owners, no_block},
        {"from tests the block itself", find_movement_block_from, 6, owners, 6},
        {"prev from an end back-tack", find_prev_movement_block, 4, movement, 2},
        {"prev skips the arc's last point", find_prev_movement_block, 8, owners, 7},
        {"prev counts a function code", find_prev_movement_block, 10, owners, 10},
        {"prev in movement mode passes function codes", find_prev_movement_block, 10, movement, 8},
        {"prev before starts at the predecessor", find_prev_movement_before, 6, movement, 5},
        {"prev before reaches the head", find_prev_movement_before, 1, movement, 0},
    };
    for (const row& r : rows) EXPECT_EQ(answer(r.search(r.from, r.mode)), r.want) << r.what;

    ASSERT_EQ(answer(find_prev_movement_block(4, movement)), 2);
    // Only block 2 was given a dx of 11, the other movements have 10, so this value identifies the
    // block that was decoded last.
    EXPECT_EQ(current_block().dx, 11); // the block found stays decoded
}

TEST(ChainWalks, MovementSearchOverABrokenLink) {
    lay({feed(), line_end(), feed()});
    // Only the link leading out of block 2 is damaged. A search from 1 finds 2 before it needs
    // that link; a search from 2 has to follow it and reports the break.
    ASSERT_EQ(chain_set_link(2, link_deleted), ok);
    EXPECT_EQ(answer(find_next_movement_block(1, walk_mode::movement)), 2);
    EXPECT_EQ(answer(find_next_movement_block(2, walk_mode::movement)), err_chain_broken);

    // A loop without movement blocks in it cannot hang the walk.
    lay({trailer(), trailer()});
    ASSERT_EQ(chain_set_link(2, 1), ok);
    EXPECT_EQ(answer(find_next_movement_block(1, walk_mode::movement)), err_chain_broken);
}

TEST(ChainWalks, SewingStateAtABlock) {
    lay({feed(), line_end(), function(code::code_2), feed(), feed(), function(code::code_7), feed(), trailer()});
    struct row {
        block_no at;
        sewing_state want;
    };
    // The state depends on what came before the block, not on the block alone. The feeds at 4 and
    // 5 follow sewing that code 2 stopped, so they count as feeding after sewing, while the feed
    // at 7 and the trailer at 8 keep the state that code 7 set.
    const row rows[] = {
        {0, sewing_state::none},
        {1, sewing_state::none}, // the first feed after the head
        {2, sewing_state::sewing},
        {3, sewing_state::after_code_2},
        {4, sewing_state::feeding_after_sewing},
        {5, sewing_state::feeding_after_sewing},
        {6, sewing_state::after_code_7},
        {7, sewing_state::after_code_7},
        {8, sewing_state::after_code_7},
    };
    for (const row& r : rows) EXPECT_EQ(block_sewing_state_at(r.at), r.want) << r.at;
    EXPECT_EQ(require_sewing_at_block(2), ok);
    EXPECT_EQ(require_sewing_at_block(4), err_not_sewing);

    // Here no code 2 stands between the line and the feed, and the state is the same as with one.
    lay({feed(), line_end(), feed()});
    EXPECT_EQ(block_sewing_state_at(3), sewing_state::feeding_after_sewing);
}

TEST(ChainWalks, ShapeUnitsAndSections) {
    lay({feed(),                                             // 1
         start_backtack(),                                   // 2
         point(SC_KIND_POLYLINE, point_attribute::ordinary), // 3
         point(SC_KIND_POLYLINE, point_attribute::corner),   // 4
         point(SC_KIND_POLYLINE, point_attribute::last),     // 5
         trailer(), end_backtack(), pending_value(),         // 6, 7, 8
         line_end(),                                         // 9, a line sewn straight on
         feed(),                                             // 10
         end_block()});                                      // 11
    // Each block from the start back-tack to the pending value gives the same answers, so a caller
    // may start from any of them. The section starts at the back-tack, 2, but its first point is
    // 3, and the three points end at 5.
    for (const block_no b : std::initializer_list<block_no>{2, 3, 4, 5, 6, 7, 8}) {
        EXPECT_EQ(answer(find_section_start(b)), 2) << b;
        EXPECT_EQ(answer(find_section_first_block(b)), 3) << b;
        EXPECT_EQ(answer(find_section_shape_end(b)), 5) << b;
        EXPECT_EQ(answer(count_shape_points(b)), 3) << b;
    }
    // The line follows the pending value with no feed between them, yet it begins a section of its
    // own.
    EXPECT_EQ(answer(find_section_start(9)), 9);
    EXPECT_EQ(answer(find_section_shape_end(9)), 9);
    EXPECT_EQ(answer(count_shape_points(9)), 1);

    // The unit reaches further than the shape: the trailer, end back-tack and pending value after
    // point 5 belong to it, so it ends at 8.
    EXPECT_EQ(answer(find_shape_unit_end(2)), 8);
    EXPECT_EQ(answer(find_shape_unit_end(3)), 8);
    EXPECT_EQ(answer(find_shape_unit_end(9)), 9);
    EXPECT_EQ(answer(find_shape_unit_end(1)), 1); // a feed is a unit of its own

    EXPECT_EQ(answer(find_next_trailer(3)), 6);
    // Blocks 10 and 11 follow, but neither is a trailer, and running out of chain is an error here
    // rather than no_block.
    EXPECT_EQ(answer(find_next_trailer(9)), err_failed);

    const auto end = find_shape_end(3);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->end, 5);
    // Unlike find_section_shape_end, which accepts the trailer at 6, this function must be given a
    // movement block.
    EXPECT_EQ(find_shape_end(6).code(), err_not_movement);
}

// Records that the walks meet only in a damaged or odd chain: an empty record whose byte 0 carries kind or
// stitch bits is no point of a shape, and a start back-tack opens a unit only once.
TEST(ChainWalks, EmptyRecordsAndRepeatedBacktacks) {
    block_record empty_arc{};
    empty_arc.head = SC_KIND_ARC; // empty: below the movement marker, byte 1 of 0
    lay({feed(), empty_arc});
    // With the movement marker this record would be an arc's last point, and owners mode would
    // skip it to reach the feed at 1. Without the marker the search stops at 2.
    EXPECT_EQ(answer(find_prev_movement_block(2, walk_mode::owners)), 2);

    block_record empty_stitch{};
    empty_stitch.head = head::stitch;
    empty_stitch.code = point_attribute::ordinary;
    lay({feed(), empty_stitch, line_end()});
    // The ordinary attribute in block 2 would make it an earlier point of the same shape if the
    // record were a movement, and the section would then start before 3.
    EXPECT_EQ(answer(find_section_start(3)), 3);

    lay({start_backtack(), start_backtack(), trailer()});
    // The second start back-tack closes the unit, so the trailer at 3 is not gathered into it.
    EXPECT_EQ(answer(find_shape_unit_end(1)), 2);
}

TEST(ChainWalks, ShapePointCount) {
    auto& b = bind_zeroed_buffers();
    // 300 points is the largest count accepted; one more gives an error instead of a shortened
    // count.
    for (const int points : {300, 301}) {
        b.blocks[1] = feed();
        for (int i = 0; i < points; ++i)
            b.blocks[2 + i] =
                point(SC_KIND_POLYLINE, i + 1 < points ? point_attribute::ordinary : point_attribute::last);
        b.blocks[2 + points] = end_block();
        // The head and the feed precede the points and the end block follows them, hence three
        // more than the points: 303 blocks for 300 points.
        chain_link_sequential(3 + points);
        const auto n = count_shape_points(2);
        if (points == 300)
            EXPECT_EQ(n ? *n : n.code(), 300);
        else
            EXPECT_EQ(n.code(), err_point_list_full);
    }

    // The points of a shape must follow one another directly. The trailer comes before the last
    // point has been seen, so the count fails instead of returning 1 or 2.
    lay({feed(), point(SC_KIND_POLYLINE, point_attribute::ordinary), trailer(),
         point(SC_KIND_POLYLINE, point_attribute::last)});
    EXPECT_EQ(count_shape_points(2).code(), err_chain_broken);
}

TEST(ChainWalks, OffsetDistanceAndSide) {
    struct row {
        std::int16_t width, distance, side;
    };
    // The sign of the stored width selects the side and its magnitude is the distance: -7 gives 7
    // on the left. A width of 0 counts as left.
    for (const row r : {row{12, 12, offset_side_right}, row{0, 0, offset_side_left}, row{-7, 7, offset_side_left}}) {
        lay({trailer(r.width)});
        const auto d = get_offset_distance(1);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->distance, r.distance) << r.width;
        EXPECT_EQ(d->side, r.side) << r.width;
    }
}

// A feed, then a line with a start and an end back-tack. The line's stitches are owned by the feed, the
// block after which the line begins; the end code's record by the line's point.
TEST(ChainWalks, BacktackCopiesFromTheOwners) {
    auto& b = lay({feed(), start_backtack(), line_end(), end_backtack(), end_block()});
    struct rec {
        std::uint8_t code, flags;
        block_no owner;
    };
    // The copies at both ends have the same owner as the plain stitches 3 and 4, so only the flags
    // tell them apart.
    const rec records[] = {
        {code::feed, 0, 0},
        {code::stitch, copy_mark::start_backtack, 1},
        {code::stitch, copy_mark::start_backtack, 1},
        {code::stitch, 0, 1},
        {code::stitch, 0, 1},
        {code::stitch, copy_mark::end_or_overlap, 1},
        {code::stitch, copy_mark::end_or_overlap, 1},
        {code::end_of_pattern, 0, 3},
    };
    std::int16_t n = 0;
    for (const rec& r : records) {
        b.stitches[n].code = r.code;
        b.owners[n] = {r.flags, 0, r.owner};
        ++n;
    }
    b.header.stitch_count = n;

    // The question is put for the line's block 3, while its records carry owner 1: the walk has to
    // step back over the start back-tack at 2 to find the owner.
    const auto start = find_start_backtack_copies(3);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->first, 1);
    EXPECT_EQ(start->last, 2);
    const auto end = find_end_backtack_copies(3);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->first, 5);
    EXPECT_EQ(end->last, 6);
    const auto shape = find_shape_end(3);
    ASSERT_TRUE(shape);
    // The end copies count as part of the shape, so its last stitch is 6 and not the last plain
    // one, 4.
    EXPECT_EQ(shape->last_stitch, 6);

    // The owners stay as they were, so the failures below come from the missing flags alone.
    for (int i = 0; i < n; ++i) b.owners[i].flags = 0;
    EXPECT_EQ(find_start_backtack_copies(3).code(), err_failed);
    EXPECT_EQ(find_end_backtack_copies(3).code(), err_failed);
}

TEST(ChainWalks, EndCodeCheck) {
    struct row {
        std::int16_t mode;
        std::vector<block_record> chain;
        bool found;
        std::vector<int> after;
    };
    // Mode 1 removes a feed that has only end codes, or nothing, after it; mode 0 leaves the chain
    // alone. The result is true only if the chain's last block is the end block, so a feed behind
    // it gives false.
    const row rows[] = {
        {1, {line_end(), feed(), end_block()}, true, {1, 31}},
        {1, {line_end(), feed(), function(code::end_30), end_block()}, true, {1, 30, 31}},
        {1, {feed(), line_end(), end_block()}, true, {3, 1, 31}},
        {0, {line_end(), feed(), end_block()}, true, {1, 3, 31}},
        {0, {line_end(), end_block(), feed()}, false, {1, 31, 3}},
        {1, {line_end(), feed()}, false, {1}}, // the last feed goes even without an end block
    };
    for (const row& r : rows) {
        auto& b = bind_zeroed_buffers();
        int n = 1;
        for (const block_record& blk : r.chain) b.blocks[n++] = blk;
        chain_link_sequential(n);
        set_end_code_mode(r.mode);
        // The check edits the chain, so chain_codes has to be read after it.
        EXPECT_EQ(check_end_code(), r.found) << &r - rows;
        EXPECT_EQ(chain_codes(), r.after) << &r - rows;
    }
    // The last row leaves the mode at 1.
    set_end_code_mode(0);
}

TEST(ChainWalks, FeedAppendedAtTheEnd) {
    struct row {
        std::initializer_list<std::uint8_t> stitches;
        vec move;
        bool before_end;
        std::vector<int> after;
    };
    const row rows[] = {
        {{3, 1, 1}, {0, 0}, true, {3, 1, 2, 31}},      // only the code 2, before the end block
        {{3, 1, 1}, {30, 5}, true, {3, 1, 2, 3, 31}},  // code 2 and the feed, before the end block
        {{3, 1, 1}, {30, 5}, false, {3, 1, 31, 2, 3}}, // both after it
        {{3, 1, 20}, {30, 5}, true, {3, 1, 3, 31}},    // the list already stops sewing with code 20
        {{3, 1, 3}, {30, 5}, true, {3, 1, 3, 31}},     // not sewing at the end
        {{1}, {30, 5}, true, {3, 1, 3, 31}},           // a single record
    };
    for (const row& r : rows) {
        auto& b = lay({feed(), line_end(), end_block()});
        // The chain is the same in every row; whether a code 2 is added depends on this stitch
        // list. It is added when the list ends in stitches, as in 3, 1, 1.
        testing::set_stitch_codes(b, r.stitches);
        ASSERT_EQ(append_feed_at_end(r.move, r.before_end), ok);
        EXPECT_EQ(chain_codes(), r.after) << &r - rows;
    }

    auto& b = lay({feed(), line_end(), end_block()});
    ASSERT_EQ(append_feed_at_end({30, 5}, true), ok);
    // The new feed takes slot 4, the first after the three blocks laid, although the chain places
    // it before the end block in slot 3.
    EXPECT_EQ(b.blocks[4].body.movement.dx, 30);
    EXPECT_EQ(b.blocks[4].body.movement.dy, 5);
    EXPECT_EQ(b.blocks[4].body.movement.pitch, feed_pitch);
}

} // namespace
} // namespace sc
