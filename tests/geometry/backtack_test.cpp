/*
 * Checks how back-tacks and overlaps are added to a seam in the stitch list by copying its
 * stitches. A start back-tack goes in front and moves the seam up; end back-tacks and overlaps are
 * appended. The functions keep the sewn_pass up to date, so that a later step still finds the
 * seam, and shift tells how far the needle stops from the seam's end. Owners and copy marks are
 * kept in the correspondence table, which the fixture switches on.
 */
#include "geometry/backtack.hpp"

#include "store/bound_buffers.hpp"
#include "store/codes.hpp"
#include "store/correspondence.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sc {
namespace {

using records = std::vector<std::string>;

constexpr block_no shape_owner = 9; // the current owner register while the shape is sewn

// The records that a shape handler has just written, laid out by hand, with the correspondence table in use
// as during a regeneration. The seam's stitches are (10, k), k = 0, 1, ..., so that every copy shows which
// seam stitch it repeats and in which direction.
class Backtack : public ::testing::Test {
  protected:
    void SetUp() override {
        b_ = &testing::bind_zeroed_buffers();
        set_correspondence_flags_byte(table_switch::in_use);
        // Differs from the owners that the tests give their records, so a copy that took the
        // register's value would show.
        set_current_owner(shape_owner);
    }

    // Appends at n_, which counts what the test has put and not the copies added by the tested
    // code. A second seam() in the same test therefore overwrites earlier copies.
    void put(std::uint8_t code, vec move, block_no owner) {
        b_->stitches[n_] = {code, 0, 0, move.x, move.y, {}};
        b_->owners[n_] = {0, 0, owner};
        ++n_;
    }
    sewn_pass seam(int length, block_no owner) {
        const int first = n_;
        for (int k = 0; k < length; ++k) put(code::stitch, {10, static_cast<std::int16_t>(k)}, owner);
        return sewn_pass::seam(first, n_);
    }

    // Records first .. end - 1 as "code dx,dy owner", with " s" for a start back-tack copy and " e" for an end
    // back-tack or overlap copy.
    records listed(int first, int end) const {
        records out;
        for (int k = first; k < end; ++k) {
            const auto& s = b_->stitches[k];
            const auto& o = b_->owners[k];
            std::string r = std::to_string(s.code) + " " + std::to_string(s.dx) + "," + std::to_string(s.dy) + " o" +
                            std::to_string(o.owner);
            if (o.flags == copy_mark::start_backtack) r += " s";
            if (o.flags == copy_mark::end_or_overlap) r += " e";
            out.push_back(r);
        }
        return out;
    }

    static stParaQU backtacks(int start_count, int start_strokes, int end_count = 0, int end_strokes = 0) {
        stParaQU p;
        p.shape_flags = shape_flag::backtack;
        p.start_count = static_cast<std::uint16_t>(start_count);
        p.start_strokes = static_cast<std::uint16_t>(start_strokes);
        p.end_count = static_cast<std::uint16_t>(end_count);
        p.end_strokes = static_cast<std::uint16_t>(end_strokes);
        return p;
    }
    static stParaQU overlap(int count, int mode) {
        stParaQU p;
        p.shape_flags = shape_flag::overlap;
        p.overlap_count = static_cast<std::uint16_t>(count);
        p.overlap_strokes = static_cast<std::uint16_t>(mode);
        return p;
    }

