// Record streams through the three conversion exports, as a host calls them: the blocks each record becomes,
// the PF-height level of big-endian streams, the record limits, and the pattern image written back.
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace sc {
namespace {

using test::corner;
using test::end_backtack;
using test::pattern;
using test::pitch;
using test::start_backtack;
using test::zigzag;

using bytes = std::vector<std::uint8_t>;
using record = std::array<std::uint8_t, 8>;
using export_fn = std::uint16_t SC_CALL(sc_stitch_record*, sc_correspondence_record*, sc_block_record*, sc_point*,
                                        sc_pattern_header*, std::uint8_t*, std::uint32_t*);

// One buffer serves both directions: a conversion reads the stream from it and writes the pattern
// image over it, so it must have the size of the largest image, however short the stream is.
constexpr std::size_t image_bytes = SC_IMAGE_CAPACITY;
// The code in byte 1 of a control record, 42. In a big-endian stream byte 2 of such a record is a
// signed change of the level and the record makes no block; in a little-endian stream it becomes
// an ordinary control block.
constexpr std::uint8_t level_change = 0x2A;

enum class order { big, little };

// What the tests need to know of one conversion export. `limit` is the number of the last record
// it reads, counted from 1, so the end record must be among the first `limit` records.
struct stream_kind {
    const char* name;
    export_fn* convert;
    order byte_order;
    int limit;
};
// The rows of a later table hold references to these objects, so they have to outlive every test;
// at namespace scope they do.
const stream_kind be{"big-endian", td_kk2qq_byte, order::big, 4999};
const stream_kind be_20000{"big-endian, 20000 blocks", td_kk2qq_byte_20000Block, order::big, 19999};
const stream_kind le{"little-endian", td_wv2qq_byte, order::little, 1999};

std::uint8_t lo(int v) { return static_cast<std::uint8_t>(v & 0xFF); }
// Masking after the shift gives the two's complement byte of a negative move: -40 is 0xFFD8, so hi
// gives 0xFF and lo gives 0xD8.
std::uint8_t hi(int v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); }

// A record stream written byte by byte, in a buffer large enough for the image that comes back over it.
class stream {
  public:
    // The buffer starts as zeros, so a header field or record that a test does not set reads as 0.
    explicit stream(order o) : order_(o), bytes_(image_bytes) {}

    // Writes at an absolute offset of the stream, without regard to the byte order and without
    // counting as a record. The values must fit in the buffer, as nothing checks the offset.
    stream& at(std::size_t offset, std::initializer_list<std::uint8_t> values) {
        std::copy(values.begin(), values.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
        return *this;
    }
    // A 16-bit field in the stream's byte order.
    std::array<std::uint8_t, 2> word(int v) const {
        // 300 is 0x012C: big-endian it is written 01 2C, little-endian 2C 01.
        return order_ == order::big ? std::array{hi(v), lo(v)} : std::array{lo(v), hi(v)};
    }
    stream& header_word(std::size_t offset, int v) {
        const auto w = word(v);
        return at(offset, {w[0], w[1]});
    }

    // The next record from record 1 on.
    stream& add(const record& r) {
        // Record n lies at 64 + 8 * n, so the first one added is at byte 72. Bytes 64 to 71, the
        // place of a record 0, are left as they are, just as block 0 is the head record in the
        // block buffer.
        std::copy(r.begin(), r.end(), bytes_.begin() + 64 + std::ptrdiff_t{8} * next_);
        ++next_;
        return *this;
    }
    // The moves are taken as int so that callers can write negative ones; `word` keeps their low
    // 16 bits.
    stream& movement(std::uint8_t b0, std::uint8_t b1, std::uint8_t speed, std::uint8_t pitch, int dx, int dy) {
        const auto x = word(dx);
        const auto y = word(dy);
        return add({b0, b1, speed, pitch, x[0], x[1], y[0], y[1]});
    }
    // `p2` is byte 2 of the record. For a level change it is read as a signed byte, so 0xF6 means
    // -10.
    stream& control(std::uint8_t code, std::uint8_t p2 = 0) { return add({1, code, p2, 0, 0, 0, 0, 0}); }
    stream& end(std::uint8_t code = SC_CODE_END_OF_PATTERN) { return control(code); }

    std::uint8_t* data() { return bytes_.data(); }
    const bytes& content() const { return bytes_; }
    // The number of records added so far, an end record included; it is also the number of the
    // last one.
    int records() const { return next_ - 1; }

  private:
    order order_;
    bytes bytes_;
    int next_ = 1;
};

// The record that a host writes for one block of the library's (its attributes are not carried).
record record_of(const sc_block_record& b, const stream& s, order o) {
    // Bytes that no branch below sets stay 0. Head and code have the same place in a record and in
    // a block.
    record r{b.head, b.code};
    const auto put_word = [&](std::size_t at, int v) {
        const auto w = s.word(v);
        r[at] = w[0];
        r[at + 1] = w[1];
    };
    if (b.head >= SC_BLOCK_MOVEMENT) {
        r[2] = static_cast<std::uint8_t>(b.body.movement.speed);
        r[3] = b.body.movement.pitch;
        put_word(4, b.body.movement.dx);
        put_word(6, b.body.movement.dy);
    } else if (b.code == 28) {
        r[2] = b.body.function.p1;
        // The second parameter of code 28 sits in byte 4 of a big-endian record but in byte 3 of a
        // little-endian one. In the wrong byte it would be lost, because the conversion reads just
        // the one that belongs to the stream's kind.
        r[o == order::big ? 4 : 3] = b.body.function.p2;
    } else if (b.code == SC_CONTROL_SHAPE_TRAILER) {
        // The offset width is the one 16-bit field of a trailer and the one that needs the
        // stream's order; bytes 4 to 7 are carried one by one in both kinds.
        put_word(2, b.body.trailer.offset_width);
        std::memcpy(&r[4], &b.body.trailer.passes, 4);
    } else {
        std::memcpy(&r[2], &b.body, 2); // codes 29 and the back-tacks; nothing for the rest
    }
    return r;
}

// The image header is little-endian whatever the order of the stream was, so the checks put its
// fields together byte by byte instead of using `word`.
std::uint16_t u16_at(const bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }
std::uint32_t u32_at(const bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(u16_at(b, at)) | static_cast<std::uint32_t>(u16_at(b, at + 2)) << 16;
}
// Takes exactly `n` characters, zero bytes included, so an expected string has to be built with
// its length too.
std::string text_at(const bytes& b, std::size_t at, std::size_t n) {
    return {b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n)};
}
bytes block_bytes(pattern& p, int n) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(&p.block_at(n));
    return {first, first + 16};
}
// The caller must see to it that `at + n` stays within the image; memcmp does not check.
bool same_bytes(const bytes& image, std::size_t at, const void* buffer, std::size_t n) {
    return std::memcmp(image.data() + at, buffer, n) == 0;
}

