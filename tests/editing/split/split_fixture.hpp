// Running a split as an editing command does, and the checks that every split must pass: the pattern still
// regenerates, the answer stands just before the block that makes the stitch asked for, and that block
// begins with it.
#pragma once

#include "editing/edit_frame.hpp"
#include "frame/operation_frame.hpp"
#include "store/block_chain.hpp"
#include "store/chain_walks.hpp"
#include "store/correspondence.hpp"
#include "support/host_buffers.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

namespace sc::test {

// begin, the edit frame around `edit`, finish, end, and the end stage, which puts the blocks back in chain
// order so that pattern::chain() shows them. Answers the edit's status, or the end stage's failure.
template <class Edit>
status run_edit(pattern& p, Edit edit) {
    if (begin_operation(buffers_of(p)) != host_ok) return err_failed;
    const edit_frame_state frame = begin_edit();
    status s = edit();
    s = finish_edit(s, frame.was_closed);
    end_edit(s, frame);
    if (end_operation(s) != host_ok && s == ok) return err_failed;
    return s;
}

// The first record of the block that makes stitch n, in the list as it stands; -1 when it cannot be found.
inline int first_record_of_block_at(int n) {
    const auto b = find_block_of_stitch(n);
    if (!b) return -1;
    const auto range = find_block_stitch_range(*b);
    return range ? range->first : -1;
}

// A split's answer must be the block that the shape making stitch n follows (its start back-tack block
// or its first point).
inline void expect_answer_precedes(result<block_no> answer, int n) {
    ASSERT_TRUE(answer) << "split failed with " << answer.code();
    const auto b = find_block_of_stitch(n);
    ASSERT_TRUE(b);
    const auto start = find_section_start(*b);
    ASSERT_TRUE(start);
    const auto next = chain_next_block(*answer);
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, *start);
}

} // namespace sc::test
