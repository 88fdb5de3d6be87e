/*
 * Checks the chain that puts block records in order through a table of links: slot 0 is the head,
 * and a slot's link names the next block or marks the slot as tail, free or deleted. The functions
 * under test work on bound buffers rather than on an object, so each test binds zeroed buffers and
 * lays its own chain first. It then edits the chain and reads back raw links, error codes or the
 * marks of the records in chain order. The last test makes random edits and compares the indexed
 * searches with a plain scan of the table.
 */
#include "store/block_chain.hpp"

#include "store/block_codec.hpp"
#include "store/bound_buffers.hpp"
#include "store/codes.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace sc {
namespace {

using testing::bind_zeroed_buffers;

// Dereferences the result unchecked, so i must be a slot of the table; chain_next_block refuses -1
// and block_capacity.
block_no link_of(int i) { return *chain_next_block(i); }

// A record told apart by its move, so that a test can see which bytes landed where.
block_record marked(std::int16_t mark) { return feed_block(mark, 0); }

// The blocks after the head, in chain order, by their marks.
std::vector<int> chain_marks() {
    // The buffer is static and overwritten by each call; callers keep the returned vector. The
    // count leaves out the head, so the blocks stand at out[1] to out[n].
    static block_record out[linearized_capacity];
    const int n = linearize_chain(out);
    std::vector<int> marks;
    for (int i = 1; i <= n; ++i) marks.push_back(out[i].body.movement.dx);
    return marks;
}

// Blocks 1..n marked 1..n and linked in buffer order.
void lay_sequential(testing::test_buffers& b, int n) {
    // n counts the head: with n = 10, slots 1 to 9 get marks, slot 9 is the tail and slot 10 is
    // the lowest free one.
    for (int i = 1; i < n; ++i) b.blocks[i] = marked(static_cast<std::int16_t>(i));
    chain_link_sequential(n);
}

TEST(BlockChain, SequentialLinkingAndItsTest) {
    auto& b = bind_zeroed_buffers();
    lay_sequential(b, 10);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(link_of(i), i + 1);
    EXPECT_EQ(link_of(9), link_tail);
    EXPECT_EQ(link_of(10), link_free);
    EXPECT_EQ(chain_is_sequential(), ok);
    EXPECT_EQ(*chain_tail(), 9);
    EXPECT_EQ(*lowest_free_slot(), 10);
    EXPECT_EQ(refresh_tail_cursor(), 9);

    // A chained slot in buffer order whose link is free or deleted is a broken table.
    for (const block_no bad : {link_free, link_deleted}) {
        // Laid anew in each round, because the previous round left a bad link in slot 4.
        lay_sequential(b, 10);
        ASSERT_EQ(chain_set_link(4, bad), ok);
        EXPECT_EQ(chain_is_sequential(), err_chain_broken) << bad;
    }
}

TEST(BlockChain, ReplaceTakesTheLowestFreeSlotAndLeavesTheOldBytes) {
    auto& b = bind_zeroed_buffers();
    lay_sequential(b, 10);
    // Slot 5 sits between 4 and 6. The copy goes to slot 10, the first free one, so 4 must link to
    // 10 and 10 must take over the old link to 6.
    const auto k = replace_block(marked(50), 5);
    ASSERT_TRUE(k);
    EXPECT_EQ(*k, 10);
    EXPECT_EQ(link_of(4), 10);
    EXPECT_EQ(link_of(10), 6);
    EXPECT_EQ(link_of(5), link_deleted);
    EXPECT_EQ(b.blocks[5].body.movement.dx, 5);
    EXPECT_EQ(chain_marks(), (std::vector<int>{1, 2, 3, 4, 50, 6, 7, 8, 9}));
    // A sound chain that is merely out of buffer order gives err_failed, distinct from the
    // err_chain_broken of a free or deleted link.
    EXPECT_EQ(chain_is_sequential(), err_failed);

    // The deleted slot is neither free nor chained until reclaimed; then it is the lowest free slot.
    EXPECT_EQ(*lowest_free_slot(), 11);
    chain_reclaim_deleted();
    EXPECT_EQ(link_of(5), link_free);
    EXPECT_EQ(*lowest_free_slot(), 5);

    // The reclaimed slot 5 is used before slot 11, so buffer order and chain order part further: 2
    // links to 5, and 5 to 3.
    const auto j = insert_block_after(marked(60), 2);
    ASSERT_TRUE(j);
    EXPECT_EQ(*j, 5);
    EXPECT_EQ(chain_marks(), (std::vector<int>{1, 2, 60, 3, 4, 50, 6, 7, 8, 9}));
}

TEST(BlockChain, DeleteAndUnlink) {
    auto& b = bind_zeroed_buffers();
    lay_sequential(b, 6);
    // Block 5 is the tail, so its predecessor has to inherit the tail link; otherwise the chain
    // would end in a deleted slot.
    ASSERT_EQ(delete_block(5), ok);
    EXPECT_EQ(link_of(4), link_tail);
    EXPECT_EQ(refresh_tail_cursor(), 4);
    EXPECT_EQ(delete_block(5), err_failed); // already deleted
    EXPECT_EQ(delete_block(7), err_failed); // free

    // The result holds both neighbours of the cut, 1 and 3, which are linked to each other
    // afterwards.
    const auto cut = chain_unlink(2);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->predecessor, 1);
    EXPECT_EQ(cut->next, 3);
    EXPECT_EQ(chain_marks(), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(chain_unlink(2).code(), err_failed); // nothing links to it any more
}

TEST(BlockChain, RunsBuiltWithAppendAfter) {
    auto& b = bind_zeroed_buffers();
    lay_sequential(b, 5);
    // A run after block 2, then the rest of the chain linked back behind it.
    const block_no rest = link_of(2);
    // Appending makes the new record the tail and so cuts off blocks 3 and 4. The old link of
    // block 2 must be read before this call, or the rest of the chain could not be joined again.
    auto pos = append_block_after(2, marked(20));
    ASSERT_TRUE(pos);
    pos = append_block_after(*pos, marked(21));
    ASSERT_TRUE(pos);
    EXPECT_EQ(chain_marks(), (std::vector<int>{1, 2, 20, 21}));
    ASSERT_EQ(chain_set_link(*pos, rest), ok);
    EXPECT_EQ(chain_marks(), (std::vector<int>{1, 2, 20, 21, 3, 4}));

    const auto t = append_block_at_tail(marked(30));
    ASSERT_TRUE(t);
    // The append moves the tail cursor itself; no refresh_tail_cursor is needed in between.
    EXPECT_EQ(tail_cursor(), *t);
    EXPECT_EQ(chain_marks(), (std::vector<int>{1, 2, 20, 21, 3, 4, 30}));
}

TEST(BlockChain, AttributeChangeIsCopyOnWrite) {
    auto& b = bind_zeroed_buffers();
    lay_sequential(b, 4);
    b.blocks[2] = assemble_movement_block({0xD8, 0x01}, 0, 10, 7, 0, zero_quality_data);
    // The changed code goes into a copy in slot 4 while slot 2 keeps its bytes, so a saved link
    // table can bring the old block back. The mark 7 in the chain shows that the copy kept its
    // move.
    const auto k = replace_block_attribute(2, point_attribute::corner);
    ASSERT_TRUE(k);
    EXPECT_EQ(*k, 4);
    EXPECT_EQ(b.blocks[4].code, 0x02);
    EXPECT_EQ(b.blocks[2].code, 0x01);
    EXPECT_EQ(link_of(2), link_deleted);
    EXPECT_EQ(chain_marks(), (std::vector<int>{1, 7, 3}));

    // Unlike the replacement above, this writes into the record in place: slot 4 goes from 0x02 to
    // 0x00 and no slot is taken.
    ASSERT_EQ(set_block_attribute(4, point_attribute::last), ok);
    EXPECT_EQ(b.blocks[4].code, 0x00);
}

TEST(BlockChain, FullBufferRefusesEveryInsertionAndChangesNothing) {
    bind_zeroed_buffers();
    // Links every slot, which leaves none free. Comparing whole tables afterwards also catches a
    // refused call that had already changed a neighbour's link.
    chain_link_sequential(block_capacity);
    static link_table before;
    static link_table after;
    copy_links_out(before);

    EXPECT_EQ(insert_block_after(marked(1), 5).code(), err_block_buffer_full);
    EXPECT_EQ(replace_block(marked(1), 5).code(), err_block_buffer_full);
    EXPECT_EQ(append_block_after(5, marked(1)).code(), err_block_buffer_full);
    EXPECT_EQ(append_block_at_tail(marked(1)).code(), err_block_buffer_full);
    EXPECT_EQ(chain_append_after(5).code(), err_block_buffer_full);
    copy_links_out(after);
    EXPECT_TRUE(before == after);

    // The attribute change has already unlinked its block; putting the saved table back repairs the chain.
    EXPECT_EQ(replace_block_attribute(5, 0).code(), err_block_buffer_full);
    // The failed call leaves 4 linked to 6 and block 5 out of the chain, so a caller must save the
    // links beforehand to be able to undo it.
    EXPECT_EQ(link_of(5), link_deleted);
    EXPECT_EQ(link_of(4), 6);
    copy_links_in(before);
    EXPECT_EQ(chain_is_sequential(), ok);
    EXPECT_EQ(*chain_tail(), block_capacity - 1);
    EXPECT_FALSE(lowest_free_slot());
}

TEST(BlockChain, IndexChecks) {
    bind_zeroed_buffers();
    chain_link_sequential(3);
    // The error depends on the side: here an index past the end reports a full buffer and a
    // negative one a plain failure, while chain_set_link reports a full buffer for both.
    EXPECT_EQ(chain_next_block(block_capacity).code(), err_block_buffer_full);
    EXPECT_EQ(chain_next_block(-1).code(), err_failed);
    EXPECT_EQ(chain_set_link(block_capacity, 1), err_block_buffer_full);
    EXPECT_EQ(chain_set_link(-1, 1), err_block_buffer_full);
    // The link value has its own bound, one looser than the index: block_capacity is accepted as a
    // value, block_capacity + 1 is not.
    EXPECT_EQ(chain_set_link(2, block_capacity + 1), err_failed);
    EXPECT_EQ(chain_set_link(2, block_capacity), ok);
    EXPECT_EQ(chain_set_link(2, link_tail), ok);
    // Slot 2 is the tail at this point. The start is inclusive, so a search from 2 finds it and
    // one from 3 fails.
    EXPECT_EQ(chain_find_link(link_tail, -1).code(), err_failed);
    EXPECT_EQ(chain_find_link(link_tail, 3).code(), err_failed);
    EXPECT_EQ(*chain_find_link(link_tail, 2), 2);
    EXPECT_EQ(chain_append_after(-1).code(), err_failed);
    EXPECT_EQ(chain_append_after(block_capacity).code(), err_block_buffer_full);
    EXPECT_EQ(insert_block_after(marked(1), block_capacity).code(), err_block_buffer_full);
    EXPECT_EQ(chain_unlink(block_capacity).code(), err_block_buffer_full);
    EXPECT_EQ(chain_unlink(-1).code(), err_failed);
    EXPECT_EQ(delete_block(-1), err_failed);
    // The head is never replaced or unlinked: nothing links to it.
    EXPECT_EQ(replace_block(marked(1), 0).code(), err_failed);
    EXPECT_EQ(chain_unlink(0).code(), err_failed);
    EXPECT_EQ(*lowest_free_slot(), 3);

    EXPECT_EQ(set_tail_cursor(block_capacity + 2), err_failed);
    EXPECT_EQ(set_tail_cursor(no_block), ok);
    EXPECT_EQ(tail_cursor(), no_block);
    // The edit cursor takes and returns a value beyond the last slot unchanged.
    EXPECT_EQ(set_edit_cursor(block_capacity + 1), ok);
    EXPECT_EQ(get_edit_cursor(), block_capacity + 1);
}

TEST(BlockChain, DropsCode2AfterCode20) {
    auto& b = bind_zeroed_buffers();
    b.blocks[1] = build_function_block(code::code_20, 0, 0);
    b.blocks[2] = build_function_block(code::code_2, 0, 0);
    b.blocks[3] = build_function_block(code::code_2, 0, 0);
    b.blocks[4] = marked(4);
    chain_link_sequential(5);
    // One call removes the whole run of code 2 blocks, 2 and 3, and links 1 to 4. Their slots
    // become free at once, without passing through link_deleted and a reclaim.
    EXPECT_TRUE(drop_code2_after_code20());
    EXPECT_EQ(link_of(1), 4);
    EXPECT_EQ(link_of(2), link_free);
    EXPECT_EQ(link_of(3), link_free);
    EXPECT_EQ(*lowest_free_slot(), 2);

    // A code 2 after anything else stays.
    b.blocks[1] = marked(1);
    // Puts slots 2 and 3 back into the chain, since the call above freed them.
    chain_link_sequential(5);
    EXPECT_FALSE(drop_code2_after_code20());
    EXPECT_EQ(chain_is_sequential(), ok);
}

TEST(BlockChain, LinearizeStopsAtTheTailOrABrokenLink) {
    auto& b = bind_zeroed_buffers();
    static block_record out[linearized_capacity];
    // Filled with junk so that the check on out[0].head proves the head is written even when no
    // block follows it.
    std::memset(&out[0], 0xAB, sizeof out[0]);
    chain_link_sequential(1);
    EXPECT_EQ(linearize_chain(out), 0);
    EXPECT_EQ(out[0].head, 0);

    lay_sequential(b, 6);
    // The block holding the broken link still belongs to the output; the walk stops behind it.
    ASSERT_EQ(chain_set_link(3, link_deleted), ok);
    EXPECT_EQ(chain_marks(), (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(chain_set_link(3, 1), ok); // a loop: the walk ends after block_capacity + 1 blocks
    // The cap keeps a loop from running forever, and the output array must have room for that many
    // blocks besides the head.
    EXPECT_EQ(linearize_chain(out), block_capacity + 1);
}

// The index answers what a scan of the table answers, through any mix of edits, stray links and restores.
TEST(BlockChain, IndexAgreesWithAScanOfTheTable) {
    auto& b = bind_zeroed_buffers();
    lay_sequential(b, 40);
    // The fixed seed makes every run repeat the same edits, so the round number in a failure
    // message is enough to find it again.
    std::minstd_rand rng(7);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    static link_table saved;
    static link_table table;
    // Filled before the loop, because a restore may be drawn before any save.
    copy_links_out(saved);

    // Reads the copy in `table`, not the live links, so the copy must be taken after each edit and
    // before the comparison.
    auto scan = [&](block_no v, int start) {
        for (int k = start; k < block_capacity; ++k)
            if (table[static_cast<std::size_t>(k)] == v) return k;
        return -1;
    };
    for (int round = 0; round < 600; ++round) {
        // Reaches past the 40 slots laid out and includes the head, so some edits are refused.
        // Their results are ignored: the index has to agree with the table after a failure too.
        const int i = pick(70);
        switch (pick(9)) {
        case 0: (void)insert_block_after(marked(1), i); break;
        case 1: (void)replace_block(marked(1), i); break;
        case 2: (void)delete_block(i); break;
        case 3: (void)append_block_after(static_cast<block_no>(i), marked(1)); break;
        // A stray link may make a loop or give a block two predecessors; the search must then
        // return the lowest matching slot at or after the start, as the scan does.
        case 4: (void)chain_set_link(i, static_cast<block_no>(pick(70))); break;
        case 5: (void)chain_set_link(i, pick(2) ? link_tail : link_deleted); break;
        case 6: chain_reclaim_deleted(); break;
        case 7: (void)replace_block_attribute(static_cast<block_no>(i), 1); break;
        default:
            if (pick(2))
                copy_links_out(saved);
            else
                copy_links_in(saved);
        }
        copy_links_out(table);
        const int start = pick(2) ? 0 : pick(60);
        for (const block_no v : {link_free, link_tail, link_deleted, static_cast<block_no>(pick(70))}) {
            const auto got = chain_find_link(v, start);
            const int want = scan(v, start);
            ASSERT_EQ(got ? *got : -1, want) << "round " << round << " link " << v << " from " << start;
        }
        // From 1 to 69, leaving out the head. The predecessor is expected to be the lowest slot
        // linking to the target, hence the scan from 0.
        const auto target = static_cast<block_no>(1 + pick(69));
        const auto pred = chain_predecessor(target);
        ASSERT_EQ(pred ? *pred : -1, scan(target, 0)) << "round " << round;
    }
}

} // namespace
} // namespace sc
