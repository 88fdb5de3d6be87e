/*
 * Calls the two record checks, the stitch-to-block conversion, the overlapping copy and the circle
 * check directly and pins their answers. Each record check fills a table of marks and sums it up
 * in its answer: 0 when no counted mark is set, 0xFFFF otherwise. The fixtures lay out raw record
 * bytes, start the marks as garbage and compare the whole table as text, so a missing mark and an
 * uncleared one both show. One test looks at the buffer binding that the exports share, and resets
 * it at the end because the bound buffers are its own locals.
 */
#include "store/host.hpp"

#include <stitchcalc/stitchcalc.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace sc {
namespace {

constexpr std::uint16_t marks_set = 0xFFFF;

// Bytes that are not listed stay 0, so {1, 9, 0} becomes a whole record of code 9 with zero
// parameters. The list must not be longer than the record, because its own size is the only bound
// on the copy.
sc_block_record record(std::initializer_list<std::uint8_t> bytes) {
    sc_block_record r{};
    std::memcpy(&r, bytes.begin(), bytes.size());
    return r;
}
sc_block_record function(std::uint8_t code, std::uint8_t p1 = 0) { return record({1, code, p1}); }
const sc_block_record stitch = record({0xC8, 0, 0, 20, 50, 0});
const sc_block_record feed = record({0x88, 0, 0, 120, 50, 0});

// The indices of the non-zero marks with their values, as "1:29 3:40".
std::string marked(const std::vector<std::uint16_t>& marks) {
    std::string s;
    // The number printed is the index into marks, so mark 0 takes part as well: left at its
    // starting 0xAAAA it would print as "0:43690".
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (marks[i] != 0) s += (s.empty() ? "" : " ") + std::to_string(i) + ":" + std::to_string(marks[i]);
    return s;
}

// A host's block array for td_QBlockData_chk, with marks that start as garbage.
struct block_array {
    // Needs the full capacity: the check is given no count and reads 19999 records however few
    // were filled in. The remaining records are zero bytes, which must come out unmarked.
    std::vector<sc_block_record> blocks = std::vector<sc_block_record>(SC_BLOCK_CAPACITY);
    sc_pattern_header header{};
    std::vector<std::uint16_t> marks = std::vector<std::uint16_t>(SC_BLOCK_CAPACITY, 0xAAAA);

    explicit block_array(std::initializer_list<sc_block_record> records) {
        std::size_t i = 0;
        for (const sc_block_record& r : records) blocks[i++] = r;
    }
    std::uint16_t check() { return td_QBlockData_chk(blocks.data(), &header, marks.data()); }
};

TEST(TdQBlockDataChk, MarksTheRecordsWhoseCodeMayNotStandThere) {
    struct row {
        const char* what;
        // Brace-initialising the aggregate keeps the list's backing array alive as long as rows.
        // With a constructor taking the list, the array would be gone before the loop reads it.
        std::initializer_list<sc_block_record> blocks;
        std::string marked;
    };
    // Marks count from 1: blocks[0] answers in marks[1]. Byte 1 is judged as a code only where
    // byte 0 says so, hence {0x77, 9} passes although function(9) is refused. For code 28 the
    // parameters 3 and 255 pass, while 2 and 0 are marked.
    const row rows[] = {
        {"the i-th record goes into mark i", {function(9)}, "1:29"},
        {"movements and allowed codes",
         {stitch,
          feed,
          function(0),
          function(2),
          function(8),
          function(11),
          function(13),
          function(19),
          function(20),
          function(25),
          function(27),
          function(29),
          function(30),
          function(31),
          function(0x20),
          function(0x24),
          function(0x25),
          function(0x26),
          record({0xC4, 0, 0, 0, 5, 0}),
          record({0x77, 9})},
         ""},
        {"refused codes",
         {function(9), function(10), function(14), function(18), function(26), function(0x2A)},
         "1:29 2:29 3:29 4:29 5:29 6:29"},
        {"code 28 by its first parameter",
         {function(28, 3), function(28, 2), function(28, 0), function(28, 255)},
         "2:29 3:29"},
        // Whatever the record before: a back-tack, a trailer or a stitch would each lend it another code.
        {"an unknown subcode",
         {function(0x24), function(0x21), function(0x20), function(0x3F), stitch, function(0x2B)},
         "2:29 4:29 6:29"},
    };
    for (const row& r : rows) {
        block_array a(r.blocks);
        EXPECT_EQ(a.check(), r.marked.empty() ? 0 : marks_set) << r.what;
        // An exact match over the whole vector also demands that the check has cleared each mark
        // it did not set, including those of the unused records.
        EXPECT_EQ(marked(a.marks), r.marked) << r.what;
    }
}

TEST(TdQBlockDataChk, ReadsTheFirst19999RecordsOfTheArray) {
    block_array a({});
    // Index 19998 is the 19999th record and the last one read; its mark has index 19999. One
    // record further on, the same code must change neither the marks nor the answer.
    a.blocks[19998] = function(9);
    EXPECT_EQ(a.check(), marks_set);
    EXPECT_EQ(marked(a.marks), "19999:29");

    block_array last({});
    last.blocks[19999] = function(9);
    EXPECT_EQ(last.check(), 0);
    EXPECT_EQ(marked(last.marks), "");
}

// A host's record stream for td_kk2qq_chk: 8-byte records, with block_count saying how many marks count.
struct record_stream {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(std::size_t{5000} * 8);
    sc_pattern_header header{};
    std::vector<std::uint16_t> marks = std::vector<std::uint16_t>(5000, 0xAAAA);

