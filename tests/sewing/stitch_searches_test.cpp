// The searches of the stitch list by code: where they start, where they stop, and what they never read.
#include "sewing/stitch_searches.hpp"

#include "store/bound_buffers.hpp"

#include <gtest/gtest.h>

namespace sc {
namespace {

TEST(StitchSearches, FindTheNearestRecordWithinTheList) {
    // Records 0..5; a seventh record with code 1 lies beyond the stitch count and must never be found.
    auto& b = testing::bind_zeroed_buffers();
    testing::set_stitch_codes(b, {0x21, 3, 27, 2, 1, 31});
    b.stitches[6].code = 1;

    struct row {
        const char* what{};
        result<int> found;
        int expected{};
    };
    const row rows[] = {
        {"a code is read without the speed bits", find_next_stitch_with_code(0, 1), 0},
        {"forward from n itself", find_next_stitch_with_code(1, 1), 4},
        {"from the last record only that record", find_next_stitch_with_code(5, 31), 5},
        {"nor anything behind the list", find_next_stitch_with_code(5, 1), no_stitch},
        {"a start at the stitch count finds nothing", find_next_stitch_with_code(6, 1), no_stitch},
        {"a start beyond the table finds nothing", find_next_stitch_with_code(25000, 1), no_stitch},
        {"the first feed is the nearer of codes 3 and 27", find_next_feed_stitch(0), 1},
        {"code 27 counts as a feed", find_next_feed_stitch(2), 2},
        {"no feed after the run", find_next_feed_stitch(3), no_stitch},
        {"the first record that is no feed", find_next_non_feed_stitch(1), 3},
        {"backward from n itself", find_prev_stitch_with_code(3, 1), 0},
        {"the nearest feed backward", find_prev_feed_stitch(5), 2},
        {"backward to record 0", find_prev_feed_stitch(0), no_stitch},
        {"a start beyond the list begins at its last record", find_prev_stitch_with_code(50, 1), 4},
        {"a negative start finds nothing backward", find_prev_stitch_with_code(-1, 1), no_stitch},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(r.found);
        EXPECT_EQ(*r.found, r.expected);
    }
    EXPECT_EQ(find_next_feed_stitch(-1).code(), err_failed.code);
}

} // namespace
} // namespace sc
