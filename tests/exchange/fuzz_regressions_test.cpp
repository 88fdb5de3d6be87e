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

constexpr std::size_t file_header_bytes = 80; // a pattern file begins with the image header
constexpr std::size_t block_length_at = 4;    // where that header gives the byte length of the blocks

// A new temporary file holding `content`; an empty path when it cannot be written.
std::string file_holding(const std::vector<unsigned char>& content) {
    std::string path = (std::filesystem::temp_directory_path() / "stitchcalc-test-XXXXXX").string();
    const int fd = mkstemp(path.data());
    if (fd < 0) return {};
    const bool written = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    close(fd);
    return written ? path : std::string{};
}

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

// A zigzag shape without a trailer of its own sews with the zigzag type and pitch that the shapes before it
// left, which a rebuild starts from header words 12 and 6. The merge started the pitch from where begin's
// rebuild had moved it and left word 12 moved on, so the next rebuild sewed the first shape otherwise.
TEST(FuzzRegressions, MergeSewsTheZigzagAsTheNextRebuildSewsIt) {
    auto p = pattern{}.feed(50, 0).line(30, 0, pitch(10)).line(300, 0, pitch(10), test::zigzag(1, 10, 5)).end();
    p.block_at(2).head |= SC_BLOCK_ZIGZAG; // the first line: zigzag, but no trailer
    p.header().pitch = 10;
    p.header().zigzag_type = 0;
    p.make();
    const std::string rebuilt = p.sewn();
    for (const std::int16_t limit : {std::int16_t{0}, std::int16_t{40}}) {
        SCOPED_TRACE(limit);
        ASSERT_EQ(p.call(tkx_kdate_merge, limit), 0);
        EXPECT_EQ(p.header().zigzag_type, 0);
        if (limit == 0) {
            EXPECT_EQ(p.sewn(), rebuilt);
        }
        const std::string merged = p.sewn();
        p.make();
        EXPECT_EQ(p.sewn(), merged);
    }
}

// A code 2 right behind a code 20 stops a machine that has stopped already. The merge took such a code 2 out of
// the block chain, as an edit does, but then left the host's block buffer as it was, so the next rebuild sewed
// the code 2 that the merge had not: the merge now keeps every block, and sews them all.
TEST(FuzzRegressions, MergeSewsACode2BehindACode20AsTheNextRebuildSewsIt) {
    auto p =
        pattern{}.feed(50, 0).line(30, 0, pitch(10)).function(20).function(2).feed(20, 0).line(30, 0, pitch(10)).end();
    p.make();
    const std::string rebuilt = p.sewn();
    ASSERT_EQ(p.call(tkx_kdate_merge, std::int16_t{0}), 0);
    EXPECT_EQ(p.block_at(4).code, 2);
    EXPECT_EQ(p.sewn(), rebuilt);
    p.make();
    EXPECT_EQ(p.sewn(), rebuilt);
}

// A file whose blocks are the head record alone holds no pattern. It was loaded as an empty one and answered
// 0, while every later call refused the buffers it left (nothing is sewn); it is now refused itself.
TEST(FuzzRegressions, PatternFileOfTheHeadRecordAloneHoldsNoBlocks) {
    for (const std::uint32_t block_bytes : {16u, 31u}) {
        SCOPED_TRACE(block_bytes);
        std::vector<unsigned char> content(file_header_bytes + block_bytes, 0x26);
        std::memset(content.data(), 0, file_header_bytes);
        std::memcpy(&content[block_length_at], &block_bytes, sizeof block_bytes);
        const std::string path = file_holding(content);
        ASSERT_FALSE(path.empty());
        pattern p;
        EXPECT_EQ(p.call(fGet_Udat, path.c_str()), SC_RESULT_FILE_NO_BLOCKS);
        (void)std::remove(path.c_str());
    }
}

// A file holding `count` blocks, the k-th of them block `from(k)` of `blocks`.
template <typename From>
std::vector<unsigned char> file_of_blocks(pattern& blocks, int count, From from) {
    constexpr std::size_t block_bytes = sizeof(sc_block_record);
    std::vector<unsigned char> content(file_header_bytes + block_bytes * static_cast<std::size_t>(count), 0);
    const auto length = static_cast<std::uint32_t>(block_bytes * static_cast<std::size_t>(count));
    std::memcpy(&content[block_length_at], &length, sizeof length);
    for (int k = 0; k < count; ++k)
        std::memcpy(&content[file_header_bytes + block_bytes * static_cast<std::size_t>(k)], &blocks.block_at(from(k)),
                    block_bytes);
    return content;
}

// A file whose blocks stop short of an end block, or run on past one, was sewn as it stood and answered 0,
// while every later call sewed another pattern from the same buffer (up to the first end block, then with a
// code-31 block appended). It is now refused and left as it was; a code-30 end closed by its code-31 block is
// where every call ends, and loads.
TEST(FuzzRegressions, PatternFileThatEndsElsewhereThanLaterCallsIsRefused) {
    auto blocks = pattern{}.feed(50, 0).line(30, 0, pitch(10)).end();
    const int whole = blocks.block_count(); // head, feed, line, end
    // One block short of the end block, and the line again after it.
    for (const int count : {whole - 1, whole + 1}) {
        SCOPED_TRACE(count);
        const auto content = file_of_blocks(blocks, count, [&](int k) { return k < whole ? k : 2; });
        const std::string path = file_holding(content);
        ASSERT_FALSE(path.empty());
        pattern p;
        EXPECT_EQ(p.call(fGet_Udat, path.c_str()), SC_RESULT_FAILED);
        EXPECT_EQ(std::filesystem::file_size(path), content.size()); // not rewritten with the stitch list
        (void)std::remove(path.c_str());
    }
    auto closed_30 = pattern{}.feed(50, 0).line(30, 0, pitch(10)).function(30).end();
    const std::string path = file_holding(file_of_blocks(closed_30, closed_30.block_count(), [](int k) { return k; }));
    ASSERT_FALSE(path.empty());
    pattern p;
    EXPECT_EQ(p.call(fGet_Udat, path.c_str()), 0);
    (void)std::remove(path.c_str());
}

} // namespace
} // namespace sc
