// The pattern builder writes the blocks that a host's editor writes, and reads the stitch list back as text.
// These tests hold it to the block layout without calling the library.
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace sc::test {
namespace {

std::array<std::uint8_t, 16> bytes_of(const sc_block_record& b) {
    std::array<std::uint8_t, 16> out{};
    std::memcpy(out.data(), &b, sizeof b);
    return out;
}

using bytes = std::array<std::uint8_t, 16>;

TEST(PatternBuilder, WritesShapeBlocksInReadingOrder) {
    auto p = pattern{}.polyline({{100, 0}, {0, 100, corner}, {-100, 0}}, pitch(20), zigzag{2, 10, 20}, speed{0x20},
                                end_backtack{2, 3}, overlap{4, 1});
    EXPECT_EQ(p.chain(), "f f f t > & .");
    // Stitch, polyline, zigzag; point attributes ordinary, corner, last.
    EXPECT_EQ(bytes_of(p.block_at(1)), (bytes{0xDA, 0x01, 0x20, 20, 100, 0, 0, 0}));
    EXPECT_EQ(bytes_of(p.block_at(2)), (bytes{0xDA, 0x02, 0x20, 20, 0, 0, 100, 0}));
    EXPECT_EQ(bytes_of(p.block_at(3)), (bytes{0xDA, 0x00, 0x20, 20, 0x9C, 0xFF, 0, 0}));
    EXPECT_EQ(bytes_of(p.block_at(4)), (bytes{1, 0x20, 0, 0, 0, 2, 10, 20}));
    EXPECT_EQ(bytes_of(p.block_at(5)), (bytes{1, 0x25, 2, 3}));
    EXPECT_EQ(bytes_of(p.block_at(6)), (bytes{1, 0x26, 4, 1}));
    EXPECT_EQ(p.next_block(), 7);
}

TEST(PatternBuilder, WritesSectionsBacktacksAndControlBlocks) {
    const sc_quality_data q{1, 2, 0x34, 5, 0x06, 7, {8, 9}};
    auto p = pattern{}
                 .line(-8, 300, pitch(30), start_backtack{4, 2}, back_and_forth{4, -8, joined}, quality{q})
                 .line(50, 0, pitch(10), offset{-12}, multiple{0, 0, joined})
                 .line(60, 0, pitch(10), offset{15})
                 .stitch(3, 4, zigzag{0, 5, 5})
                 .arc({10, 10}, {10, -10}, pitch(5))
                 .feed(-200, 7)
                 .function(25, 3, 200)
                 .pending_value(0x1234);
    EXPECT_EQ(p.chain(), "< b t b t b t a t c c feed 25 v .");
    EXPECT_EQ(bytes_of(p.block_at(1)), (bytes{1, 0x24, 4, 2}));
    EXPECT_EQ(bytes_of(p.block_at(2)), (bytes{0xC8, 0x90, 0, 30, 0xF8, 0xFF, 0x2C, 0x01, 1, 2, 0x34, 5, 6, 7, 8, 9}));
    EXPECT_EQ(bytes_of(p.block_at(3)), (bytes{1, 0x20, 0xF8, 0xFF, 4}));
    // The last section option wins; a multiple section keeps its joined flag, an offset section has none.
    EXPECT_EQ(bytes_of(p.block_at(4)), (bytes{0xC8, 0x88, 0, 10, 50}));
    EXPECT_EQ(bytes_of(p.block_at(6)), (bytes{0xC8, 0x18, 0, 10, 60}));
    EXPECT_EQ(bytes_of(p.block_at(7)), (bytes{1, 0x20, 15, 0, 0}));
    // A single stitch has no zigzag bit and no pitch, but its trailer is written as asked.
    EXPECT_EQ(bytes_of(p.block_at(8)), (bytes{0xC4, 0x00, 0, 0, 3, 0, 4, 0}));
    EXPECT_EQ(bytes_of(p.block_at(10)), (bytes{0xD0, 0x01, 0, 5, 10, 0, 10, 0}));
    EXPECT_EQ(bytes_of(p.block_at(11)), (bytes{0xD0, 0x00, 0, 5, 10, 0, 0xF6, 0xFF}));
    EXPECT_EQ(bytes_of(p.block_at(12)), (bytes{0x88, 0, 0, 120, 0x38, 0xFF, 7, 0}));
    EXPECT_EQ(bytes_of(p.block_at(13)), (bytes{1, 25, 3, 0, 200}));
    EXPECT_EQ(bytes_of(p.block_at(14)), (bytes{1, 0x2A, 0x34, 0x12}));
}

std::uint16_t SC_CALL answers_59(sc_stitch_record* /*stitches*/, sc_correspondence_record* /*owners*/,
                                 sc_block_record* /*blocks*/, sc_point* /*points*/, sc_pattern_header* h,
                                 std::uint32_t extra) {
    h->stitch_count = static_cast<std::int16_t>(extra);
    return SC_RESULT_STITCH_TOO_LONG;
}

TEST(PatternBuilder, ShowsTheStitchListAndItsOwners) {
    pattern p;
    const auto put = [&](int n, std::uint8_t code, int value, int dx, int dy, std::uint8_t flags, int owner) {
        sc_stitch_record& r = p.stitch_at(n);
        r.code = code;
        r.value = static_cast<std::uint16_t>(value);
        r.dx = static_cast<std::int16_t>(dx);
        r.dy = static_cast<std::int16_t>(dy);
        p.owner_at(n).flags = flags;
        p.owner_at(n).owner = static_cast<std::uint16_t>(owner);
    };
    for (int n = 0; n < 4; ++n) put(n, 1, 0, 25, 0, 0, 0);
    put(4, 0x21, 0, 3, -4, SC_COPY_START_BACKTACK, 2);
    put(5, 3, 0, 120, 0, SC_COPY_END_OR_OVERLAP, 2);
    put(6, 27, 0, 50, 0, SC_COPY_END_OR_OVERLAP, 2);
    put(7, 2, 0, 0, 0, 0, 3);
    put(8, 25, 3, 200, 0, 0, 4);
    put(9, 29, 1, 0, 0, 0, 5);
    put(10, 31, 0, 0, 0, 0, 5);
    p.header().stitch_count = 11;
    EXPECT_EQ(p.sewn(), "4 x 25,0 | 3,-4 s1 | feed+ 120,0 | feed 50,0 | code 2 | code 25(3,200) | code 29(1) | end");
    EXPECT_EQ(p.owners(), "4 x 0 | s2 | 2 x e2 | 3 | 4 | 2 x 5");

    // A failed call is shown first; the records are those the header counts.
    EXPECT_EQ(p.call(answers_59, std::uint32_t{2}), SC_RESULT_STITCH_TOO_LONG);
    EXPECT_EQ(p.sewn(), "error 59 | 2 x 25,0");
}

TEST(PatternBuilder, SewsThroughTheConversionExport) {
    // A feed of 50 is one feed that ends its run; a line of 100 at pitch 25 is four stitches. Each shape is owned
    // by the block before it, the end code by the line.
    auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25)).end();
    EXPECT_EQ(p.result(), SC_RESULT_OK);
    EXPECT_EQ(p.sewn(), "feed 50,0 | 4 x 25,0 | end");
    EXPECT_EQ(p.owners(), "0 | 4 x 1 | 2");
    EXPECT_EQ(p.chain(), "feed b end");
}

} // namespace
} // namespace sc::test