// The outcome of one call. `image` is a copy of the whole buffer, not cut off at `length`, so
// after a failure it can be compared with the complete stream.
struct converted {
    std::uint16_t result;
    std::uint32_t length;
    bytes image;
};
converted convert(pattern& p, const stream_kind& kind, stream& s) {
    // A start value that stands out shows whether the export wrote the length: the tests of
    // failing calls expect to find it unchanged.
    std::uint32_t length = 0xDEADBEEF;
    // The export works on the buffer of `s` itself. After a success the records are overwritten by
    // the image, so a test that needs the stream afterwards has to copy it first.
    const std::uint16_t result = p.call(kind.convert, s.data(), &length);
    return {result, length, s.content()};
}

TEST(RecordStream, AnEndRecordAloneGivesTheSmallestImageWithTheStreamHeader) {
    pattern p;
    stream s(order::big);
    // Three characters of the name are carried, behind a "0"; the 0x77 in byte 3 must not turn up
    // in the image.
    s.at(0, {'A', 'B', 'C', 0x77}).at(6, {0x5A});
    // Four big-endian 32-bit words. The image holds them at the same offsets with their bytes
    // reversed, the last two with the top bit set.
    s.at(16, {0x01, 0x02, 0x03, 0x04, 0, 0, 0, 9, 0x80, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE});
    // The eight characters at byte 32 move to byte 64, since the image has a text of its own at
    // 32. The word at 42 stays in place, and the 0x99 bytes at 44 must give way to the stitch
    // count.
    s.at(32, {'q', 'u', 'a', 'l', 'i', 't', 'y', '!'}).header_word(42, 0x1234).at(44, {0x99, 0x99});
    s.end();
    const converted c = convert(p, be, s);

    ASSERT_EQ(c.result, 0);
    EXPECT_EQ(p.block_count(), 2);
    EXPECT_EQ(block_bytes(p, 1), (bytes{1, 31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(p.sewn(), "end");
    // The header, then two blocks of 16 bytes, then one stitch with 4 bytes of owner and 16 of
    // record: 132 bytes.
    EXPECT_EQ(c.length, 80u + 32u + 20u);

    const bytes& h = c.image;
    EXPECT_EQ(text_at(h, 0, 4), "0ABC");
    EXPECT_EQ(u32_at(h, 4), 32u);
    EXPECT_EQ(u32_at(h, 8), 16u);
    EXPECT_EQ(h[12], 0x5A);
    EXPECT_EQ(h[13], 0x60);
    EXPECT_EQ(u32_at(h, 16), 0x01020304u);
    EXPECT_EQ(u32_at(h, 20), 9u);
    EXPECT_EQ(u32_at(h, 24), 0x80000000u);
    EXPECT_EQ(u32_at(h, 28), 0xFFFFFFFEu);
    EXPECT_EQ(text_at(h, 32, 8), "0_01_00_");
    EXPECT_EQ(u16_at(h, 42), 0x1234);
    EXPECT_EQ(u16_at(h, 44), 1);
    EXPECT_EQ(text_at(h, 60, 4), "DLLQ");
    EXPECT_EQ(text_at(h, 64, 8), "quality!");
    // Bytes 72 to 79 held record 1 of the stream, whose first byte was 1. Finding 0 at 72 shows
    // that the image header was cleared there and not laid over the old records.
    for (const std::size_t zero : std::initializer_list<std::size_t>{14, 15, 40, 41, 46, 47, 48, 49, 50, 51,
                                                                     52, 53, 54, 55, 56, 57, 58, 59, 72, 79})
        EXPECT_EQ(h[zero], 0) << "image byte " << zero;
    // The blocks, the owner of the end record and the end record itself.
    EXPECT_TRUE(same_bytes(h, 80, &p.block_at(0), 32));
    // The parts follow each other without gaps: the blocks end at 80 + 32 = 112, and the single
    // owner of 4 bytes at 116.
    EXPECT_TRUE(same_bytes(h, 112, &p.owner_at(0), 4));
    EXPECT_TRUE(same_bytes(h, 116, &p.stitch_at(0), 16));
}

// The number is written as decimal text, cut to three characters and closed by a zero byte: 4567
// gives "456" and -1000 gives "-10".
TEST(RecordStream, ALittleEndianStreamNamesItselfByTheTextOfItsNumber) {
    struct row {
        int number;
        // Built from a pointer and a length of 4 in the rows, because a string made from the
        // literal alone would end at its first zero byte and could not equal the four bytes of the
        // image.
        std::string identification;
    };
    const row rows[] = {
        {7, std::string("7\0\0\0", 4)}, {123, std::string("123\0", 4)},   {4567, std::string("456\0", 4)},
        {-5, std::string("-5\0\0", 4)}, {-1000, std::string("-10\0", 4)}, {-32768, std::string("-32\0", 4)},
        {0, std::string("0\0\0\0", 4)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.number);
        pattern p;
        stream s(order::little);
        // The 'x' in byte 2 must not reach the identification, which comes from the word at 0
        // alone.
        s.header_word(0, r.number).at(2, {'x'}).at(6, {0x42});
        // Here the header words at 16 and 20 are 16 bits wide and become 32 bits in the image. The
        // 0xEE bytes lie where the big-endian header has the rest of its 32-bit words; if they
        // were read, -2 would not come out as 0xFFFFFFFE, nor the word at 24 as 0.
        s.header_word(16, -2).at(18, {0xEE, 0xEE}).header_word(20, 300).at(24, {0xEE, 0xEE, 0xEE, 0xEE});
        s.header_word(42, -3).end();
        const converted c = convert(p, le, s);
        ASSERT_EQ(c.result, 0);
        EXPECT_EQ(text_at(c.image, 0, 4), r.identification);
        EXPECT_EQ(c.image[12], 0x42);
        EXPECT_EQ(u32_at(c.image, 16), 0xFFFFFFFEu); // widened with its sign
        EXPECT_EQ(u32_at(c.image, 20), 300u);
        EXPECT_EQ(u32_at(c.image, 24), 0u);
        EXPECT_EQ(u32_at(c.image, 28), 0u);
        EXPECT_EQ(u16_at(c.image, 42), 0xFFFD);
    }
}

// Each row is a stream of one record and an end record. The filler bytes in the input show which
// bytes a kind of record gives up, since all that it does not keep must be 0 in the block.
TEST(RecordStream, EachRecordBecomesItsBlockInTheLibrarysByteOrder) {
    struct row {
        const char* what;
        const stream_kind& kind;
        record in;
        bytes block; // bytes 0-7; bytes 8-15 are zero
    };
    const row rows[] = {
        {"a movement record's moves are swapped",
         be,
         {0xC8, 0x01, 0x20, 0x19, 0x01, 0x2C, 0xFF, 0x38},
         {0xC8, 0x01, 0x20, 0x19, 0x2C, 0x01, 0x38, 0xFF}},
        {"and kept in a little-endian stream",
         le,
         {0xC8, 0x01, 0x20, 0x19, 0x2C, 0x01, 0x38, 0xFF},
         {0xC8, 0x01, 0x20, 0x19, 0x2C, 0x01, 0x38, 0xFF}},
        {"code 28 takes its second parameter from byte 4",
         be,
         {1, 28, 5, 9, 7, 0xAA, 0xBB, 0xCC},
         {1, 28, 5, 0, 7, 0, 0, 0}},
        {"or, little-endian, from byte 3", le, {1, 28, 5, 9, 7, 0xAA, 0xBB, 0xCC}, {1, 28, 5, 0, 9, 0, 0, 0}},
        {"code 29 keeps bytes 0-3", be, {1, 29, 3, 4, 5, 6, 7, 8}, {1, 29, 3, 4, 0, 0, 0, 0}},
        {"a start back-tack keeps bytes 0-3", le, {1, 0x24, 4, 2, 9, 9, 9, 9}, {1, 0x24, 4, 2, 0, 0, 0, 0}},
        {"an overlap keeps bytes 0-3", be, {1, 0x26, 6, 3, 9, 9, 9, 9}, {1, 0x26, 6, 3, 0, 0, 0, 0}},
        {"a trailer's offset width is swapped",
         be,
         {1, 0x20, 0x12, 0x34, 1, 2, 3, 4},
         {1, 0x20, 0x34, 0x12, 1, 2, 3, 4}},
        {"and kept in a little-endian stream",
         le,
         {1, 0x20, 0x12, 0x34, 1, 2, 3, 4},
         {1, 0x20, 0x12, 0x34, 1, 2, 3, 4}},
        {"code 25 loses its parameters", be, {1, 25, 3, 7, 1, 1, 1, 1}, {1, 25, 0, 0, 0, 0, 0, 0}},
        {"a little-endian code 42 is a control block",
         le,
         {1, level_change, 0xF6, 5, 1, 1, 1, 1},
         {1, level_change, 0, 0, 0, 0, 0, 0}},
        {"any class byte below 0x80 is a control record", be, {0x7F, 2, 3, 4, 5, 6, 7, 8}, {0x7F, 2, 0, 0, 0, 0, 0, 0}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        pattern p;
        stream s(r.kind.byte_order);
        s.add(r.in).end();
        (void)convert(p, r.kind, s); // some records alone cannot be sewn; their blocks are made all the same
        bytes expected = r.block;
        // The resize fills bytes 8 to 15 with zeros, so the comparison also proves that the
        // conversion leaves no attributes in the block.
        expected.resize(16);
        EXPECT_EQ(block_bytes(p, 1), expected);
        // The end record in block 2 shows that the record before it made exactly one block.
        EXPECT_EQ(block_bytes(p, 2), (bytes{1, 31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    }
}

// A change adds its signed byte to a running sum. The new level goes to the last movement block
// before it, whatever its head, and from there back through the blocks directly before that have
// head 0x80 and an attribute other than 0. A block stores the sum held to -127 to 127, but the sum
// itself goes on unclamped: -5 - 128 = -133 is stored as -127, and adding 127 then gives -6, not
// 0.
TEST(RecordStream, TheLevelOfABigEndianStreamReachesBackToTheLastMovementBlock) {
    // The level (sum) after each change, and the PF height each block ends with.
    pattern p;
    stream s(order::big);
    s.control(level_change, 5)           // 5, before any movement block: only the level moves
        .movement(0xC8, 1, 0, 20, 10, 0) // 1: 5; it is no point block of 0x80, so it is not reached back to
        .movement(0x80, 1, 0, 20, 10, 0) // 2, 3: reached back to, -5
        .movement(0x80, 2, 0, 20, 10, 0)
        .movement(0xC8, 0, 0, 20, 10, 0) // 4: the last movement block, -5
        .control(level_change, 0xF6)     // -5
        .control(2)                      // 5
        .movement(0xC8, 0, 0, 20, 10, 0) // 6: -5, then -127
        .control(level_change, 0x80)     // -133
        .movement(0xC8, 0, 0, 20, 10, 0) // 7: -127
        .movement(0xC8, 0, 0, 20, 10, 0) // 8: -127, then -6: the sum kept its full value
        .control(level_change, 127)      // -6
        .movement(0xC8, 0, 0, 20, 10, 0) // 9: -6, then 121, then 127
        .control(level_change, 127)      // 121
        .control(level_change, 20)       // 141
        .movement(0x80, 0, 0, 20, 10, 0) // 10: 127, then 111
        .control(level_change, 0xE2)     // 111
        .movement(0xC8, 0, 0, 20, 10, 0) // 11: 111
        .end();
    (void)convert(p, be, s);
    // Indexed by block number, with an unused 0 for the head record. 0xFB is -5, 0x81 is -127 and
    // 0xFA is -6. Block 5 is the code 2, which gets no level although the level passes over it.
    const std::uint8_t expected[] = {0, 5, 0xFB, 0xFB, 0xFB, 0, 0x81, 0x81, 0xFA, 127, 111, 111};
    for (int k = 1; k <= 11; ++k)
        EXPECT_EQ(p.block_at(k).body.movement.quality.pf_height, expected[k]) << "block " << k;
    // Nineteen records and an end record end up in block 12 because the changes make no blocks.
    EXPECT_EQ(p.block_at(12).code, 31);

    // A change just before the end record reaches back all the same.
    pattern q;
    stream t(order::big);
    // The walk back has to skip the code 2 to find block 3, and then takes in blocks 2 and 1,
    // which are 0x80 blocks with attributes 1 and 2.
    t.movement(0x80, 1, 0, 20, 10, 0).movement(0x80, 2, 0, 20, 10, 0).movement(0xC8, 0, 0, 20, 10, 0).control(2);
    (void)convert(q, be, t.control(level_change, 9).end());
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(q.block_at(k).body.movement.quality.pf_height, 9) << "block " << k;
    EXPECT_EQ(q.block_at(4).code, 2);
}

// The level as the walk back from every change gives it, written out step by step.
std::vector<std::uint8_t> levels_walked_back(const bytes& s, int limit) {
    // The three lists are indexed by block number, and their first entry stands for the head
    // record. It is the stop for both walks below, which end at index 0.
    std::vector<std::uint8_t> head(1);
    std::vector<std::uint8_t> attribute(1);
    std::vector<std::uint8_t> level(1);
    int sum = 0;
    const auto clamped = [&] {
        return static_cast<std::uint8_t>(static_cast<std::int8_t>(std::clamp(sum, -127, 127)));
    };
    // Reads all records up to the limit and does not look for an end code, so it is valid just for
    // streams without one.
    for (int i = 1; i <= limit; ++i) {
        const std::uint8_t* r = &s[64 + std::size_t{8} * static_cast<std::size_t>(i)];
        if (r[0] < 0x80 && r[1] == level_change) {
            // The sum is kept in 16 bits, so one that leaves their range wraps round; clamping
            // happens where a level is stored, not here.
            sum = static_cast<std::int16_t>(sum + static_cast<std::int8_t>(r[2]));
            // Looks for the last movement block, passing over the control blocks behind it.
            int m = static_cast<int>(head.size()) - 1;
            while (m > 0 && head[static_cast<std::size_t>(m)] < 0x80) --m;
            // With no movement block so far the change still counts in the sum, and the next
            // movement block starts with it.
            if (m == 0) continue;
            level[static_cast<std::size_t>(m)] = clamped();
            // Stops at the first block that is a control block, has another head or has attribute
            // 0. That block keeps its level, and so do all before it.
            for (int j = m - 1;
                 j > 0 && head[static_cast<std::size_t>(j)] == 0x80 && attribute[static_cast<std::size_t>(j)] != 0; --j)
                level[static_cast<std::size_t>(j)] = clamped();
            continue;
        }
        head.push_back(r[0]);
        attribute.push_back(r[1] & 7);
        // A movement block starts with the level of its moment; a later change may replace it.
        // Control blocks have 0 and keep it.
        level.push_back(r[0] >= 0x80 ? clamped() : 0);
    }
    return level;
}

TEST(RecordStream, LongRunsOfPointsAndChangesGetTheLevelTheWalkBackGives) {
    // Streams without an end record leave the blocks as converted: runs of 0x80 point blocks, breaks,
    // and many changes, against the walk written out in full.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        pattern p;
        stream s(order::big);
        while (s.records() < be.limit) {
            // Of sixteen picks six give 0x80 blocks with attribute 0 to 2, two give a movement
            // block with a random head, five a change and three another control record. That makes
            // runs long enough to walk back through, with breaks of each kind between them.
            const auto pick = random() % 16;
            const auto byte = [&] { return static_cast<std::uint8_t>(random()); };
            if (pick < 6)
                s.movement(0x80, static_cast<std::uint8_t>(random() % 3), 0, 10, 1, 0);
            else if (pick < 8)
                s.movement(static_cast<std::uint8_t>(0x80 | byte()), byte(), 0, 10, 1, 0);
            else if (pick < 13)
                s.control(level_change, byte());
            else
                s.control(static_cast<std::uint8_t>(random() % 29)); // never an end code
        }
        // 51 is the answer when no end record lies within the limit. The test depends on it: a
        // successful call would have put the image over the records that are read next.
        ASSERT_EQ(convert(p, be, s).result, 51);
        const auto expected = levels_walked_back(s.content(), be.limit);
        // Control blocks are read through the movement body as well; their byte at that place must
        // have stayed 0.
        for (std::size_t k = 1; k < expected.size(); ++k)
            ASSERT_EQ(p.block_at(static_cast<int>(k)).body.movement.quality.pf_height, expected[k]) << "block " << k;
    }
}

TEST(RecordStream, AnEndRecordMustLieWithinTheLimitOfTheKind) {
    for (const stream_kind* kind : {&be, &be_20000, &le}) {
        SCOPED_TRACE(kind->name);
        // The last record the limit allows may end the stream.
        {
            pattern p;
            stream s(kind->byte_order);
            while (s.records() < kind->limit - 1) s.movement(0xC4, 0, 0, 0, 1, 0);
            // The end record is record number `limit`. With the head record that makes `limit` + 1
            // blocks, and each 0xC4 record gives one stitch, so with the end there are `limit`
            // stitch records. For a limit of 4999 the image is 80 + 80000 + 99980 = 180060 bytes
            // long.
            const converted c = convert(p, *kind, s.end());
            EXPECT_EQ(c.result, 0);
            EXPECT_EQ(p.block_count(), kind->limit + 1);
            EXPECT_EQ(p.stitch_count(), kind->limit);
            EXPECT_EQ(c.length, 80u + 16u * static_cast<std::uint32_t>(kind->limit + 1) +
                                    20u * static_cast<std::uint32_t>(kind->limit));
        }
        // One record more: the end record lies beyond the limit and is never read.
        pattern p;
        // A mark in the header that a successful call would replace by the block count; it must
        // survive the refusal.
        p.header().block_count = 77;
        stream s(kind->byte_order);
        while (s.records() < kind->limit) s.movement(0xC4, 0, 0, 0, 1, 0);
        s.end();
        // The copy has to be taken before the call, which works on the buffer itself.
        const bytes before = s.content();
        const converted c = convert(p, *kind, s);
        EXPECT_EQ(c.result, 51);
        EXPECT_EQ(c.length, 0xDEADBEEF);
        EXPECT_TRUE(c.image == before);
        EXPECT_EQ(p.header().block_count, 77);
        EXPECT_EQ(p.block_at(kind->limit).head, 0xC4); // the records converted stay
        // With the limit of 19999 the next index is 20000, one past the end of the block buffer,
        // so there is no block to look at.
        if (kind->limit + 1 < SC_BLOCK_CAPACITY) {
            EXPECT_EQ(p.block_at(kind->limit + 1).head, 0);
        }
    }
}

TEST(RecordStream, TheImageHeaderSummarisesTheStitchList) {
    // Stitch list: feed -40,-30 | code 6 | 4 x 25,0 s1 | code 7 | 70,70 | feed 10,0 | code 6 | 0,-50 | end.
    // The needle goes to -40,-30, 60,-30, 130,40, 140,40 and 140,-10.
    pattern p;
    stream s(order::big);
    s.movement(0x88, 0, 0, 120, -40, -30)
        .control(6)
        .movement(0xC8, 0, 0x20, 25, 100, 0)
        .control(7)
        .movement(0xC4, 0, 0, 0, 70, 70)
        .movement(0x88, 0, 0, 120, 10, 0)
        .control(6)
        .movement(0xC8, 0, 0, 50, 0, -50)
        .end();
    const converted c = convert(p, be, s);
    ASSERT_EQ(c.result, 0);
    ASSERT_EQ(p.sewn(), "feed -40,-30 | code 6 | 4 x 25,0 s1 | code 7 | 70,70 | feed 10,0 | code 6 | 0,-50 | end");

    const bytes& h = c.image;
    EXPECT_EQ(u32_at(h, 4), 10u * 16u);
    EXPECT_EQ(u32_at(h, 8), 12u * 16u);
    // An index into the stitch list counted from 0: the feed is 0, the first code 6 is 1, the four
    // stitches are 2 to 5, code 7 is 6, the stitch 7, the feed 8 and the second code 6 is 9.
    EXPECT_EQ(u16_at(h, 40), 9);  // the last code 6
    EXPECT_EQ(u16_at(h, 44), 12); // stitches
    EXPECT_EQ(u16_at(h, 46), 7);  // six stitches and a code 7
    // The longest stitch, cut down to a whole number and not rounded.
    EXPECT_EQ(u16_at(h, 48), 98); // 70,70 is 98.99 long
    // The box of the needle's path in the order largest x, smallest x, largest y, smallest y. The
    // fields are signed, hence the casts.
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(h, 52)), 140);
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(h, 54)), -40);
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(h, 56)), 40);
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(h, 58)), -30);

    ASSERT_EQ(c.length, 80u + 10u * 16u + 12u * 20u);
    EXPECT_TRUE(same_bytes(h, 80, &p.block_at(0), std::size_t{10} * 16));
    // The ten blocks take 160 bytes, so the owners start at 240; twelve owners take 48 more, so
    // the stitches start at 288.
    EXPECT_TRUE(same_bytes(h, 80 + 160, &p.owner_at(0), std::size_t{12} * 4));
    EXPECT_TRUE(same_bytes(h, 80 + 160 + 48, &p.stitch_at(0), std::size_t{12} * 16));
}