    // Fills the first 3 bytes of each 8-byte record and leaves the other 5 at 0. With block_count
    // at 5000 the whole marks vector counts towards the answer, unless a test lowers it.
    explicit record_stream(std::initializer_list<std::array<std::uint8_t, 3>> records) {
        std::size_t i = 0;
        for (const auto& r : records) std::memcpy(&bytes[8 * i++], r.data(), r.size());
        header.block_count = 5000;
    }
    std::uint16_t check() { return td_kk2qq_chk(bytes.data(), &header, 0xDEADBEEF, marks.data()); }
};
// The change is a signed byte that adds to a running level starting at 0: 0xEC is -20 and takes
// 250 to 230.
constexpr std::array<std::uint8_t, 3> level(std::uint8_t change) { return {1, 0x2A, change}; }

TEST(TdKk2qqChk, MarksRefusedCodesAndALevelOutsideItsRange) {
    struct row {
        const char* what;
        std::initializer_list<std::array<std::uint8_t, 3>> records;
        std::string marked;
    };
    // The level may run from 0 to 240 inclusive, and a record that leaves this range is marked 40
    // while its change still counts. In the second row the levels are -1, 0, 120, 240 and 241, so
    // only the first and last are marked. The code rules differ from the block check: 19 is
    // refused here, and 28 passes with parameter 2.
    const row rows[] = {
        {"levels 100, 200, 250, 230", {level(100), level(100), level(50), level(0xEC)}, "3:40"},
        {"a level below 0, back, and above 240",
         {level(0xFF), level(1), level(120), level(120), level(1)},
         "1:40 5:40"},
        {"code 19 refused, code 28 whatever its parameter",
         {{1, 19, 0}, {1, 28, 1}, {1, 28, 2}, {0xC8, 0, 0}, {0x88, 0, 0}, {1, 31, 0}},
         "1:29"},
        {"refused codes and unknown subcodes",
         {{1, 9, 0}, {1, 0x24, 0}, {1, 0x21, 0}, {1, 0x20, 0}, {1, 0x2F, 0}, {1, 26, 0}},
         "1:29 3:29 5:29 6:29"},
    };
    for (const row& r : rows) {
        record_stream s(r.records);
        EXPECT_EQ(s.check(), r.marked.empty() ? 0 : marks_set) << r.what;
        EXPECT_EQ(marked(s.marks), r.marked) << r.what;
    }
}

TEST(TdKk2qqChk, TheLevelNeverWrapsBackIntoItsRange) {
    record_stream s({});
    // The sum reaches 600 x 127 = 76200, more than 16 bits hold. A 16-bit level would come back
    // into range at record 517, where 65659 wraps to 123.
    for (std::size_t i = 0; i < 600; ++i) std::memcpy(&s.bytes[8 * i], level(127).data(), 3);
    EXPECT_EQ(s.check(), marks_set);
    // Starts at 2 because the first level, 127, is still in range; from 254 on each one is too
    // high.
    for (std::size_t i = 2; i <= 600; ++i) ASSERT_EQ(s.marks[i], 40) << i;
}

TEST(TdKk2qqChk, CountsOnlyTheMarksOfTheStreamsOwnRecords) {
    struct row {
        std::int16_t block_count;
        std::uint16_t result;
    };
    // The refused code 9 sits in record 3, so block_count 3 counts marks 0 to 2 and answers 0,
    // while 4 takes in mark 3. The count affects the answer alone: mark 3 is written even for 0
    // and -5. 32767 lies beyond the 5000 marks that exist.
    const row rows[] = {{0, 0}, {-5, 0}, {3, 0}, {4, marks_set}, {5000, marks_set}, {32767, marks_set}};
    for (const row& r : rows) {
        record_stream s({{1, 0, 0}, {1, 0, 0}, {1, 9, 0}});
        s.header.block_count = r.block_count;
        EXPECT_EQ(s.check(), r.result) << r.block_count;
        EXPECT_EQ(marked(s.marks), "3:29") << r.block_count;
    }
}

TEST(RecordChecks, BindOnlyTheHeaderAndStitchListTheyAreGiven) {
    std::vector<sc_stitch_record> earlier_stitches(SC_STITCH_CAPACITY);
    std::vector<sc_block_record> earlier_blocks(SC_BLOCK_CAPACITY);
    sc_pattern_header earlier_header{};
    store_buffers({earlier_stitches.data(), nullptr, earlier_blocks.data(), nullptr, &earlier_header});
    // A value that differs from the default, so that the comparison below proves the check has put
    // the limit back.
    limits().max_stitch_length = 7;

    block_array a({});
    EXPECT_EQ(a.check(), 0);
    EXPECT_EQ(bound().header, &a.header);
    EXPECT_EQ(bound().stitches, earlier_stitches.data());
    // The check was handed a.blocks, yet the binding must keep the earlier block array.
    EXPECT_EQ(bound().blocks, earlier_blocks.data());
    EXPECT_EQ(limits().max_stitch_length, SC_MAX_STITCH_LENGTH);

    std::vector<sc_stitch_record> stitches(SC_STITCH_CAPACITY);
    std::vector<std::uint16_t> marks(SC_STITCH_CAPACITY);
    sc_pattern_header header{};
    EXPECT_EQ(tkx_codechk(stitches.data(), &header, 0, 10, marks.data()), 0);
    EXPECT_EQ(bound().header, &header);
    EXPECT_EQ(bound().stitches, stitches.data());
    EXPECT_EQ(bound().blocks, earlier_blocks.data());
    // The binding outlives the test while the vectors do not, so the pointers have to be dropped
    // here. The expectations above do not return early, so this line is reached even when one
    // fails.
    store_buffers({});
}

// The 16 bytes of a block.
std::vector<int> bytes_of(const sc_block_record& b) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&b);
    // The braces pick the iterator-pair constructor, since pointers do not convert to int.
    // Widening to int makes a failure print numbers instead of characters.
    return {p, p + sizeof b};
}

