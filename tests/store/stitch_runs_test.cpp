/*
 * Checks the functions that write runs of records and those that scan the list for sewing state,
 * allowed next codes, positions and values. The cases place records directly in freshly bound
 * zeroed buffers, then compare the returned index, status or sum with the records. Writers answer
 * with the index after their last record, which is where a following run starts. The pending
 * value, the move vector and the header's point count are shared state that some calls change.
 */
#include "store/stitch_runs.hpp"

#include "store/bound_buffers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sc {
namespace {

using testing::bind_zeroed_buffers;
using testing::set_stitch_codes;
using testing::test_buffers;

// The code bytes of records first .. last, as "3 3 27".
std::string codes(const test_buffers& b, int first, int last) {
    // An empty range, with last below first, gives an empty string.
    std::string s;
    for (int k = first; k <= last; ++k) s += (s.empty() ? "" : " ") + std::to_string(b.stitches[k].code);
    return s;
}

// Stores the fields directly, without the library's rules for each code, so that a case can put a
// move into a record whose code does not take one.
void set_record(test_buffers& b, int n, std::uint8_t code, vec move, std::uint16_t value = 0) {
    b.stitches[n] = {code, 0, value, move.x, move.y, {}};
}

const std::vector<vec> three_steps = {{10, 0}, {0, 20}, {-5, -5}};

TEST(StitchRuns, FeedRunEndsWithCode27) {
    auto& b = bind_zeroed_buffers();
    const auto next = write_feed_run(4, three_steps);
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, 7);
    EXPECT_EQ(codes(b, 4, 6), "3 3 27");
    EXPECT_EQ(b.stitches[5].dy, 20);

    // A marker: an empty run must return its start index and leave the record there as it was.
    b.stitches[7].code = 6;
    const auto none = write_feed_run(7, {});
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, 7);
    EXPECT_EQ(b.stitches[7].code, 6);
}

TEST(StitchRuns, FeedRunAfterSewingStopsTheStitchesFirst) {
    struct row {
        std::vector<std::uint8_t> before;
        std::string written;
    };
    const row rows[] = {
        {{1}, "2 3 3 27"},
        {{1, 20}, "3 3 27"}, // code 20 already stands there: no code 2
        {{1, 3}, "3 3 27"},  // not sewing: feeding after sewing
        {{}, "3 3 27"},
    };
    for (const row& r : rows) {
        auto& b = bind_zeroed_buffers();
        int n = 0;
        for (const std::uint8_t c : r.before) set_record(b, n++, c, {1, 0});
        const auto next = insert_feed_run_after_sewing(n, n, three_steps);
        ASSERT_TRUE(next);
        // next is one past the run, so next - 1 is the last record written: the first row gets
        // four records for three steps because of the leading code 2.
        EXPECT_EQ(codes(b, n, *next - 1), r.written);
    }
}

TEST(StitchRuns, RunsForwardAndRetraced) {
    auto& b = bind_zeroed_buffers();
    quality_data q{};
    q.tension_value = 3;
    const auto next = write_run_from_steps(0, three_steps, 0x20, q);
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, 3);
    // 33 is the stitch code 1 with the speed bits 0x20.
    EXPECT_EQ(codes(b, 0, 2), "33 33 33");
    EXPECT_EQ(b.stitches[2].quality.tension_value, 3);

    const auto back = write_run_from_steps(3, three_steps, 0, q, run_order::retraced);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, 6);
    // Retracing takes the steps last to first with both signs changed: (-5, -5) comes first as (5,
    // 5), and (10, 0) last as (-10, 0).
    const vec expected[] = {{5, 5}, {0, -20}, {-10, 0}};
    for (int k = 0; k < 3; ++k) EXPECT_EQ((vec{b.stitches[3 + k].dx, b.stitches[3 + k].dy}), expected[k]) << k;

    // A full list stops the run; what was written stays.
    EXPECT_EQ(write_run_from_steps(19999, three_steps, 0, q).code(), err_stitch_index);
    EXPECT_EQ(b.stitches[19999].dx, 10);
    // One past the last index a run may write, so it must still be zero.
    EXPECT_EQ(b.stitches[20000].code, 0);
}

TEST(StitchRuns, SewingStateBefore) {
    struct row {
        std::vector<std::uint8_t> list;
        sewing_state state;
    };
    // Code 6 does not change the state: {1, 6} is still sewing and {6} alone is none. A feed after
    // code 7 still reports code 7, while a feed after code 2 counts as feeding after sewing.
    const row rows[] = {
        {{1, 3, 3}, sewing_state::feeding_after_sewing},
        {{3, 3}, sewing_state::feeding_after_sewing},
        {{2}, sewing_state::after_code_2},
        {{}, sewing_state::none},
        {{6}, sewing_state::none},
        {{1, 6}, sewing_state::sewing},
        {{7, 3}, sewing_state::after_code_7},
        {{2, 27, 6}, sewing_state::feeding_after_sewing},
    };
    for (const row& r : rows) {
        auto& b = bind_zeroed_buffers();
        int n = 0;
        for (const std::uint8_t c : r.list) set_record(b, n++, c, {1, 0});
        EXPECT_EQ(stitch_sewing_state_before(n), r.state) << n;
        EXPECT_EQ(require_sewing_before_stitch(n), r.state == sewing_state::sewing ? ok : status{err_not_sewing});
    }
}