TEST(RecordStream, TheSummaryCoversOnlyTheRecordsTheImageCarries) {
    // Regeneration ends the stitch list at the code 8; the second line's stitches stay behind the count.
    pattern p;
    stream s(order::big);
    s.movement(0xC8, 0, 0, 25, 100, 0).control(8).movement(0xC8, 0, 0, 25, 0, 100).end();
    const converted c = convert(p, be, s);
    ASSERT_EQ(c.result, 0);
    ASSERT_EQ(p.sewn(), "4 x 25,0 | code 8");
    EXPECT_EQ(u16_at(c.image, 44), 5);
    EXPECT_EQ(u16_at(c.image, 46), 4);
    EXPECT_EQ(u16_at(c.image, 52), 100);
    // The second line would raise the largest y to 100 if its leftover stitches were counted.
    EXPECT_EQ(u16_at(c.image, 56), 0);
    // All five blocks are in the image, the line and the end block behind the code 8 too, but just
    // five stitch records: 80 + 80 + 100 = 260 bytes.
    EXPECT_EQ(c.length, 80u + 5u * 16u + 5u * 20u);
}

TEST(RecordStream, ABoxOfAPathThatStaysPositiveStillHoldsTheOrigin) {
    pattern p;
    stream s(order::little);
    s.movement(0x88, 0, 0, 120, 30, 20).movement(0xC8, 0, 0, 50, 50, 0).end();
    const converted c = convert(p, le, s);
    ASSERT_EQ(c.result, 0);
    EXPECT_EQ(u16_at(c.image, 40), 0); // no code 6
    EXPECT_EQ(u16_at(c.image, 52), 80);
    // The path runs from x = 30 to 80, yet the smallest x is 0 because the box starts from the
    // origin and not from the first point reached.
    EXPECT_EQ(u16_at(c.image, 54), 0);
    EXPECT_EQ(u16_at(c.image, 56), 20);
    EXPECT_EQ(u16_at(c.image, 58), 0);
}

