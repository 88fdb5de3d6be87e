// The pattern file read-back, on real files: what is read, what is rewritten in place, and the result codes.
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sc {
namespace {

using test::pattern;
using test::pitch;

using bytes = std::vector<std::uint8_t>;

// A file in the temporary directory under a name of its own, removed when the test is done with it.
class temp_file {
  public:
    temp_file() {
        static int made = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("stitchcalc-" + std::to_string(::getpid()) + "-" + std::to_string(made++) + ".pat");
    }
    explicit temp_file(const bytes& content) : temp_file() { write(content); }
    ~temp_file() { std::filesystem::remove(path_); }
    temp_file(const temp_file&) = delete;
    temp_file& operator=(const temp_file&) = delete;
    temp_file(temp_file&&) = delete;
    temp_file& operator=(temp_file&&) = delete;

    void write(const bytes& content) const {
        std::ofstream out(path_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    }
    std::string path() const { return path_.string(); }
    bytes content() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

  private:
    std::filesystem::path path_;
};

void put_u32(bytes& b, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t u32_at(const bytes& b, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
    return v;
}

// A file header whose byte i reads i, with the block byte length at bytes 4-7, then `records` blocks of `p`
// and `trailing` bytes of an older, longer content.
bytes pattern_file(pattern& p, std::uint32_t block_bytes, int records, std::size_t trailing = 0) {
    bytes out(80);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i);
    put_u32(out, 4, block_bytes);
    const auto* blocks = reinterpret_cast<const std::uint8_t*>(&p.block_at(0));
    out.insert(out.end(), blocks, blocks + std::ptrdiff_t{16} * records);
    out.insert(out.end(), trailing, std::uint8_t{0xEE});
    return out;
}

bool same_bytes(const std::uint8_t* file_part, const void* buffer, std::size_t n) {
    return std::memcmp(file_part, buffer, n) == 0;
}

// 3000 blocks: a feed, a line and 2996 single stitches between the head and the end block.
pattern three_thousand_blocks() {
    pattern p;
    p.feed(50, 0).line(100, 0, pitch(25));
    for (int i = 0; i < 2996; ++i) p.stitch(5, i % 2 == 0 ? 3 : -3);
    p.end();
    return p;
}

TEST(FGetUdat, ReadsThePatternBackAndRewritesTheFileInPlace) {
    pattern source = three_thousand_blocks();
    ASSERT_EQ(source.result(), 0);
    ASSERT_EQ(source.block_count(), 3000);
    const int stitches = source.stitch_count(); // the feed, 4 stitches of the line, 2996 single stitches, end
    ASSERT_EQ(stitches, 3002);

    const bytes old = pattern_file(source, 16 * 3000, 3000, 200000);
    temp_file file(old);
    pattern host;
    EXPECT_EQ(host.call(&fGet_Udat, file.path().c_str()), 0);
    EXPECT_EQ(host.sewn(), source.sewn());
    EXPECT_EQ(host.owners(), source.owners());
    EXPECT_EQ(host.block_count(), 3000);
    EXPECT_EQ(host.stitch_count(), stitches);

    const bytes now = file.content();
    ASSERT_EQ(now.size(), old.size()); // not truncated
    EXPECT_EQ(u32_at(now, 4), 16u * 3000);
    EXPECT_EQ(u32_at(now, 8), 16u * 3002);
    EXPECT_EQ(std::string(now.begin() + 60, now.begin() + 64), "DLLQ");
    for (std::size_t i = 0; i < 80; ++i)
        if (i < 4 || (i >= 12 && i < 60) || i >= 64) {
            EXPECT_EQ(now[i], i) << "header byte " << i;
        }
    const std::uint8_t* part = now.data() + 80;
    const std::size_t block_part = std::size_t{3000} * 16;
    const auto records = static_cast<std::size_t>(stitches);
    EXPECT_TRUE(same_bytes(part, &source.block_at(0), block_part));
    part += block_part;
    EXPECT_TRUE(same_bytes(part, &source.owner_at(0), records * 4));
    part += records * 4;
    EXPECT_TRUE(same_bytes(part, &source.stitch_at(0), records * 16));
    part += records * 16;
    // Exactly 16 x blocks + 20 x stitches of new data; the older content behind it stays.
    EXPECT_EQ(part - now.data(), 80 + 16 * 3000 + 20 * stitches);
    EXPECT_TRUE(std::all_of(part, now.data() + now.size(), [](std::uint8_t b) { return b == 0xEE; }));
}

TEST(FGetUdat, AFileThatCannotBeReadOrRebuiltAnswersItsCodeAndStaysUnwritten) {
    pattern small;
    small.feed(50, 0).line(100, 0, pitch(25)).end(); // 4 blocks
    pattern open_curve;
    open_curve.polyline({{100, 0}, {0, 100}}, pitch(20)).function(SC_CODE_END_OF_PATTERN);
    open_curve.block_at(2).code = 1; // the curve's last point is no last point
    bytes short_header = pattern_file(small, 64, 0);
    short_header.pop_back();

    struct row {
        const char* what;
        bool exists;
        bytes content;
        std::uint16_t result;
    };
    const row rows[] = {
        {"no such file", false, {}, SC_RESULT_FILE_OPEN},
        {"a header of 79 bytes", true, short_header, SC_RESULT_FILE_SHORT},
        {"a block length of 8", true, pattern_file(small, 8, 4), SC_RESULT_FILE_NO_BLOCKS},
        {"fewer blocks than the header states", true, pattern_file(small, 16 * 5, 4), SC_RESULT_FILE_SHORT},
        {"more blocks than the buffer holds", true, pattern_file(small, 16 * 20000 + 16, 4),
         SC_RESULT_BLOCK_BUFFER_FULL},
        {"a last curve without its last point", true, pattern_file(open_curve, 16 * 4, 4), SC_RESULT_FAILED},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        temp_file file;
        if (r.exists) file.write(r.content);
        pattern host;
        host.line(0, 30, pitch(10)).end();
        const pattern before = host;
        EXPECT_EQ(host.call(&fGet_Udat, file.path().c_str()), r.result);
        if (r.exists) {
            EXPECT_EQ(file.content(), r.content);
        }
        if (r.result == SC_RESULT_BLOCK_BUFFER_FULL) {
            pattern kept = before;
            EXPECT_TRUE(same_bytes(reinterpret_cast<const std::uint8_t*>(&host.block_at(0)), &kept.block_at(0),
                                   SC_BLOCK_CAPACITY * sizeof(sc_block_record)));
        }
    }
}

TEST(FGetUdat, AnImageOfAStreamSavedAsAFileReadsBackAsTheSamePattern) {
    // A big-endian stream, from record 1 after its 64-byte header: a feed of (20, -10), a line of (90, 0) at pitch 30,
    // code 29 with value 2, a feed of (0, 40), a single stitch of (5, 5) and the end record. Its buffer is the size
    // of the largest image.
    std::vector<std::uint8_t> stream(SC_IMAGE_CAPACITY);
    const std::uint8_t records[][8] = {
        {0x88, 0, 0, 120, 0x00, 20, 0xFF, 0xF6}, {0xC8, 0, 0, 30, 0x00, 90, 0, 0}, {1, 29, 2},
        {0x88, 0, 0, 120, 0, 0, 0x00, 40},       {0xC4, 0, 0, 0, 0, 5, 0, 5},      {1, 31},
    };
    for (std::size_t i = 0; i < std::size(records); ++i) std::memcpy(&stream[64 + 8 * (i + 1)], records[i], 8);
    pattern converted;
    std::uint32_t length = 0;
    ASSERT_EQ(converted.call(&td_kk2qq_byte, stream.data(), &length), 0);
    ASSERT_EQ(converted.sewn(), "feed 20,-10 | 3 x 30,0 | code 29(2) | feed 0,40 | 5,5 | end");
    const bytes image(stream.begin(), stream.begin() + length);

    temp_file file(image);
    pattern host;
    EXPECT_EQ(host.call(&fGet_Udat, file.path().c_str()), 0);
    EXPECT_EQ(host.sewn(), converted.sewn());
    EXPECT_EQ(host.owners(), converted.owners());
    // The image already holds what the rebuild derives, so the file is rewritten as it was.
    EXPECT_EQ(file.content(), image);

    EXPECT_EQ(host.call(&fGet_Udat, static_cast<const char*>(nullptr)), SC_RESULT_FILE_OPEN);
}

// Lets a write that would make a file longer than `limit` bytes fail, as on a full disk, for one scope.
class file_size_limit {
  public:
    explicit file_size_limit(rlim_t limit) : previous_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit lowered = previous_;
        lowered.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~file_size_limit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        (void)std::signal(SIGXFSZ, previous_handler_);
    }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;
    file_size_limit(file_size_limit&&) = delete;
    file_size_limit& operator=(file_size_limit&&) = delete;

  private:
    rlimit previous_{};
    void (*previous_handler_)(int);
};

TEST(FGetUdat, AWriteOrFlushThatCannotGrowTheFileAnswers1003) {
    struct row {
        const char* what{};
        pattern p;
    };
    row rows[] = {
        {"a small pattern, lost when the buffered bytes are flushed",
         pattern{}.feed(50, 0).line(100, 0, pitch(25)).end()},
        {"3000 blocks, whose writes fail on the way", three_thousand_blocks()},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(r.p.result(), 0);
        const int blocks = r.p.block_count();
        const bytes content = pattern_file(r.p, static_cast<std::uint32_t>(16 * blocks), blocks);
        temp_file file(content);
        pattern host;
        {
            const file_size_limit no_growth(content.size());
            host.call(&fGet_Udat, file.path().c_str());
        }
        EXPECT_EQ(host.result(), SC_RESULT_FILE_WRITE);
        EXPECT_EQ(file.content().size(), content.size());
    }
}

} // namespace
} // namespace sc