TEST(StitchRuns, ChecksBeforeAppendingACode) {
    struct row {
        std::initializer_list<std::uint8_t> list;
        status end_code{}, code6{}, repeat_6{};
    };
    // The end of the list decides: {1, 3} passes and {3, 1} does not. An empty list refuses the
    // end code with the same error as a list ending on a stitch, yet accepts code 6.
    const row rows[] = {
        {{1, 3}, ok, ok, ok},
        {{3, 1}, err_end_after_stitch, err_code6_not_after_feed, ok},
        {{1}, err_end_after_stitch, err_code6_not_after_feed, ok},
        {{1, 2, 6}, ok, err_code6_twice, err_code_repeated},
        {{7, 6}, err_end_after_stitch, err_code6_twice, err_code_repeated},
        {{}, err_end_after_stitch, ok, ok},
    };
    for (const row& r : rows) {
        auto& b = bind_zeroed_buffers();
        set_stitch_codes(b, r.list);
        EXPECT_EQ(check_end_code_append(), r.end_code) << r.list.size();
        EXPECT_EQ(check_code6_append(), r.code6) << r.list.size();
        EXPECT_EQ(check_not_repeat_last_code(6), r.repeat_6) << r.list.size();
    }
}

TEST(StitchRuns, PositionSums) {
    auto& b = bind_zeroed_buffers();
    set_record(b, 0, 3, {100, 0});
    set_record(b, 1, 6, {40, 40}); // the origin mark's own move is not a move
    set_record(b, 2, 0x21, {10, 0});
    set_record(b, 3, 25, {9, 9}); // parameters, not a move
    set_record(b, 4, 27, {5, 5});
    // 100 + 10 + 5 = 115 in x and 5 in y. Record 2 counts because 0x21 is a stitch with speed
    // bits.
    EXPECT_EQ(*sum_moves_in_range(0, 4), (vec{115, 5}));
    // A range whose last index is below its first is empty and sums to zero; it is not an error.
    EXPECT_EQ(*sum_moves_in_range(3, 2), (vec{}));
    EXPECT_EQ(sum_moves_in_range(19999, 20000).code(), err_stitch_index);
    // Only the moves after the mark at record 1 count, (10, 0) and (5, 5), and their sum is
    // negated to point back.
    EXPECT_EQ(vector_back_to_code6(5), (vec{-15, -5}));
    EXPECT_EQ(vector_back_to_code6(1), (vec{-100, 0})); // no mark before: back to the start

    // Back at the mark after a feed: closed. Ending on a stitch is not.
    set_record(b, 4, 3, {-10, 0});
    // The feed of -10 cancels the stitch of 10 after the mark, so the sum is zero. The second
    // check keeps that sum and changes only the last code.
    EXPECT_EQ(check_return_to_origin(5), ok);
    set_record(b, 4, 1, {-10, 0});
    EXPECT_EQ(check_return_to_origin(5), err_failed);
}

TEST(StitchRuns, ValuesReachTheNextStitch) {
    auto& b = bind_zeroed_buffers();
    set_record(b, 0, 6, {}, 7);
    set_record(b, 1, 1, {1, 0});    // takes the 7
    set_record(b, 2, 1, {1, 0});    // nothing waits
    set_record(b, 3, 1, {1, 0}, 3); // its own value
    set_record(b, 4, 25, {}, 9);    // a parameter
    set_record(b, 5, 1, {1, 0});
    pending_value().value = 40; // cleared before the sum
    // 7 + 3 = 10: the waiting 7 is used once, by record 1. The 9 of code 25 and the old 40 add
    // nothing.
    EXPECT_EQ(*sum_stitch_values_in_range(0, 5), 10);
    EXPECT_EQ(pending_value().value, 0);
}

TEST(StitchRuns, PointListHolds300Pairs) {
    auto& b = bind_zeroed_buffers();
    // A leftover entry beyond the count: appending a zero point must clear it as well as set the
    // count to 1.
    b.points[7] = {3, 3};
    move_vector() = {1, 2};
    ASSERT_EQ(append_point({}), ok);
    EXPECT_EQ(b.header.point_count, 1);
    EXPECT_EQ(b.points[7].x, 0);
    EXPECT_TRUE(move_vector().is_zero());

    // With 299 points the next one takes the last place, index 299; the append after it must
    // change neither the count nor the entry behind it.
    b.header.point_count = 299;
    move_vector() = {1, 2};
    ASSERT_EQ(append_point({4, -4}), ok);
    EXPECT_EQ(b.header.point_count, 300);
    EXPECT_EQ(b.points[299].y, -4);
    EXPECT_TRUE(move_vector().is_zero());
    EXPECT_EQ(append_point({4, -4}), err_point_list_full);
    EXPECT_EQ(b.header.point_count, 300);
    EXPECT_EQ(b.points[300].x, 0);

    // A negative count is refused before it can serve as an index.
    b.header.point_count = -3;
    EXPECT_EQ(append_point({4, -4}), err_failed);
}

} // namespace
} // namespace sc