TEST(Tkx1ku21k, TurnsOneStitchRecordIntoItsBlock) {
    struct row {
        std::array<std::uint8_t, 16> stitch;
        std::vector<int> block;
    };
    // A move keeps bytes 4 to 7, here 5 and -3, and drops the 9 in byte 2. Code 19 carries over
    // bytes 2 to 15, codes 25 and 28 only bytes 2 and 4, code 29 only byte 2, and 31 none. 0x66
    // gives code 6, its low five bits.
    const row rows[] = {
        {{0x41, 0, 9, 0, 5, 0, 0xFD, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8},
         {0xC4, 0, 0x40, 200, 5, 0, 0xFD, 0xFF, 0, 0, 0, 0, 0, 1, 0, 0}},
        {{0x03, 0, 9, 0, 10, 0, 0xEC, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8},
         {0x88, 0, 0, 120, 10, 0, 0xEC, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{0x7B, 0, 9, 0, 10, 0, 0xEC, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8},
         {0x88, 0, 0, 120, 10, 0, 0xEC, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{0x13, 0xEE, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
         {0x01, 19, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {{0x19, 0, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9}, {0x01, 25, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{0x1C, 0, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9}, {0x01, 28, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{0x1D, 0, 7, 2, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9}, {0x01, 29, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{0x1F, 0, 7, 2, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9}, {0x01, 31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{0x66, 0, 7, 2, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9}, {0x01, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{0x00, 0, 7, 2, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9}, {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const row& r : rows) {
        sc_stitch_record s;
        std::memcpy(&s, r.stitch.data(), sizeof s);
        sc_block_record b;
        // The filler exposes any byte that the conversion leaves unwritten: all 16 have to be set,
        // the zeros too.
        std::memset(&b, 0xAA, sizeof b);
        EXPECT_EQ(tkx_1ku_2_1k(&s, &b), 0);
        EXPECT_EQ(bytes_of(b), r.block) << "code byte " << int{r.stitch[0]};
    }
}

TEST(TkxMemcpy, CopiesOverlappingAreasEitherWay) {
    char text[] = "abcdefgh";
    // The areas overlap with the target above the source. Copying upwards byte by byte would
    // spread the first letter and give "aaaaafgh"; the next call overlaps the other way.
    EXPECT_EQ(tkx_memcpy(text + 1, text, 4), 0);
    EXPECT_STREQ(text, "aabcdfgh");
    EXPECT_EQ(tkx_memcpy(text, text + 2, 5), 0);
    EXPECT_STREQ(text, "bcdfgfgh");
    EXPECT_EQ(tkx_memcpy(nullptr, nullptr, 0), 0);
    EXPECT_EQ(td_kk2vv_byte(1, 2, 3, 4, 5, 6, 7, 8), 0);
}

TEST(Tdarcrck, AcceptsACircleThroughTheOriginOfAtLeastTheMinimumRadius) {
    struct row {
        std::int16_t x1, y1, x2, y2, minimum;
        std::uint16_t result;
    };
    // Both points are measured from the origin, the third point of the circle. A radius of 70.7
    // passes a minimum of 70 and fails 71, so it must not be rounded up before the comparison. A
    // negative minimum excludes nothing here.
    const row rows[] = {
        {10, 0, 20, 0, 1, SC_RESULT_NO_CIRCLE},    // on one line
        {0, 0, 0, 0, 0, SC_RESULT_NO_CIRCLE},      // coincident
        {10, 10, 20, 0, 10, 0},                    // centre (10, 0), radius 10
        {10, 10, 20, 0, 11, SC_RESULT_NO_CIRCLE},  //
        {0, 100, 100, 0, 70, 0},                   // centre (50, 50), radius 70.7
        {0, 100, 100, 0, 71, SC_RESULT_NO_CIRCLE}, //
        {-10, 10, -20, 0, 10, 0},                  // the other way round
        {10, 10, 20, 0, -5, 0},                    //
    };
    for (const row& r : rows)
        EXPECT_EQ(tdarcrck(r.x1, r.y1, r.x2, r.y2, r.minimum), r.result)
            << r.x1 << "," << r.y1 << " " << r.x2 << "," << r.y2 << " min " << r.minimum;
}

} // namespace
} // namespace sc