TEST(RecordStream, AFailedRegenerationLeavesTheStreamAndTheLengthUnwritten) {
    // Eleven lines of 2000 at pitch 1 need 22000 stitches: the stitch list is full.
    pattern p;
    stream s(order::big);
    for (int i = 0; i < 11; ++i) s.movement(0xC8, 0, 0, 1, 2000, 0);
    s.end();
    // The records are converted before the regeneration fails, so this comparison shows that the
    // image is not begun until the stitches are known to fit.
    const bytes before = s.content();
    const converted c = convert(p, be, s);
    EXPECT_EQ(c.result, 55);
    EXPECT_EQ(c.length, 0xDEADBEEF);
    EXPECT_TRUE(c.image == before);
}

TEST(RecordStream, TheImageIsTakenBeforeTheEndBlockIsAppended) {
    pattern p;
    stream s(order::big);
    s.movement(0xC8, 0, 0, 25, 100, 0).end(30);
    const converted c = convert(p, be, s);
    ASSERT_EQ(c.result, 0);
    EXPECT_EQ(u32_at(c.image, 4), 3u * 16u); // slots 0, the line and code 30
    // The buffer has one block more than the image: the code 31 that closes a pattern ended by
    // code 30.
    EXPECT_EQ(p.block_count(), 4);
    EXPECT_EQ(p.block_at(3).code, 31);
    const std::size_t stitches = u16_at(c.image, 44);
    // The offset skips the header, three blocks, all owners and all stitch records but the last.
    // With five records that is 80 + 48 + 20 + 64 = 212.
    EXPECT_EQ(c.image[80 + 48 + stitches * 4 + (stitches - 1) * 16], 30); // the image's last record
}

