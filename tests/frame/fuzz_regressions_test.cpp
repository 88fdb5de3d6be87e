// Faults that the fuzz targets found in the operation frame, each kept as the smallest pattern that shows it.
#include "support/pattern.hpp"

#include <stitchcalc/stitchcalc.h>

#include <gtest/gtest.h>

namespace sc {
namespace {

using test::pattern;
using test::pitch;

// Record 0 heads the chain and is never sewn. When it held a curve point, closing nearly closed shapes took
// its move into the sum of the shape that follows and moved that shape's last point, here the lead-in feed,
// so that each rebuild sewed the pattern somewhere else.
TEST(FuzzRegressions, RecordZeroTakesNoPartInClosingShapes) {
    pattern p;
    sc_block_record& head = p.block_at(0);
    head.head = SC_BLOCK_MOVEMENT | SC_BLOCK_STITCH | SC_KIND_SMOOTH_CURVE;
    head.code = 1; // an ordinary point: the shape would run on into block 1
    head.body.movement.pitch = 20;
    head.body.movement.dx = 2;
    p.feed(-1, 0).line(40, 0, pitch(20)).end();
    EXPECT_EQ(p.sewn(), "feed -1,0 | 2 x 20,0 | end");
    p.make();
    EXPECT_EQ(p.sewn(), "feed -1,0 | 2 x 20,0 | end");
}

// A stitch record takes the speed bits of its block into its code byte. A speed byte from outside that held
// other bits too turned the stitches into other codes: 0x32 into code 19 records without a move, 0xFF into
// records of code 0. Only the speed bits are taken now.
TEST(FuzzRegressions, StitchRecordsTakeOnlyTheSpeedBitsOfTheirBlock) {
    struct {
        std::uint8_t speed;
        const char* sewn;
    } const cases[] = {
        {0x32, "feed 10,0 | 3 x 10,0 s1 | end"},
        {0xFF, "feed 10,0 | 3 x 10,0 s3 | end"},
        {0x9F, "feed 10,0 | 3 x 10,0 | end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        auto p = pattern{}.feed(10, 0).line(30, 0, pitch(10), test::speed(c.speed)).end();
        EXPECT_EQ(p.sewn(), c.sewn);
    }
}

} // namespace
} // namespace sc
