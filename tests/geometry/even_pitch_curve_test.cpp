#include "support/pattern.hpp"

#include <gtest/gtest.h>

namespace sc::test {
namespace {

TEST(EvenPitchCurve, StraightLineIsDividedEvenly) {
    struct row {
        int dx;
        int pitch;
        const char* sewn;
    };
    // Length 100 at pitch 30: trunc(100 / 30 + 0.7) = 4 stitches of 25.
    for (const row r : {row{100, 30, "4 x 25,0"}, row{100, 10, "10 x 10,0"}, row{7, 10, "7,0"}}) {
        auto p = pattern{}.feed(50, 0).even_curve({{r.dx, 0}}, pitch(r.pitch)).end();
        EXPECT_EQ(p.sewn(), std::string("feed 50,0 | ") + r.sewn + " | end") << r.dx << " at " << r.pitch;
    }
}

TEST(EvenPitchCurve, LongLineEndsExactlyOnItsPoint) {
    // 1000 / 334 = 2.994: the needle points fall at k * 2.994, so the truncated steps are 2 or 3 long.
    auto p = pattern{}.even_curve({{1000, 0}}, pitch(3)).end();
    ASSERT_EQ(p.stitch_count(), 335);
    EXPECT_EQ(p.stitch_at(0).dx, 2);
    int sum = 0;
    for (int i = 0; i < 334; ++i) {
        const auto& s = p.stitch_at(i);
        EXPECT_TRUE(s.dx == 2 || s.dx == 3) << i;
        EXPECT_EQ(s.dy, 0);
        sum += s.dx;
    }
    EXPECT_EQ(sum, 1000);
}

TEST(EvenPitchCurve, StitchesCutAcrossCornerAndBelongToTheSegmentTheyEndOn) {
    // Length 44 + 22.6 + 44 ... measured 112.17, five stitches of 22.43: two along x, one across the
    // corner from (44, 0) to (60, 16), two along y. Segment 1 is owned by the feed, segment 2 by point 1.
    auto p = pattern{}.feed(50, 0).even_curve({{60, 0}, {0, 60}}, pitch(25)).end();
    EXPECT_EQ(p.sewn(), "feed 50,0 | 2 x 22,0 | 16,16 | 2 x 0,22 | end");
    EXPECT_EQ(p.owners(), "0 | 2 x 1 | 3 x 2 | 3");
}

TEST(EvenPitchCurve, RefusesWhenNoPitchNearTheRequestedOneFits) {
    // The even pitch 191.73 / 7 = 27.39 already lies below 30 - 2, and no pitch up to 32 makes the last
    // stitch fit.
    auto p = pattern{}.feed(50, 0).even_curve({{100, 0}, {0, 100}}, pitch(30)).end();
    EXPECT_EQ(p.result(), SC_RESULT_FAILED);
}

TEST(EvenPitchCurve, ZigzagPitchBelowOneIsRefused) {
    auto p = pattern{}.feed(50, 0).even_curve({{100, 0}}, pitch(30), zigzag(0, 4, 0)).end();
    EXPECT_EQ(p.result(), SC_RESULT_STITCH_TOO_SHORT);
}

} // namespace
} // namespace sc::test
