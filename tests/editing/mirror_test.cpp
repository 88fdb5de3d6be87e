// Mirroring the whole pattern: the mirror image, the copy sewn forward from the start and the copy sewn
// backward from the end, with the sides of offsets and zigzags turned where the mirror turns them.
#include "editing/mirror.hpp"

#include "editing/edit_frame.hpp"
#include "frame/operation_frame.hpp"
#include "support/host_buffers.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace sc {
namespace {

using test::end_backtack;
using test::offset;
using test::pattern;
using test::pitch;
using test::start_backtack;
using test::zigzag;

// begin, the mirror inside an edit frame closed without finishing, as its command does, and on success the
// end stage, which lays the blocks out in chain order.
status run(pattern& p, std::uint16_t mode, copy_order order = copy_order::forward) {
    if (begin_operation(buffers_of(p)) != host_ok) return err_failed;
    const edit_frame_state frame = begin_edit();
    const status s = mirror(mode, order);
    end_edit(s, frame);
    if (s == ok && end_operation(s) != host_ok) return err_failed;
    return s;
}

vec move_at(pattern& p, int b) { return {p.block_at(b).body.movement.dx, p.block_at(b).body.movement.dy}; }

pattern corner() { return pattern{}.line(10, 0, pitch(10)).line(0, 10, pitch(10)).end(); }

TEST(Mirror, TheImageReplacesThePattern) {
    struct row {
        std::uint16_t mode{};
        vec first, second;
    };
    const row rows[] = {
        {mirror_mode::across_vertical, {-10, 0}, {0, 10}},
        {mirror_mode::across_horizontal, {10, 0}, {0, -10}},
        {mirror_mode::through_start, {-10, 0}, {0, -10}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.mode);
        auto p = corner();
        ASSERT_EQ(run(p, r.mode), ok);
        EXPECT_EQ(p.chain(), "b b end");
        EXPECT_EQ(move_at(p, 1), r.first);
        EXPECT_EQ(move_at(p, 2), r.second);
    }
}

TEST(Mirror, AForwardCopyStartsWithAFeedBackToTheStart) {
    auto p = corner();
    ASSERT_EQ(run(p, mirror_mode::copy_across_vertical), ok);
    EXPECT_EQ(p.chain(), "b b 2 feed b b end");
    EXPECT_EQ(move_at(p, 4), (vec{-10, -10}));
    EXPECT_EQ(move_at(p, 5), (vec{-10, 0}));
    EXPECT_EQ(move_at(p, 6), (vec{0, 10}));
}

TEST(Mirror, NoCode2BeforeTheFeedBackWhenThePatternEndsWithCode20) {
    auto p = pattern{}.line(10, 0, pitch(10)).function(20).end();
    ASSERT_EQ(run(p, mirror_mode::copy_across_vertical), ok);
    EXPECT_EQ(p.chain(), "b 20 feed b 20 end");
    EXPECT_EQ(move_at(p, 3), (vec{-10, 0}));
}

TEST(Mirror, ABackwardCopyRetracesThePattern) {
    // Through the start point and backward, the copy repeats the moves in reverse order, unchanged.
    auto p = corner();
    ASSERT_EQ(run(p, mirror_mode::copy_through_start, copy_order::backward), ok);
    EXPECT_EQ(p.chain(), "b b b b end");
    EXPECT_EQ(move_at(p, 3), (vec{0, 10}));
    EXPECT_EQ(move_at(p, 4), (vec{10, 0}));
}

TEST(Mirror, ABackwardCopyKeepsEachShapesControlBlocksInTheirPlaces) {
    auto p = pattern{}.line(100, 0, pitch(25), start_backtack(2, 2), end_backtack(2, 2)).end();
    ASSERT_EQ(run(p, mirror_mode::copy_across_horizontal, copy_order::backward), ok);
    EXPECT_EQ(p.chain(), "< b > < b > end");
    EXPECT_EQ(move_at(p, 5), (vec{-100, 0}));
}

TEST(Mirror, ABackwardCopyOfACircleSewsTheMirroredCircleTheOtherWay) {
    // The circle starts at (10, 0), passes (60, 50) and (110, 0) and closes at its start; the line then ends at
    // (20, 0). Across the vertical through (20, 0) and backward: the line runs to (30, 0), the circle starts
    // there and passes (-70, 0) and (-20, 50), and a feed goes on to (40, 0), the mirror of the start.
    auto p = pattern{}.feed(10, 0).circle({50, 50}, {50, -50}, pitch(20)).line(10, 0, pitch(10)).end();
    ASSERT_EQ(run(p, mirror_mode::copy_across_vertical, copy_order::backward), ok);
    EXPECT_EQ(p.chain(), "feed d d b b d d 2 feed end");
    EXPECT_EQ(move_at(p, 5), (vec{10, 0}));
    EXPECT_EQ(move_at(p, 6), (vec{-100, 0}));
    EXPECT_EQ(p.block_at(6).code & SC_MOVE_ATTRIBUTE_MASK, 1);
    EXPECT_EQ(move_at(p, 7), (vec{50, 50}));
    EXPECT_EQ(p.block_at(7).code & SC_MOVE_ATTRIBUTE_MASK, 0);
    EXPECT_EQ(move_at(p, 9), (vec{10, 0}));
}

TEST(Mirror, ABackwardCopyLosesNoBlockThatFollowsAShape) {
    // More blocks after a shape than it can own: the one that does not fit is copied where it stands.
    const sc_block_record tack = pattern{}.line(100, 0, pitch(25), end_backtack(2, 2)).end().block_at(2);
    auto p = pattern{}.line(100, 0, pitch(25), end_backtack(2, 2)).block(tack).block(tack).block(tack).end();
    ASSERT_EQ(p.chain(), "b > > > > end");
    ASSERT_EQ(run(p, mirror_mode::copy_through_start, copy_order::backward), ok);
    EXPECT_EQ(p.chain(), "b > > > > > b > > > end");

    // The trailer stays next to its shape, and changes side, when the block beyond them is the one left over.
    auto q = pattern{}.line(100, 0, pitch(25), offset(30)).block(tack).block(tack).block(tack).end();
    ASSERT_EQ(q.chain(), "b t > > > end");
    ASSERT_EQ(run(q, mirror_mode::copy_through_start, copy_order::backward), ok);
    EXPECT_EQ(q.chain(), "b t > > > > b t > > end");
    EXPECT_EQ(q.block_at(8).body.trailer.offset_width, -30);
}

TEST(Mirror, TrailersChangeSideWhereTheMirrorTurnsTravel) {
    // Across an axis the offset and the zigzag go to the other side; through the start point they stay. A
    // backward copy turns travel a second time, which brings an offset and a one-sided zigzag back to their
    // side, while a centred zigzag, which sews a side point on either side, follows the mirror alone.
    struct row {
        std::uint16_t mode{};
        copy_order order{};
        int type_before{};
        int width{};
        int type{};
        bool empty_zigzag = false; // the trailer holds a zigzag type but no zigzag width or pitch
    };
    const row rows[] = {
        {mirror_mode::across_horizontal, copy_order::forward, 2, -30, 3},
        {mirror_mode::through_start, copy_order::forward, 2, 30, 2},
        {mirror_mode::copy_across_horizontal, copy_order::backward, 2, 30, 3},
        {mirror_mode::copy_through_start, copy_order::backward, 2, -30, 2},
        {mirror_mode::copy_across_horizontal, copy_order::backward, 0, 30, 0},
        {mirror_mode::copy_through_start, copy_order::backward, 0, -30, 1},
        // A mirror across an axis rewrites the trailer, and an empty zigzag part keeps no type; through the
        // start point the type stays.
        {mirror_mode::copy_across_horizontal, copy_order::backward, 2, 30, 0, true},
        {mirror_mode::copy_through_start, copy_order::backward, 2, -30, 2, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.mode << " type " << r.type_before << (r.empty_zigzag ? " empty" : ""));
        auto p = r.empty_zigzag ? pattern{}.line(100, 0, pitch(25), offset(30)).end()
                                : pattern{}.line(100, 0, pitch(25), offset(30), zigzag(r.type_before, 10, 20)).end();
        if (r.empty_zigzag) {
            ASSERT_EQ(p.chain(), "b t end");
            p.block_at(2).body.trailer.zigzag_type = static_cast<std::uint8_t>(r.type_before);
        }
        ASSERT_EQ(run(p, r.mode, r.order), ok);
        const std::string chain = p.chain();
        const std::size_t last = chain.rfind('t');
        ASSERT_NE(last, std::string::npos) << chain;
        const int trailer = static_cast<int>(last / 2) + 1;
        EXPECT_EQ(p.block_at(trailer).body.trailer.offset_width, r.width) << chain;
        EXPECT_EQ(p.block_at(trailer).body.trailer.zigzag_type, r.type) << chain;
    }
}

TEST(Mirror, ABackwardCopyOfACentredZigzagSewsItsMirrorImage) {
    // The zigzag line from (0, 0) to (80, 0) sews four steps of 20 as eight halves, a side point 5 off the
    // middle of each, right (y -5) first: (5, -5), (15, 5) ... (75, 5), then (80, 0). The copy starts at the
    // end and meets the mirrors of these points in reverse order, (75, 5) first, then (65, -5), and so on to
    // the mirror of the start.
    // The rows give the pattern's last step, then the copy; where both are (5, -5) they are one group.
    const std::string sewn_before_last = "5,-5 | 10,10 | 10,-10 | 10,10 | 10,-10 | 10,10 | 10,-10 | 10,10 | ";
    struct row {
        std::uint16_t mode;
        const char* rest;
    };
    const row rows[] = {
        // Across x = 80: (85, 5), (95, -5) ... (155, -5), (160, 0).
        {mirror_mode::copy_across_vertical,
         "5,-5 | 5,5 | 10,-10 | 10,10 | 10,-10 | 10,10 | 10,-10 | 10,10 | 10,-10 | 5,5 | end"},
        // Across y = 0: (75, -5), (65, 5) ... (5, 5), (0, 0).
        {mirror_mode::copy_across_horizontal,
         "5,-5 | -5,-5 | -10,10 | -10,-10 | -10,10 | -10,-10 | -10,10 | -10,-10 | -10,10 | -5,-5 | end"},
        // Through (80, 0): (85, -5), (95, 5) ... (155, 5), (160, 0).
        {mirror_mode::copy_through_start,
         "2 x 5,-5 | 10,10 | 10,-10 | 10,10 | 10,-10 | 10,10 | 10,-10 | 10,10 | 5,-5 | end"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.mode);
        auto p = pattern{}.line(80, 0, pitch(20), zigzag(2, 10, 20)).end();
        ASSERT_EQ(p.sewn(), sewn_before_last + "5,-5 | end");
        ASSERT_EQ(run(p, r.mode, copy_order::backward), ok);
        EXPECT_EQ(p.sewn(), sewn_before_last + r.rest);
    }
}

TEST(Mirror, TheImageKeepsTheOriginMarkAndValueBlocks) {
    auto p = pattern{}.feed(50, 0).function(6).line(10, 0, pitch(10)).pending_value(7).end();
    ASSERT_EQ(run(p, mirror_mode::across_vertical), ok);
    EXPECT_EQ(p.chain(), "feed 6 b v end");
    EXPECT_EQ(move_at(p, 1), (vec{-50, 0}));
    EXPECT_EQ(p.block_at(4).body.value.value, 7);
}

TEST(Mirror, EachMirrorLeavesOutItsOwnValueBlocks) {
    // The image and the forward copy leave out code 19, the forward copy code 25 and pending values too; the
    // backward copy leaves out code 25 and pending values and copies code 19 with its own parameters.
    struct row {
        std::uint16_t mode;
        copy_order order;
        const char* chain;
    };
    const row rows[] = {
        {mirror_mode::across_vertical, copy_order::forward, "b 25 v b end"},
        {mirror_mode::copy_across_vertical, copy_order::forward, "b 19 25 v b 2 feed b b end"},
        {mirror_mode::copy_across_vertical, copy_order::backward, "b 19 25 v b b 19 b end"},
    };
    const std::array<std::uint16_t, 7> words{1, 2, 3, 4, 5, 6, 7};
    for (const row& r : rows) {
        SCOPED_TRACE(r.chain);
        auto p = pattern{}
                     .line(10, 0, pitch(10))
                     .code19(words)
                     .function(25, 1, 2)
                     .pending_value(7)
                     .line(0, 10, pitch(10))
                     .end();
        ASSERT_EQ(run(p, r.mode, r.order), ok);
        EXPECT_EQ(p.chain(), r.chain);
        if (r.order == copy_order::backward) {
            EXPECT_EQ(std::memcmp(p.block_at(7).body.code19_parameters, words.data(), sizeof words), 0);
        }
    }
}

TEST(Mirror, AForwardCopyOfAPatternBackAtItsMarkEndsBackThereAgain) {
    // Mark at (50, 0); the pattern ends there after a code 2, so no further code 2 precedes the feed back from
    // (60, 10). The copy leaves the mark out and ends at (-60, 10), 110 left of the mark and 10 above it.
    auto p = pattern{}
                 .feed(50, 0)
                 .function(6)
                 .line(10, 0, pitch(10))
                 .line(0, 10, pitch(10))
                 .function(2)
                 .feed(-10, -10)
                 .end();
    ASSERT_EQ(run(p, mirror_mode::copy_across_vertical), ok);
    EXPECT_EQ(p.chain(), "feed 6 b b 2 feed feed b b 2 feed end");
    EXPECT_EQ(move_at(p, 6), (vec{-60, -10}));
    EXPECT_EQ(move_at(p, 7), (vec{-50, 0}));
    EXPECT_EQ(move_at(p, 8), (vec{-10, 0}));
    EXPECT_EQ(move_at(p, 9), (vec{0, 10}));
    EXPECT_EQ(move_at(p, 11), (vec{110, -10}));
}

TEST(Mirror, ACopyStopsAtAnOriginMarkThatEndsThePattern) {
    // The pattern ends on its mark at (20, 0), not sewing: a feed back to the start, the copy without the
    // mark, and a return feed from (-20, 0) to the mark.
    auto p = pattern{}.line(10, 0, pitch(10)).function(2).feed(10, 0).function(6).end();
    ASSERT_EQ(run(p, mirror_mode::copy_across_vertical), ok);
    EXPECT_EQ(p.chain(), "b 2 feed 6 feed b 2 feed feed end");
    EXPECT_EQ(move_at(p, 5), (vec{-20, 0}));
    EXPECT_EQ(move_at(p, 6), (vec{-10, 0}));
    EXPECT_EQ(move_at(p, 8), (vec{-10, 0}));
    EXPECT_EQ(move_at(p, 9), (vec{40, 0}));
}

TEST(Mirror, AZeroWidthMultipleSectionKeepsItsPasses) {
    auto p = pattern{}.line(100, 0, pitch(25), test::multiple{3, 0}).end();
    ASSERT_EQ(p.chain(), "b t end");
    ASSERT_EQ(run(p, mirror_mode::across_horizontal), ok);
    EXPECT_EQ(p.chain(), "b t end");
    EXPECT_EQ(p.block_at(2).body.trailer.offset_width, 0);
    EXPECT_EQ(p.block_at(2).body.trailer.passes, 3);
}

TEST(Mirror, AZigzagPartOfNoWidthAndNoPitchKeepsNoType) {
    // An offset trailer whose zigzag bytes hold only a type: across an axis the offset turns sides and the
    // empty zigzag part is cleared, not swapped.
    auto p = pattern{}.line(100, 0, pitch(25), offset(30)).end();
    ASSERT_EQ(p.chain(), "b t end");
    p.block_at(2).body.trailer.zigzag_type = 1;
    ASSERT_EQ(run(p, mirror_mode::across_horizontal), ok);
    EXPECT_EQ(p.chain(), "b t end");
    EXPECT_EQ(p.block_at(2).body.trailer.offset_width, -30);
    EXPECT_EQ(p.block_at(2).body.trailer.zigzag_type, 0);
}

TEST(Mirror, EmptyPatternsAndAWayBackBeyond16Bits) {
    // An empty pattern mirrors to itself. A copy of a pattern that ends at x = -32768 needs a feed back of
    // +32768, which no move holds, even where the mirror itself leaves x alone (the command frame puts back
    // the blocks written before that).
    struct row {
        const char* name;
        std::uint16_t mode;
        copy_order order;
        bool ends_at_the_edge;
        status expected;
        const char* chain;
    };
    const row rows[] = {
        {"image", mirror_mode::across_vertical, copy_order::forward, false, ok, "end"},
        {"forward copy", mirror_mode::copy_through_start, copy_order::forward, false, ok, "end"},
        {"backward copy", mirror_mode::copy_through_start, copy_order::backward, false, ok, "end"},
        {"way back", mirror_mode::copy_across_horizontal, copy_order::forward, true, err_coordinate_overflow, nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        auto p = r.ends_at_the_edge ? pattern{}.feed(-32758, 0).line(-10, 0, pitch(10)).end() : pattern{}.end();
        EXPECT_EQ(run(p, r.mode, r.order), r.expected);
        if (r.chain != nullptr) {
            EXPECT_EQ(p.chain(), r.chain);
        }
    }
}

TEST(Mirror, AFailureChangesNothing) {
    // A mode outside 10 to 15, and a point at x = -32768, whose mirror leaves 16 bits.
    struct row {
        std::uint16_t mode;
        status expected;
    };
    const row rows[] = {{5, err_chain_broken}, {mirror_mode::across_vertical, err_coordinate_overflow}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.mode);
        auto p = pattern{}.feed(-32768, 0).line(10, 0, pitch(10)).end();
        EXPECT_EQ(run(p, r.mode), r.expected);
        EXPECT_EQ(p.chain(), "feed b end");
        EXPECT_EQ(move_at(p, 1), (vec{-32768, 0}));
        EXPECT_EQ(move_at(p, 2), (vec{10, 0}));
    }
}

} // namespace
} // namespace sc