    testing::test_buffers* b_ = nullptr;
    int n_ = 0;
};

TEST_F(Backtack, OddStartStrokesFeedAheadAndComeBackToTheSeamStart) {
    put(code::stitch, {5, 0}, 1);
    sewn_pass pass = seam(10, 2);
    // One stroke has to end at the seam's start, so the needle first feeds over three stitches,
    // (30, 0 + 1 + 2), and sews back. Code 2, the feed and three copies are five records: the seam
    // moves from 1 to 6.
    ASSERT_EQ(add_backtacks(backtacks(3, 1), pass), ok);
    EXPECT_EQ(listed(1, 7),
              (records{"2 0,0 o2", "27 30,3 o2", "1 -10,-2 o2 s", "1 -10,-1 o2 s", "1 -10,0 o2 s", "1 10,0 o2"}));
    EXPECT_EQ(pass.first, 6);
    EXPECT_EQ(pass.length, 10);
    EXPECT_EQ(pass.end, 16);
    EXPECT_EQ(listed(15, 16), records{"1 10,9 o2"});
    EXPECT_EQ(get_current_owner(), shape_owner);
}

TEST_F(Backtack, EvenStartStrokesNeedNoLead) {
    put(code::stitch, {5, 0}, 1);
    sewn_pass pass = seam(10, 2);
    // Forward and back over three stitches ends where it began, so six copies go in without a feed
    // and the seam moves from 1 to 7.
    ASSERT_EQ(add_backtacks(backtacks(3, 2), pass), ok);
    EXPECT_EQ(listed(1, 8), (records{"1 10,0 o2 s", "1 10,1 o2 s", "1 10,2 o2 s", "1 -10,-2 o2 s", "1 -10,-1 o2 s",
                                     "1 -10,0 o2 s", "1 10,0 o2"}));
    EXPECT_EQ(pass.first, 7);

    // Four strokes over more stitches than the seam has cover the whole seam four times.
    sewn_pass whole = seam(10, 3);
    const int seam_first = whole.first;
    // The 15 is cut to the seam's 10 stitches, and 4 * 10 copies push the seam up by 40.
    ASSERT_EQ(add_backtacks(backtacks(15, 4), whole), ok);
    EXPECT_EQ(whole.first, seam_first + 40);
    EXPECT_EQ(whole.end, seam_first + 50);
    EXPECT_EQ(listed(seam_first + 39, seam_first + 41), (records{"1 -10,0 o3 s", "1 10,0 o3"}));
}

TEST_F(Backtack, LeadFeedReplacesTheFeedsBeforeTheSeam) {
    put(code::stitch, {5, 0}, 1);
    put(code::code_2, {}, 3);
    put(code::feed, {40, 0}, 3);
    put(code::feed_end, {40, 0}, 3);
    sewn_pass pass = seam(10, 2);
    // The two feeds of 40 and the lead of (30, 3) become one feed of (110, 3), still owned by
    // block 3. Two records replace three, and with three copies the seam goes from 4 to 6.
    ASSERT_EQ(add_backtacks(backtacks(3, 1), pass), ok);
    EXPECT_EQ(listed(1, 7),
              (records{"2 0,0 o3", "27 110,3 o3", "1 -10,-2 o2 s", "1 -10,-1 o2 s", "1 -10,0 o2 s", "1 10,0 o2"}));
    EXPECT_EQ(pass.first, 6);
    EXPECT_EQ(pass.end, 16);
    EXPECT_EQ(listed(15, 16), records{"1 10,9 o2"});
}

TEST_F(Backtack, LeadThatCancelsTheFeedsTakesTheirCode2Along) {
    put(code::stitch, {5, 0}, 1);
    put(code::code_2, {}, 3);
    put(code::feed_end, {-30, -3}, 3);
    sewn_pass pass = seam(10, 2);
    // (-30, -3) plus the lead of (30, 3) is zero, so the feed and its code 2 both go, and three
    // copies put the seam at 1 + 3 = 4.
    ASSERT_EQ(add_backtacks(backtacks(3, 1), pass), ok);
    EXPECT_EQ(listed(0, 5), (records{"1 5,0 o1", "1 -10,-2 o2 s", "1 -10,-1 o2 s", "1 -10,0 o2 s", "1 10,0 o2"}));
    EXPECT_EQ(pass.first, 4);
    EXPECT_EQ(pass.end, 14);
}

TEST_F(Backtack, EndBacktackRetracesTheLastStitches) {
    sewn_pass pass = seam(10, 2);
    vec shift;
    ASSERT_EQ(finish_shape_backtacks(backtacks(0, 0, 3, 2), pass, shift), ok);
    EXPECT_EQ(listed(10, 16), (records{"1 -10,-9 o2 e", "1 -10,-8 o2 e", "1 -10,-7 o2 e", "1 10,7 o2 e", "1 10,8 o2 e",
                                       "1 10,9 o2 e"}));
    EXPECT_EQ(pass.end, 16);
    EXPECT_EQ(shift, (vec{0, 0}));

    sewn_pass odd = seam(10, 2);
    ASSERT_EQ(finish_shape_backtacks(backtacks(0, 0, 3, 1), odd, shift), ok);
    EXPECT_EQ(odd.end, odd.first + 13);
    // Minus the sum of the last three moves: 3 * 10 and 7 + 8 + 9.
    EXPECT_EQ(shift, (vec{-30, -24})); // the needle stays three stitches back
}

TEST_F(Backtack, OverlapRepeatsTheFirstStitchesOwnedLikeTheLast) {
    sewn_pass pass = seam(10, 2);
    // Makes the last stitch's owner differ from that of the first stitches, so that the copies
    // show whose they take.
    b_->owners[9].owner = 4; // the shape's last segment
    vec shift;
    ASSERT_EQ(finish_shape_overlap(overlap(5, 1), pass, shift), ok);
    EXPECT_EQ(listed(10, 15), (records{"1 10,0 o4 e", "1 10,1 o4 e", "1 10,2 o4 e", "1 10,3 o4 e", "1 10,4 o4 e"}));
    EXPECT_EQ(pass.end, 15);
    EXPECT_EQ(shift, (vec{50, 10}));

    // Mode 3 locks the overlap with two strokes and leaves the needle where the overlap ended.
    sewn_pass locked = seam(10, 2);
    vec locked_shift;
    ASSERT_EQ(finish_shape_overlap(overlap(5, 3), locked, locked_shift), ok);
    // 10 seam stitches, 5 overlap copies and two strokes of 5.
    EXPECT_EQ(locked.end, locked.first + 25);
    const records tail = listed(locked.end - 10, locked.end);
    EXPECT_EQ(tail.front().substr(0, 8), "1 -10,-4");
    EXPECT_EQ(tail.back().substr(0, 6), "1 10,4");
    EXPECT_EQ(locked_shift, (vec{50, 10}));

    // An overlap longer than the seam repeats the seam once.
    sewn_pass short_seam = seam(3, 2);
    vec short_shift;
    ASSERT_EQ(finish_shape_overlap(overlap(8, 2), short_seam, short_shift), ok);
    // Seam, overlap and one stroke back, 3 records each; the way back cancels the overlap, hence
    // no shift.
    EXPECT_EQ(short_seam.end, short_seam.first + 3 + 3 + 3);
    EXPECT_EQ(short_shift, (vec{0, 0}));
}

TEST_F(Backtack, OverlapAfterAStartBacktackCopiesTheSeamNotTheLead) {
    put(code::stitch, {5, 0}, 1);
    stParaQU p = backtacks(2, 1);
    p.shape_flags |= shape_flag::overlap;
    p.overlap_count = 2;
    p.overlap_strokes = 1;
    sewn_pass pass = seam(4, 2);
    vec shift;
    // Has to run before the overlap: it moves the seam from 1 to 5 and updates pass.first. The old
    // position now holds the lead's code 2 and feed.
    ASSERT_EQ(finish_shape_backtacks(p, pass, shift), ok);
    ASSERT_EQ(finish_shape_overlap(p, pass, shift), ok);
    EXPECT_EQ(pass.first, 5);
    EXPECT_EQ(listed(pass.end - 2, pass.end), (records{"1 10,0 o2 e", "1 10,1 o2 e"}));
}

TEST(BacktackPattern, ClosedSquareAfterALineOverlapsItsOwnFirstStitches) {
    using namespace test;
    auto p = pattern{}
                 .line(50, 0, pitch(25))
                 .polyline({{40, 0}, {0, 40}, {-40, 0}, {0, -40}}, pitch(20), start_backtack(2, 2), overlap(2, 2))
                 .end();
    // The feed goes to the square's first corner and two copies lead back to its start; after the
    // four sides, the last 2 x 20,0 runs over the first side again.
    EXPECT_EQ(p.sewn(), "2 x 25,0 | code 2 | feed 40,0 | 2 x -20,0 | 2 x 20,0 | 2 x 0,20 | 2 x -20,0 | 2 x 0,-20 | "
                        "2 x 20,0 | end");
}

TEST_F(Backtack, CopiesThatWouldPassTheStitchListFail) {
    // Leaves two free records behind the ten seam stitches, one too few for the three copies of
    // the end back-tack.
    n_ = stitch_capacity - 12;
    sewn_pass pass = seam(10, 2);
    EXPECT_EQ(add_backtacks(backtacks(0, 0, 3, 1), pass), err_stitch_index);
    // Built over the stitches already there; another seam() would put records past
    // stitch_capacity.
    sewn_pass start = sewn_pass::seam(stitch_capacity - 12, stitch_capacity - 2);
    EXPECT_EQ(add_backtacks(backtacks(1, 2), start), err_chain_broken); // the last copy would be record 19999
}

} // namespace
} // namespace sc
