#include "geometry/corner_numbers.hpp"
#include "geometry/point_offsets.hpp"

#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "store/bound_buffers.hpp"
#include "store/correspondence.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace sc {
namespace {

// Pair 0 is the start (0, 0); the moves follow. Answers the pair count.
std::int16_t set_points(std::initializer_list<vec> moves) {
    point_at(0) = {0, 0};
    std::int16_t n = 1;
    for (const vec m : moves) point_at(n++) = {m.x, m.y};
    return n;
}

std::vector<vec> moves_of(std::int16_t n) {
    std::vector<vec> out;
    for (int k = 1; k < n; ++k) out.push_back({point_at(k).x, point_at(k).y});
    return out;
}

class PointOffsets : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::bind_zeroed_buffers();
        clear_corner_numbers();
    }
};

TEST_F(PointOffsets, OffsetOfOneMoveLiesRightOfTravel) {
    struct row {
        std::int16_t d{};
        vec move, offset;
    };
    const row rows[] = {
        {10, {100, 0}, {0, -10}}, {10, {0, 100}, {10, 0}}, {10, {3, 4}, {8, -6}},
        {-10, {3, 4}, {-8, 6}},   {10, {0, 0}, {0, 0}}, // no direction, no offset
    };
    for (const row& r : rows) EXPECT_EQ(offset_vector_int(r.d, r.move), r.offset) << r.move.x << "," << r.move.y;
    EXPECT_EQ(offset_end_point(10, {100, 0}), (vec{100, -10}));
    EXPECT_EQ(offset_end_point(10, {0, 0}), (vec{0, 0}));
}

TEST_F(PointOffsets, ClosedSquareTakesMitresAtEveryCorner) {
    // Walked counter-clockwise, a positive width lies outside.
    const std::int16_t n = set_points({{100, 0}, {0, 100}, {-100, 0}, {0, -100}});
    const auto start = offset_closing_corner(10, n);
    ASSERT_TRUE(start);
    EXPECT_EQ(*start, (vec{-10, -10}));
    ASSERT_EQ(offset_polyline_mitre(10, n, *start), ok);
    // The last point moves by the plain offset of the last move; the caller closes the shape afterwards.
    EXPECT_EQ(moves_of(n), (std::vector<vec>{{120, 0}, {0, 120}, {-120, 0}, {0, -110}}));
}

TEST_F(PointOffsets, OpenPolylineMitreOnEitherSide) {
    std::int16_t n = set_points({{100, 0}, {100, 100}});
    ASSERT_EQ(offset_polyline_mitre(10, n, {0, -10}), ok);
    EXPECT_EQ(moves_of(n), (std::vector<vec>{{104, 0}, {103, 103}}));

    n = set_points({{100, 0}, {100, 100}});
    ASSERT_EQ(offset_polyline_mitre(-10, n, {0, 10}), ok);
    EXPECT_EQ(moves_of(n), (std::vector<vec>{{96, 0}, {97, 97}}));

    // A single move keeps its vector: its whole shift is the start's.
    n = set_points({{100, 0}});
    ASSERT_EQ(offset_polyline_mitre(10, n, {0, -10}), ok);
    EXPECT_EQ(moves_of(n), (std::vector<vec>{{100, 0}}));
}

TEST_F(PointOffsets, SmoothPointsAreCutToTheWidthCornersKeepTheMitre) {
    const std::int16_t n = set_points({{100, 0}, {100, 100}});
    ASSERT_EQ(offset_polyline_with_corners(10, n), ok);
    // The mitre (4, -10) cut to length 10.
    EXPECT_EQ(moves_of(n), (std::vector<vec>{{103, 1}, {104, 102}}));
    restore_points(point_area::b, n); // the unshifted list was kept
    EXPECT_EQ(moves_of(n), (std::vector<vec>{{100, 0}, {100, 100}}));

    number_corner_point(1, true);
    ASSERT_EQ(offset_polyline_with_corners(10, n), ok);
    EXPECT_EQ(moves_of(n), (std::vector<vec>{{104, 0}, {103, 103}}));
}

TEST_F(PointOffsets, ZeroFirstMoveStartsFromNoShift) {
    // An earlier offset must not carry over into a shape whose first move has none.
    EXPECT_EQ(offset_vector_int(10, {3, 4}), (vec{8, -6}));
    const std::int16_t n = set_points({{0, 0}, {100, 0}});
    ASSERT_EQ(offset_polyline_with_corners(10, n), ok);
    // The corner after the zero move shifts by the offset of (100, 0), (0, -10), from a start that stays.
    EXPECT_EQ(moves_of(n), (std::vector<vec>{{0, -10}, {100, 0}}));
}

