// Faults that the fuzz targets found in the exchange with outside data, each kept as the smallest pattern
// that shows it.
#include "support/pattern.hpp"

#include <stitchcalc/stitchcalc.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace sc {
namespace {

using test::pattern;
using test::pitch;

// Two short lines whose moves nearly cancel became a nearly closed curve. The merge sewed it open, while every
// later rebuild closed it first and sewed it otherwise: the merge now closes it as they do.
TEST(FuzzRegressions, MergedCurveIsClosedAsTheNextRebuildClosesIt) {
    auto p = pattern{}.feed(50, 0).line(30, 0, pitch(10)).line(-28, 1, pitch(10)).end();
    ASSERT_EQ(p.call(tkx_kdate_merge, std::int16_t{40}), 0);
    // The sum of the moves, (2, 1), is taken off the last point: (-28, 1) becomes (-30, 0).
    EXPECT_EQ(p.block_at(3).head, SC_BLOCK_MOVEMENT | SC_BLOCK_STITCH | SC_KIND_SMOOTH_CURVE);
    EXPECT_EQ(p.block_at(3).body.movement.dx, -30);
    EXPECT_EQ(p.block_at(3).body.movement.dy, 0);
    const std::string merged = p.sewn();
    p.make();
    EXPECT_EQ(p.sewn(), merged);
}

// A file whose blocks are the head record alone holds no pattern. It was loaded as an empty one and answered
// 0, while every later call refused the buffers it left (nothing is sewn); it is now refused itself.
TEST(FuzzRegressions, PatternFileOfTheHeadRecordAloneHoldsNoBlocks) {
    for (const std::uint32_t block_bytes : {16u, 31u}) {
        SCOPED_TRACE(block_bytes);
        std::vector<unsigned char> content(80 + block_bytes, 0x26);
        std::memset(content.data(), 0, 80);
        std::memcpy(&content[4], &block_bytes, sizeof block_bytes);
        std::string path = (std::filesystem::temp_directory_path() / "stitchcalc-test-XXXXXX").string();
        const int fd = mkstemp(path.data());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(fd);
        pattern p;
        EXPECT_EQ(p.call(fGet_Udat, path.c_str()), SC_RESULT_FILE_NO_BLOCKS);
        (void)std::remove(path.c_str());
    }
}

} // namespace
} // namespace sc