TEST(RecordStream, AStreamOfAPatternSewsAsThePatternAndItsImageAsItsBlocks) {
    pattern original;
    original.feed(20, 10)
        .line(90, 0, pitch(30), start_backtack(4, 2), end_backtack(2, 3))
        .function(2)
        .feed(-40, 60)
        .arc({60, 30}, {60, -30}, pitch(8), zigzag{2, 10, 6})
        .function(28, 3, 9)
        .function(29, 2)
        .smooth_curve({{100, 40}, {80, -60}, {50, 90, corner}, {-40, 30}}, pitch(10))
        .end();
    ASSERT_EQ(original.result(), 0);

    for (const stream_kind* kind : {&be, &be_20000, &le}) {
        SCOPED_TRACE(kind->name);
        stream s(kind->byte_order);
        // Block 0 is left out, as the records of a stream are numbered from 1 and the conversion
        // supplies the head record itself. The loop includes the end block, which becomes the end
        // record.
        for (int k = 1; k < original.block_count(); ++k) s.add(record_of(original.block_at(k), s, kind->byte_order));
        pattern p;
        const converted c = convert(p, *kind, s);
        ASSERT_EQ(c.result, 0);
        EXPECT_EQ(p.sewn(), original.sewn());
        EXPECT_EQ(p.owners(), original.owners());

        // The image's blocks, given to the rebuild export, sew the image's stitch list.
        const std::size_t blocks = u32_at(c.image, 4) / 16;
        const std::size_t stitches = u16_at(c.image, 44);
        pattern reloaded;
        // The image's blocks are already in the library's byte order, also after a big-endian
        // stream, so they can be copied as they are. The image's owners and stitches are not
        // copied: `make` has to derive them again for the comparison to mean anything.
        std::memcpy(&reloaded.block_at(0), c.image.data() + 80, blocks * 16);
        reloaded.make();
        ASSERT_EQ(reloaded.result(), 0);
        ASSERT_EQ(static_cast<std::size_t>(reloaded.stitch_count()), stitches);
        EXPECT_TRUE(same_bytes(c.image, 80 + blocks * 16, &reloaded.owner_at(0), stitches * 4));
        EXPECT_TRUE(same_bytes(c.image, 80 + blocks * 16 + stitches * 4, &reloaded.stitch_at(0), stitches * 16));
    }
}

