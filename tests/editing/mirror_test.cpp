// Mirroring the whole pattern: the mirror image, the copy sewn forward from the start and the copy sewn
// backward from the end, with the sides of offsets and zigzags turned where the mirror turns them.
#include "editing/mirror.hpp"

#include "editing/edit_frame.hpp"
#include "frame/operation_frame.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

namespace sc {
namespace {

using test::end_backtack;
using test::offset;
using test::pattern;
using test::pitch;
using test::start_backtack;
using test::zigzag;

host_buffers buffers_of(pattern& p) {
    return {&p.stitch_at(0), &p.owner_at(0), &p.block_at(0), &p.point_at(0), &p.header()};
}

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
        std::uint16_t mode;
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

TEST(Mirror, TrailersChangeSideWhereTheMirrorTurnsTravel) {
    // Across an axis the offset and a centred zigzag go to the other side; through the start point, or an
    // axis mirror sewn backward (which turns travel a second time), they stay.
    struct row {
        std::uint16_t mode;
        copy_order order;
        int width;
        int type;
    };
    const row rows[] = {
        {mirror_mode::across_horizontal, copy_order::forward, -30, 3},
        {mirror_mode::through_start, copy_order::forward, 30, 2},
        {mirror_mode::copy_across_horizontal, copy_order::backward, 30, 2},
        {mirror_mode::copy_through_start, copy_order::backward, -30, 3},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.mode);
        auto p = pattern{}.line(100, 0, pitch(25), offset(30), zigzag(2, 10, 20)).end();
        ASSERT_EQ(run(p, r.mode, r.order), ok);
        const std::string chain = p.chain();
        const std::size_t last = chain.rfind('t');
        ASSERT_NE(last, std::string::npos) << chain;
        const int trailer = static_cast<int>(last / 2) + 1;
        EXPECT_EQ(p.block_at(trailer).body.trailer.offset_width, r.width) << chain;
        EXPECT_EQ(p.block_at(trailer).body.trailer.zigzag_type, r.type) << chain;
    }
}

TEST(Mirror, TheImageKeepsTheOriginMarkAndValueBlocks) {
    auto p = pattern{}.feed(50, 0).function(6).line(10, 0, pitch(10)).pending_value(7).end();
    ASSERT_EQ(run(p, mirror_mode::across_vertical), ok);
    EXPECT_EQ(p.chain(), "feed 6 b v end");
    EXPECT_EQ(move_at(p, 1), (vec{-50, 0}));
    EXPECT_EQ(p.block_at(4).body.value.value, 7);
}

TEST(Mirror, AnUnknownModeChangesNothing) {
    auto p = corner();
    EXPECT_EQ(run(p, 5), err_chain_broken);
    EXPECT_EQ(p.chain(), "b b end");
    EXPECT_EQ(move_at(p, 1), (vec{10, 0}));
}

} // namespace
} // namespace sc
