// The drawing merge, through its two exports: runs of short stitches become smooth curves, in the block buffer
// or in a big-endian block image.
#include "store/vec.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace sc {
namespace {

using test::pattern;
using test::pitch;

bool is_stitch_block(const sc_block_record& b) { return b.head >= SC_BLOCK_MOVEMENT && (b.head & SC_BLOCK_STITCH); }

// The chain with the point attribute after each stitch block: "e1 e0 b0 end".
std::string points(pattern& p) {
    std::istringstream tokens(p.chain());
    std::string out;
    std::string token;
    for (int n = 1; tokens >> token; ++n) {
        if (is_stitch_block(p.block_at(n))) token += std::to_string(p.block_at(n).code & SC_MOVE_ATTRIBUTE_MASK);
        out += (out.empty() ? "" : " ") + token;
    }
    return out;
}

// Where the needle ends: the sum of the moves of the stitches and feeds.
vec sewn_end(pattern& p) {
    vec sum;
    for (int n = 0; n < p.stitch_count(); ++n) {
        const sc_stitch_record& r = p.stitch_at(n);
        const int c = r.code & SC_STITCH_CODE_MASK;
        if (c == SC_STITCH || c == SC_STITCH_FEED || c == SC_STITCH_FEED_END) sum += vec{r.dx, r.dy};
    }
    return sum;
}

bool same_records(const void* a, const void* b, std::size_t bytes) { return std::memcmp(a, b, bytes) == 0; }

constexpr std::uint16_t raw(std::int16_t internal_code) { return static_cast<std::uint16_t>(internal_code); }

TEST(TkxKdateMerge, RunsOfShortStitchesBecomeOneCurveEndedByAnyOtherBlock) {
    struct row {
        const char* what{};
        pattern p;
        std::int16_t limit{};
        const char* merged{};
        vec end;
    };
    row rows[] = {
        {"stitches of 20 and 25 make a curve, one of 40 stays a line",
         pattern{}.line(20, 0, pitch(10)).line(0, 25, pitch(10)).line(40, 0, pitch(10)).end(),
         30,
         "e1 e0 b0 end",
         {60, 25}},
        {"limit 0 leaves every stitch of some length",
         pattern{}.line(20, 0, pitch(10)).line(0, 25, pitch(10)).end(),
         0,
         "b0 b0 end",
         {20, 25}},
        {"a run of four, the limit itself included",
         pattern{}.line(10, 0, pitch(10)).line(18, 24, pitch(10)).line(5, 10, pitch(10)).line(0, 10, pitch(10)).end(),
         30,
         "e1 e1 e1 e0 end",
         {33, 44}},
        {"a short stitch just before the end block is the curve's last point",
         pattern{}.line(40, 0, pitch(10)).line(20, 0, pitch(10)).end(),
         30,
         "b0 e0 end",
         {60, 0}},
        {"a code 2 ends the run before it",
         pattern{}.line(20, 0, pitch(10)).function(2).line(20, 0, pitch(10)).end(),
         30,
         "e0 2 e0 end",
         {40, 0}},
        {"a short feed ends the run and stays a feed",
         pattern{}.line(20, 0, pitch(10)).feed(10, 0).line(20, 0, pitch(10)).end(),
         30,
         "e0 feed e0 end",
         {50, 0}},
        {"a code 19 between short stitches keeps its words",
         pattern{}.line(20, 0, pitch(10)).code19({1, 2, 3, 4, 5, 6, 7}).line(0, 20, pitch(10)).end(),
         30,
         "e0 19 e0 end",
         {20, 20}},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(r.p.result(), 0);
        pattern original = r.p;
        EXPECT_EQ(r.p.call(&tkx_kdate_merge, r.limit), 0);
        EXPECT_EQ(points(r.p), r.merged);
        // Moves stay, control blocks keep every byte, and the regenerated list still ends where the blocks do.
        for (int n = 1; n < r.p.block_count(); ++n) {
            const sc_block_record& now = r.p.block_at(n);
            const sc_block_record& was = original.block_at(n);
            if (is_stitch_block(now)) {
                EXPECT_EQ(now.body.movement.dx, was.body.movement.dx);
                EXPECT_EQ(now.body.movement.dy, was.body.movement.dy);
            } else {
                EXPECT_TRUE(same_records(&now, &was, sizeof now)) << "block " << n;
            }
        }
        EXPECT_EQ(sewn_end(r.p), r.end);
    }
}

// `n` lines of (10, 0) at pitch 10, each one short stitch.
pattern short_lines(int n) {
    pattern p;
    for (int i = 0; i < n; ++i) p.line(10, 0, pitch(10));
    return p.end();
}

TEST(TkxKdateMerge, ARegenerationThatFailsAnswersItsCodeAndPutsEverythingBack) {
    struct row {
        const char* what{};
        pattern p;
        std::uint16_t result{};
    };
    row rows[] = {
        {"a run of differing pitch", pattern{}.feed(5, 5).line(20, 0, pitch(10)).line(0, 20, pitch(12)).end(),
         raw(-70)},
        {"a run of single stitches, which have no pitch", pattern{}.stitch(10, 0).stitch(0, 10).end(), raw(-52)},
        {"a curve of 301 points", short_lines(301), raw(-44)},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(r.p.result(), 0);
        pattern before = r.p;
        EXPECT_EQ(r.p.call(&tkx_kdate_merge, std::int16_t{30}), r.result);
        EXPECT_EQ(r.p.stitch_count(), before.stitch_count());
        EXPECT_TRUE(same_records(&r.p.block_at(0), &before.block_at(0), SC_BLOCK_CAPACITY * sizeof(sc_block_record)));
        const auto records = static_cast<std::size_t>(before.stitch_count());
        EXPECT_TRUE(same_records(&r.p.stitch_at(0), &before.stitch_at(0), records * sizeof(sc_stitch_record)));
        EXPECT_TRUE(same_records(&r.p.owner_at(0), &before.owner_at(0), records * sizeof(sc_correspondence_record)));
    }
}

TEST(TkxKdateMerge, ACurveOf300PointsIsSewn) {
    pattern p = short_lines(300);
    ASSERT_EQ(p.result(), 0);
    EXPECT_EQ(p.call(&tkx_kdate_merge, std::int16_t{10}), 0);
    EXPECT_EQ(p.block_at(1).head, 0xD4);
    EXPECT_EQ(p.block_at(300).code & SC_MOVE_ATTRIBUTE_MASK, 0);
    EXPECT_EQ(sewn_end(p), (vec{3000, 0}));
}

// A big-endian block image: the header, then records written byte by byte, then bytes the merge must not touch.
using record_bytes = std::array<std::uint8_t, 16>;
constexpr std::uint8_t untouched = 0xEE;

std::vector<std::uint8_t> block_image(const std::vector<record_bytes>& records, std::size_t block_bytes) {
    std::vector<std::uint8_t> image(80 + 16 * records.size() + 64, untouched);
    for (std::size_t i = 0; i < 80; ++i) image[i] = static_cast<std::uint8_t>(i);
    image[4] = static_cast<std::uint8_t>(block_bytes >> 8);
    image[5] = static_cast<std::uint8_t>(block_bytes);
    for (std::size_t n = 0; n < records.size(); ++n) std::memcpy(&image[80 + 16 * n], records[n].data(), 16);
    return image;
}

// Lines of pitch 10 with their moves in big-endian order; head 0xC8 a line, 0xD4 a smooth curve.
constexpr record_bytes head_record{};
constexpr record_bytes line_20_0{0xC8, 0, 0, 10, 0x00, 0x14};
constexpr record_bytes line_0_25{0xC8, 0, 0, 10, 0, 0, 0x00, 0x19};
constexpr record_bytes line_40_0{0xC8, 0, 0, 10, 0x00, 0x28};
constexpr record_bytes end_record{1, 31};

TEST(TkxDxfKdateMerge, MergesTheImagesBlocksAndWritesThemBackInItsOrder) {
    const std::vector<record_bytes> records{head_record, line_20_0, line_0_25, line_40_0, end_record};
    std::vector<std::uint8_t> image = block_image(records, 5 * sizeof(sc_block_record));
    std::vector<std::uint8_t> expected = image;
    expected[80 + 16] = 0xD4; // curve, attribute 1
    expected[80 + 17] = 0x01;
    expected[80 + 32] = 0xD4; // curve, attribute 0

    pattern p;
    EXPECT_EQ(p.call(&tkx_dxf_kdate_merge, image.data(), std::uint16_t{30}), 0);
    EXPECT_EQ(image, expected);
    EXPECT_EQ(sewn_end(p), (vec{60, 25}));
    // The block buffer is left in the image's order too.
    EXPECT_TRUE(same_records(&p.block_at(0), &expected[80], 5 * sizeof(sc_block_record)));
}

TEST(TkxDxfKdateMerge, ReadsOnlyTheImagesOwnBlocksAndWritesNoMoreBack) {
    // 40 bytes: the head, a line of 20 and the first eight bytes of a line of 40, whose attributes are then 0.
    // The host's buffer still holds a longer pattern behind them, which must not be sewn.
    std::vector<std::uint8_t> image = block_image({head_record, line_20_0, line_40_0}, 40);
    std::vector<std::uint8_t> expected = image;
    expected[80 + 16] = 0xD4;

    pattern p;
    p.line(0, 50, pitch(10)).line(0, 50, pitch(10)).line(0, 50, pitch(10)).line(0, 50, pitch(10)).end();
    ASSERT_EQ(p.result(), 0);
    EXPECT_EQ(p.call(&tkx_dxf_kdate_merge, image.data(), std::uint16_t{30}), 0);
    EXPECT_EQ(sewn_end(p), (vec{60, 0}));
    EXPECT_EQ(p.block_count(), 4); // begin ended the pattern in the cleared record after the image's blocks
    EXPECT_EQ(image, expected);
}

TEST(TkxDxfKdateMerge, LimitAboveTheSignedRangeMergesEveryStitch) {
    std::vector<std::uint8_t> image =
        block_image({head_record, line_20_0, line_40_0, end_record}, 4 * sizeof(sc_block_record));
    pattern p;
    EXPECT_EQ(p.call(&tkx_dxf_kdate_merge, image.data(), std::uint16_t{40000}), 0);
    EXPECT_EQ(image[80 + 16], 0xD4);
    EXPECT_EQ(image[80 + 17], 0x01);
    EXPECT_EQ(image[80 + 32], 0xD4);
    EXPECT_EQ(image[80 + 33], 0x00);
}

TEST(TkxDxfKdateMerge, SwapsEachKindOfBlockAndLeavesTheImageAloneOnFailure) {
    // An offset line with its trailer (offset width 300 at bytes 2-3), a code 25 (second parameter at byte 5),
    // a code 29 (bytes kept as they are), then a run of two short stitches of differing pitch, which fails.
    constexpr record_bytes offset_line{0xC8, SC_SECTION_OFFSET, 0, 25, 0x00, 0x64};
    constexpr record_bytes trailer{1, 0x20, 0x01, 0x2C, 1};
    constexpr record_bytes code_25{1, 25, 3, 0, 0, 7};
    constexpr record_bytes code_29{1, 29, 4, 0, 0, 9};
    constexpr record_bytes line_0_20_pitch_12{0xC8, 0, 0, 12, 0, 0, 0x00, 0x14};
    std::vector<std::uint8_t> image =
        block_image({head_record, offset_line, trailer, code_25, code_29, line_20_0, line_0_20_pitch_12, end_record},
                    8 * sizeof(sc_block_record));
    const std::vector<std::uint8_t> original = image;

    pattern p;
    EXPECT_EQ(p.call(&tkx_dxf_kdate_merge, image.data(), std::uint16_t{30}), raw(-70));
    EXPECT_EQ(image, original);
    // The blocks stay as the library read them.
    EXPECT_EQ(p.block_at(1).body.movement.dx, 100);
    EXPECT_EQ(p.block_at(2).body.trailer.offset_width, 300);
    EXPECT_EQ(p.block_at(3).body.function.p1, 3);
    EXPECT_EQ(p.block_at(3).body.function.p2, 7);
    EXPECT_TRUE(same_records(&p.block_at(4), code_29.data(), 16));
    EXPECT_EQ(points(p), "b0 t 25 29 b0 b0 end");
}

} // namespace
} // namespace sc
