#include "support/pattern.hpp"

#include <gtest/gtest.h>

namespace sc::test {
namespace {

TEST(SmoothCurve, OneVectorIsAStraightLineDividedEvenly) {
    struct row {
        int dx;
        const char* sewn;
    };
    // At pitch 30, (100, 0) measures 30 + 30 + 40 = 100 and gets trunc(100 / 30 + 0.7) = 4 stitches.
    // (10, 0) holds no chord of 30 and lies within half a pitch: one stitch; (20, 0) is a rest of
    // 0.5 to 1.5 pitches, one stitch of its own.
    for (const row r : {row{100, "4 x 25,0"}, row{10, "10,0"}, row{20, "20,0"}}) {
        auto p = pattern{}.feed(50, 0).smooth_curve({{r.dx, 0}}, pitch(30)).end();
        EXPECT_EQ(p.sewn(), std::string("feed 50,0 | ") + r.sewn + " | end") << r.dx;
    }
}

TEST(SmoothCurve, CornerPointCutsTheCurveIntoPieces) {
    // Each piece is a straight vector on its own, and the second is owned by the corner's block.
    auto p = pattern{}.feed(50, 0).smooth_curve({{100, 0, corner}, {0, 100}}, pitch(30)).end();
    EXPECT_EQ(p.sewn(), "feed 50,0 | 4 x 25,0 | 4 x 0,25 | end");
    EXPECT_EQ(p.owners(), "0 | 4 x 1 | 4 x 2 | 3");
}

TEST(SmoothCurve, StepsAddUpToTheVectorsAndNameThePointsPassed) {
    auto p = pattern{}.feed(50, 0).smooth_curve({{100, 0}, {100, 100}, {0, 100}}, pitch(30)).end();
    ASSERT_EQ(p.result(), 0);
    const int last = p.stitch_count() - 2; // before the end code
    int x = 0;
    int y = 0;
    int owner = 1;
    for (int i = 1; i <= last; ++i) {
        x += p.stitch_at(i).dx;
        y += p.stitch_at(i).dy;
        // Owners go from the feed over points 1 and 2, one node at a time.
        const int o = p.owner_at(i).owner;
        EXPECT_TRUE(o == owner || o == owner + 1) << i;
        owner = o;
    }
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 200);
    EXPECT_EQ(owner, 3);
}

TEST(SmoothCurve, AClosedCurveLeavesAlongItsFirstChord) {
    // Round a square of side 100 at pitch 20, the first segment runs over t = 0..100 from tangent (1, 0):
    // closed, it is the Hermite segment to the tangent 0.6 x ((1, 0) + (0, 1)) at the next corner, whose
    // y(t) = 0.00006 t^3 - 0.006 t^2 is about -2 at the first chord (t near 20). Left open by 10, the
    // first segment has a free start instead, y(t) = 0.00003 t^3 - 0.3 t, about -5 at its first chord
    // (t near 16).
    auto closed = pattern{}.feed(50, 0).smooth_curve({{100, 0}, {0, 100}, {-100, 0}, {0, -100}}, pitch(20)).end();
    auto open = pattern{}.feed(50, 0).smooth_curve({{100, 0}, {0, 100}, {-100, 0}, {0, -90}}, pitch(20)).end();
    ASSERT_EQ(closed.result(), 0);
    ASSERT_EQ(open.result(), 0);
    EXPECT_EQ(closed.stitch_at(1).dy, -2);
    EXPECT_EQ(open.stitch_at(1).dy, -5);
}

TEST(SmoothCurve, ZeroPitchFailsAtTheFirstStep) {
    auto p = pattern{}.feed(50, 0).smooth_curve({{100, 0}}, pitch(30), zigzag(0, 4, 0)).end();
    EXPECT_EQ(p.result(), SC_RESULT_FLOAT_RANGE);
}

} // namespace
} // namespace sc::test