TEST_F(PointOffsets, MitreBeyondSixteenBitsRefusesTheShape) {
    // Turning almost straight back: the shifted lines cross some 200000 units away.
    const std::int16_t n = set_points({{10000, 0}, {-10000, 1}});
    EXPECT_EQ(offset_polyline_mitre(10, n, {0, -10}), err_offset_failed);
    const std::int16_t closed = set_points({{10000, 0}, {-10000, 1}, {0, -1}});
    EXPECT_EQ(offset_polyline_mitre(10, closed, {0, -10}), err_offset_failed);
}

TEST_F(PointOffsets, ReversalWalksThePathBackwards) {
    std::int16_t n = set_points({{10, 0}, {0, 5}, {-3, -3}});
    reverse_point_list(n);
    EXPECT_EQ(moves_of(n), (std::vector<vec>{{3, 3}, {0, -5}, {-10, 0}}));
    n = set_points({{10, 0}, {0, 5}});
    reverse_point_list(n);
    EXPECT_EQ(moves_of(n), (std::vector<vec>{{0, -5}, {-10, 0}}));
}

TEST(CornerNumbers, ReversalRenumbersInTheNewOrder) {
    clear_corner_numbers();
    const bool corners[] = {false, true, false, true, false, true};
    for (int i = 0; i < 6; ++i) number_corner_point(i, corners[i]);
    EXPECT_EQ(corner_numbers()[5], 3);
    reverse_corner_numbers(6);
    const std::int16_t expected[] = {1, 0, 2, 0, 3, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(corner_numbers()[static_cast<std::size_t>(i)], expected[i]) << i;
    clear_corner_numbers();
    number_corner_point(4, true);
    EXPECT_EQ(corner_numbers()[4], 1); // the numbering starts again
}

TEST_F(PointOffsets, PolylineStitchingSewsAfterAZeroFirstMove) {
    // The zero move writes nothing at stitch 0; that is no failure, and the next move is sewn.
    const std::int16_t n = set_points({{0, 0}, {100, 0}});
    const auto next = stitch_polyline_points(25, n, 0, 0, false, quality_data{});
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(stitch_at(i).code, SC_STITCH);
        EXPECT_EQ(stitch_at(i).dx, 25);
        EXPECT_EQ(stitch_at(i).dy, 0);
    }
    // Without moves nothing is sewn and the stitch number stays.
    const auto none = stitch_polyline_points(25, 1, 7, 0, false, quality_data{});
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, 7);
}

TEST_F(PointOffsets, OwnerStepsOnPerMoveAndBackOnceAtTheEnd) {
    // Lines in slots 1 to 5; the register starts on block 2 and ends n - 2 blocks on, one back without a move.
    auto& b = testing::bind_zeroed_buffers();
    for (int i = 1; i <= 5; ++i)
        b.blocks[i] =
            assemble_movement_block(compose_movement_head(head::stitch, SC_KIND_LINE, 0, 0, 0, point_attribute::last),
                                    0, 10, 10, 0, zero_quality_data);
    chain_link_sequential(6);
    set_correspondence_flags_byte(table_switch::in_use);
    const struct {
        std::initializer_list<vec> moves;
        block_no owner_after{};
    } rows[] = {{{}, 1}, {{{100, 0}}, 2}, {{{100, 0}, {0, 50}}, 3}};
    for (const auto& r : rows) {
        set_current_owner(2);
        const std::int16_t n = set_points(r.moves);
        ASSERT_TRUE(stitch_polyline_points(25, n, 0, 0, true, quality_data{})) << n;
        EXPECT_EQ(get_current_owner(), r.owner_after) << n;
    }
    set_correspondence_flags_byte(0);
}

} // namespace
} // namespace sc

namespace sc::test {
namespace {

TEST(PointOffsetsThroughTheHost, PolylineWhoseFirstMoveIsZeroIsSewn) {
    auto p = pattern{}.polyline({{0, 0}, {100, 0}}, pitch(25)).end();
    EXPECT_EQ(p.result(), 0);
    EXPECT_EQ(p.sewn(), "4 x 25,0 | end");
}

} // namespace
} // namespace sc::test