TEST(RecordStream, AnyStreamGetsAResultAndAnImageThatFitsItsLength) {
    // Records of random bytes, and records that look like a pattern's: shapes of every kind with small moves
    // and pitches, and control records of every code, so that many streams are sewn and imaged.
    std::mt19937 random(11);
    const auto byte = [&] { return static_cast<std::uint8_t>(random()); };
    // From -100 to 100.
    const auto small = [&] { return static_cast<int>(random() % 201) - 100; };
    int imaged = 0;
    for (const stream_kind* kind : {&be, &be_20000, &le}) {
        for (int round = 0; round < 150; ++round) {
            SCOPED_TRACE(testing::Message() << kind->name << ", round " << round);
            pattern p;
            stream s(kind->byte_order);
            const int records = 1 + static_cast<int>(random() % 60);
            // Every other round mixes in records like those of a real pattern. Random bytes alone
            // would rarely be sewn, and a refused stream says nothing about the image.
            const bool plausible = round % 2 == 0;
            for (int i = 0; i < records; ++i) {
                record r;
                for (auto& b : r) b = byte();
                if (plausible && random() % 3 != 0) {
                    // Multiples of 4 from 4 to 28, which fill bits 2 to 4 of the head and leave
                    // the movement and stitch bits alone.
                    const auto kind_bits = static_cast<std::uint8_t>(4 * (1 + random() % 7));
                    const auto stitch = static_cast<std::uint8_t>(random() % 4 != 0 ? SC_BLOCK_STITCH : 0);
                    s.movement(static_cast<std::uint8_t>(0x80 | stitch | kind_bits),
                               static_cast<std::uint8_t>(random() % 3), 0, static_cast<std::uint8_t>(1 + random() % 40),
                               small(), small());
                    continue;
                }
                // Makes the record a control record with a random code. A plausible round does it
                // to each record that did not become a movement, the others to about half of
                // theirs.
                if (plausible || random() % 2 == 0) r[0] = 1;
                s.add(r);
            }
            // Guarantees an end within every limit, as there are at most 60 records before it; a
            // random code may end the pattern sooner.
            s.end();
            const converted c = convert(p, *kind, s);
            // Any result code is acceptable here; what is checked is that the call returns and
            // that a success leaves a consistent image.
            if (c.result != 0) continue;
            ++imaged;
            EXPECT_LE(c.length, image_bytes);
            // The header gives the size of the stitch records, 16 bytes each. Each also has an
            // owner of 4 bytes, so the two parts together are 5/4 of that: five records are 80
            // bytes, and 100 with their owners.
            EXPECT_EQ(c.length, 80u + u32_at(c.image, 4) + u32_at(c.image, 8) / 4u * 5u);
        }
    }
    EXPECT_GT(imaged, 10); // the check above is not left without a case
}

} // namespace
} // namespace sc
